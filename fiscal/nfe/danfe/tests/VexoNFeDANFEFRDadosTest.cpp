// The tables the templates read, filled from documents as a print request
// fills them.
#include <gtest/gtest.h>

#include "fiscal/nfe/danfe/tests/DanfeTeste.h"

using danfeteste::TImpressoraNFCe;

namespace {

// Each test gets its own component, printer and authorised receipt with three items. Tests change
// the document or the printer's options, call impressora.Carregar, and only then read the tables;
// a change made after loading is not seen until the next Carregar.
class Tabelas : public ::testing::Test {
protected:
  // nfe refers to the document inside the component's list, not to a copy. The initialiser calls
  // impressora.Nova(), so impressora must stay declared before nfe: members are built in order of
  // declaration.
  Tabelas() : nfe(impressora.Nova()) { danfeteste::NFCeAutorizada(nfe); }
  // Without a row number the first row is read, which is enough for the tables that hold one row
  // per document.
  std::string Campo(const char* Tabela, const char* Nome, int Linha = 0) {
    return impressora.Tabela(Tabela).Texto(Nome, Linha);
  }
  double Numero(const char* Tabela, const char* Nome, int Linha = 0) {
    return impressora.Tabela(Tabela).Float(Nome, Linha);
  }
  TImpressoraNFCe impressora;
  TNFe& nfe;
};

}  // namespace

TEST(CollateBr, UpperCaseWithoutAccents) {
  // Accented letters lose their accent, while apostrophe and hyphen stay. The dot of "St." leaves
  // just one blank before the next word, and a sign with no plain letter, as in "a²b", turns into
  // a blank.
  const std::pair<const char*, const char*> casos[] = {{"São José do Rio Preto", "SAO JOSE DO RIO PRETO"},
                                                       {"D'Oeste", "D'OESTE"},
                                                       {"St. Antão", "ST ANTAO"},
                                                       {"Mogi-Guaçu", "MOGI-GUACU"},
                                                       {"Ýpsilon ÿ Ñandú ü", "YPSILON Y NANDU U"},
                                                       {"a²b", "A B"}};
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(TVexoNFeFRClass::CollateBr(texto), esperado) << texto;
}

TEST_F(Tabelas, TheConsumerBlockOfTheReceipt) {
  // The sample sale names no buyer, so the first load has to give the fixed text for an
  // unidentified consumer.
  impressora.Carregar(nfe);
  EXPECT_EQ(Campo("Destinatario", "Consumidor"), "CONSUMIDOR NÃO IDENTIFICADO");
  nfe.Dest.CNPJCPF = "52998224725";
  nfe.Dest.xNome = "MARIA DA SILVA";
  nfe.Dest.EnderDest.xLgr = "RUA A";
  nfe.Dest.EnderDest.nro = "10";
  nfe.Dest.EnderDest.xBairro = "CENTRO";
  nfe.Dest.EnderDest.xMun = "Campinas";
  nfe.Dest.EnderDest.UF = "SP";
  impressora.Carregar(nfe);
  // The eleven digits of the CPF get their mask, the city is upper-cased, and the block's lines
  // are parted by a lone \r, not by \r\n.
  EXPECT_EQ(Campo("Destinatario", "Consumidor"),
            "CONSUMIDOR CPF: 529.982.247-25 MARIA DA SILVA\rRUA A, 10\rCENTRO - CAMPINAS/SP");
  nfe.Dest.CNPJCPF.clear();
  nfe.Dest.idEstrangeiro = "AB123456";
  // A fresh address drops the street and city lines, so the text ends right after the name. The
  // CNPJCPF column falls back to the foreign document once the CPF is empty.
  nfe.Dest.EnderDest = TenderDest();
  impressora.Carregar(nfe);
  EXPECT_EQ(Campo("Destinatario", "Consumidor"), "ESTRANGEIRO: AB123456 MARIA DA SILVA");
  EXPECT_EQ(Campo("Destinatario", "CNPJCPF"), "AB123456");
}

