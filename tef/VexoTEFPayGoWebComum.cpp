/*
 * Drives a PGWebLib payment transaction: binds the library's functions, opens a transaction, feeds
 * it parameters and runs it until the library reports an end. Each round of ExecutarTransacao may
 * bring back capture records, which ObterDados answers from preset values, the host program's
 * handlers or the PIN-pad. Results are gathered in DadosDaTransacao, and an error reverses what
 * the library says still needs confirmation. FInicializada and FEmTransacao guard the order of
 * calls: Inicializar, IniciarTransacao, ExecutarTransacao, then FinalizarTransacao. DoException
 * logs a failure and throws it as EVexoTEFPayGoWeb.
 */
#include "tef/VexoTEFPayGoWebComum.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "platform/CodePages.h"

namespace {

// Texts cross into the library as ANSI bytes and come back from it so.
std::string Ansi(const std::string& Texto) { return Utf8ToAnsi(Texto); }

// Reads a fixed-size field up to its first zero byte. A field filled to its last byte has no
// terminator, so strnlen stops at N instead of reading on into what follows.
template <size_t N>
std::string Texto(const char (&Campo)[N]) {
  return AnsiToUtf8(std::string(Campo, strnlen(Campo, N)));
}

// Zeroes the whole field and copies at most N - 1 bytes, so a terminator remains and nothing of
// the old text is left behind. The cut is made on the ANSI bytes: a field of 5 takes ABCD from
// ABCDEF.
template <size_t N>
void Copiar(char (&Campo)[N], const std::string& Valor) {
  std::memset(Campo, 0, N);
  const std::string bytes = Ansi(Valor);
  std::memcpy(Campo, bytes.data(), std::min(bytes.size(), N - 1));
}

std::string SimNao(bool Valor) { return Valor ? "True" : "False"; }

}  // namespace

// The enum value is the index, so the names must stay in the order of the enumerators; a new
// enumerator without its name here would read past the array.
std::string NomeOperacaoPinPad(TVexoTEFPGWebAPIOperacaoPinPad AValue) {
  static const char* const nomes[] = {"ppGetCard",    "ppGetPIN",      "ppGetData",     "ppGoOnChip",
                                      "ppFinishChip", "ppConfirmData", "ppGenericCMD",  "ppDataConfirmation",
                                      "ppDisplay",    "ppGetUserData", "ppWaitEvent",   "ppRemoveCard",
                                      "ppGetPINBlock", "ppTestKey",    "ppLerQRCode"};
  return nomes[AValue];
}

std::string NomeTerminal(TVexoTEFPGWebAPITerminalMensagem AValue) {
  static const char* const nomes[] = {"tmTodas", "tmOperador", "tmCliente"};
  return nomes[AValue];
}

// ============================================================ creation and settings

TVexoTEFPGWebAPI::TVexoTEFPGWebAPI() : FTimerOcioso(std::make_unique<TVexoThreadTimer>()) {
  // Five minutes in milliseconds, only a starting value: AjustarTempoOcioso sets the interval for
  // the moment the library asks for before it enables the timer.
  FTimerOcioso->SetInterval(300000);
  FTimerOcioso->OnTimer = [this](TVexoThreadTimer*) { OnTimerOcioso(); };
}

// The timer goes first because its callback calls through xPW_iIdleProc, which UnLoadLibFunctions
// sets to null after releasing the library.
TVexoTEFPGWebAPI::~TVexoTEFPGWebAPI() {
  FTimerOcioso->SetEnabled(false);
  FTimerOcioso.reset();
  UnLoadLibFunctions();
}

// The path may change only while the library is not initialised. An equal value returns before
// that check, so assigning the current path again is accepted even when the engine is running.
void TVexoTEFPGWebAPI::SetPathLib(const std::string& AValue) {
  if (AValue == FPathLib) return;
  GravarLog("TVexoTEFPGWebAPI.SetPathLib( " + AValue + " )");
  if (FInicializada) DoException("Biblioteca PGWebLib já foi inicializada");
  FPathLib = AValue;
}

void TVexoTEFPGWebAPI::SetNomeLib(const std::string& AValue) {
  // A blank name means the default library name. The comparison uses this final form, so a blank
  // is no change when the default is already set.
  const std::string nome = Trim(AValue).empty() ? std::string(CNomeLibPGWebPadrao) : Trim(AValue);
  if (nome == FNomeLib) return;
  GravarLog("TVexoTEFPGWebAPI.SetNomeLib( " + nome + " )");
  if (FInicializada) DoException("Biblioteca PGWebLib já foi inicializada");
  FNomeLib = nome;
}

void TVexoTEFPGWebAPI::SetDiretorioTrabalho(const std::string& AValue) {
  if (AValue == FDiretorioTrabalho) return;
  GravarLog("TVexoTEFPGWebAPI.SetDiretorioTrabalho( " + AValue + " )");
  if (FInicializada) DoException("Biblioteca PGWebLib já foi inicializada");
  FDiretorioTrabalho = AValue;
}

// FInicializada is not written here: Inicializar and DesInicializar set it themselves, so a start
// that fails leaves it false.
void TVexoTEFPGWebAPI::SetInicializada(bool AValue) {
  if (AValue == FInicializada) return;
  GravarLog("TVexoTEFPGWebAPI.SetInicializada( " + SimNao(AValue) + " )");
  if (AValue)
    Inicializar();
  else
    DesInicializar();
}

void TVexoTEFPGWebAPI::SetSoftwareHouse(const std::string& AValue) {
  FSoftwareHouse = LeftStrNativeString(Trim(AValue), 50);
}

void TVexoTEFPGWebAPI::SetNomeAplicacao(const std::string& AValue) {
  FNomeAplicacao = LeftStrNativeString(Trim(AValue), 128);
}

void TVexoTEFPGWebAPI::SetVersaoAplicacao(const std::string& AValue) {
  FVersaoAplicacao = LeftStrNativeString(Trim(AValue), 128);
}

void TVexoTEFPGWebAPI::SetNomeEstabelecimento(const std::string& AValue) {
  FNomeEstabelecimento = LeftStrNativeString(Trim(AValue), 100);
}

// Keeps digits only, so a number typed with dots, slash and dash equals the same one without them.
// Empty input clears the field unvalidated; an invalid number throws before the assignment and the
// former value stays.
void TVexoTEFPGWebAPI::SetCNPJEstabelecimento(const std::string& AValue) {
  const std::string digitos = OnlyNumber(AValue);
  if (digitos == FCNPJEstabelecimento) return;
  if (!digitos.empty()) {
    const std::string erro = ValidarCNPJ(digitos);
    if (!erro.empty()) DoException("SetCNPJEstabelecimento: " + erro);
  }
  FCNPJEstabelecimento = digitos;
}

void TVexoTEFPGWebAPI::SetPontoCaptura(const std::string& AValue) { FPontoCaptura = OnlyNumber(AValue).substr(0, 11); }

std::string TVexoTEFPGWebAPI::LibFullName() const {
  return FPathLib.empty() ? FNomeLib : PathWithDelim(FPathLib) + FNomeLib;
}

// Adds one power of two for each feature, so the sum is a bit mask in which the 4 is always
// present. With SuportaSaque and SuportaDesconto alone the result is 4 + 1 + 2 = 7, and with
// everything on it is 511. AdicionarDadosObrigatorios sends it as decimal text in PWINFO_AUTCAP.
int16_t TVexoTEFPGWebAPI::CalcularCapacidadesDaAutomacao() const {
  int16_t mascara = 4;
  if (SuportaSaque) mascara += 1;
  if (SuportaDesconto) mascara += 2;
  if (SuportaViasDiferenciadas) mascara += 8;
  if (ImprimeViaClienteReduzida) mascara += 16;
  if (UtilizaSaldoTotalVoucher) mascara += 32;
  if (RemocaoCartaoPinPad) mascara += 64;
  if (ExibeMensagemCheckout) mascara += 128;
  if (ExibicaoQRCode != qreNaoSuportado) mascara += 256;
  return mascara;
}

// ============================================================ log and errors

void TVexoTEFPGWebAPI::GravarLog(const std::string& AString, bool Traduz) {
  // Without a handler the line is dropped. Traduz is for texts that may hold control characters,
  // and what the handler puts in tratado is not looked at.
  if (!OnGravarLog) return;
  bool tratado = false;
  OnGravarLog(Traduz ? TranslateUnprintable(AString) : AString, tratado);
}

// Always leaves by an exception, which is why switch cases that end in a call to it have no break.
// The message is logged first, so it is on record even if a caller swallows the exception.
void TVexoTEFPGWebAPI::DoException(const std::string& AMsg) {
  GravarLog("EVexoTEFPayGoWeb: " + AMsg);
  throw EVexoTEFPayGoWeb(AMsg);
}

// Throws only when there is a text to show. With a blank message it returns, and the caller
// carries on with the statement after the call.
void TVexoTEFPGWebAPI::DoExceptionSeTexto(const std::string& AMsg) {
  if (!Trim(AMsg).empty()) DoException(AMsg);
}

std::string TVexoTEFPGWebAPI::MensagemRetorno(int16_t Retorno) {
  switch (Retorno) {
    case PWRET_NOTINST: return "É necessário efetuar uma transação de Instalação";
    case PWRET_DLLNOTINIT: return "Biblioteca PGWebLib não foi inicializada";
    case PWRET_TRNNOTINIT: return "Não foi iniciada uma Transação";
    case PWRET_PPCOMERR: return "Falha na comunicação com o PIN-pad.";
    default: return ObterUltimoRetorno();
  }
}

