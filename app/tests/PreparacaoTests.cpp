// The terminal commands of the real program: a new till's preparation, all
// or nothing, on SQLite and Firebird; an operator added later; "-compara"
// and its failures (a missing database, a read-only folder, a full disk);
// and the program without a display.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "Ambiente.h"
#include "Processo.h"
#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/QuorSys.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/principal.h"
#include "app/senha.h"

#include <QLineEdit>
#include <QTest>

namespace {

const std::vector<std::string> OPERADOR_ANA = {"QUORSYS_OPERADOR=ana", "QUORSYS_SENHA=12"};

// The database of the till folder as the program would find it; null when
// it cannot be opened.
std::unique_ptr<TConnection> AbreBanco(bool firebird) {
  auto conexao = std::make_unique<TConnection>();
  try {
    ConfiguracaoLocal::AbreBancoLocal(*conexao, ConfiguracaoLocal::BancoLocal(firebird));
  } catch (const std::exception&) {
    return nullptr;
  }
  return conexao;
}

int64_t Conta(TConnection& conexao, const std::string& sql) {
  TQuery q(&conexao, sql);
  q.Open();
  return q.Fields(0).AsInteger();
}

int Tabelas(TConnection& conn) {
  return static_cast<int>(Conta(conn, conn.Dialect() == TSqlDialect::sdSQLite
                                          ? "select count(*) from sqlite_master where type = 'table'"
                                            " and name <> 'sqlite_sequence'"
                                          : "select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"));
}

// The model's 38 tables; on SQLite also the customer locator's keys and
// their trigram index (a virtual table and its four tables).
int TabelasDeUmCaixa(TConnection& conn) { return conn.Dialect() == TSqlDialect::sdSQLite ? 44 : 38; }

// What the program said on the terminal (UTF-8).
std::string Saida(const TAmbiente& ambiente) {
  return FileExists(ambiente.Pasta + "saida.txt") ? ReadFileBytes(ambiente.Pasta + "saida.txt") : "";
}

std::string Log(const TAmbiente& ambiente) {
  return FileExists(ambiente.Pasta + "logPDV.txt") ? LeArquivoTexto(ambiente.Pasta + "logPDV.txt") : "";
}

// A prepared till: the till row as the run command leaves it, one operator.
void ConfereCaixaPreparado(TConnection& conexao, const std::string& operador) {
  EXPECT_EQ(Tabelas(conexao), TabelasDeUmCaixa(conexao));
  TQuery q(&conexao,
           "select cod_caixa, caixa_alogin, banco_host, banco_caminho_base, host_posto, impressora_cozinha_porta "
           "from parametros");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("cod_caixa").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("caixa_alogin").AsInteger(), 0);
  // No server and no kitchen printer until the shop names them.
  for (const char* porta : {"banco_host", "banco_caminho_base", "host_posto", "impressora_cozinha_porta"})
    EXPECT_EQ(Trim(q.FieldByName(porta).AsString()), "") << porta;
  q.SetSQL("select info1, info3, info4, situacao from adm");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("info1").AsString(), operador);
  EXPECT_EQ(q.FieldByName("info4").AsString(), operador);
  EXPECT_EQ(q.FieldByName("info3").AsString(), "4");
  EXPECT_EQ(q.FieldByName("situacao").AsInteger(), 1);
  // Closed, its counters at zero: the first login opens it.
  q.SetSQL("select caixa_situacao from config where codigo = 1");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("caixa_situacao").AsString(), "FECHADO");
  q.SetSQL("select numero from sequencia");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("numero").AsString(), "0");
}

class PreparacaoTest : public ::testing::TestWithParam<bool> {
protected:
  std::vector<std::string> Args(std::vector<std::string> args) {
    if (GetParam()) args.push_back("-firebird");
    return args;
  }
};

