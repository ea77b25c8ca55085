/*
 * Checks the scale component in two ways: reply strings handed straight to InterpretarRepostaPeso,
 * and whole readings by LePeso from a fake scale on a pseudo-terminal. A table of cases feeds one
 * parameterised test for each way. Separate tests cover what takes several steps, such as a
 * divisor that outlasts its frame, field positions, activation, the log, repeated requests and
 * monitoring. Results below zero are codes, not weights. Tests don't share a TVexoBAL, because a
 * driver keeps state from one reply to the next.
 */
#include "devices/VexoBAL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "devices/VexoBALModelos.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/Threads.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/DevicePeers.h"
#include "testing/TestTools.h"

namespace {

using ::testing::HasSubstr;

const std::string STX = "\x02", ETX = "\x03", CR = "\r", LF = "\n", SOH = "\x01";

struct TCasoResposta {
  TVexoBALModelo Modelo;
  std::string Resposta;
  // Kilograms, or a code below zero: -1 unstable, -2 negative, -9 a reply that can't be read or
  // didn't come, -10 out of range. Several drivers also give 0 for a frame without a weight, such
  // as Filizola's "#$%", so 0 doesn't prove that the scale is empty.
  double Peso;
};

// GoogleTest prints a failing parameter through this operator, so the control characters of the
// frame are made readable first.
std::ostream& operator<<(std::ostream& os, const TCasoResposta& c) {
  return os << "modelo " << c.Modelo << " resposta " << TranslateUnprintable(c.Resposta);
}

// A Toledo protocol A frame: STX, six weight digits from the third
// character, the status byte ninth, CR as the 22nd character.
std::string ToledoA(const std::string& Peso, char Status) {
  // STX is 1, "A" 2, Peso 3 to 8, Status 9, the zeros 10 to 21 and CR 22. Peso must have exactly
  // six characters, or the status and the CR move.
  return STX + "A" + Peso + Status + std::string(12, '0') + CR;
}

// A Magellan protocol A frame (21 characters): the weight from the third,
// the status byte ninth.
std::string MagellanA(const std::string& Peso, char Status) {
  return STX + "0" + Peso + Status + std::string(12, '0');
}

// A Toledo Ethernet frame: STX, "02", the weight from the seventh
// character, ETX as the 61st.
std::string ToledoEth(const std::string& Peso) {
  // STX and "02xxx" fill 1 to 6, Peso 7 to 12 and the zeros 13 to 60, which puts ETX at 61; a Peso
  // of another length would shift it.
  return STX + "02xxx" + Peso + std::string(48, '0') + ETX;
}

class Respostas : public ::testing::TestWithParam<TCasoResposta> {};

TEST_P(Respostas, PesoOuCodigo) {
  // Each case needs a new component: the Toledo and Magellan drivers keep a divisor from an
  // earlier reply, which would change the next weight.
  TVexoBAL bal;
  bal.SetModelo(GetParam().Modelo);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(GetParam().Resposta), GetParam().Peso);
}

