/*
 * Turns text with formatting tags into the bytes of the selected printer model and sends them to
 * the device. Imprimir joins the buffered lines with its own text, converts code page and line
 * breaks, and has FTagProcessor call back into TraduzirTag and TraduzirTagBloco, which ask the
 * model in FPosPrinter first and fall back on the defaults here. EnviarStringDevice then opens the
 * port if needed, puts the initialization command in front when Inicializada is false, and writes.
 * FonteStatus, Alinhamento and ModoPagina follow the tags as they are translated, so column widths
 * depend on the tags that came before.
 */
#include "devices/VexoPosPrinter.h"

#include <cmath>
#include <sstream>

#include "devices/VexoCMC7.h"
#include "devices/VexoEscBematech.h"
#include "devices/VexoEscDaruma.h"
#include "devices/VexoEscEpsonP2.h"
#include "devices/VexoEscPosEpson.h"
#include "devices/VexoExtenso.h"
#include "devices/VexoPosPrinterHook.h"
#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoConsts.h"
#include "fiscal/base/VexoImage.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"

// ============================================================ names and small types

std::string PosPrinterModeloToStr(TVexoPosPrinterModelo AValue) {
  // Indexed directly by the enum value, so the names must stay in the order of
  // TVexoPosPrinterModelo, and a new model needs its name at the same position.
  static const char* const nomes[] = {"ppTexto",     "ppEscPosEpson", "ppEscBematech", "ppEscDaruma", "ppEscVox",
                                      "ppEscDiebold", "ppEscEpsonP2", "ppCustomPos",   "ppEscPosStar", "ppEscZJiang",
                                      "ppEscGPrinter", "ppEscDatecs", "ppExterno"};
  return nomes[AValue];
}

std::string PosTipoStatusToStr(TVexoPosTipoStatus AValue) {
  // Same rule as for the model names: position in this table is the numeric value of the status.
  static const char* const nomes[] = {"stErro",        "stApenasEscrita", "stPoucoPapel", "stSemPapel",
                                      "stGavetaAberta", "stImprimindo",   "stOffLine",    "stTampaAberta",
                                      "stErroLeitura", "stSlip",          "stMICR",       "stAguardandoSlip",
                                      "stTOF",         "stBOF"};
  return nomes[AValue];
}

// Each value becomes one byte, so a 0 in the list is kept as a real zero byte instead of ending
// the string as it would in a C literal.
AnsiString Bytes(std::initializer_list<int> AValores) {
  AnsiString s;
  for (int v : AValores) s += static_cast<char>(v);
  return s;
}

// Out of range values are moved to the nearest limit rather than refused: an error level of 7
// becomes 3, a module width of 0 becomes 1.
void TVexoConfigQRCode::SetErrorLevel(int AValue) { FErrorLevel = std::clamp(AValue, 0, 3); }
void TVexoConfigQRCode::SetLarguraModulo(int AValue) { FLarguraModulo = std::clamp(AValue, 1, 16); }
void TVexoConfigQRCode::SetTipo(int AValue) { FTipo = std::clamp(AValue, 1, 2); }

// The notification runs after the line is stored. In the printer it leads to VerificarBuffer,
// which may print and clear the list, so the returned index may no longer refer to a line.
int TVexoPosBuffer::Add(const std::string& s) {
  const int indice = TStringList::Add(s);
  if (FOnChange) FOnChange();
  return indice;
}

namespace {

std::string HoraLog() { return FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Now()); }

const std::string cHifens(80, '-');

// Settings read from a block's content: an integer, a byte (its low byte)
// or a Boolean (a number, or true/false); other texts keep the value.
template <class T>
void LerInteiro(const AnsiString& Conteudo, T& Valor) {
  int v;
  if (TryStrToInt(Trim(Conteudo), v)) Valor = static_cast<T>(v);
}

void LerByte(const AnsiString& Conteudo, uint8_t& Valor) {
  int v;
  // Larger numbers wrap instead of being refused: 300 is stored as 44.
  if (TryStrToInt(Trim(Conteudo), v)) Valor = static_cast<uint8_t>(v & 0xFF);
}

bool LerBooleano(const AnsiString& Conteudo, bool Atual) {
  const std::string t = Trim(Conteudo);
  int v;
  // Numbers are tried before the words, and every number other than zero counts as true, negative
  // ones included.
  if (TryStrToInt(t, v)) return v != 0;
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  return Atual;
}

// The comparison is exact, case included, so a tag in the list must be spelled as the tag
// processor delivers it.
bool NaLista(const TStringList& Lista, const std::string& Texto) {
  for (const std::string& s : Lista)
    if (s == Texto) return true;
  return false;
}

}  // namespace

// "10, 20" gives X 10 and Y 20; "15" without a comma gives X 15 and Y 0. A part that is not a
// number becomes 0.
TVexoPoint StrToPoint(const std::string& AValue) {
  const size_t virgula = AValue.find(',');
  TVexoPoint p;
  p.X = StrToIntDef(Trim(AValue.substr(0, virgula)), 0);
  p.Y = virgula == std::string::npos ? 0 : StrToIntDef(Trim(AValue.substr(virgula + 1)), 0);
  return p;
}

// ============================================================ component