TEST_P(PreparacaoTest, ANewTillIsPreparedWholeAndItsOperatorLogsIn) {
  const bool firebird = GetParam();
  TAmbiente ambiente(firebird);
  const std::string programa = Programa(ambiente.Pasta);
  ASSERT_EQ(Executa(programa, {Args({"-prepara"}), OPERADOR_ANA}), 0) << Saida(ambiente);
  EXPECT_NE(Saida(ambiente).find("Operador ANA cadastrado (supervisor)."), std::string::npos) << Saida(ambiente);
  const std::string banco = ConfiguracaoLocal::BancoLocal(firebird).Database;
  EXPECT_FALSE(FileExists(banco + ".novo"));
  {
    auto conexao = AbreBanco(firebird);
    ASSERT_TRUE(conexao);
    ConfereCaixaPreparado(*conexao, "ANA");
  }
  // Again: nothing to do, nothing changed.
  ASSERT_EQ(Executa(programa, {Args({"-prepara"}), {"QUORSYS_OPERADOR=outro", "QUORSYS_SENHA=3"}}), 0);
  EXPECT_NE(Saida(ambiente).find("já está preparado"), std::string::npos);
  ASSERT_EQ(Executa(programa, {Args({"-compara"})}), 0) << Saida(ambiente);
  {
    auto conexao = AbreBanco(firebird);
    ConfereCaixaPreparado(*conexao, "ANA");
  }

  // The till starts with its login, and the operator gets in and is offered
  // the till's first opening; no back office is looked for.
  busuario_autenticado = false;
  ambiente.Respostas = {TRespostaMensagem::rmSim};
  int vendas = 0;
  // Who logged in and whether the till is open, as the program's data
  // module holds them when the sale screen is asked for.
  std::string operador;
  bool aberto = true;
  Ganchos.MostrarVenda = [&] {
    ++vendas;
    operador = frmmodulo->Ajustes.NomeOperador;
    aberto = frmmodulo->Ajustes.CaixaAberto;
    Application::Terminate();
  };
  ambiente.Formulario = [](QDialog& form) {
    auto* login = dynamic_cast<Tfrmsenha*>(&form);
    if (!login) return;
    QTest::keyClicks(login->ed_codigo, "ana");
    QTest::keyClick(login->ed_codigo, Qt::Key_Return);
    QTest::keyClicks(login->ed_senha, "12");
    QTest::keyClick(login->ed_senha, Qt::Key_Return);
  };
  EXPECT_EQ(QuorSys(firebird ? std::vector<std::string>{"-firebird"} : std::vector<std::string>{}), 0);
  Ganchos.MostrarVenda = nullptr;
  EXPECT_TRUE(busuario_autenticado);
  EXPECT_EQ(vendas, 1);
  EXPECT_EQ(operador, "ANA");
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?");
  EXPECT_FALSE(aberto);  // the sale screen starts with the till opening
  {
    auto conexao = AbreBanco(firebird);
    EXPECT_GT(Conta(*conexao, "select count(*) from config where codigo = 1 and abertura is not null"), 0);
  }
  EXPECT_EQ(Log(ambiente).find("Não consegui conectar"), std::string::npos) << Log(ambiente);
}

