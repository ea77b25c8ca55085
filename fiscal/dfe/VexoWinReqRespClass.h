// VexoWinReqRespClass: the HTTP request/response engine of the DF-e HTTP
// back-end (TVexoWinReqResp). One exchange runs as a fixed sequence of
// steps (open session, connection and request, send, receive, follow
// redirections, close), each a virtual operation that the engines of
// VexoWinINetReqResp and VexoWinHTTPReqResp fill. Failures raise
// EVexoWinReqResp. Error codes are libcurl's (CURLcode), the platform
// under those engines.
#pragma once

#include <atomic>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "fiscal/dfe/VexoDFeSSL.h"

class EVexoWinReqResp : public Exception {
public:
  explicit EVexoWinReqResp(const std::string& Msg);
};

class TVexoWinReqResp {
public:
  TVexoWinReqResp();
  virtual ~TVexoWinReqResp() = default;
  TVexoWinReqResp(const TVexoWinReqResp&) = delete;
  TVexoWinReqResp& operator=(const TVexoWinReqResp&) = delete;

  // Request and answer back to their defaults; the URL, the proxy, the
  // trace file and the server verification settings stay.
  void Clear();
  // Runs the exchange; Resp receives the final answer's body.
  void Execute(AnsiString& Resp);
  // Data := DataToPost, Method := "POST", then the exchange.
  void Execute(const AnsiString& DataToPost, AnsiString& Resp);
  // Closes the exchange; a step running on another thread then fails with
  // "Conexão foi abortada". An exchange that has not begun yet (a send
  // still waiting for the facade's lock) fails likewise when it begins,
  // before any traffic.
  void Abortar();
  // "Erro: <code> - <text>"; "" for 0.
  std::string GetWinInetError(int ErrorCode) const;

  // Trace file of every step; empty: no trace.
  std::string LogFile;
  // The client certificate; null: none.
  const TDFeCertContext* CertContext = nullptr;
  THttpHeader HeaderReq;   // request header lines to add
  THttpHeader HeaderResp;  // the answer's header lines
  std::string SOAPAction;
  std::string MimeType = "text/html";
  std::string Charsets = "utf-8";
  AnsiString Data;  // request body
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  TSSLType SSLType = LT_all;
  int TimeOut = 10000;  // ms for each network phase
  // The server's certificate is verified against ArquivoCA (empty: the
  // system's store) unless this is turned off.
  bool VerificarCertificadoServidor = true;
  std::string ArquivoCA;

  const std::string& URL() const { return FURL; }
  // Splits the address into Prot, Host, Port and URI ("/" and the path with
  // its query); a user and password in it are dropped.
  void SetURL(const std::string& AValue);
  const std::string& Method() const { return FMethod; }
  void SetMethod(const std::string& AValue);  // kept upper-case
  const std::string& URI() const { return FURI; }
  const std::string& Prot() const { return FProt; }
  const std::string& Host() const { return FHost; }
  const std::string& Port() const { return FPort; }
  // Port as a number; 443 for HTTPS and 80 otherwise when it is none.
  int PortNumber() const;
  // "host" or "host:port".
  std::string ProxyHostAndPort() const;
  bool UseSSL() const;
  bool UseCertificate() const { return UseSSL() && CertContext != nullptr; }
  int HttpResultCode() const { return FHttpResultCode; }
  int InternalErrorCode() const { return FInternalErrorCode; }

protected:
  virtual int GetLastHttpResultCode() { return 0; }
  // The code of the platform's last failure.
  virtual int GetLastInternalErrorCode() { return 0; }
  virtual bool IsConnectionActive() { return FpSession; }
  virtual void InitExecute();
  virtual bool InternalOpenSession() { return true; }
  virtual bool InternalOpenConnection();
  virtual bool InternalOpenRequest();
  virtual bool SetHeaderReq();
  virtual bool SendData(const AnsiString& AData);
  virtual bool ReceiveResponse();
  // Bytes read into Buffer, 0 at the end, -1 on failure.
  virtual long ReadData(char* Buffer, size_t Size);
  virtual bool SetConnectionTimeOut();
  virtual bool SetConnectionSSL();
  virtual bool SetConnectionCertificate();
  virtual bool SetConnectionSecurityFlags();
  virtual bool SetProxyUser();
  virtual void CloseConnection() {}

  // Raises "Conexão foi abortada" once the session is closed or Abortar
  // was called.
  void CheckNotAborted();
  void UpdateResultCodes();
  // One line of the trace.
  void Trace(const std::string& Texto) const;
  // The request's header lines, "Name: value" each, Host first.
  THttpHeader LinhasHeaderReq() const;
  // Those lines as one block, CR LF between.
  std::string CalculateHeaderReq() const;

  // Session and request open. Abortar may close them from another thread.
  std::atomic<bool> FpSession{false}, FpRequest{false};
  // Abortar was called: holds until the exchange it ends is over, so that
  // one that had not begun yet does not begin.
  std::atomic<bool> FAbortado{false};
  std::string FHeaderBlock;  // computed for the current send

private:
  void OpenSession();
  void OpenConnection();
  void OpenRequest();
  void Send();
  void Receive(AnsiString& Resp);
  bool IsHttpRedirection();
  void AdjustForRedirection();
  [[noreturn]] void Falha(const char* Mensagem);

  int FRedirections = 0;
  int FInternalErrorCode = 0;
  int FHttpResultCode = 0;
  std::string FMethod = "GET";
  std::string FURL, FURI, FProt, FHost, FPort;
};