TVexoPosPrinter::TVexoPosPrinter(TVexoComponent* AOwner)
    : TVexoComponent(AOwner), Buffer([this] { VerificarBuffer(); }), FDevice(std::make_unique<TVexoDevice>(this)) {
  FDevice->Name = "VexoDevice";
  // A plain model is in place from the start, so FPosPrinter can be used before a model is chosen.
  // Its ratios of 1.0 give condensed and expanded text the same number of columns as normal text.
  FModeloProprio = std::make_unique<TVexoPosPrinterClass>(this);
  FModeloProprio->RazaoColunaFonte = {1.0, 1.0};
  FPosPrinter = FModeloProprio.get();

  // The last argument separates single tags from blocks. Single tags go to TraduzirTag, while
  // blocks reach TraduzirTagBloco together with their content.
  FTagProcessor.AddTags(cTAGS_CARACTER, cTAGS_CARACTER_HELP, false);
  FTagProcessor.AddTags(CTAGS_TIPOFONTE, CTAGS_TIPOFONTE_HELP, false);
  FTagProcessor.AddTags(cTAGS_LINHAS, cTAGS_LINHAS_HELP, false);
  FTagProcessor.AddTags(cTAGS_FUNCOES, cTAGS_FUNCOES_HELP, false);
  FTagProcessor.AddTags(cTAGS_ALINHAMENTO, cTAGS_ALINHAMENTO_HELP, true);
  FTagProcessor.AddTags(cTAGS_BARRAS, cTAGS_BARRAS_HELP, true);
  // Bloco is set row by row because this group mixes both kinds. A leading slash does not mark a
  // closing tag here: "</mp_configurar>" stands alone, and "<mp>" and "</mp>" are two single tags,
  // not the ends of one block.
  const struct {
    const char* Nome;
    bool Bloco;
    const char* Ajuda;
  } tabela7[] = {
      {"<abre_gaveta>", true, "Abertura de Gaveta Específica (1 ou 2)"},
      {"<barra_mostrar>", true, "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM"},
      {"<barra_largura>", true, "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)"},
      {"<barra_altura>", true, "Configura a Altura do Cod.Barras: 0 a 255. (0=default)"},
      {"<qrcode>", true, "Imprime QRCode de acordo com \"ConfigQRCode\""},
      {"<qrcode_tipo>", true, "Configura o Tipo de QRCode: 1,2"},
      {"<qrcode_largura>", true, "Configura a Largura do QRCode: 1 a 16"},
      {"<qrcode_error>", true, "Configura o Error Level do QRCode: 0 a 3"},
      {"<bmp>", true,
       "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou AscII Art (0 e 1)"},
      {"<mp>", false, "Liga Modo de Impressão em Página (em memória)"},
      {"</mp>", false, "Desliga Modo de Impressão Página (em memória)"},
      {"</mp_imprimir>", false, "Comanda a Impressão da Página na memória"},
      {"<mp_direcao>", true,
       "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo"},
      {"<mp_esquerda>", true, "Posição Inicial Horizontal Modo Página (Esquerda)"},
      {"<mp_topo>", true, "Posição Inicial Vertical Modo Página (Topo)"},
      {"<mp_largura>", true, "Largura da Região no Modo Página"},
      {"<mp_altura>", true, "Altura da Região no Modo Página"},
      {"<mp_espaco>", true, "Espaço entre Linhas na Região no Modo Página"},
      {"</mp_configurar>", false, "Envia a configuração de Coordenadas da Região e direção do Modo Página"},
      {"<mp_pos>", true, "Define Posição X,Y no Modo Página"},
      {"<logo_imprimir>", true, "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)"},
      {"<logo_kc1>", true, "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48"},
      {"<logo_kc2>", true, "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49"},
      {"<logo_fatorx>", true, "Configura o aumento Horizonal do Logo, de 1 a 4"},
      {"<logo_fatory>", true, "Configura o aumento Vertical do Logo, de 1 a 4"},
      {"<ignorar_tags>", true, "Ignora todas as Tags contidas no Bloco"},
  };
  for (const auto& t : tabela7) FTagProcessor.AddTags({t.Nome}, {t.Ajuda}, t.Bloco);
  FTagProcessor.OnTraduzirTag = [this](const std::string& tag, AnsiString& traduzida) { TraduzirTag(tag, traduzida); };
  FTagProcessor.OnTraduzirTagBloco = [this](const std::string& tag, const AnsiString& conteudo, AnsiString& traduzido) {
    TraduzirTagBloco(tag, conteudo, traduzido);
  };
  // FPosPrinter is read at the time of the call, so the handler follows a later change of model
  // without being set again.
  FTagProcessor.OnAdicionarBlocoResposta = [this](const AnsiString& pedaco) {
    FPosPrinter->AdicionarBlocoResposta(pedaco);
  };
}

// An exception leaving a destructor would end the program, so a port that fails to close is
// ignored here and the hook is still released.
TVexoPosPrinter::~TVexoPosPrinter() {
  try {
    Desativar();
  } catch (...) {
  }
  LiberarHook();
}

void TVexoPosPrinter::SetAtivo(bool AValue) {
  if (AValue == FAtivo) return;
  if (AValue)
    Ativar();
  else
    Desativar();
}

void TVexoPosPrinter::Ativar() {
  if (FAtivo) return;
  std::string bloco = "\r\n" + cHifens + "\r\nATIVAR - " + HoraLog() + "\r\n  - Modelo.: " + FPosPrinter->ModeloStr +
                      "\r\n  - TimeOut: " + IntToStr(FDevice->GetTimeOut()) + "\r\n  - Porta..: " + FDevice->Porta() +
                      "\r\n  - Tipo...: " + DeviceTypeToStr(FDevice->DeviceType()).substr(2);
  if (FDevice->IsSerialPort()) bloco += "\r\n  - Params.: " + FDevice->DeviceToString(false);
  GravarLog(bloco + "\r\n" + cHifens + "\r\n");

  // The hook has to exist before the USB detection and the opening of the device that follow.
  DetectarECriarHook();
  TVexoUSBHardwareType tipo = htPOSPrinter;
  int protocolo = 0;
  FDevice->DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
  // The test relies on the order of the enum: every type placed after htPOSPrinter is refused,
  // before the port is opened.
  if (tipo > htPOSPrinter) throw EPosPrinterException("Porta: " + FDevice->Porta() + " não está conectada a uma Impressora");
  // A positive protocol number is used as the model number and replaces the model chosen by the
  // caller; 0 keeps that choice. FAtivo is still false here, so SetModelo does not try to
  // deactivate.
  if (protocolo > 0) SetModelo(static_cast<TVexoPosPrinterModelo>(protocolo));

  FDevice->Ativar();
  // Set before Configurar, so code reached from the model finds the component active and does not
  // start a second activation.
  FAtivo = true;
  FPosPrinter->Configurar();
  // Makes EnviarStringDevice put the initialization command in front of the first data sent on
  // this connection.
  Inicializada = false;
  LimparCapacidades();
}

