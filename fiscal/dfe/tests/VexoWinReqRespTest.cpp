// The request/response engine and the DF-e HTTP back-ends: address
// splitting, the request's header block, redirections, error texts,
// aborting from another thread, the trace, the TLS choice; against the
// plain fake web server and the fake tax authority.
#include "fiscal/dfe/VexoWinReqRespClass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeCurl.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeHttpOpenSSL.h"
#include "fiscal/dfe/VexoDFeHttpWinApi.h"
#include "fiscal/dfe/VexoWinHTTPReqResp.h"
#include "fiscal/dfe/VexoWinINetReqResp.h"
#include "fiscal/dfe/tests/ComponenteTeste.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/HttpServer.h"
#include "testing/SefazServer.h"
#include "testing/TestTools.h"

using namespace teste;
using fake::HttpRequest;
using fake::HttpResponse;
using fake::HttpServer;
using std::chrono::steady_clock;

namespace {

// The engine with its header block in view.
class TMotorTeste : public TVexoWinINetReqResp {
public:
  using TVexoWinReqResp::CalculateHeaderReq;
};

// "/lento" answers once the promise returned is kept (or after ten seconds).
std::promise<void> RotaLenta(HttpServer& servidor) {
  std::promise<void> liberar;
  std::shared_future<void> liberado = liberar.get_future().share();
  servidor.Set("/lento", [liberado](const HttpRequest&) {
    liberado.wait_for(std::chrono::seconds(10));
    return HttpResponse::Text(200, "text/plain", "tarde");
  });
  return liberar;
}

// The real transport of a kind.
TDFeSSLHttpClassFactory Transporte(TSSLHttpLib tipo) {
  return [tipo](TDFeSSL& facade) -> std::unique_ptr<TDFeSSLHttpClass> {
    if (tipo == httpOpenSSL) return std::make_unique<TDFeHttpOpenSSL>(facade);
    return std::make_unique<TDFeHttpWinHttp>(facade);
  };
}

}  // namespace

// ============================================================ address and header block
TEST(WinReqResp, PartesDaURL) {
  struct Caso {
    const char *URL, *Prot, *Host, *Port, *URI;
    int Numero;
  } casos[] = {
      {"https://nfe.sefaz.sp.gov.br/ws/x.asmx", "https", "nfe.sefaz.sp.gov.br", "443", "/ws/x.asmx", 443},
      {"HTTPS://h.br:8443/a?b=1#c", "HTTPS", "h.br", "8443", "/a?b=1", 8443},
      {"http://usuario:senha@h.br:8080?wsdl", "http", "h.br", "8080", "/?wsdl", 8080},
      {"www.sefaz.br/consulta", "http", "www.sefaz.br", "80", "/consulta", 80},
      {"ftp://arquivos.br/x", "ftp", "arquivos.br", "21", "/x", 21},
      {"https://[::1]:8443/ws", "https", "[::1]", "8443", "/ws", 8443},
      {"https://:99/", "https", "localhost", "99", "/", 99},
  };
  for (const Caso& c : casos) {
    TMotorTeste motor;
    motor.SetURL(c.URL);
    EXPECT_EQ(motor.Prot(), c.Prot) << c.URL;
    EXPECT_EQ(motor.Host(), c.Host) << c.URL;
    EXPECT_EQ(motor.Port(), c.Port) << c.URL;
    EXPECT_EQ(motor.URI(), c.URI) << c.URL;
    EXPECT_EQ(motor.PortNumber(), c.Numero) << c.URL;
  }
  TMotorTeste motor;
  motor.SetMethod("post");
  EXPECT_EQ(motor.Method(), "POST");
  motor.ProxyHost = "proxy.loja";
  EXPECT_EQ(motor.ProxyHostAndPort(), "proxy.loja");
  motor.ProxyPort = "3128";
  EXPECT_EQ(motor.ProxyHostAndPort(), "proxy.loja:3128");
}