// Some rows need working out. AFTS "=052.100" read backwards is "001.250". Saturno's \xB0 is '0'
// (0x30) with bit 7 set, so those bytes say "01,250". LucasTec with a net of 0.000 is judged by
// gross against tare: 0.800 over 0.000 gives 0.8, 1.000 under 2.000 gives -2. Alfa's 000125 is in
// tens of grams, 125 / 100 = 1.25, where Toledo's 001250 is in grams, 1250 / 1000. For the 9091
// family '%' (0x25) divides by 1000 and '$' (0x24) by 100.
INSTANTIATE_TEST_SUITE_P(
    PorModelo, Respostas,
    ::testing::Values(
        // Filizola: STX weight ETX (or CR); eleven characters or more carry it in their first six.
        TCasoResposta{balFilizola, STX + "01.250" + ETX, 1.25}, TCasoResposta{balFilizola, STX + "01250" + ETX, 1.25},
        TCasoResposta{balFilizola, "0,500" + CR, 0.5}, TCasoResposta{balFilizola, STX + "001250 98765" + ETX, 1.25},
        TCasoResposta{balFilizola, STX + "IIIII" + ETX, -1}, TCasoResposta{balFilizola, STX + "NNNNN" + ETX, -2},
        TCasoResposta{balFilizola, STX + "SSSSS" + ETX, -10}, TCasoResposta{balFilizola, STX + ETX, 0},
        TCasoResposta{balFilizola, STX + "#$%" + ETX, 0},
        // Toledo: protocols B, C, A and Ethernet.
        TCasoResposta{balToledo, STX + "001250" + ETX, 1.25}, TCasoResposta{balToledo, STX + " 1.250kg" + CR, 1.25},
        TCasoResposta{balToledo, ToledoA("001250", '0'), 1.25}, TCasoResposta{balToledo, ToledoEth("001250"), 1.25},
        TCasoResposta{balToledo, STX + "IIIIII" + ETX, -1}, TCasoResposta{balToledo, "", 0},
        // Toledo 2090: the second line; 16 characters in grams, 17 in tens of grams.
        TCasoResposta{balToledo2090, "linha 1" + CR + STX + "0 0000125000000" + CR, 1.25},
        TCasoResposta{balToledo2090, "linha 1" + CR + STX + "0x00000125000000" + CR, 1.25},
        TCasoResposta{balToledo2090, "linha 1" + CR + STX + "0s0000125000000" + CR, -10},
        TCasoResposta{balToledo2090, "linha 1" + CR + STX + "0R0000125000000" + CR, -2},
        TCasoResposta{balToledo2090, "linha 1" + CR + STX + "0 000012500000" + CR, -9},
        TCasoResposta{balToledo2090, STX + "0 0000125000000" + CR, -9}, TCasoResposta{balToledo2090, "", -9},
        TCasoResposta{balToledo2090, "linha 1" + CR + STX + "0 0abcdefg00000" + CR, -9},
        // Toledo 2180 and Ti420 (one frame): after the grave accent.
        TCasoResposta{balToledo2180, "P`01.250kg", 1.25}, TCasoResposta{balToledoTi420, "` 1,250", 1.25},
        TCasoResposta{balToledo2180, "`000000", 0}, TCasoResposta{balToledo2180, "`001250", -9},
        TCasoResposta{balToledo2180, "01.250", 0}, TCasoResposta{balToledo2180, "`abcdef", 0},
        // Urano.
        TCasoResposta{balUrano, "PESO: 01,250kg", 1.25}, TCasoResposta{balUrano, "  PESO: 01,250kg", -1},
        TCasoResposta{balUrano, "PESO:-01,250kg", -2},
        // LucasTec (one frame): net, tare, gross.
        TCasoResposta{balLucasTec, STX + "L 1.250 kg L 0.000 kg T 1.250 kg B ", 1.25},
        TCasoResposta{balLucasTec, STX + "L 0.000 kg L 0.000 kg T 0.800 kg B ", 0.8},
        TCasoResposta{balLucasTec, STX + "L 0.000 kg L 2.000 kg T 1.000 kg B ", -2},
        TCasoResposta{balLucasTec, STX + "L 1.250 kg L", 0},
        // Magna.
        TCasoResposta{balMagna, "\t 1.250 kg" + CR, 1.25}, TCasoResposta{balMagna, "\t N kg" + CR, -2},
        TCasoResposta{balMagna, "\t ? kg" + CR, 0},
        // Digitron: an empty reply is a read error.
        TCasoResposta{balDigitron, STX + "00125" + ETX, 1.25}, TCasoResposta{balDigitron, "", -9},
        TCasoResposta{balDigitron, STX + ETX, -9}, TCasoResposta{balDigitron, STX + "IIIII" + ETX, -1},
        TCasoResposta{balDigitron, STX + "abc" + ETX, -9},
        // Magellan: protocols B, C and A.
        TCasoResposta{balMagellan, STX + "1.250" + ETX, 1.25}, TCasoResposta{balMagellan, STX + "01250" + CR, 1.25},
        TCasoResposta{balMagellan, MagellanA("001250", '0'), 1.25}, TCasoResposta{balMagellan, "", 0},
        // Urano POP.
        TCasoResposta{balUranoPOP, "PESO L: 1,250 kg", 1.25}, TCasoResposta{balUranoPOP, "01,250 kg", 1.25},
        TCasoResposta{balUranoPOP, "IIIIII kg", -1}, TCasoResposta{balUranoPOP, "SSSSSS kg", 0},
        TCasoResposta{balUranoPOP, "nada", 0},
        // Lider: SOH weight status STX, the last complete frame.
        TCasoResposta{balLider, SOH + " 01.250E" + STX, 1.25}, TCasoResposta{balLider, SOH + " 01.250I" + STX, -1},
        TCasoResposta{balLider, SOH + " 00.500E" + STX + SOH + " 01.250E" + STX + SOH + " 02.0", 1.25},
        TCasoResposta{balLider, "", 0},
        // Rinnert and Muller: seven characters after "+", in kilograms with
        // their point; a whole number cannot tell grams from kilograms.
        TCasoResposta{balRinnert, "+01.250" + ETX, 1.25}, TCasoResposta{balRinnert, "+001250" + ETX, -9},
        TCasoResposta{balRinnert, "+000000" + ETX, 0}, TCasoResposta{balRinnert, "+IIIIII" + ETX, -1},
        TCasoResposta{balRinnert, "+-1.000" + ETX, -2},
        TCasoResposta{balMuller, "+01.250" + ETX, 1.25}, TCasoResposta{balMuller, "+01.250", -9},
        TCasoResposta{balMuller, "+01250" + ETX, -9},
        // Saturno: the weight before the status letter, digits maybe with the high bit.
        TCasoResposta{balSaturno, "01,250E", 1.25}, TCasoResposta{balSaturno, "\xB0\xB1,\xB2\xB5\xB0O", 1.25},
        TCasoResposta{balSaturno, "01,250" + CR + LF, 1.25}, TCasoResposta{balSaturno, "IIIIIE", -1},
        // AFTS: written backwards.
        TCasoResposta{balAFTS, "=052.100", 1.25}, TCasoResposta{balAFTS, "", 0},
        // Micheletti and Alfa.
        TCasoResposta{balMicheletti, "ABC  1.250", 1.25}, TCasoResposta{balMicheletti, "ABC xyz", 0},
        TCasoResposta{balAlfa, "abcd000125", 1.25}, TCasoResposta{balAlfa, "IIIIIIIIII", -1},
        TCasoResposta{balAlfa, "abcdefghij", 0},
        // Toledo 9091/8530/8540: status A says where the decimal point is,
        // status B the sign, an out-of-range weight and motion.
        TCasoResposta{balToledo9091_8530_8540, STX + "% " + " 001250", 1.25},
        TCasoResposta{balToledo9091_8530_8540, STX + "$ " + " 001250", 12.5},
        TCasoResposta{balToledo9091_8530_8540, STX + "%\"" + " 001250", -2},
        TCasoResposta{balToledo9091_8530_8540, STX + "%(" + " 001250", -1},
        TCasoResposta{balToledo9091_8530_8540, STX + "%$" + " 001250", -10},
        TCasoResposta{balToledo9091_8530_8540, STX + "\x05 " + " 001250", -9},
        TCasoResposta{balToledo9091_8530_8540, "% " + std::string(" 001250"), -9},
        TCasoResposta{balToledo9091_8530_8540, "", -9},
        // Weightech WT1000 (25 characters after LF) and WT3000 ABS (16).
        TCasoResposta{balWeightechWT1000, LF + "0" + std::string(17, '.') + "  1.250", 1.25},
        TCasoResposta{balWeightechWT1000, LF + "1" + std::string(17, '.') + "  1.250", -1},
        TCasoResposta{balWeightechWT1000, LF + "0" + std::string(16, '.') + "  1.250", 0},
        TCasoResposta{balWeightechWT3000_ABS, "0ABCDEF  1.250kg", 1.25},
        TCasoResposta{balWeightechWT3000_ABS, "1ABCDEF  1.250kg", -1},
        // Marel: nine characters from STX + 14.
        TCasoResposta{balMarelCG62XL, STX + std::string(13, '-') + "    1.250", 1.25},
        TCasoResposta{balMarelCG62XL, STX + std::string(13, '-') + "     1250", -9},
        TCasoResposta{balMarelCG62XL, STX + std::string(13, '-') + "IIIIIIIII", -1},
        TCasoResposta{balMarelCG62XL, "", -9},
        // Toledo 2090N: the status letter means another thing with a tare.
        TCasoResposta{balToledo2090N, STX + "0 0001250000000" + ETX, 1.25},
        TCasoResposta{balToledo2090N, STX + "0x0001250000000" + ETX, -1},
        TCasoResposta{balToledo2090N, STX + "0R0001250000000" + ETX, -2},
        TCasoResposta{balToledo2090N, STX + "0s0001250000000" + ETX, -10},
        TCasoResposta{balToledo2090N, STX + "0y0001250000100" + ETX, -1},
        TCasoResposta{balToledo2090N, STX + "0s0001250000100" + ETX, 0},
        TCasoResposta{balToledo2090N, STX + "0x0001250000100" + ETX, 1.25},
        TCasoResposta{balToledo2090N, STX + "0 0abcde0000000" + ETX, 0},
        // Toledo BCS21: a frame without CR is read to the end.
        TCasoResposta{balToledoBCS21, STX + "S+01.250" + CR, 1.25}, TCasoResposta{balToledoBCS21, STX + "S+01.250", 1.25},
        TCasoResposta{balToledoBCS21, STX + "S-01.250" + CR, -2}, TCasoResposta{balToledoBCS21, STX + "D+01.250" + CR, -1},
        TCasoResposta{balToledoBCS21, STX + "S+abc" + CR, -9}, TCasoResposta{balToledoBCS21, STX + "X" + CR, 0},
        // Precision: status letter then the weight in grams, after the STX.
        TCasoResposta{balPrecision, STX + "E001250" + CR, 1.25}, TCasoResposta{balPrecision, "E001250" + CR, 1.25},
        TCasoResposta{balPrecision, STX + "G001250" + CR, 0}, TCasoResposta{balPrecision, STX + "A001250" + CR, -1},
        TCasoResposta{balPrecision, STX + "H001250" + CR, -2},
        // Digitron UL.
        TCasoResposta{balDigitron_UL, "D@000125", 1.25}, TCasoResposta{balDigitron_UL, "DIIII", -1},
        TCasoResposta{balDigitron_UL, "", -9}, TCasoResposta{balDigitron_UL, "D", -9},
        // Libratek WT3000 IR.
        TCasoResposta{balLibratekWT3000IR, "ST,GS,+0001.250kg", 1.25},
        TCasoResposta{balLibratekWT3000IR, "US,GS,+0001.250kg", -1},
        TCasoResposta{balLibratekWT3000IR, "ST,GS,+000abcdekg", -9}, TCasoResposta{balLibratekWT3000IR, "XX", -9},
        // Weightech WT27R Ethernet.
        TCasoResposta{balWeightechWT27R_ETH, "GS,kg,NT+01.250", 1.25},
        TCasoResposta{balWeightechWT27R_ETH, "GS,g ,NT+001250", 1.25},
        TCasoResposta{balWeightechWT27R_ETH, "GS,kg,NT+999999", -10},
        TCasoResposta{balWeightechWT27R_ETH, "GS,kg,NT-01.250", -2},
        TCasoResposta{balWeightechWT27R_ETH, "IS,kg,NT+01.250", -1},
        TCasoResposta{balWeightechWT27R_ETH, "GS,kg,NT+1.25", 0},
        // Capital.
        TCasoResposta{balCapital, "E 01.250 " + CR, 1.25}, TCasoResposta{balCapital, "E01.250", 1.25},
        TCasoResposta{balCapital, "E" + CR, 0},
        // Marte and the generic driver: nothing until PosIni and PosFim are set.
        TCasoResposta{balMarte, STX + "001250" + ETX, 0}, TCasoResposta{balGenerica, STX + "001250" + ETX, 0},
        TCasoResposta{balNenhum, STX + "001250" + ETX, 0},
        // Lenke LK2500: the weight in grams, then "MP" motion or "MN" negative.
        TCasoResposta{balLenkeLK2500, STX + " 001250ST" + CR, 1.25},
        TCasoResposta{balLenkeLK2500, STX + " 001250MP" + CR, -1},
        TCasoResposta{balLenkeLK2500, STX + " 001250MN" + CR, -2}));

