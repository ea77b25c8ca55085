// The printer hooks over the emulated vendor libraries (testing/posprinter).
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/VexoPosPrinterHook.h"
#include "fiscal/dfe/tests/MensagemTeste.h"

namespace {

// A function of an emulated library, through a handle of the test's own
// (the library stays loaded, so its state is the hook's).
template <class F>
F* Funcao(const char* Biblioteca, const char* Nome) {
  // Opening the library again gives the same loaded instance, and the handle is not closed, so the
  // recorded state stays between calls. F must match the exported function, since the cast checks
  // nothing. The result is null when the library or the name is not found, and the callers below
  // call it at once.
  void* h = dlopen(Biblioteca, RTLD_NOW);
  return reinterpret_cast<F*>(h ? dlsym(h, Nome) : nullptr);
}

// The library names are static members shared by all hooks. Each test therefore points them at the
// emulations in SetUp and puts the first values back in TearDown, or a path changed by one test
// would reach the next.
class GanchosDeImpressora : public ::testing::Test {
protected:
  void SetUp() override {
    TElginUSBPrinter::NomeBiblioteca = QUORSYS_FAKE_HPRTPRINTER;
    TEpsonUSBPrinter::NomeBiblioteca = QUORSYS_FAKE_INTERFACEEPSONNF;
    Funcao<void()>(QUORSYS_FAKE_HPRTPRINTER, "FakeHprtReset")();
    Funcao<void()>(QUORSYS_FAKE_INTERFACEEPSONNF, "FakeEpsonReset")();
    Funcao<void(int, int, const char*, const char*)>(QUORSYS_FAKE_INTERFACEEPSONNF, "FakeEpsonSet")(0, 0, "000",
                                                                                                      "TM-T20");
  }
  void TearDown() override {
    TElginUSBPrinter::NomeBiblioteca = elgin;
    TEpsonUSBPrinter::NomeBiblioteca = epson;
  }
  // The string is built from the count and not from a terminator, because commands such as 1B 21
  // 00 contain zero bytes.
  std::string EscritoElgin() {
    unsigned char buffer[4096];
    const size_t n = Funcao<size_t(unsigned char*, size_t)>(QUORSYS_FAKE_HPRTPRINTER, "FakeHprtWritten")(buffer, sizeof buffer);
    return std::string(reinterpret_cast<char*>(buffer), n);
  }
  std::string EnviadoEpson() {
    char buffer[4096];
    const size_t n = Funcao<size_t(char*, size_t)>(QUORSYS_FAKE_INTERFACEEPSONNF, "FakeEpsonSent")(buffer, sizeof buffer);
    return std::string(buffer, n);
  }
  // Filled when the fixture is constructed, before SetUp replaces the names, so these two hold the
  // values to restore.
  const std::string elgin = TElginUSBPrinter::NomeBiblioteca;
  const std::string epson = TEpsonUSBPrinter::NomeBiblioteca;
  TVexoPosPrinter pos;
};

// A plain "DLL" port takes the first registered hook whose library loads, while "DLL:" with a
// brand asks for that one. The steps share one printer, so each also checks the change from the
// port before it.
TEST_F(GanchosDeImpressora, EscolhaDaBiblioteca) {
  pos.SetPorta("DLL");
  pos.Ativar();
  ASSERT_NE(pos.Hook(), nullptr);
  EXPECT_EQ(pos.Hook()->NomeClasse(), "TElginUSBPrinter");  // registered first
  EXPECT_EQ(pos.Modelo(), ppEscPosEpson);
  const TVexoPosPrinterHook* primeiro = pos.Hook();
  pos.Desativar();
  pos.Ativar();
  EXPECT_EQ(pos.Hook(), primeiro);  // the same brand keeps its hook
  pos.Desativar();

  pos.SetPorta("DLL:EPSON");
  pos.Ativar();
  EXPECT_EQ(pos.Hook()->NomeClasse(), "TEpsonUSBPrinter");
  pos.Desativar();

  // With the Elgin library out of reach, the plain port goes on to the next registered hook
  // instead of failing.
  TElginUSBPrinter::NomeBiblioteca = "/nao/existe/libHprtPrinter.so";
  pos.SetPorta("DLL");
  pos.Ativar();
  EXPECT_EQ(pos.Hook()->NomeClasse(), "TEpsonUSBPrinter");
  pos.Desativar();

  pos.SetPorta("DLL:XYZ");
  // SetPorta accepts the unknown brand; the error comes only from Ativar.
  EXPECT_EQ(teste::Mensagem([&] { pos.Ativar(); }), "Marca XYZ, não tem suporte em modo USB");
  // The Elgin path is still the missing one set above, so now neither library can be loaded.
  TEpsonUSBPrinter::NomeBiblioteca = "/nao/existe/libInterfaceEpsonNF.so";
  pos.SetPorta("DLL");
  EXPECT_EQ(teste::Mensagem([&] { pos.Ativar(); }), "Nenhuma biblioteca de modo USB encontrada");
  pos.SetPorta("/tmp/qualquer.txt");
  pos.Ativar();
  EXPECT_EQ(pos.Hook(), nullptr);  // another kind of port lets the hook go
}

TEST_F(GanchosDeImpressora, ImpressaoPelaBibliotecaDaElgin) {
  pos.SetPorta("DLL:ELGIN");
  pos.Ativar();
  EXPECT_EQ(Funcao<int()>(QUORSYS_FAKE_HPRTPRINTER, "FakeHprtOpened")(), 1);
  pos.Imprimir("<n>ok</n>");
  // The line spacing (1B 32) and code page (1B 74 02) commands go out ahead of the first text.
  // Bold is then switched on and off around it by 1B 21.
  EXPECT_EQ(EscritoElgin(), Bytes({0x1B, 0x32, 0x1B, 0x74, 0x02, 0x1B, 0x21, 0x08}) + "ok" + Bytes({0x1B, 0x21, 0x00}));
  // The library is opened with "USB" and not with the configured "DLL:ELGIN": the brand only
  // serves to choose the hook.
  char porta[16] = {};
  Funcao<size_t(char*, size_t)>(QUORSYS_FAKE_HPRTPRINTER, "FakeHprtPort")(porta, sizeof porta);
  EXPECT_STREQ(porta, "USB");
  pos.Desativar();
  EXPECT_EQ(Funcao<int()>(QUORSYS_FAKE_HPRTPRINTER, "FakeHprtOpened")(), 0);
}

TEST_F(GanchosDeImpressora, StatusPelaBibliotecaDaEpson) {
  // Le_Status 9 answers the query 10 04 02 with the byte 04: cover open.
  Funcao<void(int, int, const char*, const char*)>(QUORSYS_FAKE_INTERFACEEPSONNF, "FakeEpsonSet")(9, 2, "000",
                                                                                                    "TM-T20");
  pos.SetPorta("DLL:EPSON");
  // The status is read before Ativar, so the reading has to open the printer by itself.
  EXPECT_TRUE(pos.LerStatusImpressora() == TVexoPosPrinterStatus{stTampaAberta});
  pos.Ativar();
  pos.Imprimir("x");
  // The queries never reach the library; the text does.
  EXPECT_EQ(EnviadoEpson(), Bytes({0x1B, 0x32, 0x1B, 0x74, 0x02}) + "x");
}

TEST_F(GanchosDeImpressora, InformacoesPelaBibliotecaDaEpson) {
  // A model named H6000 has cutter, cheque station and MICR (1D 49 32 answers 0A).
  Funcao<void(int, int, const char*, const char*)>(QUORSYS_FAKE_INTERFACEEPSONNF, "FakeEpsonSet")(0, 0, "000",
                                                                                                    "TM-H6000IV");
  pos.SetPorta("DLL:EPSON");
  // The capability byte 0A is 08 plus 02: 08 stands for cheque station and MICR, 02 for the
  // cutter. The bit 40 for authentication is clear, hence the 0.
  EXPECT_EQ(pos.LerInfoImpressora(), "Fabricante=EPSON\r\nFirmware=A\r\nModelo=TM-H6000IV\r\nSerial=X5XT123456\r\n"
                                     "Guilhotina=1\r\nCheque=1\r\n MICR=1\r\nAutenticacao=0\r\n");
  // No CMC7 through the library: the reading sends nothing and gives nothing.
  pos.Ativar();
  EXPECT_EQ(pos.LeituraCheque(), "");
  // Empty also because activation alone sends nothing; the setup commands wait for the first
  // print.
  EXPECT_EQ(EnviadoEpson(), "");
}

TEST_F(GanchosDeImpressora, GanchoSemBibliotecaCarregada) {
  // The hook is used directly, without Init, so no library function has been looked up yet. Open
  // and WriteData must each raise their own message instead of calling through an empty pointer.
  TElginUSBPrinter gancho;
  EXPECT_EQ(teste::Mensagem([&] { gancho.Open("USB"); }), "TElginUSBPrinter não foi inicializada");
  EXPECT_EQ(teste::Mensagem([&] { gancho.WriteData("x"); }), "Não conectado a impressora ELGIN");
  // This library exists and loads, so the failure moves from loading to the lookup of the first
  // function, and the message names both the function and the library.
  TElginUSBPrinter::NomeBiblioteca = QUORSYS_FAKE_INTERFACEEPSONNF;  // a library without the Elgin functions
  TElginUSBPrinter errado;
  EXPECT_EQ(teste::Mensagem([&] { errado.Init(); }), std::string("Erro ao carregar a função: PrtPrinterCreatorW na Biblioteca: ") +
                                                          QUORSYS_FAKE_INTERFACEEPSONNF);
}

}  // namespace
