#include "fiscal/base/VexoSocket.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "fiscal/base/VexoUtil.h"
#include "testing/HttpServer.h"
#include "testing/TestTools.h"

namespace {

using fake::HttpRequest;
using fake::HttpResponse;

class VexoSocketTest : public ::testing::Test {
protected:
  // The EVexoHTTPError message of a request, or "" when none was raised.
  std::string ErrorOf(const std::string& method, const std::string& path) {
    try {
      http.HTTPMethod(method, server.Url(path));
    } catch (const EVexoHTTPError& e) {
      return e.what();
    }
    return "";
  }
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    for (const HttpRequest& r : server.Journal()) lines.push_back(r.Method + " " + r.Target + " [" + r.Body + "]");
    return lines;
  }

  fake::HttpServer server;
  TVexoHTTP http;
};

TEST_F(VexoSocketTest, GetDecodesTheAnswerIntoLines) {
  server.Set("/nfce/status", HttpResponse::Text(200, "text/plain; charset=utf-8", "Serviço em operação\r\nlinha 2"));
  http.HTTPGet(server.Url("/nfce/status"));
  ASSERT_EQ(http.RespHTTP.Count(), 2);
  EXPECT_EQ(http.RespHTTP[0], "Serviço em operação");
  EXPECT_EQ(http.URL, server.Url("/nfce/status"));
  EXPECT_EQ(http.GetHeaderValue("Content-Type:"), "text/plain; charset=utf-8");
  EXPECT_EQ(http.GetHeaderValue("content-type:"), "");  // header names are matched as given
  ASSERT_EQ(server.Journal().size(), 1u);
  EXPECT_EQ(server.Journal()[0].Header("Accept-Charset"), "utf-8;q=*;q=0.7");
}

TEST_F(VexoSocketTest, RedirectsAreFollowedRelativeAndAbsolute) {
  const std::string port = std::to_string(server.Port());
  server.Set("/dir/start", HttpResponse::Redirect(302, "next; charset=whatever"));  // joined to the folder
  server.Set("/dir/next", HttpResponse::Redirect(301, server.Url("/abs")));
  server.Set("/abs", HttpResponse::Redirect(307, "//127.0.0.1:" + port + "/net"));  // keeps the scheme
  server.Set("/net", HttpResponse::Redirect(303, "/root"));                       // from the server's root
  server.Set("/root", HttpResponse::Text(200, "text/plain", "fim"));
  http.HTTPSend().Headers.AddHeader("X-Token", "abc");
  http.HTTPMethod("GET", server.Url("/dir/start"));
  EXPECT_EQ(http.RespHTTP.Text(), "fim\r\n");
  EXPECT_EQ(http.URL, server.Url("/root"));
  const std::vector<std::string> expected = {"GET /dir/start []", "GET /dir/next []", "GET /abs []", "GET /net []",
                                             "GET /root []"};
  EXPECT_EQ(Requests(), expected);
  for (const HttpRequest& request : server.Journal()) EXPECT_EQ(request.Header("X-Token"), "abc") << request.Target;
}

TEST_F(VexoSocketTest, MethodAfterARedirectDependsOnTheCode) {
  struct Case { std::string method; int code; std::string followUp; };
  const Case cases[] = {
      {"POST", 302, "GET /to []"},  {"POST", 301, "GET /to []"},  {"POST", 303, "GET /to []"},
      {"POST", 307, "POST /to []"},  // repeated, without the body
      {"PUT", 302, "PUT /to []"},   {"PUT", 303, "GET /to []"},
  };
  server.Set("/to", HttpResponse::Text(200, "text/plain", "ok"));
  for (const Case& c : cases) {
    server.ClearJournal();
    server.Set("/from", HttpResponse::Redirect(c.code, "to"));
    http.HTTPSend().Clear();
    http.HTTPSend().Document = "dados=1";
    http.HTTPMethod(c.method, server.Url("/from"));
    const std::vector<std::string> expected = {c.method + " /from [dados=1]", c.followUp};
    EXPECT_EQ(Requests(), expected) << c.method << " " << c.code;
  }
}

TEST_F(VexoSocketTest, TheTwelfthRedirectIsNotFollowed) {
  for (int i = 0; i < 12; ++i) server.Set("/r" + std::to_string(i), HttpResponse::Redirect(302, "r" + std::to_string(i + 1)));
  server.Set("/r12", HttpResponse::Text(200, "text/plain", "never"));
  const std::string error = ErrorOf("GET", "/r0");
  EXPECT_TRUE(error.starts_with("Erro HTTP: 302 ")) << error;
  EXPECT_EQ(server.Journal().size(), 12u);

  server.ClearJournal();
  EXPECT_EQ(ErrorOf("GET", "/r1"), "");  // eleven redirects are followed
  EXPECT_EQ(server.Journal().size(), 12u);
}

