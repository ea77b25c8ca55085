/*
 * Checks the signature block that TSignature writes as XML. Each test sets some of the four text
 * fields or leaves them empty, runs GerarXML and looks at what Gerador then holds: the text, the
 * alerts or the indentation level. Alerts outlast a run and keep GerarXML returning false, so
 * every test starts with its own object. The last test hands the text to an external schema
 * validator and is skipped where that cannot run.
 */
#include "fiscal/dfe/vuzSignature.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string CChave = "NFe35240311222333000181650010000000011000000015";

// Compared as a whole, so attribute order, algorithm identifiers and the absence of line breaks
// all count. Elements without a value are expected as an open and close pair, while those that
// only carry attributes close themselves.
const std::string CBlocoVazio =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue>"
    "</Reference></SignedInfo><SignatureValue></SignatureValue>"
    "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";

// The "#" is part of the value: GerarXML is expected to write URI as given. None of these values
// holds a character that needs escaping, so they can be searched for literally.
void Preencher(TSignature& s) {
  s.URI = "#" + CChave;
  s.DigestValue = "q1w2e3r4t5y6u7i8o9p0a+s/d=";
  s.SignatureValue = "U2lnbmF0dXJl";
  s.X509Certificate = "Q2VydGlmaWNhZG8=";
}

TEST(Signature, BlocoCompletoComValoresVazios) {
  TSignature s;
  EXPECT_TRUE(s.GerarXML());
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, CBlocoVazio);
  // Back at zero, the next run starts from the margin again.
  EXPECT_EQ(s.Gerador.Opcoes.NivelIdentacao(), 0);
}

TEST(Signature, ValoresEscritosSemFiltro) {
  TSignature s;
  Preencher(s);
  EXPECT_TRUE(s.GerarXML());
  const std::string& xml = s.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<Reference URI=\"#" + CChave + "\">"), std::string::npos);
  EXPECT_NE(xml.find("<DigestValue>q1w2e3r4t5y6u7i8o9p0a+s/d=</DigestValue>"), std::string::npos);
  EXPECT_NE(xml.find("<SignatureValue>U2lnbmF0dXJl</SignatureValue>"), std::string::npos);
  EXPECT_NE(xml.find("<X509Certificate>Q2VydGlmaWNhZG8=</X509Certificate>"), std::string::npos);
  // Each run starts over.
  EXPECT_TRUE(s.GerarXML());
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, xml);
}

// The values are read back from signed texts with their entities decoded:
// written again, markup characters in them stay text.
TEST(Signature, ValoresComMarcacaoSaemEscapados) {
  TSignature s;
  s.URI = "#a\"b";
  s.DigestValue = "QUJD</DigestValue><x/>";
  s.SignatureValue = "QUJD</SignatureValue><injected/>";
  s.X509Certificate = "A&B";
  EXPECT_TRUE(s.GerarXML());
  const std::string& xml = s.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(xml.find("<injected/>"), std::string::npos);
  EXPECT_EQ(xml.find("<x/>"), std::string::npos);
  // An unescaped quote would end the attribute after "#a".
  EXPECT_NE(xml.find("<Reference URI=\"#a&quot;b\">"), std::string::npos);
  EXPECT_NE(xml.find("<DigestValue>QUJD&lt;/DigestValue&gt;&lt;x/&gt;</DigestValue>"), std::string::npos);
  EXPECT_NE(xml.find("<SignatureValue>QUJD&lt;/SignatureValue&gt;&lt;injected/&gt;</SignatureValue>"),
            std::string::npos);
  EXPECT_NE(xml.find("<X509Certificate>A&amp;B</X509Certificate>"), std::string::npos);
}

TEST(Signature, Identacao) {
  TSignature s;
  Preencher(s);
  s.Gerador.Opcoes.IdentarXML = true;
  ASSERT_TRUE(s.GerarXML());

  // Pairs of level and start of line. Elements holding text open and close on one line, so they
  // have no closing entry. DigestValue is expected one level below DigestMethod, although the two
  // are siblings.
  const std::vector<std::pair<int, std::string>> esperado = {
      {0, "<Signature "}, {1, "<SignedInfo>"}, {2, "<CanonicalizationMethod "}, {2, "<SignatureMethod "},
      {2, "<Reference "}, {3, "<Transforms>"}, {4, "<Transform "}, {4, "<Transform "}, {3, "</Transforms>"},
      {3, "<DigestMethod "}, {4, "<DigestValue>"}, {2, "</Reference>"}, {1, "</SignedInfo>"},
      {1, "<SignatureValue>"}, {1, "<KeyInfo>"}, {2, "<X509Data>"}, {3, "<X509Certificate>"},
      {2, "</X509Data>"}, {1, "</KeyInfo>"}, {0, "</Signature>"}};

  std::vector<std::pair<int, std::string>> linhas;
  const std::string& xml = s.Gerador.ArquivoFormatoXML;
  for (size_t inicio = 0; inicio < xml.size();) {
    const size_t fim = xml.find("\r\n", inicio);
    ASSERT_NE(fim, std::string::npos) << "every line ends with CR LF";
    const std::string linha = xml.substr(inicio, fim - inicio);
    const size_t brancos = linha.find_first_not_of(' ');
    // One level is three blanks: six in front of "<Reference " give level 2.
    ASSERT_EQ(brancos % 3, 0u) << linha;
    const std::string resto = linha.substr(brancos);
    // The cut keeps the delimiter, so "<Transform " and "<Transforms>" stay distinct and attribute
    // values are left out of the comparison.
    const size_t corte = resto.find_first_of(" >");
    linhas.emplace_back(static_cast<int>(brancos / 3), resto.substr(0, corte + 1));
    inicio = fim + 2;
  }
  EXPECT_EQ(linhas, esperado);
  EXPECT_EQ(s.Gerador.Opcoes.NivelIdentacao(), 0);
}

