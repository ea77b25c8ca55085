// VexoDFeCurl: one HTTP(S) exchange over libcurl for the DF-e transports
// (the WinINet/WinHTTP engines and the OpenSSL transport): the client
// certificate and its key handed over in memory (also a key that lives on a
// token), the server's certificate verified against a CA bundle unless that
// is turned off explicitly, TLS 1.2 or later, time-outs in milliseconds.
// Redirections are not followed here: the callers decide. A running
// exchange can be interrupted from another thread.
//
// The connection to a server is kept for the next exchange with the same
// server and client certificate while the program runs (no handshake per
// request). A kept connection the server has closed is replaced by a new
// one before the request goes out; a request that went out on a kept
// connection and got no answer is never sent again by itself: it fails as
// sent and unanswered, as on a new connection.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/dfe/VexoDFeSSL.h"

// The libcurl protocol range for a TLS choice: TLS 1.2 or later for LT_all,
// exactly TLS 1.2 for LT_TLSv1_2, TLS 1.3 for LT_TLSv1_3. False for SSL 2,
// SSL 3, TLS 1.0, TLS 1.1 and SSH: this program does not speak them.
bool VersaoTLSCurl(TSSLType ATipo, long& AVersao);
// Whether a libcurl failure happens before any request goes out (a bad
// address, name resolution, connection, the TLS handshake, certificates):
// the server cannot have received it.
bool FalhaAntesDoEnvio(int ACodigo);

class TDFeCurl {
public:
  TDFeCurl() = default;
  ~TDFeCurl();
  TDFeCurl(const TDFeCurl&) = delete;
  TDFeCurl& operator=(const TDFeCurl&) = delete;

  // ---- the request (Limpar restores these defaults)
  std::string URL;
  std::string Method = "GET";
  AnsiString Body;
  // Header lines "Name: value", sent as they are; a line holding a line
  // break refuses the exchange. Without a Content-Type line a body goes
  // without one.
  std::vector<std::string> Cabecalhos;
  std::string UserAgent;
  int TimeOut = 0;  // ms to connect and for the whole exchange; 0 or less: none
  TSSLType SSLType = LT_all;
  // host[:port]; empty: the system's proxy (the environment's https_proxy,
  // no_proxy) when ProxyDoSistema, else none.
  std::string Proxy;
  bool ProxyDoSistema = false;
  std::string ProxyUser, ProxyPass;
  // The client certificate and its key; null: none is presented.
  const TDFeCertContext* Certificado = nullptr;
  // Verify the server's certificate and name against ArquivoCA (a PEM
  // bundle; empty: the system's store). Off only when asked.
  bool VerificarServidor = true;
  std::string ArquivoCA;

  // ---- the answer of the last Executar
  CURLcode Resultado = CURLE_OK;
  int StatusHTTP = 0;                // 0 when no answer came
  std::string CabecalhosResposta;    // the final answer's header lines, status line first, CR LF
  AnsiString CorpoResposta;
  std::string DescricaoErro;         // libcurl's account of a failure; "" after success
  bool PedidoEnviado = false;        // the request went out before the failure

  // The request fields back to their defaults, the answer emptied, an
  // interruption forgotten.
  void Limpar();
  // Runs the exchange; false on a transport failure (see Resultado).
  bool Executar();
  // From any thread: the running exchange, or the next one until Limpar,
  // ends with CURLE_ABORTED_BY_CALLBACK.
  void Interromper();

  // A header line that cannot smuggle further lines into the request: no
  // CR, LF or NUL in it.
  static bool CabecalhoSeguro(std::string_view Linha);

private:
  static int Progresso(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static curl_socket_t AbrirSocket(void* clientp, curlsocktype purpose, curl_sockaddr* address);
  static int FecharSocket(void* clientp, curl_socket_t item);
  static int AntesDoPedido(void* clientp, char* ipServidor, char* ipLocal, int portaServidor, int portaLocal);
  static CURLcode ContextoTLS(CURL* curl, void* sslctx, void* clientp);
  static size_t ReceberCorpo(char* dados, size_t tamanho, size_t quantidade, void* clientp);
  static size_t ReceberCabecalho(char* dados, size_t tamanho, size_t quantidade, void* clientp);

  std::atomic<bool> FInterrompido{false};
  CURL* FCurl = nullptr;  // the handle of the running exchange
  int FPedidos = 0;       // times the running exchange's request was about to go out
  bool FReenvioBarrado = false;  // libcurl's second sending of it was stopped
};