// The demo till: a São Paulo shop in São Paulo, a footer that reads as one,
// its printouts in the till folder (the receipt's lines in impressora.txt,
// the reports as PDF), one copy of the closing report, closed until the
// first login opens it, a discount under the supervisor's password.
TEST_P(PreparacaoTest, TheDemoTillIsConsistentAndStartsClosed) {
  const bool firebird = GetParam();
  TAmbiente ambiente(firebird);
  const std::string programa = Programa(ambiente.Pasta);
  std::vector<std::string> args = Args({"-prepara"});
  args.push_back("-demo");  // after the database's switch, as the run command gives it
  ASSERT_EQ(Executa(programa, {args, OPERADOR_ANA}), 0) << Saida(ambiente);
  auto conexao = AbreBanco(firebird);
  ASSERT_TRUE(conexao);
  TQuery q(conexao.get(), "select cidade, uf from emitente");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("cidade").AsString(), "SÃO PAULO");
  EXPECT_EQ(q.FieldByName("uf").AsString(), "SP");
  q.SetSQL(
      "select texto_rodape, impressora_porta, imp_fechamento, qtd_vias_fechamento, nfce_uf, autoriza_desc_acres "
      "from parametros");
  q.Open();
  // A discount of the sale asks for the supervisor (0: password).
  EXPECT_EQ(q.FieldByName("autoriza_desc_acres").AsInteger(), 0);
  EXPECT_EQ(q.FieldByName("texto_rodape").AsString(), "OBRIGADO PELA PREFERÊNCIA! VOLTE SEMPRE.");
  EXPECT_EQ(q.FieldByName("impressora_porta").AsString(), ambiente.Pasta + "impressora.txt");
  EXPECT_EQ(q.FieldByName("imp_fechamento").AsInteger(), 0);
  EXPECT_EQ(q.FieldByName("qtd_vias_fechamento").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("nfce_uf").AsString(), "SP");
  EXPECT_EQ(Conta(*conexao, "select count(*) from config where codigo = 1 and caixa_situacao = 'FECHADO'"), 1);
  EXPECT_EQ(Conta(*conexao, "select count(*) from sequencia"), 1);
  // Exchange vouchers are paid with TROCA, among the other payments.
  EXPECT_EQ(Conta(*conexao, "select count(*) from formas where forma_pgto = 'TROCA' and tipo = 10"), 1);
}

TEST_P(PreparacaoTest, AnOperatorIsAddedOnEitherDatabase) {
  const bool firebird = GetParam();
  TAmbiente ambiente(firebird);
  const std::string programa = Programa(ambiente.Pasta);
  ASSERT_EQ(Executa(programa, {Args({"-prepara"}), OPERADOR_ANA}), 0) << Saida(ambiente);
  ASSERT_EQ(Executa(programa, {Args({"-operador"}), {"QUORSYS_OPERADOR=joão", "QUORSYS_SENHA=7"}}), 0)
      << Saida(ambiente);
  EXPECT_NE(Saida(ambiente).find("Operador JOÃO cadastrado."), std::string::npos);
  ASSERT_EQ(
      Executa(programa, {Args({"-operador"}), {"QUORSYS_OPERADOR=lia", "QUORSYS_SENHA=8", "QUORSYS_SUPERVISOR=s"}}),
      0);
  // A name taken, or no password: refused, nothing added.
  EXPECT_EQ(Executa(programa, {Args({"-operador"}), {"QUORSYS_OPERADOR=Ana", "QUORSYS_SENHA=9"}}), 1);
  EXPECT_NE(Saida(ambiente).find("Não foi possível cadastrar o operador: já existe um usuário chamado ANA"),
            std::string::npos);
  EXPECT_EQ(Executa(programa, {Args({"-operador"}), {"QUORSYS_OPERADOR=rui", "QUORSYS_SENHA"}}), 1);
  {
    auto conexao = AbreBanco(firebird);
    ASSERT_TRUE(conexao);
    TQuery q(conexao.get(), "select codigo, info1, info3 from adm order by codigo");
    q.Open();
    std::vector<std::string> usuarios;
    for (; !q.Eof(); q.Next())
      usuarios.push_back(q.Fields(0).AsString() + " " + q.Fields(1).AsString() + " " + q.Fields(2).AsString());
    EXPECT_EQ(usuarios, (std::vector<std::string>{"1 ANA 4", "2 JOÃO 1", "3 LIA 4"}));
  }
  ambiente.Inicia(false);
  EXPECT_TRUE(Executa_Login("JOÃO", "7", "001"));
  EXPECT_EQ(frmmodulo->Ajustes.Operador, 2);
}

INSTANTIATE_TEST_SUITE_P(Bancos, PreparacaoTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Firebird" : "SQLite");
                         });

