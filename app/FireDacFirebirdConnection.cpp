/*
 * Opens the local database through one shared connection object, keeping the last failure's text
 * so that callers can either test a result or catch an exception.
 */
#include "app/FireDacFirebirdConnection.h"

#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"

TFireDacFirebirdConnection* FireDacFirebirdConnection = nullptr;

bool UsaFirebirdLocal() {
  return LowerCase(Application::ParamStr(1)) == "-firebird" || LowerCase(Application::ParamStr(2)) == "-firebird";
}

TFireDacFirebirdConnection::TFireDacFirebirdConnection() : Connection(std::make_shared<TConnection>()) {
  const bool firebird = UsaFirebirdLocal();
  FParams = ConfiguracaoLocal::BancoLocal(firebird);
  FSQLDialect = firebird ? "Firebird" : "SQLite";
  // The result is dropped: a failure leaves its text in FErro, and the next Conecta tries again.
  if (!firebird) Conecta();
}

bool TFireDacFirebirdConnection::Conecta() {
  if (Connection->Connected()) return true;
  try {
    ConfiguracaoLocal::AbreBancoLocal(*Connection, FParams);
    FErro.clear();
    return true;
  } catch (const std::exception& e) {
    FErro = e.what();
    return false;
  }
}

std::shared_ptr<TConnection> TFireDacFirebirdConnection::CreateConnection() {
  if (!Conecta()) throw EDatabaseError(FErro);
  // Callers share this one object, so closing it closes it for all.
  return Connection;
}
