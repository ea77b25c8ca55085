/*
 * Fixes the results of the search, split, bit, byte, hexadecimal and escape helpers against
 * literal inputs. The tests share no state, so they can run in any order. Where a conversion has
 * an inverse, the pair is chained so that an error in one direction shows up in the other. The
 * hexadecimal and escape round trips both draw on one string that holds each byte value once.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "fiscal/base/VexoUtil.h"

namespace {

// Starts at 0, so the first character is a NUL; helpers that stop at a terminator would return an
// empty text and fail the round trips.
std::string TodosOsBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST(Busca, CountStrContaSobrepostas) {
  // Matches may overlap: "aa" is found at positions 1 and 2 of "aaa".
  EXPECT_EQ(CountStr("aaa", "aa"), 2);
  EXPECT_EQ(CountStr("abc", ""), 0);
  EXPECT_EQ(CountStr("ação ação", "ção"), 2);
  EXPECT_EQ(CountStr("", "a"), 0);
}

TEST(Busca, PosicoesEmCaracteresEEmBytes) {
  // Positions count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(PosLast("a", "banana"), 6);
  EXPECT_EQ(PosLast("x", "abc"), 0);
  EXPECT_EQ(PosLast("o", "ação o"), 6);  // characters, not bytes
  // A start of 3 skips the "b" at position 2. Starts of 5 (past the end) and 0 (before the first
  // position) find nothing.
  EXPECT_EQ(PosExA("b", "abcb", 3), 4);
  EXPECT_EQ(PosExA("b", "abcb"), 2);
  EXPECT_EQ(PosExA("b", "abcb", 5), 0);
  EXPECT_EQ(PosExA("b", "abcb", 0), 0);
  EXPECT_EQ(PosExA("o", "ação"), 6);      // bytes
}

TEST(Busca, RemoveString) {
  EXPECT_EQ(RemoveString("-", "123-456-78"), "12345678");
  EXPECT_EQ(RemoveString("aa", "aaa"), "a");
  EXPECT_EQ(RemoveString("X", "abc"), "abc");
  EXPECT_EQ(RemoveString("A", "aAa"), "aa");  // case-sensitive
}

TEST(Busca, FindDelimiterInTextNaOrdemDosDelimitadores) {
  EXPECT_EQ(FindDelimiterInText("a,b;c"), ';');
  // The delimiter list sets the priority, not the text: "|" comes first here, yet "," wins.
  EXPECT_EQ(FindDelimiterInText("a|b,c"), ',');
  EXPECT_EQ(FindDelimiterInText("a|b"), '|');
  EXPECT_EQ(FindDelimiterInText("abc"), ' ');
  EXPECT_EQ(FindDelimiterInText("a-b;c", "-;"), '-');
}

TEST(Divisao, AddDelimitedTextToListAcrescenta) {
  TStringList lista;
  lista.Add("x");
  // The result counts the items just added, not the list's size, so it is 3 while the list holds
  // 4.
  EXPECT_EQ(AddDelimitedTextToList("a;b; c", ';', lista), 3);
  ASSERT_EQ(lista.Count(), 4);
  EXPECT_EQ(lista[0], "x");
  EXPECT_EQ(lista[1], "a");
  EXPECT_EQ(lista[3], " c");  // blanks are ordinary characters
  EXPECT_EQ(AddDelimitedTextToList("", ';', lista), 0);
  EXPECT_EQ(lista.Count(), 4);
}

TEST(Divisao, AspasAgrupam) {
  TStringList lista;
  EXPECT_EQ(AddDelimitedTextToList("\"a;b\";c", ';', lista), 2);
  EXPECT_EQ(lista[0], "a;b");
  EXPECT_EQ(lista[1], "c");

  TStringList semAspas;
  // A '\0' quote character turns grouping off: the inner ";" splits and the quotes stay in the
  // items.
  EXPECT_EQ(AddDelimitedTextToList("\"a;b\"", ';', semAspas, '\0'), 2);
  EXPECT_EQ(semAspas[0], "\"a");
  EXPECT_EQ(semAspas[1], "b\"");
}

TEST(Divisao, Split) {
  EXPECT_EQ(Split(',', "a,\"b,c\",d"), (TSplitResult{"a", "b,c", "d"}));
  EXPECT_EQ(Split('|', "a||b"), (TSplitResult{"a", "", "b"}));
  // A trailing delimiter yields a last empty item, but an empty text yields no items.
  EXPECT_EQ(Split('|', "a|"), (TSplitResult{"a", ""}));
  EXPECT_TRUE(Split(',', "").empty());
}

TEST(Bits, TestaELiga) {
  EXPECT_TRUE(TestBit(5, 0));
  EXPECT_FALSE(TestBit(5, 1));
  EXPECT_TRUE(TestBit(5, 2));
  EXPECT_TRUE(TestBit(-1, 31));
  // A bit number beyond the 32 of an int reads as unset, even when the value is negative.
  EXPECT_FALSE(TestBit(-1, 40));
  int v = 0;
  SetBit(v, 3);
  EXPECT_EQ(v, 8);
  SetBit(v, 31);
  EXPECT_EQ(v, INT_MIN + 8);
}

TEST(Bits, TextoBinario) {
  EXPECT_EQ(IntToBin(5, 8), "00000101");
  EXPECT_EQ(IntToBin(255, 8), "11111111");
  EXPECT_EQ(IntToBin(0, 0), "");
  EXPECT_EQ(BinToInt("101"), 5);
  EXPECT_EQ(BinToInt("00000101"), 5);
  EXPECT_EQ(BinToInt("1x1"), 5);  // other characters count as 0
  EXPECT_EQ(BinToInt(""), 0);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(BinToInt(IntToBin(b, 8)), b);
}

TEST(Bytes, InteirosEmBytes) {
  EXPECT_EQ(IntToLEStr(0x1234), "\x34\x12");
  EXPECT_EQ(IntToBEStr(0x1234), "\x12\x34");
  EXPECT_EQ(IntToBEStr(1, 4), std::string("\0\0\0\1", 4));
  EXPECT_EQ(IntToLEStr(-1), "\xFF\xFF");
  EXPECT_EQ(IntToLEStr(7, 1), "\x07");
  EXPECT_EQ(BEStrToInt("\x12\x34"), 0x1234);
  EXPECT_EQ(BEStrToInt(""), 0);
  // Four bytes fill the int, top bit included, so the result is signed; a fifth byte would not fit
  // and raises the error below.
  EXPECT_EQ(BEStrToInt("\xFF\xFF\xFF\xFF"), -1);
  EXPECT_EQ(BEStrToInt(IntToBEStr(123456, 4)), 123456);
  EXPECT_THROW(BEStrToInt("\x01\x02\x03\x04\x05"), EConvertError);
}

TEST(Hexadecimal, HexToAscii) {
  EXPECT_EQ(HexToAscii("41424"), "AB");  // the odd last digit is ignored
  EXPECT_EQ(HexToAscii(" 4142 "), "AB");
  EXPECT_EQ(HexToAscii("6a6B"), "jk");
  EXPECT_EQ(HexToAscii(""), "");
  EXPECT_THROW(HexToAscii("4G"), EConvertError);
  EXPECT_THROW(HexToAscii("41 42"), EConvertError);

  AnsiString bytes = "zz";
  // Failure empties the output, dropping both its old content and the pair "41" that was already
  // readable.
  EXPECT_FALSE(TryHexToAscii("414G", bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(TryHexToAscii("00FF", bytes));
  EXPECT_EQ(bytes, std::string("\0\xFF", 2));
  EXPECT_EQ(HexToAsciiDef("zz", "padrao"), "padrao");
  EXPECT_EQ(HexToAsciiDef("7a", "padrao"), "z");
}

TEST(Hexadecimal, AsciiToHexIdaEVolta) {
  EXPECT_EQ(AsciiToHex(std::string("\0\xABz", 3)), "00AB7A");
  EXPECT_EQ(AsciiToHex(""), "");
  EXPECT_EQ(HexToAscii(AsciiToHex(TodosOsBytes())), TodosOsBytes());
}

TEST(Escapes, FormaImprimivel) {
  // The literal is split because "A", "B" and "C" would otherwise be taken as more digits of the
  // \x02 escape.
  EXPECT_EQ(BinaryStringToString("\x02" "ABC\x03\x7F\x80\xFF"), "\\x02ABC\\x03\x7F\\x80\\xFF");
  EXPECT_EQ(StringToBinaryString("\\x02ABC\\x03"), "\x02" "ABC\x03");
  EXPECT_EQ(StringToBinaryString("a\\x41\\xZZb"), "aA\\xZZb");  // a bad escape stays as text
  EXPECT_EQ(StringToBinaryString("\\x6a"), "j");
  EXPECT_EQ(StringToBinaryString("\\x4"), "\\x4");
  // The first "\x" has no digits after it and stays as text; reading goes on right behind it, so
  // "\x41" still becomes "A".
  EXPECT_EQ(StringToBinaryString("\\x\\x41"), "\\xA");
  EXPECT_EQ(StringToBinaryString(BinaryStringToString(TodosOsBytes())), TodosOsBytes());
}

}  // namespace
