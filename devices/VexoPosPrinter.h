// VexoPosPrinter: the receipt-printer component. It takes text written in
// the tag language (VexoTagProcessor.h), turns it into the command bytes of
// the configured printer model and sends them through its own device
// (VexoDevice.h). Besides text it prints barcodes, QR codes, images and
// stored logos, fills in cheques, drives the page mode and the drawer, and
// reads the printer's status and information.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "devices/VexoDevice.h"
#include "devices/VexoTagProcessor.h"
#include "fiscal/base/VexoBase.h"
#include "platform/Classes.h"
#include "platform/DateUtils.h"

// Turns print requests into device bytes through a replaceable model object: the component keeps
// the settings and the printing state, while the model supplies the commands, from its Cmd table
// or from its virtual methods. The model reaches the settings through its pointer back to the
// component, so a setting has to be stored before the command that depends on it is built. Many of
// the base model's methods give an empty command, so a derived model overrides just what its
// printer can do. Cheque layouts sit in a list that loads itself at the first lookup, and status
// flags and font styles share one small bit-set template.
class EPosPrinterException : public EVexoException {
public:
  using EVexoException::EVexoException;
};

enum TVexoPosPrinterModelo {
  ppTexto, ppEscPosEpson, ppEscBematech, ppEscDaruma, ppEscVox, ppEscDiebold, ppEscEpsonP2, ppCustomPos,
  ppEscPosStar, ppEscZJiang, ppEscGPrinter, ppEscDatecs, ppExterno
};
enum TVexoPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
enum TVexoPosTipoFonte {
  ftNormal, ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftInvertido, ftItalico, ftFonteB, ftAlturaDupla
};
enum TVexoPosTipoAlinhamento { alEsquerda, alCentro, alDireita };
enum TVexoPosTipoCorte { ctTotal, ctParcial };
enum TVexoPosDirecao { dirEsquerdaParaDireita, dirTopoParaBaixo, dirDireitaParaEsquerda, dirBaixoParaTopo };
// The position of a value here is its bit in TVexoPosPrinterStatus, and LerStatusImpressora walks
// the range from stErro to stBOF when it logs the names. A value added after stBOF would be left
// out of that log unless the loop's end moves too.
enum TVexoPosTipoStatus {
  stErro, stApenasEscrita, stPoucoPapel, stSemPapel, stGavetaAberta, stImprimindo, stOffLine, stTampaAberta,
  stErroLeitura, stSlip, stMICR, stAguardandoSlip, stTOF, stBOF
};
// Tells the OnAguardarCheque handler where a wait stands: agcImpressao or agcLerCMC7 at each turn,
// according to what the cheque is awaited for, agcSleep during the pauses, and agcConcluido or
// agcCancelado once at the end.
enum TVexoPosOperacaoCheque { agcCancelado, agcConcluido, agcSleep, agcImpressao, agcLerCMC7 };

std::string PosPrinterModeloToStr(TVexoPosPrinterModelo AValue);
std::string PosTipoStatusToStr(TVexoPosTipoStatus AValue);

// A set of the values of a small enumeration.
template <class E>
class TVexoConjunto {
public:
  TVexoConjunto() = default;
  // Not explicit on purpose of use: a braced list can be assigned straight to a set, as in status
  // = {stApenasEscrita}. Repeated values do no harm, since the same bit is set again.
  TVexoConjunto(std::initializer_list<E> AValores) {
    for (E v : AValores) Incluir(v);
  }
  // Moves the value's bit down to position 0 and masks the rest. With stSemPapel (value 3) in the
  // set FBits is 8, and 8 >> 3 gives 1.
  bool Contem(E AValor) const { return (FBits >> static_cast<unsigned>(AValor)) & 1u; }
  // The value must be below 32, the width of FBits: a larger shift is undefined in C++. The
  // fourteen status values use bits 0 to 13.
  void Incluir(E AValor) { FBits |= 1u << static_cast<unsigned>(AValor); }
  void Excluir(E AValor) { FBits &= ~(1u << static_cast<unsigned>(AValor)); }
  // Flips membership without a test: a set holding stGavetaAberta loses it and one without it
  // gains it. LerStatusImpressora uses this for drawers whose signal is inverted.
  void Alternar(E AValor) { FBits ^= 1u << static_cast<unsigned>(AValor); }
  bool Vazio() const { return FBits == 0; }
  // Compares the bits, so the order in which values were added makes no difference.
  bool operator==(const TVexoConjunto& Outro) const { return FBits == Outro.FBits; }

private:
  uint32_t FBits = 0;
};

