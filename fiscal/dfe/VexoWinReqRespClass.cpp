/*
 * Drives one HTTP exchange: Execute opens session, connection and request once, then repeats Send
 * and Receive while the answer is a redirection. Steps report failure by returning false or a
 * negative count, and Falha turns that into an exception carrying the platform's error text.
 * CheckNotAborted runs inside the steps, so Abortar, called from another thread, takes effect at
 * the next one. The split address, the method, the headers and FHttpResultCode are shared state:
 * AdjustForRedirection rewrites the request from them before the next Send. On every way out
 * Execute closes the connection and lowers the abort flag.
 */
#include "fiscal/dfe/VexoWinReqRespClass.h"

#include <curl/curl.h>

#include <map>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"

EVexoWinReqResp::EVexoWinReqResp(const std::string& Msg) : Exception(VexoStr(Msg)) {}

namespace {

constexpr size_t CTamanhoBloco = 32768;

// The first header of that name (compared without regard to case); "".
std::string ValorCabecalho(const THttpHeader& Cabecalhos, std::string_view Nome) {
  for (const std::string& linha : Cabecalhos.List()) {
    // Only the first colon separates name from value, so a value such as an address with a port
    // stays whole; lines without a colon are passed over.
    size_t doisPontos = linha.find(':');
    if (doisPontos != std::string::npos && SameText(Trim(linha.substr(0, doisPontos)), Nome))
      return Trim(linha.substr(doisPontos + 1));
  }
  return "";
}

}  // namespace

TVexoWinReqResp::TVexoWinReqResp() { Clear(); }

// FAbortado is left alone, so clearing the settings does not cancel an abort still waiting for its
// exchange.
void TVexoWinReqResp::Clear() {
  CertContext = nullptr;
  HeaderReq.Clear();
  HeaderResp.Clear();
  FRedirections = 0;
  FInternalErrorCode = 0;
  FHttpResultCode = 0;
  FMethod = "GET";
  SOAPAction.clear();
  MimeType = "text/html";
  Charsets = "utf-8";
  Data.clear();
  SSLType = LT_all;
  TimeOut = 10000;
}

// ---- address and settings
void TVexoWinReqResp::SetURL(const std::string& AValue) {
  if (AValue == FURL) return;
  FURL = AValue;
  // The fragment goes first, so a slash or question mark in it cannot be taken for the start of
  // the path.
  std::string resto = AValue.substr(0, AValue.find('#'));
  FProt = "http";
  if (size_t esquema = resto.find("://"); esquema != std::string::npos) {
    FProt = resto.substr(0, esquema);
    resto.erase(0, esquema + 3);
  }
  // The authority ends at the first slash or question mark: srv:8443?x=1 gives host srv, port 8443
  // and, after the slash is added, URI /?x=1.
  const size_t caminho = resto.find_first_of("/?");
  std::string autoridade = resto.substr(0, caminho);
  FURI = caminho == std::string::npos ? "/" : resto.substr(caminho);
  if (FURI.front() == '?') FURI.insert(0, "/");
  // The last @ is sought, so one inside the password is removed with it.
  if (size_t arroba = autoridade.rfind('@'); arroba != std::string::npos) autoridade.erase(0, arroba + 1);
  // An IPv6 address keeps its brackets and colons.
  const size_t porta = autoridade.rfind(':');
  // A closing bracket after the last colon means the colon belongs to the IPv6 address: [::1] has
  // no port, while [::1]:8080 gives 8080.
  if (porta != std::string::npos && autoridade.find(']', porta) == std::string::npos) {
    FHost = autoridade.substr(0, porta);
    FPort = autoridade.substr(porta + 1);
  } else {
    FHost = autoridade;
    FPort.clear();
  }
  if (FHost.empty()) FHost = "localhost";
  if (FPort.empty()) FPort = SameText(FProt, "https") ? "443" : SameText(FProt, "ftp") ? "21" : "80";
}

void TVexoWinReqResp::SetMethod(const std::string& AValue) { FMethod = UpperCase(AValue); }

int TVexoWinReqResp::PortNumber() const {
  // Text that is no number and a port of 0 both end up as 0, and so take the scheme's default.
  const int porta = StrToIntDef(FPort, 0);
  return porta != 0 ? porta : UseSSL() ? 443 : 80;
}

std::string TVexoWinReqResp::ProxyHostAndPort() const {
  // A proxy port that is empty, zero or not a number is left out, leaving the host alone.
  return StrToIntDef(ProxyPort, 0) != 0 ? ProxyHost + ":" + ProxyPort : ProxyHost;
}