// Status '8' (0x38) has bit 3 set, '0' (0x30) hasn't. The weight becomes 1250 / 100 = 12.5 instead
// of 1250 / 1000 = 1.25, and the protocol B and Ethernet frames that follow still divide by 100.
// The three replies must therefore go to the same component, protocol A first.
TEST(Respostas, ToledoProtocoloAComBit3DivideOsPesosSeguintesPor100) {
  TVexoBAL bal;
  bal.SetModelo(balToledo);
  // Protocolo belongs to the Toledo driver, not to the component, hence the cast; on a reference
  // it throws std::bad_cast if SetModelo had put another driver in place.
  auto& toledo = dynamic_cast<TVexoBALToledo&>(bal.BAL());
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(ToledoA("001250", '8')), 12.5);
  EXPECT_EQ(toledo.Protocolo, "Protocolo A");
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "001250" + ETX), 12.5);
  EXPECT_EQ(toledo.Protocolo, "Protocolo B");
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(ToledoEth("001250")), 12.5);
  EXPECT_EQ(toledo.Protocolo, "Protocolo Eth");
}

TEST(Respostas, MagellanProtocoloAComBit3DivideOsPesosSeguintesPor100) {
  TVexoBAL bal;
  bal.SetModelo(balMagellan);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(MagellanA("001250", '8')), 12.5);
  // This frame carries no status byte: it reads 1250 / 100 = 12.5 only because the one before left
  // the divisor at 100. On a new component the same reply gives 1.25, as the table shows.
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "01250" + CR), 12.5);
}