TEST(WinReqResp, BlocoDeCabecalhos) {
  TMotorTeste motor;
  motor.SetURL("https://sefaz.br/ws");
  motor.MimeType = "text/xml";
  EXPECT_EQ(motor.CalculateHeaderReq(),
            "Host: sefaz.br\r\nContent-Type: text/xml; charset=utf-8\r\nAccept-Charset: utf-8");

  motor.SetURL("https://sefaz.br:8443/ws");
  motor.HeaderReq.AddHeader("Authorization", "Bearer abc");
  // A MIME type that names its charset is sent once, as given.
  motor.MimeType = "application/soap+xml; charset=utf-8";
  motor.SOAPAction = "http://ns/\"acao\"";
  EXPECT_EQ(motor.CalculateHeaderReq(),
            "Host: sefaz.br:8443\r\nAuthorization: Bearer abc\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
            "Accept-Charset: utf-8\r\nSOAPAction: \"http://ns/\"\"acao\"\"\"");

  motor.HeaderReq.Clear();
  motor.SetURL("http://sefaz.br:443/ws");
  motor.Charsets = "";
  motor.MimeType = "text/xml";
  motor.SOAPAction = "";
  EXPECT_EQ(motor.CalculateHeaderReq(), "Host: sefaz.br:443\r\nContent-Type: text/xml");
}

// TLS 1.2 is the floor of every choice that is accepted.
TEST(WinReqResp, FaixasDeTLS) {
  long versao = 0;
  ASSERT_TRUE(VersaoTLSCurl(LT_all, versao));
  EXPECT_EQ(versao & 0xFFFF, CURL_SSLVERSION_TLSv1_2);
  EXPECT_EQ(versao & ~0xFFFFL, CURL_SSLVERSION_MAX_DEFAULT);
  ASSERT_TRUE(VersaoTLSCurl(LT_TLSv1_2, versao));
  EXPECT_EQ(versao & 0xFFFF, CURL_SSLVERSION_TLSv1_2);
  EXPECT_EQ(versao & ~0xFFFFL, CURL_SSLVERSION_MAX_TLSv1_2);
  ASSERT_TRUE(VersaoTLSCurl(LT_TLSv1_3, versao));
  EXPECT_EQ(versao & 0xFFFF, CURL_SSLVERSION_TLSv1_3);
  for (TSSLType antigo : {LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_SSHv2})
    EXPECT_FALSE(VersaoTLSCurl(antigo, versao)) << NomeSSLType(antigo);
}

TEST(WinReqResp, TextosDeErro) {
  TMotorTeste motor;
  struct Caso {
    int Codigo;
    const char* Texto;
  } casos[] = {
      {0, ""},
      {28, "Erro: 28 - TimeOut de Requisição"},
      {6, "Erro: 6 - O nome do servidor não pode ser resolvido"},
      {7, "Erro: 7 - Conexão com o Servidor falhou"},
      {35, "Erro: 35 - Erro relacionado ao Canal Seguro"},
      {60, "Erro: 60 - Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo "
           "servidor"},
      {1, "Erro: 1 - Unsupported protocol"},  // libcurl's own text
  };
  for (const Caso& c : casos) EXPECT_EQ(motor.GetWinInetError(c.Codigo), c.Texto) << c.Codigo;
}

// ============================================================ exchanges over plain HTTP
class MotorHTTP : public ::testing::Test {
protected:
  std::string Executar(TVexoWinReqResp& motor, const std::string& caminho, const AnsiString& corpo = "") {
    motor.SetURL(servidor.Url(caminho));
    AnsiString resposta;
    if (corpo.empty())
      motor.Execute(resposta);
    else
      motor.Execute(corpo, resposta);
    return resposta;
  }
  HttpServer servidor;
};

