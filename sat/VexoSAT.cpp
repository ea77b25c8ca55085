/*
 * Drives a SAT fiscal device: it sends commands through the driver object in FSAT and turns the
 * answer line, fields split by "|", into typed results. ExecutarComando is the common path:
 * IniciaComando draws a session number and marks the component busy, the driver or an event hook
 * supplies the answer, and FinalizaComando decodes it, fills Resposta and checks the session. The
 * public operations then read Resposta to load CFe, CFeCanc, Status or Rede and to save files.
 * Inicializar must come before a command, and the model must be chosen before that. Resposta,
 * FnumeroSessao and the documents are shared state that the next command overwrites.
 */
#include "sat/VexoSAT.h"

#include <chrono>

#include "fiscal/base/VexoMail.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "platform/CodePages.h"
#include "sat/VexoSATDinamico.h"
#include "sat/VexoSATExtratoClass.h"
#include "sat/VexoSATMFe_integrador.h"

namespace {

// Compared with codigoDeRetorno, the second field of the answer line. They decide whether an
// answer is unpacked further: 6000 and 7000 have their document in field 7, 9000 and 15000 have
// their content in field 6.
constexpr int CRetornoVenda = 6000;
constexpr int CRetornoCancelamento = 7000;
constexpr int CRetornoTesteFimAFim = 9000;
constexpr int CRetornoStatus = 10000;
constexpr int CRetornoSessaoInexistente = 11003;
constexpr int CRetornoLogs = 15000;

std::string MsgParametro(std::string_view Nome) {
  return "Parâmetro: \"" + std::string(Nome) + "\" não informado";
}

// Field n (1-based) of the answer; empty when it has fewer fields.
const std::string& Campo(const TVexoSATResposta& Resposta, int n) {
  // Static because a reference is returned: the empty text has to outlive the call.
  static const std::string vazio;
  return n >= 1 && n <= Resposta.RetornoLst.Count() ? Resposta.RetornoLst[n - 1] : vazio;
}

}  // namespace

// Replaces the content of these elements in a copy of the network settings, which is what goes to
// the log; the device gets the original text.
std::string OcultarSenhasDaRede(std::string Dados) {
  for (std::string_view tag : {"codigo", "senha", "proxy_senha"}) {
    const std::string abre = "<" + std::string(tag) + ">", fecha = "</" + std::string(tag) + ">";
    // The next search starts one character after the opening tag just handled, so the same tag is
    // not found again and repeated elements are masked too.
    for (size_t inicio = Dados.find(abre); inicio != std::string::npos; inicio = Dados.find(abre, inicio + 1)) {
      const size_t conteudo = inicio + abre.size();
      const size_t fim = Dados.find(fecha, conteudo);
      if (fim == std::string::npos) break;
      Dados.replace(conteudo, fim - conteudo, CCodigoOculto);
    }
  }
  return Dados;
}

// ============================================================ answer line

void TVexoSATResposta::Clear() {
  codigoDeErro = 0;
  numeroSessao = 0;
  codigoDeRetorno = 0;
  mensagemRetorno.clear();
  codigoSEFAZ = 0;
  mensagemSEFAZ.clear();
  RetornoLst.Clear();
  FRetornoStr.clear();
}

// Splits the line and fills the typed fields. It starts from Clear, so a short answer leaves zeros
// and empty texts instead of values of the previous one.
void TVexoSATResposta::SetRetornoStr(const std::string& AValue) {
  Clear();
  FRetornoStr = AValue;
  // Every separator counts, blanks and empty fields included; a double
  // quote is text like any other (the device's messages are free text).
  for (size_t inicio = 0; !AValue.empty() && inicio <= AValue.size();) {
    size_t fim = AValue.find('|', inicio);
    if (fim == std::string::npos) fim = AValue.size();
    RetornoLst.Add(AValue.substr(inicio, fim - inicio));
    // Steps past the separator. The loop also runs when this equals the size, so "a|" gives two
    // fields, the second one empty. That keeps field positions right when trailing values are
    // blank.
    inicio = fim + 1;
  }
  const int campos = RetornoLst.Count();
  if (campos > 1) {
    numeroSessao = StrToIntDef(RetornoLst[0], 0);
    codigoDeRetorno = StrToIntDef(RetornoLst[1], 0);
  }
  // Number of the field that holds the message, counted from 1: the third, or the fourth when an
  // error code stands before it.
  int i = 3;
  if (campos >= 3) {
    const std::string terceiro = Trim(RetornoLst[2]);
    // Exactly four digits mark an error code. In "123|6000|0000|Ok|0|Texto" the third field is the
    // code, so i becomes 4 and message, SEFAZ code and SEFAZ text come from fields 4, 5 and 6. In
    // "123|6000|Ok|0|Texto" they come from 3, 4 and 5.
    if (terceiro.size() == 4 && StrIsNumber(terceiro)) {
      codigoDeErro = StrToInt(terceiro);
      i = 4;
    }
  }
  // The message and both SEFAZ fields must be present, so at least i + 2 fields are needed. A
  // shorter answer is kept whole as the message, for the user to see.
  if (campos >= i + 2) {
    mensagemRetorno = Trim(RetornoLst[i - 1]);
    codigoSEFAZ = StrToIntDef(RetornoLst[i], 0);
    mensagemSEFAZ = Trim(RetornoLst[i + 1]);
  } else {
    mensagemRetorno = AValue;
  }
}

// ============================================================ status

namespace {
constexpr TLinhaConversao<TVexoSATStatusLan> CStatusLan[] = {{"CONECTADO", lanCONECTADO},
                                                             {"NAO_CONECTADO", lanNAO_CONECTADO}};
constexpr TLinhaConversao<TVexoSATNivelBateria> CNivelBateria[] = {
    {"ALTO", batALTO}, {"MEDIO", batMEDIO}, {"BAIXO", batBAIXO}};
constexpr TLinhaConversao<TVexoSATEstadoOperacao> CEstadoOperacao[] = {
    {"DESBLOQUEADO", opDESBLOQUEADO},
    {"BLOQUEIO_SEFAZ", opBLOQUEIO_SEFAZ},
    {"BLOQUEIO_CONTRIBUINTE", opBLOQUEIO_CONTRIBUINTE},
    {"BLOQUEIO_AUTONOMO", opBLOQUEIO_AUTONOMO},
    {"BLOQUEIO_DESATIVACAO", opBLOQUEIO_DESATIVACAO}};
}  // namespace

