#include "fiscal/dfe/VexoDFeCurl.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string_view>
#include <vector>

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

// The connections kept while the program runs: libcurl keeps a connection
// open in the handle that made it, so the handles are kept, one set per
// server and client certificate (libcurl itself matches the host and the
// TLS settings, but not a certificate given through the TLS context). A
// handle serves one exchange at a time. Every socket the handles open is
// noted here with the exchange using it, so that an exchange can be cut
// from another thread whichever handle opened its connection; the kept
// ones belong to no exchange.
class TConexoesMantidas {
public:
  static TConexoesMantidas& Instancia() {
    // Never destroyed: the kept connections close with the program.
    static auto* conexoes = new TConexoesMantidas;
    return *conexoes;
  }

  CURL* Tomar(const std::string& chave) {
    {
      std::lock_guard<std::mutex> trava(FMutex);
      std::vector<CURL*>& livres = FLivres[chave];
      if (!livres.empty()) {
        CURL* curl = livres.back();
        livres.pop_back();
        return curl;
      }
    }
    return curl_easy_init();
  }
  // Back among the kept ones, or closed (a failed exchange leaves nothing
  // to reuse).
  void Devolver(const std::string& chave, CURL* curl, bool manter) {
    if (manter) {
      // Nothing of the exchange (its buffers, its callbacks' data) stays
      // with the kept handle: only its connection.
      curl_easy_reset(curl);
      std::lock_guard<std::mutex> trava(FMutex);
      std::vector<CURL*>& livres = FLivres[chave];
      if (livres.size() < CLivresPorChave) {
        livres.push_back(curl);
        return;
      }
    }
    curl_easy_cleanup(curl);
  }

  void Anotar(curl_socket_t socket, const void* dono) {
    std::lock_guard<std::mutex> trava(FSocketsMutex);
    FDonos[socket] = dono;
  }
  void Esquecer(curl_socket_t socket) {
    std::lock_guard<std::mutex> trava(FSocketsMutex);
    FDonos.erase(socket);
  }
  // The sockets of an exchange cut (`cortar`) or handed back to no one.
  void Soltar(const void* dono, bool cortar) {
    std::lock_guard<std::mutex> trava(FSocketsMutex);
    for (auto& [socket, d] : FDonos) {
      if (d != dono) continue;
      if (cortar)
        shutdown(socket, SHUT_RDWR);
      else
        d = nullptr;
    }
  }

private:
  static constexpr size_t CLivresPorChave = 2;
  std::mutex FMutex;
  std::map<std::string, std::vector<CURL*>> FLivres;
  std::mutex FSocketsMutex;
  std::map<curl_socket_t, const void*> FDonos;
};

// The server (scheme, host and port) of an address; the address itself
// when it cannot be read.
std::string Servidor(const std::string& url) {
  std::string servidor = url;
  if (CURLU* u = curl_url()) {
    char* esquema = nullptr;
    char* host = nullptr;
    char* porta = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &esquema, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &porta, CURLU_DEFAULT_PORT) == CURLUE_OK)
      servidor = std::string(esquema) + "://" + host + ":" + porta;
    curl_free(esquema);
    curl_free(host);
    curl_free(porta);
    curl_url_cleanup(u);
  }
  return servidor;
}

// The certificate's SHA-256 fingerprint in hex; "-" without one.
std::string Impressao(const TDFeCertContext* certificado) {
  if (certificado == nullptr || certificado->Certificado == nullptr) return "-";
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (X509_digest(certificado->Certificado, EVP_sha256(), resumo, &tamanho) != 1) {
    ERR_clear_error();
    return "?";
  }
  static const char hex[] = "0123456789abcdef";
  std::string texto;
  for (unsigned int i = 0; i < tamanho; ++i) {
    texto += hex[resumo[i] >> 4];
    texto += hex[resumo[i] & 15];
  }
  return texto;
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

TDFeCurl::~TDFeCurl() { TConexoesMantidas::Instancia().Soltar(this, false); }

void TDFeCurl::Interromper() {
  FInterrompido = true;
  TConexoesMantidas::Instancia().Soltar(this, true);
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
  if (self->FInterrompido) return CURL_SOCKET_BAD;
  // A new connection after the request went out (see AntesDoPedido).
  if (self->FPedidos > 0) {
    self->FReenvioBarrado = true;
    return CURL_SOCKET_BAD;
  }
  curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (socket != CURL_SOCKET_BAD) TConexoesMantidas::Instancia().Anotar(socket, self);
  // An interruption that came while the socket was made cuts it too.
  if (socket != CURL_SOCKET_BAD && self->FInterrompido) shutdown(socket, SHUT_RDWR);
  return socket;
}

// A kept connection may be closed long after the exchange that opened it:
// this owes nothing to that exchange.
int TDFeCurl::FecharSocket(void*, curl_socket_t item) {
  TConexoesMantidas::Instancia().Esquecer(item);
  return close(item);
}

// Called once the connection (new or kept) is ready, before the request
// goes out. The connection becomes this exchange's. libcurl sends a request
// again, on another connection, when a kept one gave no answer: the request
// may have reached the server (a document authorised twice, or one whose
// outcome the caller must ask for), so the exchange ends there, as a
// request sent and unanswered.
int TDFeCurl::AntesDoPedido(void* clientp, char*, char*, int, int) {
  auto* self = static_cast<TDFeCurl*>(clientp);
  if (self->FPedidos++ > 0) {
    self->FReenvioBarrado = true;
    return CURL_PREREQFUNC_ABORT;
  }
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(self->FCurl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD) {
    TConexoesMantidas::Instancia().Anotar(socket, self);
    if (self->FInterrompido) shutdown(socket, SHUT_RDWR);
  }
  return CURL_PREREQFUNC_OK;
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
  TConexoesMantidas& conexoes = TConexoesMantidas::Instancia();
  const std::string chave = Servidor(URL) + " " + Impressao(Certificado);
  CURL* curl = Resultado == CURLE_OK ? conexoes.Tomar(chave) : nullptr;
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
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, AntesDoPedido);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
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
  // The handle is kept for this server and certificate only: no TLS
  // session or connection of another certificate is ever reused.
  curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (Certificado != nullptr) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, ContextoTLS);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
  }

  if (!Proxy.empty() || !ProxyDoSistema) curl_easy_setopt(curl, CURLOPT_PROXY, Proxy.c_str());
  if (!ProxyUser.empty()) curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
  if (!ProxyPass.empty()) curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());

  FCurl = curl;
  FPedidos = 0;
  FReenvioBarrado = false;
  Resultado = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  long enviado = 0;
  curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &enviado);
  const bool semResposta = FReenvioBarrado;
  FCurl = nullptr;
  conexoes.Soltar(this, false);
  conexoes.Devolver(chave, curl, Resultado == CURLE_OK);
  curl_slist_free_all(cabecalhos);

  StatusHTTP = static_cast<int>(status);
  PedidoEnviado = enviado > 0 || semResposta;
  if (Resultado != CURLE_OK && FInterrompido) Resultado = CURLE_ABORTED_BY_CALLBACK;
  if (Resultado != CURLE_OK && semResposta && !FInterrompido) {
    Resultado = CURLE_GOT_NOTHING;
    DescricaoErro = "A conexão mantida com o servidor caiu sem resposta ao pedido";
    return false;
  }
  if (Resultado != CURLE_OK) DescricaoErro = *erro != '\0' ? erro : curl_easy_strerror(Resultado);
  return Resultado == CURLE_OK;
}
