/*
 * Fixes the behaviour of the text helpers: character tests and filters, padding and justification,
 * native-string slicing, code page conversion, accent removal and line wrapping. The recurring
 * distinction is between characters and bytes: literals such as "ação" have four characters but
 * six UTF-8 bytes, which shows which unit a helper counts in. Many tests fill a table of cases and
 * loop over it. No test changes shared state, so their order does not matter.
 */
#include <string>

#include <gtest/gtest.h>

#include "fiscal/base/VexoUtil.h"

namespace {

TEST(TestesEFiltros, VazioEZerado) {
  EXPECT_TRUE(EstaVazio(""));
  EXPECT_FALSE(EstaVazio(" "));  // blanks are content
  EXPECT_TRUE(NaoEstaVazio(" "));
  EXPECT_TRUE(EstaZerado(0.0));
  // The comparison with zero is exact, with no tolerance for tiny values.
  EXPECT_FALSE(EstaZerado(1e-300));
  EXPECT_TRUE(EstaZerado(0));
  EXPECT_TRUE(EstaZerado(int64_t{0}));
  EXPECT_TRUE(NaoEstaZerado(-0.01));
}

TEST(TestesEFiltros, IfEmptyThen) {
  EXPECT_EQ(IfEmptyThen("", "padrao"), "padrao");
  EXPECT_EQ(IfEmptyThen("  ", "padrao"), "  ");
  // The third argument makes blank text count as empty; without it, only a zero-length text gets
  // the default.
  EXPECT_EQ(IfEmptyThen("  ", "padrao", true), "padrao");
  EXPECT_EQ(IfEmptyThen(" x ", "padrao", true), " x ");  // the value is kept untrimmed
}

// Only ASCII forms qualify, so accented letters and digits of other scripts are refused.
TEST(TestesEFiltros, CaracteresSoAscii) {
  EXPECT_TRUE(CharIsAlpha(U'z'));
  EXPECT_FALSE(CharIsAlpha(U'ç'));
  EXPECT_FALSE(CharIsAlpha(U'É'));
  EXPECT_FALSE(CharIsNum(U'٣'));  // Arabic-Indic three
  EXPECT_TRUE(CharIsAlphaNum(U'7'));
  EXPECT_TRUE(CharIsHexa(U'f'));
  EXPECT_FALSE(CharIsHexa(U'g'));
  EXPECT_FALSE(CharIsBinary(U'2'));
  EXPECT_TRUE(CharIsBase64(U'/'));
  // "=" is padding, not part of the alphabet; StrIsBase64 accepts it separately, at the end of a
  // text.
  EXPECT_FALSE(CharIsBase64(U'='));
}

TEST(TestesEFiltros, TextosInteiros) {
  EXPECT_TRUE(StrIsNumber("0123"));
  EXPECT_FALSE(StrIsNumber(""));
  EXPECT_FALSE(StrIsNumber("12a"));
  EXPECT_FALSE(StrIsNumber("１２"));  // full-width digits
  // Empty text passes the alphanumeric and hexadecimal tests, though StrIsNumber refuses it.
  EXPECT_TRUE(StrIsAlphaNum(""));
  EXPECT_FALSE(StrIsAlphaNum("ação"));
  EXPECT_TRUE(StrIsHexa(""));
  EXPECT_TRUE(StrIsHexa("0aF9"));
  EXPECT_FALSE(StrIsHexa("0x1"));
  EXPECT_TRUE(StrIsBinary("0101"));
  EXPECT_FALSE(StrIsBinary("012"));
}

// The length must be a non-zero multiple of four, with at most two "=" and only at the end: "ab=="
// passes, "a===" and "ab=c" do not.
TEST(TestesEFiltros, StrIsBase64) {
  struct {
    const char* texto;
    bool esperado;
  } casos[] = {
      {"abcd", true},  {"ab+/", true},  {"abcd=", false}, {"ab==", true},    {"a===", false},
      {"abc=", true},  {"", false},     {"ab", false},    {"ab c", false},   {"abcdefg=", true},
      {"ab=c", false}, {"====", false}, {"açã=", false},  {"ABCD1234", true},
  };
  for (const auto& c : casos) EXPECT_EQ(StrIsBase64(c.texto), c.esperado) << c.texto;
}

TEST(TestesEFiltros, SoCaracteresEscolhidos) {
  EXPECT_EQ(OnlyNumber("CPF: 123.456.789-09"), "12345678909");
  EXPECT_EQ(OnlyNumber(""), "");
  EXPECT_EQ(OnlyNumber("１2"), "2");
  EXPECT_EQ(OnlyAlphaNum("Ação-1 B!"), "Ao1B");
  EXPECT_EQ(OnlyCharsInSet("a1b2c3", "0123456789"), "123");
  // The set is matched by whole characters; matching single bytes could keep halves of accented
  // letters.
  EXPECT_EQ(OnlyCharsInSet("ação", "çã"), "çã");
  EXPECT_EQ(OnlyCharsInSet("abc", ""), "");
}

// Holds an expected text and an already computed one: the helper calls run while a case table is
// being built, and the loops only compare.
struct CasoPad {
  std::string esperado;
  std::string obtido;
};

TEST(Preenchimento, ContaCaracteresNaoBytes) {
  // When centring leaves an odd fill, the extra character goes right: "ação" in 7 has 3 to fill, 1
  // before and 2 after. Zero and negative widths give an empty text.
  const CasoPad casos[] = {
      {"  ação", PadLeft("ação", 6)},
      {"ação**", PadRight("ação", 6, U'*')},
      {"-ação--", PadCenter("ação", 7, U'-')},
      {"aç", PadRight("ação", 2)},        // cut to its first characters
      {"aç", PadLeft("ação", 2)},         // the start is kept, not the end
      {"123", PadLeft("12345", 3, U'0')},
      {"***", PadRight("", 3, U'*')},
      {"-ab--", PadCenter("ab", 5, U'-')},
      {"€€x", PadLeft("x", 3, U'€')},
      {"xçç", PadRight("x", 3, U'ç')},
      {"ab", PadCenter("abcd", 2)},
      {"", PadRight("abc", 0)},
      {"", PadLeft("abc", -1)},
      {"", PadCenter("abc", 0)},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtido, c.esperado);
}

TEST(Preenchimento, GemeosAContamBytes) {
  // The A variants measure bytes, so a width of 8 adds only two dots to the six bytes of "ação".
  EXPECT_EQ(PadRightA("ação", 6), "ação");  // six bytes already
  EXPECT_EQ(PadRightA("ação", 8, '.'), "ação..");
  EXPECT_EQ(PadLeftA("ab", 4, '0'), "00ab");
  EXPECT_EQ(PadCenterA("ab", 5, '-'), "-ab--");
  EXPECT_EQ(PadRightA("abcdef", 3), "abc");
  EXPECT_EQ(PadLeftA("abcdef", 3), "abc");
  // The explicit length keeps the leading NUL in the literal; padding must carry such raw bytes
  // through unchanged.
  EXPECT_EQ(PadLeftA(std::string("\0\xFF", 2), 4, '\x1B'), std::string("\x1B\x1B\0\xFF", 4));
  EXPECT_EQ(PadRightA("x", 0), "");
}

TEST(PadSpace, LinhaJustificada) {
  // The fill is shared among the separators: "A|B|C" in 10 leaves 7 blanks for two gaps, split 3
  // and 4. Text too long for the width still gets one fill per gap and is then cut, as "abc|def"
  // in 5 becomes "abc d".
  const CasoPad casos[] = {
      {"Total          10,00", PadSpace("Total|10,00", 20, U'|')},
      {"A   B   C", PadSpace("A|B|C", 9, U'|')},
      {"A   B    C", PadSpace("A|B|C", 10, U'|')},  // the left-over goes to the last gaps
      {"A    B    C", PadSpace("A|B|C", 11, U'|')},
      {"abc   ", PadSpace("abc", 6, U'|')},
      {"A   B", PadSpace("A B", 5, U' ', U' ')},      // separator equal to the fill
      {"a...b", PadSpace("a|b", 5, U'|', U'.')},
      {"Ação     R$ 1,00", PadSpace("Ação|R$ 1,00", 16, U'|')},
      {"a   b", PadSpace("  a|b  ", 5, U'|')},
      {"  a b", PadSpace("  a|b  ", 5, U'|', U' ', false)},
      {"abc d", PadSpace("abc|def", 5, U'|')},
      {"a..b", PadSpace(" a b ", 4, U' ', U'.')},  // blank separators trimmed away do not count
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtido, c.esperado);
}

TEST(PadSpace, SempreComALarguraPedida) {
  // Widths from 8 to 40 make the longer texts go through both cutting and stretching; separators
  // alone, as in "||", must fill the line too.
  for (const char* texto : {"A|B|C|D", "Item|1,000|UN|9,99", "ç|ã|õ", "||", "a|"})
    for (int largura = 8; largura <= 40; ++largura)
      EXPECT_EQ(LengthNativeString(PadSpace(texto, largura, U'|')), largura) << texto << " em " << largura;
}

TEST(Preenchimento, EspacosEZeros) {
  EXPECT_EQ(Space(3), "   ");
  EXPECT_EQ(Space(0), "");
  EXPECT_EQ(Space(-2), "");
  // Outer blanks are trimmed before the zeros go in, so they do not use up the width.
  EXPECT_EQ(Poem_Zeros(" 12 ", 5), "00012");
  EXPECT_EQ(Poem_Zeros("123456", 3), "123");
  EXPECT_EQ(Poem_Zeros(int64_t{42}, 5), "00042");
  // Numbers are padded as text: zeros land before the minus sign, and a number that is too long
  // loses its last digits, not its first.
  const CasoPad casos[] = {
      {"000007", IntToStrZero(7, 6)},
      {"123456", IntToStrZero(1234567, 6)},
      {"00-5", IntToStrZero(-5, 4)},
      {"", IntToStrZero(5, 0)},
      {"", IntToStrZero(5, -1)},
      {"12345678901234", IntToStrZero(12345678901234, 14)},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtido, c.esperado);
}

TEST(Preenchimento, RemoveZerosEsquerda) {
  // A text of zeros alone keeps one, so a zero value never turns into an empty text.
  EXPECT_EQ(RemoveZerosEsquerda("000"), "0");
  EXPECT_EQ(RemoveZerosEsquerda("0070"), "70");
  EXPECT_EQ(RemoveZerosEsquerda("100"), "100");
  EXPECT_EQ(RemoveZerosEsquerda("0a"), "a");
  EXPECT_EQ(RemoveZerosEsquerda("0"), "0");
  EXPECT_EQ(RemoveZerosEsquerda(""), "");
}

TEST(TextoNativo, ContagemCorteEPosicao) {
  EXPECT_EQ(LengthNativeString("ação"), 4);
  EXPECT_EQ(LengthNativeString(""), 0);
  // The emoji takes four bytes in UTF-8 but counts as one character.
  EXPECT_EQ(LengthNativeString("€😀"), 2);
  EXPECT_EQ(LeftStrNativeString("ação", 2), "aç");
  EXPECT_EQ(LeftStrNativeString("ação", 9), "ação");
  EXPECT_EQ(LeftStrNativeString("ação", 0), "");
  EXPECT_EQ(RightStrNativeString("ação", 2), "ão");
  EXPECT_EQ(RightStrNativeString("ab", 5), "ab");
  EXPECT_EQ(RightStrNativeString("ab", 0), "");
  EXPECT_EQ(CopyNativeString("ação", 2, 2), "çã");
  // A start below 1 is taken as 1 when copying, whereas PosNativeString finds nothing from a start
  // of 0.
  EXPECT_EQ(CopyNativeString("ação", 0, 2), "aç");
  EXPECT_EQ(CopyNativeString("ação", 4, 10), "o");
  EXPECT_EQ(CopyNativeString("ação", 5, 1), "");
  EXPECT_EQ(CopyNativeString("ação", 2, 0), "");
  EXPECT_EQ(PosNativeString("ã", "ação"), 3);
  EXPECT_EQ(PosNativeString("o", "ação o", 5), 6);
  EXPECT_EQ(PosNativeString("o", "ação", 0), 0);
  EXPECT_EQ(PosNativeString("o", "ação", 5), 0);
  EXPECT_EQ(PosNativeString("x", "ação"), 0);
  EXPECT_EQ(PosNativeString("", "ação"), 0);
}

TEST(TextoNativo, Utf32IdaEVolta) {
  const std::string texto = "ação €😀";
  EXPECT_EQ(Utf8ToUtf32(texto), U"ação €😀");
  EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32(texto)), texto);
  // Just the bad byte is replaced and the "b" after it survives. The literal is split because "b"
  // is also a hexadecimal digit.
  EXPECT_EQ(Utf8ToUtf32("a\xFF" "b"), U"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf32("\xC3"), U"\uFFFD");  // cut sequence
}

