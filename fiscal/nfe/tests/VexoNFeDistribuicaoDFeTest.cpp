// The national DF-e distribution: its request, the reading of its answer
// (documents unpacked from Base64 and gzip), and the service against the
// fake tax authority, which distributes what it authorised: summaries and
// whole documents of a note and of its cancellation, named and saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fiscal/base/VexoCompress.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/nfe/model/tests/NFeTeste.h"
#include "fiscal/nfe/tests/NFeSefazTeste.h"
#include "fiscal/nfe/vuzDistDFeInt.h"

using nfeteste::CWsdl;
using teste::Mensagem;

namespace {

// Tests the distribution of documents in three stages. Requests are built and checked against the
// schema, then answers made by the helpers below are unpacked and parsed, and at last the service
// runs against the fake authority and writes files to a temporary folder. A document travels as
// XML, compressed with gzip and encoded in Base64 inside docZip, and its schema attribute decides
// how it is read. The service tests first emit and cancel a sale, then share it with the
// interested CNPJ, because only shared documents are distributed.
const std::string CNameSpace = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// The CNPJ that asks for the documents. It differs from the issuer's in the key below and from the
// shop's.
const std::string CInteressado = "11222333000181";
// A key with a true check digit, computed and not typed in, since the request refuses a key whose
// digit is wrong. Its year and month, its issuer and its model 55 agree with the sample documents
// below.
const std::string CChave = GerarChaveAcesso(35, EncodeDate(2024, 5, 10), "11444777000161", 1, 77, 1, 12345678, 55);

// ============================================================ the request
struct TCasoPedido {
  std::string Nome;
  // Zero means that no state is given, and the element is then left out of the request.
  int cUFAutor;
  std::string ultNSU, NSU, Chave;
  std::string Esperado;  // after the CNPJ
};

// A request carries one kind of query, chosen in a fixed order: a specific NSU, then the key, then
// the last NSU. The first case fills both NSU and key, and the second both key and ultNSU, to show
// which one wins. Numbers are padded to 15 digits. Text that is not a number becomes all zeros,
// and an empty ultNSU asks from the start.
TEST(DistDFeInt, UmaConsultaPorPedido) {
  const TCasoPedido casos[] = {
      {"NSU específico", 35, "", "123", CChave, "<consNSU><NSU>000000000000123</NSU></consNSU>"},
      {"chave", 35, "5", "", CChave, "<consChNFe><chNFe>" + CChave + "</chNFe></consChNFe>"},
      {"último NSU vazio", 35, "", "", "", "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
      {"último NSU", 0, "987", "", "", "<distNSU><ultNSU>000000000000987</ultNSU></distNSU>"},
      {"NSU que não é número", 0, "", "abc", "", "<consNSU><NSU>000000000000000</NSU></consNSU>"},
  };
  for (const TCasoPedido& caso : casos) {
    // The names of the key's group and element are passed in, because the request class is not
    // tied to one kind of document. The empty third argument means no outer group, and the final
    // true lets cUFAutor be written.
    TDistDFeInt pedido("1.01", CNameSpace, "", "consChNFe", "chNFe", true);
    pedido.cUFAutor = caso.cUFAutor;
    pedido.CNPJCPF = CInteressado;
    pedido.ultNSU = caso.ultNSU;
    pedido.NSU = caso.NSU;
    pedido.Chave = caso.Chave;
    EXPECT_TRUE(pedido.GerarXML()) << caso.Nome;
    const std::string xml = pedido.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(xml, "<distDFeInt " + CNameSpace + " versao=\"1.01\"><tpAmb>2</tpAmb>" +
                       (caso.cUFAutor == 0 ? "" : "<cUFAutor>35</cUFAutor>") + "<CNPJ>" + CInteressado + "</CNPJ>" +
                       caso.Esperado + "</distDFeInt>")
        << caso.Nome;
    // The exact comparison above fixes the text, and the schema check confirms that each variant
    // is valid on its own terms.
    EXPECT_EQ(NFeTeste::ValidarNoSchema(xml, "distDFeInt_v1.01.xsd"), "") << caso.Nome;
  }
}

TEST(DistDFeInt, GrupoDaMensagemEChaveInvalida) {
  // The same class with an outer group named and with cUFAutor switched off. The state set on the
  // next line must then stay out of the XML.
  TDistDFeInt pedido("1.01", CNameSpace, "nfeDadosMsg", "consChNFe", "chNFe", false);
  pedido.cUFAutor = 35;
  // The punctuation is stripped before the digits are counted, and eleven of them select the CPF
  // element.
  pedido.CNPJCPF = "123.456.789-09";
  // Replaces only the last of the 44 digits, the check digit, by one that is certain to differ. A
  // digit of 0 becomes 1, and any other becomes 0.
  pedido.Chave = CChave.substr(0, 43) + (CChave[43] == '0' ? "1" : "0");
  // An invalid key makes GerarXML return false and adds an alert, yet the XML is still written in
  // full. Callers have to test the result and not whether there is text.
  EXPECT_FALSE(pedido.GerarXML());
  EXPECT_TRUE(StartsStr("<nfeDadosMsg><distDFeInt ", pedido.Gerador.ArquivoFormatoXML));
  EXPECT_TRUE(EndsStr("</distDFeInt></nfeDadosMsg>", pedido.Gerador.ArquivoFormatoXML));
  EXPECT_EQ(pedido.Gerador.ArquivoFormatoXML.find("cUFAutor"), std::string::npos);
  EXPECT_NE(pedido.Gerador.ArquivoFormatoXML.find("<CPF>12345678909</CPF>"), std::string::npos);
  ASSERT_EQ(pedido.Gerador.ListaDeAlertas.Count(), 1);
  EXPECT_NE(pedido.Gerador.ListaDeAlertas[0].find("Chave do DFe inválida"), std::string::npos);
}

// ============================================================ the answer
std::string DocZip(const std::string& Schema, int NSU, const std::string& XML) {
  // The order matters: compress first, then encode. The reader undoes the steps in reverse. The
  // NSU is padded to 15 digits, as in the expected values of the service tests.
  return "<docZip NSU=\"" + vuzAuxiliar::IntToStrZero(NSU, 15) + "\" schema=\"" + Schema + "\">" +
         EncodeBase64(GZipCompress(XML)) + "</docZip>";
}

// The batch element is left out altogether when there are no documents, as the test for cStat 137
// needs. The last NSU, 2, is below the highest one, 9, so a mix-up of the two fields would show.
std::string Resposta(int cStat, const std::string& Documentos) {
  return "<retDistDFeInt versao=\"1.01\" " + CNameSpace + "><tpAmb>2</tpAmb><verAplic>1.4.0</verAplic><cStat>" +
         std::to_string(cStat) +
         "</cStat><xMotivo>Documento localizado</xMotivo><dhResp>2024-05-10T10:15:30-03:00</dhResp><ultNSU>"
         "000000000000002</ultNSU><maxNSU>000000000000009</maxNSU>" +
         (Documentos.empty() ? "" : "<loteDistDFeInt>" + Documentos + "</loteDistDFeInt>") + "</retDistDFeInt>";
}

// Builds a note's summary with the namespace and the fields that the reader takes. The key is a
// parameter, so that a test can pair the summary with an event for the same note.
std::string Resumo(const std::string& Chave) {
  return "<resNFe versao=\"1.01\" " + CNameSpace + "><chNFe>" + Chave +
         "</chNFe><CNPJ>11444777000161</CNPJ><xNome>LOJA</xNome><IE>123456</IE><dhEmi>2024-05-10T09:00:00-03:00"
         "</dhEmi><tpNF>1</tpNF><vNF>27.50</vNF><dhRecbto>2024-05-10T09:00:05-03:00</dhRecbto><nProt>135240000000001"
         "</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

// Builds a processed note whose parameter is the cStat of the protocol. That is a different code
// from the cStat of the distribution answer around it, and the test below depends on the two being
// kept apart.
std::string NotaProcessada(int cStat) {
  return "<nfeProc versao=\"4.00\" " + CNameSpace + "><NFe><infNFe Id=\"NFe" + CChave +
         "\" versao=\"4.00\"><ide><dhEmi>2024-05-10T09:00:00-03:00</dhEmi><tpNF>1</tpNF></ide><emit><CNPJ>"
         "11444777000161</CNPJ><xNome>LOJA &amp; CIA</xNome><IE>123456</IE></emit><total><ICMSTot><vNF>27.50</vNF>"
         "</ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\"><infProt><digVal>abc=</digVal><dhRecbto>"
         "2024-05-10T09:00:05-03:00</dhRecbto><nProt>135240000000001</nProt><cStat>" +
         std::to_string(cStat) + "</cStat></infProt></protNFe></nfeProc>";
}

class RetDistDFeInt : public ::testing::Test {
protected:
  // Runs before each test of this fixture, ahead of any reading. The fixture of the service makes
  // the same call.
  RetDistDFeInt() { InicializarConversaoNFe(); }
};

// A whole note has no field for its situation, so it is derived from the cStat in the protocol.
// Both 100 and 150 mean authorised, while 101, 110 and 132 give cancelled, denied and closed. The
// answer's own 138 must not take part in this.
TEST_F(RetDistDFeInt, NotaProcessadaTemASituacaoDoProtocolo) {
  const std::pair<int, TSituacaoDFe> casos[] = {
      {100, snAutorizado}, {150, snAutorizado}, {101, snCancelado}, {110, snDenegado}, {132, snEncerrado}};
  for (const auto& [cStat, situacao] : casos) {
    TRetDistDFeInt retorno("NFe");
    retorno.Leitor.Arquivo = Resposta(138, DocZip("procNFe_v4.00.xsd", 2, NotaProcessada(cStat)));
    ASSERT_TRUE(retorno.LerXml());
    ASSERT_EQ(retorno.docZip().Count(), 1);
    const TdocZipCollectionItem& item = *retorno.docZip().Items(0);
    EXPECT_EQ(item.schema, schprocNFe);
    EXPECT_EQ(item.resDFe.cSitDFe, situacao) << cStat;
    EXPECT_EQ(item.resDFe.chDFe, CChave);
    EXPECT_EQ(item.resDFe.CNPJCPF, "11444777000161");
    EXPECT_EQ(item.resDFe.xNome, "LOJA & CIA");
    EXPECT_EQ(item.resDFe.vNF, Currency::FromString("27.50"));
    EXPECT_EQ(item.resDFe.dhEmi, EncodeDateTime(2024, 5, 10, 9, 0, 0, 0));
    EXPECT_EQ(item.resDFe.tpNF, tnSaida);
    EXPECT_EQ(item.resDFe.nProt, "135240000000001");
    // The XML kept is the document exactly as unpacked, with the UTF-8 declaration put in front.
    // The signature and digest of a real document depend on its content not being rewritten.
    EXPECT_EQ(item.XML, std::string(CUTF8DeclaracaoXML) + NotaProcessada(cStat));
  }
}

TEST_F(RetDistDFeInt, CabecalhoEResposta137) {
  TRetDistDFeInt retorno("NFe");
  // An answer with nothing to deliver is still a good reading: LerXml returns true, the header is
  // filled and the list is empty. The raw answer is kept in XML.
  retorno.Leitor.Arquivo = Resposta(137, "");
  ASSERT_TRUE(retorno.LerXml());
  EXPECT_EQ(retorno.versao, "1.01");
  EXPECT_EQ(retorno.cStat, 137);
  EXPECT_EQ(retorno.verAplic, "1.4.0");
  EXPECT_EQ(retorno.ultNSU, "000000000000002");
  EXPECT_EQ(retorno.maxNSU, "000000000000009");
  EXPECT_EQ(retorno.dhResp, EncodeDateTime(2024, 5, 10, 10, 15, 30, 0));
  EXPECT_EQ(retorno.docZip().Count(), 0);
  EXPECT_EQ(retorno.XML, Resposta(137, ""));

  TRetDistDFeInt outra("NFe");
  // An answer with another root gives false and raises nothing, unlike a document that cannot be
  // unpacked.
  outra.Leitor.Arquivo = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
  EXPECT_FALSE(outra.LerXml());
}

TEST_F(RetDistDFeInt, EventoProcessadoComItensAverbados) {
  // A processed event has two parts with elements of the same name, the event itself and the
  // authority's reply. The sample gives the reply its own cStat, protocol and xEvento, so the
  // checks can tell whether each value came from the right part. The two itensAverbados differ in
  // every checked value.
  const std::string evento =
      "<procEventoNFe versao=\"1.00\" " + CNameSpace + "><evento versao=\"1.00\"><infEvento Id=\"ID790700" + CChave +
      "01\"><cOrgao>91</cOrgao><tpAmb>2</tpAmb><CNPJ>11444777000161</CNPJ><chNFe>" + CChave +
      "</chNFe><dhEvento>2024-05-11T08:00:00-03:00</dhEvento><tpEvento>790700</tpEvento><nSeqEvento>1</nSeqEvento>"
      "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Averbação para Exportação</descEvento>"
      "<tpAutor>5</tpAutor><verAplic>RFB</verAplic><itensAverbados><dhEmbarque>2024-05-11T10:00:00-03:00"
      "</dhEmbarque><dhAverbacao>2024-05-12T10:00:00-03:00</dhAverbacao><nDue>24BR0000000001</nDue><nItem>1</nItem>"
      "<nItemDue>1</nItemDue><qItem>10</qItem><motAlteracao>1</motAlteracao></itensAverbados><itensAverbados>"
      "<dhEmbarque>2024-05-11T11:00:00-03:00</dhEmbarque><dhAverbacao>2024-05-12T11:00:00-03:00</dhAverbacao>"
      "<nDue>24BR0000000002</nDue><nItem>2</nItem><nItemDue>3</nItemDue><qItem>5</qItem><motAlteracao>2"
      "</motAlteracao></itensAverbados></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento>"
      "<tpAmb>2</tpAmb><verAplic>AN</verAplic><cOrgao>91</cOrgao><cStat>135</cStat><xMotivo>Evento registrado"
      "</xMotivo><chNFe>" +
      CChave +
      "</chNFe><tpEvento>790700</tpEvento><xEvento>Averbacao</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
      "2024-05-12T12:00:00-03:00</dhRegEvento><nProt>891240000000001</nProt></infEvento></retEvento>"
      "</procEventoNFe>";
  TRetDistDFeInt retorno("NFe");
  retorno.Leitor.Arquivo = Resposta(138, DocZip("procEventoNFe_v1.00.xsd", 3, evento));
  ASSERT_TRUE(retorno.LerXml());
  ASSERT_EQ(retorno.docZip().Count(), 1);
  const TprocEvento& proc = retorno.docZip().Items(0)->procEvento;
  // The Id is made of "ID", the event type 790700, the 44 digits of the key and the sequence 01.
  EXPECT_EQ(proc.Id, "ID790700" + CChave + "01");
  EXPECT_EQ(proc.cOrgao, 91);
  EXPECT_EQ(proc.chDFe, CChave);
  EXPECT_EQ(proc.tpEvento, teAverbacaoExportacao);
  EXPECT_EQ(proc.nSeqEvento, 1);
  EXPECT_EQ(proc.detEvento.descEvento, "Averbação para Exportação");
  EXPECT_EQ(proc.detEvento.tpAutor, 5);
  // A second, non-const reference to the same object, because proc is const and the list of items
  // is reached here through a non-const one.
  TprocEvento_DetEvento& detalhe = retorno.docZip().Items(0)->procEvento.detEvento;
  ASSERT_EQ(detalhe.itensAverbados().Count(), 2);
  const TitensAverbadosCollectionItem& segundo = *detalhe.itensAverbados().Items(1);
  EXPECT_EQ(segundo.nDue, "24BR0000000002");
  // The item's number in the note is 2 while its number in the export declaration is 3, so
  // swapping the two fields would fail here.
  EXPECT_EQ(segundo.nItemDue, 3);
  EXPECT_EQ(segundo.qItem, 5);
  EXPECT_EQ(segundo.dhEmbarque, EncodeDateTime(2024, 5, 11, 11, 0, 0, 0));
  EXPECT_EQ(proc.RetinfEvento.cStat, 135);
  EXPECT_EQ(proc.RetinfEvento.nProt, "891240000000001");
  EXPECT_EQ(proc.RetinfEvento.xEvento, "Averbacao");
}

// One document that cannot be read makes the whole reading raise. It is not skipped, so a caller
// never takes a partial list for a complete one.
TEST_F(RetDistDFeInt, DocumentoIlegivelLevantaACausa) {
  const std::string resumo = "<resNFe versao=\"1.01\"><chNFe>" + CChave + "</chNFe></resNFe>";
  struct TCaso {
    // Erro is the exact text expected. When it is empty any exception will do, because the wording
    // then belongs to the decoding or unpacking step.
    std::string Nome, DocZip, Erro;
  };
  // Each case breaks a different step: the name of the schema, the Base64 text, the gzip format,
  // and a gzip stream cut after 20 bytes. In the first case "resXYZ_v1.00.xsd" loses its version
  // and gains the prefix "sch" before it is looked up.
  const TCaso casos[] = {
      {"schema desconhecido", DocZip("resXYZ_v1.00.xsd", 1, resumo),
       "\"schresXYZ\" não é um valor TSchemaDFe válido."},
      {"Base64 danificado", "<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">@@@@</docZip>", ""},
      {"não compactado", "<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">" + EncodeBase64(resumo) + "</docZip>", ""},
      {"gzip cortado", "<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">" +
                           EncodeBase64(GZipCompress(resumo).substr(0, 20)) + "</docZip>",
       ""},
  };
  for (const TCaso& caso : casos) {
    TRetDistDFeInt retorno("NFe");
    retorno.Leitor.Arquivo = Resposta(138, caso.DocZip);
    // Mensagem gives "(nada levantado)" when the call raises nothing, so the next check means that
    // something was thrown.
    const std::string erro = Mensagem<Exception>([&] { retorno.LerXml(); });
    EXPECT_NE(erro, "(nada levantado)") << caso.Nome;
    if (!caso.Erro.empty()) {
      EXPECT_EQ(erro, caso.Erro) << caso.Nome;
    }
  }
}

// ============================================================ the service
class Distribuicao : public nfeteste::NFeNaSefaz {
protected:
  // Sends the downloads to a folder inside the temporary one and turns on the saving of events,
  // which one of the tests turns off again.
  Distribuicao() {
    InicializarConversaoNFe();
    TArquivosConfNFe& arquivos = NFe().Configuracoes().Arquivos();
    arquivos.DownloadDFe.PathDownload = Ambiente.Pasta.File("down");
    arquivos.SalvarEvento = true;
  }

  // An NFC-e authorised and cancelled at the authority; the component then
  // set for the NF-e of the national environment.
  std::string EmitirECancelar() {
    // The helper returns a value, so it uses EXPECT: the ASSERT macros of GoogleTest need a
    // function that returns void.
    NotaFiscal& nota = NovaVenda(2, 321);
    EXPECT_TRUE(NFe().Enviar("1", false, true, false));
    // The key is copied into a string of its own here, because the note it comes from is gone once
    // the list is cleared below.
    const std::string chave = nota.NumID();
    // The cancellation has to come before the list is cleared, as it works on the note that is
    // still loaded.
    EXPECT_TRUE(NFe().Cancelamento("VENDA CANCELADA A PEDIDO DO CLIENTE"));
    NFe().NotasFiscais().Clear();
    NFe().Configuracoes().Geral().SetModeloDF(moNFe);
    return chave;
  }

  TDistribuicaoDFe& Servico() { return NFe().WebServices().DistribuicaoDFe; }
  // Returns a copy of the names, so a value taken before another query does not change with it.
  std::vector<std::string> Lista() { return Servico().ListaArqs().List(); }
  // The names of the files below the download folder, whatever their levels.
  std::vector<std::string> ArquivosBaixados() {
    std::vector<std::string> nomes;
    const std::filesystem::path pasta = Ambiente.Pasta.File("down");
    // When nothing was saved the folder may not exist, and iterating over it would raise. An empty
    // list is the right answer then.
    if (!std::filesystem::exists(pasta)) return nomes;
    for (const auto& entrada : std::filesystem::recursive_directory_iterator(pasta))
      if (entrada.is_regular_file()) nomes.push_back(entrada.path().filename().string());
    // The order of a directory listing is not defined, so the names are sorted to make them
    // comparable.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  }
};

TEST_F(Distribuicao, ResumosEDocumentosNomeadosESalvos) {
  const std::string chave = EmitirECancelar();
  // Each call shares two documents, the note and its cancellation. With true they are summaries
  // and with false whole documents, so the two calls fill NSU 1 and 2, then 3 and 4. The tests
  // below rely on this order.
  Sefaz.Share(CInteressado, chave, true);
  Sefaz.Share(CInteressado, chave, false);

  // Asking from NSU 0 fetches everything shared so far. All four fit in one answer, which is why
  // ultNSU and maxNSU are equal.
  ASSERT_TRUE(NFe().DistribuicaoDFePorUltNSU(35, CInteressado, "0")) << Servico().Msg;
  TRetDistDFeInt& retorno = Servico().retDistDFeInt();
  EXPECT_EQ(retorno.cStat, 138);
  EXPECT_EQ(retorno.ultNSU, "000000000000004");
  EXPECT_EQ(retorno.maxNSU, "000000000000004");
  EXPECT_EQ(ErroDeSchema(Servico().RetWS, "retDistDFeInt_v1.01.xsd"), "");

  // The name of an event's file starts with its type 110111, the key and the two-digit sequence,
  // while a note's starts with the key alone. The suffix tells a summary from a whole document.
  const std::string evento = "110111" + chave + "01";
  EXPECT_EQ(Lista(), (std::vector<std::string>{chave + "-resNFe.xml", evento + "-resEventoNFe.xml", chave + "-nfe.xml",
                                               evento + "-procEventoNFe.xml"}));
  TdocZipCollection& documentos = retorno.docZip();
  ASSERT_EQ(documentos.Count(), 4);
  const char* schemas[] = {"resNFe_v1.01.xsd", "resEvento_v1.01.xsd", "procNFe_v4.00.xsd",
                           "procEventoCancNFe_v1.00.xsd"};
  // The index ties four things together: the NSU is i + 1, and the list of names, the saved file
  // and the schema all follow the order of the documents.
  for (int i = 0; i < 4; ++i) {
    const TdocZipCollectionItem& item = *documentos.Items(i);
    EXPECT_EQ(item.NSU, vuzAuxiliar::IntToStrZero(i + 1, 15));
    ASSERT_TRUE(FileExists(item.NomeArq)) << item.NomeArq;
    EXPECT_EQ(ExtractFileName(item.NomeArq), Lista()[i]);
    // The bytes on disk must equal the XML in memory, declaration included, so that saving changes
    // neither encoding nor content.
    EXPECT_EQ(ReadFileBytes(item.NomeArq), item.XML);
    EXPECT_EQ(ErroDeSchema(item.XML, schemas[i]), "") << schemas[i];
  }
  // The service's own NomeArq holds one name only, that of the last document handled.
  EXPECT_EQ(Servico().NomeArq, documentos.Items(3)->NomeArq);
  // Checked on the saved files, to show that the signatures survive the packing, the reading and
  // the saving.
  EXPECT_EQ(ErroDeAssinatura(documentos.Items(2)->NomeArq, "infNFe"), "");
  EXPECT_EQ(ErroDeAssinatura(documentos.Items(3)->NomeArq, "infEvento"), "");

  // What the documents say.
  const TresDFe& resumo = documentos.Items(0)->resDFe;
  EXPECT_EQ(resumo.chDFe, chave);
  EXPECT_EQ(resumo.CNPJCPF, fake::TestCertificates::kShopCnpj);
  // The summary gives the note's present situation, cancelled, while the whole note below still
  // says authorised, because its protocol dates from the authorisation. To learn of the
  // cancellation from whole documents, the event has to be read as well.
  EXPECT_EQ(resumo.cSitDFe, snCancelado);
  EXPECT_EQ(resumo.vNF, Currency::FromString("19.96"));
  EXPECT_EQ(documentos.Items(1)->resEvento.tpEvento, teCancelamento);
  EXPECT_EQ(documentos.Items(1)->resEvento.nSeqEvento, 1);
  EXPECT_EQ(documentos.Items(2)->resDFe.cSitDFe, snAutorizado);
  EXPECT_EQ(documentos.Items(2)->resDFe.chDFe, chave);
  const TprocEvento& cancelamento = documentos.Items(3)->procEvento;
  EXPECT_EQ(cancelamento.tpEvento, teCancelamento);
  EXPECT_EQ(cancelamento.detEvento.xJust, "VENDA CANCELADA A PEDIDO DO CLIENTE");
  EXPECT_EQ(cancelamento.RetinfEvento.cStat, 135);

  // The request went to the national environment.
  const fake::SefazRequest pedido = Sefaz.Server().Journal().back();
  EXPECT_EQ(pedido.Target, "/an/ws/NFeDistribuicaoDFe");
  EXPECT_EQ(pedido.Namespace, CWsdl + "NFeDistribuicaoDFe");
  // This service wraps nfeDadosMsg in an element of its own, and the namespace is declared on that
  // outer element.
  EXPECT_NE(pedido.Body.find("<nfeDistDFeInteresse xmlns=\"" + CWsdl + "NFeDistribuicaoDFe\"><nfeDadosMsg><distDFeInt"),
            std::string::npos);
  EXPECT_NE(pedido.Body.find("<cUFAutor>35</cUFAutor>"), std::string::npos);
  EXPECT_TRUE(Sefaz.SchemaFailures().empty());
}

// Three calls in a row show three outcomes. The first delivers documents, the second finds nothing
// after the last NSU and still succeeds with 137, and repeating it at once is refused by the
// authority with 656.
TEST_F(Distribuicao, NadaNovoEDepoisConsumoIndevido) {
  const std::string chave = EmitirECancelar();
  Sefaz.Share(CInteressado, chave, true);
  ASSERT_TRUE(NFe().DistribuicaoDFePorUltNSU(35, CInteressado, "0"));
  const std::string ultimo = Servico().retDistDFeInt().ultNSU;
  EXPECT_EQ(ultimo, "000000000000002");

  ASSERT_TRUE(NFe().DistribuicaoDFePorUltNSU(35, CInteressado, ultimo));
  EXPECT_EQ(Servico().retDistDFeInt().cStat, 137);
  EXPECT_EQ(Servico().retDistDFeInt().docZip().Count(), 0);
  // The list of names is emptied at each query, so names from the first call do not linger.
  EXPECT_EQ(Servico().ListaArqs().Count(), 0);

  // The refusal reaches the caller as an exception that carries the authority's text, but the
  // answer was read before that, and its cStat can still be looked up.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { NFe().DistribuicaoDFePorUltNSU(35, CInteressado, ultimo); }),
            "Rejeicao: Consumo Indevido");
  EXPECT_EQ(Servico().retDistDFeInt().cStat, 656);
}

TEST_F(Distribuicao, EventosSoComSalvarEvento) {
  const std::string chave = EmitirECancelar();
  Sefaz.Share(CInteressado, chave, true);
  Sefaz.Share(CInteressado, chave, false);
  // Without SalvarEvento the events are still read and named, so the list holds four names while
  // only the two files of the note are on disk. A name in the list does not prove that there is a
  // file.
  NFe().Configuracoes().Arquivos().SalvarEvento = false;
  ASSERT_TRUE(NFe().DistribuicaoDFePorUltNSU(35, CInteressado, "0"));
  EXPECT_EQ(Servico().ListaArqs().Count(), 4);
  EXPECT_EQ(ArquivosBaixados(), (std::vector<std::string>{chave + "-nfe.xml", chave + "-resNFe.xml"}));

  // With Salvar off nothing is written at all. The folder still counts two files because they are
  // left from the query before.
  NFe().Configuracoes().Arquivos().Salvar = false;
  ASSERT_TRUE(NFe().DistribuicaoDFePorNSU(35, CInteressado, "1"));
  EXPECT_EQ(Lista(), (std::vector<std::string>{chave + "-resNFe.xml"}));
  EXPECT_EQ(ArquivosBaixados().size(), 2u);
}

TEST_F(Distribuicao, PorNSUEPorChave) {
  const std::string chave = EmitirECancelar();
  Sefaz.Share(CInteressado, chave, true);
  Sefaz.Share(CInteressado, chave, false);
  // NSU 3 is the whole note, since the two summaries took 1 and 2. A query by NSU brings that one
  // document, not the ones after it.
  ASSERT_TRUE(NFe().DistribuicaoDFePorNSU(35, CInteressado, "3"));
  ASSERT_EQ(Servico().retDistDFeInt().docZip().Count(), 1);
  EXPECT_EQ(Servico().retDistDFeInt().docZip().Items(0)->schema, schprocNFe);
  EXPECT_NE(Sefaz.Server().Journal().back().Body.find("<consNSU><NSU>000000000000003</NSU></consNSU>"),
            std::string::npos);

  // By key: the note of interest, not its events; the key tells the model
  // (the NF-e's national section even with the NFC-e set).
  Sefaz.Distribute(CInteressado, "resNFe_v1.01.xsd", Resumo(CChave));
  // An event with the same key as the summary. It must not come back in the query by key below.
  Sefaz.Distribute(CInteressado, "resEvento_v1.01.xsd", "<resEvento versao=\"1.01\"><chNFe>" + CChave + "</chNFe></resEvento>");
  // The model is set to NFC-e on purpose: the key is of model 55, and the request still has to
  // reach the national address checked at the end.
  NFe().Configuracoes().Geral().SetModeloDF(moNFCe);
  ASSERT_TRUE(NFe().DistribuicaoDFePorChaveNFe(35, CInteressado, CChave));
  EXPECT_EQ(Lista(), (std::vector<std::string>{CChave + "-resNFe.xml"}));
  EXPECT_NE(Sefaz.Server().Journal().back().Body.find("<consChNFe><chNFe>" + CChave + "</chNFe></consChNFe>"),
            std::string::npos);
  EXPECT_EQ(Sefaz.Server().Journal().back().Target, "/an/ws/NFeDistribuicaoDFe");
}

TEST_F(Distribuicao, PastaPelaDataDeEmissao) {
  const std::string chave = EmitirECancelar();
  Sefaz.Share(CInteressado, chave, true);
  // Makes the folder follow the emission date read from the document, and not the day of the
  // download.
  NFe().Configuracoes().Arquivos().EmissaoPathNFe = true;
  ASSERT_TRUE(NFe().DistribuicaoDFePorUltNSU(35, CInteressado, "0"));
  // The sale of the tests is of March 2024; the folders are by month.
  const std::string pasta = ExtractFilePath(Servico().retDistDFeInt().docZip().Items(0)->NomeArq);
  EXPECT_TRUE(EndsStr("/202403/", pasta)) << pasta;
  // GerarPathDistribuicao gives the folder without the final delimiter, so it is removed from the
  // expected path before comparing.
  EXPECT_EQ(Servico().GerarPathDistribuicao(*Servico().retDistDFeInt().docZip().Items(0)), PathWithoutDelim(pasta));
}

TEST_F(Distribuicao, NomeVindoDaRespostaEConferido) {
  // This test emits nothing first, so it sets the model that EmitirECancelar would otherwise leave
  // in place.
  NFe().Configuracoes().Geral().SetModeloDF(moNFe);
  const std::string bom = Resumo(CChave);
  // The key of a document becomes part of its file name. This one holds path steps, which would
  // take the file out of the download folder if it were used as it came.
  const std::string invasor = "<resNFe versao=\"1.01\" " + CNameSpace +
                              "><chNFe>../../../../../../tmp/quorsys-invasor</chNFe><xNome>X</xNome></resNFe>";
  // Both documents go in a single answer, the good one first, so the test also shows that a good
  // document is not saved ahead of a bad one.
  Sefaz.Server().Queue(CWsdl + "NFeDistribuicaoDFe",
                       fake::SefazAnswer::Soap(fake::SefazServer::Envelope(
                           CWsdl + "NFeDistribuicaoDFe",
                           Resposta(138, DocZip("resNFe_v1.01.xsd", 1, bom) + DocZip("resNFe_v1.01.xsd", 2, invasor)))));
  const std::string erro = Mensagem<EVexoDFeException>([&] { NFe().DistribuicaoDFePorUltNSU(35, CInteressado, "0"); });
  // The message quotes the key that was refused, after the service's usual failure text.
  EXPECT_NE(erro.find("Chave de acesso inválida na resposta da SEFAZ: ../"), std::string::npos) << erro;
  EXPECT_TRUE(StartsStr("WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.", erro));
  // Nothing of that answer is saved.
  EXPECT_TRUE(ArquivosBaixados().empty());
  EXPECT_FALSE(FileExists("/tmp/quorsys-invasor-resNFe.xml"));
}

}  // namespace