std::string TVexoSATStatus::StatusLanToStr(TVexoSATStatusLan t) { return EnumeradoToStr(t, CStatusLan); }
TVexoSATStatusLan TVexoSATStatus::StrToStatusLan(std::string_view s) {
  // Any text other than CONECTADO, an empty one included, counts as not connected.
  return UpperCase(s) == "CONECTADO" ? lanCONECTADO : lanNAO_CONECTADO;
}
std::string TVexoSATStatus::NivelBateriaToStr(TVexoSATNivelBateria t) { return EnumeradoToStr(t, CNivelBateria); }
TVexoSATNivelBateria TVexoSATStatus::StrToNivelBateria(std::string_view s) {
  bool ok;
  return StrToEnumerado(ok, s, CNivelBateria);
}
std::string TVexoSATStatus::EstadoOperacaoToStr(TVexoSATEstadoOperacao t) {
  return EnumeradoToStr(t, CEstadoOperacao);
}
TVexoSATEstadoOperacao TVexoSATStatus::StrToEstadoOperacao(std::string_view s) {
  bool ok;
  return StrToEnumerado(ok, s, CEstadoOperacao);
}

// ============================================================ settings

void TVexoSATConfig::SetXmlSignLib(TSSLXmlSignLib AValue) {
  FOwner.SSL.SetSSLXmlSignLib(AValue);
  FXmlSignLib = AValue;
}

// EhUTF8 is a view of PaginaDeCodigo. Switching it off resets the page to 0 just when it was
// 65001, so another code page chosen by the caller survives.
void TVexoSATConfig::SetEhUTF8(bool AValue) {
  if (AValue)
    PaginaDeCodigo = 65001;
  else if (PaginaDeCodigo == 65001)
    PaginaDeCodigo = 0;
}

std::string TVexoSATConfigArquivos::Pasta(std::string& Valor, std::string_view Padrao) {
  // The default is stored in the field on first use, so later calls return the same folder.
  if (Valor.empty()) Valor = ApplicationPath() + std::string(Padrao);
  return Valor;
}

std::string TVexoSATConfigArquivos::PastaCFeVenda() { return Pasta(FPastaCFeVenda, "Vendas"); }
std::string TVexoSATConfigArquivos::PastaCFeCancelamento() { return Pasta(FPastaCFeCancelamento, "Cancelamentos"); }
std::string TVexoSATConfigArquivos::PastaEnvio() { return Pasta(FPastaEnvio, "Enviado"); }
void TVexoSATConfigArquivos::SetPastaCFeVenda(std::string_view AValue) { FPastaCFeVenda = PathWithoutDelim(AValue); }
void TVexoSATConfigArquivos::SetPastaCFeCancelamento(std::string_view AValue) {
  FPastaCFeCancelamento = PathWithoutDelim(AValue);
}
void TVexoSATConfigArquivos::SetPastaEnvio(std::string_view AValue) { FPastaEnvio = PathWithoutDelim(AValue); }

// Together with SetSepararPorDia this keeps one rule: a split by day implies a split by month.
// CalcPath depends on it, since it looks at the day inside the month branch.
void TVexoSATConfigArquivos::SetSepararPorMes(bool AValue) {
  FSepararPorMes = AValue;
  if (!AValue) FSepararPorDia = false;
}

void TVexoSATConfigArquivos::SetSepararPorDia(bool AValue) {
  FSepararPorDia = AValue;
  if (AValue) FSepararPorMes = true;
}

// Adds a subfolder for each option that is on, in the order CNPJ, model, year, month, day. With
// year, month and day the end is yyyy/mm/dd; without the year option the month folder becomes
// yyyymm, so that months of different years stay apart.
std::string TVexoSATConfigArquivos::CalcPath(const std::string& APath, const std::string& CNPJ, TDateTime Data) {
  std::string pasta = APath.empty() ? PastaCFeVenda() : APath;
  std::string cnpj = CNPJ;
  if (SepararPorCNPJ) {
    cnpj = OnlyNumber(CNPJ);
    // A document without an issuer number is filed under the configured issuer; if that is empty
    // too, the level is left out.
    if (cnpj.empty()) cnpj = OnlyNumber(FOwner.Config.emit_CNPJ);
    if (!cnpj.empty()) pasta = PathWithDelim(pasta) + cnpj;
  }
  if (SepararPorModelo) pasta = PathWithDelim(pasta) + FOwner.PrefixoCFe();
  if (SepararPorAno || FSepararPorMes) {
    // A document without a date is filed under the current day.
    if (Data == 0) Data = Now();
    const std::string ano = FormatDateTime("yyyy", Data);
    if (SepararPorAno) pasta = PathWithDelim(pasta) + ano;
    if (FSepararPorMes) {
      pasta = PathWithDelim(pasta) + (SepararPorAno ? "" : ano) + FormatDateTime("mm", Data);
      if (FSepararPorDia) pasta = PathWithDelim(pasta) + FormatDateTime("dd", Data);
    }
  }
  // The handler gets the finished folder and may change it. The delimiter is added afterwards, so
  // it need not care about one.
  if (FOwner.OnCalcPath) FOwner.OnCalcPath(pasta, cnpj, Data);
  return PathWithDelim(pasta);
}

// ============================================================ construction, links

TVexoSAT::TVexoSAT(TVexoComponent* AOwner)
    : TVexoComponent(AOwner), Config(*this), ConfigArquivos(*this), FSAT(std::make_unique<TVexoSATClass>(*this)) {}

TVexoSAT::~TVexoSAT() {
  // Unties the receipt component first, so that it does not keep a pointer to a destroyed object.
  SetExtrato(nullptr);
  FSAT.reset();  // unloads the library while the settings are still there
}

AnsiString TVexoSAT::codigoDeAtivacao() const {
  AnsiString chave;
  if (OnGetcodigoDeAtivacao) OnGetcodigoDeAtivacao(chave);
  return chave;
}

AnsiString TVexoSAT::signAC() const {
  AnsiString chave;
  if (OnGetsignAC) OnGetsignAC(chave);
  return chave;
}

