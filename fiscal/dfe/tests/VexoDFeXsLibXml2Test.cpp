#include "fiscal/dfe/VexoDFeXsLibXml2.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/parser.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/tests/CertificadosTeste.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/dfe/tests/NFCeTeste.h"
#include "testing/nfe/NFCeVenda.h"
#include "testing/TestTools.h"

using namespace teste;

namespace {

const std::string CSchemaNFe = std::string(QUORSYS_SHARED_DIR) + "/schemas/nfe-4.00/nfe_v4.00.xsd";
// The access keys of the hand-made fixture and of the sample the writer makes.
const std::string CChave = "NFe35240511222333000181650010000001231456789129";
const std::string CChaveEscritor = "NFe35240311222333000181650010000001231102030407";

int Ocorrencias(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// A facade configured as the till's NFC-e component: certificate back-end,
// libxml2 signer, the shop's e-CNPJ certificate from the test CA.
class AssinaturaFixture : public ::testing::Test {
protected:
  void SetUp() override {
    static const TCertificadoTeste cert = Autoridade().Emitir({});
    Ssl.SetSSLCryptLib(cryWinCrypt);
    Ssl.SetSSLXmlSignLib(xsLibXml2);
    Ssl.SetDadosPFX(cert.PFX("1234"));
    Ssl.SetSenha("1234");
    fake::WriteBinaryFile(Temp.File("ca.pem"), Autoridade().PEM());
  }

  std::string AssinarNFCe(const std::string& xml) { return Ssl.Assinar(xml, "NFe", "infNFe"); }

  bool Verificar(const std::string& xml, std::string& msg) { return Ssl.VerificarAssinatura(xml, msg, "infNFe"); }

  // The independent check: xmlsec1 with the test CA as the only trust. The
  // signed element is found by its Id attribute (ElementoId: "namespace:name",
  // or the name alone), none for a signature of the whole document.
  fake::ToolResult Xmlsec(const std::string& xml,
                          const std::string& ElementoId = "http://www.portalfiscal.inf.br/nfe:infNFe") {
    const std::string arquivo = Temp.File("assinado-" + std::to_string(++FArquivos) + ".xml");
    fake::WriteBinaryFile(arquivo, xml);
    return fake::RunTool("xmlsec1 --verify " +
                         (ElementoId.empty() ? std::string() : "--id-attr:Id " + fake::ShellQuote(ElementoId) + " ") +
                         "--trusted-pem " + fake::ShellQuote(Temp.File("ca.pem")) + " " + fake::ShellQuote(arquivo));
  }

  fake::TempDir Temp;
  TDFeSSL Ssl;

private:
  int FArquivos = 0;
};

}  // namespace

// The NFC-e the writer makes, signed: xmlsec1 (trusting the test CA only),
// the schema and our own check accept it.
TEST_F(AssinaturaFixture, NFCeDoEscritorAssinadaConfereNoXmlsecNoSchemaENaVerificacaoPropria) {
  const std::string nfce = fake::NFCeDoEscritor(3);
  const std::string assinado = AssinarNFCe(nfce);

  EXPECT_EQ(Ocorrencias(assinado, "<Signature "), 1);
  EXPECT_NE(assinado.find("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), std::string::npos);
  EXPECT_NE(assinado.find("<Reference URI=\"#" + CChaveEscritor + "\">"), std::string::npos);
  EXPECT_EQ(assinado.substr(assinado.size() - 18), "</Signature></NFe>");

  fake::ToolResult r = Xmlsec(assinado);
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  EXPECT_NE((r.Output + r.Errors).find("OK"), std::string::npos) << r.Output << r.Errors;

  std::string msg;
  EXPECT_TRUE(Verificar(assinado, msg)) << msg;
  EXPECT_EQ(msg, "");
  EXPECT_TRUE(Ssl.Validar(assinado, CSchemaNFe, msg)) << msg;
  fake::WriteBinaryFile(Temp.File("nfce.xml"), assinado);
  r = fake::RunTool("xmllint --noout --schema " + fake::ShellQuote(CSchemaNFe) + " " +
                    fake::ShellQuote(Temp.File("nfce.xml")));
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
}

// The writer's text is kept byte for byte; only the signature is added
// before the root's end tag.
TEST_F(AssinaturaFixture, TextoDoEscritorPreservado) {
  const std::string nfce = fake::NFCeDoEscritor(1);
  const std::string assinado = AssinarNFCe(nfce);
  const std::string semFim = nfce.substr(0, nfce.size() - 6);
  ASSERT_EQ(assinado.substr(0, semFim.size()), semFim);
  EXPECT_EQ(assinado.substr(semFim.size(), 11), "<Signature ");
}

// An indented document with line breaks, as the hand-made fixture: they are
// settled before anything is digested, so the text returned is the text
// signed.
TEST_F(AssinaturaFixture, QuebrasDeLinhaAcertadasAntesDeAssinar) {
  const std::string assinado = AssinarNFCe(NFCeExemplo());
  EXPECT_EQ(assinado.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=", 0), 0u);
  EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(assinado.find("> "), std::string::npos);
  EXPECT_NE(assinado.find("</infNFeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), std::string::npos);
  EXPECT_NE(assinado.find("<xNome>PADARIA SÃO JOSÉ LTDA</xNome>"), std::string::npos);
  EXPECT_NE(assinado.find("<qrCode><![CDATA[https://"), std::string::npos);
  EXPECT_EQ(Xmlsec(assinado).ExitCode, 0);
  std::string msg;
  EXPECT_TRUE(Verificar(assinado, msg)) << msg;
  EXPECT_TRUE(Ssl.Validar(assinado, CSchemaNFe, msg)) << msg;
}

// On a document of one line, a line break written as a character reference
// and blanks between two tags are settled as well.
TEST_F(AssinaturaFixture, QuebraPorReferenciaEBrancosNumaLinhaSoAcertados) {
  std::string xml = SemIdentacao(NFCeExemplo());
  ASSERT_EQ(xml.find_first_of("\r\n"), std::string::npos);
  xml.replace(xml.find("<xFant>PADARIA SÃO JOSÉ</xFant>"), 33, "<xFant>PADARIA&#10;SÃO JOSÉ</xFant>  ");
  const std::string assinado = AssinarNFCe(xml);
  EXPECT_NE(assinado.find("<xFant>PADARIASÃO JOSÉ</xFant><"), std::string::npos);
  EXPECT_EQ(Xmlsec(assinado).ExitCode, 0);
  std::string msg;
  EXPECT_TRUE(Verificar(assinado, msg)) << msg;
}

// A hand-made text with character references keeps them.
TEST_F(AssinaturaFixture, ReferenciasDeCaracterePreservadas) {
  std::string xml = SemIdentacao(NFCeExemplo());
  xml.replace(xml.find("<xFant>PADARIA SÃO JOSÉ</xFant>"), 33, "<xFant>PADARIA D&#39;ÁGUA &amp; CIA</xFant>");
  const std::string assinado = AssinarNFCe(xml);
  const std::string semFim = xml.substr(0, xml.size() - 6);
  ASSERT_EQ(assinado.substr(0, semFim.size()), semFim);
  EXPECT_EQ(Xmlsec(assinado).ExitCode, 0);
  std::string msg;
  EXPECT_TRUE(Verificar(assinado, msg)) << msg;
}

// Every value inside infNFe is covered: changing any one of them breaks the
// signature for xmlsec1 and for our own check.
TEST_F(AssinaturaFixture, QualquerValorAlteradoEmInfNFeQuebraAAssinatura) {
  const std::string assinado = AssinarNFCe(fake::NFCeDoEscritor(2));
  const size_t inicio = assinado.find("<infNFe ");
  const size_t fim = assinado.find("</infNFe>");
  std::regex valor(">([^<]+)<");
  int alterados = 0;
  for (auto it = std::sregex_iterator(assinado.begin() + inicio, assinado.begin() + fim, valor);
       it != std::sregex_iterator(); ++it) {
    std::string alterado = assinado;
    const size_t pos = inicio + it->position(1);
    alterado[pos] = alterado[pos] == '1' ? '2' : '1';
    std::string msg;
    EXPECT_FALSE(Verificar(alterado, msg)) << it->str(1);
    EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado") << it->str(1);
    if (alterados++ % 12 == 0) {
      fake::ToolResult r = Xmlsec(alterado);
      EXPECT_NE(r.ExitCode, 0) << it->str(1);
    }
  }
  EXPECT_GT(alterados, 60);

  std::string atributo = assinado;
  atributo.replace(atributo.find("nItem=\"1\""), 9, "nItem=\"2\"");
  std::string msg;
  EXPECT_FALSE(Verificar(atributo, msg));
  EXPECT_NE(Xmlsec(atributo).ExitCode, 0);
}

TEST_F(AssinaturaFixture, SignatureValueAlteradoFalhaComMotivo) {
  std::string assinado = AssinarNFCe(fake::NFCeDoEscritor(1));
  const size_t p = assinado.find("<SignatureValue>") + 16;
  assinado[p + 10] = assinado[p + 10] == 'A' ? 'B' : 'A';
  std::string msg = "x";
  EXPECT_FALSE(Verificar(assinado, msg));
  EXPECT_EQ(msg, "SignatureValue não confere com o certificado da Assinatura");
  EXPECT_NE(Xmlsec(assinado).ExitCode, 0);
}

// The Reference URI must name the element that is digested: a document whose
// digested content is not the one the URI names is refused.
TEST_F(AssinaturaFixture, ReferenciaDeveNomearOElementoAssinado) {
  const std::string assinado = AssinarNFCe(NFCeExemplo());  // its infNFeSupl takes the Id below
  std::string msg;

  std::string outroId = assinado;
  outroId.replace(outroId.find("Id=\"NFe"), 7, "Id=\"NFX");
  EXPECT_FALSE(Verificar(outroId, msg));
  EXPECT_EQ(msg, "Referência \"#" + CChave + "\" da assinatura não corresponde ao elemento \"infNFe\"");

  std::string duplicado = assinado;
  duplicado.replace(duplicado.find("<infNFeSupl>"), 12, "<infNFeSupl Id=\"" + CChave + "\">");
  EXPECT_FALSE(Verificar(duplicado, msg));
  EXPECT_NE(msg.find("não corresponde"), std::string::npos);
}

TEST_F(AssinaturaFixture, AssinarDuasVezesDeixaUmaAssinatura) {
  const std::string uma = AssinarNFCe(NFCeExemplo());
  const std::string duas = AssinarNFCe(uma);
  EXPECT_EQ(Ocorrencias(duas, "<Signature "), 1);
  std::string msg;
  EXPECT_TRUE(Verificar(duas, msg)) << msg;
  EXPECT_EQ(Xmlsec(duas).ExitCode, 0);
}

TEST_F(AssinaturaFixture, SemIdAssinaODocumentoInteiro) {
  const std::string xml =
      "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento><tpAmb>2</tpAmb></infEvento></evento>";
  const std::string assinado = Ssl.Assinar(xml, "evento", "infEvento");
  EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_EQ(assinado.rfind("<evento", 0), 0u);  // no declaration in, none out
  std::string msg;
  EXPECT_TRUE(Ssl.VerificarAssinatura(assinado, msg, "infEvento")) << msg;
  EXPECT_EQ(Xmlsec(assinado, "").ExitCode, 0);
  std::string alterado = assinado;
  alterado.replace(alterado.find("<tpAmb>2"), 8, "<tpAmb>1");
  EXPECT_FALSE(Ssl.VerificarAssinatura(alterado, msg, "infEvento"));
}

// The canonical form our signer digests is the one xmlsec1 computes: the
// namespaces and xml: attributes the signed element inherits, declarations
// that change inside it, attribute order, escapes, processing instructions
// (and the line breaks around those outside the root), comments left out.
TEST_F(AssinaturaFixture, FormaCanonicaConfereNoXmlsec) {
  struct TCaso {
    std::string Nome, Xml, DocElement, InfElement, ElementoId;
  };
  const std::vector<TCaso> casos = {
      {"herdados e ordenados",
       "<t:r xmlns:t=\"urn:quorsys:t\" xmlns:z=\"urn:quorsys:z\" xmlns:a=\"urn:quorsys:a\" xml:lang=\"pt-BR\">"
       "<t:inf Id=\"i1\" z:b=\"2\" a:c=\"3\" b=\"1\" xml:space=\"preserve\"><t:x/><a:y a:c=\"4\" c=\"5\"/></t:inf>"
       "</t:r>",
       "t:r", "t:inf", "urn:quorsys:t:inf"},
      {"redeclarados dentro",
       "<r xmlns=\"urn:quorsys:r\"><inf Id=\"i1\"><x xmlns=\"urn:quorsys:x\"><y xmlns=\"\"><z xmlns=\"urn:quorsys:r\"/>"
       "</y></x><w xmlns=\"urn:quorsys:r\" xmlns:p=\"urn:quorsys:p\"><p:v p:a=\"1\" xmlns:p=\"urn:quorsys:p\"/></w>"
       "</inf></r>",
       "r", "inf", "urn:quorsys:r:inf"},
      {"escapes, CDATA, comentários e instruções",
       "<r><inf Id=\"i1\" a=\"&lt;&amp;&quot;&#9;&#10;&#13;'&gt;\">&lt;&amp;&gt;\"'<![CDATA[<&>]]><!-- nota -->"
       "<?pi dado &amp;?><?vazia?>fim</inf></r>",
       "r", "inf", "inf"},
      {"documento inteiro com instruções fora da raiz",
       "<?estilo href=\"a.xsl\"?><!-- antes --><r><inf><a>1</a></inf></r><!-- depois --><?fim x?>", "r",
       "inf", ""},
      // The root carrying the Id is an element like any other: what lies
      // outside it is no part of what it signs.
      {"raiz com o Id e instruções fora dela",
       "<?estilo href=\"a.xsl\"?><!-- antes --><r Id=\"r1\"><a>1</a></r><?fim x?>", "r", "r", "r"},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    const std::string assinado = Ssl.Assinar(caso.Xml, caso.DocElement, caso.InfElement);
    fake::ToolResult r = Xmlsec(assinado, caso.ElementoId);
    EXPECT_EQ(r.ExitCode, 0) << assinado << "\n" << r.Output << r.Errors;
    std::string msg;
    EXPECT_TRUE(Ssl.VerificarAssinatura(assinado, msg, caso.InfElement)) << msg;
  }
}

// What has no canonical form (entity references, kept as such since they are
// never substituted, and relative namespace names) is refused, as libxml2's
// canonicaliser refuses it.
TEST_F(AssinaturaFixture, FormaCanonicaRecusaEntidadesENamespacesRelativos) {
  for (const char* xml : {"<!DOCTYPE r [<!ENTITY e \"x\">]><r><inf Id=\"i1\">&e;</inf></r>",
                                "<r xmlns:p=\"relativo\"><inf Id=\"i1\"/></r>"}) {
    EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.Assinar(xml, "r", "inf"); }), "Erro ao aplicar transformação C14N")
        << xml;
  }
}

// A document without a canonical form for what it signs does not verify;
// the check says why instead of raising.
// Every signature that does not check out says why, the value alone
// altered too; and any component checks, whatever signer it is set up with.
TEST_F(AssinaturaFixture, CadaFalhaDaVerificacaoTemMotivo) {
  const std::string assinado = Ssl.Assinar("<r><inf Id=\"i1\">x</inf></r>", "r", "inf");
  const size_t valor = assinado.find("<SignatureValue>") + 16;
  std::string trocado = assinado;
  trocado[valor] = trocado[valor] == 'A' ? 'B' : 'A';
  std::string vazio = assinado;
  vazio.erase(valor, assinado.find("</SignatureValue>") - valor);
  std::string digest = assinado;
  digest.replace(digest.find(">x<"), 3, ">y<");

  TDFeSSL padrao;
  TDFeSSL msxml;
  msxml.SetSSLXmlSignLib(xsMsXml);
  for (TDFeSSL* ssl : {&Ssl, &padrao, &msxml}) {
    SCOPED_TRACE(ssl->SSLXmlSignClass().ClassName());
    std::string msg = "antes";
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "inf")) << msg;
    EXPECT_EQ(msg, "");
    EXPECT_FALSE(ssl->VerificarAssinatura(trocado, msg, "inf"));
    EXPECT_EQ(msg, "SignatureValue não confere com o certificado da Assinatura");
    EXPECT_FALSE(ssl->VerificarAssinatura(vazio, msg, "inf"));
    EXPECT_EQ(msg, "SignatureValue ausente ou inválido na Assinatura");
    EXPECT_FALSE(ssl->VerificarAssinatura(digest, msg, "inf"));
    EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"inf\" foi alterado");
    EXPECT_FALSE(ssl->VerificarAssinatura("<a/>", msg));
    EXPECT_EQ(msg, "Erro: Falha ao localizar o nó de Assinatura");
  }
}

