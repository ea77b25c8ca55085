// The run command's demo back office (QUORSYS_RETAGUARDA=1): started by the
// scripts' own code in a till folder, the till prepared and pointed at it as
// the run command does, and what the till reads there: the open pre-sale
// with its customer and items, the quote, the service order, the table, the
// pending dispensing and the customer's overdue instalments.
#include <gtest/gtest.h>

#include <memory>

#include "Caixa.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/os.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/Orcamento.h"
#include "sale/PainelPosto.h"
#include "sale/PreVendasRetaguarda.h"
#include "testing/Programas.h"

namespace {

// The demo back office's server started as the run command starts it.
fake::ToolResult IniciaRetaguardaDemo(const std::string& pastaCaixa) {
  return fake::RunTool("cd " + fake::ShellQuote(QUORSYS_SOURCE_DIR) +
                       " && bash -c 'source scripts/mariadb.sh && inicia_retaguarda_demo \"$0\"' " +
                       fake::ShellQuote(pastaCaixa));
}

// The server a start left running in the till folder, ended with this
// program should the test not get to stop it: the script leaves it in the
// background, no child of this program's.
std::unique_ptr<fake::EncerradoComOPrograma> EncerradoComOPrograma(const std::string& pastaCaixa) {
  const std::string pid = pastaCaixa + "retaguarda/mysqld.pid";
  if (!FileExists(pid)) return nullptr;
  return std::make_unique<fake::EncerradoComOPrograma>(StrToIntDef(Trim(ReadFileBytes(pid)), 0));
}

// The demo back office's server, stopped when the test ends.
class TRetaguardaDemo {
public:
  explicit TRetaguardaDemo(const std::string& pastaCaixa)
      : Socket(pastaCaixa + "retaguarda/mysqld.sock"),
        Inicio(IniciaRetaguardaDemo(pastaCaixa)),
        FServidor(EncerradoComOPrograma(pastaCaixa)) {}
  ~TRetaguardaDemo() {
    fake::RunTool("mariadb-admin --no-defaults --user=root --socket=" + fake::ShellQuote(Socket) + " shutdown");
  }
  const std::string Socket;
  const fake::ToolResult Inicio;

private:
  const std::unique_ptr<fake::EncerradoComOPrograma> FServidor;
};

int64_t Conta(TConnection& conexao, const std::string& sql) {
  TQuery q(&conexao, sql);
  q.Open();
  return q.Fields(0).AsInteger();
}

TEST(RetaguardaDemo, StartsWithTheRunCommandAndTheTillReadsItsDocuments) {
  if (fake::RunTool("command -v mariadbd").ExitCode != 0) GTEST_SKIP() << "mariadbd não está instalado";
  TCaixa caixa("", false);
  TRetaguardaDemo retaguarda(caixa.Pasta);
  ASSERT_EQ(retaguarda.Inicio.ExitCode, 0) << retaguarda.Inicio.Errors;

  // The run command's preparation: the demo till, pointed at the server.
  ASSERT_EQ(PreparaComoORun(caixa.Pasta, {"-demo", "-retaguarda", retaguarda.Socket}), 0);
  EXPECT_EQ(ConfiguracaoLocal::Ler("Retaguarda", "Socket"), retaguarda.Socket);
  EXPECT_EQ(ConfiguracaoLocal::Ler("Posto", "Socket"), retaguarda.Socket);
  EXPECT_EQ(ConfiguracaoLocal::Ler("Retaguarda", "OrdensServico"), "1");

  caixa.Inicia();
  std::string falha;
  if (!frmmodulo->Conexao_server.Connected()) frmmodulo->ConectaRetaguarda(&falha);
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected()) << falha;
  TConnection& servidor = frmmodulo->Conexao_server;
  EXPECT_EQ(frmmodulo->Ajustes.Parametros.ATIVA_PRE_VENDA, 0);  // F9 shown

  const std::vector<TPreVenda> preVendas = PreVendasAbertas(servidor);
  ASSERT_EQ(preVendas.size(), 1u);
  EXPECT_EQ(preVendas[0].Cliente, "MARIA DAS GRAÇAS SOUZA");
  EXPECT_EQ(preVendas[0].Vendedor, "CARLOS VENDEDOR");
  EXPECT_EQ(preVendas[0].Total, Currency(55.78));
  // Its items are the till's own products.
  for (const TItemRetaguarda& item : ItensPreVenda(servidor, preVendas[0].Codigo))
    EXPECT_EQ(caixa.Valor("select nome from estoque where codigo = " + IntToStr(item.Codigo)).AsString(), item.Nome);

  // Sold to their customers: the till has them.
  EXPECT_EQ(caixa.Valor("select nome from cliente where codigo = " + preVendas[0].CodCliente).AsString(),
            preVendas[0].Cliente);
  const std::vector<TOrcamento> orcamentos = OrcamentosAbertos(servidor, {.Numero = "2"});
  ASSERT_EQ(orcamentos.size(), 1u);
  EXPECT_EQ(OrdensAbertas(servidor).size(), 1u);
  EXPECT_EQ(Conta(servidor, "select count(*) from r000002 where cod_mesa = 5"), 2);
  // Maria owes two instalments past their due date.
  EXPECT_EQ(Conta(servidor,
                  "select count(*) from c000049 where codcliente = '000002' and situacao = 1 and"
                  " data_vencimento < curdate()"),
            2);

  // The fuel station's pending dispensing, of a fuel the till sells.
  TModeloPosto posto;
  ASSERT_TRUE(posto.Atualiza());
  ASSERT_EQ(posto.Pendentes.size(), 1u);
  EXPECT_EQ(caixa.Valor("select count(*) from estoque where nome = '" + posto.Pendentes[0].Combustivel + "'")
                .AsInteger(),
            1);
  caixa.Encerra();
}

// A server already running in the till folder (started by hand, or left by
// a run that was killed) is used as it is, and the run says so and how to
// stop it, since it does not stop it.
TEST(RetaguardaDemo, AServerAlreadyRunningIsUsedAndSaidSo) {
  if (fake::RunTool("command -v mariadbd").ExitCode != 0) GTEST_SKIP() << "mariadbd não está instalado";
  TCaixa caixa("", false);
  TRetaguardaDemo retaguarda(caixa.Pasta);
  ASSERT_EQ(retaguarda.Inicio.ExitCode, 0) << retaguarda.Inicio.Errors;
  EXPECT_EQ(retaguarda.Inicio.Errors.find("já em execução"), std::string::npos) << retaguarda.Inicio.Errors;
  const fake::ToolResult outra = IniciaRetaguardaDemo(caixa.Pasta);
  EXPECT_EQ(outra.ExitCode, 0) << outra.Errors;
  EXPECT_NE(outra.Errors.find("retaguarda de demonstração já em execução em " + retaguarda.Socket), std::string::npos)
      << outra.Errors;
  EXPECT_NE(outra.Errors.find("mariadb-admin --socket=" + retaguarda.Socket + " -u root shutdown"), std::string::npos)
      << outra.Errors;
}

}  // namespace
