/*
 * Builds the commands of another printer model and adapts them to the connected unit. Configurar
 * asks the printer for its data through LerInfo, sets the column count and condensed ratio from
 * the answer, and sends a matching configuration command. It records success in FConfigurado,
 * which ComandoInicializa reads to decide whether it must supply a configuration itself, so
 * Configurar should come first where the port allows it. The other Comando methods turn the
 * current settings into bytes, and LerStatus combines two status queries.
 */
#include "devices/VexoEscDaruma.h"

#include "devices/VexoEscPosEpson.h"
#include "fiscal/base/VexoUtil.h"

TVexoEscDaruma::TVexoEscDaruma(TVexoPosPrinter* AOwner) : TVexoPosPrinterClass(AOwner) {
  ModeloStr = "EscDaruma";
  // Starting value for the older models; Configurar replaces it once the model is known.
  RazaoColunaFonte.Condensada = 0.8421;
  Cmd.Zera = Bytes({0x1B, 0x40});
  Cmd.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
  Cmd.EspacoEntreLinhas = Bytes({0x1B, 0x33});
  Cmd.FonteNormal = Bytes({0x1B, 0x21, 0x00, 0x12});
  Cmd.FonteA = Bytes({0x14});
  Cmd.FonteB = Bytes({0x1B, 0x0F});
  Cmd.LigaNegrito = Bytes({0x1B, 0x45});
  Cmd.DesligaNegrito = Bytes({0x1B, 0x46});
  Cmd.LigaExpandido = Bytes({0x1B, 0x57, 0x01});
  Cmd.DesligaExpandido = Bytes({0x1B, 0x57, 0x00});
  Cmd.LigaAlturaDupla = Bytes({0x1B, 0x77, 0x01});
  Cmd.DesligaAlturaDupla = Bytes({0x1B, 0x77, 0x00});
  Cmd.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
  Cmd.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
  Cmd.LigaItalico = Bytes({0x1B, 0x34, 0x01});
  Cmd.DesligaItalico = Bytes({0x1B, 0x34, 0x00});
  Cmd.LigaCondensado = Bytes({0x1B, 0x0F});
  Cmd.DesligaCondensado = Bytes({0x12});
  Cmd.AlinhadoEsquerda = Bytes({0x1B, 0x6A, 0x00});
  Cmd.AlinhadoCentro = Bytes({0x1B, 0x6A, 0x01});
  Cmd.AlinhadoDireita = Bytes({0x1B, 0x6A, 0x02});
  Cmd.CorteTotal = Bytes({0x1B, 0x6D});
  // Both cuts send the same bytes, so asking for a partial cut gives the same result as a total
  // one.
  Cmd.CorteParcial = Bytes({0x1B, 0x6D});
  Cmd.Beep = Bytes({0x07});
  for (const char* tag : {"<code128c>", "<mp>"}) TagsNaoSuportadas.Add(tag);
}

AnsiString TVexoEscDaruma::ComandoConfiguracao(char Caracter) {
  // The field is 40 characters long and the given one sits in position 31; the counts of 30 and 9
  // must be kept for it to land there.
  return Bytes({0x1B, 0xC6}) + std::string(30, 'X') + Caracter + std::string(9, 'X');
}

void TVexoEscDaruma::Configurar() {
  // Cleared first, so an early return or an exception leaves it false and ComandoInicializa sends
  // the configuration.
  FConfigurado = false;
  TVexoDevice& d = PosPrinter().Device();
  if (!d.IsSerialPort() && !d.IsTCPPort() && !d.IsDLLPort()) return;
  TStringList info;
  info.SetText(LerInfo());
  PosPrinter().ColunasFonteNormal = StrToIntDef(info.Values("Colunas"), PosPrinter().ColunasFonteNormal);
  // A missing or non-numeric model counts as 0 and so as an old one; 20001 is the first that takes
  // the 0.75 ratio and '0'.
  const bool antigo = StrToIntDef(info.Values("Modelo"), 0) < 20001;
  RazaoColunaFonte.Condensada = antigo ? 0.8421 : 0.75;
  d.EnviaString(ComandoConfiguracao(antigo ? '1' : '0'));
  // Set only once the command has gone out without an exception.
  FConfigurado = true;
}

AnsiString TVexoEscDaruma::ComandoInicializa() {
  return (FConfigurado ? AnsiString() : ComandoConfiguracao('1')) + TVexoPosPrinterClass::ComandoInicializa();
}

