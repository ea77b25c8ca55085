// The documents of the component: writing, signing with the QR code outside
// the signed element, schema validation, saving and loading back.
#include "fiscal/nfe/VexoNFeNotasFiscais.h"

#include <gtest/gtest.h>

#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/nfe/NFeComponenteTeste.h"

using teste::Mensagem;

namespace {

// googletest builds a new fixture for each test, so configuration changed through NFe() and notes
// added through Notas() end with the test that made them.
class NotasFiscais : public ::testing::Test {
protected:
  TVexoNFe& NFe() { return ambiente.NFe; }
  TNotasFiscais& Notas() { return ambiente.NFe.NotasFiscais(); }
  nfeteste::TNFeConfigurada ambiente;
};

TEST_F(NotasFiscais, NovaNotaTrazOsPadroesDaConfiguracao) {
  NotaFiscal& nota = *Notas().Add();
  EXPECT_EQ(nota.NFe.Ide.modelo, 65);
  EXPECT_DOUBLE_EQ(nota.NFe.infNFe.Versao, 4.00);
  EXPECT_EQ(nota.NFe.Ide.tpNF, tnSaida);
  EXPECT_EQ(nota.NFe.Ide.verProc, "VexoNFe");
  EXPECT_EQ(nota.NFe.Ide.tpAmb, taHomologacao);
  EXPECT_EQ(nota.NFe.Emit.EnderEmit.nro, "SEM NUMERO");
  EXPECT_EQ(nota.NFe.Dest.EnderDest.cPais, 1058);
  // Inserting at 0 puts the new note ahead of the one already added, so the returned pointer must
  // be Items(0) and the list then holds two notes.
  NotaFiscal* primeira = Notas().Insert(0);
  EXPECT_EQ(primeira, Notas().Items(0));
  EXPECT_EQ(Notas().Count(), 2);
}

TEST_F(NotasFiscais, GerarXMLCalculaAChave) {
  NotaFiscal& nota = ambiente.NovaVenda();
  const std::string xml = nota.GerarXML();
  // rfind with position 0 can only match at the start, so this is a prefix test: the generated
  // text has to begin with the UTF-8 declaration.
  EXPECT_EQ(xml.rfind(std::string(CUTF8DeclaracaoXML), 0), 0u);
  // NumID is the bare 44-character access key; the Id attribute and the signature's URI carry it
  // with NFe in front.
  EXPECT_EQ(nota.NumID().size(), 44u);
  EXPECT_EQ(nota.Alertas, "");
  EXPECT_EQ(nota.XMLAssinado(), nota.XMLAssinado());  // signs it on demand
  // XMLAssinado stores what it signed back into the note, so XMLOriginal holds a signature
  // although the test did not call Assinar.
  EXPECT_TRUE(XmlEstaAssinado(nota.XMLOriginal()));
}

TEST_F(NotasFiscais, AssinarNFCePoeOQRCodeForaDoElementoAssinado) {
  NotaFiscal& nota = ambiente.NovaVenda();
  nota.Assinar();
  const std::string& xml = nota.XMLOriginal();
  EXPECT_EQ(nota.XMLAssinado(), xml);
  EXPECT_EQ(nota.NFe.signature.URI, "#NFe" + nota.NumID());
  EXPECT_FALSE(nota.NFe.signature.DigestValue.empty());
  EXPECT_FALSE(nota.NFe.signature.X509Certificate.empty());
  // Only the start of the QR code is compared; what follows this prefix is left unchecked.
  EXPECT_EQ(nota.NFe.infNFeSupl.qrCode.rfind("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" +
                                                 nota.NumID() + "|2|2|1|",
                                             0),
            0u);
  EXPECT_EQ(nota.NFe.infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
  const size_t fimInfNFe = xml.find("</infNFe>");
  // The closing tag </infNFe> has 9 characters, so the supplementary group must begin right after
  // it, with nothing in between, and still come before the Signature element.
  EXPECT_EQ(xml.find("<infNFeSupl>"), fimInfNFe + 9);
  EXPECT_LT(xml.find("</infNFeSupl>"), xml.find("<Signature"));
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao;
  EXPECT_NO_THROW(nota.Validar());

  // Signing again (as the send does) keeps one supplementary group.
  nota.Assinar();
  EXPECT_EQ(CountStr(nota.XMLOriginal(), "<infNFeSupl>"), 1);
  EXPECT_TRUE(nota.VerificarAssinatura());
}

// Canonical XML keeps the white space between elements, so indentation is part of the digest. It
// has to be in the text before signing; indenting a signed note would break its signature.
TEST_F(NotasFiscais, AssinaturaValeComXMLIdentado) {
  ambiente.NFe.Configuracoes().Geral().IdentarXML = true;
  NotaFiscal& nota = ambiente.NovaVenda();
  nota.Assinar();
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao;
}

TEST_F(NotasFiscais, NFeSemQRCodeENFCe310SemConsulta) {
  NFe().Configuracoes().Geral().SetModeloDF(moNFe);
  NotaFiscal& nfe = ambiente.NovaVenda();
  nfe.NFe.Ide.modelo = 55;
  nfe.Assinar();
  EXPECT_TRUE(nfe.NFe.infNFeSupl.qrCode.empty());
  EXPECT_EQ(nfe.XMLOriginal().find("infNFeSupl"), std::string::npos);

  NotaFiscal& nfce = ambiente.NovaVenda();
  // The configuration still says NF-e at this point, and a QR code is made all the same: the
  // document's own model decides.
  nfce.NFe.Ide.modelo = 65;
  nfce.NFe.infNFe.Versao = 3.10;
  nfce.Assinar();
  // Layout 3.10 gets the older QR code with named parameters, where 4.00 has a single p parameter,
  // and it has no consultation address by key.
  EXPECT_NE(nfce.NFe.infNFeSupl.qrCode.find("nVersao=100"), std::string::npos);
  EXPECT_TRUE(nfce.NFe.infNFeSupl.urlChave.empty());
}

TEST_F(NotasFiscais, SemCSCNaoAssina) {
  NFe().Configuracoes().Geral().SetCSC("");
  NotaFiscal& nota = ambiente.NovaVenda();
  // The QR code of an NFC-e depends on the CSC, so signing fails without one. The exception must
  // leave XMLOriginal empty, or a half-made document could be taken for a signed one.
  EXPECT_THROW(nota.Assinar(), EVexoNFeException);
  EXPECT_EQ(nota.XMLOriginal(), "");
}

TEST_F(NotasFiscais, EmitenteDeOutraEmpresaERecusado) {
  NotaFiscal& nota = ambiente.NovaVenda();
  // The certificate of the test environment belongs to another CNPJ than this one, and signing
  // compares the two before accepting the note.
  nota.NFe.Emit.CNPJCPF = "11222333000181";
  EXPECT_EQ(Mensagem([&] { nota.Assinar(); }), "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

TEST_F(NotasFiscais, ValidarComOsAlertasDoEscritor) {
  NotaFiscal& nota = ambiente.NovaVenda();
  nota.NFe.pag.Clear();  // a sale without payment breaks the schema
  // Signing does not stop at the missing payment; the failure only comes from Validar, whose short
  // message ends with the text the writer left in Alertas.
  nota.Assinar();
  NFe().Configuracoes().Geral().ExibirErroSchema = false;
  const std::string curta = Mensagem([&] { nota.Validar(); });
  EXPECT_EQ(curta, "Falha na validação dos dados da nota: 123\r\n" + nota.Alertas);
  EXPECT_EQ(nota.ErroValidacao, curta);
  EXPECT_GT(nota.ErroValidacaoCompleto.size(), curta.size());
  // The option chooses which text the exception carries: off gives the short one, on gives
  // ErroValidacaoCompleto. The complete text is filled in both cases.
  NFe().Configuracoes().Geral().ExibirErroSchema = true;
  EXPECT_EQ(Mensagem([&] { nota.Validar(); }), nota.ErroValidacaoCompleto);
}

TEST_F(NotasFiscais, GravarXMLNaPastaDoMes) {
  NotaFiscal& nota = ambiente.NovaVenda();
  ASSERT_TRUE(nota.GravarXML());  // generates first
  // The folder is PathNFe plus year and month, so a note saved in March 2024 goes to 202403, under
  // its key followed by -nfe.xml.
  const std::string esperado = NFe().Configuracoes().Arquivos().PathNFe + "/" + FormatDateTime("yyyymm", Now()) +
                               "/" + nota.NumID() + "-nfe.xml";
  EXPECT_EQ(nota.NomeArq, esperado);
  EXPECT_EQ(ReadFileBytes(esperado), nota.XMLOriginal());

  ASSERT_TRUE(nota.GravarXML("copia.xml", ambiente.Pasta.File("outra")));
  EXPECT_TRUE(FileExists(ambiente.Pasta.File("outra/copia.xml")));
  // A name that already holds a full path wins over the folder argument.
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto("/x/y.xml", "/z"), "/x/y.xml");
}

TEST_F(NotasFiscais, AssinarGravaQuandoConfigurado) {
  NotaFiscal& nota = ambiente.NovaVenda();
  nota.Assinar();
  EXPECT_TRUE(FileExists(nota.CalcularNomeArquivoCompleto()));
  EXPECT_TRUE(nota.NomeArq.empty());  // the name is not kept

  NFe().Configuracoes().Arquivos().SalvarApenasNFeProcessadas = true;
  // Another number gives another key and so another file name. With the first sale's number, the
  // file already on disk would be found and the check would fail.
  NotaFiscal& outra = ambiente.NovaVenda(2, 124);
  outra.Assinar();
  EXPECT_FALSE(FileExists(outra.CalcularNomeArquivoCompleto()));
}

TEST_F(NotasFiscais, SemIDNaoHaNomeDeArquivo) {
  NotaFiscal& nota = *Notas().Add();
  // The file name is made from the key, and a note just added has none, so asking for the name
  // raises an exception.
  EXPECT_EQ(Mensagem([&] { nota.CalcularNomeArquivo(); }), "ID Inválido. Impossível Salvar XML");
}

TEST_F(NotasFiscais, VerificarAssinaturaDaLista) {
  std::string erros;
  // An empty list counts as a failed verification, with a message of its own, not as a success.
  EXPECT_FALSE(Notas().VerificarAssinatura(erros));
  EXPECT_EQ(erros, "Nenhuma NFCe carregada");

  NotaFiscal& nota = ambiente.NovaVenda();
  nota.Assinar();
  std::string adulterado = nota.XMLOriginal();
  // The first item's name is the homologation text: the second item's code changes.
  adulterado.replace(adulterado.find("<cProd>1002</cProd>"), 19, "<cProd>1009</cProd>");
  // The replacement has the same 19 characters as the original, so only the value changes. Setting
  // the text does not sign it again, which leaves the old digest over new content.
  nota.SetXMLOriginal(adulterado);
  EXPECT_FALSE(Notas().VerificarAssinatura(erros));
  EXPECT_EQ(erros.rfind("Falha na validação da assinatura da nota: 123\r\n", 0), 0u);
}

// ============================================================ loading saved files
class CarregarArquivos : public NotasFiscais {
protected:
  // A signed sale in its authorised form, as the services store it.
  std::string NFeProc(int Numero, const std::string& Produto = "") {
    NotaFiscal& nota = ambiente.NovaVenda(2, Numero);
    // The name must change before signing to be covered by the digest. It goes to the second item
    // because the first one's name is replaced by the homologation text.
    if (!Produto.empty()) nota.NFe.Det.Items(1)->Prod.xProd = Produto;
    nota.Assinar();
    // An XML declaration is only allowed at the very start of a document, so it is removed before
    // the note is wrapped in nfeProc.
    const std::string nfe = RemoverDeclaracaoXML(nota.XMLOriginal());
    const std::string texto =
        "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nfe +
        "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>" + nota.NumID() +
        "</chNFe><dhRecbto>2024-05-10T10:15:31-03:00</dhRecbto><nProt>135240000000" + std::to_string(Numero) +
        "</nProt><digVal>" + nota.NFe.signature.DigestValue +
        "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
    // Clear drops the note that nota refers to, so the key and the digest must be in texto by now.
    Notas().Clear();
    return texto;
  }
};

TEST_F(CarregarArquivos, DoisNfeProcNoMesmoArquivo) {
  const std::string arquivo = ambiente.Pasta.File("lote.xml");
  // Two root elements in a row are not one well-formed document, so the loader has to split the
  // text at each authorised note.
  fake::WriteBinaryFile(arquivo, std::string(CUTF8DeclaracaoXML) + NFeProc(123) + "\r\n" + NFeProc(124));
  ASSERT_TRUE(Notas().LoadFromFile(arquivo));
  ASSERT_EQ(Notas().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    NotaFiscal& nota = *Notas().Items(i);
    EXPECT_EQ(nota.NomeArq, arquivo);
    EXPECT_TRUE(EndsStr("</nfeProc>", nota.XMLOriginal()));
    EXPECT_EQ(nota.NFe.Ide.nNF, 123 + i);
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_TRUE(nota.Confirmada());
  }
}

TEST_F(CarregarArquivos, SoONFeESemDocumento) {
  NotaFiscal& nota = ambiente.NovaVenda();
  nota.Assinar();
  const std::string nfe = nota.XMLOriginal();
  Notas().Clear();
  ASSERT_TRUE(Notas().LoadFromString(nfe));
  EXPECT_TRUE(EndsStr("</NFe>", Notas().Items(0)->XMLOriginal()));

  Notas().Clear();
  const std::string vazio = ambiente.Pasta.File("vazio.xml");
  // Well-formed XML without a note in it must be reported by the return value.
  fake::WriteBinaryFile(vazio, "<outro/>");
  EXPECT_FALSE(Notas().LoadFromFile(vazio));
}

TEST_F(CarregarArquivos, LidaDeVoltaEAssinadaDeNovoContinuaValida) {
  // Entities in a value must read as the text they stand for.
  const std::string texto = NFeProc(125, "PAO & MANTEIGA <PROMO>");
  ASSERT_TRUE(Notas().LoadFromString(texto));
  NotaFiscal& nota = *Notas().Items(0);
  EXPECT_EQ(nota.NFe.Det.Items(1)->Prod.xProd, "PAO & MANTEIGA <PROMO>");
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao;
  const std::string digest = nota.NFe.signature.DigestValue;
  nota.NFe.procNFe.nProt.clear();  // signed again as a document to send
  nota.Assinar();
  // An equal digest shows that reading and writing again reproduced the signed element exactly,
  // escaped characters included. The old value is copied first because Assinar overwrites it.
  EXPECT_EQ(nota.NFe.signature.DigestValue, digest);
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao;
}

// Written by the till, saved and loaded again (as cancellation, reprint,
// the NFC-e manager and recovery do): the accents come back as written,
// with the declaration the till writes, without one, or converted from the
// encoding another program declared.
TEST_F(CarregarArquivos, AcentosVoltamComoForamEscritos) {
  // With accents stripped by the writer, the comparisons below would have nothing to prove.
  NFe().Configuracoes().Geral().RetirarAcentos = false;
  NotaFiscal& nota = ambiente.NovaVenda(2, 126);
  nota.NFe.Det.Items(1)->Prod.xProd = "AÇÚCAR CRISTAL 1KG - BONIFICAÇÃO";
  nota.NFe.Emit.EnderEmit.xMun = "SÃO JOÃO DA BOA VISTA";
  nota.Assinar();
  const std::string gravado = nota.XMLOriginal();
  ASSERT_NE(gravado.find("BONIFICAÇÃO"), std::string::npos);
  Notas().Clear();

  const std::string semDeclaracao = RemoverDeclaracaoXML(gravado);
  // The bytes really are converted to match the declared encoding. The digest was taken over
  // UTF-8, so the signature only holds if loading converts the text back.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Utf8ToAnsi(semDeclaracao);
  for (const std::string& texto : {gravado, semDeclaracao, latin1}) {
    const std::string arquivo = ambiente.Pasta.File("acentos.xml");
    fake::WriteBinaryFile(arquivo, texto);
    Notas().Clear();
    ASSERT_TRUE(Notas().LoadFromFile(arquivo));
    NotaFiscal& lida = *Notas().Items(0);
    EXPECT_EQ(lida.NFe.Det.Items(1)->Prod.xProd, "AÇÚCAR CRISTAL 1KG - BONIFICAÇÃO");
    EXPECT_EQ(lida.NFe.Emit.EnderEmit.xMun, "SÃO JOÃO DA BOA VISTA");
    EXPECT_TRUE(lida.VerificarAssinatura()) << lida.ErroValidacao;
    EXPECT_NE(lida.XMLOriginal().find("SÃO JOÃO DA BOA VISTA"), std::string::npos);
    // Written again (to reprint or send), with its accents.
    const std::string reescrito = lida.GerarXML();
    EXPECT_NE(reescrito.find("<xProd>AÇÚCAR CRISTAL 1KG - BONIFICAÇÃO</xProd>"), std::string::npos);
    EXPECT_NE(reescrito.find("<xMun>SÃO JOÃO DA BOA VISTA</xMun>"), std::string::npos);
  }
}

}  // namespace