void TVexoPosPrinter::Desativar() {
  if (!FAtivo) return;
  GravarLog("\r\n" + cHifens + "\r\nDESATIVAR - " + HoraLog() + "\r\n" + cHifens + "\r\n");
  FDevice->Desativar();
  FAtivo = false;
  Inicializada = false;
  LimparCapacidades();
}

// Runs on activation and deactivation alike, so what was recorded for one connection does not
// carry over to the next printer.
void TVexoPosPrinter::LimparCapacidades() { FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -2; }

void TVexoPosPrinter::SetModelo(TVexoPosPrinterModelo AValue) {
  if (AValue == FModelo) return;
  // A change of model closes the connection, and the caller has to activate again. Choosing the
  // current model returns above and leaves the connection open.
  if (FAtivo) Desativar();
  GravarLog("SetModelo(" + PosPrinterModeloToStr(AValue) + ")");
  // Thrown before FPosPrinter is touched, so the previous model stays selected.
  if (AValue == ppExterno && !FModeloExterno) throw EPosPrinterException("Nenhum Modelo Externo atribuído");
  // Leaving the external model puts back the saved send handler. The test must come before
  // FPosPrinter is cleared, since it is how the external model is recognized.
  if (FPosPrinter == FModeloExterno) OnEnviarStringDevice = FOnEnviarStringDeviceSalvo;
  // FPosPrinter does not own the object it points to, so it is cleared before the owned model is
  // destroyed.
  FPosPrinter = nullptr;
  FModeloProprio.reset();
  switch (AValue) {
    case ppEscPosEpson: FModeloProprio = std::make_unique<TVexoEscPosEpson>(this); break;
    case ppEscBematech: FModeloProprio = std::make_unique<TVexoEscBematech>(this); break;
    case ppEscDaruma: FModeloProprio = std::make_unique<TVexoEscDaruma>(this); break;
    case ppEscVox: FModeloProprio = std::make_unique<TVexoEscElgin>(this); break;
    case ppEscDiebold: FModeloProprio = std::make_unique<TVexoEscDiebold>(this); break;
    case ppEscEpsonP2: FModeloProprio = std::make_unique<TVexoEscEpsonP2>(this); break;
    case ppCustomPos: FModeloProprio = std::make_unique<TVexoEscCustomPos>(this); break;
    case ppEscPosStar: FModeloProprio = std::make_unique<TVexoEscPosStar>(this); break;
    case ppEscZJiang: FModeloProprio = std::make_unique<TVexoEscZJiang>(this); break;
    case ppEscGPrinter: FModeloProprio = std::make_unique<TVexoEscGPrinter>(this); break;
    case ppEscDatecs: FModeloProprio = std::make_unique<TVexoEscDatecs>(this); break;
    // Nothing is created for the external model: the object given to SetModeloExterno is selected
    // below.
    case ppExterno: break;
    default:
      // ppTexto has no case of its own and ends here, with the same plain model as in the
      // constructor.
      FModeloProprio = std::make_unique<TVexoPosPrinterClass>(this);
      FModeloProprio->RazaoColunaFonte = {1.0, 1.0};
      break;
  }
  FPosPrinter = AValue == ppExterno ? FModeloExterno : FModeloProprio.get();
  FModelo = AValue;
}

void TVexoPosPrinter::SetModeloExterno(TVexoPosPrinterClass* AValue) {
  if (AValue && AValue == FModeloExterno) return;
  GravarLog("SetModeloExterno()");
  // A null pointer means going back to plain text, by way of SetModelo so that the connection and
  // the saved handler are dealt with there.
  if (!AValue) {
    SetModelo(ppTexto);
    return;
  }
  FModeloProprio.reset();
  // Only the pointer is kept, so the object must outlive its use here. It is remembered after a
  // switch to another model, which lets SetModelo(ppExterno) return to it.
  FModeloExterno = AValue;
  FPosPrinter = AValue;
  FModelo = ppExterno;
  FPosPrinter->Configurar();
}

// ============================================================ printing

