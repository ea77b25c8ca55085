// VexoTEFPayGoWebComum: the engine that drives the PayGo Web payment library,
// a vendor's closed library loaded at run time. It binds the library's
// functions by name, initialises it in a working folder, runs one
// transaction at a time (open, parameters, execute step by step, answering
// every question the library asks: menus, typed fields, card and PIN-pad
// captures, bar codes, QR codes), reads the result values, confirms or
// undoes transactions (also those the library reports as left pending by an
// earlier run), lets the library run its idle work when it asks for it, and
// logs every library call. Screen work leaves through the events; every
// failure is an EVexoTEFPayGoWeb with a Portuguese message.
//
// The library's file name is a setting (NomeLib, "PGWebLib.so" by default),
// looked for in PathLib, or through the system's search when PathLib is
// empty. Text arguments are 8-bit zero-terminated strings in the ANSI code
// page; every function answers a 16-bit return code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "tef/VexoTEFComum.h"
#include "tef/VexoTEFPayGoComum.h"

// ------------------------------------------------------------ library records
// A capture record the library fills (natural alignment, 12500 bytes).
struct TPW_GetData {
  uint16_t wIdentificador;        // the information code the answer is for
  uint8_t bTipoDeDado;            // the capture kind (PWDAT_)
  char szPrompt[84];
  uint8_t bNumOpcoesMenu;         // at most 40
  char vszTextoMenu[40][41];
  char vszValorMenu[40][256];
  char szMascaraDeCaptura[41];
  uint8_t bTiposEntradaPermitidos;
  uint8_t bTamanhoMinimo;
  uint8_t bTamanhoMaximo;
  uint32_t ulValorMinimo;         // 0: none
  uint32_t ulValorMaximo;         // 0: none
  uint8_t bOcultarDadosDigitados;
  uint8_t bValidacaoDado;
  uint8_t bAceitaNulo;
  char szValorInicial[41];
  uint8_t bTeclasDeAtalho;
  char szMsgValidacao[84];
  char szMsgConfirmacao[84];
  char szMsgDadoMaior[84];
  char szMsgDadoMenor[84];
  uint8_t bCapturarDataVencCartao;  // typed card: 0 also asks the expiry
  uint32_t ulTipoEntradaCartao;     // 1 typed, 2 PIN-pad, other: PIN-pad with typed fallback
  uint8_t bItemInicial;
  uint8_t bNumeroCapturas;          // 0 counts as 1
  char szMsgPrevia[84];
  uint8_t bTipoEntradaCodigoBarras;
  uint8_t bOmiteMsgAlerta;
  uint8_t bIniciaPelaEsquerda;
  uint8_t bNotificarCancelamento;
  uint8_t bAlinhaPelaDireita;
  uint8_t bIndice;                  // the record's position, set by the engine
};
static_assert(offsetof(TPW_GetData, wIdentificador) == 0);
static_assert(offsetof(TPW_GetData, bTipoDeDado) == 2);
static_assert(offsetof(TPW_GetData, szPrompt) == 3);
static_assert(offsetof(TPW_GetData, bNumOpcoesMenu) == 87);
static_assert(offsetof(TPW_GetData, vszTextoMenu) == 88);
static_assert(offsetof(TPW_GetData, vszValorMenu) == 1728);
static_assert(offsetof(TPW_GetData, szMascaraDeCaptura) == 11968);
static_assert(offsetof(TPW_GetData, bTiposEntradaPermitidos) == 12009);
static_assert(offsetof(TPW_GetData, bTamanhoMinimo) == 12010);
static_assert(offsetof(TPW_GetData, bTamanhoMaximo) == 12011);
static_assert(offsetof(TPW_GetData, ulValorMinimo) == 12012);
static_assert(offsetof(TPW_GetData, ulValorMaximo) == 12016);
static_assert(offsetof(TPW_GetData, bOcultarDadosDigitados) == 12020);
static_assert(offsetof(TPW_GetData, bValidacaoDado) == 12021);
static_assert(offsetof(TPW_GetData, bAceitaNulo) == 12022);
static_assert(offsetof(TPW_GetData, szValorInicial) == 12023);
static_assert(offsetof(TPW_GetData, bTeclasDeAtalho) == 12064);
static_assert(offsetof(TPW_GetData, szMsgValidacao) == 12065);
static_assert(offsetof(TPW_GetData, szMsgConfirmacao) == 12149);
static_assert(offsetof(TPW_GetData, szMsgDadoMaior) == 12233);
static_assert(offsetof(TPW_GetData, szMsgDadoMenor) == 12317);
static_assert(offsetof(TPW_GetData, bCapturarDataVencCartao) == 12401);
static_assert(offsetof(TPW_GetData, ulTipoEntradaCartao) == 12404);
static_assert(offsetof(TPW_GetData, bItemInicial) == 12408);
static_assert(offsetof(TPW_GetData, bNumeroCapturas) == 12409);
static_assert(offsetof(TPW_GetData, szMsgPrevia) == 12410);
static_assert(offsetof(TPW_GetData, bTipoEntradaCodigoBarras) == 12494);
static_assert(offsetof(TPW_GetData, bOmiteMsgAlerta) == 12495);
static_assert(offsetof(TPW_GetData, bIniciaPelaEsquerda) == 12496);
static_assert(offsetof(TPW_GetData, bNotificarCancelamento) == 12497);
static_assert(offsetof(TPW_GetData, bAlinhaPelaDireita) == 12498);
static_assert(offsetof(TPW_GetData, bIndice) == 12499);
static_assert(sizeof(TPW_GetData) == 12500);