TEST(Respostas, DriverGenericoComPosicoes) {
  TVexoBAL bal;
  bal.SetModelo(balGenerica);
  // Positions count from 1, so 2 skips the STX. The six characters from there are 001250, and 1250
  // / 1000 = 1.25; with a comma or point in the field the number is taken as written.
  bal.SetPosIni(2);
  bal.SetPosFim(6);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "001250" + ETX), 1.25);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "01,250" + ETX), 1.25);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "01.250" + ETX), 1.25);
  // A status letter at the start of the field is enough, whatever fills the rest; a field with
  // neither digits nor a known letter gives 0.
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "I?????" + ETX), -1);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "N?????" + ETX), -2);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "S?????" + ETX), -10);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "??????" + ETX), 0);
  // A negative weight that would read as "unstable" is the negative code.
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(STX + "-1.000" + ETX), -2);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(""), 0);
}

// A weight is read from decimal digits only: a hexadecimal or exponent form
// that a general conversion would take is no weight.
TEST(Respostas, SemDigitosDecimaisNaoHaPeso) {
  struct Caso {
    TVexoBALModelo Modelo;
    std::string Resposta;
    double Peso;
  };
  // What "no weight" looks like is up to the driver: Digitron gives -9, the others here 0. A
  // general conversion would turn 1E5 into 100000 and $1F into 31. The 001250 row is a control
  // that must still read 1.25, so a driver that refuses everything doesn't pass.
  const Caso casos[] = {
      {balFilizola, STX + "$B" + ETX, 0},          {balFilizola, STX + "1E5" + ETX, 0},
      {balToledo, STX + "$00FF" + ETX, 0},         {balDigitron, STX + "$1F" + ETX, -9},
      {balAlfa, "xxxx$0010", 0},                   {balFilizola, STX + "001250" + ETX, 1.25},
      {balToledo9091_8530_8540, STX + "  $1F  " + ETX, 0},
  };
  for (const Caso& c : casos) {
    TVexoBAL bal;
    bal.SetModelo(c.Modelo);
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(c.Resposta), c.Peso) << c.Modelo << " " << TranslateUnprintable(c.Resposta);
  }
  // Tested apart from the list because this driver reads nothing until its positions are set;
  // without them a 0 would prove nothing.
  TVexoBAL generica;
  generica.SetModelo(balGenerica);
  generica.SetPosIni(2);
  generica.SetPosFim(6);
  EXPECT_DOUBLE_EQ(generica.InterpretarRepostaPeso(STX + "$00FF " + ETX), 0);
}

