// The model commands that the sample receipt does not show: fonts in
// sequence, barcode and QR variants, drawers, logos, images, page mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "devices/VexoEscBematech.h"
#include "devices/VexoEscDaruma.h"
#include "devices/VexoEscPosEpson.h"
#include "devices/VexoPosPrinter.h"
#include "fiscal/base/VexoImage.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/TestTools.h"

namespace {

// Makes control bytes readable in a failure message. Both sides of a comparison have to be in this
// form, which is why some expected texts contain "[4]" or "[STX]".
std::string Hex(const std::string& b) { return TranslateUnprintable(b); }

class Modelo : public ::testing::Test {
protected:
  // Selects the model and returns its command object. The settings belong to pos and not to the
  // model, so a ConfigLogo or ConfigQRCode set once holds for the models selected after it in the
  // same test.
  TVexoPosPrinterClass& Com(TVexoPosPrinterModelo m) {
    pos.SetModelo(m);
    return pos.PosPrinter();
  }
  TVexoPosPrinter pos;
};

// ESC ! carries all its styles in one byte, so each change sends the whole combination: 08 is
// bold, 20 is double width, 28 is both, and closing bold leaves 20. The open styles are remembered
// from one call to the next.
TEST_F(Modelo, EpsonReenviaACombinacaoDeFontes) {
  Com(ppEscPosEpson);
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<n>"), Bytes({0x1B, 0x21, 0x08}));
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<e>"), Bytes({0x1B, 0x21, 0x28}));
  EXPECT_EQ(pos.DecodificarTagsFormatacao("</n>"), Bytes({0x1B, 0x21, 0x20}));
  pos.DecodificarTagsFormatacao("</e><in>");
  // Double width was closed above, so the byte is 08 again. Inverse printing is not part of ESC !
  // and is sent once more after it as 1D 42 01.
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<n>"), Bytes({0x1B, 0x21, 0x08, 0x1D, 0x42, 0x01}));
}

TEST_F(Modelo, CustomPosTemItalicoNaCombinacao) {
  Com(ppCustomPos);
  // Italic is the bit 40 here, so adding bold gives 40 + 08 = 48.
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<i><n>"), Bytes({0x1B, 0x21, 0x40, 0x1B, 0x21, 0x48}));
  EXPECT_EQ(pos.DecodificarTagsFormatacao("</beep><mp>"), "");  // not on this model
}

TEST_F(Modelo, EspacoEntreLinhas) {
  TVexoPosPrinterClass& m = Com(ppEscPosEpson);
  // Zero asks for the printer's default spacing, which is a command of its own and not a spacing
  // of 0.
  EXPECT_EQ(m.ComandoEspacoEntreLinhas(0), Bytes({0x1B, 0x32}));
  EXPECT_EQ(m.ComandoEspacoEntreLinhas(30), Bytes({0x1B, 0x33, 0x1E}));
  EXPECT_EQ(Com(ppEscEpsonP2).ComandoEspacoEntreLinhas(30), Bytes({0x1B, 0x30, 0x1E}));
  EXPECT_EQ(Com(ppTexto).ComandoEspacoEntreLinhas(30), "");
}

TEST_F(Modelo, Code128SemSubconjuntosTiraOPrefixoEAcertaOTamanho) {
  Com(ppEscDiebold);
  // The commands sent with the default settings: module width 2, height 50 (32 hex), no readable
  // text, and the Code 128 symbology. The length byte follows them.
  const std::string cabeca = Hex(Bytes({0x1D, 0x77, 0x02, 0x1D, 0x68, 0x32, 0x1D, 0x48, 0x00, 0x1D, 0x6B, 0x49}));
  EXPECT_EQ(Hex(pos.DecodificarTagsFormatacao("<code128b>AB12</code128b>")), cabeca + "[4]AB12");
  // The two characters of the "{A" prefix are removed and the length is counted after that, so it
  // is 2, shown as [STX].
  EXPECT_EQ(Hex(pos.DecodificarTagsFormatacao("<code128>{AXY</code128>")), cabeca + "[STX]XY");
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<code128c>12</code128c>"), "12");  // not on this model
  Com(ppEscPosEpson);
  EXPECT_EQ(Hex(pos.DecodificarTagsFormatacao("<code128a>AB</code128a>")), cabeca + "[4]{AAB");
  // Subset C packs two digits in a byte: 12 becomes 0C, shown as [FF], and 34 becomes 22, the
  // quote character. With the two of the prefix the length is 4.
  EXPECT_EQ(Hex(pos.DecodificarTagsFormatacao("<code128c>1234</code128c>")), cabeca + "[4]{C[FF]\"");
}

TEST_F(Modelo, ConfiguracaoDasBarras) {
  Com(ppEscPosEpson);
  // Height 300 and width 9 are both beyond what this model takes, so they are sent as 255 (FF) and
  // 4.
  pos.ConfigBarras = {true, 300, 9, 0};
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<ean8>1234567</ean8>"),
            Bytes({0x1D, 0x77, 0x04, 0x1D, 0x68, 0xFF, 0x1D, 0x48, 0x02, 0x1D, 0x6B, 0x44, 0x07}) + "1234567");
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<std>123</std>"), "123");  // no such symbology on ESC/POS
  Com(ppEscDaruma);
  // A symbology that the model lacks leaves the content as plain text, without the tags.
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<upce>0123456</upce>"), "0123456");
  // Daruma has limits of its own: width 9 is sent as 5 and height 10 is raised to 50 (32 hex).
  // Interleaved codes pair their digits, so the odd 12345 gets a zero in front.
  pos.ConfigBarras = {false, 10, 9, 0};
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<inter>12345</inter>"),
            Bytes({0x1B, 0x62, 0x04, 0x05, 0x32, 0x00}) + "012345" + Bytes({0x00}));
}

