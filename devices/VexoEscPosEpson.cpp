/*
 * Builds the byte commands of the ESC/POS printers and decodes their replies. The command methods
 * send nothing themselves: they return bytes made from the component's settings, while LerStatus,
 * LerInfo and LeituraCheque talk to the device through TxRx. The Epson constructor fills the Cmd
 * table and the list of unsupported tags; the derived constructors then change single entries, and
 * overrides replace the commands whose bytes differ. In the Epson class KeyCode2 of ConfigLogo
 * steers logos and pictures: zero selects the older FS commands and column printing, any other
 * value the GS ( L graphics.
 */
#include "devices/VexoEscPosEpson.h"

#include "fiscal/base/VexoImage.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// Keeps the low eight bits only, so 255 is the largest value that goes out unchanged.
AnsiString Chr(int Valor) { return AnsiString(1, static_cast<char>(Valor & 0xFF)); }
// Low byte first, as ESC/POS lengths and positions need it: 300 gives 0x2C 0x01.
AnsiString LE16(int Valor) { return IntToLEStr(Valor, 2); }

// The stored-graphics command (GS ( L, or GS 8 L for long bodies).
AnsiString EmbrulharGraficos(const AnsiString& Corpo) {
  // GS ( L carries its length in two bytes, which ends at 65535. GS 8 L has a four-byte length, so
  // a longer body needs the other prefix.
  if (Corpo.size() > 65535) return Bytes({0x1D, 0x38, 0x4C}) + IntToLEStr(static_cast<int64_t>(Corpo.size()), 4) + Corpo;
  return Bytes({0x1D, 0x28, 0x4C}) + LE16(static_cast<int>(Corpo.size())) + Corpo;
}

}  // namespace

char LetraErrorLevelQR(int ErrorLevel, char ASenao) {
  switch (ErrorLevel) {
    case 1: return 'M';
    case 2: return 'Q';
    case 3: return 'H';
    default: return ASenao;
  }
}

// Both the character '1' (49) and the number 1 give 1, so either form passes the check for
// position 1 in ComandoGravarLogoLegado.
int KeyCodeUnico(uint8_t KeyCode) { return KeyCode >= '0' && KeyCode <= '9' ? KeyCode - '0' : KeyCode; }

// Looks up the GS k type by tag, puts Code 128 data into the form the printer expects, and sends
// width, height and text position ahead of the bars, because they apply to the barcode that
// follows.
AnsiString ComandoCodBarrasEscPos(TVexoPosPrinter& APosPrinter, const std::string& ATag, const AnsiString& ACodigo,
                                  bool ComSubconjuntos) {
  static const struct {
    const char* Tag;
    int Tipo;
  } tipos[] = {{"<upca>", 0x41},    {"<upce>", 0x42},     {"<ean13>", 0x43},    {"<ean8>", 0x44},
               {"<code39>", 0x45},  {"<inter>", 0x46},    {"<codabar>", 0x47},  {"<code93>", 0x48},
               {"<code128>", 0x49}, {"<code128a>", 0x49}, {"<code128b>", 0x49}, {"<code128c>", 0x49},
               {"<msi>", 0x52}};
  int tipo = 0;
  for (const auto& t : tipos)
    if (ATag == t.Tag) tipo = t.Tipo;
  // Type 0 means that no row matched. The code goes back without any command bytes, so it prints
  // as ordinary text.
  if (tipo == 0) return ACodigo;

  AnsiString dados = ACodigo;
  if (tipo == 0x49) {
    if (!ComSubconjuntos) {
      // Plain Code 128: the printer picks the code sets; a subset marker given in the data goes.
      if (StartsStr("{", dados) && dados.size() >= 2) dados.erase(0, 2);
    } else if (!StartsStr("{", dados)) {
      // Example: "12345" becomes "{C", the bytes 12 and 34, then "{B5". Characters other than
      // digits are dropped first, since set C can only hold pairs of digits.
      if (ATag == "<code128c>") {
        // Pairs of digits in code set C; an odd last digit goes in code set
        // B, so that the symbol reads back exactly the digits given.
        const AnsiString digitos = OnlyNumber(dados);
        dados = "{C";
        for (size_t i = 0; i + 1 < digitos.size(); i += 2) dados += Chr(StrToInt(digitos.substr(i, 2)));
        if (digitos.size() % 2) dados += "{B" + digitos.substr(digitos.size() - 1);
      } else {
        // A plain <code128> tag takes set B, like <code128b>. Data that already starts with "{"
        // never gets here, so a set chosen by the caller is kept.
        dados = (ATag == "<code128a>" ? "{A" : "{B") + dados;
      }
    }
  }
  const TVexoECFConfigBarras& cfg = APosPrinter.ConfigBarras;
  // Zero means "not configured" and takes the default, 2 for the width and 50 for the height.
  // Other values are forced into range: a width of 7 becomes 4, a height of 300 becomes 255.
  const int largura = cfg.LarguraLinha == 0 ? 2 : std::clamp(cfg.LarguraLinha, 1, 4);
  const int altura = cfg.Altura == 0 ? 50 : std::clamp(cfg.Altura, 1, 255);
  // The length byte counts the subset markers as well: the "12345" example above sends 7, not 5.
  return Bytes({0x1D, 0x77, largura, 0x1D, 0x68, altura, 0x1D, 0x48, cfg.MostrarCodigo ? 2 : 0, 0x1D, 0x6B, tipo}) +
         Chr(static_cast<int>(dados.size())) + dados;
}