TEST(Signature, AlertasFicamParaAsProximasGeracoes) {
  TSignature s;
  // Long enough to exceed the field's maximum, which raises an alert but does not shorten the
  // value.
  s.X509Certificate = std::string(1000, 'A');
  EXPECT_FALSE(s.GerarXML());
  // Written in full all the same.
  EXPECT_NE(s.Gerador.ArquivoFormatoXML.find("<X509Certificate>" + s.X509Certificate + "</X509Certificate>"),
            std::string::npos);
  ASSERT_EQ(s.Gerador.ListaDeAlertas.Count(), 1);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(s.Gerador.ListaDeAlertas[0].rfind("TAG:<Signature xmlns=", 0), 0u);
  EXPECT_NE(s.Gerador.ListaDeAlertas[0].find(" ID:XS21/X509Certificate(X509 Certificate) - Tamanho maior que o "
                                             "máximo permitido [" + s.X509Certificate + "]."),
            std::string::npos);

  s.X509Certificate = "QQ==";
  // The value is now short enough, yet the result stays false: the earlier alert is still listed,
  // and the count of 1 shows that this run added none.
  EXPECT_FALSE(s.GerarXML());
  EXPECT_EQ(s.Gerador.ListaDeAlertas.Count(), 1);
}

TEST(Signature, ClearEAssign) {
  TSignature a;
  Preencher(a);
  // Leaves an alert and a generated text in the source, so that the checks on b show Assign
  // copying the four values without the generator's results.
  a.X509Certificate = std::string(1000, 'B');
  EXPECT_FALSE(a.GerarXML());

  TSignature b;
  b.Assign(a);
  EXPECT_EQ(b.URI, a.URI);
  EXPECT_EQ(b.DigestValue, a.DigestValue);
  EXPECT_EQ(b.SignatureValue, a.SignatureValue);
  EXPECT_EQ(b.X509Certificate, a.X509Certificate);
  EXPECT_EQ(b.Gerador.ListaDeAlertas.Count(), 0);
  EXPECT_EQ(b.Gerador.ArquivoFormatoXML, "");

  b.Clear();
  // True also shows that the oversized certificate copied from a is gone.
  EXPECT_TRUE(b.GerarXML());
  EXPECT_EQ(b.Gerador.ArquivoFormatoXML, CBlocoVazio);
}

// The block validates against the signature schema of the NF-e layout, which
// fixes every algorithm identifier.
TEST(Signature, ValidaNoSchemaDaAssinatura) {
  // The macro has to expand to a string literal, since it is joined to the path by literal
  // concatenation.
  const std::string schema = QUORSYS_SHARED_DIR "/schemas/nfe-4.00/xmldsig-core-schema_v1.01.xsd";
  if (!std::filesystem::exists(schema) || std::system("xmllint --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xmllint or the signature schema is not available";

  TSignature s;
  Preencher(s);
  // The schema wants real base64 here. The filler from Preencher has 26 characters, not a multiple
  // of four; this one has 28 and decodes to 20 bytes, the length of a SHA-1 digest.
  s.DigestValue = "vFL68WETQ+mvj1aJAMDx+oVi928=";
  s.Gerador.Opcoes.IdentarXML = true;
  ASSERT_TRUE(s.GerarXML());

  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const std::filesystem::path arquivo =
      std::filesystem::temp_directory_path() / ("assinatura-" + std::to_string(::getpid()) + ".xml");
  WriteFileBytes(arquivo.string(), s.Gerador.ArquivoFormatoXML);
  const std::string comando = "xmllint --noout --schema '" + schema + "' '" + arquivo.string() + "' 2>/dev/null";
  // A failed expectation does not leave the test, so the temporary file is still removed.
  EXPECT_EQ(std::system(comando.c_str()), 0) << s.Gerador.ArquivoFormatoXML;
  std::filesystem::remove(arquivo);
}

}  // namespace