TEST_F(Modelo, QRCodes) {
  const std::string vinte(20, 'q');
  // The 25 bytes skipped are the commands for the code's model (9), module size (8) and error
  // level (8). The length that follows counts three bytes of its own command besides the text: 20
  // + 3 = 23, or 17 hex.
  EXPECT_EQ(Com(ppEscPosEpson).ComandoQrCode(vinte).substr(25, 5), Bytes({0x1D, 0x28, 0x6B, 0x17, 0x00}));
  // The level stays set for the models below; ZJiang writes it as the letter M. These commands
  // give the length of "abc" as 03 00, low byte first.
  pos.ConfigQRCode.SetErrorLevel(1);
  EXPECT_EQ(Com(ppEscBematech).ComandoQrCode("abc"),
            Bytes({0x1D, 0x6B, 0x51, 0x01, 0x08, 0x00, 0x01, 0x03, 0x00}) + "abc");
  EXPECT_EQ(Com(ppEscZJiang).ComandoQrCode("abc"), Bytes({0x1B, 0x5A, 0x00, 'M', 0x04, 0x03, 0x00}) + "abc");
  EXPECT_EQ(Com(ppEscDatecs).ComandoQrCode("abc"),
            Bytes({0x1D, 0x53, 0x00, 0x1D, 0x51, 0x06, 0x04, 0x02, 0x03, 0x00}) + "abc");
  pos.Alinhamento = alCentro;
  EXPECT_EQ(Com(ppEscDiebold).ComandoQrCode("a").substr(0, 8), Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x42, '1'}));
}

TEST_F(Modelo, QRCodeDaDaruma) {
  TVexoPosPrinterClass& d = Com(ppEscDaruma);
  pos.ConfigQRCode.SetLarguraModulo(9);
  // The width is limited to 7. The length counts the width and level bytes along with the text: 3
  // + 2 = 5.
  EXPECT_EQ(d.ComandoQrCode("abc"), Bytes({0x1B, 0x81, 0x05, 0x00, 0x07, 0x00}) + "abc");
  pos.ConfigQRCode.SetLarguraModulo(3);
  const std::string longo(300, 'z');
  // 300 + 2 = 302, which is 012E hex and goes out low byte first. A text this long also gets the
  // level M, where the short one had 0.
  EXPECT_EQ(d.ComandoQrCode(longo).substr(0, 6), Bytes({0x1B, 0x81, 0x2E, 0x01, 0x03, 'M'}));
  // The code above went out with width 3; the setting is raised only after that.
  EXPECT_EQ(pos.ConfigQRCode.LarguraModulo(), 4);  // for the next code
}

TEST_F(Modelo, Gavetas) {
  // Drawer 2 is sent as index 1, followed by the on and off times 50 and 200.
  EXPECT_EQ(Com(ppEscPosEpson).ComandoGaveta(2), Bytes({0x1B, 0x70, 0x01, 0x32, 0xC8}));
  EXPECT_EQ(Com(ppEscBematech).ComandoGaveta(1), Bytes({0x1B, 0x76, 0xC8}));
  EXPECT_EQ(Com(ppEscBematech).ComandoGaveta(2), Bytes({0x1B, 0x80, 0xC8}));
  EXPECT_EQ(Com(ppEscVox).ComandoGaveta(1), Bytes({0x1B, 0x76, 0x6E, 0xC8}));
  // Vox sends the same command for either drawer.
  EXPECT_EQ(Com(ppEscVox).ComandoGaveta(2), Bytes({0x1B, 0x76, 0x6E, 0xC8}));
  EXPECT_EQ(Com(ppEscDaruma).ComandoGaveta(2), Bytes({0x1B, 0x70}));
  // The content "x" is not a drawer number, yet the drawer command still goes out and the "x" is
  // not printed.
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<abre_gaveta>x</abre_gaveta>"), Bytes({0x1B, 0x70}));
}