TEST_F(MotorHTTP, PedidoComoOMotorOEscreve) {
  servidor.Set("/ws", HttpResponse::Text(200, "text/xml", "<ok/>"));
  TMotorTeste motor;
  motor.MimeType = "application/soap+xml; charset=utf-8";
  motor.SOAPAction = "urn:acao";
  EXPECT_EQ(Executar(motor, "/ws", "<pedido/>"), "<ok/>");
  EXPECT_EQ(motor.HttpResultCode(), 200);
  EXPECT_EQ(motor.InternalErrorCode(), 0);
  EXPECT_EQ(motor.HeaderResp.GetHeaderValue("Content-Type"), "text/xml");
  auto pedidos = servidor.Journal();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Method, "POST");
  EXPECT_EQ(pedidos[0].Body, "<pedido/>");
  EXPECT_EQ(pedidos[0].Header("Host"), "127.0.0.1:" + std::to_string(servidor.Port()));
  EXPECT_EQ(pedidos[0].Header("Content-Type"), "application/soap+xml; charset=utf-8");
  EXPECT_EQ(pedidos[0].Header("Accept-Charset"), "utf-8");
  EXPECT_EQ(pedidos[0].Header("SOAPAction"), "\"urn:acao\"");
  EXPECT_EQ(pedidos[0].Header("User-Agent"), "WinINet Vexo/1.0");
  EXPECT_EQ(pedidos[0].Header("Expect"), "");

  TVexoWinHTTPReqResp winhttp;
  Executar(winhttp, "/ws");
  EXPECT_EQ(servidor.Journal().at(1).Method, "GET");
  EXPECT_EQ(servidor.Journal().at(1).Header("User-Agent"), "WinHTTP Vexo/1.0");
}

// Without a MIME type the body goes without a Content-Type line.
TEST_F(MotorHTTP, SemMimeTypeSemContentType) {
  servidor.Set("/ws", HttpResponse::Text(200, "text/plain", "ok"));
  for (const char* mime : {"", "text/xml"}) {
    servidor.ClearJournal();
    TMotorTeste motor;
    motor.MimeType = mime;
    EXPECT_EQ(Executar(motor, "/ws", "<a/>"), "ok");
    ASSERT_EQ(servidor.Journal().size(), 1u);
    EXPECT_EQ(servidor.Journal()[0].Body, "<a/>");
    EXPECT_EQ(servidor.Journal()[0].Header("Content-Type"), *mime ? "text/xml; charset=utf-8" : "") << mime;
  }
}

// A POST answered 301 or 302 goes on as a GET without body; 307 keeps the
// method (the body is dropped all the same); the last answer's body alone
// is returned.
TEST_F(MotorHTTP, Redirecionamentos) {
  servidor.Set("/a/b", HttpResponse::Redirect(302, "novo"));
  servidor.Set("/a/novo", HttpResponse::Redirect(307, "/raiz?x=1"));
  servidor.Set("/raiz?x=1", HttpResponse::Redirect(301, servidor.Url("/fim")));
  servidor.Set("/fim", HttpResponse::Text(200, "text/plain", "ok"));
  TMotorTeste motor;
  motor.MimeType = "text/xml";
  motor.HeaderReq.AddHeader("Authorization", "Bearer abc");
  EXPECT_EQ(Executar(motor, "/a/b", "<pedido>longo o bastante</pedido>"), "ok");
  EXPECT_EQ(motor.URL(), servidor.Url("/fim"));
  auto pedidos = servidor.Journal();
  ASSERT_EQ(pedidos.size(), 4u);
  const char* esperados[][2] = {{"POST", "/a/b"}, {"GET", "/a/novo"}, {"GET", "/raiz?x=1"}, {"GET", "/fim"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pedidos[i].Method, esperados[i][0]) << i;
    EXPECT_EQ(pedidos[i].Target, esperados[i][1]) << i;
  }
  EXPECT_EQ(pedidos[1].Body, "");
  EXPECT_EQ(pedidos[1].Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(pedidos[1].Header("Authorization"), "");  // the request's own lines go with the first send only

  servidor.ClearJournal();
  servidor.Set("/p", HttpResponse::Redirect(307, "q"));
  servidor.Set("/q", HttpResponse::Text(200, "text/plain", "q"));
  Executar(motor, "/p", "<pedido/>");
  pedidos = servidor.Journal();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].Method, "POST");
  EXPECT_EQ(pedidos[1].Body, "");
}

TEST_F(MotorHTTP, DezRedirecionamentosNoMaximo) {
  servidor.SetPrefix("/r/", [this](const HttpRequest& pedido) {
    const int n = std::stoi(pedido.Target.substr(3));
    return HttpResponse::Redirect(302, servidor.Url("/r/" + std::to_string(n + 1)));
  });
  TMotorTeste motor;
  EXPECT_EQ(Executar(motor, "/r/0"), "moved");
  EXPECT_EQ(motor.HttpResultCode(), 302);
  EXPECT_EQ(servidor.Journal().size(), 11u);
  EXPECT_EQ(motor.URL(), servidor.Url("/r/10"));
}