AnsiString ComandoGravarLogoLegado(int KeyCode, const AnsiString& RasterStr, int AWidth, int AHeight) {
  if (KeyCode != 1)
    throw EPosPrinterException("VexoPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
  TAnsiStringList fatias;
  RasterStrToColumnStr(RasterStr, AWidth, fatias, 0);
  AnsiString dados = fatias.Text();
  // Rounds the height up to whole bytes of 8 dots: 20 gives 3, 24 also gives 3.
  const int y = (AHeight + 7) / 8;
  // The printer works out how many data bytes to take from the two sizes sent before them. Short
  // data is therefore filled with zeros, or the bytes that follow would be swallowed as picture;
  // longer data is not cut.
  dados.resize(std::max(dados.size(), static_cast<size_t>(AWidth) * 8 * y), '\0');
  return Bytes({0x1C, 0x71, 0x01}) + LE16(AWidth) + LE16(y) + dados;
}

// Cuts the raster into bands of 3 bytes (24 dots) a column and sends each with its own ESC *
// header. The line spacing is changed for the picture and set back at the end, so both spacing
// commands must stay around the loop.
AnsiString ComandoImagemModoColuna(TVexoPosPrinterClass& AModelo, const AnsiString& RasterStr, int AWidth,
                                   int AHeight, bool PularLinha) {
  TAnsiStringList faixas;
  RasterStrToColumnStr(RasterStr, AWidth, faixas, 3);
  AnsiString cmd = AModelo.ComandoEspacoEntreLinhas(16);
  for (int i = 0; i < faixas.Count(); ++i) {
    // ESC * 33 takes 3 bytes a column: a picture lower than 24 dots gets
    // blank dots below, or the printer would take the next bytes as dots.
    AnsiString faixa = faixas.Items(i);
    // Bytes a column really has in this band: 200 bytes at width 100 give 2, and each column then
    // gets one zero byte, making 300. A width of zero takes 3, which avoids the division and skips
    // the filling.
    const size_t porColuna = AWidth > 0 ? faixa.size() / static_cast<size_t>(AWidth) : 3;
    if (porColuna < 3) {
      AnsiString completa;
      for (size_t c = 0; c < static_cast<size_t>(AWidth); ++c)
        completa += faixa.substr(c * porColuna, porColuna) + AnsiString(3 - porColuna, '\0');
      faixa = completa;
    }
    cmd += Bytes({0x1B, 0x2A, 0x21}) + LE16(AWidth) + faixa;
    if (PularLinha) cmd += "\n";
  }
  // Puts back the spacing configured in the component; without it the text after the picture would
  // keep the picture's spacing.
  return cmd + AModelo.ComandoEspacoEntreLinhas(AModelo.PosPrinter().EspacoEntreLinhas);
}

// ============================================================ Epson

TVexoEscPosEpson::TVexoEscPosEpson(TVexoPosPrinter* AOwner) : TVexoPosPrinterClass(AOwner) {
  // The derived models run this constructor before their own, so a change to an entry here reaches
  // each of them that does not replace it.
  ModeloStr = "EscPosEpson";
  Cmd.Zera = Bytes({0x1B, 0x40});
  Cmd.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
  Cmd.EspacoEntreLinhas = Bytes({0x1B, 0x33});
  Cmd.FonteNormal = Bytes({0x1B, 0x21, 0x00});
  Cmd.FonteA = Bytes({0x1B, 0x4D, 0x00});
  Cmd.FonteB = Bytes({0x1B, 0x4D, 0x01});
  Cmd.LigaNegrito = Bytes({0x1B, 0x45, 0x01});
  Cmd.DesligaNegrito = Bytes({0x1B, 0x45, 0x00});
  // Double width and double height share GS !, whose one byte sets both, so either command alone
  // resets the other. ComandoFonte does not use these entries and sends the whole state with ESC !
  // instead.
  Cmd.LigaExpandido = Bytes({0x1D, 0x21, 0x10});
  Cmd.DesligaExpandido = Bytes({0x1D, 0x21, 0x00});
  Cmd.LigaAlturaDupla = Bytes({0x1D, 0x21, 0x01});
  Cmd.DesligaAlturaDupla = Bytes({0x1D, 0x21, 0x00});
  Cmd.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
  Cmd.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
  Cmd.LigaInvertido = Bytes({0x1D, 0x42, 0x01});
  Cmd.DesligaInvertido = Bytes({0x1D, 0x42, 0x00});
  Cmd.LigaCondensado = Bytes({0x0F});
  Cmd.DesligaCondensado = Bytes({0x12});
  Cmd.AlinhadoEsquerda = Bytes({0x1B, 0x61, 0x00});
  Cmd.AlinhadoCentro = Bytes({0x1B, 0x61, 0x01});
  Cmd.AlinhadoDireita = Bytes({0x1B, 0x61, 0x02});
  Cmd.CorteTotal = Bytes({0x1D, 0x56, 0x00});
  Cmd.CorteParcial = Bytes({0x1D, 0x56, 0x01});
  Cmd.Beep = Bytes({0x1B, 0x28, 0x41, 0x05, 0x00, 0x61, 0x64, 0x01, 0x32, 0x32});
  Cmd.LigaModoPagina = Bytes({0x1B, 0x4C});
  Cmd.DesligaModoPagina = Bytes({0x1B, 0x53});
  Cmd.ImprimePagina = Bytes({0x1B, 0x0C});
  // No italic command is set above, which is why the italic tags are listed. Models that do have
  // italic must clear this list first.
  for (const char* tag : {"<msi>", "<i>", "</i>"}) TagsNaoSuportadas.Add(tag);
}

TVexoPosFonte TVexoEscPosEpson::EstadoFonte(TVexoPosTipoFonte TipoFonte, bool Ligar) const {
  // Works on a copy, so asking for a command leaves the component's own font state as it was.
  TVexoPosFonte estado = PosPrinter().FonteStatus;
  if (Ligar)
    estado.Incluir(TipoFonte);
  else
    estado.Excluir(TipoFonte);
  return estado;
}

// Adds up one bit for each active attribute: bold with double width gives 0x08 + 0x20 = 0x28.
// Italic counts only when the model asks for it.
int TVexoEscPosEpson::ModoImpressao(const TVexoPosFonte& Estado, bool ItalicoNoModo) {
  int n = 0;
  if (Estado.Contem(ftCondensado)) n |= 0x01;
  if (Estado.Contem(ftNegrito)) n |= 0x08;
  if (Estado.Contem(ftAlturaDupla)) n |= 0x10;
  if (Estado.Contem(ftExpandido)) n |= 0x20;
  if (ItalicoNoModo && Estado.Contem(ftItalico)) n |= 0x40;
  if (Estado.Contem(ftSublinhado)) n |= 0x80;
  return n;
}

// ESC ! overwrites all its attributes at once, so the command is built from the full state after
// the change. Switching bold on while underline is active sends 0x88; sending 0x08 alone would end
// the underline. The four types in the first test have no bit in this byte or use their own Cmd
// entry, and go to the base class.
AnsiString TVexoEscPosEpson::ComandoFonte(TVexoPosTipoFonte TipoFonte, bool Ligar) {
  if (TipoFonte == ftNormal || TipoFonte == ftInvertido || TipoFonte == ftItalico || TipoFonte == ftFonteB)
    return TVexoPosPrinterClass::ComandoFonte(TipoFonte, Ligar);
  const TVexoPosFonte estado = EstadoFonte(TipoFonte, Ligar);
  AnsiString cmd = Bytes({0x1B, 0x21, ModoImpressao(estado, false)});
  // Inverse and italic are not part of the byte just sent, so they are sent again after it when
  // active.
  if (estado.Contem(ftInvertido)) cmd += Cmd.LigaInvertido;
  if (estado.Contem(ftItalico)) cmd += Cmd.LigaItalico;
  return cmd;
}

AnsiString TVexoEscPosEpson::ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) {
  return ComandoCodBarrasEscPos(PosPrinter(), ATag, ACodigo);
}