TEST_F(Tabelas, IdentificationIssuerAndItems) {
  // The fax number is an option of the printer, not a field of the document; it must be set before
  // loading to reach the issuer's address line.
  impressora.DANFE.Fax = "1133335555";
  impressora.Carregar(nfe);
  EXPECT_EQ(Campo("Identificacao", "Id"), OnlyNumber(nfe.infNFe.ID));
  EXPECT_EQ(Campo("Identificacao", "Chave"), FormatarChaveAcesso(nfe.infNFe.ID));
  // The note number 123 is padded to nine digits and grouped by three.
  EXPECT_EQ(Campo("Identificacao", "NNF"), "000.000.123");
  EXPECT_EQ(Campo("Identificacao", "DEmi"), "15/03/2024 14:25:36");
  EXPECT_EQ(Campo("Identificacao", "Mod_"), "65");
  EXPECT_EQ(Campo("Identificacao", "MensagemFiscal"), "ÁREA DE MENSAGEM FISCAL");
  EXPECT_EQ(Campo("Identificacao", "URL"), nfe.infNFeSupl.urlChave);
  EXPECT_EQ(Campo("Emitente", "XNome"), "MERCADO EXEMPLO");  // the trade name, as the till asks
  EXPECT_EQ(Campo("Emitente", "DESCR_CST"), "CST");
  EXPECT_EQ(Campo("Emitente", "DADOS_ENDERECO"),
            "RUA DAS FLORES, 100 - CENTRO - SAO PAULO - SP - CEP: 01001-000\r Fone: " +
                FormatarFone(nfe.Emit.EnderEmit.fone) + " - FAX: " + FormatarFone("1133335555"));
  // The reference is kept across the second Carregar below, so this relies on the table being
  // refilled in place and not replaced.
  TRelDataSet& itens = impressora.Tabela("DadosProdutos");
  ASSERT_EQ(itens.Linhas(), 3);
  // Numbers arrive as text already formatted with a decimal comma: 2,00 times 4,99 gives the 9,98
  // of VProd.
  EXPECT_EQ(itens.Texto("Quantidade"), "2,00");
  EXPECT_EQ(itens.Texto("ValorUnitario"), "4,99");
  EXPECT_EQ(itens.Texto("VProd"), "9,98");
  EXPECT_EQ(itens.Texto("CST", 1), "60");
  EXPECT_EQ(impressora.Tabela("Parametros").Inteiro("QtdeItens"), 3);
  EXPECT_EQ(Campo("Parametros", "DescricaoViaEstabelec"), "Via Estabelecimento");
  EXPECT_EQ(Campo("Parametros", "Contingencia_Descricao"), "PROTOCOLO DE AUTORIZAÇÃO DE USO");
  // The protocol number and the time of receipt are joined by one blank into a single field.
  EXPECT_EQ(Campo("Parametros", "Contingencia_Valor"), std::string(danfeteste::CProtocolo) + " 15/03/2024 14:25:40");
  EXPECT_EQ(Campo("Parametros", "Mensagem0"), "");

  // A receipt without its items keeps its totals.
  impressora.DANFE.ImprimeItens = false;
  impressora.Carregar(nfe);
  EXPECT_EQ(itens.Linhas(), 0);
  EXPECT_DOUBLE_EQ(Numero("CalculoImposto", "VNF"), nfe.Total.ICMSTot.vNF.ToDouble());
  // The item count comes from the document, not from the rows of DadosProdutos, which is empty at
  // this point.
  EXPECT_EQ(impressora.Tabela("Parametros").Inteiro("QtdeItens"), 3);
}