TEST(Respostas, SeparadoresValemQualquerQueSejaODasConfiguracoes) {
  // FormatSettings is shared by the whole program, so the old separator is saved and put back
  // before the checks. With '.' in force 01,250 must still read 1.25.
  const char separador = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = '.';
  TVexoBAL bal;
  bal.SetModelo(balFilizola);
  const double comVirgula = bal.InterpretarRepostaPeso(STX + "01,250" + ETX);
  const double comPonto = bal.InterpretarRepostaPeso(STX + "01.250" + ETX);
  FormatSettings.DecimalSeparator = separador;
  EXPECT_DOUBLE_EQ(comVirgula, 1.25);
  EXPECT_DOUBLE_EQ(comPonto, 1.25);
}

// ------------------------------------------------------------ the component

TEST(Componente, Modelos) {
  TVexoBAL bal;
  EXPECT_EQ(bal.ModeloStr(), "Generica");
  EXPECT_EQ(bal.Device().Porta(), "COM1");
  EXPECT_EQ(bal.Device().GetTimeOutMilissegundos(), 1000);
  bal.SetModelo(balNenhum);
  EXPECT_EQ(bal.Modelo(), balNenhum);
  // A number cast to the type is accepted without an exception and here ends at the generic
  // driver.
  bal.SetModelo(static_cast<TVexoBALModelo>(34));
  EXPECT_EQ(bal.ModeloStr(), "Generica");
  // The name is the driver's, not the model's: balUranoPOP answers "Urano", so only Modelo() tells
  // models apart.
  bal.SetModelo(balUranoPOP);
  EXPECT_EQ(bal.ModeloStr(), "Urano");
  bal.SetModelo(balWeightechWT27R_ETH);
  EXPECT_EQ(bal.ModeloStr(), "WeightechWT27R_ETH");
}

TEST(Componente, TrocarDeModeloGuardaLogEPosicoesERestauraASerial) {
  TVexoBAL bal;
  bal.SetArqLOG("/tmp/balanca.log");
  bal.SetPosIni(3);
  bal.SetPosFim(5);
  bal.Device().SetBaud(4800);
  bal.Device().SetParity(pEven);
  // Changing the model replaces the driver. The log file and the positions must come through, but
  // the serial line goes back to 9600 baud without parity, so the 4800 and even parity set above
  // are lost. Callers have to choose the model first and the line settings after it.
  bal.SetModelo(balToledo);
  EXPECT_EQ(bal.ArqLOG(), "/tmp/balanca.log");
  EXPECT_EQ(bal.PosIni(), 3);
  EXPECT_EQ(bal.PosFim(), 5);
  EXPECT_EQ(bal.Device().Baud(), 9600);
  EXPECT_EQ(bal.Device().Parity(), pNone);
  EXPECT_EQ(bal.ModeloStr(), "Toledo");
}

TEST(Componente, ModeloNaoMudaComABalancaAtiva) {
  fake::FakeScale balanca;
  TVexoBAL bal;
  bal.SetPorta(balanca.Port());
  bal.Ativar();
  // Mensagem runs the lambda and returns the text of the exception it throws. The refusal must
  // leave the component as it was, which here is balNenhum, the model of a component that was
  // never given one.
  EXPECT_EQ(teste::Mensagem([&] { bal.SetModelo(balToledo); }), "Não é possível mudar o Modelo com VexoBAL Ativo");
  EXPECT_EQ(bal.Modelo(), balNenhum);
}

TEST(Componente, DriverSoComABalancaComoDona) {
  TVexoComponent outro;
  // The constructor itself checks the owner and throws, so a driver can't exist under any
  // component that isn't a TVexoBAL.
  EXPECT_EQ(teste::Mensagem([&] { TVexoBALFilizola driver(&outro); }), "Essa Classe deve ser instanciada por TVexoBAL");
}