// Sends five GS ( k functions in a fixed order: model, module size, error level, storing the data,
// printing. The settings must come before the print function, and without that last one the symbol
// would only sit in the printer's memory.
AnsiString TVexoEscPosEpson::ComandoQrCode(const AnsiString& ACodigo) {
  const TVexoConfigQRCode& qr = PosPrinter().ConfigQRCode;
  // Type and error level go out as digit characters, so level 2 is sent as '2' (0x32). The stored
  // length is the code plus the three bytes 0x31 0x50 0x30 in front of it: 100 bytes give 103.
  return Bytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, '0' + qr.Tipo(), 0x00}) +
         Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, qr.LarguraModulo()}) +
         Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, '0' + qr.ErrorLevel()}) + Bytes({0x1D, 0x28, 0x6B}) +
         LE16(static_cast<int>(ACodigo.size()) + 3) + Bytes({0x31, 0x50, 0x30}) + ACodigo +
         Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
}

// The numbers are the printer's own table numbers for ESC t, not the code page names. A page
// without a case gives an empty command, so the printer stays on the table it has.
AnsiString TVexoEscPosEpson::ComandoPaginaCodigo(TVexoPosPaginaCodigo APagCodigo) {
  switch (APagCodigo) {
    case pc437: return Bytes({0x1B, 0x74, 0});
    case pc850: return Bytes({0x1B, 0x74, 2});
    case pc852: return Bytes({0x1B, 0x74, 18});
    case pc860: return Bytes({0x1B, 0x74, 3});
    case pc1252: return Bytes({0x1B, 0x74, 16});
    default: return {};
  }
}