TEST_F(Modelo, LogosEpson) {
  TVexoPosPrinterClass& e = Com(ppEscPosEpson);
  // A KeyCode2 of zero selects the legacy FS p command. Its mode byte comes from the scale
  // factors: width 1 and height 2 give 2, double height.
  pos.ConfigLogo = {1, 2, false, '1', 0};
  EXPECT_EQ(e.ComandoLogo(), Bytes({0x1C, 0x70, 0x01, 0x02}));
  pos.ConfigLogo = {1, 1, false, 10, 32};
  EXPECT_EQ(teste::Mensagem([&] { e.ComandoLogo(); }), "KeyCode1 deve estar entre 32 a 126");
  // With both codes printable the logo is addressed by the pair "AB" through GS ( L, which takes
  // the two scale factors as they are, 2 and 1.
  pos.ConfigLogo = {2, 1, false, 'A', 'B'};
  EXPECT_EQ(e.ComandoLogo(), Bytes({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, 'A', 'B', 0x02, 0x01}));
  EXPECT_EQ(e.ComandoApagarLogo(), Bytes({0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, 'A', 'B'}));
  EXPECT_EQ(Hex(e.ComandoGravarLogoRasterStr(Bytes({0xF0}), 8, 1)),
            Hex(Bytes({0x1D, 0x28, 0x4C, 0x0D, 0x00}) + "0C0AB" + Bytes({0x01, 0x08, 0x00, 0x01, 0x00}) + "1" +
                Bytes({0xF0, 0x01})));
  // The legacy store replaces the whole set of logos, so only position 1 is accepted, although
  // printing takes the position from KeyCode1.
  pos.ConfigLogo = {1, 1, false, '2', 0};
  EXPECT_EQ(teste::Mensagem([&] { e.ComandoGravarLogoRasterStr(Bytes({0xF0}), 8, 1); }),
            "VexoPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
  pos.ConfigLogo = {1, 1, false, '1', 0};
  // Legacy store: one column slice of the whole height, 8 columns of 1 byte.
  EXPECT_EQ(Hex(e.ComandoGravarLogoRasterStr(Bytes({0x80}), 8, 1)),
            Hex(Bytes({0x1C, 0x71, 0x01, 0x08, 0x00, 0x01, 0x00, 0x80}) + std::string(63, '\0')));
}

TEST_F(Modelo, LogosDosOutrosModelos) {
  pos.ConfigLogo = {1, 1, false, '3', '4'};
  EXPECT_EQ(Com(ppEscDiebold).ComandoLogo(), Bytes({0x1D, 0x30, 0x39, 0x09}));
  // The two key codes are read as the digits of one number: '3' and '4' give logo 34.
  EXPECT_EQ(Com(ppEscBematech).ComandoLogo(), Bytes({0x1C, 0x70, 34, 0x00}));
  EXPECT_EQ(teste::Mensagem([&] { pos.PosPrinter().ComandoApagarLogo(); }),
            "Bematech apenas aceitas KeyCode1=1, KeyCode2=0");
  EXPECT_EQ(teste::Mensagem([&] { Com(ppEscZJiang).ComandoLogo(); }), "EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0");
  EXPECT_EQ(teste::Mensagem([&] { Com(ppCustomPos).ComandoLogo(); }), "Custom apenas aceitas KeyCode1=1, KeyCode2=0");
  // Com, called inside the lambda above, left CustomPos selected, so this call goes to that model.
  // The order of these lines matters.
  EXPECT_EQ(teste::Mensagem([&] { pos.PosPrinter().ComandoApagarLogo(); }),
            "Comando ApagarLogo ainda não suportado na CustomPos");
  // Daruma has a single logo command, and the key codes do not enter into it.
  EXPECT_EQ(Com(ppEscDaruma).ComandoLogo(), Bytes({0x16, 0x08, 0x16, 0x09}));
  pos.ConfigLogo.IgnorarLogo = true;
  EXPECT_EQ(pos.DecodificarTagsFormatacao("</logo>"), "");
}

TEST_F(Modelo, ModoPaginaEpson) {
  Com(ppEscPosEpson);
  // The area goes out as left 5, top 6, width 0200 and height 0300, each low byte first, which is
  // a different order from these fields. The spacing 20 becomes 1B 33 14.
  pos.ConfigModoPagina = TVexoConfigModoPagina{dirTopoParaBaixo, 20, 0x0200, 0x0300, 5, 6};
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<mp></mp_configurar></mp_imprimir></mp>"),
            Bytes({0x1B, 0x4C, 0x1B, 0x54, 0x03, 0x1B, 0x33, 0x14, 0x1B, 0x57, 0x05, 0x00, 0x06, 0x00, 0x00, 0x02,
                   0x00, 0x03, 0x1B, 0x0C, 0x1B, 0x0C, 0x1B, 0x53}));
  // Closing the tag prints the page once more, returns to standard mode and must also clear this
  // flag.
  EXPECT_FALSE(pos.ModoPagina);
}