TEST(Componente, PortaInexistenteChegaAQuemLe) {
  TVexoBAL bal;
  bal.SetModelo(balToledo);
  bal.SetPorta("/dev/ttyQuorsys98");
  // A port that doesn't exist is an exception, not the code -9, which is for a scale that is there
  // but silent. LePeso opens the port itself here, and after the failure the component must be
  // inactive.
  EXPECT_EQ(teste::Mensagem([&] { bal.LePeso(500); }), "Porta /dev/ttyQuorsys98 não encontrada");
  EXPECT_FALSE(bal.Ativo());
}

// ------------------------------------------------------------ readings through a pseudo-terminal

struct TCasoLeitura {
  TVexoBALModelo Modelo;
  std::string Pedido;                   // the request bytes the scale answers ("" speaks by itself)
  std::vector<std::string> Respostas;  // one entry per request
  double Peso;
};

std::ostream& operator<<(std::ostream& os, const TCasoLeitura& c) { return os << "modelo " << c.Modelo; }

class Leituras : public ::testing::TestWithParam<TCasoLeitura> {};

TEST_P(Leituras, PesoPelaPortaSerial) {
  const TCasoLeitura& c = GetParam();
  fake::FakeScale balanca(c.Pedido);
  TVexoBAL bal;
  bal.SetModelo(c.Modelo);
  bal.SetPorta(balanca.Port());
  // Marte has no field positions of its own; without these the reading would be 0.
  if (c.Modelo == balMarte) {
    bal.SetPosIni(2);
    bal.SetPosFim(6);
  }
  // A scale that speaks by itself needs the port open before it starts, so Ativar comes first. For
  // the others the replies are only prepared, and LePeso opens the port and sends the request.
  if (c.Pedido.empty()) {
    bal.Ativar();
    balanca.Speak(c.Respostas, 100);
  } else {
    balanca.Answer(c.Respostas);
  }
  AnsiString resposta;
  // No case expects 99, so an event that doesn't fire fails the check instead of passing by
  // chance.
  double pesoDoEvento = 99;
  bal.OnLePeso = [&](const AnsiString& r, double p) {
    resposta = r;
    pesoDoEvento = p;
  };
  EXPECT_DOUBLE_EQ(bal.LePeso(1500), c.Peso);
  EXPECT_DOUBLE_EQ(pesoDoEvento, c.Peso);
  EXPECT_DOUBLE_EQ(bal.GetUltimoPesoLido(), c.Peso);
  if (!c.Pedido.empty()) {
    // One request must do, even in the rows that expect -1: there the scale sends several frames
    // in a single reply, and the driver judges stability by comparing them.
    EXPECT_EQ(balanca.Requests(), 1);
  }
}