// A Location must not lead the engine out of HTTP.
TEST_F(MotorHTTP, RedirecionamentoParaArquivoERecusado) {
  servidor.Set("/x", HttpResponse::Redirect(302, "ftp://127.0.0.1/etc/passwd"));
  TMotorTeste motor;
  EXPECT_EQ(Mensagem([&] { Executar(motor, "/x"); }), "Falha Enviando a Requisição. Erro: 1 - Unsupported protocol");
  EXPECT_EQ(motor.InternalErrorCode(), 1);
}

TEST_F(MotorHTTP, ServidorForaDoArEConexaoRecusada) {
  TMotorTeste motor;
  motor.SetURL("http://127.0.0.1:1/ws");
  AnsiString resposta;
  EXPECT_EQ(Mensagem([&] { motor.Execute(resposta); }),
            "Falha Enviando a Requisição. Erro: 7 - Conexão com o Servidor falhou");
  EXPECT_EQ(motor.InternalErrorCode(), 7);
  EXPECT_EQ(motor.HttpResultCode(), 0);
}

TEST_F(MotorHTTP, AbortarDeOutraThread) {
  std::promise<void> liberar = RotaLenta(servidor);
  TMotorTeste motor;
  motor.SetURL(servidor.Url("/lento"));
  const auto inicio = steady_clock::now();
  auto execucao = std::async(std::launch::async, [&] {
    AnsiString resposta;
    return Mensagem([&] { motor.Execute(resposta); });
  });
  while (servidor.Journal().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  motor.Abortar();
  EXPECT_EQ(execucao.get(), "Conexão foi abortada");
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - inicio).count(), 2000);
  liberar.set_value();
}

TEST_F(MotorHTTP, Rastro) {
  fake::TempDir pasta;
  servidor.Set("/ws", HttpResponse::Text(200, "text/plain", "ok"));
  TMotorTeste motor;
  motor.LogFile = pasta.File("rastro.txt");
  Executar(motor, "/ws", "<a/>");
  const std::string rastro = fake::ReadBinaryFile(motor.LogFile);
  for (const std::string& passo : {"OpenSession, URL: " + servidor.Url("/ws") + ", Proxy: ",
                                   "OpenConnection, Port: " + std::to_string(servidor.Port()) + ", Host: 127.0.0.1",
                                   std::string("OpenRequest, Method: POST, URI: /ws, UseSSL: False"),
                                   std::string(" - Send\r\n"), std::string("  SendData: 4 bytes\r\n<a/>"),
                                   std::string(" - Receive\r\n"), std::string("  Response Data: 2 bytes\r\nok")})
    EXPECT_NE(rastro.find(passo), std::string::npos) << passo << "\n" << rastro;
}

// ============================================================ TLS choice and certificate
class MotorHTTPS : public ::testing::Test {
protected:
  void SetUp() override {
    arquivoCA = pasta.File("ca.pem");
    fake::WriteBinaryFile(arquivoCA, fake::TestCertificates::Get().CA.CertificatePem);
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetDadosPFX(fake::TestCertificates::Get().Shop.Pkcs12("1234"));
    ssl.SetSenha("1234");
    ssl.ArquivoCA = arquivoCA;
  }
  AnsiString Executar(TVexoWinReqResp& motor) { return Executar(motor, sefaz); }
  AnsiString Executar(TVexoWinReqResp& motor, fake::SefazServer& servidor) {
    motor.SetURL(servidor.Url("/ws"));
    motor.CertContext = ssl.CertContextWinApi();
    motor.ArquivoCA = arquivoCA;
    // A SOAP 1.2 request as the authority takes it: the action in the type.
    motor.MimeType = "application/soap+xml; action=\"urn:s/m\"";
    AnsiString resposta;
    motor.Execute(
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><m xmlns=\"urn:s\"/>"
        "</soap12:Body></soap12:Envelope>",
        resposta);
    return resposta;
  }
  fake::TempDir pasta;
  std::string arquivoCA;
  TDFeSSL ssl;
  fake::SefazServer sefaz;
};

