// The NF-e component's own rules: status codes, layouts and schemas, the
// NFC-e QR code (checked against the published rule, the hash made here
// with OpenSSL), the consultation address and the contingency key.
#include "fiscal/nfe/VexoNFe.h"

#include <gtest/gtest.h>

#include "fiscal/dfe/VexoDFeUtil.h"
#include "testing/nfe/NFeComponenteTeste.h"

using nfeteste::SHA1Hex;

namespace {

// Gerar passes taHomologacao, so this is the address expected for state 35 in that environment.
// The tests compare whole URLs with it.
const std::string CQRCodeSP = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
// The QR code carries this text as hexadecimal of its characters: the 28 characters become 56
// digits, and nothing is decoded from Base64 first.
const std::string CDigest = "Yj6tF4XXbyuBNOTKyJ6hzOWamNc=";

// Only the state and the emission type vary. The rest is fixed (series 1, number 123, code
// 45678912, model 65), so a test that calls this again gets the very key Gerar used.
std::string Chave(int UF, int TipoEmissao) {
  return GerarChaveAcesso(UF, EncodeDate(2024, 5, 10), fake::TestCertificates::kShopCnpj, 1, 123, TipoEmissao,
                          45678912, 65);
}

std::string HexDe(const std::string& Texto) { return AsciiToHex(Texto); }

// GoogleTest builds a new fixture for each test, so a changed address table or QR-code version in
// ambiente does not reach the next test.
class QRCode : public ::testing::Test {
protected:
  // The emission type enters only through the key. The day, the time, 27.00 and 4.86 reappear in
  // the expected parameters, so a change here must be made there too.
  std::string Gerar(int UF, int TipoEmissao, double Versao, const std::string& Destinatario = "") {
    return ambiente.NFe.GetURLQRCode(UF, taHomologacao, Chave(UF, TipoEmissao), Destinatario,
                                     EncodeDateTime(2024, 5, 10, 10, 15, 30, 0), Currency::FromString("27.00"),
                                     Currency::FromString("4.86"), CDigest, Versao);
  }
  // A table of the tests' own for one state's QR-code address.
  void EnderecoQRCode(const std::string& URL) {
    TStringList tabela;
    tabela.SetText("[NFCe_SP_H]\r\nURL-QRCode=" + URL + "\r\nURL-ConsultaNFCe=https://consulta.exemplo\r\n");
    // The table has to be set before LerParamsIni runs, as that call makes the component take its
    // addresses from it.
    ambiente.NFe.Configuracoes().WebServices().SetParams(tabela);
    ambiente.NFe.LerParamsIni();
  }