// An operation the library offers (packed, 65 bytes).
#pragma pack(push, 1)
struct TPW_OperationsEx {
  uint8_t bOperType;
  char szOperName[21];
  char szAuthSyst[21];
  char szValue[21];
  uint8_t fAuthPreferential;
};
#pragma pack(pop)
static_assert(offsetof(TPW_OperationsEx, szOperName) == 1);
static_assert(offsetof(TPW_OperationsEx, szAuthSyst) == 22);
static_assert(offsetof(TPW_OperationsEx, szValue) == 43);
static_assert(offsetof(TPW_OperationsEx, fAuthPreferential) == 64);
static_assert(sizeof(TPW_OperationsEx) == 65);

// The room the engine gives PW_iExecTransac and PW_iGetOperationsEx.
inline constexpr int CMaxCapturas = 11;
inline constexpr int CMaxOperacoes = 11;

// The library's functions, as the engine calls them.
extern "C" {
using TPW_iInit = int16_t (*)(const char* pszWorkingDir);
using TPW_iGetResult = int16_t (*)(uint16_t iInfo, char* pszData, uint32_t ulDataSize);
using TPW_iNewTransac = int16_t (*)(uint8_t bOper);
using TPW_iAddParam = int16_t (*)(uint16_t wParam, const char* pszValue);
using TPW_iExecTransac = int16_t (*)(TPW_GetData* vstParam, int16_t* piNumParam);
using TPW_iConfirmation = int16_t (*)(uint32_t ulResult, const char* pszReqNum, const char* pszLocRef,
                                      const char* pszExtRef, const char* pszVirtMerch, const char* pszAuthSyst);
using TPW_iSemArgumentos = int16_t (*)();
using TPW_iPPEventLoop = int16_t (*)(char* pszDisplay, uint32_t ulDisplaySize);
using TPW_iPPIndice = int16_t (*)(uint16_t uiIndex);
using TPW_iPPDisplay = int16_t (*)(const char* pszMsg);
using TPW_iPPGetUserData = int16_t (*)(uint16_t uiMessageId, uint8_t bMinLen, uint8_t bMaxLen, int16_t iToutSec,
                                       char* pszData);
using TPW_iGetOperationsEx = int16_t (*)(uint8_t bOperType, TPW_OperationsEx* vstOperations,
                                         int16_t* piNumOperations, uint16_t iStructSize);
}