TEST_F(MotorHTTPS, EscolhaDeTLSDoWinHTTP) {
  for (TSSLType tipo : {LT_all, LT_TLSv1_2, LT_TLSv1_3}) {
    sefaz.Queue("urn:s", fake::SefazAnswer::Soap("<r/>"));
    TVexoWinHTTPReqResp motor;
    motor.SSLType = tipo;
    EXPECT_EQ(Executar(motor), "<r/>") << NomeSSLType(tipo);
  }
  for (TSSLType tipo : {LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_SSHv2}) {
    TVexoWinHTTPReqResp motor;
    motor.SSLType = tipo;
    EXPECT_EQ(Mensagem([&] { Executar(motor); }), "Falha ajustando SSL. Erro: 1 - Unsupported protocol")
        << NomeSSLType(tipo);
  }
  // The WinINet engine speaks TLS 1.2 or later whatever the choice.
  sefaz.Queue("urn:s", fake::SefazAnswer::Soap("<r/>"));
  TMotorTeste winInet;
  winInet.SSLType = LT_TLSv1;
  EXPECT_EQ(Executar(winInet), "<r/>");
  EXPECT_EQ(sefaz.Journal().size(), 4u);
}

TEST_F(MotorHTTPS, CertificadoSemChavePrivada) {
  TDFeCertContext semChave = *ssl.CertContextWinApi();
  semChave.ChavePrivada = nullptr;
  TMotorTeste motor;
  motor.SetURL(sefaz.Url("/ws"));
  motor.CertContext = &semChave;
  AnsiString resposta;
  EXPECT_EQ(Mensagem([&] { motor.Execute(resposta); }),
            "Falha ajustando certificado na Conexão. Erro: 58 - Falha ao obter a Chave Privada do Certificado para "
            "comunicação segura");
  EXPECT_TRUE(sefaz.Journal().empty());
}

// The authority's server keeps its connections, as the real ones do: the
// requests of the program (each through an engine of its own, as the
// facade makes them) go over one connection with the same certificate.
class ConexaoMantida : public MotorHTTPS {
protected:
  static fake::SefazServer::Options Mantida() {
    fake::SefazServer::Options opcoes;
    opcoes.KeepAlive = true;
    return opcoes;
  }
  AnsiString Pede() {
    TMotorTeste motor;
    return Executar(motor, servidor);
  }
  fake::SefazServer servidor{Mantida()};
};

TEST_F(ConexaoMantida, PedidosSeguidosNumaSoConexao) {
  for (const char* resposta : {"<a/>", "<b/>", "<c/>"}) {
    servidor.Queue("urn:s", fake::SefazAnswer::Soap(resposta));
    EXPECT_EQ(Pede(), resposta);
  }
  EXPECT_EQ(servidor.Connections(), 1);
  EXPECT_EQ(servidor.Journal().size(), 3u);
}

// The server closed the kept connection while it was idle: the next
// request goes over a new one.
TEST_F(ConexaoMantida, ConexaoFechadaPeloServidorEReabertaUmaVez) {
  servidor.Queue("urn:s", fake::SefazAnswer::Soap("<a/>").ThenClose());
  servidor.Queue("urn:s", fake::SefazAnswer::Soap("<b/>"));
  EXPECT_EQ(Pede(), "<a/>");
  ASSERT_TRUE(servidor.WaitUntilNoConnection(std::chrono::seconds(5)));
  EXPECT_EQ(Pede(), "<b/>");
  EXPECT_EQ(servidor.Connections(), 2);
  EXPECT_EQ(servidor.Journal().size(), 2u);
}

// A request that reached the server over the kept connection and got no
// answer is not sent again (the server may have acted on it): it fails as
// a request sent; the next one opens a new connection.
TEST_F(ConexaoMantida, PedidoSemRespostaNaoERepetido) {
  servidor.Queue("urn:s", fake::SefazAnswer::Soap("<a/>"));
  servidor.Queue("urn:s", fake::SefazAnswer::Dropped());
  servidor.Queue("urn:s", fake::SefazAnswer::Soap("<c/>"));
  EXPECT_EQ(Pede(), "<a/>");
  TMotorTeste motor;
  const std::string erro = Mensagem([&] { Executar(motor, servidor); });
  // Sent, and no answer came (not a failure to send).
  EXPECT_EQ(erro.rfind("Falha ao Receber Resposta. Erro: 52 - ", 0), 0u) << erro;
  EXPECT_EQ(servidor.Journal().size(), 2u);
  EXPECT_EQ(Pede(), "<c/>");
  EXPECT_EQ(servidor.Connections(), 2);
}