void TVexoSAT::SetNomeDLL(const std::string& AValue) {
  if (AValue == FNomeDLL) return;
  FNomeDLL = Trim(AValue);
  // A value that is empty or ends in a path delimiter names a folder, so the default library name
  // is appended; otherwise the text is taken as the full file name.
  if (FNomeDLL.empty() || FNomeDLL.back() == PathDelim)
    FNomeDLL = PathWithDelim(FNomeDLL) + std::string(CNomeDLLSATPadrao);
}

// Swaps the driver object. Refused while initialized, since the live driver would be destroyed
// under an open session. The Integrador model also needs FIntegrador assigned beforehand.
void TVexoSAT::SetModelo(TVexoSATModelo AValue) {
  if (AValue == FModelo) return;
  if (FInicializado) throw EVexoSATErro("Não é possível mudar o Modelo com o SAT Inicializado");
  if (AValue == mfe_Integrador_XML && !FIntegrador)
    throw EVexoSATErro("Componente VexoIntegrador não atribuido a VexoSAT");
  // The old driver is destroyed before the new one is built, so the two do not exist side by side.
  FSAT.reset();
  switch (AValue) {
    case satDinamico_cdecl: FSAT = std::make_unique<TVexoSATDinamico_cdecl>(*this); break;
    case satDinamico_stdcall: FSAT = std::make_unique<TVexoSATDinamico_stdcall>(*this); break;
    case mfe_Integrador_XML: FSAT = std::make_unique<TVexoSATMFe_integrador_XML>(*this); break;
    default: FSAT = std::make_unique<TVexoSATClass>(*this); break;
  }
  FModelo = AValue;
}

void TVexoSAT::SetInicializado(bool AValue) {
  if (AValue)
    Inicializar();
  else
    DesInicializar();
}

// The event fires on a real change, not when the same state is set again.
void TVexoSAT::SetAguardandoResposta(bool AValue) {
  if (AValue == FAguardandoResposta) return;
  FAguardandoResposta = AValue;
  if (OnAguardandoRespostaChange) OnAguardandoRespostaChange(this);
}

// ============================================================ life cycle

