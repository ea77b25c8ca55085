/*
 * Tests USB support from the bottom up: the database that turns vendor and product numbers into
 * maker, model, kind and protocol, the list that builds device names from it and searches them,
 * and TVexoDevice, which uses both to list, open, write and read. The USBFalso fixture replaces
 * the machine's USB with fake::FakeUSB, to which each test adds the devices it needs. One
 * enumeration test runs on the real machine, and so checks only the form of whatever is found.
 */
#include "devices/VexoDeviceWinUSB.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/TestTools.h"
#include "testing/usb/FakeUSB.h"

namespace {

using ::testing::HasSubstr;

TEST(BaseUSBID, ConsultasPorFabricanteEProduto) {
  TVexoUSBIDDataBase base;
  const struct {
    const char *Vendor, *Product;
    bool Achou;
    TVexoUSBHardwareType Tipo;
    int Protocolo;
    const char *Modelo, *Fabricante;
  } casos[] = {
      {"04b8", "0e03", true, htPOSPrinter, 1, "TM-T20", "Epson"},
      {"04B8", "0E27", true, htPOSPrinter, 1, "TM-T20X", "Epson"},
      {"0b1b", "0003", true, htPOSPrinter, 2, "MP-4200 TH", "Bematech"},
      {"23b8", "0005", true, htPOSPrinter, 3, "DR800", "Daruma"},
      {"0525", "a4a7", true, htFiscal, 2, "Tanca, TS-1000", "PLX Technology"},
      {"0a5f", "00d3", true, htLabelPrinter, 0, "GC420t", "Zebra"},
      {"067b", "2303", true, htUnknown, 0, "USB-to-Serial Comm Port", "Prolific"},
      {"1753", "0b00", true, htUnknown, 0, "G250", "Gertec"},
      {"0fe6", "811e", true, htPOSPrinter, 10, "Tanca, TP-650", "Sospita"},
      {"04b8", "ffff", true, htUnknown, 0, "", "Epson"},
      {"1234", "5678", false, htUnknown, 0, "", ""},
  };
  for (const auto& c : casos) {
    // The outputs start with leftovers that a miss has to overwrite: 1234:5678 must give back
    // htUnknown, 0 and empty names. A true result does not mean the product is known, as 04b8:ffff
    // finds only the maker.
    TVexoUSBHardwareType tipo = htFiscal;
    int protocolo = -1;
    std::string modelo = "x", fabricante = "x";
    EXPECT_EQ(base.FindDeviceByID(c.Vendor, c.Product, tipo, protocolo, modelo, fabricante), c.Achou) << c.Vendor;
    EXPECT_EQ(tipo, c.Tipo) << c.Vendor << ":" << c.Product;
    EXPECT_EQ(protocolo, c.Protocolo) << c.Vendor << ":" << c.Product;
    EXPECT_EQ(modelo, c.Modelo);
    EXPECT_EQ(fabricante, c.Fabricante);
  }
  EXPECT_TRUE(base.Loaded());
}

TEST(BaseUSBID, IdentificadoresInvalidos) {
  TVexoUSBIDDataBase base;
  TVexoUSBHardwareType tipo;
  int protocolo;
  std::string modelo, fabricante;
  // The numbers are hexadecimal text. Anything else throws, and the message says which of the two
  // was wrong.
  EXPECT_EQ(teste::Mensagem([&] { base.FindDeviceByID("xyz", "0001", tipo, protocolo, modelo, fabricante); }),
            "VendorID inválido [xyz]");
  EXPECT_EQ(teste::Mensagem([&] { base.FindDeviceByID("04b8", "0g01", tipo, protocolo, modelo, fabricante); }),
            "ProductID inválido [0g01]");
  TVexoUSBWinDeviceList lista;
  EXPECT_EQ(teste::Mensagem([&] { lista.New("04b8", "zz"); }), "ProductID inválido [zz]");
  // The refused entry must not stay behind half made in the list.
  EXPECT_EQ(lista.Count(), 0);
}

TEST(BaseUSBID, ArquivoAoLadoDoProgramaSubstituiABaseInteira) {
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("VexoUSBID.ini");
  // The Vendors section gives the makers' names, and a section named after each maker's number
  // holds its products. The last field of a product is its protocol, here 6.
  fake::WriteBinaryFile(arquivo, "[Vendors]\r\nabcd=Loja\r\n[abcd]\r\n0001=Impressora X;1;6\r\n");
  TVexoUSBIDDataBase base;
  base.SetFileName(arquivo);
  TVexoUSBHardwareType tipo;
  int protocolo;
  std::string modelo, fabricante;
  EXPECT_TRUE(base.FindDeviceByID("abcd", "0001", tipo, protocolo, modelo, fabricante));
  EXPECT_EQ(protocolo, 6);
  // Epson is in the built-in data but not in this file, so nothing of the former may remain.
  EXPECT_FALSE(base.FindDeviceByID("04b8", "0e03", tipo, protocolo, modelo, fabricante));
  EXPECT_EQ(teste::Mensagem([&] { base.SetFileName(pasta.File("outro.ini")); }),
            "Arquivo: " + pasta.File("outro.ini") + " não encontrado");
}

TEST(ListaUSB, NomesDosDispositivos) {
  TVexoUSBWinDeviceList lista;
  TVexoUSBWinDevice* epson = lista.New("04B8", "0E03");
  TVexoUSBWinDevice* tanca = lista.New("0483", "5743");
  TVexoUSBWinDevice* gertec = lista.New("1753", "0b00");
  TVexoUSBWinDevice* estranho = lista.New("dead", "beef");
  EXPECT_EQ(epson->VendorID(), "04b8");
  EXPECT_EQ(epson->DeviceVexoName(), "Epson, TM-T20");
  EXPECT_EQ(tanca->DeviceVexoName(), "Tanca,TP-550");  // a model with a comma goes alone
  EXPECT_EQ(gertec->DeviceVexoName(), "Gertec, G250");
  EXPECT_EQ(gertec->DeviceKind(), htUnknown);
  // With neither number in the database, the numbers themselves serve as the name.
  EXPECT_EQ(estranho->DeviceVexoName(), "dead, beef");
  EXPECT_EQ(epson->DeviceName(), "Epson, TM-T20");
  // The name reported by the system, once there is one, wins over the one built from the database.
  epson->FrendlyName = "EPSON TM-T20 Receipt";
  EXPECT_EQ(epson->DeviceName(), "EPSON TM-T20 Receipt");
}

TEST(ListaUSB, BuscaPeloComecoDoNomeSemOlharONumeroDaCOMVirtual) {
  TVexoUSBWinDeviceList vazia;
  EXPECT_EQ(vazia.FindDeviceByDescription("x"), -1);
  TVexoUSBWinDeviceList lista;
  lista.New("04b8", "0e03");
  lista.New("067b", "2303")->FrendlyName = "Prolific USB-to-Serial Comm Port (COM7)";
  lista.New("067b", "2303")->FrendlyName = "Prolific USB-to-Serial (/dev/ttyUSB1)";
  // An empty description matches the first device; on an empty list even a search gives -1.
  EXPECT_EQ(lista.FindDeviceByDescription(""), 0);
  EXPECT_EQ(lista.FindDeviceByDescription("epson"), 0);
  // The port number in parentheses is neutralized before comparing, so COM3 finds the adapter now
  // on COM7. The system may number a virtual port differently when it is plugged in again, and a
  // saved name must still find it.
  EXPECT_EQ(lista.FindDeviceByDescription("prolific usb-to-serial comm port (COM3)"), 1);
  EXPECT_EQ(lista.FindDeviceByDescription("Prolific USB-to-Serial (/dev/ttyUSB0)"), 2);
  EXPECT_EQ(lista.FindDeviceByDescription("Bematech"), -1);
  EXPECT_EQ(DeviceNameWithoutCOMPort("Porta (COM12) e (COM3)"), "Porta (VCOM) e (VCOM)");
  EXPECT_EQ(FindCOMPortInDeviceName("Prolific (COM12)"), "COM12");
  EXPECT_EQ(FindCOMPortInDeviceName("CH340 (/dev/ttyUSB0)"), "/dev/ttyUSB0");
  EXPECT_EQ(FindCOMPortInDeviceName("Epson"), "");
}

TEST(EnumeracaoUSB, DaMaquinaRodaSemErro) {
  // Whatever this machine has (often nothing at all), the search ends cleanly.
  TVexoDevice d;
  TStringList portas;
  d.AcharPortasUSB(portas);
  for (const std::string& p : portas) EXPECT_TRUE(StartsStr("USB:", p)) << p;
}

class USBFalso : public ::testing::Test {
protected:
  // Declared before the device, so the fake is in place when the device is built and outlives it.
  fake::FakeUSB usb;
  TVexoDevice d;
};

TEST_F(USBFalso, SemDispositivoNenhum) {
  d.SetPorta("USB");
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Nenhum dispositivo USB encontrado");
  usb.Available = false;
  // USB support being absent altogether reads the same to the caller as an empty bus.
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Nenhum dispositivo USB encontrado");
  EXPECT_FALSE(d.Ativo());
}

TEST_F(USBFalso, PortaUSBAbreAUnicaImpressoraEEnvia) {
  fake::FakeUSB::Device& impressora = usb.Add("04b8", "0e03", "");
  d.SetPorta("USB");
  d.Ativar();
  EXPECT_TRUE(impressora.Opened);
  // The 5 bytes go out as 3 and 2; what the printer got must still be the whole text.
  d.SendBytesCount = 3;
  d.EnviaString("\x1b@Ola");
  EXPECT_EQ(impressora.Written, "\x1b@Ola");
  TStringList portas;
  d.Desativar();
  d.AcharPortasUSB(portas);
  ASSERT_EQ(portas.Count(), 1);
  EXPECT_EQ(portas[0], "USB:Epson, TM-T20");
}

TEST_F(USBFalso, PortaComONomeEscolheODispositivo) {
  usb.Add("04b8", "0e03", "");
  // This reference is used after another Add, so the fake has to keep its devices at fixed
  // addresses.
  fake::FakeUSB::Device& bematech = usb.Add("0b1b", "0003", "");
  usb.Add("1234", "5678", "Desconhecido", false);  // neither a printer nor known: not listed
  // Only the beginning of the name is given, in small letters; it matches "Bematech, MP-4200 TH".
  d.SetPorta("USB:bematech, mp-4200");
  d.Ativar();
  EXPECT_TRUE(bematech.Opened);
  TStringList portas;
  d.Desativar();
  d.AcharPortasUSB(portas);
  EXPECT_EQ(portas.Count(), 2);
  d.SetPorta("USB:Daruma");
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Erro, dispositivo [USB:Daruma] não encontrado");
}

TEST_F(USBFalso, DispositivoConhecidoQueNaoEhImpressoraTambemEntra) {
  usb.Add("0525", "a4a7", "", false);  // a SAT device
  usb.Add("0525", "a4a7", "", false).Listing.Identidade = "usb:1-1";  // the same device seen twice
  TStringList portas;
  d.AcharPortasUSB(portas);
  // Being known to the database is enough to be listed, even for something that is no printer. The
  // two entries with the same Identidade count once.
  ASSERT_EQ(portas.Count(), 1);
  EXPECT_EQ(portas[0], "USB:Tanca, TS-1000");
}

TEST_F(USBFalso, LeituraComTerminadorGuardaORestoEPorQuantidade) {
  fake::FakeUSB::Device& impressora = usb.Add("04b8", "0e03", "");
  impressora.ToRead = {"ab\rc", "d\r12", "34"};
  d.SetPorta("USB");
  d.Ativar();
  // The pieces do not line up with the reads. The first returns "ab" and keeps "c"; the second
  // joins it with "d" and keeps "12"; the third takes "3" from the last piece, which leaves "4".
  EXPECT_EQ(d.LeString(500, 0, "\r"), "ab");
  EXPECT_EQ(d.LeString(500, 0, "\r"), "cd");
  EXPECT_EQ(d.LeString(500, 3), "123");
  EXPECT_EQ(d.LeString(500), "4");
  // Read time-outs are not errors: what came is what is returned.
  EXPECT_EQ(d.LeString(100), "");
  EXPECT_EQ(d.LeString(100, 0, "\r"), "");
}

TEST_F(USBFalso, ImpressoraQueNaoRecebeEsgotaOTempo) {
  fake::FakeUSB::Device& impressora = usb.Add("04b8", "0e03", "");
  impressora.TakesNothing = true;
  d.SetPorta("USB");
  d.SetTimeOutMilissegundos(200);
  d.Ativar();
  // The message gives the size of the send and the port as configured.
  EXPECT_EQ(teste::Mensagem([&] { d.EnviaString("12345"); }), "Erro TimeOut, ao enviar 5 bytes para USB");
}

TEST_F(USBFalso, CaminhoDoDispositivo) {
  fake::FakeUSB::Device& impressora = usb.Add("04b8", "0e27", "");
  // The path itself serves as the port, so the device is chosen without a search by name.
  d.SetPorta(impressora.Listing.Caminho);
  EXPECT_EQ(d.DeviceType(), dtUSB);
  d.Ativar();
  EXPECT_TRUE(impressora.Opened);
  d.Desativar();
  d.SetPorta("\\\\?\\usb#vid_04b8&pid_0e27#9-9");
  // A path that matches no device fails while opening, with another message than a name that is
  // not found.
  EXPECT_THAT(teste::Mensagem([&] { d.Ativar(); }), HasSubstr("ao abrir o Porta USB"));
}

TEST_F(USBFalso, TipoEProtocoloDoDispositivoEAdaptadorSerial) {
  usb.Add("0b1b", "0003", "");
  usb.Add("067b", "2303", "Prolific USB-to-Serial", false, "/dev/ttyUSB3");
  TVexoUSBHardwareType tipo = htUnknown;
  int protocolo = -1;
  d.SetPorta("USB:Bematech");
  // Works without Ativar: the device is looked up by its name and only its numbers are used.
  d.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
  EXPECT_EQ(tipo, htPOSPrinter);
  EXPECT_EQ(protocolo, 2);
  // A USB serial adapter is used through its tty.
  d.SetPorta("USB:Prolific");
  d.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
  // Detection changes the device's own state here: both the port text and the type are replaced,
  // and a later Ativar would open the tty.
  EXPECT_EQ(d.Porta(), "/dev/ttyUSB3");
  EXPECT_EQ(d.DeviceType(), dtSerial);
  // Now that the port is serial there is no USB kind to report, and the values found for the
  // Bematech must not survive.
  d.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
  EXPECT_EQ(tipo, htUnknown);
  EXPECT_EQ(protocolo, 0);
}

}  // namespace
