// The program's wiring: every hook a lower library calls is filled, and the
// cash drawer's e-mails go out through the data module's sender.
#include <QByteArray>
#include <QDialog>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/main/Ligacoes.h"
#include "app/tests/Ambiente.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/caixa_fechamento.h"
#include "backoffice/os.h"
#include "backoffice/tests/Caixa.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "report/RelDocumento.h"
#include "testing/SmtpServer.h"

namespace {

// The wiring of one test, undone after it: the hooks call screens that the
// other tests of the process do not have.
struct Ligado {
  Ligado() { LigaGanchos(); }
  ~Ligado() {
    Ganchos = {};
    GanchosCaixa = {};
    xBlockInput = nullptr;
    Dialogos::DefinirAntesDeMostrar({});
    ECFImpressoraFiscal = nullptr;
    ErroNaVisualizacao = nullptr;
  }
};

TEST(Ligacoes, EveryHookIsFilled) {
  Ganchos = {};
  GanchosCaixa = {};
  Dialogos::DefinirAntesDeMostrar({});
  ErroNaVisualizacao = nullptr;
  Ligado ligado;
  const TGanchos& g = Ganchos;
  const TGanchosCaixa& c = GanchosCaixa;
  const std::vector<std::pair<std::string, bool>> ganchos = {
      {"CriarVenda", bool(g.CriarVenda)},
      {"StatusVendaLivre", bool(g.StatusVendaLivre)},
      {"MostrarVenda", bool(g.MostrarVenda)},
      {"VendaVisivel", bool(g.VendaVisivel)},
      {"CriarCaixaAbertura", bool(g.CriarCaixaAbertura)},
      {"NotasConsumidor", bool(g.NotasConsumidor)},
      {"CupomMenu", bool(g.CupomMenu)},
      {"BaixaEstoque", bool(g.BaixaEstoque)},
      {"ConfigurarBalanca", bool(g.ConfigurarBalanca)},
      {"ECF_Numero_Serie", bool(g.ECF_Numero_Serie)},
      {"ECF_Fecha", bool(g.ECF_Fecha)},
      {"DisplayTeclado", bool(g.DisplayTeclado)},
      {"AlertaContingencia", bool(g.AlertaContingencia)},
      {"MostrarCaixaAbertura", bool(g.MostrarCaixaAbertura)},
      {"MostrarCaixaFechamento", bool(g.MostrarCaixaFechamento)},
      {"Vendedor", bool(g.Vendedor)},
      {"ProdutoConsulta", bool(g.ProdutoConsulta)},
      {"TabelaPreco", bool(g.TabelaPreco)},
      {"Placa", bool(g.Placa)},
      {"PrecoConsulta", bool(g.PrecoConsulta)},
      {"ClienteConsulta", bool(g.ClienteConsulta)},
      {"LocalizaCliente", bool(g.LocalizaCliente)},
      {"ContasReceber", bool(g.ContasReceber)},
      {"AcertaRecebimento", bool(g.AcertaRecebimento)},
      {"Suprimento", bool(g.Suprimento)},
      {"Sangria", bool(g.Sangria)},
      {"SangriaModulo", bool(g.SangriaModulo)},
      {"SuprimentoModulo", bool(g.SuprimentoModulo)},
      {"MenuFiscal", bool(g.MenuFiscal)},
      {"NotasComprovantes", bool(g.NotasComprovantes)},
      {"Abastecimentos", bool(g.Abastecimentos)},
      {"Mesas", bool(g.Mesas)},
      {"Comandas", bool(g.Comandas)},
      {"OrdemServico", bool(g.OrdemServico)},
      {"EsperaRetaguarda", bool(g.EsperaRetaguarda)},
      {"GanchosCaixa.Imprime_display", bool(c.Imprime_display)},
      {"GanchosCaixa.Imprime_display_anterior", bool(c.Imprime_display_anterior)},
      {"GanchosCaixa.VendaAberta", bool(c.VendaAberta)},
      {"GanchosCaixa.UltimoDocumento", bool(c.UltimoDocumento)},
      {"GanchosCaixa.FecharVenda", bool(c.FecharVenda)},
      {"GanchosCaixa.Abre_Venda", bool(c.Abre_Venda)},
      {"GanchosCaixa.CancelaOrdemServico", bool(c.CancelaOrdemServico)},
      {"GanchosCaixa.IniciarPrincipal", bool(c.IniciarPrincipal)},
      {"GanchosCaixa.EnviarFEmail", bool(c.EnviarFEmail)},
      {"GanchosCaixa.EmailConfigurado", bool(c.EmailConfigurado)},
      {"GanchosCaixa.Imp_Usa_Gerencial", bool(c.Imp_Usa_Gerencial)},
      {"GanchosCaixa.Imp_Abre_Gerencial", bool(c.Imp_Abre_Gerencial)},
      {"GanchosCaixa.Imp_Fecha_Gerencial", bool(c.Imp_Fecha_Gerencial)},
      {"xBlockInput", bool(xBlockInput)},
      {"Dialogos::AntesDeMostrar", Dialogos::AntesDeMostrarDefinido()},
      {"ECFImpressoraFiscal", bool(ECFImpressoraFiscal)},
      {"ErroNaVisualizacao", bool(ErroNaVisualizacao)},
  };
  // Every member of the hook structures is in the table.
  EXPECT_EQ(ganchos.size() - 17, sizeof(TGanchos) / sizeof(std::function<void()>));
  EXPECT_EQ(13u, sizeof(TGanchosCaixa) / sizeof(std::function<void()>));
  for (const auto& [nome, ligado] : ganchos) EXPECT_TRUE(ligado) << nome;
}

// The back office: till 1's products, two of use and consumption (one
// below its minimum stock) and one for sale below its minimum.
void Retaguarda(TCaixa& caixa) {
  TConnection conexao;
  CriaRetaguardaFirebird(caixa.Ambiente, conexao);
  conexao.ExecSQL("alter table c000025 add tipo varchar(40)");
  conexao.ExecSQL("create table c000100 (codproduto varchar(6), estoque_atual integer, estoqueminimo integer)");
  conexao.ExecSQL("insert into c000025 (codigo, produto, tipo) values ('000001', 'SACOLA PLASTICA', "
                  "'07 - Material de Uso e Consumo')");
  conexao.ExecSQL("insert into c000025 (codigo, produto, tipo) values ('000002', 'BOBINA', "
                  "'07 - Material de Uso e Consumo')");
  conexao.ExecSQL("insert into c000025 (codigo, produto, tipo) values ('000003', 'ARROZ', '00 - Mercadoria')");
  conexao.ExecSQL("insert into c000100 (codproduto, estoque_atual, estoqueminimo) values ('000001', 2, 10)");
  conexao.ExecSQL("insert into c000100 (codproduto, estoque_atual, estoqueminimo) values ('000002', 10, 5)");
  conexao.ExecSQL("insert into c000100 (codproduto, estoque_atual, estoqueminimo) values ('000003', 1, 50)");
}

std::string Base64(const std::string& texto) {
  return QByteArray::fromStdString(texto).toBase64().toStdString();
}

// The text part of a message that begins with `inicio` (whose length is a
// multiple of three, so that its Base64 starts the part's), decoded; the
// text goes out as lines, each ending in CR LF.
std::string TextoDoCorpo(const std::string& mensagem, const std::string& inicio) {
  const size_t p = mensagem.find(Base64(inicio));
  if (p == std::string::npos) return "";
  std::string base64;
  for (size_t i = p; i < mensagem.size() && mensagem.compare(i, 4, "\r\n\r\n") != 0 && mensagem[i] != '-'; ++i)
    if (mensagem[i] != '\r' && mensagem[i] != '\n') base64 += mensagem[i];
  return QByteArray::fromBase64(QByteArray::fromStdString(base64)).toStdString();
}

TEST(Ligacoes, TheClosingReportAndTheMinimumStockGoOutByEmail) {
  fake::SmtpServer smtp;
  TCaixa caixa({{"IMP_FECHAMENTO", 0},
                {"QTD_VIAS_FECHAMENTO", 0},
                {"EMAIL_OP", "1"},
                {"ENVIA_EST", 0},
                {"EMAIL_ENDREC", "gerente@loja.com.br"}});
  caixa.Ambiente.Configura("Email", "Servidor", "127.0.0.1");
  caixa.Ambiente.Configura("Email", "Porta", std::to_string(smtp.Port()));
  caixa.Ambiente.Configura("Email", "Seguranca", "Nenhuma");
  caixa.Ambiente.Configura("Email", "Usuario", "caixa@loja.com.br");
  caixa.Ambiente.Configura("Email", "Senha", "segredo");
  Retaguarda(caixa);
  caixa.Inicia(Date() - 1 + EncodeTime(20, 0, 0, 0));
  caixa.Ambiente.Executa("update CONFIG set CAIXA_SITUACAO = 'ABERTO'");
  GravaVenda(caixa.Banco(), {"V1", Date(), EncodeTime(10, 0, 0, 0), 1, 1, 0, 0, 80, 0, 0, {{"DINHEIRO", 0, 80}}, {}});
  Ligado ligado;

  caixa.Formularios["frmCaixa_Fechamento"] = [](QDialog& f) { QTest::keyClick(&f, Qt::Key_F2); };
  caixa.RespostasKDialog["Deseja desligar o computador?"] = false;
  TfrmCaixa_Fechamento::Executar(true);

  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  const std::vector<fake::SmtpMessage> mensagens = smtp.Messages();
  ASSERT_EQ(mensagens.size(), 2u);
  for (const fake::SmtpMessage& m : mensagens) {
    EXPECT_EQ(m.AuthUser, "caixa@loja.com.br");
    ASSERT_EQ(m.Recipients.size(), 1u);
    EXPECT_NE(m.Recipients[0].find("gerente@loja.com.br"), std::string::npos);
  }
  // The closing report first, as a PDF.
  EXPECT_NE(mensagens[0].Data.find("Subject: Fechamento de Caixa"), std::string::npos);
  EXPECT_NE(mensagens[0].Data.find("Attach.pdf"), std::string::npos);
  EXPECT_NE(mensagens[0].Data.find(Base64("%PDF-1")), std::string::npos);
  EXPECT_TRUE(FileExists(caixa.Ambiente.Pasta + "Attach.pdf"));
  // Then only the product of use and consumption below its minimum.
  EXPECT_NE(mensagens[1].Data.find("Subject: Estoque Minimo Atingido"), std::string::npos);
  EXPECT_EQ(mensagens[1].Data.find("Attach.pdf"), std::string::npos);
  EXPECT_EQ(TextoDoCorpo(mensagens[1].Data, "\r\nProduto: SACOLA PLASTICA atingiu o estoque minimo, E"),
            "\r\nProduto: SACOLA PLASTICA atingiu o estoque minimo, Estoque Atual: 2\r\n")
      << mensagens[1].Data;
}

// A printout's preview that fails to export its PDF says so in the
// program's error box, as the box of the preview's own would.
TEST(Ligacoes, ThePreviewsFailureIsAnErrorBoxOfTheProgram) {
  Ligado ligado;
  std::vector<TMensagem> mensagens;
  Dialogos::DefinirRespondedores(
      [&](const TMensagem& m) {
        mensagens.push_back(m);
        return TRespostaMensagem::rmOk;
      },
      nullptr);
  ErroNaVisualizacao("Exportar PDF", "Não foi possível gravar /sem/pasta/vendas.pdf");
  Dialogos::DefinirRespondedores(nullptr, nullptr);
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0].Titulo, "Exportar PDF");
  EXPECT_EQ(mensagens[0].Texto, "Não foi possível gravar /sem/pasta/vendas.pdf");
  EXPECT_EQ(mensagens[0].Botoes, TBotoesMensagem::bmOk);
  EXPECT_EQ(mensagens[0].Icone, TIconeMensagem::imErro);
}