void TVexoSAT::Inicializar() {
  if (FInicializado) return;
  if (FModelo == satNenhum) throw EVexoSATErro("Modelo de SAT não definido");
  FSAT->Inicializar();
  FAleatorio.seed(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  DoLog("VexoSAT.Inicializado");
  // Must be set before the version query below, because that query is an ordinary command and
  // IniciaComando refuses to run without it.
  FInicializado = true;
  FAguardandoResposta = false;
  FPrefixoCFe = "CFe";
  // With no layout version configured, the device is asked for its own. A configured value is kept
  // and saves the query.
  if (Config.infCFe_versaoDadosEnt <= 0) {
    // A SAT whose layout cannot be learnt is not left looking ready.
    try {
      Config.infCFe_versaoDadosEnt = VerificarVersaoSAT(0);
    } catch (...) {
      DesInicializar();
      throw;
    }
  }
}

// Also drops Status, Resposta and Rede, which describe the device just released; the loaded
// documents stay.
void TVexoSAT::DesInicializar() {
  if (!FInicializado) return;
  FSAT->DesInicializar();
  DoLog("VexoSAT.DesInicializado");
  FInicializado = false;
  Status.Clear();
  Resposta.Clear();
  Rede.Clear();
}

// ============================================================ command cycle

int TVexoSAT::GerarnumeroSessao() {
  // Both ends are included. The handler receives the drawn number and may replace it.
  FnumeroSessao = std::uniform_int_distribution<int>(0, 999998)(FAleatorio);
  if (OnGetNumeroSessao) OnGetNumeroSessao(FnumeroSessao);
  return FnumeroSessao;
}

void TVexoSAT::DoLog(const std::string& AString) { GravarLogComponente(OnGravarLog, ArqLOG, AString); }

// Opens a command. The checks come first, so a refused call leaves the number and the state of the
// pending command as they were.
void TVexoSAT::IniciaComando() {
  if (!FInicializado) throw EVexoSATErro("VexoSAT não foi inicializado corretamente");
  if (FAguardandoResposta)
    throw EVexoSATErro("SAT ocupado!\r\n" + Format("Aguardando resposta da sessão %d", FnumeroSessao));
  // Cleared for each command; ConsultarNumeroSessao sets it again from inside its call.
  FSessaoAVerificar = 0;
  GerarnumeroSessao();
  FRespostaComando.clear();
  DoLog("NumeroSessao: " + IntToStr(FnumeroSessao) + (ComandoLog.empty() ? "" : " - Comando: " + ComandoLog));
  // Comes last, so that an exception from the number handler does not leave the component marked
  // as busy.
  SetAguardandoResposta(true);
}

// Converts the bytes of the device to the UTF-8 used inside the program; 0 stands for the system's
// ANSI page. CodificarPaginaDeCodigo is the way back.
std::string TVexoSAT::DecodificarPaginaDeCodigo(const AnsiString& AResult) const {
  const unsigned pagina = Config.PaginaDeCodigo;
  if (pagina == 0) return AnsiToUtf8(AResult);
  // UTF-8 that is not well formed, or a code page this system does not
  // know, is read as the bytes allow rather than failing the command.
  if (pagina == CP_UTF8 || !CodePageSupported(pagina)) return UTF8ToNativeString(AResult);
  return CodePageToUtf8(AResult, pagina);
}

AnsiString TVexoSAT::CodificarPaginaDeCodigo(const std::string& Texto) const {
  const unsigned pagina = Config.PaginaDeCodigo;
  if (pagina == 0) return Utf8ToAnsi(Texto);
  if (pagina == CP_UTF8 || !CodePageSupported(pagina)) return Texto;
  return Utf8ToCodePage(Texto, pagina);
}

// Closes a command: decodes the answer, ends the busy state, fills Resposta and checks the
// session. On a mismatch it may run a query, which comes back through this method, so Resposta can
// hold the recovered answer when the outer call returns.
std::string TVexoSAT::FinalizaComando(const AnsiString& AResult, bool ConferirSessao) {
  const std::string resultado = DecodificarPaginaDeCodigo(AResult);
  if (!FAguardandoResposta) {
    // No command waits for this text: it must not replace the last answer
    // nor set off a session query.
    DoLog("NumeroSessao: " + IntToStr(FnumeroSessao) + " - Resposta fora de comando ignorada: " + resultado);
    return resultado;
  }
  FRespostaComando = resultado;
  // Has to happen before the session check: the query started there goes through IniciaComando,
  // which refuses to run while an answer is pending.
  SetAguardandoResposta(false);
  ComandoLog.clear();
  DoLog("NumeroSessao: " + IntToStr(FnumeroSessao) +
        (FRespostaComando.empty() ? "" : " - Resposta:" + FRespostaComando));
  Resposta.SetRetornoStr(FRespostaComando);
  if (!ConferirSessao) {
    FErrosSessaoCount = 0;
    return resultado;
  }

  // S is the number just sent, V the session being queried (0 when none) and R the number that
  // came back.
  const int S = FnumeroSessao, V = FSessaoAVerificar, R = Resposta.numeroSessao;
  if (R == S) {
    // The query itself was answered, but the device does not know session V. After an earlier
    // mismatch this means the original command has no answer to recover, so the retries end here.
    // A query made directly by the caller, with no error counted, just gets the code.
    if (Resposta.codigoDeRetorno == CRetornoSessaoInexistente && V > 0 && FErrosSessaoCount > 0) {
      FErrosSessaoCount = 0;
      throw EVexoSATErro(Format("ERRO: SAT nao respondeu a sessao [%d]", V));
    }
  } else if (R == V) {
    // A query may be answered with the stored line of the queried session, which carries the old
    // number. Send 100, get 99 back, query under 200: an answer numbered 100 equals V and is
    // accepted.
    if (V > 0) DoLog(Format("   Sessao [%d] recuperada com sucesso", V));
  } else {
    const std::string msg = Format("ERRO: Sessao retornada pelo SAT [%d], diferente da enviada [%d].", R, S);
    DoLog("   " + msg);
    if (ValidarNumeroSessaoResposta) {
      // The count lives across the nested queries. With NumeroTentativasValidarSessao at 2, the
      // first and second mismatch start a query and the third raises the error.
      if (++FErrosSessaoCount > NumeroTentativasValidarSessao) {
        FErrosSessaoCount = 0;
        throw EVexoSATErro(msg);
      }
      // A failed query asks again for the original session, not for the number of the query
      // itself.
      const int T = V != 0 ? V : S;
      DoLog(Format("   Consultando Sessao [%d], tentativa: %d", T, FErrosSessaoCount));
      ConsultarNumeroSessao(T);
      return resultado;
    }
  }

  FErrosSessaoCount = 0;
  // Reached by accepted answers, so the handler is not called for an answer that set off a query;
  // the nested call reports its own.
  if (OnMensagemSEFAZ && (Resposta.codigoSEFAZ > 0 || !Resposta.mensagemSEFAZ.empty()))
    OnMensagemSEFAZ(Resposta.codigoSEFAZ, Resposta.mensagemSEFAZ);
  return resultado;
}

// Runs one command from start to end. The work in Chamada happens after the session number is
// drawn, so file names and hooks in it can rely on FnumeroSessao.
std::string TVexoSAT::ExecutarComando(const std::string& Log, const std::function<AnsiString()>& Chamada) {
  ComandoLog = Log;
  IniciaComando();
  AnsiString resposta;
  try {
    resposta = Chamada();
  } catch (...) {
    // No answer came: the call's own error goes to the caller, not a
    // session query to a device that did not answer.
    FinalizaComando(resposta, false);
    throw;
  }
  return FinalizaComando(resposta);
}

// The hook can answer in place of the driver: a text it leaves in the variable is used and the
// device is not called; an empty one lets the call go on.
AnsiString TVexoSAT::ComGancho(const TVexoSATEvento& Gancho, const std::function<AnsiString()>& Chamada) {
  AnsiString resposta;
  if (Gancho) Gancho(resposta);
  return resposta.empty() ? Chamada() : resposta;
}

AnsiString TVexoSAT::ComGancho(const TVexoSATEventoDados& Gancho, const AnsiString& Dados,
                               const std::function<AnsiString()>& Chamada) {
  AnsiString resposta;
  if (Gancho) Gancho(Dados, resposta);
  return resposta.empty() ? Chamada() : resposta;
}

// Asks the device for its status and returns the layout version it reports. VersaoLayout is the
// minimum wanted; 0 skips that comparison, as Inicializar does.
double TVexoSAT::VerificarVersaoSAT(double VersaoLayout) {
  ConsultarStatusOperacional();
  if (Resposta.codigoDeRetorno != CRetornoStatus)
    throw EVexoSATErro("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
  // A missing or unreadable version becomes -1 and is caught by the next test.
  const double versao = StringToFloatDef(Status.VER_LAYOUT, -1);
  if (versao <= 0) throw EVexoSATErro("VerificarVersaoSAT: Falha ao ler versão do SAT");
  if (VersaoLayout > 0 && versao < VersaoLayout)
    throw EVexoSATErro(Format("VerificarVersaoSAT: SAT não suporta a versão [%f]", VersaoLayout));
  return versao;
}

// ============================================================ answers carrying documents

AnsiString TVexoSAT::CampoBase64(int n) const {
  // Without this check a truncated answer would look like an empty document, because Campo returns
  // an empty text for a missing field.
  if (Resposta.RetornoLst.Count() < n)
    throw EVexoSATErro(Format("Resposta do SAT incompleta: %d campos, o documento vem no campo %d",
                              Resposta.RetornoLst.Count(), n));
  const std::string texto = Trim(Campo(Resposta, n));
  AnsiString bytes = DeBase64(texto);
  // Text that decodes to nothing is treated as damaged; a field that is blank to begin with gives
  // an empty result without an error.
  if (bytes.empty() && !texto.empty())
    throw EVexoSATErro(Format("Resposta do SAT inválida: o campo %d não está em Base64", n));
  return bytes;
}

// Does nothing unless the last answer is an authorised sale, so it can be called after a query
// whose kind of answer is unknown.
void TVexoSAT::DecodificarVenda() {
  if (Resposta.codigoDeRetorno != CRetornoVenda) return;
  AnsiString xml = CampoBase64(7);
  // Without a declaration the bytes would not be read as UTF-8.
  if (ObtemDeclaracaoXML(xml).empty()) xml = std::string(CUTF8DeclaracaoXML) + xml;
  CFe.SetXMLString(xml);
  if (ConfigArquivos.SalvarCFe) {
    // The name is worked out after the document is loaded, because it uses the key, issuer and
    // date of CFe.
    const std::string nome = CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda());
    CFe.SaveToFile(nome);
    DoLog("  Gravando XML Venda recebido: " + nome);
  }
}

void TVexoSAT::DecodificarCancelamento() {
  if (Resposta.codigoDeRetorno != CRetornoCancelamento) return;
  CFeCanc.SetXMLString(CampoBase64(7));
  if (ConfigArquivos.SalvarCFeCanc) {
    const std::string nome = CalcCFeCancNomeArq(ConfigArquivos.PastaCFeCancelamento());
    CFeCanc.SaveToFile(nome);
    DoLog("  Gravando XML Cancelamento recebido: " + nome);
  }
}

void TVexoSAT::GravarEnvio(const AnsiString& Dados, const std::string& Sufixo, const std::string& Documento) {
  if (!ConfigArquivos.SalvarEnvio) return;
  // The sent document is named by time and session instead of by key; session 42 appears as
  // 000042. This must run inside the command, after the number is drawn.
  const std::string nome = CalcCFeNomeArq(
      ConfigArquivos.PastaEnvio(),
      ConfigArquivos.PrefixoArqCFe + FormatDateTime("yyyymmddhhnnss", Now()) + "-" + IntToStrZero(FnumeroSessao, 6),
      Sufixo);
  WriteToTXT(nome, Dados, false, false);
  DoLog("  Gravando XML " + Documento + " enviado: " + nome);
}

// Raises the device's own message, with the SEFAZ text added when there is one. It always throws,
// so the code after its call runs just for authorised answers.
void TVexoSAT::ErroNaoAutorizado() const {
  std::string msg = Resposta.mensagemRetorno.empty() ? std::string("Sem resposta do SAT") : Resposta.mensagemRetorno;
  if (!Resposta.mensagemSEFAZ.empty()) msg += " - SEFAZ: " + Resposta.mensagemSEFAZ;
  throw EVexoSATErro(msg);
}

// ============================================================ sale and cancellation

std::string TVexoSAT::EnviarDadosVenda() { return EnviarDadosVenda(CFe.GerarXML(true)); }

std::string TVexoSAT::EnviarDadosVenda(const AnsiString& dadosVenda) {
  std::string dados = Trim(dadosVenda);
  // Set before the check for an empty document, so ComandoLog already describes the call when that
  // check raises.
  ComandoLog = "EnviarDadosVenda( " + dados + " )";
  if (dados.empty()) throw EVexoSATErro(MsgParametro("dadosVenda"));
  dados = ConverteXMLtoUTF8(dados);

  const std::string resultado = ExecutarComando(ComandoLog, [&] {
    GravarEnvio(dados, "-env", "Venda");
    DoLog("  Inicio do Envio");
    // Measures the hook or driver call in milliseconds; the division by 1000.0 gives seconds with
    // decimals for the log.
    const uint64_t inicio = GetTickCount64();
    AnsiString resposta =
        ComGancho(OnEnviarDadosVenda, dados, [&] { return FSAT->EnviarDadosVenda(dados); });
    DoLog("  Tempo de Processamento: " + FormatFloat("##0.000", (GetTickCount64() - inicio) / 1000.0) +
          " segundos");
    return resposta;
  });

  // A sale is issued only when the SAT authorised it and its CF-e came back.
  DecodificarVenda();
  // Tests Resposta rather than the returned text: after a session mismatch Resposta may have been
  // filled by the recovery query.
  if (Resposta.codigoDeRetorno != CRetornoVenda) ErroNaoAutorizado();
  if (!ValidarChave(CFe.infCFe.ID))
    throw EVexoSATErro("O SAT devolveu um CF-e sem chave de acesso válida");
  return resultado;
}

// Builds the cancellation from the sale in CFe, which must therefore still be loaded. The
// cancelled key is the prefix, set by Inicializar, followed by the ID of the sale.
void TVexoSAT::CFe2CFeCanc() {
  CFeCanc.Clear();
  CFeCanc.infCFe.versao = CFe.infCFe.versao.ToDouble();
  CFeCanc.infCFe.chCanc = FPrefixoCFe + CFe.infCFe.ID;
  CFeCanc.infCFe.dhEmi = CFe.ide.dhEmi;
  CFeCanc.ide.CNPJ = CFe.ide.CNPJ;
  CFeCanc.ide.signAC = CFe.ide.signAC;
  CFeCanc.ide.numeroCaixa = CFe.ide.numeroCaixa;
  CFeCanc.Dest.CNPJCPF = CFe.Dest.CNPJCPF;
}

std::string TVexoSAT::CancelarUltimaVenda() {
  CFe2CFeCanc();
  const AnsiString xml = CFeCanc.GerarXML(true);
  return CancelarUltimaVenda(CFeCanc.infCFe.chCanc, xml);
}

std::string TVexoSAT::CancelarUltimaVenda(const AnsiString& chave, const AnsiString& dadosCancelamento) {
  ComandoLog = "CancelarUltimaVenda( " + chave + ", " + dadosCancelamento + " )";
  // ComandoLog is cleared when a command ends, so the text is held in a local variable and handed
  // over from there.
  const std::string log = ComandoLog;
  const std::string chaveEnviada = Trim(chave);
  if (chaveEnviada.empty()) throw EVexoSATErro(MsgParametro("chave"));
  std::string dados = Trim(dadosCancelamento);
  if (dados.empty()) throw EVexoSATErro(MsgParametro("dadosCancelamento"));
  dados = ConverteXMLtoUTF8(dados);

  if (ConfigArquivos.SalvarEnvio) {
    // The name comes from CFeCanc, not from the arguments. Before the device answers there may be
    // no ID yet, and then the digits of the cancelled key are used.
    const std::string nome = CalcCFeCancNomeArq(ConfigArquivos.PastaEnvio(), "", "-env");
    WriteToTXT(nome, dados, false, false);
    DoLog("  Gravando XML Cancelamento enviado: " + nome);
  }

  const std::string resultado = ExecutarComando(log, [&] {
    return ComGancho(OnCancelarUltimaVenda, dados, [&] { return FSAT->CancelarUltimaVenda(chaveEnviada, dados); });
  });

  DecodificarCancelamento();
  if (Resposta.codigoDeRetorno != CRetornoCancelamento) ErroNaoAutorizado();
  if (!ValidarChave(CFeCanc.infCFe.ID))
    throw EVexoSATErro("O SAT devolveu um cancelamento sem chave de acesso válida");
  return resultado;
}

// Asks for the stored answer of an earlier session. It is called by users and also by
// FinalizaComando to recover from a mismatch.
std::string TVexoSAT::ConsultarNumeroSessao(int cNumeroDeSessao) {
  const std::string numero = IntToStr(cNumeroDeSessao);
  const std::string resultado = ExecutarComando("ConsultarNumeroSessao( " + numero + " )", [&] {
    // Set in here because IniciaComando has just reset it to 0. Assigned before ExecutarComando it
    // would be lost, and FinalizaComando could not recognise the answer of the old session.
    FSessaoAVerificar = cNumeroDeSessao;
    return ComGancho(OnConsultarNumeroSessao, numero, [&] { return FSAT->ConsultarNumeroSessao(cNumeroDeSessao); });
  });
  // The answer of a sale or cancellation fetched this way is its document.
  DecodificarVenda();
  DecodificarCancelamento();
  return resultado;
}

std::string TVexoSAT::TesteFimAFim(const AnsiString& dadosVenda) {
  const std::string resultado = ExecutarComando("TesteFimAFim(" + dadosVenda + " )", [&] {
    GravarEnvio(dadosVenda, "-teste-env", "TesteFimAFim");
    return FSAT->TesteFimAFim(dadosVenda);
  });
  // Another return code leaves CFe as it was and raises no error, unlike a real sale; the caller
  // has to look at Resposta.
  if (Resposta.codigoDeRetorno == CRetornoTesteFimAFim) {
    CFe.SetXMLString(CampoBase64(6));
    if (ConfigArquivos.SalvarCFe) {
      const std::string nome = CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda(), "", "-teste");
      CFe.SaveToFile(nome);
      DoLog("  Gravando XML TesteFimAFim recebido: " + nome);
    }
  }
  return resultado;
}