bool TVexoWinReqResp::UseSSL() const { return UpperCase(FProt) == "HTTPS"; }

// ---- errors and trace
std::string TVexoWinReqResp::GetWinInetError(int ErrorCode) const {
  if (ErrorCode == 0) return "";
  // The platform's failures in the words the users know.
  static const std::map<int, const char*> Textos = {
      {CURLE_OPERATION_TIMEDOUT, "TimeOut de Requisição"},
      {CURLE_COULDNT_RESOLVE_PROXY, "O nome do servidor não pode ser resolvido"},
      {CURLE_COULDNT_RESOLVE_HOST, "O nome do servidor não pode ser resolvido"},
      {CURLE_COULDNT_CONNECT, "Conexão com o Servidor falhou"},
      {CURLE_GOT_NOTHING,
       "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi encontrado"},
      {CURLE_SEND_ERROR, "A conexão com o servidor foi redefinida"},
      {CURLE_RECV_ERROR, "A conexão com o servidor foi redefinida"},
      {CURLE_PEER_FAILED_VERIFICATION,
       "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor"},
      {CURLE_SSL_CONNECT_ERROR, "Erro relacionado ao Canal Seguro"},
      {CURLE_SSL_CERTPROBLEM, "Falha ao obter a Chave Privada do Certificado para comunicação segura"},
  };
  auto texto = Textos.find(ErrorCode);
  // Codes outside the table fall back to libcurl's own English text.
  return "Erro: " + IntToStr(ErrorCode) + " - " +
         (texto != Textos.end() ? texto->second : curl_easy_strerror(static_cast<CURLcode>(ErrorCode)));
}

void TVexoWinReqResp::Trace(const std::string& Texto) const {
  if (LogFile.empty()) return;
  WriteLog(LogFile, FormatDateTime("hh:nn:ss:zzz", Now()) + " - " + Texto);
}

void TVexoWinReqResp::UpdateResultCodes() {
  FInternalErrorCode = GetLastInternalErrorCode();
  FHttpResultCode = GetLastHttpResultCode();
}

void TVexoWinReqResp::CheckNotAborted() {
  // Both conditions are needed: an abort made before the session opens finds nothing to close, and
  // InternalOpenSession may then set FpSession, so only the flag still tells of it.
  if (IsConnectionActive() && !FAbortado) return;
  // Set by hand because this path does not go through UpdateResultCodes.
  FInternalErrorCode = CURLE_ABORTED_BY_CALLBACK;
  throw EVexoWinReqResp("Conexão foi abortada");
}

void TVexoWinReqResp::Falha(const char* Mensagem) {
  // The codes are read before throwing, because Execute closes the connection while handling the
  // exception and an engine may then report status 0.
  UpdateResultCodes();
  throw EVexoWinReqResp(Format(Mensagem, GetWinInetError(FInternalErrorCode)));
}

// ---- base steps: each override calls these first
void TVexoWinReqResp::InitExecute() {
  // Closes whatever an earlier exchange left open, so the steps start from a closed state.
  CloseConnection();
  HeaderResp.Clear();
  FRedirections = 0;
}

bool TVexoWinReqResp::InternalOpenConnection() {
  CheckNotAborted();
  return true;
}

bool TVexoWinReqResp::InternalOpenRequest() {
  CheckNotAborted();
  return true;
}

bool TVexoWinReqResp::SetHeaderReq() {
  Trace("  SetHeaderReq:\r\n" + FHeaderBlock);
  CheckNotAborted();
  return FpRequest;
}

bool TVexoWinReqResp::SendData(const AnsiString& AData) {
  Trace("  SendData: " + IntToStr(AData.size()) + " bytes\r\n" + AData);
  CheckNotAborted();
  return FpRequest;
}

bool TVexoWinReqResp::ReceiveResponse() {
  Trace("  ReceiveResponse");
  CheckNotAborted();
  return FpRequest;
}

long TVexoWinReqResp::ReadData(char*, size_t Size) {
  Trace("  ReadData, BufferSize: " + IntToStr(Size));
  CheckNotAborted();
  // Zero here only says the request is still open; the override goes on to deliver the bytes.
  return FpRequest ? 0 : -1;
}

bool TVexoWinReqResp::SetConnectionTimeOut() {
  Trace("  SetConnectionTimeOut " + IntToStr(TimeOut));
  CheckNotAborted();
  return IsConnectionActive();
}