TEST_F(AssinaturaFixture, VerificacaoSemFormaCanonicaFalhaComMotivo) {
  const std::string assinado = Ssl.Assinar("<r><inf Id=\"i1\">x</inf></r>", "r", "inf");
  std::string msg;
  ASSERT_TRUE(Ssl.VerificarAssinatura(assinado, msg, "inf")) << msg;

  std::string entidade = "<!DOCTYPE r [<!ENTITY e \"x\">]>" + assinado;
  entidade.replace(entidade.find(">x<"), 3, ">&e;<");
  EXPECT_FALSE(Ssl.VerificarAssinatura(entidade, msg, "inf"));
  EXPECT_EQ(msg, "Erro ao aplicar transformação C14N");

  // A Reference that names an element inside the signature itself.
  std::string dentro = assinado;
  dentro.replace(dentro.find("URI=\"#i1\""), 9, "URI=\"#k1\"");
  dentro.replace(dentro.find("<KeyInfo>"), 9, "<KeyInfo Id=\"k1\">");
  EXPECT_FALSE(Ssl.VerificarAssinatura(dentro, msg, ""));
  EXPECT_EQ(msg, "Referência \"#k1\" da assinatura aponta para dentro da própria assinatura");
  EXPECT_FALSE(Ssl.VerificarAssinatura(dentro, msg, "KeyInfo"));
  EXPECT_NE(msg.find("dentro da própria assinatura"), std::string::npos);

  // A signature method the signer does not know.
  std::string metodo = assinado;
  metodo.replace(metodo.find("xmldsig#rsa-sha1"), 16, "xmldsig#rsa-md5");
  EXPECT_FALSE(Ssl.VerificarAssinatura(metodo, msg, "inf"));
  EXPECT_EQ(msg, "Digest Algorithm, \"rsa-md5\" não suportado");
}