  nfeteste::TNFeConfigurada ambiente;
};

TEST_F(QRCode, Versao2EmitidaOnline) {
  const std::string chave = Chave(35, 1);
  // The fields are key, QR-code version 2, environment 2 and the CSC identifier, here without the
  // leading zeros that version 1 writes (000001).
  const std::string parametros = chave + "|2|2|1";
  // The hash covers the parameters followed directly by the CSC, with no separator. The CSC itself
  // does not appear in the URL.
  EXPECT_EQ(Gerar(35, 1, 4.00), CQRCodeSP + "?p=" + parametros + "|" + SHA1Hex(parametros + nfeteste::CCSC));
}

TEST_F(QRCode, Versao2EmContingenciaOffline) {
  const std::string chave = Chave(35, 9);
  // São Paulo writes the digest's hexadecimal form in lower case.
  const std::string parametros = chave + "|2|2|10|27.00|" + LowerCase(HexDe(CDigest)) + "|1";
  // Offline, three fields come between the environment and the CSC identifier: the day of emission
  // (10, from 2024-05-10), the total and the digest. They are hashed along with the rest.
  EXPECT_EQ(Gerar(35, 9, 4.00), CQRCodeSP + "?p=" + parametros + "|" + SHA1Hex(parametros + nfeteste::CCSC));
}

TEST_F(QRCode, Versao1ParaLayoutAnteriorA400) {
  const std::string chave = Chave(35, 1);
  const std::string dhEmi = LowerCase(HexDe("2024-05-10T10:15:30-03:00"));
  const std::string parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=" + dhEmi +
                                 "&vNF=27.00&vICMS=4.86&digVal=" + LowerCase(HexDe(CDigest)) + "&cIdToken=000001";
  // The "&cHashQRCode=" name is added after hashing, so it is not part of the hashed text.
  const std::string hash = SHA1Hex(parametros + nfeteste::CCSC);
  // The blanks around the recipient's number must be gone before hashing, since the expected cDest
  // has none.
  EXPECT_EQ(Gerar(35, 1, 3.10, " 12345678909 "), CQRCodeSP + "?" + parametros + "&cHashQRCode=" + hash);
}

TEST_F(QRCode, Versao1ConfiguradaSemDestinatarioEEmMaiusculas) {
  ambiente.NFe.Configuracoes().Geral().VersaoQRCode = veqr000;  // raised to version 1 for 4.00
  const std::string texto = Gerar(51, 1, 4.00);
  // Finding tpAmb directly followed by dhEmi shows that an empty recipient leaves out the whole
  // cDest parameter, not just its value. State 51 also keeps the hexadecimal in upper case, unlike
  // São Paulo.
  EXPECT_NE(texto.find("&nVersao=100&tpAmb=2&dhEmi=" + HexDe("2024-05-10T10:15:30-03:00") + "&vNF="),
            std::string::npos);
  EXPECT_EQ(texto.find("cDest"), std::string::npos);
  EXPECT_NE(texto.find("&digVal=" + HexDe(CDigest)), std::string::npos);
}

TEST_F(QRCode, EnderecoQueJaTrazOsSeparadores) {
  EnderecoQRCode("https://qr.exemplo/nfce?p=");
  const std::string online = Gerar(35, 1, 4.00);
  // An rfind limited to position 0 is a prefix test. The address already ends in "?p=", so the key
  // must follow at once, without a second "?p=".
  EXPECT_EQ(online.rfind("https://qr.exemplo/nfce?p=" + Chave(35, 1) + "|2|", 0), 0u);
  EnderecoQRCode("https://qr.exemplo/nfce?uf=SP");
  // This address already has a query, so the version 1 parameters are joined with "&" instead of
  // "?".
  EXPECT_EQ(Gerar(35, 1, 3.10).rfind("https://qr.exemplo/nfce?uf=SP&chNFe=", 0), 0u);
}

TEST_F(QRCode, SemCSCNadaEInventado) {
  // Three ways to lack a usable CSC: no identifier, no secret, and an identifier of "0", which
  // counts as none.
  for (auto [id, csc] : {std::pair{"", nfeteste::CCSC}, std::pair{nfeteste::CIdCSC, ""}, std::pair{"0", nfeteste::CCSC}}) {
    TVexoNFe nfe;
    nfe.Configuracoes().Geral().SetIdCSC(id);
    nfe.Configuracoes().Geral().SetCSC(csc);
    std::vector<std::string> log;
    nfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      tratado = true;  // a handled log does not make up a secret either
    };
    EXPECT_THROW(nfe.GetURLQRCode(35, taHomologacao, Chave(35, 1), "", Now(), Currency(1), Currency(0), CDigest, 4.0),
                 EVexoNFeException);
    // Exactly one line is logged before the exception, even though the handler marks it as
    // handled.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("CSC não configurado"), std::string::npos);
  }
}

