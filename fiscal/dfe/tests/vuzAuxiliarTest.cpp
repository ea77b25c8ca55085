/*
 * Checks the helper functions shared by the fiscal documents: state, city and country codes,
 * registration numbers, XML text filtering and its reversal, number and date formatting, list
 * lookup and the fields of the access key. Most tests compare a call with a fixed result, with the
 * border cases next to the valid ones. Two tests instead compare the function with a plain
 * reference written as a lambda, over random texts or over combinations of short ones. The tests
 * keep no state between them, so they can run in any order.
 */
#include "fiscal/dfe/vuzAuxiliar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/tests/Modulo11Teste.h"

namespace {

// Pairs of state and numeric code, walked once to check the conversion in both directions.
const std::vector<std::pair<std::string, int>> CEstados = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53}, {"ES", 32}, {"GO", 52},
    {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15}, {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22},
    {"RJ", 33}, {"RN", 24}, {"RS", 43}, {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};

}  // namespace

TEST(vuzAuxiliar, EstadosECodigos) {
  for (const auto& [uf, codigo] : CEstados) {
    EXPECT_EQ(CodigoParaUF(codigo), uf);
    EXPECT_EQ(UFparaCodigo(uf), codigo);
    EXPECT_TRUE(ValidarCodigoUF(codigo));
    EXPECT_TRUE(ValidarUF(uf));
  }
  // The codes 90 and 91 lead to DF in this direction only; from DF the code is 53, as the table
  // requires.
  EXPECT_EQ(CodigoParaUF(90), "DF");
  EXPECT_EQ(CodigoParaUF(91), "DF");
  EXPECT_TRUE(ValidarCodigoUF(91));
  // Among these are near misses of real codes, such as -12, 120 and 3535, which must not be
  // accepted because they contain 12 or 35.
  for (int codigo : {0, 99, 1, 5, 10, -12, 120, 3535}) {
    EXPECT_EQ(CodigoParaUF(codigo), "") << codigo;
    EXPECT_FALSE(ValidarCodigoUF(codigo)) << codigo;
  }
  // Fragments such as "AC.AL" and ".AC" would be found by a search inside a joined list of states;
  // the lookup must match one whole state, in capitals and without blanks.
  for (const char* uf : {"sp", "EX", "", "S", "XX", "AC.AL", ".AC", "SP "}) EXPECT_EQ(UFparaCodigo(uf), 0) << uf;
  // "EX" is accepted as a state although it has no code: UFparaCodigo gives 0 for it above.
  EXPECT_TRUE(ValidarUF("EX"));
  for (const char* uf : {"ex", "", "S", "AC.AL", "C.A", "XX"}) EXPECT_FALSE(ValidarUF(uf)) << uf;
}

TEST(vuzAuxiliar, ValidarMunicipio) {
  struct Caso {
    int codigo;
    bool valido;
  };
  // The last digit fits weights 1 and 2 in turn, adding the digits of each product: 355030 gives 3
  // + 1 + 5 + 0 + 3 + 0 = 12, and 8 more reach 20, hence 3550308. Listed exceptions such as
  // 2201919 and 5203962 pass although this rule would ask for 1 and 3.
  const Caso casos[] = {
      {9999999, true},  // abroad
      {3550308, true},  // São Paulo
      {3304557, true},  // Rio de Janeiro
      {5300108, true},  // Brasília
      {3550307, false}, {3550309, false},
      {2201919, true},  // listed, though its check digit fails
      {2201918, false},  // same first six digits, not listed
      {5203962, true},
      {3500000, false},  // digits 3 to 6 are zeros
      {355030, false},   // six digits
      {9950308, false},  // no such state
      {-3550308, false}, {0, false}};
  for (const auto& c : casos) EXPECT_EQ(ValidarMunicipio(c.codigo), c.valido) << c.codigo;
}