bool TVexoWinReqResp::SetConnectionSSL() {
  Trace("  SetConnectionSSL, UseSSL: " + BoolToStr(UseSSL(), true));
  CheckNotAborted();
  return IsConnectionActive();
}

bool TVexoWinReqResp::SetConnectionCertificate() {
  Trace("  SetConnectionCertificate, UseSSL: " + BoolToStr(UseSSL(), true));
  CheckNotAborted();
  return FpRequest;
}

bool TVexoWinReqResp::SetConnectionSecurityFlags() {
  Trace("  SetConnectionSecurityFlags, UseSSL: " + BoolToStr(UseSSL(), true));
  CheckNotAborted();
  return FpRequest;
}

bool TVexoWinReqResp::SetProxyUser() {
  Trace("  SetProxyUser, User: " + ProxyUser);
  CheckNotAborted();
  return FpRequest;
}

// ---- the exchange
void TVexoWinReqResp::Execute(const AnsiString& DataToPost, AnsiString& Resp) {
  // Data and the POST method remain set afterwards unless a redirection changes them, so a later
  // Execute without data sends the same body again until Clear is called.
  Data = DataToPost;
  SetMethod("POST");
  Execute(Resp);
}

void TVexoWinReqResp::Execute(AnsiString& Resp) {
  try {
    InitExecute();
    OpenSession();
    OpenConnection();
    OpenRequest();
    // Redirections reuse the open session and request; only the address, the headers and the body
    // are prepared anew for each Send.
    do {
      Send();
      Receive(Resp);
      // Must come before the loop condition, which decides by the status stored here.
      UpdateResultCodes();
    } while (IsHttpRedirection());
  } catch (...) {
    CloseConnection();
    // Lowered on failure as on success, otherwise the next exchange would end at its first check.
    FAbortado = false;
    throw;
  }
  CloseConnection();
  FAbortado = false;
}

void TVexoWinReqResp::Abortar() {
  // Raised before closing. The other way round, a running exchange could fail on the closed
  // session and lower the flag before it was raised, and the leftover flag would then end the next
  // exchange.
  FAbortado = true;
  CloseConnection();
}

void TVexoWinReqResp::OpenSession() {
  Trace("OpenSession, URL: " + FURL + ", Proxy: " + ProxyHostAndPort());
  // The order matters: the timeout and TLS steps fail unless the session is already open.
  if (!InternalOpenSession()) Falha("Falha abrindo Sessão HTTP. %s");
  if (!SetConnectionTimeOut()) Falha("Falha ajustando Timeout da Conexão. %s");
  if (!SetConnectionSSL()) Falha("Falha ajustando SSL. %s");
}

void TVexoWinReqResp::OpenConnection() {
  Trace("OpenConnection, Port: " + FPort + ", Host: " + FHost);
  if (!InternalOpenConnection()) Falha("Falha abrindo Conexão HTTP. %s");
}

void TVexoWinReqResp::OpenRequest() {
  Trace("OpenRequest, Method: " + FMethod + ", URI: " + FURI + ", UseSSL: " + BoolToStr(UseSSL(), true));
  // The certificate, security and proxy steps return FpRequest, so the request has to be opened
  // before them.
  if (!InternalOpenRequest()) Falha("Falha abrindo Requisição HTTP. %s");
  if (!SetConnectionCertificate()) Falha("Falha ajustando certificado na Conexão. %s");
  if (!SetConnectionSecurityFlags()) Falha("Falha ajustando parâmetros de segurança na Conexão. %s");
  if (!SetProxyUser()) Falha("Falha ajustando Usuário no Proxy. %s");
}

THttpHeader TVexoWinReqResp::LinhasHeaderReq() const {
  // The port is written in Host only when it is not the scheme's own: HTTPS on 443 gives the bare
  // name, HTTPS on 8443 gives name:8443.
  const bool portaPadrao = (UseSSL() && FPort == "443") || (SameText(FProt, "http") && FPort == "80");
  THttpHeader cabecalho;
  cabecalho.Add("Host: " + FHost + (portaPadrao ? "" : ":" + FPort));
  cabecalho.AddStrings(HeaderReq);
  if (!MimeType.empty()) {
    // A MIME type that names its charset keeps it: the parameter once.
    const bool temCharset = LowerCase(MimeType).find("charset=") != std::string::npos;
    // For example, text/xml with utf-8 becomes text/xml; charset=utf-8. An empty Charsets leaves
    // the type as it is.
    cabecalho.AddHeader("Content-Type", Charsets.empty() || temCharset ? MimeType : MimeType + "; charset=" + Charsets);
  }
  if (!Charsets.empty()) cabecalho.AddHeader("Accept-Charset", Charsets);
  // The action is sent in quotes, and quotes inside it are doubled.
  if (!SOAPAction.empty()) cabecalho.AddHeader("SOAPAction", "\"" + FastStringReplace(SOAPAction, "\"", "\"\"") + "\"");
  return cabecalho;
}