// Another certificate never takes the connection of the first.
TEST_F(ConexaoMantida, OutroCertificadoOutraConexao) {
  servidor.Queue("urn:s", fake::SefazAnswer::Soap("<a/>"));
  servidor.Queue("urn:s", fake::SefazAnswer::Soap("<b/>"));
  EXPECT_EQ(Pede(), "<a/>");
  fake::CertificateRequest pedido;
  pedido.Subject = {{"C", "BR"}, {"CN", "OUTRA LOJA LTDA:98765432000198"}};
  const fake::TestCertificate certificado = fake::MakeCertificate(pedido, &fake::TestCertificates::Get().CA);
  TDFeSSL outro;
  outro.SetSSLCryptLib(cryOpenSSL);
  outro.SetDadosPFX(certificado.Pkcs12("1234"));
  outro.SetSenha("1234");
  TMotorTeste motor;
  motor.SetURL(servidor.Url("/ws"));
  motor.CertContext = outro.CertContextWinApi();
  motor.ArquivoCA = arquivoCA;
  motor.MimeType = "application/soap+xml; action=\"urn:s/m\"";
  AnsiString resposta;
  motor.Execute(
      "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><m xmlns=\"urn:s\"/>"
      "</soap12:Body></soap12:Envelope>",
      resposta);
  EXPECT_EQ(resposta, "<b/>");
  EXPECT_EQ(servidor.Connections(), 2);
  const auto pedidos = servidor.Journal();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_NE(pedidos[0].ClientSubject, pedidos[1].ClientSubject);
}

// ============================================================ the DF-e back-ends
class TransportesDFe : public ::testing::Test {
protected:
  void SetUp() override { RegistrarTransportesReais(); }
  HttpServer servidor;
};

TEST_F(TransportesDFe, MotorPeloTipoDoFacade) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  auto* winInet = dynamic_cast<TDFeHttpWinHttp*>(&ssl.SSLHttpClass());
  ASSERT_NE(winInet, nullptr);
  EXPECT_NE(dynamic_cast<TVexoWinINetReqResp*>(&winInet->WinHTTPReqResp()), nullptr);
  EXPECT_EQ(dynamic_cast<TVexoWinHTTPReqResp*>(&winInet->WinHTTPReqResp()), nullptr);
  ssl.SetSSLHttpLib(httpWinHttp);
  auto* winHttp = dynamic_cast<TDFeHttpWinHttp*>(&ssl.SSLHttpClass());
  ASSERT_NE(winHttp, nullptr);
  EXPECT_NE(dynamic_cast<TVexoWinHTTPReqResp*>(&winHttp->WinHTTPReqResp()), nullptr);
  ssl.SetSSLHttpLib(httpOpenSSL);
  EXPECT_EQ(ssl.SSLHttpClass().ClassName(), "TDFeHttpOpenSSL");
}

TEST_F(TransportesDFe, GetEPostDoFacade) {
  servidor.Set("/pfx", HttpResponse::Text(200, "application/x-pkcs12", std::string("\x30\x82\x00\x01", 4)));
  servidor.Set("/criar", HttpResponse::Text(201, "text/plain", "criado"));
  for (TSSLHttpLib tipo : {httpWinINet, httpWinHttp, httpOpenSSL}) {
    TDFeSSL ssl;
    ssl.SetSSLHttpLib(tipo);
    ssl.UseCertificateHTTP = false;
    EXPECT_EQ(ssl.HTTPGet(servidor.Url("/pfx")), std::string("\x30\x82\x00\x01", 4)) << NomeSSLHttpLib(tipo);
    EXPECT_EQ(ssl.HTTPResultCode(), 200);
    EXPECT_EQ(ssl.Enviar("{\"a\":1}", servidor.Url("/criar"), "", "application/json", "Bearer xyz"), "criado");
    EXPECT_EQ(ssl.HTTPResultCode(), 201);
    const HttpRequest pedido = servidor.Journal().back();
    EXPECT_EQ(pedido.Header("Content-Type"),
              tipo == httpOpenSSL ? "application/json" : "application/json; charset=utf-8");
    EXPECT_EQ(pedido.Header("Authorization"), "Bearer xyz");
    EXPECT_EQ(pedido.Body, "{\"a\":1}");
  }
}