TEST(vuzAuxiliar, ValidarCodigoPais) {
  // The result is 1 for a listed code, 0 for an unlisted one with the right check digit and -1 for
  // the rest. The list is decisive: 1504 gives 1 in spite of its digit.
  EXPECT_EQ(ValidarCodigoPais(1058), 1);  // Brazil
  EXPECT_EQ(ValidarCodigoPais(105), -1);  // 0105: check digit 8 expected
  EXPECT_EQ(ValidarCodigoPais(1504), 1);  // listed, though its check digit fails
  // The digit follows modulo 11 with weights 2, 3, 4 from the right: 3 * 2 + 2 * 3 + 1 * 4 = 16,
  // remainder 5, and 11 - 5 = 6. That makes 1235 below wrong.
  EXPECT_EQ(ValidarCodigoPais(1236), 0);  // not listed, check digit right
  EXPECT_EQ(ValidarCodigoPais(1235), -1);
  EXPECT_EQ(ValidarCodigoPais(0), 0);      // remainder 0 with digit 0
  EXPECT_EQ(ValidarCodigoPais(11058), -1);  // five digits are no country code
  EXPECT_EQ(ValidarCodigoPais(-1058), -1);
}

TEST(vuzAuxiliar, ValidacoesSimples) {
  EXPECT_TRUE(ValidarCListServ(1401));
  EXPECT_TRUE(ValidarCListServ(101));
  EXPECT_TRUE(ValidarCListServ(4001));
  // 1707 lies between the accepted 1401 and 4001, and 714 between 101 and 1401, so codes are
  // looked up in a list and not by range.
  EXPECT_FALSE(ValidarCListServ(1707));
  EXPECT_FALSE(ValidarCListServ(714));
  EXPECT_FALSE(ValidarCListServ(0));

  EXPECT_TRUE(ValidarMod(2, 4.00));
  EXPECT_TRUE(ValidarMod(1, 4.00));
  // Model 2 depends on the version: it is refused at 3.10 and accepted at 4.00, while model 1
  // passes in both.
  EXPECT_FALSE(ValidarMod(2, 3.10));
  EXPECT_TRUE(ValidarMod(1, 3.10));
  EXPECT_FALSE(ValidarMod(55, 4.00));

  for (const char* aamm : {"1901", "1912", "0806"}) EXPECT_TRUE(ValidarAAMM(aamm)) << aamm;
  // Exactly four digits are required, with a month from 01 to 12. "-112" has the right length and
  // would convert to a number, so the characters themselves must be checked.
  for (const char* aamm : {"1900", "1913", "19a2", "191", "19012", "", "-112"}) EXPECT_FALSE(ValidarAAMM(aamm)) << aamm;

  EXPECT_TRUE(ValidarNumeros("0123456789"));
  // The last text is a full-width digit one, which is not an ASCII digit. Empty text is refused as
  // well.
  for (const char* s : {"", " 1", "1.0", "-1", "１"}) EXPECT_FALSE(ValidarNumeros(s)) << s;
}

TEST(vuzAuxiliar, ValidarISUF) {
  const std::string base = "20012345";
  // The ninth character is computed by the test helper, so the valid number does not rest on a
  // constant copied by hand.
  const std::string inscricao = base + DigitoModulo11(base);
  EXPECT_TRUE(ValidarISUF(inscricao));
  // Punctuation is ignored; substr(8) is the check digit alone.
  EXPECT_TRUE(ValidarISUF("20.0123.45-" + inscricao.substr(8)));
  EXPECT_TRUE(ValidarISUF(inscricao + "7"));  // digits after the ninth are not examined
  // Adding 1 modulo 10 always gives another digit, 9 becoming 0, so this number is wrong whatever
  // the right digit is.
  const std::string errada = base + static_cast<char>('0' + (inscricao[8] - '0' + 1) % 10);
  // Bad input is invalid, never an error.
  for (const std::string& texto : {errada, base, std::string(""), base + "X", std::string("2001.2345.X"),
                                   std::string("ÿÿÿÿÿÿÿÿÿ"), std::string("         ")}) {
    // Starts as true so that a call that throws, and therefore assigns nothing, also fails the
    // second check.
    bool valido = true;
    EXPECT_NO_THROW(valido = ValidarISUF(texto)) << texto;
    EXPECT_FALSE(valido) << texto;
  }
}

