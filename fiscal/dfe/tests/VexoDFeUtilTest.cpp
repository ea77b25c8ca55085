/*
 * Composes access keys, takes them apart again and compares each piece with a value worked out in
 * the test itself, then puts the neighbouring validators, the signature template, the digest and
 * the XML helpers through accepted and refused inputs. Composed keys feed the first tests, which
 * cut them by position, recompute the last digit with a separate modulo 11 helper and damage one
 * piece to see the key refused. The tests share no state and can run in any order. Those on year
 * windows take the year from today's date, so their inputs move with the calendar.
 */
#include "fiscal/dfe/VexoDFeUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/tests/Modulo11Teste.h"
#include "fiscal/dfe/vuzAuxiliar.h"

namespace {

// The year without its century, zero-padded: 2008 % 100 is 8 and comes out as "08".
std::string Digitos2(int ano) { return vuzAuxiliar::IntToStrZero(ano % 100, 2); }

// The arguments of one key. The cnpj may carry punctuation or hold an 11-digit CPF, and both forms
// are among the cases below.
struct DadosDaChave {
  int uf;
  TDateTime emissao;
  std::string cnpj;
  int serie, numero, tpEmis, codigo, modelo;
};

}  // namespace

// A key is 44 digits cut at fixed positions: state 0-1, year and month 2-5, issuer 6-19, model
// 20-21, series 22-24, number 25-33, emission type 34, code 35-42, check digit 43. The first case
// gives 35 1901 11222333000181 55 001 000000123 1 12345678 before its check digit.
TEST(VexoDFeUtil, ChaveComposta) {
  const DadosDaChave casos[] = {
      {35, EncodeDate(2019, 1, 10), "11222333000181", 1, 123, 1, 12345678, 55},
      {53, EncodeDate(2024, 12, 31), "11.222.333/0001-81", 999, 999999999, 9, 87654321, 65},
      {12, EncodeDate(2008, 6, 1), "12345678909", 920, 1, 1, 10203040, 55},
      {43, EncodeDate(2010, 10, 5), "11222333000181", 0, 0, 6, 1, 65},
  };
  for (const auto& c : casos) {
    std::string chave = GerarChaveAcesso(c.uf, c.emissao, c.cnpj, c.serie, c.numero, c.tpEmis, c.codigo, c.modelo);
    SCOPED_TRACE(chave);
    // A fatal check, since the positions read below rely on the full length.
    ASSERT_EQ(chave.size(), 44u);
    std::string corpo = chave.substr(0, 43);
    EXPECT_EQ(chave[43], DigitoModulo11(corpo));
    EXPECT_EQ(corpo.substr(0, 2), vuzAuxiliar::IntToStrZero(c.uf, 2));
    EXPECT_EQ(corpo.substr(2, 4), Digitos2(YearOf(c.emissao)) + vuzAuxiliar::IntToStrZero(MonthOf(c.emissao), 2));
    // Fourteen digits overflow an int, hence stoll. Padding the number back to 14 turns the CPF
    // 12345678909 into 00012345678909.
    EXPECT_EQ(corpo.substr(6, 14), vuzAuxiliar::IntToStrZero(std::stoll(OnlyNumber(c.cnpj)), 14));
    EXPECT_EQ(corpo.substr(20, 2), std::to_string(c.modelo));
    EXPECT_EQ(corpo.substr(22, 3), vuzAuxiliar::IntToStrZero(c.serie, 3));
    EXPECT_EQ(corpo.substr(25, 9), vuzAuxiliar::IntToStrZero(c.numero, 9));
    EXPECT_EQ(corpo.substr(34, 1), std::to_string(c.tpEmis));
    EXPECT_EQ(corpo.substr(35, 8), vuzAuxiliar::IntToStrZero(c.codigo, 8));
    EXPECT_TRUE(ValidarChave(chave));
    EXPECT_TRUE(ValidarChave(FormatarChaveAcesso(chave)));
    // Starts at a value that is no digit, so a call that left the variable alone would fail the
    // comparison.
    int digito = -1;
    EXPECT_TRUE(GerarDigito(digito, corpo));
    EXPECT_EQ(digito, chave[43] - '0');

    // Taken apart and composed again.
    std::string identificador = "NFe" + chave;
    // The extractors accept the key behind its NFe prefix as well as bare. Only the year and month
    // are in the key, so the case's own date goes back in.
    std::string recomposta = GerarChaveAcesso(
        ExtrairUFChaveAcesso(identificador), c.emissao, ExtrairCNPJCPFChaveAcesso(chave),
        ExtrairSerieChaveAcesso(identificador), std::stoi(chave.substr(25, 9)),
        ExtrairTipoEmissaoChaveAcesso(identificador), ExtrairCodigoChaveAcesso(identificador),
        std::stoi(ExtrairModeloChaveAcesso(chave)));
    EXPECT_EQ(recomposta, chave);
    EXPECT_EQ(ExtrairDigitoChaveAcesso(identificador), chave[43] - '0');
  }
}