AnsiString TVexoEscDaruma::ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) {
  static const struct {
    const char* Tag;
    int Tipo;
  } tipos[] = {{"<ean13>", 1},    {"<ean8>", 2},      {"<std>", 3},       {"<inter>", 4},  {"<code128>", 5},
               {"<code128a>", 5}, {"<code128b>", 5},  {"<code128c>", 5}, {"<code39>", 6}, {"<code93>", 7},
               {"<upca>", 8},     {"<codabar>", 9},   {"<msi>", 10},     {"<code11>", 11}};
  int tipo = 0;
  for (const auto& t : tipos)
    if (ATag == t.Tag) tipo = t.Tipo;
  // An unknown tag returns the code as plain text, without bar code bytes.
  if (tipo == 0) return ACodigo;
  const TVexoECFConfigBarras& cfg = PosPrinter().ConfigBarras;
  // Zero means the default, and other values are brought into range: a width of 1 becomes 2 and 9
  // becomes 5, while a height of 30 becomes 50 and 255 becomes 200.
  const int largura = cfg.LarguraLinha == 0 ? 2 : std::clamp(cfg.LarguraLinha, 2, 5);
  const int altura = cfg.Altura == 0 ? 50 : std::clamp(cfg.Altura, 50, 200);
  return Bytes({0x1B, 0x62, tipo, largura, altura, cfg.MostrarCodigo ? 1 : 0}) + ACodigo + Bytes({0x00});
}

AnsiString TVexoEscDaruma::ComandoQrCode(const AnsiString& ACodigo) {
  TVexoConfigQRCode& qr = PosPrinter().ConfigQRCode;
  const int largura = qr.LarguraModulo() == 0 ? 5 : std::clamp(qr.LarguraModulo(), 3, 7);
  char nivel = LetraErrorLevelQR(qr.ErrorLevel(), '\0');
  if (ACodigo.size() > 256) {
    // Long codes need a wider module and at least level M to be read.
    if (qr.LarguraModulo() < 4) qr.SetLarguraModulo(4);
    if (nivel == '\0') nivel = 'M';
  }
  // The length also counts the width and level bytes, hence the 2 added: a code of 10 bytes sends
  // 0C 00.
  return Bytes({0x1B, 0x81}) + IntToLEStr(static_cast<int64_t>(ACodigo.size()) + 2, 2) +
         Bytes({largura, nivel}) + ACodigo;
}

void TVexoEscDaruma::LerStatus(TVexoPosPrinterStatus& AStatus) {
  try {
    AnsiString r = PosPrinter().TxRx(Bytes({0x05}), 1, 500);
    if (r.empty()) throw EPosPrinterException("Leitura Status, retorno inválido");
    int b = static_cast<uint8_t>(r[0]);
    if (TestBit(b, 0)) AStatus.Incluir(stImprimindo);
    if (TestBit(b, 3)) AStatus.Incluir(stErro);
    // Bit 4 is inverted in this reply and in the second one, so 0x10 in both adds no flag.
    if (!TestBit(b, 4)) AStatus.Incluir(stOffLine);
    if (TestBit(b, 5)) AStatus.Incluir(stSemPapel);
    if (TestBit(b, 7)) AStatus.Incluir(stTampaAberta);
    r = PosPrinter().TxRx(Bytes({0x1D, 0x05}), 1, 500);
    // A failure here keeps the flags of the first reply and adds stErroLeitura to them.
    if (r.empty()) throw EPosPrinterException("Leitura Status, retorno inválido");
    b = static_cast<uint8_t>(r[0]);
    if (TestBit(b, 0)) AStatus.Incluir(stPoucoPapel);
    if (TestBit(b, 1)) AStatus.Incluir(stSemPapel);
    if (TestBit(b, 3)) AStatus.Incluir(stOffLine);
    if (!TestBit(b, 4)) AStatus.Incluir(stTampaAberta);
    if (TestBit(b, 6)) AStatus.Incluir(stErro);
    if (TestBit(b, 7)) AStatus.Incluir(stGavetaAberta);
  } catch (const std::exception&) {
    AStatus.Incluir(stErroLeitura);
  }
}

std::string TVexoEscDaruma::LerInfo() {
  TVexoPosPrinter& p = PosPrinter();
  const auto ler = [&p](int Comando) {
    const AnsiString r = p.TxRx(Bytes({0x1B, Comando}), 13, 500, true);
    // Drops the leading character of the reply. The empty test is needed because substr(1) throws
    // on an empty string.
    return r.empty() ? r : r.substr(1);
  };
  std::string info = "Fabricante=Daruma\r\n";
  AdicionarInfoImpressora(info, "Firmware", ler(0xC7));
  AdicionarInfoImpressora(info, "Modelo", ler(0xC3));
  const std::string r = ler(0xE5);
  // Positions count from 1 after that leading character is dropped; one past the end gives an
  // empty string instead of an exception.
  const auto caracter = [&r](size_t Posicao) { return r.size() >= Posicao ? r.substr(Posicao - 1, 1) : std::string(); };
  AdicionarInfoImpressora(info, "Guilhotina", caracter(9));
  const std::string colunas = caracter(12);
  // A missing or unexpected character gives 48, so Configurar receives a usable column count even
  // from a short reply.
  info += "Colunas=" + std::string(colunas == "2" ? "34" : colunas == "1" ? "52" : "48") + "\r\n";
  AdicionarInfoImpressora(info, "CodPage", caracter(40));
  return info;
}