TEST(vuzAuxiliar, ValidacoesDoValidador) {
  EXPECT_TRUE(vuzAuxiliar::ValidarCNPJ("11.222.333/0001-81"));
  EXPECT_FALSE(vuzAuxiliar::ValidarCNPJ("11222333000182"));
  EXPECT_TRUE(vuzAuxiliar::ValidarCPF("123.456.789-09"));
  EXPECT_FALSE(vuzAuxiliar::ValidarCPF("12345678900"));
  // One function takes both kinds of number: 14 digits are checked as a CNPJ and 11 as a CPF.
  EXPECT_TRUE(vuzAuxiliar::ValidarCNPJouCPF("11222333000181"));
  EXPECT_TRUE(vuzAuxiliar::ValidarCNPJouCPF("12345678909"));
  EXPECT_FALSE(vuzAuxiliar::ValidarCNPJouCPF("12345678900"));
  EXPECT_TRUE(vuzAuxiliar::ValidarGTIN("7891000053508"));
  EXPECT_FALSE(vuzAuxiliar::ValidarGTIN("7891000053509"));
  EXPECT_TRUE(vuzAuxiliar::ValidarPrefixoGTIN("7891000053508"));
  // Only the prefix is at stake here: 789 is accepted above and 140 is not.
  EXPECT_FALSE(vuzAuxiliar::ValidarPrefixoGTIN("1401000053508"));
  EXPECT_TRUE(vuzAuxiliar::ValidarIE("110.042.490.114", "SP"));
  EXPECT_FALSE(vuzAuxiliar::ValidarIE("110.042.490.115", "SP"));
  // The last text is not valid UTF-8; the validators must answer false for it as for any other
  // text that is no number.
  for (const char* lixo : {"", "abc", "\xff\xfe"}) {
    EXPECT_FALSE(vuzAuxiliar::ValidarCNPJ(lixo));
    EXPECT_FALSE(vuzAuxiliar::ValidarCPF(lixo));
  }
}