// ------------------------------------------------------------ engine types
enum TVexoTEFPGWebAPIExibicaoQRCode { qreNaoSuportado = 0, qreAuto = 1, qreExibirNoPinPad = 2, qreExibirNoCheckOut = 3 };
enum TVexoTEFPGWebAPITerminalMensagem { tmTodas = 0, tmOperador = 1, tmCliente = 2 };
enum TVexoTEFPGWebAPITiposEntrada {
  pgApenasLeitura = 0, pgtNumerico = 1, pgtAlfabetico = 2, pgtAlfaNum = 3, pgtAlfaNumEsp = 7
};
enum TVexoTEFPGWebAPIValidacaoDado {
  pgvNenhuma = 0, pgvNaoVazio = 1, pgvDigMod10 = 2, pgvCPF_CNPJ = 3, pgvMMAA = 4, pgvDDMMAA = 5,
  pgvDuplaDigitacao = 6, pgvSenhaLojista = 100, pgvSenhaTecnica = 101
};
enum TVexoTEFPGWebAPITipoBarras { pgbDigitado = 1, pgbLeitor = 2, pgbDigitadoOuLeitor = 3 };
// What a PIN-pad wait is for.
enum TVexoTEFPGWebAPIOperacaoPinPad {
  ppGetCard = 0, ppGetPIN, ppGetData, ppGoOnChip, ppFinishChip, ppConfirmData, ppGenericCMD, ppDataConfirmation,
  ppDisplay, ppGetUserData, ppWaitEvent, ppRemoveCard, ppGetPINBlock, ppTestKey, ppLerQRCode
};
std::string NomeOperacaoPinPad(TVexoTEFPGWebAPIOperacaoPinPad AValue);
std::string NomeTerminal(TVexoTEFPGWebAPITerminalMensagem AValue);

// A typed field as the operator screens get it.
struct TVexoTEFPGWebAPIDefinicaoCampo {
  std::string Titulo;
  std::string MascaraDeCaptura;
  TVexoTEFPGWebAPITiposEntrada TiposEntradaPermitidos = pgApenasLeitura;
  int TamanhoMinimo = 0;
  int TamanhoMaximo = 0;
  uint32_t ValorMinimo = 0;
  uint32_t ValorMaximo = 0;
  bool OcultarDadosDigitados = false;
  TVexoTEFPGWebAPIValidacaoDado ValidacaoDado = pgvNenhuma;
  bool AceitaNulo = false;
  std::string ValorInicial;
  bool bTeclasDeAtalho = false;
  std::string MsgValidacao, MsgConfirmacao, MsgDadoMaior, MsgDadoMenor;
  TVexoTEFPGWebAPITipoBarras TipoEntradaCodigoBarras = pgbDigitado;
  bool OmiteMsgAlerta = false;
};

using TVexoTEFPGWebAPIExibeMenu =
    std::function<void(const std::string& Titulo, const TStringList& Opcoes, int& ItemSelecionado, bool& Cancelado)>;
using TVexoTEFPGWebAPIObtemCampo = std::function<void(const TVexoTEFPGWebAPIDefinicaoCampo& DefinicaoCampo,
                                                      std::string& Resposta, bool& Validado, bool& Cancelado)>;
using TVexoTEFPGWebAPIExibeMensagem = std::function<void(const std::string& Mensagem,
                                                         TVexoTEFPGWebAPITerminalMensagem Terminal,
                                                         int MilissegundosExibicao)>;
using TVexoTEFPGWebAPIExibeQRCode = std::function<void(const std::string& Dados)>;
using TVexoTEFPGWebAPIAguardaPinPad =
    std::function<void(TVexoTEFPGWebAPIOperacaoPinPad OperacaoPinPad, bool& Cancelar)>;
using TVexoTEFPGWebAPIAvaliarTransacaoPendente =
    std::function<void(uint32_t& Status, const std::string& pszReqNum, const std::string& pszLocRef,
                       const std::string& pszExtRef, const std::string& pszVirtMerch, const std::string& pszAuthSyst)>;
using TVexoTEFPGWebAPIGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// The library file's name on this system.
inline constexpr const char* CNomeLibPGWebPadrao = "PGWebLib.so";
// The oldest library version the engine works with.
inline constexpr const char* CVersaoMinimaPGWeb = "0004.0000.0082.0003";

class TVexoTEFPGWebAPI {
public:
  TVexoTEFPGWebAPI();
  ~TVexoTEFPGWebAPI();
  TVexoTEFPGWebAPI(const TVexoTEFPGWebAPI&) = delete;
  TVexoTEFPGWebAPI& operator=(const TVexoTEFPGWebAPI&) = delete;

  // ---------------------------------------------------------- settings
  // Refused while initialised.
  const std::string& PathLib() const { return FPathLib; }
  void SetPathLib(const std::string& AValue);
  const std::string& NomeLib() const { return FNomeLib; }
  void SetNomeLib(const std::string& AValue);
  // Empty: the program's folder + "TEF/PGWeb".
  const std::string& DiretorioTrabalho() const { return FDiretorioTrabalho; }
  void SetDiretorioTrabalho(const std::string& AValue);
  bool Carregada() const { return FCarregada; }
  bool Inicializada() const { return FInicializada; }
  void SetInicializada(bool AValue);
  bool EmTransacao() const { return FEmTransacao; }

  const std::string& SoftwareHouse() const { return FSoftwareHouse; }
  void SetSoftwareHouse(const std::string& AValue);
  const std::string& NomeAplicacao() const { return FNomeAplicacao; }
  void SetNomeAplicacao(const std::string& AValue);
  const std::string& VersaoAplicacao() const { return FVersaoAplicacao; }
  void SetVersaoAplicacao(const std::string& AValue);
  const std::string& NomeEstabelecimento() const { return FNomeEstabelecimento; }
  void SetNomeEstabelecimento(const std::string& AValue);
  // Digits of a valid CNPJ; raises "SetCNPJEstabelecimento: " + the
  // validator's message otherwise.
  const std::string& CNPJEstabelecimento() const { return FCNPJEstabelecimento; }
  void SetCNPJEstabelecimento(const std::string& AValue);
  const std::string& PontoCaptura() const { return FPontoCaptura; }
  void SetPontoCaptura(const std::string& AValue);
  const std::string& EnderecoIP() const { return FEnderecoIP; }
  void SetEnderecoIP(const std::string& AValue) { FEnderecoIP = Trim(AValue); }
  const std::string& PortaTCP() const { return FPortaTCP; }
  void SetPortaTCP(const std::string& AValue) { FPortaTCP = Trim(AValue); }
  int PortaPinPad = 0;

  // The result values of the last transaction, "code=value".
  TVexoTEFParametros DadosDaTransacao;
  // "code=value" lines added to the next transaction, then cleared.
  TVexoTEFParametros ParametrosAdicionais;

  bool SuportaSaque = false;
  bool SuportaDesconto = false;
  bool ImprimeViaClienteReduzida = false;
  bool SuportaViasDiferenciadas = true;
  bool UtilizaSaldoTotalVoucher = false;
  bool RemocaoCartaoPinPad = false;
  bool ExibeMensagemCheckout = true;
  TVexoTEFPGWebAPIExibicaoQRCode ExibicaoQRCode = qreAuto;
  // The default decision on a transaction the library reports as pending.
  bool ConfirmarTransacoesPendentesNoHost = true;
  bool PerguntarCartaoDigitadoAposCancelarLeitura = false;

  // ---------------------------------------------------------- events
  TVexoTEFPGWebAPIGravarLog OnGravarLog;
  TVexoTEFPGWebAPIExibeMenu OnExibeMenu;
  TVexoTEFPGWebAPIObtemCampo OnObtemCampo;
  TVexoTEFPGWebAPIExibeMensagem OnExibeMensagem;
  TVexoTEFPGWebAPIExibeQRCode OnExibeQRCode;
  TVexoTEFPGWebAPIAguardaPinPad OnAguardaPinPad;
  TVexoTEFPGWebAPIAvaliarTransacaoPendente OnAvaliarTransacaoPendente;