const std::string ENQ = "\x05";
// Used as a list, this is n replies to n requests; passed through Juntos, it becomes n frames in
// one reply.
std::vector<std::string> Vezes(int n, const std::string& quadro) { return std::vector<std::string>(n, quadro); }
std::string Juntos(const std::vector<std::string>& quadros) {
  std::string s;
  for (const auto& q : quadros) s += q;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    PorModelo, Leituras,
    ::testing::Values(
        TCasoLeitura{balFilizola, ENQ, {STX + "01.250" + ETX}, 1.25},
        TCasoLeitura{balToledo, ENQ, {STX + "001250" + ETX}, 1.25},
        TCasoLeitura{balToledo2090, ENQ, {"linha 1" + CR + STX + "0 0000125000000" + CR}, 1.25},
        TCasoLeitura{balToledo2180, ENQ, {Juntos(Vezes(5, "P`01.250kg" + CR))}, 1.25},
        TCasoLeitura{balUrano, ENQ, {"PESO: 01,250kg"}, 1.25},
        TCasoLeitura{balLucasTec, ENQ,
                     {Juntos({STX + "L 1.000 kg L 0.000 kg T 1.000 kg B " + CR,
                              STX + "L 1.250 kg L 0.000 kg T 1.250 kg B " + CR,
                              STX + "L 1.250 kg L 0.000 kg T 1.250 kg B " + CR,
                              STX + "L 1.250 kg L 0.000 kg T 1.250 kg B " + CR})},
                     1.25},
        TCasoLeitura{balLucasTec, ENQ,
                     {Juntos({STX + "L 1.250 kg L 0.000 kg T 1.250 kg B " + CR,
                              STX + "L 1.250 kg L 0.000 kg T 1.250 kg B " + CR,
                              STX + "L 1.300 kg L 0.000 kg T 1.300 kg B " + CR,
                              STX + "L 1.250 kg L 0.000 kg T 1.250 kg B " + CR})},
                     -1},
        TCasoLeitura{balMagna, "P", {"\t 1.250 kg" + CR}, 1.25},
        TCasoLeitura{balDigitron, ENQ, {STX + "00125" + ETX}, 1.25},
        TCasoLeitura{balMagellan, "W", {STX + "1.250" + ETX}, 1.25},
        TCasoLeitura{balUranoPOP, ENQ, {"PESO L: 1,250 kg"}, 1.25},
        TCasoLeitura{balLider, "", {SOH + " 01.250E" + STX}, 1.25},
        TCasoLeitura{balRinnert, ENQ, {"+01.250" + ETX}, 1.25},
        TCasoLeitura{balMuller, ENQ, {"+01.250" + ETX}, 1.25},
        TCasoLeitura{balSaturno, ENQ, {"01,250E"}, 1.25},
        TCasoLeitura{balAFTS, ENQ, {"=052.100"}, 1.25},
        TCasoLeitura{balLibratek, "", {"US,GS,  001.250kg", "ST,GS,  001.250kg"}, 1.25},
        TCasoLeitura{balMicheletti, ENQ, {"ABC  1.250"}, 1.25},
        TCasoLeitura{balAlfa, ENQ, {"abcd000125"}, 1.25},
        TCasoLeitura{balToledo9091_8530_8540, ENQ, {STX + "% " + " 001250" + CR}, 1.25},
        TCasoLeitura{balWeightechWT1000, ENQ, {LF + "0" + std::string(17, '.') + "  1.250"}, 1.25},
        TCasoLeitura{balMarelCG62XL, ENQ, {STX + std::string(13, '-') + "    1.250"}, 1.25},
        TCasoLeitura{balWeightechWT3000_ABS, ENQ, {"0ABCDEF  1.250kg"}, 1.25},
        TCasoLeitura{balToledo2090N, ENQ, {STX + "0 0001250000000" + ETX}, 1.25},
        TCasoLeitura{balToledoBCS21, ENQ, {STX + "S+01.250" + CR}, 1.25},
        TCasoLeitura{balPrecision, "", {STX + "E001250" + CR}, 1.25},
        TCasoLeitura{balDigitron_UL, ENQ, {"D@000125"}, 1.25},
        TCasoLeitura{balLibratekWT3000IR, ENQ, {"OL,GS,-0001.250kg"}, -2},
        TCasoLeitura{balToledoTi420, ENQ, {Juntos(Vezes(4, "`01.250" + CR)) + "`01.300" + CR}, -1},
        TCasoLeitura{balWeightechWT27R_ETH, ENQ, {"GS,kg,NT+01.250"}, 1.25},
        TCasoLeitura{balCapital, ENQ, {"E 01.250 " + CR}, 1.25},
        TCasoLeitura{balMarte, "D05", {STX + "001250" + ETX}, 1.25},
        TCasoLeitura{balLenkeLK2500, "", {STX + " 001250ST" + CR}, 1.25},
        TCasoLeitura{balGenerica, ENQ, {STX + "001250" + ETX}, 0}));

TEST(LeituraSerial, SemRespostaDaErroDeLeituraEORegistroMostraRespostaVazia) {
  fake::TempDir pasta;
  fake::FakeScale balanca;
  TVexoBAL bal;
  bal.SetModelo(balToledo);
  bal.SetArqLOG(pasta.File("bal.log"));
  bal.SetPorta(balanca.Port());
  // Silence ends in a code and raises nothing, so the log has to tell the story: the activation
  // with model and port, the request with its control byte spelled [ENQ], and a result line with
  // no protocol and an empty reply.
  EXPECT_DOUBLE_EQ(bal.LePeso(300), -9);
  const std::string log = fake::ReadBinaryFile(pasta.File("bal.log"));
  EXPECT_THAT(log, HasSubstr("ATIVAR - "));
  EXPECT_THAT(log, HasSubstr(" - Modelo: Toledo - Porta: " + balanca.Port()));
  EXPECT_THAT(log, HasSubstr(" TX -> [ENQ]"));
  EXPECT_THAT(log, HasSubstr("              UltimoPesoLido: -9 - Protocolo: Não Definido - Resposta: \r\n"));
}

TEST(LeituraSerial, InstavelPedeDeNovoAteOTempoAcabar) {
  fake::FakeScale balanca;
  balanca.Answer(Vezes(20, STX + "IIIII" + ETX));
  TVexoBAL bal;
  bal.SetModelo(balFilizola);
  bal.SetPorta(balanca.Port());
  EXPECT_DOUBLE_EQ(bal.LePeso(1000), -1);
  // How many requests fit in 1000 ms depends on timing, so the check only asks for a repeat; when
  // the time is up the code -1 is the result.
  EXPECT_GE(balanca.Requests(), 2);
}

TEST(LeituraSerial, InstavelDepoisEstavel) {
  fake::FakeScale balanca;
  balanca.Answer({STX + "IIIII" + ETX, STX + "02.000" + ETX});
  TVexoBAL bal;
  bal.SetModelo(balFilizola);
  bal.SetPorta(balanca.Port());
  EXPECT_DOUBLE_EQ(bal.LePeso(3000), 2.0);
  // One repeat after the unstable reply and none after the stable weight, though the 3000 ms
  // aren't used up.
  EXPECT_EQ(balanca.Requests(), 2);
}