// ============================================================ the other operations

std::string TVexoSAT::AssociarAssinatura(const AnsiString& CNPJvalue, const AnsiString& assinaturaCNPJs) {
  const std::string cnpj = OnlyNumber(CNPJvalue);
  return ExecutarComando("AssociarAssinatura( " + cnpj + ", " + assinaturaCNPJs + " )",
                         [&] { return FSAT->AssociarAssinatura(cnpj, assinaturaCNPJs); });
}

std::string TVexoSAT::AtivarSAT(int subComando, const AnsiString& CNPJ, int cUF) {
  const std::string cnpj = OnlyNumber(CNPJ);
  return ExecutarComando(
      "AtivarSAT( " + IntToStr(subComando) + ", " + cnpj + ", " + IntToStr(cUF) + " )",
      [&] { return FSAT->AtivarSAT(subComando, cnpj, cUF); });
}

std::string TVexoSAT::AtualizarSoftwareSAT() {
  return ExecutarComando("AtualizarSoftwareSAT", [&] { return FSAT->AtualizarSoftwareSAT(); });
}

std::string TVexoSAT::BloquearSAT() {
  return ExecutarComando("BloquearSAT", [&] { return FSAT->BloquearSAT(); });
}

std::string TVexoSAT::ComunicarCertificadoICPBRASIL(const AnsiString& certificado) {
  return ExecutarComando("ComunicarCertificadoICPBRASIL( " + certificado + " )",
                         [&] { return FSAT->ComunicarCertificadoICPBRASIL(certificado); });
}