TEST_F(AssinaturaFixture, NomesComPrefixoEDeclaracaoDoChamador) {
  std::string xml = NFCeExemplo();
  xml.replace(0, xml.find("?>") + 2, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>");
  const std::string assinado = Ssl.Assinar(xml, "nfe:NFe", "nfe:infNFe");
  EXPECT_EQ(assinado.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><NFe", 0), 0u);
  std::string msg;
  EXPECT_TRUE(Ssl.VerificarAssinatura(assinado, msg, "nfe:infNFe")) << msg;
}

// Only the XML declaration is taken off the front: another processing
// instruction is the caller's content and stays.
TEST_F(AssinaturaFixture, InstrucaoDeProcessamentoInicialPreservada) {
  std::string xml = NFCeExemplo();
  xml.replace(0, xml.find("?>") + 2, "<?xml-stylesheet type=\"text/xsl\" href=\"danfe.xsl\"?>");
  const std::string assinado = Ssl.Assinar(xml, "nfe:NFe", "nfe:infNFe");
  EXPECT_EQ(assinado.find("<?xml-stylesheet type=\"text/xsl\" href=\"danfe.xsl\"?>"), 0u);
  std::string msg;
  EXPECT_TRUE(Ssl.VerificarAssinatura(assinado, msg, "nfe:infNFe")) << msg;
}

TEST_F(AssinaturaFixture, SHA256ConfereNoXmlsec) {
  Ssl.SSLDgst = dgstSHA256;
  const std::string assinado = AssinarNFCe(NFCeExemplo());
  EXPECT_NE(assinado.find("xmldsig-more#rsa-sha256"), std::string::npos);
  std::string msg;
  EXPECT_TRUE(Verificar(assinado, msg)) << msg;
  EXPECT_EQ(Xmlsec(assinado).ExitCode, 0);
}

TEST_F(AssinaturaFixture, GanchoAntesDeAssinar) {
  Ssl.AntesDeAssinar = [](AnsiString& xml, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) { xml = "<assinado-pelo-gancho/>"; };
  EXPECT_EQ(AssinarNFCe(NFCeExemplo()), "<assinado-pelo-gancho/>");
  Ssl.AntesDeAssinar = [](AnsiString&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) {};
  EXPECT_NE(AssinarNFCe(NFCeExemplo()).find("<SignatureValue>"), std::string::npos);
}

TEST_F(AssinaturaFixture, FalhasDoDocumento) {
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.Assinar("<NFe><infNFe", "NFe", "infNFe"); }),
            "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.Assinar("<NFe><infNFe Id=\"NFe1\"/></NFe>", "Outro", "infNFe"); }),
            "Nenhum elemento encontrado");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.Assinar("<NFe><infNFe Id=\"NFe1\"/></NFe>", "NFe", "infEvento"); }),
            "Erro: Falha ao localizar o nó de Assinatura");
  std::string msg;
  EXPECT_FALSE(Ssl.VerificarAssinatura("<NFe><infNFe", msg, "infNFe"));
  EXPECT_EQ(msg, "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
  EXPECT_FALSE(Ssl.VerificarAssinatura(NFCeExemplo(), msg, "infNFe"));
  EXPECT_EQ(msg, "Erro: Falha ao localizar o nó de Assinatura");
}