using TVexoPosFonte = TVexoConjunto<TVexoPosTipoFonte>;
using TVexoPosPrinterStatus = TVexoConjunto<TVexoPosTipoStatus>;

// The bytes of a command given as numbers ({0x1B, 0x40}).
AnsiString Bytes(std::initializer_list<int> AValores);

// ------------------------------------------------------------ settings
struct TVexoECFConfigBarras {
  bool MostrarCodigo = false;  // the human-readable code under the bars
  int Altura = 0;
  int LarguraLinha = 0;
  int Margem = 0;
};

// The fields are private so that a change from outside has to pass through a setter, where the
// range belongs. The starting values 0, 4 and 2 lie within the ranges noted beside the setters.
class TVexoConfigQRCode {
public:
  int ErrorLevel() const { return FErrorLevel; }
  void SetErrorLevel(int AValue);     // 0..3
  int LarguraModulo() const { return FLarguraModulo; }
  void SetLarguraModulo(int AValue);  // 1..16
  int Tipo() const { return FTipo; }
  void SetTipo(int AValue);           // 1..2

private:
  int FErrorLevel = 0;
  int FLarguraModulo = 4;
  int FTipo = 2;
};

// Holds the logo choice between calls. ImprimirLogo, GravarLogoArquivo, GravarLogoStream and
// ApagarLogo write the arguments they were given here first, because the model's logo commands
// take no key codes or factors themselves.
struct TVexoConfigLogo {
  uint8_t FatorX = 1;
  uint8_t FatorY = 1;
  bool IgnorarLogo = false;
  uint8_t KeyCode1 = 32;
  uint8_t KeyCode2 = 32;  // 0: the single-code (legacy) logo commands
};

struct TVexoConfigGaveta {
  // When set, LerStatusImpressora flips stGavetaAberta after the reading, so callers see the
  // drawer's real state whichever way its switch is wired.
  bool SinalInvertido = false;
  uint8_t TempoOFF = 200;
  uint8_t TempoON = 50;
};

// The order of the fields matters: ComandoConfigurarModoPaginaCheque fills the struct by position,
// {direction, 0, 540, 858, 0, 0}. Swapping Largura and Altura, for instance, would still compile
// and would exchange the sides of the cheque's area.
struct TVexoConfigModoPagina {
  TVexoPosDirecao Direcao = dirEsquerdaParaDireita;
  uint8_t EspacoEntreLinhas = 0;
  int Largura = 0;
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
};

// ------------------------------------------------------------ printer models
// The command table of a model; an empty command is a function the printer
// does not have.
struct TVexoPosComandos {
  // Assigns a fresh table instead of emptying each string, so PuloDeLinha and PuloDePagina return
  // to their line feed and form feed while the other commands become empty. A command added to the
  // struct is covered without a change here.
  void Clear() { *this = TVexoPosComandos(); }
  AnsiString PuloDeLinha = "\n";
  AnsiString PuloDePagina = "\x0C";
  AnsiString Beep, AlinhadoCentro, AlinhadoDireita, AlinhadoEsquerda, CorteParcial, DesligaAlturaDupla,
      DesligaInvertido, DesligaModoPagina, EspacoEntreLinhasPadrao, ImprimePagina, LigaAlturaDupla, LigaInvertido,
      FonteNormal, LigaCondensado, CorteTotal, EspacoEntreLinhas, LigaExpandido, DesligaCondensado,
      DesligaExpandido, DesligaItalico, DesligaNegrito, DesligaSublinhado, FonteA, FonteB, LigaItalico,
      LigaModoPagina, LigaNegrito, LigaSublinhado, Zera;
};

// How much narrower and wider the condensed and expanded fonts are.
struct TVexoPosRazaoColunaFonte {
  // Widths relative to the normal font: at 0.75, 64 condensed characters take the room of 48
  // normal ones; at 2.0, 24 expanded characters do.
  double Condensada = 0.75;
  double Expandida = 2.0;
};

// Declared ahead because the two classes refer to each other: a model keeps a pointer to its
// component, and the component holds its model.
class TVexoPosPrinter;

// Adds one "key=value" line of a printer's information: the printer's text
// stays on its line (a line break in it would add a key of the printer's
// own, "Cheque=1" say), control bytes made blanks, trimmed.
void AdicionarInfoImpressora(std::string& Info, const std::string& Chave, const std::string& Valor);