// A ten-digit number loses its last digit instead of pushing the later fields along: 1234567890
// becomes 123456789 and the code still starts at position 35.
TEST(VexoDFeUtil, CampoComMaisDigitosGuardaOsPrimeiros) {
  std::string chave = GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000181", 1, 1234567890, 1, 12345, 55);
  EXPECT_EQ(chave.substr(25, 9), "123456789");
  EXPECT_EQ(chave.substr(35, 8), "00012345");
  // An 11-digit CPF gets three zeros in front.
  chave = GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "123.456.789-09", 920, 1, 1, 12345, 55);
  EXPECT_EQ(chave.substr(6, 14), "00012345678909");
  EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(chave), "12345678909");
}

// Modulo 11 takes the remainder from 11, which gives 11 for remainder 0 and 10 for remainder 1;
// neither fits one digit, so both become 0. Codes are tried from 1 to 199 at most until both
// remainders have turned up, and the last check fails if one did not.
TEST(VexoDFeUtil, DigitoZeroQuandoORestoEZeroOuUm) {
  bool vistos[2] = {false, false};
  for (int codigo = 1; codigo < 200 && !(vistos[0] && vistos[1]); ++codigo) {
    std::string chave = GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000181", 1, 1, 1, codigo, 55);
    int resto = RestoModulo11(chave.substr(0, 43));
    if (resto <= 1) {
      vistos[resto] = true;
      EXPECT_EQ(chave[43], '0') << chave;
      EXPECT_TRUE(ValidarChave(chave));
    }
  }
  EXPECT_TRUE(vistos[0] && vistos[1]);
}

// Requests below -1 write eight zeros as the code, while 0 and -1 ask for a random code that must
// differ from the document number.
TEST(VexoDFeUtil, CodigoNumerico) {
  for (int pedido : {-2, -5, -1000}) {
    std::string chave = GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000181", 1, 1, 1, pedido, 55);
    EXPECT_EQ(chave.substr(35, 8), "00000000") << pedido;
  }
  std::set<std::string> codigos;
  for (int pedido : {0, -1}) {
    for (int i = 0; i < 500; ++i) {
      const int numero = 12345678 + i;
      std::string chave = GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000181", 1, numero, 1, pedido, 55);
      int codigo = std::stoi(chave.substr(35, 8));
      EXPECT_TRUE(ValidarCodigoDFe(codigo, numero)) << codigo;
      EXPECT_NE(codigo, numero);
      EXPECT_TRUE(ValidarChave(chave));
      codigos.insert(chave.substr(35, 8));
    }
  }
  // A thousand draws from about 100 million values repeat 0.005 times on average, so room for nine
  // repeats is ample.
  EXPECT_GT(codigos.size(), 990u);  // a random source, not a counter or a constant

  // Every draw lies in 0..99,999,998 and the whole range is reached.
  int maiorPrimeiroDigito = 0;
  // Dividing by 10,000,000 leaves the first of the eight digits. A tenth of the range starts with
  // 9, so 2000 even draws that all miss it are practically impossible.
  for (int i = 0; i < 2000; ++i) {
    int codigo = GerarCodigoDFe(5);
    ASSERT_GE(codigo, 0);
    ASSERT_LE(codigo, 99999998);
    ASSERT_TRUE(ValidarCodigoDFe(codigo, 5));
    maiorPrimeiroDigito = std::max(maiorPrimeiroDigito, codigo / 10000000);
  }
  EXPECT_EQ(maiorPrimeiroDigito, 9);
}