AnsiString TVexoEscPosEpson::ComandoGaveta(int NumGaveta) {
  const TVexoConfigGaveta& g = PosPrinter().ConfigGaveta;
  // The printer counts its two drawer outputs from 0: drawer 2 and above go to output 1, anything
  // lower to output 0.
  return Bytes({0x1B, 0x70, NumGaveta >= 2 ? 1 : 0, g.TempoON, g.TempoOFF});
}

AnsiString TVexoEscPosEpson::ComandoConfiguraModoPagina() {
  const TVexoConfigModoPagina& mp = PosPrinter().ConfigModoPagina;
  // Turns the configured direction into the ESC T value, which numbers the directions the other
  // way round: 1 becomes 3 and 3 becomes 1. Direcao is the index, so it must stay between 0 and 3.
  static const int direcoes[] = {0, 3, 2, 1};
  return Bytes({0x1B, 0x54, direcoes[mp.Direcao]}) + ComandoEspacoEntreLinhas(mp.EspacoEntreLinhas) +
         Bytes({0x1B, 0x57}) + LE16(mp.Esquerda) + LE16(mp.Topo) + LE16(mp.Largura) + LE16(mp.Altura);
}

AnsiString TVexoEscPosEpson::ComandoPosicionaModoPagina(TVexoPoint APoint) {
  // Page mode needs two commands for one point: ESC $ for the horizontal position, GS $ for the
  // vertical.
  return Bytes({0x1B, 0x24}) + LE16(APoint.X) + Bytes({0x1D, 0x24}) + LE16(APoint.Y);
}

AnsiString TVexoEscPosEpson::ComandoEsperaCheque(int SegundosEspera) {
  // The wait goes out in tenths of a second in a single byte: 5 seconds give 50, and 25 seconds is
  // the most that fits.
  return Bytes({0x1B, 0x3D, 0x01, 0x1B, 0x66, 0x00, (SegundosEspera * 10) & 0xFF, 0x1B, 0x4A, 0x00});
}

AnsiString TVexoEscPosEpson::ComandoLerCMC7(int SegundosEspera) {
  // The wait setting must come first, as it governs how long the FS a reading at the end waits for
  // the cheque.
  return ComandoEsperaCheque(SegundosEspera) +
         Bytes({0x1C, 0x28, 0x66, 0x08, 0x00, 0x00, 0xFF, 0x01, 0x01, 0x02, 0x01, 0x03, 0x00}) +
         Bytes({0x1C, 0x61, 0x30, 0x01});
}

AnsiString TVexoEscPosEpson::ComandoCarregaCheque(bool LerCMC7, int SegundosEspera) {
  // When the CMC7 line is read first, the wait is sent as 0 and SegundosEspera is not used.
  return (LerCMC7 ? ComandoLerCMC7(0) : ComandoEsperaCheque(SegundosEspera)) +
         Bytes({0x1D, 0x28, 0x47, 0x02, 0x00, 0x30, 0x04, 0x1D, 0x28, 0x47, 0x02, 0x00, 0x54, 0x01});
}

AnsiString TVexoEscPosEpson::ComandoEjetarCheque() {
  // Leaves page mode before ejecting. In models that cleared DesligaModoPagina this part adds no
  // bytes.
  return Bytes({0x10, 0x05, 0x03, 0x18}) + Cmd.DesligaModoPagina + Bytes({0x1C, 0x61, 0x32}) + Cmd.PuloDePagina;
}

// Asks for the result of the last reading and accepts three layouts: "_" plus a status byte, "7*"
// plus a status byte, or bare data starting with "=". Any other reply gives an empty string.
AnsiString TVexoEscPosEpson::LeituraCheque() {
  const AnsiString resposta = PosPrinter().TxRx(Bytes({0x1C, 0x62}), 0, 2000, true);
  AnsiString dados;
  int status = -1;
  if (StartsStr("_", resposta)) {
    if (resposta.size() >= 2) status = static_cast<uint8_t>(resposta[1]);
    // substr raises when its start lies beyond the end, so the start is limited to the size; a
    // reply cut after the header gives empty data.
    dados = resposta.substr(std::min<size_t>(2, resposta.size()));
  } else if (StartsStr("7*", resposta)) {
    if (resposta.size() >= 3) status = static_cast<uint8_t>(resposta[2]);
    dados = resposta.substr(std::min<size_t>(3, resposta.size()));
  } else if (StartsStr("=", resposta)) {
    dados = resposta;
  } else {
    return {};
  }
  // A set bit 5 discards the data. The status stays -1 when the reply had none, and the test is
  // then skipped.
  if (status >= 0 && TestBit(status, 5)) return {};
  // Blanks go first, then everything ahead of the first "=": "ab =12 34=" gives "=1234=". Without
  // a "=" the whole text is returned.
  dados = RemoveString(" ", Trim(dados));
  const size_t igual = dados.find('=');
  return igual == std::string::npos ? dados : dados.substr(igual);
}