// The model base ("Texto"): tags give nothing but line and page feeds and
// text.
class TVexoPosPrinterClass {
public:
  explicit TVexoPosPrinterClass(TVexoPosPrinter* AOwner);
  virtual ~TVexoPosPrinterClass() = default;
  // A copy would be a second model tied to the same component, so copying is ruled out and models
  // are handled through pointers.
  TVexoPosPrinterClass(const TVexoPosPrinterClass&) = delete;
  TVexoPosPrinterClass& operator=(const TVexoPosPrinterClass&) = delete;

  // The text comes by non-const reference, so a model can rewrite it in place; the base leaves it
  // as it is.
  virtual void AntesDecodificar(AnsiString& ABinaryString) {}
  virtual void AdicionarBlocoResposta(const AnsiString& ABinaryString) {}
  virtual void DepoisDecodificar(AnsiString& ABinaryString) {}
  // False means the model did not translate the tag, and the base leaves TagTraduzida untouched.
  // An override has to return true for what it puts there to count as a translation.
  virtual bool TraduzirTag(const std::string& ATag, AnsiString& TagTraduzida) { return false; }
  virtual bool TraduzirTagBloco(const std::string& ATag, const AnsiString& ConteudoBloco, AnsiString& BlocoTraduzido) {
    return false;
  }
  // The base hands the code back unchanged, so a model without bar codes prints its characters as
  // plain text instead of losing them. ComandoQrCode does the same.
  virtual AnsiString ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) { return ACodigo; }
  virtual AnsiString ComandoQrCode(const AnsiString& ACodigo) { return ACodigo; }
  virtual AnsiString ComandoEspacoEntreLinhas(uint8_t Espacos);
  virtual AnsiString ComandoPaginaCodigo(TVexoPosPaginaCodigo APagCodigo) { return {}; }
  // The default of 1 is taken from the class through which the call is made, not from the override
  // that runs. An override that declared another default would see 1 when called through this
  // base.
  virtual AnsiString ComandoGaveta(int NumGaveta = 1) { return {}; }
  virtual AnsiString ComandoInicializa();
  virtual AnsiString ComandoPuloLinhas(int NLinhas);
  virtual AnsiString ComandoFonte(TVexoPosTipoFonte TipoFonte, bool Ligar);
  virtual AnsiString ComandoConfiguraModoPagina() { return {}; }
  virtual AnsiString ComandoPosicionaModoPagina(TVexoPoint APoint) { return {}; }
  // Sent by ImprimirCheque and ImprimirTextoCheque before any waiting or printing, so the printer
  // is already asking for the cheque when AguardarCheque looks for stAguardandoSlip.
  virtual AnsiString ComandoCarregaCheque(bool LerCMC7, int SegundosEspera) { return {}; }
  virtual AnsiString ComandoEjetarCheque() { return {}; }
  virtual void Configurar() {}
  // Adds flags to the set it receives, and the callers in this component pass a new, empty set for
  // each reading. An override reports a failed reading with stErroLeitura, which makes
  // LerStatusImpressora try again while attempts remain.
  virtual void LerStatus(TVexoPosPrinterStatus& AStatus) {}
  // Expected as "key=value" lines, the form AdicionarInfoImpressora builds. LerCapacidades looks
  // up keys such as "Guilhotina", "Cheque" and "Autenticacao" in it, and a missing key counts as
  // 0, so the base's empty text means no such equipment.
  virtual std::string LerInfo() { return {}; }
  virtual AnsiString ComandoLerCMC7(int SegundosEspera) { return {}; }
  // Fetches the band of a cheque already read. ImprimirCheque calls it once AguardarCheque has
  // succeeded, and parses the result as a CMC7.
  virtual AnsiString LeituraCheque() { return {}; }
  virtual AnsiString ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) { return {}; }
  virtual AnsiString ComandoLogo() { return {}; }
  virtual AnsiString ComandoGravarLogoRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) { return {}; }
  virtual AnsiString ComandoApagarLogo() { return {}; }

  // Images from a BMP file (blank name: an empty image) or a monochrome BMP stream.
  AnsiString ComandoImprimirImagemArquivo(const std::string& ArquivoImagem);
  AnsiString ComandoImprimirImagemStream(std::istream& ABMPStream);
  AnsiString ComandoGravarLogoArquivo(const std::string& ArquivoImagem);
  AnsiString ComandoGravarLogoStream(std::istream& ABMPStream);

  TVexoPosComandos Cmd;
  TVexoPosRazaoColunaFonte RazaoColunaFonte;
  TStringList TagsNaoSuportadas;
  std::string ModeloStr = "Texto";
  // Dereferences without a test, so a model needs a component before any method that reads its
  // settings is called.
  TVexoPosPrinter& PosPrinter() const { return *FPosPrinter; }