TEST(Codificacao, ConversoesAnsiEUtf8) {
  EXPECT_EQ(VexoStr("ação"), "ação");
  EXPECT_EQ(VexoStrToAnsi("ação €"), "ação €");
  EXPECT_EQ(VexoStrToAnsi("日本"), "??");  // no Windows-1252 form
  EXPECT_EQ(NativeStringToUTF8("ação"), "a\xC3\xA7\xC3\xA3o");
  EXPECT_EQ(UTF8ToNativeString("a\xC3\xA7\xC3\xA3o"), "ação");
  // E7 would open a multi-byte UTF-8 sequence, but E3 cannot continue one, so the whole text falls
  // back to Windows-1252.
  EXPECT_EQ(UTF8ToNativeString("a\xE7\xE3o"), "ação");  // not UTF-8: taken as Windows-1252
  EXPECT_EQ(UTF8ToNativeString(""), "");
  EXPECT_EQ(AnsiToNativeString("\xE7\x80"), "ç€");
  EXPECT_EQ(DecodeToString("\xE7", false), "ç");
  EXPECT_EQ(DecodeToString("\xC3\xA7", true), "ç");
  // With the flag off, valid UTF-8 is not detected: C3 and A7 are each read as a Windows-1252
  // character.
  EXPECT_EQ(DecodeToString("\xC3\xA7", false), "Ã§");
  EXPECT_EQ(AnsiChr(0x1B), '\x1B');
}

