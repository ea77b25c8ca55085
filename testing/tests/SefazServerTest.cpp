// The fake tax authority, driven with libcurl directly.
#include "testing/SefazServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "testing/TestCertificates.h"
#include "testing/TestTools.h"

namespace {

using namespace std::chrono_literals;
using fake::SefazAnswer;
using fake::SefazServer;
using fake::TestCertificate;
using fake::TestCertificates;

// These four strings are built in order at program start, each from the ones above it, so their
// order here matters. The action is the namespace plus "/nfeStatusServicoNF", and the request's
// nfeDadosMsg carries the same namespace; that agreement is what lets a strict server accept the
// pair.
const std::string kNamespace = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
const std::string kAcao = kNamespace + "/nfeStatusServicoNF";
const std::string kPedido =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap12:Body><nfeDadosMsg xmlns=\"" +
    kNamespace +
    "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";
const std::string kRetorno = SefazServer::Envelope(
    kNamespace, "<retConsStatServ versao=\"4.00\"><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>");

// What one request presents and checks. Left at its defaults it is a client the strict server
// accepts: the shop's certificate as PEM, the test CA trusted, SOAP 1.2 with the action in the
// Content-Type. Each test changes just the field it is about. A null Certificado sends no
// certificate at all, whatever SenhaPfx says.
struct Cliente {
  const TestCertificate* Certificado = &TestCertificates::Get().Shop;
  std::string SenhaPfx;  // not empty: the certificate goes as PKCS#12 under this password
  const TestCertificate* Confia = &TestCertificates::Get().CA;  // CA that the client trusts
  bool VerificarServidor = true;
  long TimeOutMs = 10000;
  std::string ContentType = "application/soap+xml; charset=utf-8; action=\"" + kAcao + "\"";
  std::string SoapAction;  // not empty: sent as the SOAPAction header
};

// What came of one request. Codigo tells whether the transfer itself worked, and an HTTP 400 or
// 500 still counts as CURLE_OK; Status stays 0 when no response arrived, as with a refused
// handshake or a dropped connection.
struct Resposta {
  CURLcode Codigo = CURLE_OK;
  long Status = 0;
  std::string Corpo;
  std::string Erro;
};

// libcurl may hand over a body in several pieces, so each one is appended. The count returned must
// equal the bytes received: anything else makes libcurl abort the transfer with a write error.
size_t Acumular(char* dados, size_t tamanho, size_t quantidade, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * quantidade);
  return tamanho * quantidade;
}

// CURL_BLOB_COPY makes libcurl keep its own copy, so the bytes need not outlive this call. The
// const_cast is there because curl_blob holds a plain void pointer.
void Blob(CURL* curl, CURLoption opcao, const std::string& bytes) {
  curl_blob blob{const_cast<char*>(bytes.data()), bytes.size(), CURL_BLOB_COPY};
  curl_easy_setopt(curl, opcao, &blob);
}

