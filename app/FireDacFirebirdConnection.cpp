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
  if (!firebird) Application::Protect([this] { Connection->Open(FParams); });
}

std::shared_ptr<TConnection> TFireDacFirebirdConnection::CreateConnection() {
  if (!Connection->Connected()) Connection->Open(FParams);
  return Connection;
}