// Failures of the certificate back-end raise; nothing signs with an empty value.
TEST_F(AssinaturaFixture, FalhaDoCertificadoLevanta) {
  Ssl.SetSenha("errada");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { AssinarNFCe(NFCeExemplo()); }),
            "PFXDataToCertContextWinApi: Senha informada está errada");
}

TEST_F(AssinaturaFixture, ValidacaoPeloSchema) {
  std::string msg;
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.Validar("<a/>", "", msg); }), "Arquivo de Schema não especificado");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.Validar("<a/>", "/nao/existe.xsd", msg); }),
            "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado");

  fake::WriteBinaryFile(Temp.File("ruim.xsd"), "<isto-nao-e-schema/>");
  EXPECT_FALSE(Ssl.Validar("<a/>", Temp.File("ruim.xsd"), msg));
  EXPECT_EQ(msg, "Erro: Schema inválido");

  std::string assinado = AssinarNFCe(NFCeExemplo());
  assinado.replace(assinado.find("<mod>65</mod>"), 13, "<mod>99</mod>");
  EXPECT_FALSE(Ssl.Validar(assinado, CSchemaNFe, msg));
  EXPECT_TRUE(std::regex_search(msg, std::regex("^[0-9]+ - Element '\\{http://www.portalfiscal.inf.br/nfe\\}mod'")))
      << msg;
  EXPECT_FALSE(Ssl.Validar(NFCeExemplo(), CSchemaNFe, msg));  // unsigned: the Signature is required
}