std::string TVexoSAT::ConfigurarInterfaceDeRede(const AnsiString& dadosConfiguracao) {
  // Works in both directions: with no argument the settings held in Rede are sent, otherwise the
  // given text is sent and Rede is filled from it.
  AnsiString dados = dadosConfiguracao;
  if (dados.empty())
    dados = Rede.AsXMLString();
  else
    Rede.SetAsXMLString(dados);
  return ExecutarComando("ConfigurarInterfaceDeRede( " + OcultarSenhasDaRede(dados) + " )",
                         [&] { return FSAT->ConfigurarInterfaceDeRede(dados); });
}

std::string TVexoSAT::ConsultarSAT() {
  return ExecutarComando("ConsultarSAT", [&] { return ComGancho(OnConsultarSAT, [&] { return FSAT->ConsultarSAT(); }); });
}

std::string TVexoSAT::ConsultarStatusOperacional() {
  const std::string resultado = ExecutarComando("ConsultarStatusOperacional", [&] {
    return ComGancho(OnConsultaStatusOperacional, [&] { return FSAT->ConsultarStatusOperacional(); });
  });
  // On another return code Status and Rede keep the values of the last good query.
  if (Resposta.codigoDeRetorno != CRetornoStatus) return resultado;

  auto campo = [&](int n) -> const std::string& { return Campo(Resposta, n); };
  bool ok;
  // Field numbers count from 1 and follow the answer line: 7 to 13 are network values, except 9,
  // the MAC address, which goes to Status. Rede is not cleared, so settings that the answer does
  // not carry remain.
  Rede.tipoLan = StrToTipoLan(ok, campo(7));
  Rede.lanIP = campo(8);
  Rede.lanMask = campo(10);
  Rede.lanGW = campo(11);
  Rede.lanDNS1 = campo(12);
  Rede.lanDNS2 = campo(13);

  Status.Clear();
  Status.NSERIE = campo(6);
  Status.LAN_MAC = campo(9);
  Status.STATUS_LAN = TVexoSATStatus::StrToStatusLan(campo(14));
  Status.NIVEL_BATERIA = TVexoSATStatus::StrToNivelBateria(campo(15));
  Status.MT_TOTAL = campo(16);
  Status.MT_USADA = campo(17);
  Status.DH_ATUAL = StoD(campo(18));
  Status.VER_SB = campo(19);
  Status.VER_LAYOUT = campo(20);
  Status.ULTIMO_CFe = campo(21);
  Status.LISTA_INICIAL = campo(22);
  // LISTA_FINAL comes only in the longer answers.
  int n = 23;
  // A line of 28 fields has LISTA_FINAL in field 23, and the dates start at 24. A line of 27
  // fields lacks it and they start at 23. Reading on from n keeps both forms right, with the
  // operating state in field 28 or 27.
  if (Resposta.RetornoLst.Count() >= 28) Status.LISTA_FINAL = campo(n++);
  Status.DH_CFe = StoD(campo(n));
  Status.DH_ULTIMA = StoD(campo(n + 1));
  Status.CERT_EMISSAO = StoD(campo(n + 2));
  Status.CERT_VENCIMENTO = StoD(campo(n + 3));
  const std::string estado = campo(n + 4);
  // The state may come as a number or as a name. A number inside the range of the enumeration is
  // converted directly; everything else goes through the name table.
  const int ordinal = StrIsNumber(estado) ? StrToIntDef(estado, -1) : -1;
  Status.ESTADO_OPERACAO = ordinal >= opDESBLOQUEADO && ordinal <= opBLOQUEIO_DESATIVACAO
                               ? static_cast<TVexoSATEstadoOperacao>(ordinal)
                               : TVexoSATStatus::StrToEstadoOperacao(estado);
  return resultado;
}