// Sends one POST and waits for its end. Each call has a handle of its own, so nothing carries over
// between requests: every one connects and does its TLS handshake anew, which the certificate
// tests depend on.
Resposta Postar(const std::string& url, const std::string& corpo, const Cliente& cliente = {}) {
  CURL* curl = curl_easy_init();
  Resposta resposta;
  char erro[CURL_ERROR_SIZE] = "";
  // An explicit Content-Type replaces the form type libcurl gives to a POST by default. The list
  // is not copied by libcurl, so it is freed only after the transfer.
  curl_slist* cabecalhos = curl_slist_append(nullptr, ("Content-Type: " + cliente.ContentType).c_str());
  if (!cliente.SoapAction.empty())
    cabecalhos = curl_slist_append(cabecalhos, ("SOAPAction: " + cliente.SoapAction).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // libcurl keeps only the pointer to the body, which has to stay valid until curl_easy_perform
  // returns. The size is given next so that it does not depend on a terminating zero.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(corpo.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
  // This limit covers the whole transfer, connection and handshake included, not just the wait for
  // the answer.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, cliente.TimeOutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Acumular);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta.Corpo);
  // This sets the lowest version accepted, so TLS 1.3 may still be negotiated.
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  Blob(curl, CURLOPT_CAINFO_BLOB, cliente.Confia->CertificatePem);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, cliente.VerificarServidor ? 1L : 0L);
  // 2 requires the server's certificate to match the host in the URL, besides the chain check
  // above; 0 drops that check. Both are switched together.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, cliente.VerificarServidor ? 2L : 0L);
  // The certificate takes one of three forms: PKCS#12 when there is a certificate and a password,
  // PEM with its key when there is no password, and none when the pointer is null, where neither
  // branch below runs.
  const std::string pfx = cliente.Certificado && !cliente.SenhaPfx.empty() ? cliente.Certificado->Pkcs12(cliente.SenhaPfx) : "";
  if (!pfx.empty()) {
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "P12");
    Blob(curl, CURLOPT_SSLCERT_BLOB, pfx);
    curl_easy_setopt(curl, CURLOPT_KEYPASSWD, cliente.SenhaPfx.c_str());
  } else if (cliente.Certificado) {
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
    Blob(curl, CURLOPT_SSLCERT_BLOB, cliente.Certificado->CertificatePem);
    curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    Blob(curl, CURLOPT_SSLKEY_BLOB, cliente.Certificado->KeyPem);
  }
  resposta.Codigo = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resposta.Status);
  resposta.Erro = erro;
  curl_slist_free_all(cabecalhos);
  curl_easy_cleanup(curl);
  return resposta;
}

}  // namespace

// The whole path of an accepted request: the action in the Content-Type picks the queue, its one
// answer is used up (Pending goes from 1 to 0), and the journal keeps the request with the subject
// of the client's certificate.
TEST(SefazServer, PostComCertificadoRecebeARespostaDaFilaEFicaNoDiario) {
  SefazServer sefaz;
  sefaz.Queue(kAcao, SefazAnswer::Soap(kRetorno));

  Resposta r = Postar(sefaz.Url("/ws/NFeStatusServico4.asmx"), kPedido);
  ASSERT_EQ(r.Codigo, CURLE_OK) << r.Erro;
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Corpo, kRetorno);
  EXPECT_EQ(sefaz.Pending(kAcao), 0u);

  auto diario = sefaz.Journal();
  ASSERT_EQ(diario.size(), 1u);
  EXPECT_EQ(diario[0].Method, "POST");
  EXPECT_EQ(diario[0].Target, "/ws/NFeStatusServico4.asmx");
  EXPECT_EQ(diario[0].Header("content-type"), "application/soap+xml; charset=utf-8; action=\"" + kAcao + "\"");
  EXPECT_EQ(diario[0].Body, kPedido);
  EXPECT_EQ(diario[0].Action, kAcao);
  EXPECT_EQ(diario[0].Namespace, kNamespace);
  EXPECT_EQ(diario[0].ClientSubject, TestCertificates::Get().Shop.Subject);
  EXPECT_TRUE(diario[0].ClientSubject.ends_with("CN=EMPRESA DE TESTE LTDA:12345678000195"))
      << diario[0].ClientSubject;
}

// Not strict, without the action parameter the message's namespace picks
// the queue; the certificate goes as PKCS#12 with its password.
TEST(SefazServer, AcaoPeloNamespaceDoCorpoECertificadoPfx) {
  // Here the queue is keyed by the namespace alone, without the operation's name, and the journal
  // shows an empty Action beside the Namespace read from the body.
  SefazServer::Options leniente;
  leniente.Strict = false;
  SefazServer sefaz(leniente);
  sefaz.Queue(kNamespace, SefazAnswer::Soap(kRetorno));
  Cliente cliente;
  cliente.SenhaPfx = "senha da loja";
  cliente.ContentType = "application/soap+xml; charset=utf-8";

  Resposta r = Postar(sefaz.Url("/ws"), kPedido, cliente);
  ASSERT_EQ(r.Codigo, CURLE_OK) << r.Erro;
  EXPECT_EQ(r.Corpo, kRetorno);
  auto diario = sefaz.Journal();
  ASSERT_EQ(diario.size(), 1u);
  EXPECT_EQ(diario[0].Action, "");
  EXPECT_EQ(diario[0].Namespace, kNamespace);
  EXPECT_EQ(diario[0].ClientSubject, TestCertificates::Get().Shop.Subject);
}