TEST_F(Modelo, ImagensDeArteASCIIBase64EArquivo) {
  Com(ppEscPosStar);
  pos.ConfigLogo.KeyCode2 = 0;
  // 16 dots wide, 2 high: one band of 24 dots (3 bytes a column), no line feed on this model.
  const AnsiString arte = pos.DecodificarTagsFormatacao("<bmp>1000000000000001\n0111111111111110</bmp>");
  // Line spacing 16, then 24-dot graphics (mode 21 hex) for 16 columns.
  AnsiString esperado = Bytes({0x1B, 0x33, 0x10, 0x1B, 0x2A, 0x21, 0x10, 0x00});
  // The highest bit of a column is its top dot. The outer columns are black in the first row,
  // giving 80, and the others in the second row, giving 40. Rows 3 to 24 do not exist in the
  // picture and stay 0.
  for (int coluna = 0; coluna < 16; ++coluna)
    esperado += Bytes({coluna == 0 || coluna == 15 ? 0x80 : 0x40, 0x00, 0x00});
  // The default line spacing comes back after the picture, so the text that follows is not set 16
  // dots apart.
  EXPECT_EQ(Hex(arte), Hex(esperado + Bytes({0x1B, 0x32})));

  // A monochrome BMP in Base64 gives the same picture as the same art.
  TVexoBitmap bmp(16, 2, pf1bit, clWhite);
  // The same picture as the art: a 1 there is a black pixel here.
  bmp.SetPixel(0, 0, clBlack);
  bmp.SetPixel(15, 0, clBlack);
  for (int x = 1; x < 15; ++x) bmp.SetPixel(x, 1, clBlack);
  const AnsiString base64 = pos.DecodificarTagsFormatacao("<bmp>" + EncodeBase64(bmp.SaveToBMP()) + "</bmp>");
  EXPECT_EQ(Hex(base64), Hex(esperado + Bytes({0x1B, 0x32})));

  fake::TempDir pasta;
  // A content that is neither art nor Base64 is taken as a path, and a missing file raises instead
  // of printing the path as text.
  EXPECT_EQ(teste::Mensagem([&] { pos.DecodificarTagsFormatacao("<bmp>" + pasta.File("nao.bmp") + "</bmp>"); }),
            "Arquivo: " + pasta.File("nao.bmp") + " não encontrado");
  // The file has 24-bit colour, so the expected output also covers the reduction to black and
  // white.
  bmp.SetPixelFormat(pf24bit);
  fake::WriteBinaryFile(pasta.File("logo.bmp"), bmp.SaveToBMP());
  EXPECT_EQ(Hex(pos.DecodificarTagsFormatacao("<bmp>" + pasta.File("logo.bmp") + "</bmp>")),
            Hex(esperado + Bytes({0x1B, 0x32})));
}

TEST_F(Modelo, ImagemEpsonEmGraficos) {
  TVexoPosPrinterClass& e = Com(ppEscPosEpson);
  // The length 0B counts ten parameter bytes and one byte of picture. This first command only
  // stores the graphic; the second, ending in 30 32, prints it.
  EXPECT_EQ(Hex(e.ComandoImprimirImagemRasterStr(Bytes({0xAA}), 8, 1)),
            Hex(Bytes({0x1D, 0x28, 0x4C, 0x0B, 0x00}) + "0p0" + Bytes({0x01, 0x01}) + "1" +
                Bytes({0x08, 0x00, 0x01, 0x00, 0xAA}) + Bytes({0x1D, 0x28, 0x4C, 0x02, 0x00, 0x30, 0x32})));
}

TEST_F(Modelo, ChequeEpson) {
  // The cheque commands are called on the Epson class itself. The cast to a reference throws if
  // the model gave another class, so the test fails there.
  TVexoEscPosEpson& e = dynamic_cast<TVexoEscPosEpson&>(Com(ppEscPosEpson));
  // The wait of 3 seconds is sent in tenths, 30, or 1E hex.
  EXPECT_EQ(e.ComandoCarregaCheque(false, 3),
            Bytes({0x1B, 0x3D, 0x01, 0x1B, 0x66, 0x00, 0x1E, 0x1B, 0x4A, 0x00, 0x1D, 0x28, 0x47, 0x02, 0x00, 0x30, 0x04,
                   0x1D, 0x28, 0x47, 0x02, 0x00, 0x54, 0x01}));
  EXPECT_EQ(e.ComandoEjetarCheque(), Bytes({0x10, 0x05, 0x03, 0x18, 0x1B, 0x53, 0x1C, 0x61, 0x32, 0x0C}));
}

}  // namespace