// Gives the form of a value that goes to the log. The card number is tested before Oculto, so it
// keeps its first six and last four digits even when hidden; the other protected values become
// asterisks, one per character, so 1234 is logged as ****.
std::string TVexoTEFPGWebAPI::ValorParaLog(uint16_t iINFO, const std::string& AValor, bool Oculto) const {
  // Card data and hidden answers never reach the log.
  if (iINFO == PWINFO_CARDFULLPAN) return MascararCartao(AValor);
  if (Oculto || iINFO == PWINFO_CARDEXPDATE || iINFO == PWINFO_AUTHMNGTUSER || iINFO == PWINFO_AUTHTECHUSER)
    return std::string(static_cast<size_t>(LengthNativeString(AValor)), '*');
  return AValor;
}

// Taking void* lets one check serve function pointers of different signatures. It throws directly,
// without a log line, since GravarLog is not const and this method is.
void TVexoTEFPGWebAPI::ExigirFuncao(void* Ponteiro, const char* Nome) const {
  if (!Ponteiro) throw EVexoTEFPayGoWeb(std::string("Biblioteca PGWebLib não foi inicializada: ") + Nome);
}

// ============================================================ binding

template <class F>
void TVexoTEFPGWebAPI::Vincular(const char* Nome, bool Obrigatoria, F& Destino) {
  // A pointer already bound is kept, so LoadLibFunctions can be called again after failing half
  // way and go on from the functions still missing.
  if (Destino) return;
  GravarLog(std::string("   ") + Nome);
  void* ponteiro = nullptr;
  TLibHandle handle = nullptr;
  const bool achou = FunctionDetect(LibFullName(), Nome, ponteiro, handle);
  // Each call that yields a handle is counted as a load, even if the function was not found.
  // UnLoadLibFunctions releases as many, under the name kept in FBiblioteca, because the path or
  // the name may have been changed since.
  if (handle) {
    FBiblioteca = LibFullName();
    ++FCargas;
  }
  if (!achou) {
    if (!handle) GravarLog("     " + LastLibraryError());
    if (Obrigatoria) DoException(Format("Erro ao carregar a função: %s de: %s", Nome, LibFullName()));
    GravarLog(Format("     Função não requerida: %s não encontrada em: %s", Nome, LibFullName()));
    return;
  }
  Destino = reinterpret_cast<F>(ponteiro);
}

// The functions bound with false are optional: their pointers may stay null and must be tested
// before a call, as ObterOperacoes and RealizarOperacaoPinPad do. FCarregada is set after the last
// bind, so a missing required function, which throws, leaves it false.
void TVexoTEFPGWebAPI::LoadLibFunctions() {
  if (FCarregada) return;
  GravarLog("TVexoTEFPGWebAPI.LoadDLLFunctions");
  Vincular("PW_iInit", true, xPW_iInit);
  Vincular("PW_iGetResult", true, xPW_iGetResult);
  Vincular("PW_iNewTransac", true, xPW_iNewTransac);
  Vincular("PW_iAddParam", true, xPW_iAddParam);
  Vincular("PW_iExecTransac", true, xPW_iExecTransac);
  Vincular("PW_iConfirmation", true, xPW_iConfirmation);
  Vincular("PW_iIdleProc", true, xPW_iIdleProc);
  Vincular("PW_iGetOperations", true, xPW_iGetOperations);
  Vincular("PW_iPPEventLoop", true, xPW_iPPEventLoop);
  Vincular("PW_iPPAbort", true, xPW_iPPAbort);
  Vincular("PW_iPPGetCard", true, xPW_iPPGetCard);
  Vincular("PW_iPPGetPIN", true, xPW_iPPGetPIN);
  Vincular("PW_iPPGetData", true, xPW_iPPGetData);
  Vincular("PW_iPPGoOnChip", true, xPW_iPPGoOnChip);
  Vincular("PW_iPPFinishChip", true, xPW_iPPFinishChip);
  Vincular("PW_iPPConfirmData", true, xPW_iPPConfirmData);
  Vincular("PW_iPPGenericCMD", true, xPW_iPPGenericCMD);
  Vincular("PW_iPPDisplay", true, xPW_iPPDisplay);
  Vincular("PW_iPPGetUserData", true, xPW_iPPGetUserData);
  Vincular("PW_iPPWaitEvent", true, xPW_iPPWaitEvent);
  Vincular("PW_iPPRemoveCard", true, xPW_iPPRemoveCard);
  Vincular("PW_iPPGetPINBlock", false, xPW_iPPGetPINBlock);
  Vincular("PW_iTransactionInquiry", true, xPW_iTransactionInquiry);
  Vincular("PW_iPPDataConfirmation", false, xPW_iPPDataConfirmation);
  Vincular("PW_iPPTestKey", false, xPW_iPPTestKey);
  Vincular("PW_iWaitConfirmation", false, xPW_iWaitConfirmation);
  Vincular("PW_iGetOperationsEx", false, xPW_iGetOperationsEx);
  FCarregada = true;
}

// Releases the library once per counted load and nulls the pointers, so that ExigirFuncao refuses
// later calls and Vincular binds again. FCargas ends at zero, so a second call releases nothing
// more.
void TVexoTEFPGWebAPI::UnLoadLibFunctions() {
  for (; FCargas > 0; --FCargas) UnLoadLibrary(FBiblioteca);
  FCarregada = false;
  xPW_iInit = nullptr;
  xPW_iGetResult = nullptr;
  xPW_iNewTransac = nullptr;
  xPW_iAddParam = nullptr;
  xPW_iExecTransac = nullptr;
  xPW_iConfirmation = nullptr;
  xPW_iIdleProc = nullptr;
  xPW_iGetOperations = nullptr;
  xPW_iPPEventLoop = nullptr;
  xPW_iPPAbort = nullptr;
  xPW_iPPGetCard = xPW_iPPGetPIN = xPW_iPPGetData = xPW_iPPGoOnChip = xPW_iPPFinishChip = nullptr;
  xPW_iPPConfirmData = xPW_iPPGenericCMD = xPW_iPPDataConfirmation = xPW_iPPTestKey = nullptr;
  xPW_iPPDisplay = nullptr;
  xPW_iPPGetUserData = nullptr;
  xPW_iPPWaitEvent = nullptr;
  xPW_iPPRemoveCard = nullptr;
  xPW_iPPGetPINBlock = nullptr;
  xPW_iTransactionInquiry = nullptr;
  xPW_iWaitConfirmation = nullptr;
  xPW_iGetOperationsEx = nullptr;
}

// ============================================================ start and stop

void TVexoTEFPGWebAPI::Inicializar() {
  if (FInicializada) return;
  GravarLog("TVexoTEFPGWebAPI.Inicializar");
  // Handlers are checked before the library is loaded, so a program that has not set them gets an
  // error naming the handler here and not in the middle of a payment.
  if (!OnObtemCampo) DoException(Format("Evento %s não atribuido", "OnObtemCampo"));
  if (!OnExibeMenu) DoException(Format("Evento %s não atribuido", "OnExibeMenu"));
  if (!OnExibeMensagem) DoException(Format("Evento %s não atribuido", "OnExibeMensagem"));
  if (!OnAguardaPinPad) DoException(Format("Evento %s não atribuido", "OnAguardaPinPad"));
  // Showing the QR code at the checkout needs a handler. Without one the choice moves to the
  // PIN-pad, and AdicionarDadosObrigatorios then sends preference 1 instead of 2.
  if (!OnExibeQRCode && ExibicaoQRCode == qreExibirNoCheckOut) ExibicaoQRCode = qreExibirNoPinPad;

  if (FDiretorioTrabalho.empty()) FDiretorioTrabalho = ApplicationPath() + "TEF" + PathDelim + "PGWeb";
  if (!DirectoryExists(FDiretorioTrabalho)) ForceDirectories(FDiretorioTrabalho);

  try {
    LoadLibFunctions();
    GravarLog("PW_iInit( " + FDiretorioTrabalho + " )");
    const int16_t retorno = xPW_iInit(Ansi(FDiretorioTrabalho).c_str());
    GravarLog("  " + PWRETToString(retorno));
    // PWRET_INVCALL: the library was initialised already.
    if (retorno == PWRET_WRITERR)
      DoException(Format("Falha de gravação no diretório %s", FDiretorioTrabalho));
    else if (retorno != PWRET_OK && retorno != PWRET_INVCALL)
      DoExceptionSeTexto(ObterUltimoRetorno());
    // Set before the version is read: VersaoLib calls Inicializar when the flag is false, which
    // would recurse, and SetEmTransacao ignores calls until it is true.
    FInicializada = true;
    // DesInicializar does not touch FEmTransacao, so a flag left from an earlier run is cleared
    // here; otherwise IniciarTransacao would refuse the version query.
    SetEmTransacao(false);
    const std::string versao = VersaoLib();
    if (CompareVersions(versao, CVersaoMinimaPGWeb, '.') < 0)
      DoException(Format("Biblioteca %s tem versão %s, inferior a %s", LibFullName(), versao, CVersaoMinimaPGWeb));
  } catch (...) {
    // A failure anywhere in the try, the version check included, undoes the start and passes the
    // same exception on. The flags are written directly because SetEmTransacao does nothing once
    // FInicializada is false.
    FInicializada = false;
    FEmTransacao = false;
    UnLoadLibFunctions();
    throw;
  }
}

