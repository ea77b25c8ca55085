// The database of the tests of a server that stops, is cut off or dies: a
// table `itens` of one row (1, 'a') on a server of either kind, reached
// directly (`direta`) and through a proxy that stops or cuts (`conn`, with
// time-outs of a second): the test run's MariaDB server (the case is
// skipped when the run has none), or a Firebird server of this test
// program's own. A case of the fixture runs once on each.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/Database.h"
#include "testing/Proxy.h"
#include "testing/TestTools.h"

namespace fake {
class ServidorFirebird;
class ServidorMariaDB;
}  // namespace fake

enum class TServidor { MariaDB, Firebird };
std::string NomeServidor(const ::testing::TestParamInfo<TServidor>& info);

// The phases of a commit in two, as the proxy names them on each kind of
// server: MariaDB ends the work (XA END) before it prepares it; Firebird
// has no such phase (nullptr).
enum class TFase { FimDoTrabalho, Prepara, Confirma };

class ItensNoServidor : public ::testing::TestWithParam<TServidor> {
public:
  ItensNoServidor();
  ~ItensNoServidor() override;
  // The row changed to `nome` on `c`.
  static void Muda(TConnection& c, const std::string& nome);

protected:
  void SetUp() override;
  void TearDown() override;

  bool Firebird() const { return GetParam() == TServidor::Firebird; }
  const char* Trecho(TFase fase) const;
  fake::Proxy& Proxy() { return *proxy; }
  // The row's name, read directly.
  std::string Nome();

  // Whether the case is to be on a MariaDB server of its own (in its
  // folder), which it may kill; it may kill the Firebird server as it is.
  virtual bool ServidorProprio() const { return false; }
  // The server killed outright, and started again.
  void MataServidor();
  void IniciaServidor();

  fake::TempDir pasta;
  TConnection direta, conn;
  TConnectionParams parametros;

private:
  void Prepara(const std::string& socketMariaDB);
  std::string banco;
  std::unique_ptr<fake::Proxy> proxy;
  std::unique_ptr<fake::ServidorMariaDB> servidorMariaDB;
};