  // ---------------------------------------------------------- operations
  void Inicializar();
  void DesInicializar();
  // Runs a version transaction (and so consumes ParametrosAdicionais).
  std::string VersaoLib();
  // Empty when the library has no value (PWRET_NODATA).
  std::string ObterInfo(uint16_t iINFO);
  std::string ObterUltimoRetorno() { return ObterInfo(PWINFO_RESULTMSG); }
  void GravarLog(const std::string& AString, bool Traduz = false);

  void IniciarTransacao(uint8_t iOPER, const TStringList* ParametrosAdicionaisTransacao = nullptr);
  // `Oculto`: the value is logged masked (hidden answers, card data).
  void AdicionarParametro(uint16_t iINFO, const std::string& AValor, bool Oculto = false);
  // "code=value"; a line without "=", with an empty or non-numeric key is
  // ignored.
  void AdicionarParametro(const std::string& AKeyValueStr);
  bool ExecutarTransacao();
  void ObterDadosDaTransacao();
  void FinalizarTransacao(uint32_t Status, const std::string& pszReqNum, const std::string& pszLocRef,
                          const std::string& pszExtRef, const std::string& pszVirtMerch,
                          const std::string& pszAuthSyst);
  void EstornarTransacaoEmAndamento();
  void TratarTransacaoPendente();
  int16_t AbortarTransacao();
  // The operations the library offers for an operation type (no part of the
  // program asks for them); the count filled in `Quantidade`.
  void ObterOperacoes(uint8_t TipoOperacao, TPW_OperationsEx (&Operacoes)[CMaxOperacoes], int& Quantidade);

  // ---------------------------------------------------------- data capture
  int16_t ObterDados(TPW_GetData* Registros, int Quantidade);
  bool ObterDadosDeParametrosAdicionais(const TPW_GetData& Registro);
  int16_t ObterDadoMenu(const TPW_GetData& Registro);
  int16_t ObterDadoDigitado(const TPW_GetData& Registro);
  int16_t ObterDadoCodBarra(const TPW_GetData& Registro);
  int16_t ObterDadoCartao(const TPW_GetData& Registro);
  int16_t ObterDadoCartaoDigitado(const TPW_GetData& Registro);
  bool ObterDadoDigitadoGenerico(const TPW_GetData& Registro, std::string& Resposta);
  int16_t RealizarOperacaoPinPad(const TPW_GetData& Registro, TVexoTEFPGWebAPIOperacaoPinPad OperacaoPinPad);
  int16_t AguardarOperacaoPinPad(TVexoTEFPGWebAPIOperacaoPinPad OperacaoPinPad);
  void ChamarOnAguardaPinPad(TVexoTEFPGWebAPIOperacaoPinPad OperacaoPinPad, bool& Cancelar);
  static TVexoTEFPGWebAPIDefinicaoCampo PW_GetDataToDefinicaoCampo(const TPW_GetData& Registro);
  // Empty when valid, else the message; the answer of validations 2 to 5
  // is left reduced to its digits.
  static std::string ValidarRespostaCampo(std::string& AResposta, const TVexoTEFPGWebAPIDefinicaoCampo& Definicao);
  static bool ValidarDDMM(const std::string& Texto);
  static bool ValidarDDMMAA(const std::string& Texto);
  // Month and year of a card's expiry, MMYY.
  static bool ValidarMMAA(const std::string& Texto);
  static bool ValidarModulo10(const std::string& Texto);
  void LogPWGetData(const TPW_GetData& Registro);
  // Outside transactions: a message on the PIN-pad ("|" breaks the line),
  // and a value typed by the customer on it (empty when cancelled).
  void ExibirMensagemPinPad(const std::string& MsgPinPad);
  std::string ObterDadoPinPad(uint16_t iMessageId, uint8_t MinLen, uint8_t MaxLen, int16_t TimeOutSec);