void TVexoPosPrinter::Imprimir(const AnsiString& AString, bool PulaLinha, bool DecodificarTags, bool CodificarPagina,
                               int Copias) {
  AnsiString trabalho;
  {
    // The buffer is emptied whatever happens below.
    struct TEsvaziar {
      TStringList& B;
      // Runs at the end of the inner scope, before anything is sent. When a check below throws,
      // the buffered lines are dropped, not held for the next print, and during the sending Buffer
      // is already empty.
      ~TEsvaziar() { B.Clear(); }
    } esvaziar{Buffer};
    // With ControlePorta an inactive component is activated on demand; without it the caller must
    // have activated it first.
    if (!ControlePorta && !FAtivo) throw EPosPrinterException("Não está Ativo");
    if (!FAtivo) Ativar();
    if (VerificarImpressora) {
      // When several conditions are reported together, the order of the tests picks the message:
      // an open cover comes before missing paper, and the general error is last.
      const TVexoPosPrinterStatus status = LerStatusImpressora(1);
      if (status.Contem(stTampaAberta)) throw EPosPrinterException("Impressora com Tampa Aberta");
      if (status.Contem(stSemPapel)) throw EPosPrinterException("Impressora Sem Papel");
      if (status.Contem(stOffLine)) throw EPosPrinterException("Impressora Desligada");
      if (status.Contem(stErro)) throw EPosPrinterException("Impressora em Erro");
    }
    // Each buffered line is closed with the model's own line break. AString comes after them and
    // gets a break only through PulaLinha.
    for (const std::string& linha : Buffer) trabalho += linha + FPosPrinter->Cmd.PuloDeLinha;
    trabalho += AString;
  }
  GravarLog("Imprimir, Copias:" + IntToStr(Copias) + ", DecodificarTags:" + (DecodificarTags ? "SIM" : "NAO") +
                ", TraduzirTags:" + (TraduzirTags() ? "SIM" : "NAO"),
            false, true);
  GravarLog(trabalho, true, true);

  // Code page and line breaks; a QR code's content goes to the printer as it
  // was given (a receipt's QR is read back by a phone, byte for byte).
  const AnsiString& pulo = FPosPrinter->Cmd.PuloDeLinha;
  const auto preparar = [&](const AnsiString& Texto) {
    AnsiString t = CodificarPagina ? CodificarPaginaDeCodigo(Texto) : Texto;
    // The pair goes before the single characters. With "\n" as the model's break, "A\r\nB" becomes
    // "A\nB"; replacing the single "\r" first would leave two breaks.
    if (pulo != "\r\n") t = FastStringReplace(t, "\r\n", pulo);
    if (pulo != "\r") t = FastStringReplace(t, "\r", pulo);
    if (pulo != "\n") t = FastStringReplace(t, "\n", pulo);
    return t;
  };
  AnsiString preparado;
  size_t pos = 0;
  // This copy serves only to find the tags in upper or lower case; the text is cut from trabalho.
  // The offsets are shared, so LowerCase must not change the length.
  const std::string minusculas = LowerCase(trabalho);
  for (;;) {
    const size_t inicio = minusculas.find("<qrcode>", pos);
    // An opening tag without its closing tag ends the loop, and the rest is converted as ordinary
    // text.
    const size_t fim = inicio == std::string::npos ? inicio : minusculas.find("</qrcode>", inicio);
    if (fim == std::string::npos) break;
    // The 9 is the length of "</qrcode>". In "A<qrcode>x</qrcode>B" the block starts at 1 and its
    // closing tag at 10, so 18 characters are copied unchanged and the next search starts at 19,
    // the "B".
    preparado += preparar(trabalho.substr(pos, inicio - pos)) + trabalho.substr(inicio, fim + 9 - inicio);
    pos = fim + 9;
  }
  preparado += preparar(trabalho.substr(pos));
  if (PulaLinha) preparado += pulo;
  // Tags are translated after the conversions, because the commands they produce are binary: a
  // command byte equal to a carriage return or line feed would otherwise be replaced as a line
  // break.
  if (DecodificarTags) preparado = DecodificarTagsFormatacao(preparado);
  // The tags are translated once and the same bytes are sent for each copy. With Copias at 0
  // nothing is sent, though the tags have already changed the tracked state.
  for (int i = 0; i < Copias; ++i) EnviarStringDevice(preparado);
}

AnsiString TVexoPosPrinter::CodificarPaginaDeCodigo(const AnsiString& ATexto) {
  // The index is PaginaDeCodigo, so the order must follow that enum. The 0 in the first position
  // is not a page number: it selects TiraAcentos instead of a conversion.
  static const unsigned paginas[] = {0, 437, 850, 852, 860, 65001, 1252};
  const std::string texto = VexoStrToAnsi(UTF8ToNativeString(ATexto));
  const unsigned pagina = paginas[PaginaDeCodigo];
  return pagina == 0 ? TiraAcentos(texto) : Utf8ToCodePage(texto, pagina);
}

AnsiString TVexoPosPrinter::DecodificarTagsFormatacao(AnsiString AString) {
  // The model may work on the text before and after the translation. AString is passed by value,
  // so a change made here does not reach the caller's text.
  FPosPrinter->AntesDecodificar(AString);
  AnsiString resultado = FTagProcessor.DecodificarTagsFormatacao(AString);
  FPosPrinter->DepoisDecodificar(resultado);
  return resultado;
}

void TVexoPosPrinter::EnviarStringDevice(AnsiString AString) {
  // Commands that a model leaves empty end here, without opening the port or using up the pending
  // initialization.
  if (AString.empty()) return;
  AtivarPorta();
  // As a destructor it closes the port even when the handler or the device throws. Without
  // ControlePorta the port stays open between sends.
  struct TFecharPorta {
    TVexoPosPrinter& P;
    ~TFecharPorta() {
      if (P.ControlePorta) P.DesativarPorta();
    }
  } fechar{*this};
  if (!Inicializada) {
    const AnsiString inicializa = FPosPrinter->ComandoInicializa();
    // Initialization counts as done when the model has no such command or when the text already
    // contains it, as the translation of "</zera>" does.
    Inicializada = inicializa.empty() || AString.find(inicializa) != std::string::npos;
    // The reset command alone goes out without a prefix and leaves Inicializada false, so the next
    // send carries the initialization.
    if (!Inicializada && AString != FPosPrinter->Cmd.Zera) {
      GravarLog("EnviarStringDevice - Inicializando: " + inicializa, true, true);
      AString = inicializa + AString;
      Inicializada = true;
    }
  }
  bool tratado = false;
  // The handler receives the final bytes, initialization included. If it sets tratado, nothing is
  // written to the device, although the port has been opened all the same.
  if (OnEnviarStringDevice) OnEnviarStringDevice(AString, tratado);
  if (tratado) {
    GravarLog("OnEnviarStringDevice(" + AString + ")", true, true);
  } else {
    GravarLog("EnviarStringDevice(" + AString + ")", true, true);
    FDevice->EnviaString(AString);
  }
}

void TVexoPosPrinter::ImprimirCmd(const AnsiString& AString) {
  // Lines waiting in Buffer are printed first, so that a cut or a drawer command does not overtake
  // text added before it. Imprimir sends through EnviarStringDevice and does not come back here.
  if (Buffer.Count() > 0) Imprimir("", false, true, true, 1);
  if (!AString.empty()) EnviarStringDevice(AString);
}

