/*
 * Builds the byte sequences for one printer family and reads back its status and identification.
 * The constructor fills the Cmd table with fixed sequences, while the Comando methods assemble
 * those that depend on arguments or on the printer object's configuration, which they read at each
 * call, so a changed setting takes effect on the next command. They return bytes to the caller;
 * LerStatus and LerInfo instead exchange bytes with the printer through TxRx. The second class
 * keeps the table and most methods of the first, replacing the drawer, status and QR code
 * commands.
 */
#include "devices/VexoEscBematech.h"

#include "devices/VexoEscPosEpson.h"
#include "fiscal/base/VexoUtil.h"

// ============================================================ Bematech

TVexoEscBematech::TVexoEscBematech(TVexoPosPrinter* AOwner) : TVexoPosPrinterClass(AOwner) {
  ModeloStr = "EscBematech";
  Cmd.Zera = Bytes({0x1B, 0x40});
  Cmd.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
  Cmd.EspacoEntreLinhas = Bytes({0x1B, 0x33});
  // Three commands in one: the last two pairs are the same bytes as FonteA and DesligaItalico, so
  // going back to the normal font also ends condensed and italic text.
  Cmd.FonteNormal = Bytes({0x1B, 0x21, 0x00, 0x1B, 0x48, 0x1B, 0x35});
  Cmd.FonteA = Bytes({0x1B, 0x48});
  Cmd.FonteB = Bytes({0x1B, 0x0F});
  Cmd.LigaNegrito = Bytes({0x1B, 0x45});
  Cmd.DesligaNegrito = Bytes({0x1B, 0x46});
  Cmd.LigaExpandido = Bytes({0x1B, 0x57, 0x01});
  Cmd.DesligaExpandido = Bytes({0x1B, 0x57, 0x00});
  Cmd.LigaAlturaDupla = Bytes({0x1B, 0x64, 0x01});
  Cmd.DesligaAlturaDupla = Bytes({0x1B, 0x64, 0x00});
  Cmd.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
  Cmd.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
  Cmd.LigaItalico = Bytes({0x1B, 0x34});
  Cmd.DesligaItalico = Bytes({0x1B, 0x35});
  // Same bytes as FonteB, and DesligaCondensado equals FonteA: condensed text and font B are one
  // printer state, so ending one ends the other.
  Cmd.LigaCondensado = Bytes({0x1B, 0x0F});
  Cmd.DesligaCondensado = Bytes({0x1B, 0x48});
  Cmd.AlinhadoEsquerda = Bytes({0x1B, 0x61, 0x00});
  Cmd.AlinhadoCentro = Bytes({0x1B, 0x61, 0x01});
  Cmd.AlinhadoDireita = Bytes({0x1B, 0x61, 0x02});
  Cmd.CorteTotal = Bytes({0x1B, 0x77});
  Cmd.CorteParcial = Bytes({0x1B, 0x6D});
  Cmd.Beep = Bytes({0x1B, 0x28, 0x41, 0x04, 0x00, 0x01, 0x02, 0x01, 0x00});
  for (const char* tag : {"<msi>", "<code128c>", "<mp>"}) TagsNaoSuportadas.Add(tag);
}

AnsiString TVexoEscBematech::ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) {
  return ComandoCodBarrasEscPos(PosPrinter(), ATag, ACodigo, false);
}

AnsiString TVexoEscBematech::ComandoQrCode(const AnsiString& ACodigo) {
  const TVexoConfigQRCode& qr = PosPrinter().ConfigQRCode;
  // The module width is doubled on the wire, so a configured 4 goes out as 8. The two-byte length
  // goes low byte first (300 bytes give 2C 01) and must match the data that follows.
  return Bytes({0x1D, 0x6B, 0x51, qr.ErrorLevel(), qr.LarguraModulo() * 2, 0x00, 0x01}) +
         IntToLEStr(static_cast<int64_t>(ACodigo.size()), 2) + ACodigo;
}

AnsiString TVexoEscBematech::ComandoPaginaCodigo(TVexoPosPaginaCodigo APagCodigo) {
  switch (APagCodigo) {
    case pc437: return Bytes({0x1B, 0x74, 3});
    case pc850: return Bytes({0x1B, 0x74, 2});
    case pc860: return Bytes({0x1B, 0x74, 4});
    case pcUTF8: return Bytes({0x1B, 0x74, 8});
    // Any other code page yields no bytes, so the printer keeps the page it had.
    default: return {};
  }
}

AnsiString TVexoEscBematech::ComandoGaveta(int NumGaveta) {
  const TVexoConfigGaveta& g = PosPrinter().ConfigGaveta;
  // Drawer numbers below 2, zero included, take the first command byte. There is one time byte for
  // both settings, so the longer wins: ON 50 and OFF 200 send 200.
  return Bytes({0x1B, NumGaveta < 2 ? 0x76 : 0x80, std::max(g.TempoON, g.TempoOFF)});
}

AnsiString TVexoEscBematech::ComandoInicializa() {
  // The prefix has to come ahead of the sequence the base class builds.
  return Bytes({0x1D, 0xF9, 0x20, 0x00}) + TVexoPosPrinterClass::ComandoInicializa();
}