// A schema is compiled once for the process, and again when its file
// changes.
TEST_F(AssinaturaFixture, SchemaCompiladoERecarregadoQuandoOArquivoMuda) {
  const std::string xsd = Temp.File("um-elemento.xsd");
  auto schema = [](const std::string& elemento) {
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"" + elemento +
           "\" type=\"xs:string\"/></xs:schema>";
  };
  fake::WriteBinaryFile(xsd, schema("a"));
  std::string msg;
  EXPECT_TRUE(Ssl.Validar("<a>x</a>", xsd, msg)) << msg;
  EXPECT_FALSE(Ssl.Validar("<bb>x</bb>", xsd, msg));
  fake::WriteBinaryFile(xsd, schema("bb"));
  EXPECT_TRUE(Ssl.Validar("<bb>x</bb>", xsd, msg)) << msg;
  EXPECT_FALSE(Ssl.Validar("<a>x</a>", xsd, msg));
}

// Compiled schemas are shared by the validations of several threads.
TEST_F(AssinaturaFixture, ValidacaoDeVariasThreads) {
  const std::string assinado = AssinarNFCe(fake::NFCeDoEscritor(5));
  std::atomic<int> validas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      TDFeSSL ssl;
      ssl.SetSSLXmlSignLib(xsLibXml2);
      for (int i = 0; i < 10; ++i) {
        std::string msg;
        validas += ssl.Validar(assinado, CSchemaNFe, msg) ? 1 : 0;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(validas, 40);
}

// The document just signed is validated as well as it is parsed anew, and
// the verification leaves the shop's certificate loaded for the next one.
TEST_F(AssinaturaFixture, ValidarOAssinadoEVerificarSemDescarregar) {
  const std::string assinado = AssinarNFCe(fake::NFCeDoEscritor(2));
  std::string msg;
  EXPECT_TRUE(Ssl.Validar(assinado, CSchemaNFe, msg)) << msg;
  EXPECT_TRUE(Ssl.Validar(" " + assinado, CSchemaNFe, msg)) << msg;
  EXPECT_TRUE(Verificar(assinado, msg)) << msg;
  EXPECT_TRUE(Ssl.CertificadoLido());
  EXPECT_EQ(Ssl.CertNumeroSerie(), "5A3C");
}

// Entities are never substituted and no external DTD is read, per parse;
// libxml2's process-wide defaults stay as they are.
TEST_F(AssinaturaFixture, SemEntidadesExternas) {
  fake::WriteBinaryFile(Temp.File("segredo.txt"), "SEGREDO-DO-SERVIDOR");
  const std::string xml = "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file://" + Temp.File("segredo.txt") +
                          "\">]><NFe><infNFe Id=\"NFe1\"><a>&x;</a></infNFe></NFe>";
  std::string resultado;
  try {
    resultado = Ssl.Assinar(xml, "NFe", "infNFe");
  } catch (const EVexoDFeException&) {
  }
  EXPECT_EQ(resultado.find("SEGREDO"), std::string::npos);
  std::string msg;
  Ssl.Validar(xml, CSchemaNFe, msg);
  EXPECT_EQ(msg.find("SEGREDO"), std::string::npos);
  EXPECT_EQ(xmlSubstituteEntitiesDefaultValue, 0);
  EXPECT_EQ(xmlLoadExtDtdDefaultValue, 0);
  EXPECT_EQ(xmlSaveNoEmptyTags, 0);
}

TEST_F(AssinaturaFixture, NFCeDeCinquentaItens) {
  const std::string assinado = AssinarNFCe(fake::NFCeDoEscritor(50));
  EXPECT_EQ(Ocorrencias(assinado, "<det nItem="), 50);
  std::string msg;
  EXPECT_TRUE(Verificar(assinado, msg)) << msg;
  EXPECT_TRUE(Ssl.Validar(assinado, CSchemaNFe, msg)) << msg;
  EXPECT_EQ(Xmlsec(assinado).ExitCode, 0);
}