TEST(vuzAuxiliar, FiltrarTextoXML) {
  // With all options on, accents go, runs of blanks shrink to one, "\r\n" and "\n" each become one
  // ";" and the ends are trimmed. The single blank before "fim" stays, since only runs are
  // reduced.
  EXPECT_EQ(FiltrarTextoXML(true, "  Açúcar  &  café\r\nlinha 2\n fim  ", true, true, ";"),
            "Acucar &amp; cafe;linha 2; fim");
  // A text of nothing but blanks and line breaks ends up empty, with no separator left over.
  EXPECT_EQ(FiltrarTextoXML(true, "   \r\n  ", true, true, ";"), "");
  // The filter does not recognise text that is already escaped: the "&" of "&amp;" is escaped
  // again. It must therefore be applied once only to the raw text.
  EXPECT_EQ(FiltrarTextoXML(false, "<a href=\"x\">'&amp;", false, false, ""),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;amp;");
  // Without options the text keeps its accents, blanks and line breaks.
  EXPECT_EQ(FiltrarTextoXML(false, "Pão  de\nqueijo", false, false, ""), "Pão  de\nqueijo");
  // A line break between blanks leaves no two blanks: filtered again, the
  // text stays as it is.
  const std::string filtrado = FiltrarTextoXML(true, "loja \r\n matriz", false, true, " ");
  EXPECT_EQ(filtrado, "loja matriz");
  EXPECT_EQ(FiltrarTextoXML(true, filtrado, false, true, " "), filtrado);
  // An empty separator removes the line break and joins the two parts.
  EXPECT_EQ(FiltrarTextoXML(false, "a\nb", false, true, ""), "ab");
}

TEST(vuzAuxiliar, FiltrarTextoXMLNuncaDeixaCaracteresProibidos) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\x01b"
  // would be one character. The 15 counts the characters of the joined text.
  const std::string texto = std::string("a\x01" "b\x08" "c\x1F" "d\x0B" "e\x0C" "f\tg\x7F" "h", 15);
  for (bool retirarAcentos : {true, false}) {
    std::string filtrado = FiltrarTextoXML(false, texto, retirarAcentos, false, "");
    // The unsigned type matters: where char is signed, bytes above 0x7F would be negative and
    // count as control characters.
    for (unsigned char c : filtrado)
      EXPECT_TRUE(c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
          << "character " << int(c) << " with accents " << (retirarAcentos ? "removed" : "kept");
    // The first and last letters must survive, so a filter that returned empty text or cut it at a
    // control character would not pass.
    EXPECT_NE(filtrado.find('a'), std::string::npos);
    EXPECT_NE(filtrado.find('h'), std::string::npos);
  }
}

// ASCII text skips the code-page round trip; whatever the text and the
// options, the result is the one of the round trip through the ANSI code page.
TEST(vuzAuxiliar, FiltrarTextoXMLAsciiComoPelaPaginaDeCodigo) {
  // The reference takes the steps one by one, and their order counts. Line breaks are replaced
  // before blanks are reduced, so that blanks brought in by the separator are reduced too, and
  // trimming comes last.
  const auto PelaPaginaDeCodigo = [](bool RetirarEspacos, std::string texto, bool RetirarAcentos,
                                     bool SubstituirQuebrasLinha, std::string_view QuebraLinha) {
    if (RetirarAcentos) texto = TiraAcentos(texto);
    texto = RemoverCaracteresInvalidosXML(ParseText(VexoStrToAnsi(texto), false, true));
    if (SubstituirQuebrasLinha) texto = ChangeLineBreak(texto, QuebraLinha);
    if (RetirarEspacos) {
      // Drops a character only when it and the one before are both blanks, so other repeated
      // characters stay. "loja", three blanks and "matriz" become "loja matriz".
      auto fim = std::unique(texto.begin(), texto.end(), [](char a, char b) { return a == ' ' && b == ' '; });
      texto.erase(fim, texto.end());
    }
    return Trim(texto);
  };
  // The pieces mix plain ASCII, markup characters, control characters, accents and the lone byte
  // 0xFF, which is not valid UTF-8. "\r" and "\n" are also separate, so they can meet in either
  // order. The zero byte needs its length given, as a literal would end before it.
  const std::vector<std::string> pedacos = {"a", "Z", "9", " ", "  ", "&", "<", ">", "\"", "'", "&amp;", "\r", "\n",
                                            "\r\n", "\t", std::string(1, '\0'), "\x01", "\x08", "\x0B", "\x1F",
                                            "\x7F", "~", "ção", "\xC2\xA0", "\xE2\x82\xAC", "\xFF"};
  // The fixed seed repeats the same texts on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 sorteio(20240315);
  std::uniform_int_distribution<size_t> pedaco(0, pedacos.size() - 1);
  for (int i = 0; i < 3000; ++i) {
    std::string texto;
    // The length runs from 0 to 8 pieces in turn, so the empty text is covered. Each text meets 2
    // * 2 * 2 * 3 = 24 option sets, 72000 comparisons in all.
    for (int n = i % 9; n > 0; --n) texto += pedacos[pedaco(sorteio)];
    for (bool retirarEspacos : {true, false})
      for (bool retirarAcentos : {true, false})
        for (bool substituir : {true, false})
          for (std::string_view quebra : {"", ";", " | "})
            ASSERT_EQ(FiltrarTextoXML(retirarEspacos, texto, retirarAcentos, substituir, quebra),
                      PelaPaginaDeCodigo(retirarEspacos, texto, retirarAcentos, substituir, quebra))
                << "[" << texto << "] " << retirarEspacos << retirarAcentos << substituir << " [" << quebra << "]";
  }
}

TEST(vuzAuxiliar, ReverterFiltroTextoXML) {
  struct Caso {
    const char* xml;
    const char* texto;
  };
  // Named and numeric references are decoded, and whatever is malformed, unknown or not a valid
  // character stays as written: 0 and the surrogate D800 are among these. Inside CDATA nothing is
  // decoded; only the wrapper and the blanks around it go.
  const Caso casos[] = {
      {"a &amp; b", "a & b"},
      {"&lt;b&gt; &quot;x&quot; &#39;y&#39; &apos;z&apos;", "<b> \"x\" 'y' 'z'"},
      {"&amp;lt;", "&lt;"},  // one pass: never decoded twice
      {"&amp;amp;", "&amp;"},
      {"&amp;#x41;", "&#x41;"},
      {"&#x41;&#65;", "AA"},
      {"&#xE7;&#231;", "ç" "ç"},
      {"&#x20AC;", "€"},
      {"&#128512;", "\xF0\x9F\x98\x80"},
      {"&aacute; &nbsp;", "&aacute; &nbsp;"},  // not XML entities
      {"&#xZZ; &#; &#x; &#0; &#xD800; & fim", "&#xZZ; &#; &#x; &#0; &#xD800; & fim"},
      {"sem ponto e vírgula &amp", "sem ponto e vírgula &amp"},
      {"  <![CDATA[a &amp; <b>]]>  ", "a &amp; <b>"},
      {"  texto  ", "texto"},
  };
  for (const auto& c : casos) EXPECT_EQ(ReverterFiltroTextoXML(c.xml), c.texto) << c.xml;

  const std::string original = "Preço <R$ 5> & \"promoção\" d'água";
  // Filtering and reverting give the original back only because the options are off and the text
  // has no blanks at its ends, which would be trimmed.
  EXPECT_EQ(ReverterFiltroTextoXML(FiltrarTextoXML(false, original, false, false, "")), original);
}

TEST(vuzAuxiliar, DatasENumeros) {
  EXPECT_EQ(DateTimeTodh(EncodeDateTime(2024, 3, 5, 9, 7, 3, 500)), "2024-03-05T09:07:03");
  // Milliseconds are cut off, not rounded; rounding 999 up would carry this moment into the next
  // year.
  EXPECT_EQ(DateTimeTodh(EncodeDateTime(2019, 12, 31, 23, 59, 59, 999)), "2019-12-31T23:59:59");
  // The number is turned into text, padded with zeros on the left and cut to its last characters.
  // The minus sign is a character like the others: -5 in width 3 becomes "0-5", and -123 in width
  // 2 loses it.
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(123456, 4), "3456");
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(7, 3), "007");
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(-5, 3), "0-5");
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(-5, 2), "-5");
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(-123, 2), "23");
  // The smallest value has no positive counterpart in 64 bits. Its text has 20 characters, so
  // width 21 adds one zero.
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(INT64_MIN, 21), "0-9223372036854775808");
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(0, 1), "0");
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(5, 0), "");
  EXPECT_EQ(vuzAuxiliar::IntToStrZero(5, -1), "");
  EXPECT_EQ(IIf(true, std::string("a"), std::string("b")), "a");
  EXPECT_EQ(IIf(false, 1, 2), 2);
}