private:
  // A plain pointer back that owns nothing: the component must live at least as long as the model
  // uses it.
  TVexoPosPrinter* FPosPrinter;
};

// ------------------------------------------------------------ cheques
struct TVexoPosCheque {
  // Carregar fills this struct by position for its fallback layout, so adding or reordering fields
  // means changing that initializer as well. Points of the same type would otherwise swap places
  // without a compile error.
  TVexoPoint Ano, Cidade;
  int CodBanco = 0;
  TVexoPoint Complemento, Dia, Extenso, Favorecido, Mes;
  std::string Nome;
  TVexoPoint Valor;
};

// The positions of the fields of each bank's cheque, in millimetres, from
// VexoPosCheque.ini beside the program or the built-in layouts.
class TVexoPosCheques : public TVexoObjectList<TVexoPosCheque> {
public:
  // Sets the file name and reads nothing; the layouts come at the first FindPosCheque, so a
  // program that prints no cheques does not need them.
  TVexoPosCheques();
  void Clear();
  void Carregar();
  // The bank's layout; without one, with UsarPadrao, the default bank's.
  TVexoPosCheque* FindPosCheque(int CodBanco, bool UsarPadrao = true);
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& AValue);
  int BancoPadrao = 0;
  // The cheque's size, from which ComandoTextoPosCheque subtracts each field's position. Carregar
  // replaces it with the value from the settings.
  TVexoPoint Dimensao{154, 93};
  std::string ResourceName = "VexoPosCheque";

private:
  std::string FFileName;
  // Says whether the list reflects FFileName. SetFileName clears it when the name changes, and the
  // next FindPosCheque loads again.
  bool FCarregado = false;
};

// "X,Y" (each 0 when not an integer; without a comma the whole text is X).
TVexoPoint StrToPoint(const std::string& AValue);

// ------------------------------------------------------------ vendor-library hooks
class TVexoPosPrinterHook;

// ------------------------------------------------------------ the component
using TVexoPosPrinterAguardarCheque =
    std::function<void(const TVexoPosPrinterStatus& Status, TVexoPosOperacaoCheque Operacao, bool& Cancelar)>;
using TVexoPosPrinterGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
using TVexoPosPrinterEnviarStringDevice = std::function<void(const std::string& AString, bool& Tratado)>;

// The lines waiting to be printed; past LinhasBuffer lines the component
// prints them by itself.
class TVexoPosBuffer : public TStringList {
public:
  explicit TVexoPosBuffer(std::function<void()> AOnChange) : FOnChange(std::move(AOnChange)) {}
  int Add(const std::string& s) override;

private:
  std::function<void()> FOnChange;
};

// Owns its device, its own model and its hook through unique_ptr, which also makes it impossible
// to copy. An external model is held by plain pointer.
class TVexoPosPrinter : public TVexoComponent {
public:
  explicit TVexoPosPrinter(TVexoComponent* AOwner = nullptr);
  // Declared here and defined elsewhere because TVexoPosPrinterHook is incomplete in this header:
  // destroying the unique_ptr that holds it needs the full type.
  ~TVexoPosPrinter() override;

  // ---- life cycle and model
  bool Ativo() const { return FAtivo; }
  void SetAtivo(bool AValue);
  void Ativar();
  void Desativar();
  TVexoPosPrinterModelo Modelo() const { return FModelo; }
  void SetModelo(TVexoPosPrinterModelo AValue);
  TVexoPosPrinterClass* ModeloExterno() const { return FModeloExterno; }
  void SetModeloExterno(TVexoPosPrinterClass* AValue);
  TVexoPosPrinterClass& PosPrinter() const { return *FPosPrinter; }
  TVexoDevice& Device() { return *FDevice; }
  // The port name is kept in the device alone, so there is no second copy to fall out of step.
  const std::string& Porta() const { return FDevice->Porta(); }
  void SetPorta(const std::string& AValue) { FDevice->SetPorta(AValue); }