std::string TVexoSAT::DesbloquearSAT() {
  return ExecutarComando("DesbloquearSAT", [&] { return FSAT->DesbloquearSAT(); });
}

// Leaves the stream untouched when the answer carries no log, so the caller sees whatever was in
// it before.
void TVexoSAT::ExtrairLogs(std::stringstream& AStream) {
  ExecutarComando("ExtrairLogs", [&] { return ComGancho(OnExtrairLogs, [&] { return FSAT->ExtrairLogs(); }); });
  if (Resposta.RetornoLst.Count() > 5 && Resposta.codigoDeRetorno == CRetornoLogs) {
    AStream.str(CampoBase64(6));
    // Resets the state flags; a stream already read to its end would otherwise refuse to deliver
    // the new content.
    AStream.clear();
  }
}

void TVexoSAT::ExtrairLogs(TStringList& AStringList) {
  std::stringstream log;
  ExtrairLogs(log);
  AStringList.SetText(log.str());
}

// The name is checked before the command, so a missing one does not cost a trip to the device.
void TVexoSAT::ExtrairLogs(const std::string& AFileName) {
  if (AFileName.empty()) throw EVexoSATErro("Nome para Arquivo de Log não especificado");
  TStringList linhas;
  ExtrairLogs(linhas);
  linhas.SaveToFile(AFileName);
}

std::string TVexoSAT::TrocarCodigoDeAtivacao(const AnsiString& codigoDeAtivacaoOuEmergencia, int opcao,
                                             const AnsiString& novoCodigo) {
  // The codes never reach the log.
  const std::string log = "TrocarCodigoDeAtivacao(" + std::string(CCodigoOculto) + ", " + IntToStr(opcao) + ", " +
                          std::string(CCodigoOculto) + " )";
  return ExecutarComando(
      log, [&] { return FSAT->TrocarCodigoDeAtivacao(codigoDeAtivacaoOuEmergencia, opcao, novoCodigo); });
}

// ============================================================ documents and files

void TVexoSAT::InicializaCFe(TCFe* ACFe) {
  // A null pointer means the component's own document.
  TCFe& cfe = ACFe ? *ACFe : CFe;
  // The document is emptied first, so items of a previous sale do not remain; what follows copies
  // the fixed data of the till and the issuer.
  cfe.Clear();
  cfe.ide.CNPJ = Config.ide_CNPJ;
  cfe.ide.tpAmb = Config.ide_tpAmb;
  cfe.ide.numeroCaixa = Config.ide_numeroCaixa;
  cfe.ide.signAC = signAC();
  cfe.ide.modelo = 59;
  cfe.Emit.CNPJ = Config.emit_CNPJ;
  cfe.Emit.IE = Config.emit_IE;
  cfe.Emit.IM = Config.emit_IM;
  cfe.Emit.cRegTrib = Config.emit_cRegTrib;
  cfe.Emit.cRegTribISSQN = Config.emit_cRegTribISSQN;
  cfe.Emit.indRatISSQN = Config.emit_indRatISSQN;
  cfe.infCFe.versaoDadosEnt = Currency(Config.infCFe_versaoDadosEnt);
}

// Builds the full path and creates the folder on the way. Issuer and date are read from CFe even
// when the name is given, so CFe decides the folder.
std::string TVexoSAT::CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                     const std::string& Sufixo, const std::string& Extensao) {
  const std::string pasta = ConfigArquivos.CalcPath(Pasta, CFe.Emit.CNPJ, CFe.ide.dEmi());
  ForceDirectories(pasta);
  const std::string nome = NomeArquivo.empty() ? ConfigArquivos.PrefixoArqCFe + CFe.infCFe.ID : NomeArquivo;
  return pasta + nome + Sufixo + Extensao;
}

std::string TVexoSAT::CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                         const std::string& Sufixo, const std::string& Extensao) {
  const std::string pasta = ConfigArquivos.CalcPath(Pasta, CFeCanc.Emit.CNPJ, CFeCanc.ide.dEmi());
  ForceDirectories(pasta);
  std::string nome = NomeArquivo;
  // A cancellation without its own ID is named by the digits of the key it cancels, which drops
  // the letters of the prefix.
  if (nome.empty())
    nome = ConfigArquivos.PrefixoArqCFeCanc +
           (CFeCanc.infCFe.ID.empty() ? OnlyNumber(CFeCanc.infCFe.chCanc) : CFeCanc.infCFe.ID);
  return pasta + nome + Sufixo + Extensao;
}

// Checks the text against the schema file without using the device. A missing schema path or empty
// data raises; a document that does not match returns false with the reasons in MsgErro.
bool TVexoSAT::ValidarDadosVenda(const AnsiString& dadosVenda, std::string& MsgErro) {
  MsgErro.clear();
  ComandoLog = "ValidarDadosVenda( " + dadosVenda + " )";
  if (Config.ArqSchema.empty()) throw EVexoSATErro("Config.ArqSchema não informado");
  const std::string dados = Trim(dadosVenda);
  if (dados.empty()) throw EVexoSATErro(MsgParametro("dadosVenda"));
  SSL.SetSSLXmlSignLib(Config.XmlSignLib());
  return SSL.Validar(dados, Config.ArqSchema, MsgErro);
}