TEST(vuzAuxiliar, ExecutarAjusteTagNro) {
  EXPECT_EQ(ExecutarAjusteTagNro(true, " 7 "), "007");
  EXPECT_EQ(ExecutarAjusteTagNro(true, "12"), "012");
  EXPECT_EQ(ExecutarAjusteTagNro(true, "123"), "123");
  // Only a text made of digits is filled up to three places; with a letter or a bar in it, it
  // stays as it is.
  EXPECT_EQ(ExecutarAjusteTagNro(true, "7A"), "7A");
  EXPECT_EQ(ExecutarAjusteTagNro(true, "S/N"), "S/N");
  // With the option off the blanks at the ends still go, but no zeros are added.
  EXPECT_EQ(ExecutarAjusteTagNro(false, " 7 "), "7");
}

TEST(vuzAuxiliar, SubStrEmSubStr) {
  // An entry matches at the start of the text or right after a bar: "|det nItem..." holds "|det".
  // The text may go on after the entry, but in the next cases "|de" is too short and "|xdet" has
  // another letter after the bar.
  EXPECT_TRUE(SubStrEmSubStr("det nItem=\"1\"", "|det|prod|"));
  EXPECT_TRUE(SubStrEmSubStr("prod", "|det|prod|"));
  EXPECT_FALSE(SubStrEmSubStr("de", "|det|"));
  EXPECT_FALSE(SubStrEmSubStr("xdet", "|det|"));
  EXPECT_TRUE(SubStrEmSubStr("a|det", "|det|"));  // right after one of its own "|"
  EXPECT_FALSE(SubStrEmSubStr("det", ""));
  EXPECT_FALSE(SubStrEmSubStr("det", "|"));
  EXPECT_FALSE(SubStrEmSubStr("det", "||"));
  EXPECT_TRUE(SubStrEmSubStr("det", "|xdet|det|"));  // "det" inside another entry first
  EXPECT_TRUE(SubStrEmSubStr("et", "det|"));         // the list's first character is no bar and is skipped
  // The list has an empty entry between its two bars. It must be skipped, or the text "|" would
  // match it.
  EXPECT_FALSE(SubStrEmSubStr("|", "|a||b|"));
}