// Sends the DLE EOT queries one by one and adds a status for each bit found at the level its table
// row names. It only adds to AStatus and never removes, so what the caller passes in stays.
void TVexoEscPosEpson::LerStatus(TVexoPosPrinterStatus& AStatus) {
  struct TBit {
    int Bit;
    bool Ligado;
    TVexoPosTipoStatus Status;
  };
  struct TConsulta {
    AnsiString Comando;
    std::vector<TBit> Bits;
  };
  // Ligado is the bit level that means the status holds. A first reply of 0x12 has bit 2 clear and
  // reports stGavetaAberta; 0x16 has it set and reports nothing.
  std::vector<TConsulta> consultas = {
      {Bytes({0x10, 0x04, 0x01}), {{2, false, stGavetaAberta}, {3, true, stOffLine}, {5, true, stErro}, {6, true, stImprimindo}}},
      {Bytes({0x10, 0x04, 0x02}), {{2, true, stTampaAberta}, {3, true, stImprimindo}, {5, true, stSemPapel}, {6, true, stErro}}},
  };
  const std::vector<TBit> slip = {{3, true, stAguardandoSlip}, {5, false, stTOF}, {6, false, stBOF}};
  try {
    PosPrinter().Ativar();
    for (const TConsulta& c : consultas) {
      const AnsiString r = PosPrinter().TxRx(c.Comando, 1, 500);
      // An empty reply must not be taken as 0: its clear bit 2 would report stGavetaAberta.
      if (r.empty()) continue;
      const int b = static_cast<uint8_t>(r[0]);
      for (const TBit& bit : c.Bits)
        if (TestBit(b, static_cast<uint8_t>(bit.Bit)) == bit.Ligado) AStatus.Incluir(bit.Status);
    }
    AnsiString r = PosPrinter().TxRx(Bytes({0x10, 0x04, 0x04}), 1, 500);
    if (!r.empty()) {
      const int b = static_cast<uint8_t>(r[0]);
      // The paper sensors each use a pair of bits and both must be set (0x0C for little paper,
      // 0x60 for none), so this query does not fit the one-bit rows above.
      if (TestBit(b, 2) && TestBit(b, 3)) AStatus.Incluir(stPoucoPapel);
      if (TestBit(b, 5) && TestBit(b, 6)) AStatus.Incluir(stSemPapel);
    }
    // The slip queries are sent only when the component reports a cheque unit. In these replies a
    // clear bit 2 means that the station asked about is the active one, and the shared slip rows
    // are then applied to both.
    if (PosPrinter().TemCheque() == 1) {
      for (const auto& [comando, primeiro] : {std::pair{Bytes({0x10, 0x04, 0x05}), stSlip},
                                              std::pair{Bytes({0x10, 0x04, 0x08, 0x01}), stMICR}}) {
        r = PosPrinter().TxRx(comando, 1, 500);
        if (r.empty()) continue;
        const int b = static_cast<uint8_t>(r[0]);
        if (!TestBit(b, 2)) AStatus.Incluir(primeiro);
        for (const TBit& bit : slip)
          if (TestBit(b, static_cast<uint8_t>(bit.Bit)) == bit.Ligado) AStatus.Incluir(bit.Status);
      }
    }
  } catch (const std::exception&) {
    // A failure does not reach the caller. Statuses found before it are kept and stErroLeitura is
    // added to them.
    AStatus.Incluir(stErroLeitura);
  }
}

namespace {

// "key=value" lines, each value trimmed and without a leading "_".
// The Epson family marks its texts with a leading "_".
void AdicionarInfo(std::string& Info, const std::string& Chave, const std::string& Valor) {
  // Trimming comes first so that the "_" is found behind blanks as well: " _ABC " gives "ABC".
  std::string v = Trim(Valor);
  if (StartsStr("_", v)) v.erase(0, 1);
  AdicionarInfoImpressora(Info, Chave, v);
}

}  // namespace

std::string TVexoEscPosEpson::LerInfo() {
  TVexoPosPrinter& p = PosPrinter();
  std::string info;
  AdicionarInfo(info, "Fabricante", p.TxRx(Bytes({0x1D, 0x49, 0x42}), 0, 500, true));
  AdicionarInfo(info, "Firmware", p.TxRx(Bytes({0x1D, 0x49, 0x41}), 0, 500, true));
  AdicionarInfo(info, "Modelo", p.TxRx(Bytes({0x1D, 0x49, 0x43}), 0, 500, true));
  std::string serial;
  try {
    serial = p.TxRx(Bytes({0x1D, 0x49, 0x44}), 0, 500, true);
  } catch (const std::exception&) {
  }
  // A second try with the last argument false, made when the first raised or brought only blanks.
  // If this one brings nothing either, the Serial line is left out.
  if (Trim(serial).empty()) {
    try {
      serial = p.TxRx(Bytes({0x1D, 0x49, 0x44}), 0, 500, false);
    } catch (const std::exception&) {
    }
  }
  if (!Trim(serial).empty()) AdicionarInfo(info, "Serial", serial);
  const AnsiString r = p.TxRx(Bytes({0x1D, 0x49, 0x32}), 1, 500);
  // No reply counts as 0, so the four flags below all read "0".
  const int b = r.empty() ? 0 : static_cast<uint8_t>(r[0]);
  info += std::string("Guilhotina=") + (TestBit(b, 1) ? "1" : "0") + "\r\n";
  info += std::string("Cheque=") + (TestBit(b, 3) ? "1" : "0") + "\r\n";
  info += std::string(" MICR=") + (TestBit(b, 3) ? "1" : "0") + "\r\n";
  info += std::string("Autenticacao=") + (TestBit(b, 6) ? "1" : "0") + "\r\n";
  FInfo = info;
  return info;
}