TEST_F(Tabelas, OfflineAndHomologationMessages) {
  nfe.Ide.tpEmis = teOffLine;
  // The fixture's document comes authorised, so the protocol has to be taken away as well as the
  // emission type changed.
  danfeteste::SemProtocolo(nfe);
  impressora.Carregar(nfe);
  EXPECT_EQ(Campo("Parametros", "Mensagem0"), "NFe sem Autorização de Uso da SEFAZ\n\r");
  // With no protocol number and no date, just the blank that joins them is left.
  EXPECT_EQ(Campo("Parametros", "Contingencia_Valor"), " ");
  EXPECT_EQ(Campo("Identificacao", "MensagemFiscal"), "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização");

  // The protocol stays cleared from here on. Mensagem0 nevertheless shows the homologation text,
  // so the test environment takes precedence over the missing authorisation.
  nfe.Ide.tpEmis = teNormal;
  nfe.Ide.tpAmb = taHomologacao;
  impressora.Carregar(nfe);
  EXPECT_EQ(Campo("Identificacao", "MensagemFiscal"), "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
  EXPECT_EQ(Campo("Parametros", "Mensagem0"), "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\r");
  nfe.Ide.tpEmis = teOffLine;
  impressora.Carregar(nfe);
  // When both conditions hold, the contingency text comes first and an empty line parts it from
  // the homologation text.
  EXPECT_EQ(Campo("Identificacao", "MensagemFiscal"),
            "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização\r\n\r\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
}

TEST_F(Tabelas, AProtocolTypedByTheUser) {
  // The typed text is split at " - " into number and date, and it replaces the protocol the
  // document already carries. The date reads day first: 01/02/2022 is 1 February.
  impressora.DANFE.Protocolo = "135240000999999 - 01/02/2022 10:11:12";
  impressora.Carregar(nfe);
  EXPECT_EQ(Campo("Parametros", "nProt"), "135240000999999");
  EXPECT_DOUBLE_EQ(impressora.Tabela("Parametros").DataHora("dhRecbto"), EncodeDateTime(2022, 2, 1, 10, 11, 12, 0));
  EXPECT_EQ(Campo("Parametros", "Contingencia_Valor"), impressora.DANFE.Protocolo);
  // Without the separator the whole text is taken as the number and the date stays 0.
  impressora.DANFE.Protocolo = "135240000999999";
  impressora.Carregar(nfe);
  EXPECT_EQ(Campo("Parametros", "nProt"), "135240000999999");
  EXPECT_DOUBLE_EQ(impressora.Tabela("Parametros").DataHora("dhRecbto"), 0);
}

TEST_F(Tabelas, ChangeGivenByThePrinterWhenTheDocumentHasNone) {
  // The printer's own change is used here because the document's is zero. The amount paid then
  // becomes the note's total plus 5.5.
  nfe.pag.vTroco = Currency(0);
  impressora.DANFE.vTroco = Currency(5.5);
  impressora.Carregar(nfe);
  EXPECT_DOUBLE_EQ(Numero("CalculoImposto", "vTroco"), 5.5);
  EXPECT_DOUBLE_EQ(Numero("CalculoImposto", "vTotPago"), nfe.Total.ICMSTot.vNF.ToDouble() + 5.5);
  TRelDataSet& pagamentos = impressora.Tabela("Pagamento");
  // The change adds one row after the payments. Rows count from 0, so its index equals the number
  // of payments.
  ASSERT_EQ(pagamentos.Linhas(), nfe.pag.Count() + 1);
  EXPECT_EQ(pagamentos.Texto("tPag", nfe.pag.Count()), "Troco R$");
  EXPECT_DOUBLE_EQ(pagamentos.Float("vPag", nfe.pag.Count()), 5.5);
  // The card payment shows its brand.
  EXPECT_EQ(pagamentos.Texto("tPag", 1), impressora.DANFE.ManterDescricaoPagamentos(*nfe.pag.Items(1)));
}

TEST_F(Tabelas, AdditionalInformationLines) {
  impressora.Carregar(nfe);
  EXPECT_EQ(Campo("InformacoesAdicionais", "OBS"), "");
  EXPECT_EQ(impressora.Tabela("InformacoesAdicionais").Inteiro("LinhasOBS"), 0);
  nfe.InfAdic.infCpl = "A;B";
  impressora.Carregar(nfe);
  // Each ";" of the document's text becomes a line break, and the last line gets one too.
  EXPECT_EQ(Campo("InformacoesAdicionais", "OBS"), "A\r\nB\r\n");
  // Two printed lines give 1 and an empty text gives 0, so LinhasOBS must not be read as the
  // number of lines in OBS.
  EXPECT_EQ(impressora.Tabela("InformacoesAdicionais").Inteiro("LinhasOBS"), 1);
}

// Uses the NF-e printer instead of the fixture's receipt printer and works on its tables directly.
// One document is changed step by step, so every expectation depends on the settings left by the
// steps before it.
TEST(TabelasNFe, InvoiceAndInstalmentsByLayout) {
  fake::TempDir pasta;
  TVexoNFe componente;
  TVexoNFeDANFEFR danfe;
  danfe.SetVexoNFE(&componente);
  TNFe nfe;
  danfeteste::NFeAutorizada(nfe);
  // Two instalments, 001 and 002, of 10 each and with the same due date; the row counts below are
  // 2 or 0 depending on layout and options.
  for (int i = 1; i <= 2; ++i) {
    TDupCollectionItem* dup = nfe.Cobr.Dup.New();
    dup->nDup = "00" + std::to_string(i);
    dup->dVenc = EncodeDate(2024, 4, 15);
    dup->vDup = Currency(10);
  }
  TVexoNFeFRClass& driver = danfe.dmDanfe();
  // Same order as TImpressoraNFCe::Carregar: the tables are linked to the report, the document is
  // assigned, then the tables are filled. Captures are by reference, so each call sees the latest
  // changes to nfe and danfe.
  const auto carregar = [&] {
    driver.SetDataSetsToFrxReport();
    driver.NFe = &nfe;
    driver.CarregaDadosNFe();
  };
  // Layout 3.10 paid in cash with the invoice block: no instalments.
  nfe.infNFe.Versao = 3.10;
  nfe.Ide.indPag = ipVista;
  carregar();
  EXPECT_EQ(driver.cdsDuplicatas.Linhas(), 0);
  EXPECT_EQ(driver.cdsFatura.Texto("Pagamento"), "PAGAMENTO À VISTA");
  // Layout 4.00 without an invoice number: no invoice row.
  nfe.infNFe.Versao = 4.00;
  // indPag still says cash, yet both instalments now print: that field holds them back in layout
  // 3.10 but not in 4.00.
  carregar();
  EXPECT_EQ(driver.cdsFatura.Linhas(), 0);
  EXPECT_EQ(driver.cdsDuplicatas.Linhas(), 2);
  nfe.Cobr.Fat.nFat = "123";
  carregar();
  EXPECT_EQ(driver.cdsFatura.Texto("Pagamento"), "DADOS DA FATURA");
  // Without the invoice block the instalments print whatever the layout.
  danfe.ExibeCampoFatura = false;
  nfe.infNFe.Versao = 3.10;
  carregar();
  EXPECT_EQ(driver.cdsDuplicatas.Linhas(), 2);
  EXPECT_EQ(driver.cdsFatura.Linhas(), 0);
  EXPECT_EQ(driver.cdsDuplicatas.Texto("DVenc", 1), "15/04/2024");
  // The NF-e printer prints payments only in a block of their own, and its
  // watermark text follows the overprint message.
  EXPECT_EQ(driver.cdsPagamento.Linhas(), 0);
  danfe.ExibeCampoDePagamento = eipQuadro;
  danfe.MarcaDaguaMSG = "CÓPIA";
  danfe.Cancelada = true;
  carregar();
  EXPECT_GT(driver.cdsPagamento.Linhas(), 0);
  // The overprint message comes first, then \n\r, then the watermark text.
  EXPECT_EQ(driver.cdsParametros.Texto("Mensagem0"), "NFe Cancelada\n\rCÓPIA");
  EXPECT_EQ(driver.cdsParametros.Texto("Contingencia_Descricao"), "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
  EXPECT_EQ(driver.cdsDestinatario.Texto("XMun"), "SAO PAULO");
  // The Consumidor text belongs to the receipt; for the NF-e it stays empty although the buyer is
  // identified.
  EXPECT_EQ(driver.cdsDestinatario.Texto("Consumidor"), "");
}