TEST(Codificacao, TranslateString) {
  const std::string ansi = "a\xE7\xE3o";  // "ação" in Windows-1252
  // The destination page comes before the source page; ç and ã move from E7 and E3 to 87 and C6.
  EXPECT_EQ(TranslateString(ansi, 850, 1252), "a\x87\xC6o");
  EXPECT_EQ(TranslateString(ansi, 65001), "ação");
  EXPECT_EQ(TranslateString("ação", 0, 65001), ansi);
  // An unknown code page gives an empty text instead of an exception.
  EXPECT_EQ(TranslateString(ansi, 12345), "");
}

TEST(Codificacao, ChangeLineBreak) {
  EXPECT_EQ(ChangeLineBreak("a\r\nb\rc\nd", "\r\n"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(ChangeLineBreak("a\r\nb\rc\nd", ""), "abcd");
  EXPECT_EQ(ChangeLineBreak("a\r\nb", "\n"), "a\nb");
  EXPECT_EQ(ChangeLineBreak("a\n\nb", "|"), "a||b");
  // The first CR stands alone and the second pairs with the LF, which makes two breaks, not three.
  EXPECT_EQ(ChangeLineBreak("a\r\r\nb", "\n"), "a\n\nb");
  EXPECT_EQ(ChangeLineBreak("  \r\n ", ""), "  \r\n ");  // blank text is left alone
}

TEST(TiraAcentos, LetrasSemAcentoEOResto) {
  // Tabs become blanks, while CR, LF and backspace pass through. Some symbols become look-alikes,
  // such as "Ø" to the digit 0.
  struct {
    const char* texto;
    const char* esperado;
  } casos[] = {
      {"Ação É ÿ", "Acao E y"},
      {"ÇçÑñÜü", "CcNnUu"},
      {"× ÷ ß Ø ø ð Þ þ Ð Ý", "x / B 0 0 o b b D Y"},
      {"a\xC2\xA0" "b", "a b"},   // non-breaking space
      {"nº 5", "n  5"},           // byte 186 is blanked
      {"a\tb", "a b"},
      {"a\r\nb\bc", "a\r\nb\bc"},
      {"preço €", "preco  "},
      {"日", "?"},                // no Windows-1252 form
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(TiraAcentos(c.texto), c.esperado) << c.texto;
}

TEST(TiraAcentos, TabelaPorByte) {
  EXPECT_EQ(TiraAcento(231), 'c');
  EXPECT_EQ(TiraAcento(192), 'A');
  EXPECT_EQ(TiraAcento(255), 'y');
  EXPECT_EQ(TiraAcento(65), 'A');
  // The table leaves 160 and 9 as they are, so the blanks TiraAcentos gives for a non-breaking
  // space and a tab come from outside it.
  EXPECT_EQ(TiraAcento(160), 160);  // below 192 the table changes nothing
  EXPECT_EQ(TiraAcento(9), 9);
}

// The arguments after the text are the width in characters, a line limit where 0 means none, and
// whether to pad with blanks. Each line ends in "\n", even the single one made from empty text. A
// limit of 2 drops the "gh" of "abcdefgh", and a width of 0 works as 1.
TEST(AjustaLinhas, CorteDuro) {
  // Keeping "<" or "</" with what follows can make a line wider than asked: "ab<def" in 3 gives
  // "ab<de", five characters.
  struct {
    std::string esperado;
    std::string obtido;
  } casos[] = {
      {"abc\ndef\ngh\n", AjustaLinhas("abcdefgh", 3)},
      {"   \n", AjustaLinhas("", 3, 0, true)},
      {"\n", AjustaLinhas("", 3)},
      {"ab\ncd\n", AjustaLinhas("ab\r\ncd", 3)},
      {"abc\ndef\n", AjustaLinhas("abcdefgh", 3, 2)},
      {"ab  \n", AjustaLinhas("ab", 4, 0, true)},
      {"abcd\nef\ngh\n", AjustaLinhas("abcdef\ngh", 4)},
      {"\n\nab\n", AjustaLinhas("\n\nab", 3)},
      {"açã\noçã\n", AjustaLinhas("açãoçã", 3)},
      {"ab<de\nf\n", AjustaLinhas("ab<def", 3)},   // never right after "<"
      {"a</bc\nd\n", AjustaLinhas("a</bcd", 3)},   // nor after "</"
      {"a\nb\nc\n", AjustaLinhas("abc", 0)},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtido, c.esperado);
}

}  // namespace