  // ---- printing
  void Imprimir(const AnsiString& AString = "", bool PulaLinha = false, bool DecodificarTags = true,
                bool CodificarPagina = true, int Copias = 1);
  void ImprimirLinha(const AnsiString& AString) { Imprimir(AString, true, true, true, 1); }
  void ImprimirCmd(const AnsiString& AString);
  void EnviarStringDevice(AnsiString AString);
  AnsiString TxRx(const AnsiString& ACmd, uint8_t BytesToRead = 1, int ATimeOut = 500, bool WaitForTerminator = false);
  AnsiString DecodificarTagsFormatacao(AnsiString AString);
  AnsiString CodificarPaginaDeCodigo(const AnsiString& ATexto);
  void Zerar();
  void Inicializar();
  void Reset();
  void PularLinhas(int NumLinhas = 0);
  void CortarPapel(bool Parcial = false);
  void AbrirGaveta(int NumGaveta = 1);
  void RetornarTags(TStringList& AStringList, bool IncluiAjuda = true) { FTagProcessor.RetornarTags(AStringList, IncluiAjuda); }
  void ImprimirTags();
  std::string ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura);
  AnsiString AjustarCodBarras(const AnsiString& ACodigo, const std::string& ATag);

  // ---- cheques, logos, images, status
  void ImprimirCheque(int CodBanco, double AValor, TDateTime ADataEmissao, const std::string& AFavorecido,
                      const std::string& ACidade, const std::string& AComplemento, bool LerCMC7 = false,
                      int SegundosEspera = 5);
  // X and Y are measured like the points of a bank's layout, and go through the same conversion
  // against PosCheques().Dimensao.
  void ImprimirTextoCheque(int X, int Y, const AnsiString& AString, bool AguardaCheque = false, int SegundosEspera = 5);
  void EjetarCheque();
  void LerCMC7(bool AguardaCheque = true, int SegundosEspera = 5);
  AnsiString LeituraCheque();
  // A negative argument keeps the value already in ConfigLogo; others are stored there and remain
  // for later logo calls.
  void ImprimirLogo(int AKC1 = -1, int AKC2 = -1, int AFatorX = -1, int AFatorY = -1);
  void GravarLogoArquivo(const std::string& ArquivoBMP, int AKC1 = -1, int AKC2 = -1);
  void GravarLogoStream(std::istream& ABMPStream, int AKC1 = -1, int AKC2 = -1);
  void ApagarLogo(int AKC1 = -1, int AKC2 = -1);
  void ImprimirImagemArquivo(const std::string& ArquivoBMP);
  void ImprimirImagemStream(std::istream& ABMPStream);
  void ImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight);
  // Fewer than one attempt counts as one. On a port that cannot be read the answer is
  // stApenasEscrita, without an exception.
  TVexoPosPrinterStatus LerStatusImpressora(int Tentativas = 1);
  std::string LerInfoImpressora();
  // This and the other Tem methods give -1 when the port cannot be read, so test for 0 to learn
  // that something is absent and for 1 to be sure it is there.
  int TemGuilhotina();
  int TemCheque();
  int TemAutenticacao();
  int TemMICR();
  int CalcularAlturaQRCodeAlfaNumM(const std::string& QRCodeData);

  // ---- ports
  void AtivarPorta();
  void DesativarPorta();
  bool PodeLerDaPorta() const;
  void VerificaPodeLerDaPorta();

  // ---- columns and heights
  int Colunas() const;
  int ColunasFonteCondensada() const;
  int ColunasFonteExpandida() const;
  int CalcularAlturaTexto(int Linhas) const;
  int CalcularLinhasAltura(int Altura) const;

  // ---- log
  void GravarLog(const std::string& AString, bool Traduz = false, bool AdicionaTempo = false);
  std::string ArqLOG;
  TVexoPosPrinterGravarLog OnGravarLog;

  // ---- settings
  int ColunasFonteNormal = 48;
  TVexoECFConfigBarras ConfigBarras;
  TVexoConfigLogo ConfigLogo;
  TVexoConfigQRCode ConfigQRCode;
  TVexoConfigModoPagina ConfigModoPagina;
  TVexoConfigGaveta ConfigGaveta;
  // With this on, LerStatusImpressora and LerInfoImpressora close the port when they finish,
  // through TRestaurarAtivo.
  bool ControlePorta = false;
  uint8_t EspacoEntreLinhas = 0;
  bool CortaPapel = true;
  TVexoPosTipoCorte TipoCorte = ctTotal;
  int LinhasBuffer = 0;
  int LinhasEntreCupons = 0;
  TVexoPosPaginaCodigo PaginaDeCodigo = pc850;
  bool VerificarImpressora = false;
  bool TraduzirTags() const { return FTagProcessor.TraduzirTags; }
  void SetTraduzirTags(bool AValue) { FTagProcessor.TraduzirTags = AValue; }
  bool IgnorarTags() const { return FTagProcessor.IgnorarTags; }
  void SetIgnorarTags(bool AValue) { FTagProcessor.IgnorarTags = AValue; }
  const TStringList& TagsNaoSuportadas() const { return FPosPrinter->TagsNaoSuportadas; }
  TVexoTagProcessor& TagProcessor() { return FTagProcessor; }
  TVexoPosCheques& PosCheques() { return FPosCheques; }
  // Null while there is no hook. The component keeps ownership, so the pointer must not be deleted
  // or kept beyond the hook's life.
  TVexoPosPrinterHook* Hook() const { return FHook.get(); }
  // Lines still waiting here are discarded when ImprimirCheque or ImprimirTextoCheque starts its
  // cheque.
  TVexoPosBuffer Buffer;

  // ---- state the tags leave
  TVexoPosTipoAlinhamento Alinhamento = alEsquerda;
  TVexoPosFonte FonteStatus{ftNormal};
  bool ModoPagina = false;
  bool Inicializada = false;

  // ---- events
  TVexoPosPrinterAguardarCheque OnAguardarCheque;
  TVexoPosPrinterEnviarStringDevice OnEnviarStringDevice;
  // Keeps the send handler set before use (restored when an external model goes).
  void Loaded() { FOnEnviarStringDeviceSalvo = OnEnviarStringDevice; }