// Answers for two actions are queued interleaved, and each action still gets its own in the order
// they were queued; Pending counts two for the first action, leaving the other's out.
TEST(SefazServer, CadaAcaoTemSuaFilaEmOrdem) {
  SefazServer sefaz;
  const std::string outra = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote";
  sefaz.Queue(kAcao, SefazAnswer::Soap("primeira"));
  sefaz.Queue(outra, SefazAnswer::Soap("autorizacao"));
  sefaz.Queue(kAcao, SefazAnswer::Soap("segunda"));
  EXPECT_EQ(sefaz.Pending(kAcao), 2u);

  EXPECT_EQ(Postar(sefaz.Url(), kPedido).Corpo, "primeira");
  EXPECT_EQ(Postar(sefaz.Url(), kPedido).Corpo, "segunda");
  Cliente cliente;
  cliente.ContentType = "application/soap+xml; action=" + outra;  // unquoted parameter
  // The body names no service, so the action alone leads to this queue.
  EXPECT_EQ(Postar(sefaz.Url(), "<x/>", cliente).Corpo, "autorizacao");

  // Nothing left: a SOAP fault naming the action.
  Resposta r = Postar(sefaz.Url(), kPedido);
  EXPECT_EQ(r.Status, 500);
  EXPECT_NE(r.Corpo.find("soap:Fault"), std::string::npos);
  EXPECT_NE(r.Corpo.find(kAcao), std::string::npos);
  // Three answered requests and the one that got the fault: a request that finds its queue empty
  // is journaled too.
  EXPECT_EQ(sefaz.Journal().size(), 4u);
}

// The handshake fails without a client certificate and with one from an
// unknown CA; nothing reaches the journal.
TEST(SefazServer, ClienteSemCertificadoDaCATesteERecusado) {
  const TestCertificate* casos[] = {nullptr, &TestCertificates::Get().Unknown};
  // A new server for each case, so that its count of refused handshakes starts at zero and must
  // reach exactly one.
  for (const TestCertificate* certificado : casos) {
    SCOPED_TRACE(certificado ? "unknown CA" : "no certificate");
    SefazServer sefaz;
    sefaz.Queue(kAcao, SefazAnswer::Soap(kRetorno));
    Cliente cliente;
    cliente.Certificado = certificado;
    Resposta r = Postar(sefaz.Url(), kPedido, cliente);
    EXPECT_NE(r.Codigo, CURLE_OK);
    // The code depends on when the refusal arrives. Under TLS 1.3 the client can finish its side
    // of the handshake before the server rejects the certificate, and then sees the failure while
    // sending or receiving.
    EXPECT_TRUE(r.Codigo == CURLE_SSL_CONNECT_ERROR || r.Codigo == CURLE_RECV_ERROR ||
                r.Codigo == CURLE_SEND_ERROR)
        << curl_easy_strerror(r.Codigo) << ": " << r.Erro;
    // The client may return before the server has counted the refusal, hence the wait rather than
    // a direct check.
    fake::EsperaAte([&] { return sefaz.RefusedHandshakes() == 1; }, "o aperto de mão recusado pelo servidor",
                    [&] { return "recusados: " + std::to_string(sefaz.RefusedHandshakes()); });
    EXPECT_TRUE(sefaz.Journal().empty());
    EXPECT_EQ(sefaz.Pending(kAcao), 1u);
  }
}

// The client checks the server: the test CA's server certificate, or one of
// an unknown CA, accepted only when the client does not verify.
TEST(SefazServer, CertificadoDoServidorVerificadoPeloCliente) {
  // This server needs no queued answer: the client gives up in the handshake, before it sends any
  // request.
  SefazServer sefaz;
  Cliente naoConfia;
  naoConfia.Confia = &TestCertificates::Get().OtherCA;
  EXPECT_EQ(Postar(sefaz.Url(), kPedido, naoConfia).Codigo, CURLE_PEER_FAILED_VERIFICATION);

  SefazServer::Options opcoes;
  opcoes.Server = TestCertificates::Get().Unknown;
  SefazServer estranho(opcoes);
  estranho.Queue(kAcao, SefazAnswer::Soap(kRetorno));
  // The failed handshake leaves the queued answer in place, and the client that does not verify
  // receives it below.
  EXPECT_EQ(Postar(estranho.Url(), kPedido).Codigo, CURLE_PEER_FAILED_VERIFICATION);
  Cliente semVerificar;
  semVerificar.VerificarServidor = false;
  Resposta r = Postar(estranho.Url(), kPedido, semVerificar);
  EXPECT_EQ(r.Codigo, CURLE_OK) << r.Erro;
  EXPECT_EQ(r.Corpo, kRetorno);
}

