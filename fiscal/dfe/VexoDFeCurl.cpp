#include "fiscal/dfe/VexoDFeCurl.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

#include "platform/SysUtils.h"

bool VersaoTLSCurl(TSSLType ATipo, long& AVersao) {
  auto faixa = [](long minimo, long maximo) { return minimo | maximo; };
  switch (ATipo) {
    case LT_all: AVersao = faixa(CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_DEFAULT); return true;
    case LT_TLSv1_2: AVersao = faixa(CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_TLSv1_2); return true;
    case LT_TLSv1_3: AVersao = faixa(CURL_SSLVERSION_TLSv1_3, CURL_SSLVERSION_MAX_DEFAULT); return true;
    default: return false;
  }
}

bool FalhaAntesDoEnvio(int ACodigo) {
  switch (ACodigo) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

namespace {

// The intermediate certificates between the client certificate and its root,
// as the CA bundle holds them, go with the certificate: a server that knows
// only the root can then follow the chain.
void AdicionarCadeia(SSL_CTX* ctx, X509* cert, const std::string& ArquivoCA) {
  if (ArquivoCA.empty()) return;
  X509_STORE* loja = X509_STORE_new();
  X509_STORE_CTX* verificacao = X509_STORE_CTX_new();
  if (loja != nullptr && verificacao != nullptr && X509_STORE_load_file(loja, ArquivoCA.c_str()) == 1 &&
      X509_STORE_CTX_init(verificacao, loja, cert, nullptr) == 1) {
    X509_STORE_CTX_set_flags(verificacao, X509_V_FLAG_NO_CHECK_TIME);
    if (X509_verify_cert(verificacao) == 1) {
      STACK_OF(X509)* cadeia = X509_STORE_CTX_get0_chain(verificacao);
      for (int i = 1; i + 1 < sk_X509_num(cadeia); ++i) SSL_CTX_add1_chain_cert(ctx, sk_X509_value(cadeia, i));
    }
  }
  X509_STORE_CTX_free(verificacao);
  X509_STORE_free(loja);
  ERR_clear_error();
}

}  // namespace

void TDFeCurl::Limpar() {
  URL.clear();
  Method = "GET";
  Body.clear();
  Cabecalhos.clear();
  UserAgent.clear();
  TimeOut = 0;
  SSLType = LT_all;
  Proxy.clear();
  ProxyDoSistema = false;
  ProxyUser.clear();
  ProxyPass.clear();
  Certificado = nullptr;
  VerificarServidor = true;
  ArquivoCA.clear();
  Resultado = CURLE_OK;
  StatusHTTP = 0;
  CabecalhosResposta.clear();
  CorpoResposta.clear();
  DescricaoErro.clear();
  PedidoEnviado = false;
  FInterrompido = false;
}

void TDFeCurl::Interromper() {
  std::lock_guard<std::mutex> trava(FSocketsMutex);
  FInterrompido = true;
  for (curl_socket_t socket : FSockets) shutdown(socket, SHUT_RDWR);
}

bool TDFeCurl::CabecalhoSeguro(std::string_view Linha) {
  return Linha.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

int TDFeCurl::Progresso(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<TDFeCurl*>(clientp)->FInterrompido ? 1 : 0;
}

// Sockets are opened here so that Interromper can cut them from another
// thread at once, instead of waiting for the next progress call.
curl_socket_t TDFeCurl::AbrirSocket(void* clientp, curlsocktype, curl_sockaddr* address) {
  auto* self = static_cast<TDFeCurl*>(clientp);
  std::lock_guard<std::mutex> trava(self->FSocketsMutex);
  if (self->FInterrompido) return CURL_SOCKET_BAD;
  curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (socket != CURL_SOCKET_BAD) self->FSockets.insert(socket);
  return socket;
}

int TDFeCurl::FecharSocket(void* clientp, curl_socket_t item) {
  auto* self = static_cast<TDFeCurl*>(clientp);
  {
    std::lock_guard<std::mutex> trava(self->FSocketsMutex);
    self->FSockets.erase(item);
  }
  return close(item);
}

CURLcode TDFeCurl::ContextoTLS(CURL*, void* sslctx, void* clientp) {
  auto* self = static_cast<TDFeCurl*>(clientp);
  auto* ctx = static_cast<SSL_CTX*>(sslctx);
  const TDFeCertContext& certificado = *self->Certificado;
  const bool ok = SSL_CTX_use_certificate(ctx, certificado.Certificado) == 1 &&
                  SSL_CTX_use_PrivateKey(ctx, certificado.ChavePrivada) == 1 && SSL_CTX_check_private_key(ctx) == 1;
  ERR_clear_error();
  if (!ok) return CURLE_SSL_CERTPROBLEM;
  AdicionarCadeia(ctx, certificado.Certificado, self->ArquivoCA);
  return CURLE_OK;
}

size_t TDFeCurl::ReceberCorpo(char* dados, size_t tamanho, size_t quantidade, void* clientp) {
  static_cast<TDFeCurl*>(clientp)->CorpoResposta.append(dados, tamanho * quantidade);
  return tamanho * quantidade;
}

// A new status line (after "100 Continue" or a proxy's answer) starts the
// headers again.
size_t TDFeCurl::ReceberCabecalho(char* dados, size_t tamanho, size_t quantidade, void* clientp) {
  auto* self = static_cast<TDFeCurl*>(clientp);
  std::string_view linha(dados, tamanho * quantidade);
  if (linha.starts_with("HTTP/")) self->CabecalhosResposta.clear();
  self->CabecalhosResposta.append(linha);
  return tamanho * quantidade;
}

bool TDFeCurl::Executar() {
  Resultado = CURLE_OK;
  StatusHTTP = 0;
  CabecalhosResposta.clear();
  CorpoResposta.clear();
  DescricaoErro.clear();
  PedidoEnviado = false;

  long versaoTLS = 0;
  if (!VersaoTLSCurl(SSLType, versaoTLS)) Resultado = CURLE_UNSUPPORTED_PROTOCOL;
  bool temContentType = false;
  for (const std::string& linha : Cabecalhos) {
    if (!CabecalhoSeguro(linha)) {
      Resultado = CURLE_BAD_FUNCTION_ARGUMENT;
      DescricaoErro = "Quebra de linha no cabeçalho da requisição";
      return false;
    }
    temContentType = temContentType || StartsText("Content-Type:", linha);
  }
  if (FInterrompido) Resultado = CURLE_ABORTED_BY_CALLBACK;
  CURL* curl = Resultado == CURLE_OK ? curl_easy_init() : nullptr;
  if (curl == nullptr) {
    if (Resultado == CURLE_OK) Resultado = CURLE_FAILED_INIT;
    DescricaoErro = curl_easy_strerror(Resultado);
    return false;
  }

  curl_slist* cabecalhos = nullptr;
  for (const std::string& linha : Cabecalhos) cabecalhos = curl_slist_append(cabecalhos, linha.c_str());
  // No "Expect: 100-continue" wait before the body.
  cabecalhos = curl_slist_append(cabecalhos, "Expect:");
  // libcurl would label a posted body as a form.
  if (!temContentType) cabecalhos = curl_slist_append(cabecalhos, "Content-Type:");
  char erro[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(curl, CURLOPT_URL, URL.c_str());
  // A redirection's Location must not lead to file:// or other schemes.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReceberCorpo);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReceberCabecalho);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progresso);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, AbrirSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, FecharSocket);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
  if (!UserAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent.c_str());

  if (Method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (Method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, Body.data());
    if (Method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, Method.c_str());
  }
  if (TimeOut > 0) {
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeOut));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeOut));
  }

  curl_easy_setopt(curl, CURLOPT_SSLVERSION, versaoTLS);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, VerificarServidor ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, VerificarServidor ? 2L : 0L);
  if (!ArquivoCA.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ArquivoCA.c_str());
  // Each exchange has a handle of its own: no TLS session or connection of
  // another certificate is ever reused.
  curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (Certificado != nullptr) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, ContextoTLS);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
  }

  if (!Proxy.empty() || !ProxyDoSistema) curl_easy_setopt(curl, CURLOPT_PROXY, Proxy.c_str());
  if (!ProxyUser.empty()) curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
  if (!ProxyPass.empty()) curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());

  Resultado = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  long enviado = 0;
  curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &enviado);
  curl_easy_cleanup(curl);
  curl_slist_free_all(cabecalhos);

  StatusHTTP = static_cast<int>(status);
  PedidoEnviado = enviado > 0;
  if (Resultado != CURLE_OK && FInterrompido) Resultado = CURLE_ABORTED_BY_CALLBACK;
  if (Resultado != CURLE_OK) DescricaoErro = *erro != '\0' ? erro : curl_easy_strerror(Resultado);
  return Resultado == CURLE_OK;
}
