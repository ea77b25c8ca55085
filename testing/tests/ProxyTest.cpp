// The proxy between a client and a server of the test's own, speaking each
// protocol by hand: a held statement goes on once the server's answer to it
// is whole, not at its first bytes, and a server that never answers it makes
// Continua fail naming the statement and its session.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "testing/ProxyFirebird.h"
#include "testing/ProxyMySQL.h"
#include "testing/Soquetes.h"
#include "testing/TestTools.h"

namespace {

using namespace std::chrono_literals;

void Envia(int fd, const std::string& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// The next `n` bytes that come on `fd`.
std::string Recebe(int fd, size_t n, const std::string& oQue) {
  std::string recebido;
  fake::EsperaAte(
      [&] {
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        while (recebido.size() < n && ::poll(&p, 1, 0) > 0) {
          const ssize_t lidos = ::recv(fd, buffer, std::min(sizeof buffer, n - recebido.size()), 0);
          if (lidos <= 0) break;
          recebido.append(buffer, static_cast<size_t>(lidos));
        }
        return recebido.size() >= n;
      },
      oQue, [&] { return std::to_string(recebido.size()) + " de " + std::to_string(n) + " bytes"; });
  return recebido;
}

// A client, the proxy and the server's end of the connection, in order.
struct TLigacao {
  int Cliente = -1, Servidor = -1;
  ~TLigacao() {
    if (Cliente >= 0) ::close(Cliente);
    if (Servidor >= 0) ::close(Servidor);
  }
};

int Aceita(int escuta) {
  int servidor = -1;
  fake::EsperaAte(
      [&] {
        pollfd p{escuta, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) servidor = ::accept(escuta, nullptr, nullptr);
        return servidor >= 0;
      },
      "a ligação do proxy ao servidor");
  return servidor;
}

// ------------------------------------------------------------ MariaDB

// A packet: its length (three bytes, little-endian), its number, its bytes.
std::string PacoteMySQL(unsigned char numero, const std::string& carga) {
  const size_t n = carga.size();
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n >> 16),
                     static_cast<char>(numero)} +
         carga;
}

class ProxyMySQLTest : public ::testing::Test {
protected:
  ProxyMySQLTest()
      : escuta(fake::EscutaLocal(pasta.File("servidor.sock"))),
        proxy(pasta.File("servidor.sock"), pasta.File("proxy.sock")) {
    ligacao.Cliente = fake::LigaLocal(proxy.Socket());
    ligacao.Servidor = Aceita(escuta);
  }
  ~ProxyMySQLTest() override { ::close(escuta); }

  // A statement of the client's, held by the proxy.
  void Retido(const std::string& sql) {
    proxy.ParaEm(sql.substr(0, sql.find(' ')));
    Envia(ligacao.Cliente, PacoteMySQL(0, "\x03" + sql));
    fake::EsperaAte([&] { return proxy.Parado(); }, "o proxy parado em \"" + sql + "\"");
  }

  fake::TempDir pasta;
  int escuta;
  fake::ProxyMySQL proxy;
  TLigacao ligacao;
};

TEST_F(ProxyMySQLTest, AHeldReadGoesOnOnceItsResultIsWhole) {
  const std::string sql = "select nome from itens";
  Retido(sql);
  std::future<void> continua = std::async(std::launch::async, [&] { proxy.Continua(); });
  EXPECT_EQ(Recebe(ligacao.Servidor, 4 + 1 + sql.size(), "o comando no servidor"), PacoteMySQL(0, "\x03" + sql));
  // A column, its description, the end of the descriptions, a row...
  const std::string antes = PacoteMySQL(1, "\x01") + PacoteMySQL(2, std::string(30, 'c')) +
                            PacoteMySQL(3, std::string("\xFE\0\0\x02\0", 5)) + PacoteMySQL(4, "\x01" "a");
  Envia(ligacao.Servidor, antes);
  EXPECT_EQ(Recebe(ligacao.Cliente, antes.size(), "o começo da resposta no cliente"), antes);
  EXPECT_EQ(continua.wait_for(0s), std::future_status::timeout) << "seguiu antes do fim da resposta";
  // ... and the end of the rows.
  const std::string fim = PacoteMySQL(5, std::string("\xFE\0\0\x02\0", 5));
  Envia(ligacao.Servidor, fim);
  EXPECT_EQ(Recebe(ligacao.Cliente, fim.size(), "o fim da resposta no cliente"), fim);
  fake::EsperaAte([&] { return continua.wait_for(0s) == std::future_status::ready; }, "o fim de Continua");
  EXPECT_NO_THROW(continua.get());
}