// The sale screen's service-order entry opens the list over the back
// office; without a sale screen, an order cannot be cancelled through a
// sale, and the cashier is told so.
TEST(Ligacoes, TheServiceOrdersOpenFromTheSaleScreensHook) {
  TCaixa caixa;
  {
    TConnection conexao;
    CriaRetaguardaFirebird(caixa.Ambiente, conexao);
    conexao.ExecSQL("insert into c000007 (codigo, nome) values ('000001', 'JOANA')");
    conexao.ExecSQL("insert into c000008 (codigo, nome) values ('000002', 'CARLOS')");
    conexao.ExecSQL("insert into c000051 (codigo, codcliente, codatendente, situacao, total) values ('000009',"
                    " '000001', '000002', 'ABERTA', 150)");
    conexao.ExecSQL("insert into c000053 (codigo, codos, servico, valor) values ('1', '000009', 'REVISAO', 150)");
  }
  caixa.Inicia(Date() + EncodeTime(7, 0, 0, 0));
  Ligado ligado;
  int linhas = -1;
  caixa.Formularios["frmOS"] = [&](QDialog& form) {
    auto& os = static_cast<TfrmOS&>(form);
    linhas = os.grid->rowCount();
    os.grid->selectRow(0);
    os.Cancelar();
    os.reject();
  };
  caixa.Ambiente.Respostas = {TRespostaMensagem::rmSim};
  EXPECT_FALSE(Ganchos.OrdemServico());
  EXPECT_EQ(linhas, 1);
  EXPECT_TRUE(caixa.Ambiente.Mostrou("Erro ao abrir o cupom fiscal"));
}

}  // namespace

namespace {

// The main window's "Relatórios" and the sale screen's Ctrl+N on a
// receipt-only till open the sales list and the receipts manager.
TEST(Ligacoes, TheSalesListAndTheReceiptsManagerOpenTheirScreens) {
  TCaixa caixa;
  caixa.Inicia(Date() + EncodeTime(8, 0, 0, 0));
  Ligado ligado;
  std::vector<std::string> telas;
  for (const char* nome : {"frmCupom_Menu", "frmNotasComprovantes"})
    caixa.Formularios[nome] = [&](QDialog& f) {
      telas.push_back(f.objectName().toStdString());
      f.reject();
    };
  Ganchos.CupomMenu();
  Ganchos.NotasComprovantes();
  EXPECT_EQ(telas, (std::vector<std::string>{"frmCupom_Menu", "frmNotasComprovantes"}));
}

}  // namespace