TEST_F(VexoSocketTest, EveryStatusButOkRaisesWithAReport) {
  server.Set("/empty", HttpResponse::Text(204, "", ""));
  EXPECT_TRUE(ErrorOf("GET", "/empty").starts_with("Erro HTTP: 204 "));

  std::string longAnswer;
  for (int i = 0; i < 30; ++i) longAnswer += "linha " + std::to_string(i) + " " + std::string(100, 'x') + "\n";
  server.Set("/fault", HttpResponse::Text(500, "text/plain; charset=utf-8", longAnswer));
  const std::string error = ErrorOf("POST", "/fault");
  TStringList lines;
  lines.SetText(error);
  ASSERT_GE(lines.Count(), 6);
  EXPECT_EQ(lines[0], "Erro HTTP: 500 Status 500");
  EXPECT_EQ(lines[1], "Socket Error: 0 ");
  EXPECT_EQ(lines[2], "URL: " + server.Url("/fault"));
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Resposta HTTP:");
  EXPECT_EQ(lines.Count() - 5, 20);
  for (int i = 5; i < lines.Count(); ++i) EXPECT_LE(lines[i].size(), 80u);
  EXPECT_EQ(lines[5], "linha 0 " + std::string(72, 'x'));
  EXPECT_EQ(http.RespHTTP.Count(), 30);  // the answer is kept whole
}

TEST_F(VexoSocketTest, ConnectionFailureShowsTheSocketError) {
  std::string url;
  {
    fake::HttpServer gone;
    url = gone.Url("/x");
  }
  try {
    http.HTTPGet(url);
    FAIL();
  } catch (const EVexoHTTPError& e) {
    const std::string message = e.what();
    EXPECT_TRUE(message.starts_with("Erro HTTP: 0 \r\nSocket Error: 7 ")) << message;
    EXPECT_NE(message.find("URL: " + url), std::string::npos);
  }
}