void TVexoTEFPGWebAPI::DesInicializar() {
  GravarLog("TVexoTEFPGWebAPI.DesInicializar");
  UnLoadLibFunctions();
  FInicializada = false;
}

// The version is obtained by running a transaction of type PWOPER_VERSION, whose answer arrives in
// PWINFO_RESULTMSG. It therefore throws while another transaction is open, and it replaces the
// values held in DadosDaTransacao.
std::string TVexoTEFPGWebAPI::VersaoLib() {
  if (!FInicializada) Inicializar();
  IniciarTransacao(PWOPER_VERSION);
  ExecutarTransacao();
  return DadosDaTransacao.ValueInfo(PWINFO_RESULTMSG);
}

// Reads one value from the library, binding it first if needed. PWRET_NODATA is a normal answer
// and gives an empty string; the other failure codes throw, so callers that must go on regardless
// have to catch.
std::string TVexoTEFPGWebAPI::ObterInfo(uint16_t iINFO) {
  LoadLibFunctions();
  // The library is told the real size of the buffer. A value that does not fit comes back as
  // PWRET_BUFOVFLW and becomes an exception instead of a cut text.
  std::vector<char> buffer(10240, 0);
  GravarLog("PW_iGetResult( " + PWINFOToString(iINFO) + " )");
  const int16_t retorno = xPW_iGetResult(iINFO, buffer.data(), static_cast<uint32_t>(buffer.size()));
  if (retorno == PWRET_OK) {
    const std::string texto = AnsiToUtf8(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
    GravarLog("  " + ValorParaLog(iINFO, texto, false), true);
    return texto;
  }
  GravarLog("  " + PWRETToString(retorno));
  switch (retorno) {
    case PWRET_NODATA: return "";
    case PWRET_NOTINST:
    case PWRET_TRNNOTINIT:
    case PWRET_DLLNOTINIT: DoException(MensagemRetorno(retorno));
    case PWRET_BUFOVFLW: DoException("O valor da informação solicitada não cabe no Buffer alocado");
    default: DoException(PWRETToString(retorno));
  }
}

// ============================================================ transaction

void TVexoTEFPGWebAPI::IniciarTransacao(uint8_t iOPER, const TStringList* ParametrosAdicionaisTransacao) {
  // One transaction at a time. The flag is released by ExecutarTransacao or by the failure path
  // below, so a transaction opened here has to be run before another can start.
  if (FEmTransacao) DoException("Já foi iniciada uma Transação");
  ExigirFuncao(reinterpret_cast<void*>(xPW_iNewTransac), "PW_iNewTransac");
  GravarLog("PW_iNewTransac( " + PWOPERToString(iOPER) + " )");
  const int16_t retorno = xPW_iNewTransac(iOPER);
  GravarLog("  " + PWRETToString(retorno));
  if (retorno != PWRET_OK) DoExceptionSeTexto(MensagemRetorno(retorno));
  // Set before the parameters are sent, because EstornarTransacaoEmAndamento does nothing while
  // the flag is false. It also empties DadosDaTransacao of the previous transaction's values.
  SetEmTransacao(true);
  try {
    AdicionarDadosObrigatorios();
    for (const std::string& linha : ParametrosAdicionais) AdicionarParametro(linha);
    // These lines serve one transaction. From here on ObterDadosDeParametrosAdicionais finds only
    // lines put in the list after this point.
    ParametrosAdicionais.Clear();
    if (ParametrosAdicionaisTransacao)
      for (const std::string& linha : *ParametrosAdicionaisTransacao) AdicionarParametro(linha);
  } catch (const std::exception& e) {
    // The text is kept before the clean-up, whose own errors are only logged, so the caller hears
    // of the parameter that failed and not of a failed reversal.
    const std::string msg = e.what();
    try {
      EstornarTransacaoEmAndamento();
    } catch (const std::exception& erro) {
      GravarLog(std::string("  ") + erro.what());
    }
    // The engine is ready for the next transaction.
    try {
      SetEmTransacao(false);
    } catch (const std::exception&) {
      FEmTransacao = false;
    }
    DoException(msg);
  }
}

void TVexoTEFPGWebAPI::AdicionarDadosObrigatorios() {
  GravarLog("TVexoTEFPGWebAPI.AdicionarDadosObrigatorios");
  AdicionarParametro(PWINFO_AUTNAME, FNomeAplicacao);
  AdicionarParametro(PWINFO_AUTVER, FVersaoAplicacao);
  AdicionarParametro(PWINFO_AUTDEV, FSoftwareHouse);
  AdicionarParametro(PWINFO_AUTCAP, std::to_string(CalcularCapacidadesDaAutomacao()));
  AdicionarParametro(PWINFO_MERCHADDDATA4, "VexoTEFPGWebAPI 1.0.1");
  // The preference goes out only for these two modes, 2 for the checkout and 1 for the PIN-pad; in
  // any other mode the parameter is left out.
  if (ExibicaoQRCode == qreExibirNoPinPad || ExibicaoQRCode == qreExibirNoCheckOut)
    AdicionarParametro(PWINFO_DSPQRPREF, ExibicaoQRCode == qreExibirNoCheckOut ? "2" : "1");
}

void TVexoTEFPGWebAPI::AdicionarParametro(uint16_t iINFO, const std::string& AValor, bool Oculto) {
  ExigirFuncao(reinterpret_cast<void*>(xPW_iAddParam), "PW_iAddParam");
  // The masked form serves the log and also the exception text, so a refused card number does not
  // appear whole in an error message.
  const std::string valorLog = ValorParaLog(iINFO, AValor, Oculto);
  GravarLog("PW_iAddParam( " + PWINFOToString(iINFO) + ", " + valorLog + " )");
  const int16_t retorno = xPW_iAddParam(iINFO, Ansi(AValor).c_str());
  GravarLog("  " + PWRETToString(retorno));
  switch (retorno) {
    case PWRET_OK: return;
    case PWRET_INVPARAM: DoException(Format("Valor %s Inválido para parâmetro %s", valorLog, PWINFOToString(iINFO)));
    case PWRET_NOTINST:
    case PWRET_TRNNOTINIT:
    case PWRET_DLLNOTINIT: DoException(MensagemRetorno(retorno));
    default: DoExceptionSeTexto(ObterUltimoRetorno());
  }
}

// Takes a line such as 37=1000 and sends 1000 under code 37. Lines without a usable key are
// skipped in silence: no equals sign, a name in place of the number, or a code above 65535, which
// the cast would otherwise fold onto another one (70000 would become 4464).
void TVexoTEFPGWebAPI::AdicionarParametro(const std::string& AKeyValueStr) {
  std::string chave, valor;
  if (!ParseKeyValue(AKeyValueStr, chave, valor)) return;
  const int64_t codigo = StrToInt64Def(chave, -1);
  if (codigo < 0 || codigo > 0xFFFF) return;
  AdicionarParametro(static_cast<uint16_t>(codigo), valor);
}

bool TVexoTEFPGWebAPI::ExecutarTransacao() {
  GravarLog("TVexoTEFPGWebAPI.ExecutarTransacao");
  FUltimoQRCode.clear();
  FUsouPinPad = false;
  // Starts as a cancel, so that an exception thrown before the loop is not recorded as success in
  // field 0.
  int16_t retorno = PWRET_CANCEL;
  Finalmente(
      [&] {
        std::string erro;
        try {
          const std::string processando = Trim(ObterInfo(PWINFO_PROCESSMSG));
          if (!processando.empty()) ExibirMensagem(processando, tmCliente, -1);
          ExigirFuncao(reinterpret_cast<void*>(xPW_iExecTransac), "PW_iExecTransac");
          std::vector<TPW_GetData> registros(CMaxCapturas);
          retorno = PWRET_OK;
          // PWRET_OK has two meanings here. From ObterDados it says the captures were answered and
          // the library must be called again; from PW_iExecTransac it means the transaction ended,
          // and the last branch leaves the loop. A capture that returns PWRET_CANCEL fails the
          // loop condition and ends it too.
          while (retorno == PWRET_OK || retorno == PWRET_NOTHING || retorno == PWRET_MOREDATA) {
            int16_t quantidade = 10;
            // The records are cleared on each round, so no prompt, menu or limit of the former
            // capture is taken for part of the new one.
            std::fill(registros.begin(), registros.end(), TPW_GetData{});
            GravarLog("PW_iExecTransac()");
            retorno = xPW_iExecTransac(registros.data(), &quantidade);
            GravarLog("  " + PWRETToString(retorno) + ", NumParams: " + std::to_string(quantidade));
            // The library's count is clamped to the array before it serves as a loop limit. When
            // there is nothing to do yet, a pause of 300 ms keeps the loop from spinning.
            if (retorno == PWRET_MOREDATA)
              retorno = ObterDados(registros.data(), std::clamp<int>(quantidade, 0, CMaxCapturas));
            else if (retorno == PWRET_NOTHING)
              Sleep(300);
            else
              break;
          }
          // An empty text tells the handler that the code on the screen is over; it is sent only
          // if one was shown.
          if (!FUltimoQRCode.empty()) {
            FUltimoQRCode.clear();
            ExibirQRCode("");
          }
          // Success leaves erro blank and so skips the error steps below. A cancel takes the
          // library's own cancel message, and the default branch, which also receives
          // PWRET_FROMHOSTPENDTRN, takes the text of ObterUltimoRetorno.
          switch (retorno) {
            case PWRET_OK: break;
            case PWRET_NOMANDATORY: erro = "Parâmetros obrigatórios não informados"; break;
            case PWRET_DLLNOTINIT:
            case PWRET_NOTINST:
            case PWRET_TRNNOTINIT: erro = MensagemRetorno(retorno); break;
            case PWRET_CANCEL: erro = ObterInfo(PWINFO_CNCDSPMSG); break;
            default: erro = ObterUltimoRetorno(); break;
          }
        } catch (const std::exception& e) {
          erro = e.what();
        }
        if (Trim(erro).empty()) return;
        ExibirMensagem(erro, tmOperador, 5000);
        // A failure to show the PIN-pad message is only logged, so that the reversal after it
        // still runs.
        try {
          const std::string msgPinPad = ObterInfo(PWINFO_CNCPPMSG);
          if (!msgPinPad.empty() && xPW_iPPDisplay) {
            GravarLog("xPW_iPPDisplay( " + msgPinPad + " )");
            GravarLog("  " + PWRETToString(xPW_iPPDisplay(Ansi(msgPinPad).c_str())));
          }
        } catch (const std::exception& e) {
          GravarLog(std::string("  ") + e.what());
        }
        // Must come before SetEmTransacao(false) in the closing block, since the reversal is
        // skipped once no transaction is marked open.
        EstornarTransacaoEmAndamento();
        // An error after a successful end never reads as success.
        if (retorno == PWRET_OK) retorno = PWRET_INVCALL;
      },
      [&] {
        // The order matters: ObterDadosDaTransacao empties the list before filling it, so field 0,
        // the final code, can only be added afterwards.
        ObterDadosDaTransacao();
        DadosDaTransacao.SetValueInfo(0, std::to_string(retorno));
        SetEmTransacao(false);
      });
  // Runs after the transaction is closed and works on the values just gathered. The method still
  // returns false: settling the pending transaction does not make this one succeed.
  if (retorno == PWRET_FROMHOSTPENDTRN) TratarTransacaoPendente();
  return retorno == PWRET_OK;
}

void TVexoTEFPGWebAPI::ObterDadosDaTransacao() {
  GravarLog("TVexoTEFPGWebAPI.ObterDadosDaTransacao");
  DadosDaTransacao.Clear();
  if (!xPW_iGetResult) return;
  std::vector<char> buffer(10240, 0);
  std::string ocioso;
  Finalmente(
      [&] {
        // Asks for the named codes from 2 up to PWINFO_UNIQUEID, 49040. The library function is
        // called directly, because ObterInfo throws on failures other than PWRET_NODATA and would
        // end the scan; here a code that gives no value is passed over.
        for (uint32_t codigo = 2; codigo <= PWINFO_UNIQUEID; ++codigo) {
          const auto info = static_cast<uint16_t>(codigo);
          if (info == PWINFO_PPINFO || !PWINFOTemNome(info)) continue;
          std::fill(buffer.begin(), buffer.end(), 0);
          if (xPW_iGetResult(info, buffer.data(), static_cast<uint32_t>(buffer.size())) != PWRET_OK) continue;
          // Control characters are escaped so that a receipt of several lines stays one code=value
          // line of the list. The text stays ANSI; TratarTransacaoPendente undoes both when it
          // reads a value back.
          const std::string valor = BinaryStringToString(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
          GravarLog("  " + PWINFOToString(info) + "=" + ValorParaLog(info, valor, false));
          DadosDaTransacao.Add(std::to_string(info) + "=" + valor);
          if (info == PWINFO_IDLEPROCTIME) ocioso = valor;
        }
      },
      [&] {
        // Held back until the scan is over, because AjustarTempoOcioso may call PW_iIdleProc at
        // once when the moment has already passed.
        if (!ocioso.empty()) AjustarTempoOcioso(ocioso);
      });
}

// Settles a transaction by its five identifiers and does not look at FEmTransacao, so it serves
// the one just run as well as a pending one. Status is a PWCNF value and decides between
// confirming and reversing.
void TVexoTEFPGWebAPI::FinalizarTransacao(uint32_t Status, const std::string& pszReqNum,
                                          const std::string& pszLocRef, const std::string& pszExtRef,
                                          const std::string& pszVirtMerch, const std::string& pszAuthSyst) {
  LoadLibFunctions();
  GravarLog("PW_iConfirmation( " + PWCNFToString(Status) + ", " + pszReqNum + ", " + pszLocRef + ", " + pszExtRef +
            ", " + pszVirtMerch + ", " + pszAuthSyst + " ) ");
  const int16_t retorno = xPW_iConfirmation(Status, Ansi(pszReqNum).c_str(), Ansi(pszLocRef).c_str(),
                                            Ansi(pszExtRef).c_str(), Ansi(pszVirtMerch).c_str(),
                                            Ansi(pszAuthSyst).c_str());
  GravarLog("  " + PWRETToString(retorno));
  switch (retorno) {
    case PWRET_OK: return;
    case PWRET_NOTINST:
    case PWRET_DLLNOTINIT: DoException(MensagemRetorno(retorno));
    case PWRET_INVALIDTRN:
      DoException("A transação informada para confirmação não existe ou já foi confirmada anteriormente");
    default: DoExceptionSeTexto(ObterUltimoRetorno());
  }
}

void TVexoTEFPGWebAPI::EstornarTransacaoEmAndamento() {
  GravarLog("TVexoTEFPGWebAPI.EstornarTransacaoEmAndamento");
  // Asks the library only while a transaction is open, and reverses only if PWINFO_CNFREQ reads 1.
  // The identifiers are read from the library itself, as DadosDaTransacao is filled only after
  // this step.
  if (!FEmTransacao || Trim(ObterInfo(PWINFO_CNFREQ)) != "1") return;
  FinalizarTransacao(PWCNF_REV_ABORT, Trim(ObterInfo(PWINFO_REQNUM)), Trim(ObterInfo(PWINFO_AUTLOCREF)),
                     Trim(ObterInfo(PWINFO_AUTEXTREF)), Trim(ObterInfo(PWINFO_VIRTMERCH)),
                     Trim(ObterInfo(PWINFO_AUTHSYST)));
}

void TVexoTEFPGWebAPI::TratarTransacaoPendente() {
  // Prefers the value already gathered, turning its escaped ANSI bytes back into text, and asks
  // the library only for a code that is not in the list.
  const auto valor = [this](uint16_t info) {
    const int i = DadosDaTransacao.IndexOfName(std::to_string(info));
    return i >= 0 ? AnsiToUtf8(StringToBinaryString(DadosDaTransacao.ValueFromIndex(i))) : Trim(ObterInfo(info));
  };
  const std::string authSyst = valor(PWINFO_PNDAUTHSYST), virtMerch = valor(PWINFO_PNDVIRTMERCH),
                    reqNum = valor(PWINFO_PNDREQNUM), locRef = valor(PWINFO_PNDAUTLOCREF),
                    extRef = valor(PWINFO_PNDAUTEXTREF);
  // The handler receives status by reference and may change it; 0 leaves the pending transaction
  // as it is. Without a handler ConfirmarTransacoesPendentesNoHost chooses: true keeps the
  // confirmation 0x3221, false turns it into the reversal 0x3231.
  uint32_t status = PWCNF_CNF_MANU_AUT;
  if (OnAvaliarTransacaoPendente)
    OnAvaliarTransacaoPendente(status, reqNum, locRef, extRef, virtMerch, authSyst);
  else if (!ConfirmarTransacoesPendentesNoHost)
    status = PWCNF_REV_MANU_AUT;
  if (status != 0) FinalizarTransacao(status, reqNum, locRef, extRef, virtMerch, authSyst);
}

// A successful abort returns PWRET_CANCEL, not PWRET_OK, so the capture loops stop and
// ExecutarTransacao ends the transaction as cancelled.
int16_t TVexoTEFPGWebAPI::AbortarTransacao() {
  ExigirFuncao(reinterpret_cast<void*>(xPW_iPPAbort), "PW_iPPAbort");
  GravarLog("PW_iPPAbort");
  const int16_t retorno = xPW_iPPAbort();
  GravarLog("  " + PWRETToString(retorno));
  switch (retorno) {
    case PWRET_OK: return PWRET_CANCEL;
    case PWRET_DLLNOTINIT: DoException(MensagemRetorno(retorno));
    case PWRET_PPCOMERR: DoException("Falha na comunicação com o PIN-pad.");
    default: DoExceptionSeTexto(ObterUltimoRetorno()); return retorno;
  }
}

void TVexoTEFPGWebAPI::SetEmTransacao(bool AValue) {
  // Does nothing before initialisation or when the state is unchanged, so the closing work runs
  // once per transaction. The flag is written before that work: if the idle query or the message
  // handler throws, the state has changed already.
  if (!FInicializada || AValue == FEmTransacao) return;
  FEmTransacao = AValue;
  if (AValue) {
    DadosDaTransacao.Clear();
    FUsouPinPad = false;
  } else {
    AjustarTempoOcioso();
    ExibirMensagem("", tmTodas, -1);
  }
}

void TVexoTEFPGWebAPI::ObterOperacoes(uint8_t TipoOperacao, TPW_OperationsEx (&Operacoes)[CMaxOperacoes],
                                      int& Quantidade) {
  // The caller's array is written only on PWRET_OK. When the optional function is absent or the
  // call fails without throwing, Quantidade stays 0 and Operacoes is untouched.
  Quantidade = 0;
  if (!xPW_iGetOperationsEx) return;
  GravarLog("xPW_iGetOperationsEx");
  TPW_OperationsEx copia[CMaxOperacoes] = {};
  int16_t quantidade = CMaxOperacoes;
  const int16_t retorno = xPW_iGetOperationsEx(TipoOperacao, copia, &quantidade, sizeof(TPW_OperationsEx));
  GravarLog("  " + PWRETToString(retorno));
  if (retorno == PWRET_NOTINST || retorno == PWRET_DLLNOTINIT) DoException(MensagemRetorno(retorno));
  if (retorno != PWRET_OK) return;
  Quantidade = std::clamp<int>(quantidade, 0, CMaxOperacoes);
  std::copy(copia, copia + Quantidade, Operacoes);
}

// ============================================================ idle work

void TVexoTEFPGWebAPI::AjustarTempoOcioso(const std::string& IdleProcTime) {
  // While the known moment is still ahead there is no need to ask the library. A value passed in
  // skips this test, since it may bring a new moment.
  if (IdleProcTime.empty() && Now() < FTempoOcioso) return;
  const std::string valor = IdleProcTime.empty() ? Trim(ObterInfo(PWINFO_IDLEPROCTIME)) : IdleProcTime;
  if (valor.empty()) return;
  // The text is read as pairs of digits: year, month, day, hour, minute, second. 300615083000
  // gives day 15 of month 06, year 30 of the current century, at 08:30:00. A missing pair counts
  // as 0, so a text without month or day is refused by TryEncodeDateTime and one without a time
  // means midnight.
  const auto parte = [&](size_t inicio) { return StrToIntDef(valor.substr(std::min(inicio, valor.size()), 2), 0); };
  const int ano = YearOf(Date()) / 100 * 100 + parte(0);
  TDateTime momento = 0;
  if (!TryEncodeDateTime(ano, parte(2), parte(4), parte(6), parte(8), parte(10), 0, momento) || momento == 0) return;
  // A moment already past is served at once. A future one re-arms the timer only if it differs
  // from the one kept, and with at least 1 ms so the interval is not zero.
  if (momento <= Now()) {
    OnTimerOcioso();
  } else if (momento != FTempoOcioso) {
    FTimerOcioso->SetEnabled(false);
    FTimerOcioso->SetInterval(static_cast<int>(std::max<int64_t>(1, MilliSecondsBetween(momento, Now()))));
    FTimerOcioso->SetEnabled(true);
  }
  FTempoOcioso = momento;
}

// Works once per arming: the timer is switched off first and runs again only when
// AjustarTempoOcioso sets a new moment. If the engine was stopped meanwhile, it returns without
// calling the library.
void TVexoTEFPGWebAPI::OnTimerOcioso() {
  FTimerOcioso->SetEnabled(false);
  if (!FInicializada || !xPW_iIdleProc) return;
  GravarLog("PW_iIdleProc");
  GravarLog("  " + PWRETToString(xPW_iIdleProc()));
}

// ============================================================ screens

void TVexoTEFPGWebAPI::ExibirMensagem(const std::string& AMsg, TVexoTEFPGWebAPITerminalMensagem Terminal,
                                      int TempoEspera) {
  GravarLog("  OnExibeMensagem( " + AMsg + ", " + NomeTerminal(Terminal) + ", " + std::to_string(TempoEspera) + " )",
            true);
  // One leading carriage return is dropped for the screen, though the log line keeps it. An empty
  // text is passed on as well, as SetEmTransacao does when a transaction closes.
  const std::string msg = !AMsg.empty() && AMsg[0] == '\r' ? AMsg.substr(1) : AMsg;
  if (OnExibeMensagem) OnExibeMensagem(msg, Terminal, TempoEspera);
}

void TVexoTEFPGWebAPI::ExibirQRCode(const std::string& Dados) {
  GravarLog("  OnExibeQRCode( " + Dados + " )");
  if (OnExibeQRCode) OnExibeQRCode(Dados);
}

// ============================================================ data capture

int16_t TVexoTEFPGWebAPI::ObterDados(TPW_GetData* Registros, int Quantidade) {
  GravarLog("TVexoTEFPGWebAPI.ObterDados( " + std::to_string(Quantidade) + " )");
  int16_t retorno = PWRET_OK;
  for (int i = 0; i < Quantidade && retorno == PWRET_OK; ++i) {
    TPW_GetData registro = Registros[i];
    // The position in the array is what RealizarOperacaoPinPad passes to the library to say which
    // capture it is serving, so it replaces whatever the record carried.
    registro.bIndice = static_cast<uint8_t>(i);
    LogPWGetData(registro);
    if (ObterDadosDeParametrosAdicionais(registro)) continue;
    const std::string previa = Trim(Texto(registro.szMsgPrevia));
    if (!previa.empty()) ExibirMensagem(previa, tmOperador, 5000);
    // A count of 0 still means one capture; without the max the record would be passed over
    // unanswered.
    const int capturas = std::max<int>(registro.bNumeroCapturas, 1);
    for (int j = 1; j <= capturas && retorno == PWRET_OK; ++j) {
      switch (registro.bTipoDeDado) {
        case 0: break;
        case PWDAT_MENU: retorno = ObterDadoMenu(registro); break;
        case PWDAT_TYPED:
        case PWDAT_USERAUTH: retorno = ObterDadoDigitado(registro); break;
        case PWDAT_CARDINF: retorno = ObterDadoCartao(registro); break;
        case PWDAT_PPENTRY: retorno = RealizarOperacaoPinPad(registro, ppGetData); break;
        case PWDAT_PPENCPIN: retorno = RealizarOperacaoPinPad(registro, ppGetPIN); break;
        case PWDAT_CARDOFF: retorno = RealizarOperacaoPinPad(registro, ppGoOnChip); break;
        case PWDAT_CARDONL: retorno = RealizarOperacaoPinPad(registro, ppFinishChip); break;
        case PWDAT_PPCONF: retorno = RealizarOperacaoPinPad(registro, ppConfirmData); break;
        case PWDAT_BARCODE: retorno = ObterDadoCodBarra(registro); break;
        case PWDAT_PPREMCRD:
          if (FUsouPinPad) {
            ExibirMensagem("REMOVER O CARTAO", tmTodas, -1);
            FUsouPinPad = false;
          }
          retorno = RealizarOperacaoPinPad(registro, ppRemoveCard);
          break;
        case PWDAT_PPGENCMD: retorno = RealizarOperacaoPinPad(registro, ppGenericCMD); break;
        case PWDAT_PPDATAPOSCNF: retorno = RealizarOperacaoPinPad(registro, ppDataConfirmation); break;
        case PWDAT_TSTKEY: retorno = RealizarOperacaoPinPad(registro, ppTestKey); break;
        case PWDAT_DSPQRCODE:
        case PWDAT_DSPCHECKOUT: {
          if (registro.bTipoDeDado == PWDAT_DSPQRCODE) {
            const std::string qrcode = ObterInfo(PWINFO_AUTHPOSQRCODE);
            // The code goes to the screen only when it differs from the last one shown, so
            // repeated rounds of waiting do not draw it again.
            if (qrcode != FUltimoQRCode) {
              FUltimoQRCode = qrcode;
              ExibirQRCode(qrcode);
            }
          }
          const std::string prompt = Trim(Texto(registro.szPrompt));
          if (!prompt.empty()) ExibirMensagem(prompt, tmCliente, -1);
          bool cancelar = false;
          ChamarOnAguardaPinPad(ppLerQRCode, cancelar);
          // If the handler does not cancel, an empty value answers the capture and retorno stays
          // PWRET_OK, so ExecutarTransacao calls the library again.
          if (cancelar)
            retorno = AbortarTransacao();
          else
            AdicionarParametro(registro.wIdentificador, "");
          break;
        }
        // An unknown kind throws instead of being skipped, since the library would otherwise be
        // called again without the answer it asked for.
        default: DoException(Format("Não sei tratar Tipo de Dado: %d", static_cast<int>(registro.bTipoDeDado)));
      }
    }
  }
  return retorno;
}

// Tries to answer a capture without the operator; false means the operator must be asked. Only
// menus, typed data and user authorisation qualify. A line in ParametrosAdicionais wins over the
// engine's settings, and a blank result from either counts as no answer.
bool TVexoTEFPGWebAPI::ObterDadosDeParametrosAdicionais(const TPW_GetData& Registro) {
  const uint8_t tipo = Registro.bTipoDeDado;
  if (tipo != PWDAT_MENU && tipo != PWDAT_TYPED && tipo != PWDAT_USERAUTH) return false;
  const uint16_t info = Registro.wIdentificador;
  std::string resposta;
  const int indice = ParametrosAdicionais.IndexOfName(std::to_string(info));
  if (indice >= 0) {
    const std::string linha = ParametrosAdicionais[indice];
    std::string chave;
    if (!ParseKeyValue(linha, chave, resposta))
      DoException(Format("ParametrosAdicionais: Valor %s é inválido para %s", linha, PWINFOToString(info)));
  } else {
    switch (info) {
      case PWINFO_POSID: resposta = FPontoCaptura; break;
      case PWINFO_DESTTCPIP:
        if (!FEnderecoIP.empty()) {
          if (FPortaTCP.empty()) FPortaTCP = "17502";
          resposta = FEnderecoIP + ":" + FPortaTCP;
        }
        break;
      case PWINFO_MERCHCNPJCPF: resposta = OnlyNumber(FCNPJEstabelecimento); break;
      case PWINFO_MERCHNAMEPDC: resposta = FNomeEstabelecimento; break;
      // A negative PortaPinPad stands for no PIN-pad: -1 answers 0 here, while 0 and above answer
      // 1.
      case PWINFO_USINGPINPAD: resposta = PortaPinPad >= 0 ? "1" : "0"; break;
      case PWINFO_PPCOMMPORT: resposta = std::to_string(PortaPinPad); break;
      default: break;
    }
  }
  if (resposta.empty()) return false;
  GravarLog("  ParametrosAdicionais");
  // For a capture with options the preset must equal one of the option values, not the displayed
  // text; otherwise it throws and nothing is sent.
  if (Registro.bNumOpcoesMenu > 0) {
    bool valida = false;
    for (int i = 0; i < std::min<int>(Registro.bNumOpcoesMenu, 40) && !valida; ++i)
      valida = Texto(Registro.vszValorMenu[i]) == resposta;
    if (!valida)
      DoException(Format("ParametrosAdicionais: Valor %s é inválido para %s", resposta, PWINFOToString(info)));
  }
  AdicionarParametro(info, resposta);
  return true;
}

int16_t TVexoTEFPGWebAPI::ObterDadoMenu(const TPW_GetData& Registro) {
  const int opcoesMenu = std::min<int>(Registro.bNumOpcoesMenu, 40);
  TStringList opcoes;
  for (int i = 0; i < opcoesMenu; ++i) {
    const std::string texto = Trim(Texto(Registro.vszTextoMenu[i]));
    // Shortcut labels count from 1 while item counts from 0: the entry labelled "2 - X" is item 1,
    // and vszValorMenu[1] is what goes to the library.
    opcoes.Add(Registro.bTeclasDeAtalho == 1 ? std::to_string(i + 1) + " - " + texto : texto);
  }
  int item = Registro.bItemInicial;
  bool cancelado = false;
  GravarLog("  OnExibeMenu( " + Texto(Registro.szPrompt) + " )", true);
  if (OnExibeMenu)
    OnExibeMenu(Trim(Texto(Registro.szPrompt)), opcoes, item, cancelado);
  else
    cancelado = true;
  GravarLog("    Resposta: " + std::to_string(item) + ", Cancelado: " + SimNao(cancelado));
  // An index outside the list is treated as a cancel, which also keeps it from being used on the
  // arrays. With no options, whatever the handler picks ends here.
  if (cancelado || item < 0 || item >= opcoesMenu) return PWRET_CANCEL;
  AdicionarParametro(Registro.wIdentificador, Texto(Registro.vszValorMenu[item]));
  return PWRET_OK;
}

TVexoTEFPGWebAPIDefinicaoCampo TVexoTEFPGWebAPI::PW_GetDataToDefinicaoCampo(const TPW_GetData& Registro) {
  TVexoTEFPGWebAPIDefinicaoCampo d;
  d.Titulo = Trim(Texto(Registro.szPrompt));
  d.MascaraDeCaptura = Trim(Texto(Registro.szMascaraDeCaptura));
  // Values above the known range are brought into it before the casts: an entry type of 9 becomes
  // 7, and further down a validation above 6 becomes 0.
  const uint8_t tipos = std::min<uint8_t>(Registro.bTiposEntradaPermitidos, 7);
  d.TiposEntradaPermitidos = static_cast<TVexoTEFPGWebAPITiposEntrada>(tipos);
  d.TamanhoMinimo = Registro.bTamanhoMinimo;
  d.TamanhoMaximo = Registro.bTamanhoMaximo;
  d.ValorMinimo = Registro.ulValorMinimo;
  d.ValorMaximo = Registro.ulValorMaximo;
  d.OcultarDadosDigitados = Registro.bOcultarDadosDigitados == 1;
  d.ValidacaoDado = static_cast<TVexoTEFPGWebAPIValidacaoDado>(Registro.bValidacaoDado > 6 ? 0 : Registro.bValidacaoDado);
  d.AceitaNulo = Registro.bAceitaNulo == 1;
  d.ValorInicial = Trim(Texto(Registro.szValorInicial));
  d.bTeclasDeAtalho = Registro.bTeclasDeAtalho == 1;
  d.MsgValidacao = Trim(Texto(Registro.szMsgValidacao));
  d.MsgConfirmacao = Trim(Texto(Registro.szMsgConfirmacao));
  d.MsgDadoMaior = Trim(Texto(Registro.szMsgDadoMaior));
  d.MsgDadoMenor = Trim(Texto(Registro.szMsgDadoMenor));
  d.TipoEntradaCodigoBarras = static_cast<TVexoTEFPGWebAPITipoBarras>(Registro.bTipoEntradaCodigoBarras);
  d.OmiteMsgAlerta = Registro.bOmiteMsgAlerta == 1;
  // The two password captures override the record: validation, entry types and hiding are fixed
  // whatever the library sent, while the title is replaced only if empty.
  if (Registro.wIdentificador == PWINFO_AUTHMNGTUSER || Registro.wIdentificador == PWINFO_AUTHTECHUSER) {
    const bool gerente = Registro.wIdentificador == PWINFO_AUTHMNGTUSER;
    d.ValidacaoDado = gerente ? pgvSenhaLojista : pgvSenhaTecnica;
    d.TiposEntradaPermitidos = pgtAlfaNumEsp;
    d.OcultarDadosDigitados = true;
    if (d.Titulo.empty()) d.Titulo = gerente ? "INFORME A SENHA DO GERENTE" : "INFORME A SENHA TÉCNICA";
  }
  return d;
}

bool TVexoTEFPGWebAPI::ObterDadoDigitadoGenerico(const TPW_GetData& Registro, std::string& Resposta) {
  TVexoTEFPGWebAPIDefinicaoCampo definicao = PW_GetDataToDefinicaoCampo(Registro);
  const bool duplaDigitacao = definicao.ValidacaoDado == pgvDuplaDigitacao;
  const bool oculto = definicao.OcultarDadosDigitados || Registro.wIdentificador == PWINFO_CARDFULLPAN ||
                      Registro.wIdentificador == PWINFO_CARDEXPDATE;
  // In double typing the first entry starts blank; otherwise the field starts with the library's
  // initial value.
  Resposta = duplaDigitacao ? "" : definicao.ValorInicial;
  std::string primeira;
  bool temPrimeira = false;
  bool validado = false, cancelado = false;
  while (!validado && !cancelado) {
    GravarLog("  OnObtemCampo");
    if (OnObtemCampo)
      OnObtemCampo(definicao, Resposta, validado, cancelado);
    else
      cancelado = true;
    GravarLog("    Resposta: " + ValorParaLog(Registro.wIdentificador, Resposta, oculto) +
              ", Valido: " + SimNao(validado) + ", Cancelado: " + SimNao(cancelado));
    // A handler that sets validado has done its own check, and its answer is taken without the
    // trim and validation below. If it sets neither flag, the checks here decide, and a refused
    // answer goes round the loop again.
    if (validado || cancelado) break;
    Resposta = Trim(Resposta);
    std::string msg;
    if (!duplaDigitacao) {
      msg = ValidarRespostaCampo(Resposta, definicao);
    } else if (!temPrimeira) {
      // The first typing is only stored; the title changes to the confirmation text and the field
      // is asked again. On a mismatch primeira is kept, so the operator repeats the second typing
      // until it matches or is cancelled.
      primeira = Resposta;
      temPrimeira = true;
      definicao.Titulo = Trim(Texto(Registro.szMsgConfirmacao));
      Resposta = definicao.ValorInicial;
      continue;
    } else if (Resposta != primeira) {
      msg = definicao.MsgValidacao.empty() ? "Os dados digitados não conferem" : definicao.MsgValidacao;
    }
    validado = msg.empty();
    if (!validado && !definicao.OmiteMsgAlerta) ExibirMensagem(msg, tmOperador, 5000);
  }
  return !cancelado;
}

// Returns an empty string for a valid answer, else the message to show. AResposta is changed in
// place: for the check digit, CPF or CNPJ and date kinds only the digits remain, so 12/27 goes on
// as 1227.
std::string TVexoTEFPGWebAPI::ValidarRespostaCampo(std::string& AResposta,
                                                   const TVexoTEFPGWebAPIDefinicaoCampo& Definicao) {
  std::string msg = Trim(Definicao.MsgValidacao);
  bool valido = true;
  switch (Definicao.ValidacaoDado) {
    case pgvDigMod10:
    case pgvCPF_CNPJ:
    case pgvMMAA:
    case pgvDDMMAA:
      AResposta = OnlyNumber(AResposta);
      if (Definicao.ValidacaoDado == pgvDigMod10)
        valido = ValidarModulo10(AResposta);
      else if (Definicao.ValidacaoDado == pgvCPF_CNPJ)
        valido = ValidarCNPJouCPF(AResposta).empty();
      else if (Definicao.ValidacaoDado == pgvMMAA)
        valido = ValidarMMAA(AResposta);
      else
        valido = ValidarDDMMAA(AResposta);
      break;
    default:
      if (Definicao.ValidacaoDado == pgvNaoVazio) valido = !AResposta.empty();
      // Limits apply to numeric entry only, and a limit of 0 means none. Text that is not a number
      // counts as -1, so it fails when there is a minimum. With a maximum of 5000, an answer of
      // 6000 is refused with MsgDadoMaior or, if that is blank, the fixed text.
      if (valido && Definicao.TiposEntradaPermitidos == pgtNumerico) {
        const int64_t numero = StrToInt64Def(AResposta, -1);
        if (Definicao.ValorMaximo > 0 && numero > static_cast<int64_t>(Definicao.ValorMaximo)) {
          valido = false;
          msg = Trim(Definicao.MsgDadoMaior);
          if (msg.empty()) msg = "Valor acima do máximo permitido";
        } else if (Definicao.ValorMinimo > 0 && numero < static_cast<int64_t>(Definicao.ValorMinimo)) {
          valido = false;
          msg = Trim(Definicao.MsgDadoMenor);
          if (msg.empty()) msg = "Valor abaixo do mínimo permitido";
        }
      }
      break;
  }
  if (valido) return "";
  // An invalid answer is never taken, even when the library gave no message.
  return msg.empty() ? "Dado inválido" : msg;
}

// Reads day, month, year: 310125 is day 31 of month 01 in year 25 of the current century.
// IsValidDate takes the year first, hence the reversed order of the pieces.
bool TVexoTEFPGWebAPI::ValidarDDMMAA(const std::string& Texto) {
  if (Texto.size() != 6 || !StrIsNumber(Texto)) return false;
  const int ano = YearOf(Date()) / 100 * 100 + StrToInt(Texto.substr(4, 2));
  return IsValidDate(ano, StrToInt(Texto.substr(2, 2)), StrToInt(Texto.substr(0, 2)));
}

// Borrows the full date check with year 00. In the years 2000 to 2099 that is 2000, a leap year,
// so 2902 is accepted.
bool TVexoTEFPGWebAPI::ValidarDDMM(const std::string& Texto) {
  return Texto.size() == 4 && ValidarDDMMAA(Texto + "00");
}

// Only the month is tested, with no comparison with today: 1227 passes and 1327 does not.
bool TVexoTEFPGWebAPI::ValidarMMAA(const std::string& Texto) {
  if (Texto.size() != 4 || !StrIsNumber(Texto)) return false;
  const int mes = StrToInt(Texto.substr(0, 2));
  return mes >= 1 && mes <= 12;
}

// The last digit is the check digit and those before it are the base of the calculation, so at
// least two are needed.
bool TVexoTEFPGWebAPI::ValidarModulo10(const std::string& Texto) {
  if (Texto.size() < 2 || !StrIsNumber(Texto)) return false;
  TVexoCalcDigito calculo;
  calculo.Documento = Texto.substr(0, Texto.size() - 1);
  calculo.CalculoPadrao();
  calculo.FormulaDigito = frModulo10;
  calculo.Calcular();
  return calculo.DigitoFinal() == Texto.back() - '0';
}

int16_t TVexoTEFPGWebAPI::ObterDadoDigitado(const TPW_GetData& Registro) {
  std::string resposta;
  if (!ObterDadoDigitadoGenerico(Registro, resposta)) return PWRET_CANCEL;
  // The operator may type the number with punctuation, while the library is given digits only.
  if (Registro.wIdentificador == PWINFO_MERCHCNPJCPF) resposta = OnlyNumber(resposta);
  AdicionarParametro(Registro.wIdentificador, resposta, Registro.bOcultarDadosDigitados == 1);
  return PWRET_OK;
}

int16_t TVexoTEFPGWebAPI::ObterDadoCodBarra(const TPW_GetData& Registro) {
  std::string codigo;
  if (!ObterDadoDigitadoGenerico(Registro, codigo)) return PWRET_CANCEL;
  // The code goes out under PWINFO_BARCODE whatever identifier the record has.
  AdicionarParametro(PWINFO_BARCODE, codigo);
  AdicionarParametro(PWINFO_BARCODENTMODE, std::to_string(Registro.bTipoEntradaCodigoBarras));
  return PWRET_OK;
}

int16_t TVexoTEFPGWebAPI::ObterDadoCartao(const TPW_GetData& Registro) {
  // Type 1 goes directly to typing. Otherwise the PIN-pad reads the card, and PWRET_FALLBACK leads
  // to typing whatever the type. After a cancelled read, typing follows only if the type is not 2
  // and PerguntarCartaoDigitadoAposCancelarLeitura is true; else the cancel is returned.
  if (Registro.ulTipoEntradaCartao == 1) return ObterDadoCartaoDigitado(Registro);
  const int16_t retorno = RealizarOperacaoPinPad(Registro, ppGetCard);
  const bool digitar = retorno == PWRET_FALLBACK || (Registro.ulTipoEntradaCartao != 2 && retorno == PWRET_CANCEL &&
                                                     PerguntarCartaoDigitadoAposCancelarLeitura);
  return digitar ? ObterDadoCartaoDigitado(Registro) : retorno;
}

int16_t TVexoTEFPGWebAPI::ObterDadoCartaoDigitado(const TPW_GetData& Registro) {
  // Works on a copy because typing the card rewrites the identifier, prompt and rules. With the
  // identifier set to the card number, the logging done by ObterDadoDigitadoGenerico masks it.
  TPW_GetData copia = Registro;
  if (copia.bTiposEntradaPermitidos == 0) copia.bTiposEntradaPermitidos = 1;
  copia.wIdentificador = PWINFO_CARDFULLPAN;
  std::string numero;
  if (!ObterDadoDigitadoGenerico(copia, numero)) return PWRET_CANCEL;
  AdicionarParametro(PWINFO_CARDFULLPAN, numero, true);
  // Here 0 means that the expiry date is to be asked; any other value ends after the card number.
  if (Registro.bCapturarDataVencCartao != 0) return PWRET_OK;
  // The same copy becomes the expiry capture: the prompt, mask, validation and initial value of
  // the card number are replaced, so none of them carries over to the second field.
  Copiar(copia.szPrompt, "VENCIMENTO CARTAO");
  Copiar(copia.szMascaraDeCaptura, "@@/@@");
  copia.bValidacaoDado = pgvMMAA;
  Copiar(copia.szValorInicial, "");
  copia.wIdentificador = PWINFO_CARDEXPDATE;
  std::string vencimento;
  if (!ObterDadoDigitadoGenerico(copia, vencimento)) return PWRET_CANCEL;
  AdicionarParametro(PWINFO_CARDEXPDATE, vencimento, true);
  return PWRET_OK;
}

// ============================================================ PIN-pad

int16_t TVexoTEFPGWebAPI::RealizarOperacaoPinPad(const TPW_GetData& Registro,
                                                 TVexoTEFPGWebAPIOperacaoPinPad OperacaoPinPad) {
  FUsouPinPad = true;
  // Stays PWRET_CANCEL when an optional function is absent, so ppDataConfirmation and ppTestKey
  // are not reported as answered.
  int16_t retorno = PWRET_CANCEL;
  const uint16_t indice = Registro.bIndice;
  // Shared by the operations that take the capture's index. It sets retorno of the enclosing
  // method; ppRemoveCard takes no index and is called apart.
  const auto chamar = [&](TPW_iPPIndice Funcao, const char* Nome) {
    GravarLog(std::string(Nome) + "( " + std::to_string(indice) + " )");
    ExigirFuncao(reinterpret_cast<void*>(Funcao), Nome);
    retorno = Funcao(indice);
  };
  switch (OperacaoPinPad) {
    case ppGetCard: chamar(xPW_iPPGetCard, "PW_iPPGetCard"); break;
    case ppGetPIN: chamar(xPW_iPPGetPIN, "PW_iPPGetPIN"); break;
    case ppGetData: chamar(xPW_iPPGetData, "PW_iPPGetData"); break;
    case ppGoOnChip: chamar(xPW_iPPGoOnChip, "PW_iPPGoOnChip"); break;
    case ppFinishChip: chamar(xPW_iPPFinishChip, "PW_iPPFinishChip"); break;
    case ppConfirmData: chamar(xPW_iPPConfirmData, "PW_iPPConfirmData"); break;
    case ppGenericCMD: chamar(xPW_iPPGenericCMD, "PW_iPPGenericCMD"); break;
    case ppDataConfirmation:
      if (xPW_iPPDataConfirmation) chamar(xPW_iPPDataConfirmation, "PW_iPPDataConfirmation");
      break;
    case ppRemoveCard:
      GravarLog("PW_iPPRemoveCard");
      ExigirFuncao(reinterpret_cast<void*>(xPW_iPPRemoveCard), "PW_iPPRemoveCard");
      retorno = xPW_iPPRemoveCard();
      break;
    case ppTestKey:
      if (xPW_iPPTestKey) chamar(xPW_iPPTestKey, "PW_iPPTestKey");
      break;
    default: DoException("Parâmetros obrigatórios não informados");
  }
  GravarLog("  " + PWRETToString(retorno));
  switch (retorno) {
    // PWRET_OK from the start function means only that the operation has begun; its result comes
    // from the event loop.
    case PWRET_OK: return AguardarOperacaoPinPad(OperacaoPinPad);
    case PWRET_INVPARAM: DoException("O valor de uiIndex informado não corresponde a uma captura de dados deste tipo.");
    case PWRET_DLLNOTINIT: DoException("Biblioteca PGWebLib não foi inicializada");
    default: DoExceptionSeTexto(ObterUltimoRetorno()); return retorno;
  }
}

int16_t TVexoTEFPGWebAPI::AguardarOperacaoPinPad(TVexoTEFPGWebAPIOperacaoPinPad OperacaoPinPad) {
  bool cancelar = false;
  std::vector<char> visor(512, 0);
  int16_t retorno = PWRET_CANCEL;
  ExigirFuncao(reinterpret_cast<void*>(xPW_iPPEventLoop), "PW_iPPEventLoop");
  // Polls until the operation ends with one of the four codes returned below or the handler asks
  // to cancel. The handler is called after a poll that neither ends the operation nor throws, so
  // the program can cancel between polls.
  while (!cancelar) {
    GravarLog("PW_iPPEventLoop");
    std::fill(visor.begin(), visor.end(), 0);
    retorno = xPW_iPPEventLoop(visor.data(), static_cast<uint32_t>(visor.size()));
    GravarLog("  " + PWRETToString(retorno));
    if (retorno == PWRET_OK || retorno == PWRET_CANCEL || retorno == PWRET_TIMEOUT || retorno == PWRET_FALLBACK)
      return retorno;
    switch (retorno) {
      case PWRET_DISPLAY:
        ExibirMensagem(AnsiToUtf8(std::string(visor.data(), strnlen(visor.data(), visor.size()))), tmTodas, -1);
        break;
      case PWRET_NOTHING: Sleep(300); break;
      case PWRET_INVCALL: DoException("Não há captura de dados no PIN-pad em curso.");
      case PWRET_DLLNOTINIT: DoException("Biblioteca PGWebLib não foi inicializada");
      case PWRET_PPCOMERR: DoException("Falha na comunicação com o PIN-pad.");
      default: DoExceptionSeTexto(ObterUltimoRetorno()); break;
    }
    ChamarOnAguardaPinPad(OperacaoPinPad, cancelar);
  }
  // Reached only by a cancel from the handler: the library has not reported an end of the
  // operation, so it has to be aborted.
  return AbortarTransacao();
}

void TVexoTEFPGWebAPI::ChamarOnAguardaPinPad(TVexoTEFPGWebAPIOperacaoPinPad OperacaoPinPad, bool& Cancelar) {
  // Reset before the handler runs, so an earlier cancel is not carried over and an engine without
  // a handler does not cancel.
  Cancelar = false;
  GravarLog("  OnAguardaPinPad( " + NomeOperacaoPinPad(OperacaoPinPad) + " )");
  if (OnAguardaPinPad) OnAguardaPinPad(OperacaoPinPad, Cancelar);
  GravarLog("    Cancelado: " + SimNao(Cancelar));
}

void TVexoTEFPGWebAPI::ExibirMensagemPinPad(const std::string& MsgPinPad) {
  LoadLibFunctions();
  std::string msg = MsgPinPad;
  // The caller marks line breaks with a vertical bar: A|B is sent as A, a carriage return and B.
  std::replace(msg.begin(), msg.end(), '|', '\r');
  GravarLog("PW_iPPDisplay( " + msg + " )", true);
  const int16_t retorno = xPW_iPPDisplay(Ansi(msg).c_str());
  GravarLog("  " + PWRETToString(retorno));
  if (retorno != PWRET_OK) DoExceptionSeTexto(ObterUltimoRetorno());
}

std::string TVexoTEFPGWebAPI::ObterDadoPinPad(uint16_t iMessageId, uint8_t MinLen, uint8_t MaxLen,
                                              int16_t TimeOutSec) {
  LoadLibFunctions();
  GravarLog("PW_iPPGetUserData( " + PWDPINToString(iMessageId) + ", " + std::to_string(MinLen) + ", " +
            std::to_string(MaxLen) + ", " + std::to_string(TimeOutSec) + " )");
  // At least 51 bytes, or MaxLen + 1 when MaxLen is above 50: 20 gives 51 and 100 gives 101. The
  // extra byte is room for the terminating zero.
  std::vector<char> buffer(std::max<size_t>(50, MaxLen) + 1, 0);
  const int16_t retorno = xPW_iPPGetUserData(iMessageId, MinLen, MaxLen, TimeOutSec, buffer.data());
  GravarLog("  " + PWRETToString(retorno));
  switch (retorno) {
    case PWRET_OK: {
      const std::string texto = AnsiToUtf8(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
      GravarLog("  " + texto, true);
      return texto;
    }
    // Cancel and timeout arrive under several codes, the general ones and the PWRET_PPS ones, and
    // all give an empty text, so the caller cannot tell them from an empty answer.
    case PWRET_CANCEL:
    case PWRET_TIMEOUT:
    case PWRET_PPS_CANCEL:
    case PWRET_PPS_TIMEOUT:
    case PWRET_PPS_CANCEL2:
    case PWRET_PPS_TIMEOUT2: return "";
    case PWRET_NOTINST: DoException("É necessário efetuar uma transação de Instalação");
    case PWRET_INVCALL: DoException("Não é possível capturar dados em um PIN-pad não ABECS");
    case PWRET_DLLNOTINIT: DoException("Biblioteca PGWebLib não foi inicializada");
    case PWRET_PPCOMERR: DoException("Falha na comunicação com o PIN-pad.");
    default: DoException(ObterUltimoRetorno());
  }
}

// Writes the whole record as one log entry with a line break before each field. GravarLog is
// called without Traduz, so those breaks reach the handler as they are.
void TVexoTEFPGWebAPI::LogPWGetData(const TPW_GetData& Registro) {
  const auto n = [](unsigned v) { return std::to_string(v); };
  std::string log = " PW_GetData: " + n(Registro.bIndice);
  log += "\r\n  wIdentificador: " + PWINFOToString(Registro.wIdentificador);
  log += "\r\n  bTipoDeDado: " + PWDATToString(Registro.bTipoDeDado);
  log += "\r\n  szPrompt: " + Texto(Registro.szPrompt);
  log += "\r\n  bNumOpcoesMenu: " + n(Registro.bNumOpcoesMenu);
  // The count comes from the library, so it is limited to 40, as in ObterDadoMenu, before it
  // indexes the option arrays.
  for (int i = 0; i < std::min<int>(Registro.bNumOpcoesMenu, 40); ++i) {
    log += "\r\n  vszTextoMenu_" + std::to_string(i) + ": " + Texto(Registro.vszTextoMenu[i]);
    log += "\r\n  vszValorMenu_" + std::to_string(i) + ": " + Texto(Registro.vszValorMenu[i]);
  }
  log += "\r\n  szMascaraDeCaptura: " + Texto(Registro.szMascaraDeCaptura);
  log += "\r\n  bTiposEntradaPermitidos: " + PWTYPToString(Registro.bTiposEntradaPermitidos);
  log += "\r\n  bTamanhoMinimo: " + n(Registro.bTamanhoMinimo);
  log += "\r\n  bTamanhoMaximo: " + n(Registro.bTamanhoMaximo);
  log += "\r\n  ulValorMinimo: " + n(Registro.ulValorMinimo);
  log += "\r\n  ulValorMaximo: " + n(Registro.ulValorMaximo);
  log += "\r\n  bOcultarDadosDigitados: " + n(Registro.bOcultarDadosDigitados);
  log += "\r\n  bValidacaoDado: " + PWVALToString(Registro.bValidacaoDado);
  log += "\r\n  bAceitaNulo: " + n(Registro.bAceitaNulo);
  log += "\r\n  szValorInicial: " + Texto(Registro.szValorInicial);
  log += "\r\n  bTeclasDeAtalho: " + n(Registro.bTeclasDeAtalho);
  log += "\r\n  szMsgValidacao: " + Texto(Registro.szMsgValidacao);
  log += "\r\n  szMsgConfirmacao: " + Texto(Registro.szMsgConfirmacao);
  log += "\r\n  szMsgDadoMaior: " + Texto(Registro.szMsgDadoMaior);
  log += "\r\n  szMsgDadoMenor: " + Texto(Registro.szMsgDadoMenor);
  log += "\r\n  bCapturarDataVencCartao: " + n(Registro.bCapturarDataVencCartao);
  log += "\r\n  ulTipoEntradaCartao: " + n(Registro.ulTipoEntradaCartao);
  log += "\r\n  bItemInicial: " + n(Registro.bItemInicial);
  log += "\r\n  bNumeroCapturas: " + n(Registro.bNumeroCapturas);
  log += "\r\n  szMsgPrevia: " + Texto(Registro.szMsgPrevia);
  log += "\r\n  bTipoEntradaCodigoBarras: " + n(Registro.bTipoEntradaCodigoBarras);
  log += "\r\n  bOmiteMsgAlerta: " + n(Registro.bOmiteMsgAlerta);
  log += "\r\n  bIniciaPelaEsquerda: " + n(Registro.bIniciaPelaEsquerda);
  log += "\r\n  bNotificarCancelamento: " + n(Registro.bNotificarCancelamento);
  log += "\r\n  bAlinhaPelaDireita: " + n(Registro.bAlinhaPelaDireita);
  GravarLog(log);
}