// The proxy of the settings, with its user: the plain fake server stands
// for the proxy and sees the absolute address.
TEST_F(TransportesDFe, ProxyDaConfiguracao) {
  for (TSSLHttpLib tipo : {httpWinINet, httpOpenSSL}) {
    servidor.ClearJournal();
    TDFeSSL ssl;
    ssl.SetSSLHttpLib(tipo);
    ssl.UseCertificateHTTP = false;
    ssl.ProxyHost = "127.0.0.1";
    ssl.ProxyPort = std::to_string(servidor.Port());
    ssl.ProxyUser = "caixa";
    ssl.ProxyPass = "s3nha";
    servidor.SetPrefix("http://sefaz.exemplo/", [](const HttpRequest&) {
      return HttpResponse::Text(200, "text/plain", "pelo proxy");
    });
    EXPECT_EQ(ssl.Enviar("<a/>", "http://sefaz.exemplo/ws"), "pelo proxy") << NomeSSLHttpLib(tipo);
    ASSERT_EQ(servidor.Journal().size(), 1u);
    EXPECT_EQ(servidor.Journal()[0].Target, "http://sefaz.exemplo/ws");
    EXPECT_EQ(servidor.Journal()[0].Header("Proxy-Authorization"), "Basic " + EncodeBase64("caixa:s3nha"));
  }
}

TEST_F(TransportesDFe, OpenSSLRecusaProtocolosAntigos) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpOpenSSL);
  ssl.UseCertificateHTTP = false;
  ssl.SSLType = LT_TLSv1_1;
  auto& http = dynamic_cast<TDFeHttpOpenSSL&>(ssl.SSLHttpClass());
  const std::string erro = Mensagem([&] { http.CheckSSLType(LT_SSLv3); });
  EXPECT_EQ(erro.rfind("OpenSSL ", 0), 0u) << erro;
  EXPECT_TRUE(EndsStr(", não suporta LT_SSLv3", erro)) << erro;
  EXPECT_NO_THROW(http.CheckSSLType(LT_TLSv1_2));
  // A send with the old protocol fails before any traffic, with the reason.
  const std::string envio = Mensagem([&] { ssl.Enviar("<a/>", servidor.Url("/ws")); });
  EXPECT_EQ(envio.rfind("Erro Interno: 0\r\nErro HTTP: 0\r\nURL: " + servidor.Url("/ws") + "\r\nOpenSSL ", 0), 0u)
      << envio;
  EXPECT_NE(envio.find(", não suporta LT_TLSv1_1\r\n"), std::string::npos) << envio;
  EXPECT_TRUE(servidor.Journal().empty());
}

// A send given up by the facade is told to abort: its transport cuts the
// exchange off at once (the transport has no time-out of its own here).
TEST_F(TransportesDFe, EnvioDaThreadAbortado) {
  std::promise<void> liberar = RotaLenta(servidor);
  for (TSSLHttpLib tipo : {httpWinINet, httpWinHttp, httpOpenSSL}) {
    TDFeSSL ssl;
    ssl.SetSSLHttpLib(tipo);
    ssl.UseCertificateHTTP = false;
    ssl.TimeOut = 0;
    const TDFeSSLHttpClassFactory transporte = Transporte(tipo);
    TDFeSendThread envio(&ssl, transporte, "<a/>", servidor.Url("/lento"), "", "text/xml");
    EXPECT_FALSE(envio.EsperarAte(steady_clock::now() + std::chrono::milliseconds(300)));
    envio.Abort();
    EXPECT_TRUE(envio.EsperarAte(steady_clock::now() + std::chrono::seconds(2))) << NomeSSLHttpLib(tipo);
    EXPECT_EQ(envio.ExceptMessage().rfind("Erro Interno: 42\r\nErro HTTP: 0\r\n", 0), 0u) << envio.ExceptMessage();
  }
  liberar.set_value();
}