TEST_F(QRCode, EnderecoDeConsulta) {
  // State and environment together choose the address: 35 is asked for in homologation, 51 in
  // production.
  EXPECT_EQ(ambiente.NFe.GetURLConsultaNFCe(35, taHomologacao, 4.00),
            "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
  EXPECT_EQ(ambiente.NFe.GetURLConsultaNFCe(51, taProducao, 4.00), "http://www.sefaz.mt.gov.br/nfce/consultanfce");
}

TEST(VexoNFe, AjustarVersaoQRCode) {
  // The layout wins over the configured version: 3.10 brings version 2 down to veqr000, while 4.00
  // raises veqr000 to veqr100 and leaves veqr200 alone.
  EXPECT_EQ(TVexoNFe::AjustarVersaoQRCode(veqr200, ve310), veqr000);
  EXPECT_EQ(TVexoNFe::AjustarVersaoQRCode(veqr000, ve400), veqr100);
  EXPECT_EQ(TVexoNFe::AjustarVersaoQRCode(veqr200, ve400), veqr200);
}

// ============================================================ contingency key
// The check digit as the rule states it, independently.
std::string ComDigito(const std::string& Corpo) {
  int soma = 0;
  // The weights run 2 to 9 from the right and start again, so the leftmost of 35 digits gets 4.
  // Corpo must have at least 35 characters, because the loop reads that many.
  const int pesos[35] = {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  for (int i = 0; i < 35; ++i) soma += (Corpo[i] - '0') * pesos[i];
  const int resto = soma % 11;
  // A remainder of 0 or 1 gives digit 0, since 11 less it would need two digits. A remainder of 4
  // gives 7.
  return Corpo + std::to_string(resto <= 1 ? 0 : 11 - resto);
}

TEST(VexoNFe, ChaveDeContingencia) {
  TVexoNFe nfe;
  TNFe doc;
  doc.Ide.tpNF = tnSaida;
  doc.Ide.tpEmis = teContingencia;
  doc.Ide.dEmi = EncodeDate(2024, 5, 7);
  doc.Dest.EnderDest.cMun = 3304557;
  doc.Dest.EnderDest.UF = "RJ";
  doc.Dest.CNPJCPF = "12345678909";
  doc.Total.ICMSTot.vNF = Currency::FromString("1234.565");
  doc.Total.ICMSTot.vICMS = Currency::FromString("10");
  // The body reads 33 (state), 2 (emission type), the CPF padded to 14 digits, 00000000123456
  // (1234.565 in cents, not 123457), 1 for ICMS present, 2 for no ST, and day 07.
  EXPECT_EQ(nfe.GerarChaveContingencia(doc), ComDigito("332000123456789090000000012345612" "07"));

  doc.Ide.tpEmis = teOffLine;  // not a DANFE contingency type
  doc.Dest.EnderDest.UF = "EX";
  doc.Total.ICMSTot.vNF = Currency(0);
  doc.Total.ICMSTot.vICMS = Currency(0);
  const std::string exterior = nfe.GerarChaveContingencia(doc);
  // For "EX" the state is 99 and the recipient is 14 zeros, although the municipality and CPF set
  // above are still in doc. Zero ICMS turns its flag from 1 to 2.
  EXPECT_EQ(exterior, ComDigito("990" + std::string(14, '0') + std::string(14, '0') + "22" "07"));

  doc.Dest.EnderDest.UF = "RJ";
  doc.Dest.CNPJCPF = "ABC";
  EXPECT_EQ(nfe.GerarChaveContingencia(doc).back(), '0');  // a body that is not digits
}

// ============================================================ status codes, layouts, schemas
TEST(VexoNFe, ClassesDeCStat) {
  // Authorised codes (100, 150) and denied ones (110, 301 to 303) both count as confirmed: the
  // authority has finished with the document.
  for (int c : {100, 110, 150, 301, 302, 303}) {
    EXPECT_TRUE(TVexoNFe::CstatConfirmada(c)) << c;
    EXPECT_TRUE(TVexoNFe::CstatProcessado(c)) << c;
    EXPECT_FALSE(TVexoNFe::CstatCancelada(c)) << c;
  }
  for (int c : {101, 135, 151, 155}) EXPECT_TRUE(TVexoNFe::CstatCancelada(c)) << c;
  for (int c : {103, 104, 105, 204, 539}) EXPECT_FALSE(TVexoNFe::CstatConfirmada(c) || TVexoNFe::CstatCancelada(c));
}

TEST(VexoNFe, EhAutorizacao) {
  // Only the combination of layout 3.10, NFC-e and state 13 is refused here; changing the model or
  // the layout makes it true. Layout 3.00 is false for state 35 as well.
  EXPECT_FALSE(TVexoNFe::EhAutorizacao(ve310, moNFCe, 13));
  EXPECT_TRUE(TVexoNFe::EhAutorizacao(ve310, moNFe, 13));
  EXPECT_TRUE(TVexoNFe::EhAutorizacao(ve400, moNFCe, 13));
  EXPECT_FALSE(TVexoNFe::EhAutorizacao(ve300, moNFe, 35));
}

TEST(VexoNFe, IdentificaSchema) {
  EXPECT_EQ(TVexoNFe::IdentificaSchema("<NFe><infNFe Id=\"x\"/></NFe>"), schNfe);
  EXPECT_EQ(TVexoNFe::IdentificaSchema("<inutNFe><infInut/></inutNFe>"), schInutNFe);
  EXPECT_EQ(TVexoNFe::IdentificaSchema("<evento><infEvento><tpEvento> 210220 </tpEvento></infEvento></evento>"),
            schEnvConfRecebto);
  // The fragment is never closed, so the schema is found from the text itself and not by parsing a
  // well-formed document.
  EXPECT_EQ(TVexoNFe::IdentificaSchema("<infEvento><tpEvento>110111</tpEvento>"), schEnvEventoCancNFe);
  EXPECT_EQ(TVexoNFe::IdentificaSchema("<infEvento><tpEvento>110140</tpEvento>"), schEnvEPEC);
  EXPECT_EQ(TVexoNFe::IdentificaSchema("<infEvento><tpEvento>110110</tpEvento>"), schEnvCCe);
  // Text with no known element falls back to schNfe instead of raising an error.
  EXPECT_EQ(TVexoNFe::IdentificaSchema("<outro/>"), schNfe);
}

TEST(VexoNFe, ArquivosDeSchema) {
  nfeteste::TNFeConfigurada ambiente;
  TVexoNFe& nfe = ambiente.NFe;
  EXPECT_EQ(nfe.NomeServicoToNomeSchema("NfeStatusServico"), "consStatServ");
  EXPECT_EQ(nfe.NomeServicoToNomeSchema("Inexistente"), "");
  EXPECT_EQ(nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4.00), nfeteste::CPastaSchemas + "/nfe_v4.00.xsd");
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 1.0), nfeteste::CPastaSchemas + "/e110140NFCe_v1.00.xsd");
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schcancNFe, 1.0), nfeteste::CPastaSchemas + "/e110111_v1.00.xsd");
  // Version 0 means that no schema version is known, so the name is empty rather than one ending
  // in v0.00.
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schcancNFe, 0), "");
  EXPECT_EQ(nfe.LerVersaoDeParams(LayNfeStatusServico), "4.00");
  EXPECT_EQ(nfe.LerVersaoDeParams(LayNFeEvento), "1.00");  // the event schema's version
}

TEST(VexoNFe, StatusAvisaUmaVezPorMudanca) {
  TVexoNFe nfe;
  std::vector<TStatusVexoNFe> avisos;
  // The cast holds because nfe is the only object that raises this event. The handler reads the
  // new status, so it must be stored before the event fires.
  nfe.OnStatusChange = [&](TVexoDFe* dfe) { avisos.push_back(static_cast<TVexoNFe*>(dfe)->Status()); };
  nfe.SetStatus(stNFeEmail);
  nfe.SetStatus(stNFeEmail);
  nfe.SetStatus(stIdle);
  EXPECT_EQ(avisos, (std::vector<TStatusVexoNFe>{stNFeEmail, stIdle}));
}

}  // namespace