TEST(SefazServer, AtrasoFazOTimeOutDoClienteDisparar) {
  SefazServer sefaz;
  sefaz.Queue(kAcao, SefazAnswer::Soap(kRetorno).After(60s));
  // Long enough for the handshake and the request to reach the server even
  // under the sanitizers on a busy machine; far short of the delay.
  Cliente cliente;
  cliente.TimeOutMs = 3000;
  Resposta r = Postar(sefaz.Url(), kPedido, cliente);
  EXPECT_EQ(r.Codigo, CURLE_OPERATION_TIMEDOUT) << r.Erro;
  // The request is journaled when it arrives, not when its answer goes out, so it is there
  // although the client gave up at 3 of the 60 seconds.
  EXPECT_EQ(sefaz.Journal().size(), 1u);
  // Leaving the test stops the server without waiting for the delay.
}

// Each kind of answer reaches the client as it was queued. HTTP errors are still CURLE_OK because
// the client does not ask libcurl to fail on them, and the 301 is seen as it is because libcurl
// follows redirects only when told to. A connection closed without a byte gives CURLE_GOT_NOTHING
// and status 0.
TEST(SefazServer, RespostasComoEnfileiradas) {
  struct Caso {
    const char* Nome;
    SefazAnswer Resposta;
    CURLcode Codigo;
    long Status;
    std::string Corpo;
  };
  const Caso casos[] = {
      {"HTTP 500", SefazAnswer::HttpError(500, "<html>Erro interno</html>"), CURLE_OK, 500, "<html>Erro interno</html>"},
      {"HTTP 503 sem corpo", SefazAnswer::HttpError(503), CURLE_OK, 503, ""},
      {"resposta vazia", SefazAnswer::Empty(), CURLE_OK, 200, ""},
      {"redirecionamento", SefazAnswer::Reply(fake::HttpResponse::Redirect(301, "https://127.0.0.1:1/outro")), CURLE_OK,
       301, "moved"},
      {"conexao fechada", SefazAnswer::Dropped(), CURLE_GOT_NOTHING, 0, ""},
      {"atraso curto", SefazAnswer::Soap(kRetorno).After(50ms), CURLE_OK, 200, kRetorno},
  };
  SefazServer sefaz;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    sefaz.Queue(kAcao, c.Resposta);
    Resposta r = Postar(sefaz.Url(), kPedido);
    EXPECT_EQ(r.Codigo, c.Codigo) << r.Erro;
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Corpo, c.Corpo);
  }
  // One server serves all the cases, and the request whose connection was dropped is journaled
  // like the rest.
  EXPECT_EQ(sefaz.Journal().size(), std::size(casos));
}

// SOAP 1.1's text/xml is refused with a 415. The refusal uses no queued answer but does enter the
// journal.
TEST(SefazServer, SoAceitaPostSoap12) {
  SefazServer sefaz;
  sefaz.Queue(kAcao, SefazAnswer::Soap(kRetorno));
  Cliente soap11;
  soap11.ContentType = "text/xml; charset=utf-8";
  EXPECT_EQ(Postar(sefaz.Url(), kPedido, soap11).Status, 415);
  EXPECT_EQ(sefaz.Pending(kAcao), 1u);
  ASSERT_EQ(sefaz.Journal().size(), 1u);
  EXPECT_EQ(sefaz.Journal()[0].Header("Content-Type"), "text/xml; charset=utf-8");
}