// What a preparation that stopped half-way leaves: a database under the
// provisional name, an empty file, or (an older run command) the tables and
// the till row of 1s without any operator. The next run completes the till.
TEST(Preparacao, WhatAnInterruptedPreparationLeftIsRepaired) {
  struct TCaso {
    const char* nome;
    std::function<void(TAmbiente&)> deixa;
  };
  const std::vector<TCaso> casos = {
      {"provisório", [](TAmbiente& a) {
         ForceDirectories(a.Pasta + "BD");
         fake::WriteBinaryFile(a.Pasta + "BD/DATPDV.db.novo", "SQLite format 3 pela metade");
       }},
      {"vazio", [](TAmbiente& a) {
         ForceDirectories(a.Pasta + "BD");
         fake::WriteBinaryFile(a.Pasta + "BD/DATPDV.db", "");
       }},
      {"sem operador", [](TAmbiente& a) {
         a.LinhaParametros();  // the row of 1s: a back office at host "1"
         a.Executa("insert into config (codigo) values (1)");
       }},
  };
  for (const TCaso& caso : casos) {
    TAmbiente ambiente;
    const std::string programa = Programa(ambiente.Pasta);
    caso.deixa(ambiente);
    ambiente.Encerra();
    ASSERT_EQ(Executa(programa, {{"-prepara"}, OPERADOR_ANA}), 0) << caso.nome << "\n" << Saida(ambiente);
    EXPECT_FALSE(FileExists(ambiente.Pasta + "BD/DATPDV.db.novo")) << caso.nome;
    auto conexao = AbreBanco(false);
    ASSERT_TRUE(conexao) << caso.nome;
    ConfereCaixaPreparado(*conexao, "ANA");
  }
}

// Killed at any moment, the preparation leaves no database or a whole one,
// and the next run ends with a prepared till.
TEST(Preparacao, KilledAtAnyMomentItLeavesNothingOrAWholeTill) {
  for (int milissegundos : {0, 30, 80, 150, 300, 600}) {
    TAmbiente ambiente;
    const std::string programa = Programa(ambiente.Pasta);
    const pid_t pid = Inicia(programa, TExecucao{{"-prepara"}, OPERADOR_ANA});
    // The moment of the kill is the case: a pause, not a wait for anything.
    usleep(milissegundos * 1000);
    Encerra(pid);
    if (auto conexao = AbreBanco(false)) {
      EXPECT_EQ(Conta(*conexao, "select count(*) from adm"), 1) << milissegundos;
      EXPECT_EQ(Tabelas(*conexao), TabelasDeUmCaixa(*conexao)) << milissegundos;
    }
    ASSERT_EQ(Executa(programa, {{"-prepara"}, OPERADOR_ANA}), 0) << milissegundos << "\n" << Saida(ambiente);
    auto conexao = AbreBanco(false);
    ASSERT_TRUE(conexao) << milissegundos;
    ConfereCaixaPreparado(*conexao, "ANA");
  }
}

TEST(Preparacao, WithoutAPasswordNothingIsCreated) {
  for (const std::string& senha : {std::string("QUORSYS_SENHA"), std::string("QUORSYS_SENHA=")}) {
    TAmbiente ambiente;
    const std::string programa = Programa(ambiente.Pasta);
    EXPECT_EQ(Executa(programa, {{"-prepara"}, {"QUORSYS_OPERADOR=ana", senha}}), 1);
    EXPECT_NE(Saida(ambiente).find("Não foi possível preparar o caixa: a senha do operador não foi informada"),
              std::string::npos)
        << Saida(ambiente);
    EXPECT_FALSE(DirectoryExists(ambiente.Pasta + "BD"));
  }
}

// ------------------------------------------------------------ -compara

class CompararTest : public ::testing::Test {
protected:
  void SetUp() override {
    programa = Programa(ambiente.Pasta);
    ASSERT_EQ(Executa(programa, {{"-prepara"}, OPERADOR_ANA}), 0) << Saida(ambiente);
  }
  // The till's shop defaults, written by the first start (and so by the
  // first "-compara"); whether they were written.
  bool Normalizado() {
    auto conexao = AbreBanco(false);
    return conexao && Conta(*conexao, "select count(*) from config where parnom = 'PARAMETROS_PADROES'") == 1;
  }
  TAmbiente ambiente;
  std::string programa;
};

TEST_F(CompararTest, APreparedTillIsComparedWithoutADisplay) {
  EXPECT_EQ(Executa(programa, {{"-compara"}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}}), 0)
      << Saida(ambiente);
  EXPECT_TRUE(Normalizado());
}