// Works directly on the device: it neither opens the port nor calls OnEnviarStringDevice, so the
// port must already be open.
AnsiString TVexoPosPrinter::TxRx(const AnsiString& ACmd, uint8_t BytesToRead, int ATimeOut, bool WaitForTerminator) {
  // Done before sending, so that bytes left from an earlier exchange are not taken for this reply.
  FDevice->Limpar();
  GravarLog("TX -> " + ACmd, true, true);
  const int tempo = FDevice->GetTimeOutMilissegundos();
  const int intervalo = FDevice->SendBytesInterval;
  // Puts the time-out and the sending interval back on every way out, including an exception while
  // reading. Both values are therefore read before they are changed.
  struct TRestaurar {
    TVexoDevice& D;
    int Tempo, Intervalo;
    ~TRestaurar() {
      D.SetTimeOutMilissegundos(Tempo);
      D.SendBytesInterval = Intervalo;
    }
  } restaurar{*FDevice, tempo, intervalo};
  FDevice->SetTimeOutMilissegundos(ATimeOut);
  FDevice->SendBytesInterval = 0;
  FDevice->EnviaString(ACmd);
  Sleep(10);
  // BytesToRead has two meanings. Normally it is the number of bytes expected; with
  // WaitForTerminator it is the code of the character that ends the reply, so 0 then means reading
  // up to a zero byte.
  const AnsiString resposta = WaitForTerminator
                                  ? FDevice->LeString(ATimeOut, 0, AnsiString(1, static_cast<char>(BytesToRead)))
                                  : FDevice->LeString(ATimeOut, BytesToRead);
  GravarLog("RX <- " + resposta, true, true);
  return resposta;
}

// ============================================================ simple commands

void TVexoPosPrinter::RemoverAtributos(bool ManterFonteB) {
  // Read before FonteStatus is replaced, since the next line would lose it. Font B survives only
  // if it was on and the caller asks to keep it.
  const bool fonteB = ManterFonteB && FonteStatus.Contem(ftFonteB);
  FonteStatus = {ftNormal};
  if (fonteB) FonteStatus.Incluir(ftFonteB);
}

void TVexoPosPrinter::Zerar() {
  GravarLog("Zerar", false, true);
  ImprimirCmd(FPosPrinter->Cmd.Zera);
  // Inicializar then sends the initialization command itself. EnviarStringDevice recognizes it in
  // the text and does not add a second one.
  Inicializada = false;
  RemoverAtributos(true);
  Inicializar();
}

void TVexoPosPrinter::Inicializar() {
  GravarLog("Inicializar", false, true);
  ImprimirCmd(FPosPrinter->ComandoInicializa());
  // Needed for models without an initialization command, whose empty text returns from
  // EnviarStringDevice before the flag is set.
  Inicializada = true;
}

void TVexoPosPrinter::Reset() {
  GravarLog("Reset", false, true);
  ImprimirCmd(FPosPrinter->Cmd.Zera);
  // Unlike Zerar, this does not initialize at once: the command goes in front of the next data
  // sent.
  Inicializada = false;
  RemoverAtributos(true);
}

void TVexoPosPrinter::PularLinhas(int NumLinhas) {
  GravarLog("PularLinhas(" + IntToStr(NumLinhas) + ")", false, true);
  // 0 stands for the configured distance between receipts, not for feeding no lines.
  ImprimirCmd(FPosPrinter->ComandoPuloLinhas(NumLinhas == 0 ? LinhasEntreCupons : NumLinhas));
}

void TVexoPosPrinter::CortarPapel(bool Parcial) {
  GravarLog(std::string("CortarPapel(") + (Parcial ? "Parcial" : "Total") + ")", false, true);
  ImprimirCmd(Parcial ? FPosPrinter->Cmd.CorteParcial : FPosPrinter->Cmd.CorteTotal);
  // Blocks the caller for half a second, so a command that follows on the same thread is not sent
  // straight after the cut.
  Sleep(500);
}

void TVexoPosPrinter::AbrirGaveta(int NumGaveta) {
  GravarLog("AbrirGaveta", false, true);
  ImprimirCmd(FPosPrinter->ComandoGaveta(NumGaveta));
  Sleep(500);
}

// ============================================================ ports, columns, log, buffer

void TVexoPosPrinter::AtivarPorta() {
  // Only the device is opened here; FAtivo is left alone. An open port is accepted as it is, so
  // each send can call this.
  if (FDevice->Ativo()) return;
  GravarLog("Ativando a porta: " + FDevice->Porta(), false, true);
  FDevice->Ativar();
}

void TVexoPosPrinter::DesativarPorta() {
  if (!FDevice->Ativo()) return;
  GravarLog("Desativando a porta: " + FDevice->Porta(), false, true);
  FDevice->Desativar();
  // Outside serial ports, closing makes the next send start with the initialization again. With
  // ControlePorta this happens for each text sent separately.
  if (!FDevice->IsSerialPort()) Inicializada = false;
}

bool TVexoPosPrinter::PodeLerDaPorta() const {
  const TVexoDeviceType tipo = FDevice->DeviceType();
  // Files, parallel ports and raw print queues are treated as write only, so status and other
  // replies cannot be requested there.
  return tipo != dtFile && tipo != dtParallel && tipo != dtRawPrinter;
}

void TVexoPosPrinter::VerificaPodeLerDaPorta() {
  if (!PodeLerDaPorta())
    throw EPosPrinterException("Leitura de Informações não disponível na porta: " +
                               DeviceTypeToStr(FDevice->DeviceType()));
}

int TVexoPosPrinter::ColunasFonteCondensada() const {
  // The ratio is the character width relative to normal text: 48 columns at 0.75 give 64.
  // Fractions are cut off, so a line never exceeds the width, and the ratio must not be zero.
  return static_cast<int>(ColunasFonteNormal / FPosPrinter->RazaoColunaFonte.Condensada);
}

int TVexoPosPrinter::ColunasFonteExpandida() const {
  return static_cast<int>(ColunasFonteNormal / FPosPrinter->RazaoColunaFonte.Expandida);
}

int TVexoPosPrinter::Colunas() const {
  // Condensed wins when both attributes are on. The answer follows FonteStatus, so it changes
  // while the tags of a text are being translated.
  if (FonteStatus.Contem(ftCondensado)) return ColunasFonteCondensada();
  if (FonteStatus.Contem(ftExpandido)) return ColunasFonteExpandida();
  return ColunasFonteNormal;
}