// Adds flags to AStatus without clearing it. Failures do not reach the caller: a short reply or an
// exception from TxRx ends as stErroLeitura.
void TVexoEscBematech::LerStatus(TVexoPosPrinterStatus& AStatus) {
  try {
    const AnsiString r = PosPrinter().TxRx(Bytes({0x1D, 0xF8, 0x31}), 5, 500);
    // Five bytes are requested but two are enough here, since the flags come from the first two
    // alone.
    if (r.size() < 2) throw EPosPrinterException("Leitura Status, retorno inválido");
    const int b1 = static_cast<uint8_t>(r[0]), b2 = static_cast<uint8_t>(r[1]);
    if (TestBit(b1, 2) || TestBit(b1, 4)) AStatus.Incluir(stImprimindo);
    if (TestBit(b1, 3)) AStatus.Incluir(stOffLine);
    if (TestBit(b2, 1)) AStatus.Incluir(stPoucoPapel);
    if (TestBit(b2, 2) || TestBit(b2, 5)) AStatus.Incluir(stSemPapel);
    // Bits 4 and 7 of the second byte are inverted, reporting an open drawer or cover when clear.
    // A second byte of 0x90 therefore adds no flag, while 0x00 adds both.
    if (!TestBit(b2, 4)) AStatus.Incluir(stGavetaAberta);
    if (TestBit(b2, 6)) AStatus.Incluir(stErro);
    if (!TestBit(b2, 7)) AStatus.Incluir(stTampaAberta);
  } catch (const std::exception&) {
    AStatus.Incluir(stErroLeitura);
  }
}

std::string TVexoEscBematech::LerInfo() {
  TVexoPosPrinter& p = PosPrinter();
  std::string info;
  AdicionarInfoImpressora(info, "Modelo", p.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x00}), 10, 500));
  AdicionarInfoImpressora(info, "Serial", p.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x01}), 0, 500));
  AdicionarInfoImpressora(info, "Firmware", p.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x03}), 3, 500));
  const AnsiString r = p.TxRx(Bytes({0x1D, 0xF8, 0x31}), 5, 500);
  // The third byte of the status reply tells of the cutter, with bit 2 clear giving 1. A shorter
  // reply leaves the line out. Unlike in LerStatus, exceptions here go on to the caller.
  if (r.size() > 2) info += std::string("Guilhotina=") + (TestBit(static_cast<uint8_t>(r[2]), 2) ? "0" : "1") + "\r\n";
  return info;
}

AnsiString TVexoEscBematech::ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) {
  return ComandoImagemModoColuna(*this, RasterStr, AWidth, AHeight, true);
}

AnsiString TVexoEscBematech::ComandoLogo() {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  // With a second key code, both are taken as digit characters of one number: 49 and 50 ('1' and
  // '2') give logo 12, and text that is no number gives 1.
  const int n = l.KeyCode2 != 0
                    ? StrToIntDef(std::string{static_cast<char>(l.KeyCode1), static_cast<char>(l.KeyCode2)}, 1)
                    : KeyCodeUnico(l.KeyCode1);
  // The last byte holds two flags, 1 for width and 2 for height, so both factors above 1 give 3,
  // and a factor of 3 acts like 2.
  return Bytes({0x1C, 0x70, n, (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0)});
}

void TVexoEscBematech::VerificarKeyCodes() {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  // Logos are stored and erased in slot 1 alone, so other key codes are refused before any command
  // is built.
  if (l.KeyCode1 != 1 || l.KeyCode2 != 0) throw EPosPrinterException("Bematech apenas aceitas KeyCode1=1, KeyCode2=0");
}

AnsiString TVexoEscBematech::ComandoGravarLogoRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) {
  VerificarKeyCodes();
  return ComandoGravarLogoLegado(1, RasterStr, AWidth, AHeight);
}

AnsiString TVexoEscBematech::ComandoApagarLogo() {
  VerificarKeyCodes();
  // Erasing is done by overwriting the slot with a 1 by 1 image made of a single zero byte.
  return ComandoGravarLogoLegado(1, Bytes({0x00}), 1, 1);
}

// ============================================================ Elgin

TVexoEscElgin::TVexoEscElgin(TVexoPosPrinter* AOwner) : TVexoEscBematech(AOwner) { ModeloStr = "EscElgin"; }

AnsiString TVexoEscElgin::ComandoGaveta(int NumGaveta) {
  const TVexoConfigGaveta& g = PosPrinter().ConfigGaveta;
  // The drawer number plays no part: the same command goes out for each value.
  return Bytes({0x1B, 0x76, 0x6E, std::max(g.TempoON, g.TempoOFF)});
}

void TVexoEscElgin::LerStatus(TVexoPosPrinterStatus& AStatus) {
  try {
    const AnsiString r = PosPrinter().TxRx(Bytes({0x05}), 1, 500);
    if (r.empty()) throw EPosPrinterException("Leitura Status, retorno inválido");
    const int b = static_cast<uint8_t>(r[0]);
    // Bits 0 and 3 are inverted, so a reply of 0x09 adds no flag and 0x00 adds off-line and open
    // cover.
    if (!TestBit(b, 0)) AStatus.Incluir(stOffLine);
    if (TestBit(b, 1)) AStatus.Incluir(stSemPapel);
    if (TestBit(b, 2)) AStatus.Incluir(stGavetaAberta);
    if (!TestBit(b, 3)) AStatus.Incluir(stTampaAberta);
    if (TestBit(b, 4)) AStatus.Incluir(stPoucoPapel);
  } catch (const std::exception&) {
    AStatus.Incluir(stErroLeitura);
  }
}

AnsiString TVexoEscElgin::ComandoQrCode(const AnsiString& ACodigo) {
  const TVexoConfigQRCode& qr = PosPrinter().ConfigQRCode;
  // Two commands in a row: the first sets module width and type, the second carries the error
  // level as a letter and the data. The data is ended by a zero byte instead of being preceded by
  // a length.
  return Bytes({0x1D, 0x6F, 0x00, qr.LarguraModulo(), 0x00, qr.Tipo()}) +
         Bytes({0x1D, 0x6B, 0x0B, LetraErrorLevelQR(qr.ErrorLevel()), 0x41, 0x2C}) + ACodigo + Bytes({0x00});
}