// Against the rule in its plainest form: "|" + text holds "|" + an entry.
TEST(vuzAuxiliar, SubStrEmSubStrComoARegra) {
  const auto Regra = [](const std::string& Texto, const std::string& Lista) {
    // substr(1) throws on an empty string, so the empty list has to be answered first.
    if (Lista.empty()) return false;
    // The first character goes whatever it is, and a closing bar is added so that the last entry
    // also ends in one: "a|b" becomes "|b|", with an empty entry and "b".
    std::string resto = Lista.substr(1) + "|";
    for (size_t barra = resto.find('|'); barra != std::string::npos; barra = resto.find('|')) {
      const std::string entrada = resto.substr(0, barra);
      resto.erase(0, barra + 1);
      // An empty entry would match every text, because "|" + Texto always holds a bar.
      if (!entrada.empty() && ("|" + Texto).find("|" + entrada) != std::string::npos) return true;
    }
    return false;
  };
  // The 12 texts and 13 lists make 156 pairs, with bars at the start, in the middle, at the end
  // and doubled.
  const char* Textos[] = {"", "a", "ab", "b", "ba", "|", "a|", "|a", "b|ab", "ab|b", "aab", "bab|a|"};
  const char* Listas[] = {"", "|", "a", "|a|", "|b|", "|ab|", "|a|b|", "a|b", "b|a", "|b|ab", "||a", "|ba|aa|", "|aab|"};
  for (const char* Texto : Textos)
    for (const char* Lista : Listas)
      EXPECT_EQ(SubStrEmSubStr(Texto, Lista), Regra(Texto, Lista)) << "\"" << Texto << "\" \"" << Lista << "\"";
}

TEST(vuzAuxiliar, RetornarPosEx) {
  EXPECT_EQ(RetornarPosEx("a", "banana"), 2);
  // Positions count from 1, the search includes the start position, and 0 means not found.
  EXPECT_EQ(RetornarPosEx("a", "banana", 3), 4);
  EXPECT_EQ(RetornarPosEx("na", "banana", 4), 5);
  EXPECT_EQ(RetornarPosEx("ana", "banana", 3), 4);  // overlapping occurrences count
  EXPECT_EQ(RetornarPosEx("a", "banana", 7), 0);
  EXPECT_EQ(RetornarPosEx("x", "banana"), 0);
  EXPECT_EQ(RetornarPosEx("", "banana"), 0);
  // In UTF-8 the first "é" takes two bytes, so a position counted in bytes would be 7.
  EXPECT_EQ(RetornarPosEx("é", "café é", 5), 6);  // positions count characters
}