int TVexoPosPrinter::CalcularAlturaTexto(int Linhas) const {
  // A spacing of 0 counts as 60, and each line adds 2: three lines take 186 at the default and 96
  // with a spacing of 30.
  return Linhas * ((EspacoEntreLinhas == 0 ? 60 : EspacoEntreLinhas) + 2);
}

int TVexoPosPrinter::CalcularLinhasAltura(int Altura) const {
  return static_cast<int>(std::lround(static_cast<double>(Altura) / (EspacoEntreLinhas + 2)));
}

void TVexoPosPrinter::GravarLog(const std::string& AString, bool Traduz, bool AdicionaTempo) {
  std::string linha = Traduz ? TranslateUnprintable(AString) : AString;
  bool tratado = false;
  // The handler is called even without a log file and sees the line before the time is added.
  // Setting tratado keeps the line out of the file.
  if (OnGravarLog) OnGravarLog(linha, tratado);
  if (tratado || ArqLOG.empty()) return;
  if (AdicionaTempo) linha = "-- " + FormatDateTime("dd/mm hh:nn:ss:zzz", Now()) + " - " + linha;
  WriteLog(ArqLOG, linha);
}

void TVexoPosPrinter::VerificarBuffer() {
  // Printing starts once the limit is exceeded: with LinhasBuffer at 5, the sixth line sends all
  // six. At 0 or below there is no limit, and the lines wait for a print or a command.
  if (LinhasBuffer <= 0 || Buffer.Count() <= LinhasBuffer) return;
  GravarLog("Esvaziando Buffer: " + IntToStr(Buffer.Count()) + " linhas", false, true);
  Imprimir("", false, true, true, 1);
}

// ============================================================ tags

void TVexoPosPrinter::TraduzirTag(const std::string& ATag, AnsiString& TagTraduzida) {
  // An unsupported tag vanishes from the text and does not touch the tracked state, since the
  // printer receives no command for it.
  if (NaLista(FPosPrinter->TagsNaoSuportadas, ATag)) {
    TagTraduzida.clear();
    return;
  }
  if (!FPosPrinter->TraduzirTag(ATag, TagTraduzida)) TagTraduzida = TraduzirTagsPadrao(ATag);
  // Runs for tags translated by the model as well as by the defaults, and after the translation,
  // so a command is built with the state that held before its tag.
  AtualizarEstado(ATag);
  GravarLog("TraduzirTag(" + ATag + ") -> " + TagTraduzida, true, true);
}

AnsiString TVexoPosPrinter::TraduzirTagsPadrao(const std::string& ATag) {
  TVexoPosPrinterClass& m = *FPosPrinter;
  const TVexoPosComandos& c = m.Cmd;
  // "</fa>" and "</fb>" are not closing tags: the first switches font B off and the second
  // switches it on.
  static const struct {
    const char* Tag;
    TVexoPosTipoFonte Fonte;
    bool Ligar;
  } fontes[] = {{"<e>", ftExpandido, true},    {"</e>", ftExpandido, false}, {"<a>", ftAlturaDupla, true},
                {"</a>", ftAlturaDupla, false}, {"<n>", ftNegrito, true},     {"</n>", ftNegrito, false},
                {"<s>", ftSublinhado, true},   {"</s>", ftSublinhado, false}, {"<c>", ftCondensado, true},
                {"</c>", ftCondensado, false},  {"<i>", ftItalico, true},     {"</i>", ftItalico, false},
                {"</fa>", ftFonteB, false},     {"</fb>", ftFonteB, true},    {"<in>", ftInvertido, true},
                {"</in>", ftInvertido, false}};
  for (const auto& f : fontes)
    if (ATag == f.Tag) return m.ComandoFonte(f.Fonte, f.Ligar);
  const auto corte = [&](const AnsiString& Comando) {
    // The paper is fed even when CortaPapel is off; only the cut itself is left out.
    return m.ComandoPuloLinhas(LinhasEntreCupons) + (CortaPapel ? Comando : AnsiString());
  };
  if (ATag == "</fn>") return c.FonteNormal;
  // These three send alignment commands to the printer, unlike the blocks "<ae>", "<ce>" and
  // "<ad>", which pad their content.
  if (ATag == "</ae>") return c.AlinhadoEsquerda;
  if (ATag == "</ce>") return c.AlinhadoCentro;
  if (ATag == "</ad>") return c.AlinhadoDireita;
  // The line fills the width of the font active at this point: with 48 normal columns and a
  // condensed ratio of 0.75, it has 64 characters after "<c>".
  if (ATag == "</linha_simples>") return AnsiString(static_cast<size_t>(Colunas()), '-');
  if (ATag == "</linha_dupla>") return AnsiString(static_cast<size_t>(Colunas()), '=');
  if (ATag == "</pular_linhas>") return m.ComandoPuloLinhas(LinhasEntreCupons);
  if (ATag == "</logo>") return ConfigLogo.IgnorarLogo ? AnsiString() : m.ComandoLogo();
  if (ATag == "</corte>") return corte(TipoCorte == ctParcial ? c.CorteParcial : c.CorteTotal);
  if (ATag == "</corte_parcial>") return corte(c.CorteParcial);
  if (ATag == "</corte_total>") return corte(c.CorteTotal);
  if (ATag == "</abre_gaveta>") return m.ComandoGaveta(1);
  if (ATag == "</beep>") return c.Beep;
  // Reset and initialization go together here, while "</reset>" below sends the reset alone.
  if (ATag == "</zera>") return c.Zera + m.ComandoInicializa();
  if (ATag == "</lf>") return m.ComandoPuloLinhas(1);
  if (ATag == "</cr>") return "\r";
  if (ATag == "</reset>") return c.Zera;
  if (ATag == "<mp>") return c.LigaModoPagina;
  // The page is printed before the mode is left, as leaving page mode would otherwise discard what
  // was composed.
  if (ATag == "</mp>") return c.ImprimePagina + c.DesligaModoPagina;
  if (ATag == "</mp_imprimir>") return c.ImprimePagina;
  if (ATag == "</mp_configurar>") return m.ComandoConfiguraModoPagina();
  // A tag with no translation yields an empty text, so it does not appear on paper.
  return {};
}