// Virtual, and called by the logo commands only when KeyCode2 is not zero. An override that
// insists on KeyCode2 0 therefore refuses the two-code commands altogether on those paths.
void TVexoEscPosEpson::VerificarKeyCodes() {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  if (l.KeyCode1 < 32 || l.KeyCode1 > 126) throw EPosPrinterException("KeyCode1 deve estar entre 32 a 126");
  if (l.KeyCode2 < 32 || l.KeyCode2 > 126) throw EPosPrinterException("KeyCode2 deve estar entre 32 a 126");
}

void TVexoEscPosEpson::VerificarKeyCodeUnico() {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  if (l.KeyCode1 != 1 || l.KeyCode2 != 0)
    throw EPosPrinterException(ModeloStr + " apenas aceitas KeyCode1=1, KeyCode2=0");
}

// With two key codes the logo is picked by GS ( L and scaled by the factors as given. With
// KeyCode2 zero it is picked by its number with FS p, which can only double.
AnsiString TVexoEscPosEpson::ComandoLogo() {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  if (l.KeyCode2 != 0) {
    VerificarKeyCodes();
    return Bytes({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, l.KeyCode1, l.KeyCode2, l.FatorX, l.FatorY});
  }
  // Bit 0 doubles the width and bit 1 the height: factors 2 and 1 give 1, factors 3 and 3 give 3.
  return Bytes({0x1C, 0x70, KeyCodeUnico(l.KeyCode1), (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0)});
}

AnsiString TVexoEscPosEpson::ComandoGravarLogoRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  // The older store command raises unless KeyCode1 stands for position 1.
  if (l.KeyCode2 == 0) return ComandoGravarLogoLegado(KeyCodeUnico(l.KeyCode1), RasterStr, AWidth, AHeight);
  VerificarKeyCodes();
  return EmbrulharGraficos("0C0" + Bytes({l.KeyCode1, l.KeyCode2, 0x01}) + LE16(AWidth) + LE16(AHeight) + "1" +
                           RasterStr + Bytes({0x01}));
}

AnsiString TVexoEscPosEpson::ComandoApagarLogo() {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  // Position 1 is emptied by writing a blank picture of size 1 by 1 over it, since FS q stores but
  // has no delete function.
  if (l.KeyCode2 == 0) return ComandoGravarLogoLegado(KeyCodeUnico(l.KeyCode1), Bytes({0x00}), 1, 1);
  VerificarKeyCodes();
  return Bytes({0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, l.KeyCode1, l.KeyCode2});
}

AnsiString TVexoEscPosEpson::ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) {
  if (PosPrinter().ConfigLogo.KeyCode2 == 0) return ComandoImagemModoColuna(*this, RasterStr, AWidth, AHeight, true);
  // Two commands: the first loads the picture into the printer's buffer, the second prints that
  // buffer. Without the second nothing would appear on paper.
  return EmbrulharGraficos("0p0" + Bytes({0x01, 0x01}) + "1" + LE16(AWidth) + LE16(AHeight) + RasterStr) +
         Bytes({0x1D, 0x28, 0x4C, 0x02, 0x00, 0x30, 0x32});
}

// ============================================================ Diebold

TVexoEscDiebold::TVexoEscDiebold(TVexoPosPrinter* AOwner) : TVexoEscPosEpson(AOwner) {
  ModeloStr = "EscDiebold";
  Cmd.DesligaExpandido = Bytes({0x1B, 0x21, 0x00});
  Cmd.LigaItalico = Bytes({0x1B, 0x34});
  Cmd.DesligaItalico = Bytes({0x1B, 0x35});
  // Drops the tags inherited from the Epson constructor, because italic has its commands here.
  // <msi> has to be added again by hand.
  TagsNaoSuportadas.Clear();
  for (const char* tag : {"<msi>", "<code128c>"}) TagsNaoSuportadas.Add(tag);
}

AnsiString TVexoEscDiebold::ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) {
  // False leaves the choice of code sets to the printer and strips a leading marker: "{B123" goes
  // out as "123".
  return ComandoCodBarrasEscPos(PosPrinter(), ATag, ACodigo, false);
}

AnsiString TVexoEscDiebold::ComandoQrCode(const AnsiString& ACodigo) {
  const TVexoConfigQRCode& qr = PosPrinter().ConfigQRCode;
  // The same sequence as in the Epson model but opened by ESC instead of GS, with the alignment in
  // place of the model. Centre and right both send '1'.
  return Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x42, PosPrinter().Alinhamento == alEsquerda ? '0' : '1'}) +
         Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, qr.LarguraModulo()}) +
         Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, '0' + qr.ErrorLevel()}) + Bytes({0x1B, 0x28, 0x6B}) +
         LE16(static_cast<int>(ACodigo.size()) + 3) + Bytes({0x31, 0x50, 0x30}) + ACodigo +
         Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
}