TEST_F(VexoSocketTest, CharsetOfTheAnswer) {
  struct Case { std::string contentType, body; bool isUTF8; std::string text; };
  const std::string utf8 = "ação";
  const std::string latin1 = "a\xE7\xE3o";
  const Case cases[] = {
      {"text/plain; charset=UTF-8", utf8, false, "ação"},
      {"text/plain", utf8, false, "aÃ§Ã£o"},  // no charset: taken as ANSI
      {"text/plain", utf8, true, "ação"},
      {"text/plain; charset=ISO-8859-1", latin1, false, "ação"},
      {"text/html", "<html><HEAD><meta charset=\"UTF-8\"></HEAD><body>" + utf8 + "</body></html>", false,
       "<html><HEAD><meta charset=\"UTF-8\"></HEAD><body>ação</body></html>"},
      {"text/html", "<html><head><title>x</title></head><body>" + latin1 + "</body></html>", false,
       "<html><head><title>x</title></head><body>ação</body></html>"},
      {"application/xhtml+xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><p>" + utf8 + "</p>", false,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><p>ação</p>"},
  };
  for (const Case& c : cases) {
    server.Set("/page", HttpResponse::Text(200, c.contentType, c.body));
    http.IsUTF8 = c.isUTF8;
    http.HTTPGet(server.Url("/page"));
    EXPECT_EQ(http.RespHTTP.Text(), c.text + "\r\n") << c.contentType;
  }
}

TEST_F(VexoSocketTest, EntitiesAreDecodedWhenAsked) {
  server.Set("/xml", HttpResponse::Text(200, "text/xml; charset=utf-8", "&lt;retorno&gt;São&lt;/retorno&gt;"));
  http.ParseText = true;
  http.HTTPGet(server.Url("/xml"));
  EXPECT_EQ(http.RespHTTP[0], "<retorno>São</retorno>");
}

TEST_F(VexoSocketTest, PostSendsTheBodyAndTheCallersHeaders) {
  server.Set("/ws", [](const HttpRequest& r) {
    return HttpResponse::Text(200, "text/plain", r.Header("Content-Type") + "|" + r.Body);
  });
  http.HTTPPost(server.Url("/ws"), "<consulta/>");
  EXPECT_EQ(server.Journal().back().Method, "POST");
  EXPECT_EQ(server.Journal().back().Body, "<consulta/>");

  http.HTTPSend().Clear();
  http.HTTPSend().Headers.AddHeader("Content-Type", "text/xml; charset=utf-8");
  http.HTTPSend().Document = "<a/>";
  http.HTTPPost(server.Url("/ws"));
  EXPECT_EQ(http.RespHTTP[0], "text/xml; charset=utf-8|<a/>");

  http.HTTPSend().Document = "x=1";
  http.HTTPPut(server.Url("/ws"));
  EXPECT_EQ(server.Journal().back().Method, "PUT");
  EXPECT_EQ(server.Journal().back().Body, "x=1");
}

TEST_F(VexoSocketTest, TheEventMayChangeTheAddress) {
  server.Set("/novo", HttpResponse::Text(200, "text/plain", "ok"));
  int calls = 0;
  http.OnAntesAbrirHTTP = [&](TVexoHTTP* sender, std::string& url) {
    ++calls;
    EXPECT_EQ(sender, &http);
    url = server.Url("/novo");
  };
  http.HTTPGet(server.Url("/velho"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(http.URL, server.Url("/novo"));
  EXPECT_EQ(server.Journal().back().Target, "/novo");
}

TEST_F(VexoSocketTest, RequestsGoThroughTheProxy) {
  server.Set("http://sefaz.invalid/consulta", HttpResponse::Text(200, "text/plain", "via proxy"));
  http.SetProxyHost("127.0.0.1");
  http.SetProxyPort(std::to_string(server.Port()));
  http.HTTPGet("http://sefaz.invalid/consulta");
  EXPECT_EQ(http.RespHTTP[0], "via proxy");
}

TEST_F(VexoSocketTest, ProxyFromTheSystemSettings) {
  struct Case { const char* setting; std::string host, port, user, pass; };
  const Case cases[] = {
      {"http=proxy.loja:8080;https=proxy.loja:8443", "proxy.loja", "8080", "", ""},
      {"http://caixa:s3nha@10.0.0.1:3128/", "10.0.0.1", "3128", "caixa", "s3nha"},
      {"proxy.loja", "proxy.loja", "", "", ""},
      {"", "", "", "", ""},
  };
  const char* saved = std::getenv("http_proxy");
  const std::string previous = saved ? saved : "";
  unsetenv("HTTP_PROXY");
  for (const Case& c : cases) {
    setenv("http_proxy", c.setting, 1);
    http.LerConfiguracoesProxy();
    EXPECT_EQ(http.ProxyHost(), c.host) << c.setting;
    EXPECT_EQ(http.ProxyPort(), c.port) << c.setting;
    EXPECT_EQ(http.ProxyUser(), c.user) << c.setting;
    EXPECT_EQ(http.ProxyPass(), c.pass) << c.setting;
  }
  if (saved) setenv("http_proxy", previous.c_str(), 1); else unsetenv("http_proxy");
}

TEST(VexoSocket, AddressHelpers) {
  struct Case { std::string url; bool absolute; std::string base; };
  const Case cases[] = {
      {"http://host/dir/page.aspx", true, "http://host/dir/"},
      {"HTTPS://host/a", true, "HTTPS://host/"},
      {"ftp://host/file", true, "ftp://host/"},
      {"//host/path", true, "//host/"},
      {"www.ibge.gov.br/x", true, "www.ibge.gov.br/"},
      {"/path/only", false, "/path/"},
      {"page.html", false, ""},
      {"mailto:x@y", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsoluteURL(c.url), c.absolute) << c.url;
    EXPECT_EQ(GetURLBasePath(c.url), c.base) << c.url;
  }
  TVexoHTTP http;
  EXPECT_EQ(http.AjustaParam("  São Paulo & cia "), "S%E3o%20Paulo%20%26%20cia");
  EXPECT_EQ(http.AjustaParam(""), "");
}

// Which bytes a query element keeps is the routine's own rule: under a
// Latin-1 locale, where the C library counts "ã" as a letter, the byte is
// escaped all the same.
TEST(VexoSocket, AjustaParamEscapesTheSameUnderALatin1Locale) {
  fake::TempDir dir;
  const auto made = fake::RunTool("localedef -i pt_BR -f ISO-8859-1 " + fake::ShellQuote(dir.File("pt_BR.ISO-8859-1")));
  const char* previousPath = std::getenv("LOCPATH");
  const std::string savedPath = previousPath ? previousPath : "";
  setenv("LOCPATH", dir.Path().c_str(), 1);
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const bool latin1 = made.ExitCode == 0 && std::setlocale(LC_ALL, "pt_BR.ISO-8859-1");
  const std::string encoded = TVexoHTTP().AjustaParam("São Paulo ç");
  std::setlocale(LC_ALL, saved.c_str());
  if (previousPath) setenv("LOCPATH", savedPath.c_str(), 1); else unsetenv("LOCPATH");
  if (!latin1) GTEST_SKIP() << "no Latin-1 locale could be made: " << made.Errors;
  EXPECT_EQ(encoded, "S%E3o%20Paulo%20%E7");
}

}  // namespace