void TVexoPosPrinter::AtualizarEstado(const std::string& ATag) {
  // Repeats the tags of the table in TraduzirTagsPadrao. A font tag added there needs an entry
  // here too, or FonteStatus and the widths taken from it stop matching the printer.
  static const struct {
    const char* Tag;
    TVexoPosTipoFonte Fonte;
    bool Incluir;
  } fontes[] = {{"<e>", ftExpandido, true},    {"</e>", ftExpandido, false}, {"<a>", ftAlturaDupla, true},
                {"</a>", ftAlturaDupla, false}, {"<n>", ftNegrito, true},     {"</n>", ftNegrito, false},
                {"<s>", ftSublinhado, true},   {"</s>", ftSublinhado, false}, {"<c>", ftCondensado, true},
                {"</c>", ftCondensado, false},  {"<i>", ftItalico, true},     {"</i>", ftItalico, false},
                {"<in>", ftInvertido, true},   {"</in>", ftInvertido, false}, {"</fa>", ftFonteB, false},
                {"</fb>", ftFonteB, true}};
  for (const auto& f : fontes)
    if (ATag == f.Tag) {
      if (f.Incluir)
        FonteStatus.Incluir(f.Fonte);
      else
        FonteStatus.Excluir(f.Fonte);
      return;
    }
  if (ATag == "</ae>") Alinhamento = alEsquerda;
  else if (ATag == "</ad>") Alinhamento = alDireita;
  else if (ATag == "</ce>") Alinhamento = alCentro;
  else if (ATag == "<mp>") ModoPagina = true;
  else if (ATag == "</mp>") ModoPagina = false;
  else if (ATag == "</fn>") RemoverAtributos(false);
  else if (ATag == "</zera>") {
    // The default translation of this tag already includes the initialization command, so
    // EnviarStringDevice need not add it.
    Inicializada = true;
    RemoverAtributos(true);
  } else if (ATag == "</reset>") {
    Inicializada = false;
    RemoverAtributos(true);
  }
}

void TVexoPosPrinter::TraduzirTagBloco(const std::string& ATag, const AnsiString& ConteudoBloco,
                                        AnsiString& BlocoTraduzido) {
  // Starts from the plain content, so for an unsupported block the tags disappear but the text
  // between them is still printed.
  BlocoTraduzido = ConteudoBloco;
  if (NaLista(FPosPrinter->TagsNaoSuportadas, ATag)) return;
  // The model goes first and answers true when it has dealt with the block; the default
  // translation is used only otherwise.
  if (FPosPrinter->TraduzirTagBloco(ATag, ConteudoBloco, BlocoTraduzido)) return;
  BlocoTraduzido = TraduzirBlocoPadrao(ATag, ConteudoBloco);
  GravarLog("TraduzirTagBloco(" + ATag + ", " + ConteudoBloco + ") -> " + BlocoTraduzido, true, true);
}

AnsiString TVexoPosPrinter::TraduzirBlocoPadrao(const std::string& ATag, const AnsiString& Conteudo) {
  TVexoPosPrinterClass& m = *FPosPrinter;
  // Alignment here is done by padding to Colunas(), so the result depends on the font active when
  // the block is translated.
  if (ATag == "<ad>") return PadLeftA(Conteudo, Colunas());
  if (ATag == "<ae>") return PadRightA(Conteudo, Colunas());
  if (ATag == "<ce>") return PadCenterA(Conteudo, Colunas());
  // Empty or unreadable content opens drawer 1.
  if (ATag == "<abre_gaveta>") return m.ComandoGaveta(StrToIntDef(Trim(Conteudo), 1));
  if (ATag == "<qrcode>") return m.ComandoQrCode(Conteudo);
  if (ATag == "<bmp>") return ComandoBMP(Conteudo);
  if (ATag == "<mp_pos>") return m.ComandoPosicionaModoPagina(StrToPoint(Conteudo));
  // The setting blocks print nothing.
  int valor;
  // Settings take effect as the text is read, so they must come before the tag that uses them:
  // "<qrcode_tipo>" has no influence on a QR code placed earlier.
  const bool inteiro = TryStrToInt(Trim(Conteudo), valor);
  if (ATag == "<qrcode_tipo>") {
    if (inteiro) ConfigQRCode.SetTipo(valor);
  } else if (ATag == "<qrcode_largura>") {
    if (inteiro) ConfigQRCode.SetLarguraModulo(valor);
  } else if (ATag == "<qrcode_error>") {
    if (inteiro) ConfigQRCode.SetErrorLevel(valor);
  } else if (ATag == "<mp_direcao>") {
    // Clamped before the cast, so the value stays within the four directions. Unreadable content
    // selects direction 0, whereas the QR code settings above keep their value.
    ConfigModoPagina.Direcao = static_cast<TVexoPosDirecao>(inteiro ? std::clamp(valor, 0, 3) : 0);
  } else if (ATag == "<mp_esquerda>") {
    LerInteiro(Conteudo, ConfigModoPagina.Esquerda);
  } else if (ATag == "<mp_topo>") {
    LerInteiro(Conteudo, ConfigModoPagina.Topo);
  } else if (ATag == "<mp_largura>") {
    LerInteiro(Conteudo, ConfigModoPagina.Largura);
  } else if (ATag == "<mp_altura>") {
    LerInteiro(Conteudo, ConfigModoPagina.Altura);
  } else if (ATag == "<mp_espaco>") {
    LerByte(Conteudo, ConfigModoPagina.EspacoEntreLinhas);
  } else if (ATag == "<barra_mostrar>") {
    ConfigBarras.MostrarCodigo = LerBooleano(Conteudo, ConfigBarras.MostrarCodigo);
  } else if (ATag == "<barra_largura>") {
    LerInteiro(Conteudo, ConfigBarras.LarguraLinha);
  } else if (ATag == "<barra_altura>") {
    LerInteiro(Conteudo, ConfigBarras.Altura);
  } else if (ATag == "<logo_imprimir>") {
    // The tag says whether to print, the field whether to ignore, hence both negations: "0" sets
    // IgnorarLogo to true, and unreadable content leaves it unchanged.
    ConfigLogo.IgnorarLogo = !LerBooleano(Conteudo, !ConfigLogo.IgnorarLogo);
  } else if (ATag == "<logo_kc1>") {
    LerByte(Conteudo, ConfigLogo.KeyCode1);
  } else if (ATag == "<logo_kc2>") {
    LerByte(Conteudo, ConfigLogo.KeyCode2);
  } else if (ATag == "<logo_fatorx>") {
    LerByte(Conteudo, ConfigLogo.FatorX);
  } else if (ATag == "<logo_fatory>") {
    LerByte(Conteudo, ConfigLogo.FatorY);
  } else {
    // Reached for tags that are not settings. If the tag is not a bar code either, the content is
    // printed as it stands.
    for (const std::string& barras : cTAGS_BARRAS)
      if (SameText(barras, ATag)) return m.ComandoCodBarras(ATag, AjustarCodBarras(Conteudo, ATag));
    return Conteudo;
  }
  return {};
}