AnsiString TVexoEscDiebold::ComandoLogo() {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  // The two key codes are read as the characters of one number: '0' and '5' give 5, '1' and '2'
  // give 12 and are limited to 9. Text that is not a number gives 0.
  const int n = std::min(StrToIntDef(std::string{static_cast<char>(l.KeyCode1), static_cast<char>(l.KeyCode2)}, 0), 9);
  return Bytes({0x1D, 0x30, 0x39, n});
}

std::string TVexoEscDiebold::LerInfo() { return "Fabricante=Diebold\r\n"; }

// ============================================================ CustomPos

TVexoEscCustomPos::TVexoEscCustomPos(TVexoPosPrinter* AOwner) : TVexoEscPosEpson(AOwner) {
  ModeloStr = "EscCustomPos";
  Cmd.CorteTotal = Bytes({0x1B, 0x69});
  Cmd.CorteParcial = Bytes({0x1B, 0x6D});
  // Emptied entries send nothing. Italic and condensed still work, because ComandoFonte sets them
  // as bits of the ESC ! byte.
  for (AnsiString* c : {&Cmd.Beep, &Cmd.ImprimePagina, &Cmd.LigaModoPagina, &Cmd.DesligaModoPagina, &Cmd.LigaItalico,
                        &Cmd.DesligaItalico, &Cmd.LigaCondensado, &Cmd.DesligaCondensado})
    c->clear();
  TagsNaoSuportadas.Clear();
  for (const char* tag : {"<msi>", "</beep>", "<mp>", "</mp>", "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>",
                          "<mp_topo>", "<mp_largura>", "<mp_altura>", "<mp_espaco>", "</mp_configurar>"})
    TagsNaoSuportadas.Add(tag);
}

AnsiString TVexoEscCustomPos::ComandoFonte(TVexoPosTipoFonte TipoFonte, bool Ligar) {
  if (TipoFonte == ftNormal || TipoFonte == ftInvertido || TipoFonte == ftFonteB)
    return TVexoEscPosEpson::ComandoFonte(TipoFonte, Ligar);
  const TVexoPosFonte estado = EstadoFonte(TipoFonte, Ligar);
  // Italic sits in bit 6 of this model's mode byte, so bold with italic sends 0x48. Only inverse
  // must be sent again afterwards.
  return Bytes({0x1B, 0x21, ModoImpressao(estado, true)}) + (estado.Contem(ftInvertido) ? Cmd.LigaInvertido : AnsiString());
}

AnsiString TVexoEscCustomPos::ComandoQrCode(const AnsiString& ACodigo) {
  const TVexoConfigQRCode& qr = PosPrinter().ConfigQRCode;
  // Unlike the Epson command, type and error level are plain numbers here (level 2 is 0x02, not
  // '2'), type 2 becomes 0 and any other type 1, and the module is at least 2 wide.
  return Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x41, qr.Tipo() == 2 ? 0 : 1}) +
         Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x42, std::max(qr.LarguraModulo(), 2)}) +
         Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, qr.ErrorLevel()}) + Bytes({0x1D, 0x28, 0x6B}) +
         LE16(static_cast<int>(ACodigo.size()) + 3) + Bytes({0x31, 0x50, 0x31}) + ACodigo +
         Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x31});
}

AnsiString TVexoEscCustomPos::ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) {
  // Prints in columns whatever KeyCode2 holds.
  return ComandoImagemModoColuna(*this, RasterStr, AWidth, AHeight, true);
}

// Only storing and deleting raise; printing a stored logo still goes through the inherited
// ComandoLogo.
AnsiString TVexoEscCustomPos::ComandoGravarLogoRasterStr(const AnsiString&, int, int) {
  throw EPosPrinterException("Comando GravarLogoRasterStr ainda não suportado na CustomPos");
}

AnsiString TVexoEscCustomPos::ComandoApagarLogo() {
  throw EPosPrinterException("Comando ApagarLogo ainda não suportado na CustomPos");
}