TEST_F(CompararTest, AMissingDatabaseIsNotCreated) {
  ambiente.Configura("BancoLocal", "Arquivo", "BD/DATPDV.dbx");
  EXPECT_EQ(Executa(programa, {{"-compara"}}), 1);
  const std::string erro = "Banco de dados local " + ambiente.Pasta + "BD/DATPDV.dbx: o arquivo não existe.";
  EXPECT_NE(Saida(ambiente).find(erro), std::string::npos) << Saida(ambiente);
  EXPECT_NE(Log(ambiente).find(erro), std::string::npos) << Log(ambiente);
  EXPECT_FALSE(FileExists(ambiente.Pasta + "BD/DATPDV.dbx"));
}

TEST_F(CompararTest, AReadOnlyFolderEndsWithAFailure) {
  if (!SomenteLeituraPossivel()) GTEST_SKIP() << "sem namespaces, root não vê uma pasta somente para leitura";
  EXPECT_EQ(Executa(programa, {{"-compara"}, {}, TRestricao::trSomenteLeitura, ambiente.Pasta}), 1);
  EXPECT_NE(Saida(ambiente).find("Banco de dados local " + ambiente.Pasta + "BD/DATPDV.db: não pode ser gravado"),
            std::string::npos)
      << Saida(ambiente);
  EXPECT_FALSE(Normalizado());
}

// The disk fills up: with a table to add (the structure's update fails), or
// with only the start's first rows to write.
TEST_F(CompararTest, AFullDiskEndsWithAFailure) {
  for (const bool semTabela : {false, true}) {
    if (semTabela) {
      auto conexao = AbreBanco(false);
      conexao->ExecSQL("drop table troca");
    }
    fake::WriteBinaryFile(ambiente.Pasta + "logPDV.txt", "");
    fake::WriteBinaryFile(ambiente.Pasta + "saida.txt", "");
    EXPECT_EQ(Executa(programa, {{"-compara"}, {}, TRestricao::trDiscoCheio, ambiente.Pasta + "BD"}), 1)
        << Saida(ambiente);
    // Where the database keeps a write-ahead log, opening it already needs
    // room on the disk.
    const std::string erro = semTabela ? "Não foi possível atualizar a estrutura do banco de dados local"
                                       : "as configurações do caixa não puderam ser lidas ou gravadas";
    const std::string naAbertura = "BD/DATPDV.db: não foi possível abri-lo: erro de leitura ou gravação no disco";
    const auto relata = [&](const std::string& texto) {
      return texto.find(erro) != std::string::npos || texto.find(naAbertura) != std::string::npos;
    };
    EXPECT_TRUE(relata(Saida(ambiente))) << Saida(ambiente);
    if (NamespacesDisponiveis())  // the log is beside the full disk, not on it
      EXPECT_TRUE(relata(Log(ambiente))) << Log(ambiente);
    EXPECT_FALSE(Normalizado());
  }
}

// ------------------------------------------------------------ no display

TEST(SemTela, TheTillSaysItNeedsADisplayAndEndsWithAFailure) {
  TAmbiente ambiente;
  const std::string programa = Programa(ambiente.Pasta);
  ASSERT_EQ(Executa(programa, {{"-prepara"}, OPERADOR_ANA}), 0);
  EXPECT_EQ(Executa(programa, {{}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}}), 1);
  EXPECT_NE(Saida(ambiente).find("Não foi possível abrir a tela do caixa: nenhuma tela definida"), std::string::npos)
      << Saida(ambiente);
  EXPECT_NE(Log(ambiente).find("Não foi possível abrir a tela do caixa"), std::string::npos);
  // A display named but not there.
  fake::WriteBinaryFile(ambiente.Pasta + "saida.txt", "");
  EXPECT_EQ(Executa(programa, {{}, {"DISPLAY=:9999", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}}), 1);
  EXPECT_NE(Saida(ambiente).find("Não foi possível abrir a tela do caixa: "), std::string::npos) << Saida(ambiente);
}

}  // namespace