AnsiString TVexoPosPrinter::AjustarCodBarras(const AnsiString& ACodigo, const std::string& ATag) {
  // Filters the code one byte at a time. Characters that a symbology cannot hold are dropped
  // without an error, so the printed code can be shorter than the one given.
  const auto somente = [&](const std::function<bool(unsigned char)>& Aceita) {
    AnsiString r;
    for (char ch : ACodigo)
      if (Aceita(static_cast<unsigned char>(ch))) r += ch;
    return r;
  };
  const AnsiString digitos = OnlyNumber(ACodigo);
  AnsiString codigo;
  // The widths are those of the symbols without their check digit: 11 for UPC-A, 12 for EAN-13 and
  // 7 for EAN-8. Interleaved codes, further down, hold digits in pairs, so an odd count gets a
  // zero in front: "123" becomes "0123".
  if (ATag == "<upca>")
    codigo = Poem_Zeros(digitos, 11);
  else if (ATag == "<ean13>")
    codigo = Poem_Zeros(digitos, 12);
  else if (ATag == "<ean8>")
    codigo = Poem_Zeros(digitos, 7);
  else if (ATag == "<upce>" || ATag == "<code128c>" || ATag == "<std>" || ATag == "<code11>" || ATag == "<msi>")
    codigo = digitos;
  else if (ATag == "<inter>")
    codigo = digitos.size() % 2 ? "0" + digitos : digitos;
  else if (ATag == "<code39>")
    codigo = somente([](unsigned char c) {
      // Lower case letters are removed, not converted: "ab-12" is reduced to "-12".
      return std::string(" $%*+-./").find(static_cast<char>(c)) != std::string::npos || std::isdigit(c) ||
             (c >= 'A' && c <= 'Z');
    });
  else if (ATag == "<code93>")
    codigo = somente([](unsigned char c) { return c <= 127; });
  else if (ATag == "<codabar>")
    codigo = somente([](unsigned char c) {
      // The letters A to D are the start and stop characters of Codabar and are accepted in both
      // cases.
      return std::string("$+-./:").find(static_cast<char>(c)) != std::string::npos || std::isdigit(c) ||
             (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd');
    });
  else
    codigo = ACodigo;
  // Limits every code to 255 characters, a length that fits in a single byte.
  return codigo.substr(0, 255);
}

AnsiString TVexoPosPrinter::ComandoBMP(const std::string& AConteudo) {
  const std::string conteudo = Trim(AConteudo);
  if (conteudo.empty()) return {};
  const std::string inicio = conteudo.substr(0, 10);
  // Tested before Base64, because the digits 0 and 1 also belong to that alphabet and such a
  // drawing could pass as encoded data. Only the first ten characters decide.
  if (inicio.find_first_not_of("01") == std::string::npos) {
    TStringList linhas;
    linhas.SetText(conteudo);
    int largura = 0, altura = 0;
    AnsiString raster;
    AscIIToRasterStr(linhas, largura, altura, raster);
    // A drawing that yields no pixels produces no command.
    if (raster.empty() || largura <= 0 || altura <= 0) return {};
    return FPosPrinter->ComandoImprimirImagemRasterStr(raster, largura, altura);
  }
  if (StrIsBase64(conteudo)) {
    std::istringstream bmp(DecodeBase64(conteudo));
    return FPosPrinter->ComandoImprimirImagemStream(bmp);
  }
  // Whatever is neither a drawing nor Base64 is taken as the path of an image file.
  return FPosPrinter->ComandoImprimirImagemArquivo(conteudo);
}

void TVexoPosPrinter::ImprimirTags() {
  GravarLog("ImprimirTags", false, true);
  TStringList tags;
  RetornarTags(tags, true);
  // Lines already waiting in Buffer are discarded, not printed ahead of the list.
  Buffer.Clear();
  // The base class Add skips the change notification. Otherwise VerificarBuffer could print in the
  // middle of the list and split the "<ignorar_tags>" block, which has to arrive whole for the
  // tags to be shown as text.
  Buffer.TStringList::Add("</zera><c><ignorar_tags>");
  for (const std::string& t : tags) Buffer.TStringList::Add(t);
  Buffer.TStringList::Add("</ignorar_tags>");
  Buffer.TStringList::Add("</corte_total>");
  Imprimir("", false, true, true, 1);
}

// Sends nothing: it returns tags for the caller to place in the text, and they act when that text
// is printed.
std::string TVexoPosPrinter::ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura) {
  const auto bloco = [](const std::string& Nome, int Valor) {
    return "<" + Nome + ">" + IntToStr(Valor) + "</" + Nome + ">";
  };
  // "</mp_configurar>" must come last, since its command is built from the settings that the
  // blocks before it store.
  return bloco("mp_esquerda", AEsquerda) + bloco("mp_topo", ATopo) + bloco("mp_altura", AAltura) +
         bloco("mp_largura", ALargura) + bloco("mp_espaco", EspacoEntreLinhas) + "</mp_configurar>";
}