// The keys refused for their state, month or issuer carry a correct check digit, so that digit
// cannot be what fails them.
TEST(VexoDFeUtil, ValidarChave) {
  const std::string valida = GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000181", 1, 123, 1, 12345678);
  EXPECT_TRUE(ValidarChave(valida));
  EXPECT_TRUE(ValidarChave(" " + valida.substr(0, 10) + "." + valida.substr(10) + " "));
  EXPECT_FALSE(ValidarChave(valida.substr(0, 43)));
  EXPECT_FALSE(ValidarChave(valida + "0"));
  EXPECT_FALSE(ValidarChave(""));
  std::string digitoErrado = valida;
  // One up, with 9 wrapping to 0: the result is still a digit and differs from the right one.
  digitoErrado[43] = static_cast<char>('0' + (valida[43] - '0' + 1) % 10);
  EXPECT_FALSE(ValidarChave(digitoErrado));
  // State 91 is a valid state code.
  EXPECT_TRUE(ValidarChave(GerarChaveAcesso(91, EncodeDate(2019, 1, 10), "11222333000181", 1, 1, 1, 12345678)));
  EXPECT_FALSE(ValidarChave(GerarChaveAcesso(99, EncodeDate(2019, 1, 10), "11222333000181", 1, 1, 1, 12345678)));
  // Month 13 cannot come from a date: write it into the key by hand.
  std::string mes13 = valida.substr(0, 4) + "13" + valida.substr(6, 37);
  // The pieces of 4, 2 and 37 digits make 43 again, and the check digit is recomputed over the
  // changed body.
  EXPECT_FALSE(ValidarChave(mes13 + DigitoModulo11(mes13)));
  // An issuer that is neither a valid CNPJ nor a valid CPF.
  EXPECT_FALSE(ValidarChave(GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000182", 1, 1, 1, 12345678)));
  EXPECT_FALSE(ValidarChave(GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "12345678900", 920, 1, 1, 12345678)));
  EXPECT_TRUE(ValidarChave(GerarChaveAcesso(35, EncodeDate(2019, 1, 10), "12345678909", 920, 1, 1, 12345678)));
}

// 44 digits make 11 groups of four with 10 spaces between them, hence 54 characters and no space
// at the end. A 45th digit forms a group of its own.
TEST(VexoDFeUtil, Formatacao) {
  const std::string chave44(44, '1');
  std::string formatada = FormatarChaveAcesso(chave44);
  EXPECT_EQ(formatada.size(), 54u);
  EXPECT_EQ(formatada.substr(0, 10), "1111 1111 ");
  std::string de45 = FormatarChaveAcesso(std::string(44, '1') + "2");
  EXPECT_EQ(de45.substr(de45.size() - 6), "1111 2");
  EXPECT_EQ(FormatarChaveAcesso("NFe 1234-5678"), "1234 5678");
  EXPECT_EQ(FormatarChaveAcesso(""), "");

  // Short numbers are padded to nine digits and longer ones keep their first nine.
  EXPECT_EQ(FormatarNumeroDocumentoFiscal("123"), "000.000.123");
  EXPECT_EQ(FormatarNumeroDocumentoFiscal(" 123456789 "), "123.456.789");
  EXPECT_EQ(FormatarNumeroDocumentoFiscal("1234567890"), "123.456.789");
}

// Twelve digits: two of year, seven of number, three of sequence. An empty text and twelve zeros
// pass too. Next year is accepted, three years ahead is not.
TEST(VexoDFeUtil, ValidaRE) {
  const std::string ano = Digitos2(YearOf(Date()));
  const std::string anoSeguinte = Digitos2(YearOf(Date()) + 1);
  const std::string anoDistante = Digitos2(YearOf(Date()) + 3);
  EXPECT_TRUE(ValidaRE(""));
  EXPECT_TRUE(ValidaRE("000000000000"));
  EXPECT_TRUE(ValidaRE(ano + "1234567001"));
  EXPECT_TRUE(ValidaRE(anoSeguinte + "1234567999"));
  EXPECT_FALSE(ValidaRE(anoDistante + "1234567001"));
  EXPECT_FALSE(ValidaRE(ano + "1234567000"));  // sequence 0
  EXPECT_FALSE(ValidaRE(ano + "123456701"));   // 11 digits
  EXPECT_FALSE(ValidaRE(ano + "12345670A1"));
}

// Nine digits: two of year, six of number and a modulo 11 digit over those eight. Unlike ValidaRE,
// an empty text is refused.
TEST(VexoDFeUtil, ValidaDrawback) {
  const std::string ano = Digitos2(YearOf(Date()));
  std::string base = ano + "123456";
  std::string ato = base + DigitoModulo11(base);
  EXPECT_TRUE(ValidaDrawback(ato));
  EXPECT_TRUE(ValidaDrawback("20" + ato));  // 11 digits: the first two are not part of the act
  EXPECT_TRUE(ValidaDrawback(ato.substr(0, 4) + "." + ato.substr(4)));
  std::string errado = base + static_cast<char>('0' + (ato[8] - '0' + 1) % 10);
  EXPECT_FALSE(ValidaDrawback(errado));
  // The check digit is right here, so the age of three years is what fails it.
  std::string antigo = Digitos2(YearOf(Date()) - 3) + "123456";
  EXPECT_FALSE(ValidaDrawback(antigo + DigitoModulo11(antigo)));
  EXPECT_FALSE(ValidaDrawback(""));
  EXPECT_FALSE(ValidaDrawback(ato.substr(0, 8)));
}

// Eighteen digits followed by two check digits; the second is worked out over nineteen digits, the
// first check digit included.
TEST(VexoDFeUtil, ValidaRECOPI) {
  std::string base = "201903150000012345";
  std::string com19 = base + DigitoModulo11(base, 18, 1);
  std::string recopi = com19 + DigitoModulo11(com19, 19, 1);
  EXPECT_TRUE(ValidaRECOPI(recopi));
  EXPECT_TRUE(ValidaRECOPI(recopi.substr(0, 8) + "-" + recopi.substr(8)));
  std::string errado19 = recopi;
  errado19[18] = static_cast<char>('0' + (recopi[18] - '0' + 1) % 10);
  EXPECT_FALSE(ValidaRECOPI(errado19));
  std::string errado20 = recopi;
  errado20[19] = static_cast<char>('0' + (recopi[19] - '0' + 1) % 10);
  EXPECT_FALSE(ValidaRECOPI(errado20));
  EXPECT_FALSE(ValidaRECOPI(recopi.substr(0, 19)));
  EXPECT_FALSE(ValidaRECOPI(""));
}

// Two letters of either case and then four digits, six characters in all; an accented letter is
// not accepted.
TEST(VexoDFeUtil, ValidaNVE) {
  for (const char* nve : {"AA0001", "aZ9999"}) EXPECT_TRUE(ValidaNVE(nve)) << nve;
  for (const char* nve : {"A10001", "AA001", "AA00011", "AA000A", "", "ÁA0001"}) EXPECT_FALSE(ValidaNVE(nve)) << nve;
}

// A search for the opening tag that ignores case, not a parse: a lone, unclosed tag counts as
// signed.
TEST(VexoDFeUtil, XmlEstaAssinado) {
  EXPECT_TRUE(XmlEstaAssinado("<NFe><infNFe/><Signature xmlns=\"x\"/></NFe>"));
  EXPECT_TRUE(XmlEstaAssinado("<SIGNATURE>"));
  EXPECT_FALSE(XmlEstaAssinado("<NFe><infNFe/></NFe>"));
}

// The template leaves the digest, the signature value and the certificate empty. The second
// argument decides whether KeyInfo holds the X509Data branch or stays empty.
TEST(VexoDFeUtil, SignatureElement) {
  EXPECT_EQ(SignatureElement("NFe123", true),
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
            "<SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
            "<Reference URI=\"#NFe123\">"
            "<Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "</Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
            "<DigestValue></DigestValue>"
            "</Reference>"
            "</SignedInfo>"
            "<SignatureValue></SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
            "</Signature>");
  // In XML signatures an empty URI refers to the whole document, so no # is written. Searching
  // with rfind from position 0 is a starts-with test.
  std::string sha256 = SignatureElement("", false, " Id=\"Assinatura1\"", dgstSHA256);
  EXPECT_EQ(sha256.rfind("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Assinatura1\"><SignedInfo>", 0), 0u);
  EXPECT_NE(sha256.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(sha256.find("\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\""), std::string::npos);
  EXPECT_NE(sha256.find("\"http://www.w3.org/2001/04/xmlenc#sha256\""), std::string::npos);
  EXPECT_NE(sha256.find("<KeyInfo></KeyInfo>"), std::string::npos);
  std::string sha512 = SignatureElement("x", false, "", dgstSHA512);
  EXPECT_NE(sha512.find("\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512\""), std::string::npos);
  EXPECT_NE(sha512.find("\"http://www.w3.org/2001/04/xmlenc#sha512\""), std::string::npos);
  EXPECT_EQ(SignatureElement("x", true, "", dgstMD5), SignatureElement("x", true, "", dgstSHA1));
}

// A missing element or attribute gives an empty result, while an attribute whose value has no
// proper double quotes raises.
TEST(VexoDFeUtil, EncontrarURI) {
  const std::string nfe = "<NFe xmlns=\"x\"><infNFe Id=\"NFe123\" versao=\"4.00\"><ide/></infNFe></NFe>";
  EXPECT_EQ(EncontrarURI(nfe, "infNFe"), "NFe123");
  EXPECT_EQ(EncontrarURI(nfe), "NFe123");
  EXPECT_EQ(EncontrarURI(nfe, "infEvento"), "");
  EXPECT_EQ(EncontrarURI(nfe, "", "versao"), "4.00");
  EXPECT_EQ(EncontrarURI("<a/>"), "");
  // Only double quotes delimit the value.
  EXPECT_EQ(EncontrarURI("<infNFe Id='NFe1' versao=\"4.00\">", "infNFe"), "4.00");
  try {
    EncontrarURI("<infNFe Id='NFe1'>", "infNFe");
    FAIL();
  } catch (const EVexoDFeException& e) {
    EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas inicial");
  }
  try {
    // The quote that opens versao is found, but nothing closes it.
    EncontrarURI("<infNFe Id='NFe1' versao=\"4.00>", "infNFe");
    FAIL();
  } catch (const EVexoDFeException& e) {
    EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas final");
  }
}

TEST(VexoDFeUtil, CalcularHashCSRT) {
  // The arguments are joined in order, so this is the SHA-1 of "abc" in Base64.
  EXPECT_EQ(CalcularHashCSRT("a", "bc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  // The text is digested in the ANSI code page.
  EXPECT_EQ(CalcularHashCSRT("çCSRT", "35190111222333000181550010000001231123456780"), "jXBJy0mj+lzSSesfXvz+bV+wpF8=");
  // A SHA-1 is 20 bytes whatever its input, and Base64 turns 20 bytes into 28 characters.
  EXPECT_EQ(CalcularHashCSRT("", "").size(), 28u);
}

// The element is cut out of its wrapper and the declaration, if there was one, goes in front. Its
// own xmlns wins over the namespace passed in.
TEST(VexoDFeUtil, ObterDFeXML) {
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe>a</infNFe></NFe>";
  EXPECT_EQ(ObterDFeXML(declaracao + "<nfeProc>" + nfe + "</nfeProc>", "NFe", "ns"), declaracao + nfe);
  // Without its own namespace the element gets the given one.
  EXPECT_EQ(ObterDFeXML("<retorno><ns2:NFe><infNFe>a</infNFe></ns2:NFe></retorno>", "NFe", "urn:nfe"),
            "<NFe xmlns=\"urn:nfe\"><infNFe>a</infNFe></NFe>");
  // When the element is not found, the declaration is not returned either.
  EXPECT_EQ(ObterDFeXML(declaracao + "<retorno/>", "NFe", "ns"), "");
}

// The code passed beside the text does not reach the message, and the private key exception can be
// caught through the common base.
TEST(VexoDFeUtil, Excecoes) {
  EVexoDFeException e("mensagem");
  EXPECT_STREQ(e.what(), "mensagem");
  EXPECT_STREQ(EVexoDFeException("outra", 42).what(), "outra");
  try {
    throw EVexoDFeExceptionNoPrivateKey("sem chave");
  } catch (const EVexoException& base) {
    EXPECT_STREQ(base.what(), "sem chave");
  }
}
