// The back office of a sale test's till: a MariaDB database of its own on
// the test run's server, or a Firebird file in the till's folder, with the
// back office's tables (testing/retaguarda.sql), named in the till's
// settings before the program starts.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/Variants.h"

class TBancoMySQL;
class TCaixa;
class TConnection;

class TRetaguardaVenda {
public:
  // Skips the test (Disponivel() false) when MariaDB is asked for and the
  // run has no server.
  TRetaguardaVenda(TCaixa& caixa, bool firebird);
  ~TRetaguardaVenda();
  bool Disponivel() const { return FDisponivel; }
  // Once the program runs: the tables made on its connection (MariaDB).
  void Cria();
  // Two customers (000001 JOANA D'ARC with a CPF, 000002 PEDRO ÁLVARES) and
  // two products (000010 CORREIA DENTADA, CST 000 at 18%; 000011 ÓLEO 1L,
  // CST 060).
  void Cadastros();
  // The program's connection to the back office, opened again when an
  // import closed it.
  TConnection& Conexao();
  // A statement on the back office, through the program's connection.
  void Executa(const std::string& sql, const std::map<std::string, Variant>& parametros = {});
  Variant Valor(const std::string& sql, const std::map<std::string, Variant>& parametros = {});

private:
  bool FFirebird;
  bool FDisponivel = true;
  std::unique_ptr<TBancoMySQL> FBanco;
};