void TVexoEscCustomPos::VerificarKeyCodes() {
  const TVexoConfigLogo& l = PosPrinter().ConfigLogo;
  if (l.KeyCode1 != 1 || l.KeyCode2 != 0) throw EPosPrinterException("Custom apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string TVexoEscCustomPos::LerInfo() {
  TVexoPosPrinter& p = PosPrinter();
  std::string info = "Fabricante=CUSTOM\r\n";
  AdicionarInfo(info, "Firmware", p.TxRx(Bytes({0x1D, 0x49, 0x03}), 4, 500));
  AnsiString resposta = p.TxRx(Bytes({0x1D, 0x49, 0x01}), 1, 500);
  // -1 marks a missing reply and cannot be mistaken for 0xFF, which is a real identifier below.
  const int b = resposta.empty() ? -1 : static_cast<uint8_t>(resposta[0]);
  std::string modelo;
  // These identifiers are shared by several models, so a second query tells them apart.
  if (b == 0x8E || b == 0xFF) {
    resposta = p.TxRx(Bytes({0x1D, 0x49, 0xFF}), 2, 500);
    if (resposta == Bytes({0x02, 0x0A})) modelo = "K3";
    else if (resposta == Bytes({0x02, 0x29})) modelo = "Q3X";
    else if (resposta == Bytes({0x02, 0x4F})) modelo = "Q3X ETH";
  } else if (b == '_' || b == 'e') {
    resposta = p.TxRx(Bytes({0x1D, 0x49, 0x05}), 1, 500);
    if (resposta == Bytes({0xBC})) modelo = "KUBE II";
    else if (resposta == Bytes({0xA6})) modelo = "KUBE II ETH";
  }
  // Falls back to the last reply received, the second one if it was asked for, in printable form.
  // An unknown printer thus still shows its identifier.
  if (modelo.empty()) modelo = TranslateUnprintable(resposta);
  AdicionarInfo(info, "Modelo", modelo);
  const AnsiString g = p.TxRx(Bytes({0x1D, 0x49, 0x02}), 1, 500);
  info += std::string("Guilhotina=") + (!g.empty() && TestBit(static_cast<uint8_t>(g[0]), 1) ? "1" : "0") + "\r\n";
  return info;
}

// ============================================================ PosStar, ZJiang, GPrinter, Datecs

TVexoEscPosStar::TVexoEscPosStar(TVexoPosPrinter* AOwner) : TVexoEscPosEpson(AOwner) {
  ModeloStr = "EscPosStar";
  Cmd.Beep = Bytes({0x1B, 0x1D, 0x07, 0x01, 0x02, 0x05});
}

AnsiString TVexoEscPosStar::ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) {
  // False sends the bands one after the other with no line feed between them.
  return ComandoImagemModoColuna(*this, RasterStr, AWidth, AHeight, false);
}

TVexoEscZJiang::TVexoEscZJiang(TVexoPosPrinter* AOwner) : TVexoEscPosEpson(AOwner) {
  ModeloStr = "EscZJiang";
  // These are the bytes of the inherited partial cut, so both cut tags do the same on this model.
  Cmd.CorteTotal = Bytes({0x1D, 0x56, 0x01});
  Cmd.Beep = Bytes({0x1B, 0x42, 0x01, 0x03});
  Cmd.LigaModoPagina.clear();
  Cmd.DesligaModoPagina.clear();
  Cmd.ImprimePagina.clear();
  // The inherited list is not cleared here, so <msi> and the italic tags stay unsupported along
  // with page mode.
  for (const char* tag : {"<mp>", "</mp>", "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>", "<mp_topo>",
                          "<mp_largura>", "<mp_altura>", "<mp_espaco>", "</mp_configurar>"})
    TagsNaoSuportadas.Add(tag);
}

AnsiString TVexoEscZJiang::ComandoQrCode(const AnsiString& ACodigo) {
  const TVexoConfigQRCode& qr = PosPrinter().ConfigQRCode;
  // The error level goes out as a letter (0 gives 'L') and the module is limited to 8. The length
  // is that of the code alone, without the 3 extra bytes GS ( k needs.
  return Bytes({0x1B, 0x5A, 0x00, LetraErrorLevelQR(qr.ErrorLevel()), std::min(8, qr.LarguraModulo())}) +
         LE16(static_cast<int>(ACodigo.size())) + ACodigo;
}

TVexoEscGPrinter::TVexoEscGPrinter(TVexoPosPrinter* AOwner) : TVexoEscPosEpson(AOwner) {
  ModeloStr = "EscGPrinter";
  Cmd.Beep = Bytes({0x1B, 0x42, 0x01, 0x03});
}

TVexoEscDatecs::TVexoEscDatecs(TVexoPosPrinter* AOwner) : TVexoEscPosEpson(AOwner) {
  ModeloStr = "EscDatecs";
  Cmd.Beep = Bytes({0x07});
}

AnsiString TVexoEscDatecs::ComandoQrCode(const AnsiString& ACodigo) {
  const TVexoConfigQRCode& qr = PosPrinter().ConfigQRCode;
  // Error levels count from 1 here, so 0 to 3 become 1 to 4. The module is limited to 14, and the
  // length covers the code alone.
  return Bytes({0x1D, 0x53, 0x00, 0x1D, 0x51, 0x06, std::min(14, qr.LarguraModulo()), qr.ErrorLevel() + 1}) +
         LE16(static_cast<int>(ACodigo.size())) + ACodigo;
}

std::string TVexoEscDatecs::LerInfo() {
  TVexoPosPrinter& p = PosPrinter();
  std::string info = "Fabricante=Datecs\r\n";
  const AnsiString r = p.TxRx(Bytes({0x1B, 0x5A}), 0, 800);
  // One reply holds both items: 22 characters of model, then 3 of firmware. The size test keeps
  // substr from raising on a shorter reply.
  AdicionarInfo(info, "Firmware", r.size() > 22 ? r.substr(22, 3) : std::string());
  AdicionarInfo(info, "Modelo", r.substr(0, 22));
  std::string serial;
  try {
    serial = p.TxRx(Bytes({0x1B, 0x4E}), 0, 500);
  } catch (const std::exception&) {
  }
  AdicionarInfo(info, "Serial", serial);
  return info + "Guilhotina=0\r\n";
}