// An abort that reaches a transport before its request has begun holds for
// that request: it never goes out. The next request of the same transport
// goes as usual.
TEST_F(TransportesDFe, AbortarAntesDoPedidoValeParaEle) {
  servidor.Set("/ws", HttpResponse::Text(200, "text/plain", "ok"));
  for (TSSLHttpLib tipo : {httpWinINet, httpWinHttp, httpOpenSSL}) {
    servidor.ClearJournal();
    TDFeSSL ssl;
    ssl.SetSSLHttpLib(tipo);
    ssl.UseCertificateHTTP = false;
    ssl.SSLHttpClass().Abortar();
    const std::string erro = Mensagem([&] { ssl.Enviar("<a/>", servidor.Url("/ws")); });
    EXPECT_EQ(erro.rfind("Erro Interno: 42\r\nErro HTTP: 0\r\n", 0), 0u) << NomeSSLHttpLib(tipo) << ": " << erro;
    EXPECT_TRUE(servidor.Journal().empty()) << NomeSSLHttpLib(tipo);
    EXPECT_EQ(ssl.Enviar("<a/>", servidor.Url("/ws")), "ok") << NomeSSLHttpLib(tipo);
    EXPECT_EQ(servidor.Journal().size(), 1u) << NomeSSLHttpLib(tipo);
  }
}

// A send abandoned at its deadline while it still waits for the facade's
// lock behind a slow send is not made once the lock is free.
TEST_F(TransportesDFe, EnvioAbandonadoNaFilaNaoSai) {
  std::promise<void> liberar = RotaLenta(servidor);
  servidor.Set("/rapido", HttpResponse::Text(200, "text/plain", "ok"));
  for (TSSLHttpLib tipo : {httpWinINet, httpWinHttp, httpOpenSSL}) {
    servidor.ClearJournal();
    TDFeSSL ssl;
    ssl.SetSSLHttpLib(tipo);
    ssl.UseCertificateHTTP = false;
    ssl.TimeOut = 0;
    const TDFeSSLHttpClassFactory transporte = Transporte(tipo);
    TDFeSendThread lento(&ssl, transporte, "<a/>", servidor.Url("/lento"), "", "text/xml");
    while (servidor.Journal().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TDFeSendThread naFila(&ssl, transporte, "<b/>", servidor.Url("/rapido"), "", "text/xml");
    EXPECT_FALSE(naFila.EsperarAte(steady_clock::now() + std::chrono::milliseconds(200)));
    naFila.Abort();
    lento.Abort();
    EXPECT_TRUE(lento.EsperarAte(steady_clock::now() + std::chrono::seconds(2))) << NomeSSLHttpLib(tipo);
    EXPECT_TRUE(naFila.EsperarAte(steady_clock::now() + std::chrono::seconds(2))) << NomeSSLHttpLib(tipo);
    EXPECT_EQ(naFila.ExceptMessage().rfind("Erro Interno: 42\r\n", 0), 0u) << naFila.ExceptMessage();
    ASSERT_EQ(servidor.Journal().size(), 1u) << NomeSSLHttpLib(tipo);
    EXPECT_EQ(servidor.Journal()[0].Target, "/lento");
  }
  liberar.set_value();
}

// A SOAP action or a header value holding a line break would put lines of
// its own into the request: the request is refused before any traffic.
TEST_F(TransportesDFe, QuebraDeLinhaNoCabecalhoERecusada) {
  servidor.Set("/ws", HttpResponse::Text(200, "text/plain", "ok"));
  struct Caso {
    const char *Acao, *Autorizacao;
  } casos[] = {
      {"urn:acao\r\nX-Injetado: sim", ""},
      {"urn:acao\nX-Injetado: sim", ""},
      {"urn:acao", "Bearer abc\r\nX-Injetado: sim"},
  };
  for (TSSLHttpLib tipo : {httpWinINet, httpWinHttp, httpOpenSSL})
    for (const Caso& c : casos) {
      TDFeSSL ssl;
      ssl.SetSSLHttpLib(tipo);
      ssl.UseCertificateHTTP = false;
      const std::string erro =
          Mensagem([&] { ssl.Enviar("<a/>", servidor.Url("/ws"), c.Acao, "text/xml", c.Autorizacao); });
      EXPECT_EQ(erro.rfind("Erro Interno: 43\r\nErro HTTP: 0\r\n", 0), 0u) << NomeSSLHttpLib(tipo) << ": " << erro;
    }
  EXPECT_TRUE(servidor.Journal().empty());
}