TEST(LeituraSerial, LibratekSemPesoPositivoFicaComOCodigoDaUltimaLeitura) {
  fake::FakeScale balanca("");
  TVexoBAL bal;
  bal.SetModelo(balLibratek);
  bal.SetPorta(balanca.Port());
  bal.Ativar();
  // Neither frame has a positive weight, so the driver goes on reading, and each result replaces
  // the one before: -1, then -2, then the code for silence.
  balanca.Speak({"US,GS,  001.250kg", "OL,GS,-001.250kg"}, 100);
  // Unstable, negative, then the scale falls silent: the last read timed out.
  EXPECT_DOUBLE_EQ(bal.LePeso(600), -9);
  EXPECT_EQ(bal.GetUltimaResposta(), "");
}

TEST(LeituraSerial, MonitoramentoLeOQueABalancaMandaSozinha) {
  fake::FakeScale balanca("");
  TVexoBAL bal;
  bal.SetModelo(balLider);
  bal.SetPorta(balanca.Port());
  std::vector<double> pesos;
  // The handler holds pesos by reference, and pesos is destroyed before bal, so monitoring has to
  // be stopped first; Desativar below does it.
  bal.OnLePeso = [&](const AnsiString&, double peso) { pesos.push_back(peso); };
  bal.SetIntervalo(50);
  bal.SetMonitorarBalanca(true);
  bal.Ativar();
  balanca.Speak({SOH + " 01.250E" + STX}, 0);
  // The timer's handler runs on this (the user-interface) thread.
  for (int i = 0; i < 100 && pesos.empty(); ++i) CheckSynchronize(20);
  bal.Desativar();
  // ASSERT rather than EXPECT: front() of an empty vector is undefined, so the test must stop
  // here.
  ASSERT_FALSE(pesos.empty());
  EXPECT_DOUBLE_EQ(pesos.front(), 1.25);
  EXPECT_EQ(balanca.Requests(), 0);  // monitoring sends no request
}

TEST(LeituraSerial, DriverGuardaSuasPosicoesQuandoNenhumaFoiDada) {
  TVexoBAL bal;
  bal.SetModelo(balLibratek);
  // Libratek's own field is nine characters from the seventh, so PosFim is a length and not an
  // end: in "ST,GS,  001.250kg" it covers "  001.250".
  EXPECT_EQ(bal.PosIni(), 7);
  EXPECT_EQ(bal.PosFim(), 9);
  bal.SetModelo(balGenerica);
  bal.SetPosIni(2);
  bal.SetPosFim(6);
  // Positions given by the user win over the driver's own, even when they were given under another
  // model.
  bal.SetModelo(balLibratek);
  EXPECT_EQ(bal.PosIni(), 2);
  EXPECT_EQ(bal.PosFim(), 6);
}

TEST(LeituraSerial, AbreEFechaADispositivoSoQuandoAchouInativa) {
  fake::FakeScale balanca;
  balanca.Answer({STX + "001250" + ETX, STX + "001300" + ETX});
  TVexoBAL bal;
  bal.SetModelo(balToledo);
  bal.SetPorta(balanca.Port());
  // LePeso finds the scale inactive, opens the port for this one reading and must close it again.
  EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25);
  EXPECT_FALSE(bal.Ativo());
  EXPECT_FALSE(bal.Device().Ativo());
  bal.Ativar();
  // This time the caller activated the scale, so the port has to stay open after the reading; 1300
  // / 1000 = 1.3.
  EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.3);
  EXPECT_TRUE(bal.Ativo());
  EXPECT_TRUE(bal.Device().Ativo());
}

TEST(LeituraSerial, BalancaQueSomeNoMeioDaLeituraDaErroDeLeitura) {
  fake::FakeScale balanca;
  TVexoBAL bal;
  bal.SetModelo(balToledo);
  bal.SetPorta(balanca.Port());
  bal.Ativar();
  // The scale must go away during the read, not before it: the thread waits for the request and
  // then 300 ms more, so LePeso is already waiting for the reply.
  std::thread some([&] {
    balanca.WaitReceived(1, 2000);  // the request went out: the driver is reading
    Sleep(300);
    balanca.Vanish();
  });
  const uint64_t inicio = GetTickCount64();
  EXPECT_DOUBLE_EQ(bal.LePeso(5000), -9);
  // Under 3000 of the 5000 ms allowed shows that the reading ended because the port went away, not
  // because the time ran out. An ASSERT here would return before join(), and destroying a joinable
  // std::thread ends the program.
  EXPECT_LT(GetTickCount64() - inicio, 3000u);
  some.join();
  // Asking a scale that is gone is an error of its own.
  EXPECT_THAT(teste::Mensagem([&] { bal.LePeso(5000); }), HasSubstr(": erro enviando dados"));
}

}  // namespace