// Splits a batch file into documents, loads them into LoteCFe or LoteCFeCanc and, if asked, saves
// each one. Returns false when no batch element is found; an empty batch still returns true.
bool TVexoSAT::LerLoteCFe(const std::string& AFileName, bool AGravarXml) {
  LoteCFe.Clear();
  LoteCFeCanc.Clear();
  const std::string texto = vuzCFe::LerArquivoXML(AFileName);

  bool cancelamentos = false;
  std::string abertura = "<LoteCFe>", fechamento = "</LoteCFe>";
  // The closing bracket is part of the search text, so "<LoteCFeCanc>" is not mistaken for
  // "<LoteCFe>".
  if (texto.find(abertura) == std::string::npos && texto.find(fechamento) == std::string::npos) {
    abertura = "<LoteCFeCanc>";
    fechamento = "</LoteCFeCanc>";
    cancelamentos = texto.find(abertura) != std::string::npos;
  }
  const size_t inicio = texto.find(abertura);
  if (inicio == std::string::npos) return false;
  const size_t fim = texto.find(fechamento, inicio);
  // Without a closing tag the rest of the file is taken, so the complete documents of a cut-off
  // batch are still read.
  std::string resto = texto.substr(inicio + abertura.size(),
                                   fim == std::string::npos ? std::string::npos : fim - inicio - abertura.size());

  const std::string fimDocumento = cancelamentos ? "</CFeCanc>" : "</CFe>";
  for (size_t pos; (pos = resto.find(fimDocumento)) != std::string::npos;) {
    const std::string documento = resto.substr(0, pos + fimDocumento.size());
    // Each pass removes at least the closing tag it found, so the loop ends; text after the last
    // complete document is ignored.
    resto = Trim(resto.substr(pos + fimDocumento.size()));
    std::string nome;
    if (cancelamentos) {
      TCFeCanc* canc = LoteCFeCanc.New();
      canc->SetXMLString(documento);
      if (!AGravarXml) continue;
      // CalcCFeCancNomeArq reads CFeCanc, so the few fields it needs are copied there. Saving a
      // batch therefore replaces the cancellation that was loaded before.
      CFeCanc.Clear();
      CFeCanc.Emit.CNPJ = canc->Emit.CNPJ;
      CFeCanc.ide.SetdEmi(canc->ide.dEmi());
      CFeCanc.infCFe.ID = canc->infCFe.ID;
      CFeCanc.infCFe.chCanc = canc->infCFe.chCanc;
      nome = CalcCFeCancNomeArq(ConfigArquivos.PastaCFeCancelamento());
    } else {
      TCFe* cfe = LoteCFe.New();
      cfe->SetXMLString(documento);
      if (!AGravarXml) continue;
      // CFe is used in the same way for sales: afterwards it holds just the naming fields of the
      // last document, not a full sale.
      CFe.Clear();
      CFe.Emit.CNPJ = cfe->Emit.CNPJ;
      CFe.ide.SetdEmi(cfe->ide.dEmi());
      CFe.infCFe.ID = cfe->infCFe.ID;
      nome = CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda());
    }
    WriteToTXT(nome, documento, false, false, true);
  }
  return true;
}

// ============================================================ e-mail

void TVexoSAT::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::string& NomeArq,
                           const TStringList* sMensagem, const TStringList* sCC, const TStringList* Anexos,
                           std::istream* StreamCFe) {
  if (!MAIL) throw EVexoSATErro("Componente VexoMail não associado");
  MAIL->Clear();
  MAIL->AddAddress(sPara);
  MAIL->Subject = sAssunto;
  // The message is sent as given in Body, with a version stripped of HTML as the alternative;
  // without a message both stay as MAIL->Clear left them.
  if (sMensagem) {
    MAIL->Body.SetText(sMensagem->Text());
    MAIL->AltBody.SetText(StripHTML(sMensagem->Text()));
  }
  if (StreamCFe) MAIL->AddAttachment(*StreamCFe, NomeArq, adAttachment);
  if (Anexos)
    for (const std::string& anexo : *Anexos) MAIL->AddAttachment(anexo);
  if (sCC)
    for (const std::string& cc : *sCC) MAIL->AddCC(cc);
  MAIL->Send();
}

void TVexoSAT::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem,
                           const TStringList* sCC, const TStringList* Anexos) {
  if (!MAIL) throw EVexoSATErro("Componente VexoMail não associado");
  if (CFe.XMLOriginal.empty()) CFe.GerarXML(false);
  // This stream is attached by reference, and it lives until the call below has sent the message.
  std::stringstream xml(CFe.XMLOriginal);
  EnviarEmail(sPara, sAssunto, "AD" + CFe.infCFe.ID + ".xml", sMensagem, sCC, Anexos, &xml);
}

// ============================================================ receipt

void TVexoSAT::SetExtrato(TVexoSATExtratoClass* AValue) {
  // Ends the recursion: the two components set each other's link, and a call back with the value
  // already in place stops here.
  if (AValue == FExtrato) return;
  TVexoSATExtratoClass* anterior = FExtrato;
  // Cleared before the old partner is told, so that a call back from it finds the link already
  // gone.
  FExtrato = nullptr;
  if (anterior && anterior->FVexoSAT == this) anterior->SetVexoSAT(nullptr);
  FExtrato = AValue;
  if (AValue && AValue->FVexoSAT != this) AValue->SetVexoSAT(this);
}

void TVexoSAT::ExigirExtrato() const {
  if (!FExtrato) throw EVexoSATErro("Nenhum componente \"VexoSATExtrato\" associado");
}

void TVexoSAT::ImprimirExtrato() {
  ExigirExtrato();
  if (CFe.infCFe.ID.empty()) throw EVexoSATErro("Nenhum CFe carregado na memória");
  FExtrato->ImprimirExtrato();
}

void TVexoSAT::ImprimirExtratoResumido() {
  ExigirExtrato();
  if (CFe.infCFe.ID.empty()) throw EVexoSATErro("Nenhum CFe carregado na memória");
  FExtrato->ImprimirExtratoResumido();
}

void TVexoSAT::ImprimirExtratoCancelamento() {
  ExigirExtrato();
  // Either document will do here, while the two sale receipts insist on a loaded CFe.
  if (CFeCanc.infCFe.ID.empty() && CFe.infCFe.ID.empty())
    throw EVexoSATErro("Nenhum CFeCanc ou CFe carregado na memória");
  FExtrato->ImprimirExtratoCancelamento();
}