TEST_F(ProxyMySQLTest, AServerThatNeverAnswersTheHeldStatementFailsNamingIt) {
  Retido("update itens set nome = 'b'");
  try {
    proxy.Continua(200ms);
    ADD_FAILURE() << "seguiu sem a resposta";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Proxy::Continua: esperou 200 ms, em vão, pelo servidor:\n"
              "- a resposta inteira ao que a sessão 1 tinha retido: \"update itens set nome = 'b'\"");
  }
}

// ------------------------------------------------------------ Firebird

// The protocol's integers: 4 bytes, big-endian.
std::string Int(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>(v & 0xFF)};
}
// A text or byte string: its length, its bytes padded to 4.
std::string Texto(const std::string& t) { return Int(static_cast<uint32_t>(t.size())) + t + std::string((4 - t.size() % 4) % 4, '\0'); }
// An answer (op_response) with a data buffer and a status of success.
std::string RespostaFirebird(uint32_t objeto, const std::string& dados = "") {
  return Int(9) + Int(objeto) + Int(0) + Int(0) + Texto(dados) + Int(1) + Int(0) + Int(0);
}

TEST(ProxyFirebirdTest, AHeldStatementGoesOnOnceTheAnswersToItsRequestAreWhole) {
  int porta = 0;
  const int escuta = fake::EscutaTcp(porta);
  fake::ProxyFirebird proxy(porta);
  TLigacao ligacao;
  ligacao.Cliente = fake::LigaTcp(proxy.Porta());
  ligacao.Servidor = Aceita(escuta);
  // A statement allocated, prepared, run and its rows asked for, in one
  // request: two columns, a text and a number.
  const std::string sql = "select nome, codigo from itens";
  const std::string blr("\x05\x02\x04\x00\x04\x00\x25\x28\x00\x07\x00\x10\x00\x07\x00\xFF\x4C", 17);
  const std::string pedido = Int(62) + Int(0) +                                                       // allocate
                             Int(68) + Int(1) + Int(0xFFFF) + Int(3) + Texto(sql) + Texto("\x15") + Int(1024) +  // prepare
                             Int(63) + Int(2) + Int(1) + Texto("") + Int(0) + Int(0) +                // execute
                             Int(65) + Int(2) + Texto(blr) + Int(0) + Int(1000);                      // fetch
  proxy.ParaEm("select nome");
  Envia(ligacao.Cliente, pedido);
  fake::EsperaAte([&] { return proxy.Parado(); }, "o proxy parado no preparo");
  std::future<void> continua = std::async(std::launch::async, [&] { proxy.Continua(); });
  EXPECT_EQ(Recebe(ligacao.Servidor, pedido.size(), "o pedido no servidor"), pedido);
  // The statement's handle, its description, the run, a row ("b", 7), a
  // row (null, 8)...
  const std::string antes = RespostaFirebird(2) + RespostaFirebird(0, std::string(13, 'd')) + RespostaFirebird(0) +                 //
                            Int(66) + Int(0) + Int(1) + Int(0) + Texto("b") + Int(0) + Int(7) +            //
                            Int(66) + Int(0) + Int(1) + std::string("\x01\0\0\0", 4) + Int(0) + Int(8);
  Envia(ligacao.Servidor, antes);
  EXPECT_EQ(Recebe(ligacao.Cliente, antes.size(), "o começo das respostas no cliente"), antes);
  EXPECT_EQ(continua.wait_for(0s), std::future_status::timeout) << "seguiu antes do fim das linhas";
  // ... and the end of the rows.
  const std::string fim = Int(66) + Int(100) + Int(0);
  Envia(ligacao.Servidor, fim);
  EXPECT_EQ(Recebe(ligacao.Cliente, fim.size(), "o fim das respostas no cliente"), fim);
  fake::EsperaAte([&] { return continua.wait_for(0s) == std::future_status::ready; }, "o fim de Continua");
  EXPECT_NO_THROW(continua.get());
  ::close(escuta);
}

}  // namespace
