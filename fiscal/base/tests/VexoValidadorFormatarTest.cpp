// Display forms of documents, postal codes, telephones and plates.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fiscal/base/VexoValidador.h"

namespace {

struct CasoFormato {
  // Only a label for the printed case; the call itself goes through Formatar.
  const char* Rotina;
  // Holds one of the one-argument wrappers below, so that a single test body can run every
  // formatter.
  std::function<std::string(const std::string&)> Formatar;
  const char* Entrada;
  const char* Saida;
};

// GoogleTest finds this function through the namespace of CasoFormato, so the two must stay
// together. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const CasoFormato& c, std::ostream* os) { *os << c.Rotina << "(\"" << c.Entrada << "\")"; }

// Shared by the three instantiations below, for documents, postal codes and telephones. Each row
// becomes a test of its own.
class Formatos : public testing::TestWithParam<CasoFormato> {};

TEST_P(Formatos, DisplayForm) {
  const CasoFormato& c = GetParam();
  // The formatter returns a std::string, so this compares the characters and not the pointer in
  // Saida.
  EXPECT_EQ(c.Formatar(c.Entrada), c.Saida);
}

// These wrappers give every formatter the same signature, a string in and a string out.
// FormatarCEP is also called with an integer and FormatarFone with a second argument, so their
// bare names would not fit the table directly.
std::string CPF(const std::string& s) { return FormatarCPF(s); }
std::string CNPJ(const std::string& s) { return FormatarCNPJ(s); }
std::string CAEPF(const std::string& s) { return FormatarCAEPF(s); }
std::string CNPJouCPF(const std::string& s) { return FormatarCNPJouCPF(s); }
std::string Cheque(const std::string& s) { return FormatarCheque(s); }
std::string PIS(const std::string& s) { return FormatarPIS(s); }
std::string CEP(const std::string& s) { return FormatarCEP(s); }
std::string Suframa(const std::string& s) { return FormatarSUFRAMA(s); }
std::string Placa(const std::string& s) { return FormatarPlaca(s); }
std::string Fone(const std::string& s) { return FormatarFone(s); }
// The area code given here is a fallback: it completes "34567890" to "(11)3456-7890", but
// "2134567890" already has one and keeps 21.
std::string FoneDDD11(const std::string& s) { return FormatarFone(s, "11"); }
std::string FoneDDD1(const std::string& s) { return FormatarFone(s, "1"); }
std::string FoneDDD3(const std::string& s) { return FormatarFone(s, "119"); }

// CPF, CNPJ, CAEPF and PIS keep their digits, pad with zeros on the left and cut what is too long
// on the right: "123" becomes 000.000.001-23, and 15 digits keep the first eleven.
// FormatarCNPJouCPF instead returns "" when there is no digit, and takes the CNPJ form at 14
// digits, the CPF form for the shorter rows. A plate is trimmed, put in capitals and cut at seven
// characters, and gets its hyphen even when short. FormatarSUFRAMA returns its input as it is,
// blanks included.
INSTANTIATE_TEST_SUITE_P(
    Documentos, Formatos,
    testing::Values(CasoFormato{"FormatarCPF", CPF, "52998224725", "529.982.247-25"},
                    CasoFormato{"FormatarCPF", CPF, "529.982.247-25", "529.982.247-25"},
                    CasoFormato{"FormatarCPF", CPF, "123", "000.000.001-23"},
                    CasoFormato{"FormatarCPF", CPF, "123456789012345", "123.456.789-01"},
                    CasoFormato{"FormatarCPF", CPF, "", "000.000.000-00"},
                    CasoFormato{"FormatarCPF", CPF, "abc", "000.000.000-00"},
                    CasoFormato{"FormatarCNPJ", CNPJ, "11222333000181", "11.222.333/0001-81"},
                    CasoFormato{"FormatarCNPJ", CNPJ, "1222333000181", "01.222.333/0001-81"},
                    CasoFormato{"FormatarCNPJ", CNPJ, "", "00.000.000/0000-00"},
                    CasoFormato{"FormatarCNPJ", CNPJ, "112223330001819", "11.222.333/0001-81"},
                    CasoFormato{"FormatarCAEPF", CAEPF, "12345678000107", "123.456.780/001-07"},
                    CasoFormato{"FormatarCAEPF", CAEPF, "7", "000.000.000/000-07"},
                    CasoFormato{"FormatarCNPJouCPF", CNPJouCPF, "", ""},
                    CasoFormato{"FormatarCNPJouCPF", CNPJouCPF, "-./", ""},
                    CasoFormato{"FormatarCNPJouCPF", CNPJouCPF, "11222333000181", "11.222.333/0001-81"},
                    CasoFormato{"FormatarCNPJouCPF", CNPJouCPF, "11.222.333/0001-81", "11.222.333/0001-81"},
                    CasoFormato{"FormatarCNPJouCPF", CNPJouCPF, "52998224725", "529.982.247-25"},
                    // 13 digits: a CPF of the first eleven
                    CasoFormato{"FormatarCNPJouCPF", CNPJouCPF, "1122233300018", "112.223.330-00"},
                    CasoFormato{"FormatarCNPJouCPF", CNPJouCPF, "191", "000.000.001-91"},
                    CasoFormato{"FormatarCheque", Cheque, "12345679", "123456-7"},
                    CasoFormato{"FormatarCheque", Cheque, " 123 ", "000012-3"},
                    CasoFormato{"FormatarPIS", PIS, "12056432937", "12.05643.293.7"},
                    CasoFormato{"FormatarPIS", PIS, "1", "00.00000.000.1"},
                    CasoFormato{"FormatarSUFRAMA", Suframa, " 10.0100015 ", " 10.0100015 "},
                    CasoFormato{"FormatarPlaca", Placa, "abc1d23", "ABC-1D23"},
                    CasoFormato{"FormatarPlaca", Placa, " abc1234 ", "ABC-1234"},
                    CasoFormato{"FormatarPlaca", Placa, "AB", "AB-"},
                    CasoFormato{"FormatarPlaca", Placa, "ABC1D2345", "ABC-1D23"}));

// Zeros can go on both sides. Five digits are taken as the first part and filled on the right,
// 13100 to 13100-000, while seven digits lack only the leading zero, 1310100 to 01310-100. Beyond
// eight digits the rest is dropped.
INSTANTIATE_TEST_SUITE_P(
    CEPs, Formatos,
    testing::Values(CasoFormato{"FormatarCEP", CEP, "01310100", "01310-100"},
                    CasoFormato{"FormatarCEP", CEP, "01310-100", "01310-100"},
                    // 4 digits: one zero on the left, three on the right
                    CasoFormato{"FormatarCEP", CEP, "1310", "01310-000"},
                    CasoFormato{"FormatarCEP", CEP, "13100", "13100-000"},
                    CasoFormato{"FormatarCEP", CEP, "1310100", "01310-100"},
                    CasoFormato{"FormatarCEP", CEP, "", "00000-000"},
                    CasoFormato{"FormatarCEP", CEP, "013101009", "01310-100"}));

// The digits are read from both ends: the last eight or nine are the number, and what precedes
// them is the area code and the country code. In 551134567890 that gives 55, 11 and 3456-7890. A
// zero before the area code is dropped, also after 55. Numbers beginning with 0800 have their own
// 4-3-4 grouping. A short number is padded to eight digits, but one of zeros only, or without
// digits, gives "".
INSTANTIATE_TEST_SUITE_P(
    Telefones, Formatos,
    testing::Values(CasoFormato{"FormatarFone", Fone, "0800 123 4567", "0800-123-4567"},
                    CasoFormato{"FormatarFone", Fone, "(11) 3456-7890", "(11)3456-7890"},
                    CasoFormato{"FormatarFone", Fone, "011 3456-7890", "(11)3456-7890"},
                    CasoFormato{"FormatarFone", Fone, "11987654321", "(11)98765-4321"},
                    CasoFormato{"FormatarFone", Fone, "551134567890", "+55(11)3456-7890"},
                    CasoFormato{"FormatarFone", Fone, "5511987654321", "+55(11)98765-4321"},
                    CasoFormato{"FormatarFone", Fone, "55011987654321", "+55(11)98765-4321"},
                    CasoFormato{"FormatarFone", Fone, "+55 (011) 98765-4321", "+55(11)98765-4321"},
                    CasoFormato{"FormatarFone", Fone, "34567890", "3456-7890"},
                    CasoFormato{"FormatarFone", Fone, "987654321", "98765-4321"},
                    CasoFormato{"FormatarFone", Fone, "1234", "0000-1234"},
                    CasoFormato{"FormatarFone", Fone, "000", ""},
                    CasoFormato{"FormatarFone", Fone, "", ""},
                    CasoFormato{"FormatarFone", Fone, "sem número", ""},
                    CasoFormato{"FormatarFone", FoneDDD11, "34567890", "(11)3456-7890"},
                    CasoFormato{"FormatarFone", FoneDDD11, "987654321", "(11)98765-4321"},
                    CasoFormato{"FormatarFone", FoneDDD11, "2134567890", "(21)3456-7890"},
                    // only the first two characters of the area code
                    CasoFormato{"FormatarFone", FoneDDD3, "34567890", "(11)3456-7890"},
                    // a one-character area code still counts as two
                    CasoFormato{"FormatarFone", FoneDDD1, "34567890", "(01)3456-7890"}));

// An integer cannot carry a leading zero, so 1310100 must stand for 01310-100. 13100 follows the
// rule of the five-digit text, filled on the right, and is not read as 00013-100.
TEST(FormatarCEP, Integer) {
  EXPECT_EQ(FormatarCEP(1310100), "01310-100");
  EXPECT_EQ(FormatarCEP(13100), "13100-000");
  EXPECT_EQ(FormatarCEP(99999999), "99999-999");
  EXPECT_EQ(FormatarCEP(0), "00000-000");
}

TEST(Mascaras, Numerica) {
  // The stars are filled from the right and the free ones get zeros. The mask has ten stars, so
  // 1199 becomes 0000001199 and then (00)0000-1199.
  EXPECT_EQ(FormatarMascaraNumerica("1199", "(**)****-****"), "(00)0000-1199");
  EXPECT_EQ(FormatarMascaraNumerica(" 1133334444 ", "(**)****-****"), "(11)3333-4444");
  // characters beyond the stars, on the left, are dropped
  EXPECT_EQ(FormatarMascaraNumerica("991133334444", "(**)****-****"), "(11)3333-4444");
  EXPECT_EQ(FormatarMascaraNumerica("", "**-**"), "00-00");
  // A mask without stars has no room for the value, so nothing is left of it.
  EXPECT_EQ(FormatarMascaraNumerica("123", ""), "");
  // One star takes one character, not one byte: ç and ã are two bytes each in UTF-8 and must not
  // be split.
  EXPECT_EQ(FormatarMascaraNumerica("ção", "*-*-*"), "ç-ã-o");
}

TEST(Mascaras, Dinamica) {
  // This mask fills from the left and stops with the value, without zeros: 1199 puts 11 in the
  // area code and 99 after it.
  EXPECT_EQ(FormatarMascaraDinamica("1199", "(**)****-****"), "(11)99");
  // A literal is written only when another character follows it, so the closing parenthesis waits
  // for the third digit.
  EXPECT_EQ(FormatarMascaraDinamica("11", "(**)****-****"), "(11");
  EXPECT_EQ(FormatarMascaraDinamica("1", "(**)****-****"), "(1");
  EXPECT_EQ(FormatarMascaraDinamica("", "(**)****-****"), "");
  EXPECT_EQ(FormatarMascaraDinamica("1133334444", "(**)****-****"), "(11)3333-4444");
  // What exceeds the mask is lost on the right, here the final 55, while FormatarMascaraNumerica
  // loses it on the left.
  EXPECT_EQ(FormatarMascaraDinamica("113333444455", "(**)****-****"), "(11)3333-4444");
  EXPECT_EQ(FormatarMascaraDinamica(" 123 ", "**.*"), "12.3");
}

TEST(Mascaras, Remover) {
  EXPECT_EQ(RemoverMascara("(11)3333-4444", "(**)****-****"), "1133334444");
  // Blanks around the value go first, so that it lines up with the mask. A value shorter than the
  // mask simply ends early.
  EXPECT_EQ(RemoverMascara(" (11)33 ", "(**)****-****"), "1133");
  // characters beyond the mask are dropped
  EXPECT_EQ(RemoverMascara("(11)3333-444455", "(**)****-****"), "1133334444");
  // where the value does not repeat the literal it is kept
  EXPECT_EQ(RemoverMascara("1133334444", "(**)****-****"), "1133334444");
  EXPECT_EQ(RemoverMascara("", "(**)"), "");
  // the dynamic mask and its removal give back what was typed
  for (const char* Digitado : {"1", "11", "113", "11333", "1133334444"})
    EXPECT_EQ(RemoverMascara(FormatarMascaraDinamica(Digitado, "(**)****-****"), "(**)****-****"), Digitado);
}

struct CasoIE {
  // Kept as typed, since separators and blanks can change the result.
  const char* IE;
  const char* UF;
  const char* Formatado;
};

// Separate from Formatos because the result depends on the state as well as on the number.
class FormatarIETest : public testing::TestWithParam<CasoIE> {};

TEST_P(FormatarIETest, StateMask) {
  const CasoIE& c = GetParam();
  // Follows the whole path: the state and the typed length pick a mask, and the digits then fill
  // it from the right with zeros on the left. For BA, 12345663 has eight digits for nine stars and
  // becomes 0123456-63.
  EXPECT_EQ(FormatarIE(c.IE, c.UF), c.Formatado);
}

// Several states have more than one mask: RN, PE, RO and TO choose by length, SP by a leading P.
// The state may be in lower case. For TO, 290.227.836 is eleven characters long and gets the
// eleven-star mask, so its nine digits receive two zeros. Without a known state the mask is one
// star per typed character: "12-3" gives four stars, and its three digits become 0123. The word
// isento, in any of the cases shown, comes back untouched, blanks included.
INSTANTIATE_TEST_SUITE_P(
    Estados, FormatarIETest,
    testing::Values(CasoIE{"0100482300112", "AC", "01.004.823/001-12"}, CasoIE{"240000048", "AL", "240000048"},
                    CasoIE{"030123459", "AP", "030123459"}, CasoIE{"041234567", "AM", "04.123.456-7"},
                    CasoIE{"12345663", "BA", "0123456-63"}, CasoIE{"060000015", "CE", "06000001-5"},
                    CasoIE{"0730000100109", "DF", "07300001001-09"}, CasoIE{"082560014", "ES", "082560014"},
                    CasoIE{"109876547", "GO", "10.987.654-7"}, CasoIE{"120000385", "MA", "120000385"},
                    CasoIE{"0013000001", "MT", "0001300000-1"}, CasoIE{"283456789", "MS", "28.345.678-9"},
                    CasoIE{"0623079040081", "MG", "062.307.904/0081"}, CasoIE{"159999995", "PA", "15-999999-5"},
                    CasoIE{"160000013", "PB", "16000001-3"}, CasoIE{"1234567850", "PR", "123.45678-50"},
                    CasoIE{"18100100000049", "PE", "18.1.001.0000004-9"}, CasoIE{"032141840", "PE", "0321418-40"},
                    CasoIE{"195000000", "PI", "195000000"}, CasoIE{"99999993", "RJ", "99.999.99-3"},
                    CasoIE{"2012345678", "RN", "20.1.234.567-8"}, CasoIE{"200400401", "RN", "20.040.040-1"},
                    CasoIE{"2243658792", "RS", "224/3658792"}, CasoIE{"00000000625213", "RO", "0000000062521-3"},
                    CasoIE{"101625213", "RO", "101.62521-3"}, CasoIE{"240066281", "RR", "24006628-1"},
                    CasoIE{"251040852", "SC", "251.040.852"}, CasoIE{"271234563", "SE", "27.123.456-3"},
                    CasoIE{"110042490114", "SP", "110.042.490.114"},
                    CasoIE{"P011004243002", "SP", "P-01100424.3/002"},
                    CasoIE{"P011004243002", "sp", "P-01100424.3/002"},
                    CasoIE{"29010227836", "TO", "29.01.022783-6"}, CasoIE{"290227836", "TO", "29.022.783-6"},
                    // separators typed count in the length that picks the mask
                    CasoIE{"290.227.836", "TO", "00.29.022783-6"},
                    CasoIE{"123", "EX", "123"}, CasoIE{"12-3", "", "0123"},
                    CasoIE{"isento", "SP", "isento"}, CasoIE{" Isento ", "MG", " Isento "}));

TEST(FormatarIE, MaskByLength) {
  // This mask has 13 stars, one for the P and twelve for the digits.
  EXPECT_EQ(MascaraIE("P011004243002", "SP"), "*-********.*/***");
  // The letter alone does not select the P mask; a value this short gets the ordinary one of
  // twelve stars.
  EXPECT_EQ(MascaraIE("P", "SP"), "***.***.***.***");
  EXPECT_EQ(MascaraIE("110042490114", "sp"), "***.***.***.***");
  EXPECT_EQ(MascaraIE("12345678901234", "RO"), "*************-*");
  // For RO 13 characters still get the nine-star mask, and the long one appears at 14.
  EXPECT_EQ(MascaraIE("1234567890123", "RO"), "***.*****-*");
  // PE already changes at ten characters, although its longer mask has 14 stars, so a ten-digit
  // number would be padded with four zeros.
  EXPECT_EQ(MascaraIE("1234567890", "PE"), "**.*.***.*******-*");
  EXPECT_EQ(MascaraIE("123456789", "PE"), "*******-**");
  // An unknown state gives as many stars as there are characters, with no separators, so an empty
  // number gives an empty mask.
  EXPECT_EQ(MascaraIE("abcde", "XX"), "*****");
  EXPECT_EQ(MascaraIE("", ""), "");
}

}  // namespace