// As a strict SOAP 1.2 service: the action must come in the Content-Type,
// belong to the message's service and agree with a SOAPAction header; a
// refusal is a 400 Sender fault that names the fault and uses nothing queued.
TEST(SefazServer, EstritoRecusaAcaoAusenteOuDiscordante) {
  const std::string outraAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote";
  struct Caso {
    const char* Nome;
    std::string ContentType;
    std::string SoapAction;
    long Status;
    const char* Falha;  // part of the fault's text
  };
  const Caso casos[] = {
      {"sem action, só SOAPAction", "application/soap+xml; charset=utf-8", "\"" + kAcao + "\"", 400,
       "action is missing"},
      {"sem action nem SOAPAction", "application/soap+xml; charset=utf-8", "", 400, "action is missing"},
      {"action de outro serviço", "application/soap+xml; charset=utf-8; action=\"" + outraAcao + "\"", "", 400,
       "does not match the message"},
      {"SOAPAction discordante", "application/soap+xml; charset=utf-8; action=\"" + kAcao + "\"",
       "\"" + outraAcao + "\"", 400, "differs from the action"},
      {"action e SOAPAction iguais", "application/soap+xml; charset=utf-8; action=\"" + kAcao + "\"",
       "\"" + kAcao + "\"", 200, ""},
      {"só action", "application/soap+xml; charset=utf-8; action=\"" + kAcao + "\"", "", 200, ""},
  };
  // The server is shared by all the cases, so each must leave the queue empty, or the next one's
  // Pending checks would count a leftover answer.
  SefazServer sefaz;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    sefaz.Queue(kAcao, SefazAnswer::Soap(kRetorno));
    Cliente cliente;
    cliente.ContentType = c.ContentType;
    cliente.SoapAction = c.SoapAction;
    const Resposta r = Postar(sefaz.Url("/ws/NFeStatusServico4.asmx"), kPedido, cliente);
    // A refusal is an ordinary HTTP response, so the transfer must succeed for the 400 cases as
    // well.
    ASSERT_EQ(r.Codigo, CURLE_OK) << r.Erro;
    EXPECT_EQ(r.Status, c.Status);
    if (c.Status == 200) {
      EXPECT_EQ(r.Corpo, kRetorno);
      EXPECT_EQ(sefaz.Pending(kAcao), 0u);
    } else {
      EXPECT_NE(r.Corpo.find("<soap:Value>soap:Sender</soap:Value>"), std::string::npos) << r.Corpo;
      EXPECT_NE(r.Corpo.find(c.Falha), std::string::npos) << r.Corpo;
      EXPECT_EQ(sefaz.Pending(kAcao), 1u);
      // Shows that the server still works after a refusal, and that clearing the journal leaves
      // the queues alone: the answer left over plus the one queued here make 2, the first request
      // brings Pending to 1, and the second empties the queue for the next case.
      sefaz.ClearJournal();
      sefaz.Queue(kAcao, SefazAnswer::Soap(kRetorno));
      EXPECT_EQ(Postar(sefaz.Url(), kPedido).Status, 200);  // the queued answer, then this one
      EXPECT_EQ(sefaz.Pending(kAcao), 1u);
      EXPECT_EQ(Postar(sefaz.Url(), kPedido).Status, 200);
    }
  }
}

// The idle time runs from the start even if no request ever comes. Once the server has stopped,
// its port no longer accepts connections, so the client fails to connect instead of waiting for
// its time-out.
TEST(SefazServer, ParaSozinhoDepoisDoTempoOcioso) {
  SefazServer::Options opcoes;
  opcoes.IdleTimeout = 100ms;
  SefazServer sefaz(opcoes);
  fake::EsperaAte([&] { return sefaz.Stopped(); }, "o servidor parado pelo tempo ocioso");
  EXPECT_EQ(Postar(sefaz.Url(), kPedido).Codigo, CURLE_COULDNT_CONNECT);
}

// Pins the envelope's exact text, since other tests compare whole bodies against it. The fragment
// goes in as it is, without escaping, inside an nfeResultMsg in the service's namespace.
TEST(SefazServer, EnvelopeDeResposta) {
  EXPECT_EQ(SefazServer::Envelope(kNamespace, "<a/>"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
            "<soap:Body><nfeResultMsg xmlns=\"" +
                kNamespace + "\"><a/></nfeResultMsg></soap:Body></soap:Envelope>");
}