private:
  void TraduzirTag(const std::string& ATag, AnsiString& TagTraduzida);
  void TraduzirTagBloco(const std::string& ATag, const AnsiString& ConteudoBloco, AnsiString& BlocoTraduzido);
  AnsiString TraduzirTagsPadrao(const std::string& ATag);
  AnsiString TraduzirBlocoPadrao(const std::string& ATag, const AnsiString& Conteudo);
  void AtualizarEstado(const std::string& ATag);
  void RemoverAtributos(bool ManterFonteB);
  AnsiString ComandoBMP(const std::string& Conteudo);
  void LimparCapacidades();
  void LerCapacidades();
  void DetectarECriarHook();
  void LiberarHook();
  void VerificarBuffer();
  // True when the cheque is in place; false when it was cancelled, the time ran out, or there was
  // nothing to wait for. Callers about to print on the cheque stop on false.
  bool AguardarCheque(TVexoPosOperacaoCheque Operacao, int SegundosEspera);
  AnsiString ComandoTextoPosCheque(const AnsiString& ATexto, TVexoPoint APosicao, TVexoPoint ADimensao);
  AnsiString ComandoConfigurarModoPaginaCheque();
  AnsiString FinalizarCheque();
  void GuardarLogo(int AKC1, int AKC2, int AFatorX = -1, int AFatorY = -1);

  // Comes before the model and the hook, so member destruction, which runs in reverse order,
  // leaves the device for after them.
  std::unique_ptr<TVexoDevice> FDevice;
  // The owner of the built-in model. FPosPrinter may point to the same object, so replacing this
  // one requires setting FPosPrinter again before its next use.
  std::unique_ptr<TVexoPosPrinterClass> FModeloProprio;  // the model object the component made
  TVexoPosPrinterClass* FPosPrinter = nullptr;           // the current one (own or external)
  TVexoPosPrinterClass* FModeloExterno = nullptr;
  TVexoPosPrinterModelo FModelo = ppTexto;
  bool FAtivo = false;
  TVexoTagProcessor FTagProcessor;
  TVexoPosCheques FPosCheques;
  std::unique_ptr<TVexoPosPrinterHook> FHook;
  TVexoPosPrinterEnviarStringDevice FOnEnviarStringDeviceSalvo;
  // Shared by AguardarCheque, its event handler and EjetarCheque: setting it ends the wait.
  // AguardarCheque clears it before its loop and again at the end, so an old cancellation does not
  // stop the next cheque.
  bool FCancelarCheque = false;
  // -2 means not asked yet, -1 that the port cannot be read; otherwise the number from the
  // printer's information. The first Tem call that finds -2 fills all four.
  int FTemGuilhotina = -2, FTemCheque = -2, FTemAutenticacao = -2, FTemMICR = -2;
};
