// The local database of a benchmark's till: the application in that folder,
// the settings file pointing the back office at no server, the schema made
// and one till row with every setting at "1", the connection left open for
// the benchmark to fill.
#pragma once

#include <string>

#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/Entities.h"
#include "app/funcoes.h"
#include "platform/IniFiles.h"

inline void AbreBancoDoCaixa(const std::string& pasta, TConnection& banco) {
  Application::Initialize({}, pasta);
  ForceDirectories(pasta + "cfg");
  TIniFile(pasta + "cfg/cfg.ini").WriteString("Retaguarda", "Socket", pasta + "sem-servidor.sock");
  AcertaPadraoData();
  TConnectionParams parametros = ConfiguracaoLocal::BancoLocal(false);
  parametros.CreateDatabase = true;
  banco.Open(parametros);
  TDatabaseManager(banco).Update();
  std::string colunas, valores;
  for (const TColunaEntidade& c : Entidade("PARAMETROS").Colunas) {
    colunas += (colunas.empty() ? "" : ", ") + c.Nome;
    valores += std::string(valores.empty() ? "" : ", ") + (c.Tipo == TTipoColuna::tcTexto ? "'1'" : "1");
  }
  banco.ExecSQL("insert into parametros (" + colunas + ") values (" + valores + ")");
}