// ------------------------------------------------------------ access key fields
TEST(vuzAuxiliar, GerarDigito) {
  // The digit comes back through this argument; the return value tells whether there were 43
  // digits to work with.
  int digito = -1;
  // Weighted sum 2+3 = 5 over the two last digits: remainder 5, digit 6.
  EXPECT_TRUE(GerarDigito(digito, std::string(41, '0') + "11"));
  EXPECT_EQ(digito, 6);
  // A 6 at weight 2 sums 12: remainder 1 gives digit 0.
  EXPECT_TRUE(GerarDigito(digito, std::string(42, '0') + "6"));
  EXPECT_EQ(digito, 0);
  EXPECT_TRUE(GerarDigito(digito, std::string(43, '0')));
  EXPECT_EQ(digito, 0);
  // Non-digits are ignored; the count must be exactly 43.
  EXPECT_TRUE(GerarDigito(digito, "NFe " + std::string(41, '0') + ".11"));
  EXPECT_EQ(digito, 6);
  EXPECT_FALSE(GerarDigito(digito, std::string(42, '0')));
  EXPECT_FALSE(GerarDigito(digito, std::string(44, '0')));
  EXPECT_FALSE(GerarDigito(digito, ""));
}

TEST(vuzAuxiliar, ExtrairCamposDaChave) {
  // NF-e: state 35, 2019-01, CNPJ 11222333000181, model 55, series 1, number 123, type 1, code 12345678.
  const std::string chave = "3519011122233300018155001000000123112345678" "0";
  EXPECT_EQ(ExtrairModeloChaveAcesso(chave), "55");
  EXPECT_EQ(ExtrairUFChaveAcesso(chave), 35);
  EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(chave), "11222333000181");
  EXPECT_EQ(ExtrairCNPJChaveAcesso(chave), "11222333000181");
  EXPECT_EQ(ExtrairSerieChaveAcesso(chave), 1);
  EXPECT_EQ(ExtrairCodigoChaveAcesso(chave), 12345678);
  EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(chave), 1);
  EXPECT_EQ(ExtrairDigitoChaveAcesso(chave), 0);
  // The element identifier works for the digit fields.
  EXPECT_EQ(ExtrairCodigoChaveAcesso("NFe" + chave), 12345678);
  EXPECT_EQ(ExtrairSerieChaveAcesso("NFe" + chave), 1);

  // Series 920 of model 55 holds a CPF issuer; series 970 does not.
  const std::string chaveCPF = "35190100012345678909" "55" "920" "000000123" "1" "12345678" "0";
  EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(chaveCPF), "12345678909");
  std::string chaveSerie970 = chaveCPF;
  // Position 22 is the start of the series, after state, date, issuer and model. With 970 the same
  // 14 digits come back whole, zeros included.
  chaveSerie970.replace(22, 3, "970");
  EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(chaveSerie970), "00012345678909");
  // Model 58: CPF from series 920 on.
  std::string chave58 = chaveCPF;
  // Replaces model and series together, from position 20. Series 915 is just below the limit, so
  // the issuer keeps its 14 digits.
  chave58.replace(20, 5, "58915");
  EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(chave58).size(), 14u);

  // CF-e (model 59): SAT serial number, six-digit number and code, no emission type.
  const std::string cfe = "CFe35190111222333000181" "59" "900001234" "000456" "654321" "7";
  EXPECT_EQ(ExtrairSerieChaveAcesso(cfe), 900001234);
  EXPECT_EQ(ExtrairCodigoChaveAcesso(cfe), 654321);
  EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(cfe), 0);
  EXPECT_EQ(ExtrairDigitoChaveAcesso(cfe), 7);

  // A key too short for the field gives 0 and no error, so a caller cannot tell it from a field
  // that holds 0.
  EXPECT_EQ(ExtrairDigitoChaveAcesso(""), 0);
  EXPECT_EQ(ExtrairCodigoChaveAcesso("123"), 0);
  EXPECT_EQ(ExtrairUFChaveAcesso("x"), 0);
}

TEST(vuzAuxiliar, ValidarCodigoDFe) {
  for (int recusado : CCodigosDFeInvalidos) EXPECT_FALSE(ValidarCodigoDFe(recusado, 1)) << recusado;
  // A code equal to the second argument is refused even though 123 is acceptable beside 124.
  EXPECT_FALSE(ValidarCodigoDFe(123, 123));
  EXPECT_TRUE(ValidarCodigoDFe(123, 124));
  EXPECT_TRUE(ValidarCodigoDFe(12345677, 1));
}