  // The library file as loaded: PathLib + NomeLib.
  std::string LibFullName() const;
  TDateTime TempoOcioso() const { return FTempoOcioso; }
  // Arms the idle call for the library's YYMMDDhhmmss (read when empty).
  void AjustarTempoOcioso(const std::string& IdleProcTime = "");
  int16_t CalcularCapacidadesDaAutomacao() const;

private:
  void ExibirMensagem(const std::string& AMsg, TVexoTEFPGWebAPITerminalMensagem Terminal, int TempoEspera);
  void ExibirQRCode(const std::string& Dados);
  void SetEmTransacao(bool AValue);
  void OnTimerOcioso();
  void LoadLibFunctions();
  void UnLoadLibFunctions();
  // Binds one function unless it is bound; a missing required one raises.
  template <class F>
  void Vincular(const char* Nome, bool Obrigatoria, F& Destino);
  [[noreturn]] void DoException(const std::string& AMsg);
  // Raises the message unless it is empty (then nothing happens).
  void DoExceptionSeTexto(const std::string& AMsg);
  // The message for the library's error codes the engine names, or the
  // library's last result text.
  std::string MensagemRetorno(int16_t Retorno);
  void AdicionarDadosObrigatorios();
  void ExigirFuncao(void* Ponteiro, const char* Nome) const;
  std::string ValorParaLog(uint16_t iINFO, const std::string& AValor, bool Oculto) const;

  std::string FPathLib, FNomeLib = CNomeLibPGWebPadrao, FDiretorioTrabalho;
  bool FCarregada = false, FInicializada = false, FEmTransacao = false;
  std::string FSoftwareHouse, FNomeAplicacao, FVersaoAplicacao, FNomeEstabelecimento, FCNPJEstabelecimento,
      FPontoCaptura, FEnderecoIP, FPortaTCP;
  bool FUsouPinPad = false;
  std::string FUltimoQRCode;
  TDateTime FTempoOcioso = 0;
  std::unique_ptr<TVexoThreadTimer> FTimerOcioso;
  // The library file the functions were bound from, and its loads.
  std::string FBiblioteca;
  int FCargas = 0;

  TPW_iInit xPW_iInit = nullptr;
  TPW_iGetResult xPW_iGetResult = nullptr;
  TPW_iNewTransac xPW_iNewTransac = nullptr;
  TPW_iAddParam xPW_iAddParam = nullptr;
  TPW_iExecTransac xPW_iExecTransac = nullptr;
  TPW_iConfirmation xPW_iConfirmation = nullptr;
  TPW_iSemArgumentos xPW_iIdleProc = nullptr;
  void* xPW_iGetOperations = nullptr;
  TPW_iPPEventLoop xPW_iPPEventLoop = nullptr;
  TPW_iSemArgumentos xPW_iPPAbort = nullptr;
  TPW_iPPIndice xPW_iPPGetCard = nullptr;
  TPW_iPPIndice xPW_iPPGetPIN = nullptr;
  TPW_iPPIndice xPW_iPPGetData = nullptr;
  TPW_iPPIndice xPW_iPPGoOnChip = nullptr;
  TPW_iPPIndice xPW_iPPFinishChip = nullptr;
  TPW_iPPIndice xPW_iPPConfirmData = nullptr;
  TPW_iPPIndice xPW_iPPGenericCMD = nullptr;
  TPW_iPPDisplay xPW_iPPDisplay = nullptr;
  TPW_iPPGetUserData xPW_iPPGetUserData = nullptr;
  void* xPW_iPPWaitEvent = nullptr;
  TPW_iSemArgumentos xPW_iPPRemoveCard = nullptr;
  void* xPW_iPPGetPINBlock = nullptr;
  void* xPW_iTransactionInquiry = nullptr;
  TPW_iPPIndice xPW_iPPDataConfirmation = nullptr;
  TPW_iPPIndice xPW_iPPTestKey = nullptr;
  void* xPW_iWaitConfirmation = nullptr;
  TPW_iGetOperationsEx xPW_iGetOperationsEx = nullptr;
};