std::string TVexoWinReqResp::CalculateHeaderReq() const {
  const THttpHeader linhas = LinhasHeaderReq();
  std::string bloco;
  for (const std::string& linha : linhas.List()) bloco += (bloco.empty() ? "" : "\r\n") + linha;
  return bloco;
}

void TVexoWinReqResp::Send() {
  Trace("Send");
  // Computed for each send, since a redirection changes host, type and method; SetHeaderReq writes
  // it to the trace.
  FHeaderBlock = CalculateHeaderReq();
  if (!SetHeaderReq()) Falha("Falha ajustando o Cabeçalho da Requisição. %s");
  if (!SendData(Data)) Falha("Falha Enviando a Requisição. %s");
  // The caller's header lines serve one successful send; after a failure they stay, because Falha
  // throws before this line.
  HeaderReq.Clear();
}

void TVexoWinReqResp::Receive(AnsiString& Resp) {
  Trace("Receive");
  if (!ReceiveResponse()) Falha("Falha ao Receber Resposta. %s");
  Trace("  Response Header: " + IntToStr(HeaderResp.Text().size()) + " bytes\r\n" + HeaderResp.Text());
  // Only the last answer's body: a shorter answer after a redirection
  // leaves nothing of the earlier one behind.
  Resp.clear();
  char bloco[CTamanhoBloco];
  for (;;) {
    const long lidos = ReadData(bloco, sizeof bloco);
    // A negative count must be caught before the append, where the cast would turn it into a huge
    // size.
    if (lidos < 0) Falha("Falha ao Ler Dados da Resposta. %s");
    if (lidos == 0) break;
    Trace("  BytesRead: " + IntToStr(lidos));
    Resp.append(bloco, static_cast<size_t>(lidos));
  }
  Trace("  Response Data: " + IntToStr(Resp.size()) + " bytes\r\n" + Resp);
}

bool TVexoWinReqResp::IsHttpRedirection() {
  const int status = FHttpResultCode;
  // Ten redirections are followed at most; an eleventh redirecting answer is handed to the caller
  // as the final one.
  if ((status != 301 && status != 302 && status != 303 && status != 307) || FRedirections >= 10) return false;
  AdjustForRedirection();
  return true;
}

void TVexoWinReqResp::AdjustForRedirection() {
  ++FRedirections;
  Trace("AdjustForRedirection - " + IntToStr(FRedirections));
  std::string location = ValorCabecalho(HeaderResp, "Location");
  // Anything from the first semicolon on is cut off; without one, find gives npos and the whole
  // value stays.
  location = Trim(location.substr(0, location.find(';')));
  Trace("  Location: " + location);

  // Taken from the current parts, so it must be built before SetURL overwrites them.
  const std::string servidor = FProt + "://" + FHost + ":" + FPort;
  std::string destino;
  if (location.starts_with("//"))  // same scheme, another server
    destino = FProt + ":" + location;
  else if (location.starts_with("www.") || location.find("://") != std::string::npos)
    destino = location;
  else if (location.starts_with("/"))  // a path on the same server
    destino = servidor + location;
  else {  // beside the current document
    // The query is cut before the last slash is sought, as it may hold slashes itself: from
    // /ws/nota?x=a/b, the location fim leads to /ws/fim.
    const std::string caminho = FURI.substr(0, FURI.find('?'));
    destino = servidor + caminho.substr(0, caminho.rfind('/') + 1) + location;
  }
  SetURL(destino);

  Data.clear();
  HeaderReq.Clear();
  // Location has been read by now, so the old answer's headers can go.
  HeaderResp.Clear();
  MimeType = "text/html";
  const int status = FHttpResultCode;
  // 303 turns whatever method was used into GET, while 301 and 302 do so only for POST, so a HEAD
  // stays a HEAD.
  if (status == 303 || (FMethod == "POST" && (status == 301 || status == 302))) SetMethod("GET");
}
