// An unfinished sale survives the till's process being killed: the restart
// rebuilds the same grid and totals and the sale goes on.
#include <gtest/gtest.h>

#include <signal.h>

#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>
#include <algorithm>
#include <iostream>
#include <vector>
#include <sstream>

#include "Caixa.h"
#include "Importacoes.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "sale/venda.h"

extern char** environ;

namespace {

// The sale's lines, totals and heading as one text, to compare two runs. The restart lists
// each cancellation or discount line under its item, the running sale where
// it was given: the rows are compared in item order.
std::string Retrato(const TfrmVenda& v) {
  std::ostringstream s;
  s << "total=" << v.Venda.rTotal_Venda.ToString() << " itens=" << v.Venda.iTotal_Itens << " proximo=" << v.Venda.iItem
    << " desconto=" << v.Venda.rTotal_Desconto.ToString()
    << " rotulo=" << v.lb_total->text().toStdString() << "\n";
  std::vector<std::string> linhas;
  for (int r = 0; r < v.Venda.Itens.Tamanho(); ++r) {
    std::ostringstream l;
    const TItemVenda& i = v.Venda.Itens[r];
    l << i.Item << "|" << i.Tipo << "|";
    for (double n : {static_cast<double>(i.Codigo), i.Qtde, i.Preco.ToDouble(), i.Desconto.ToDouble(),
                     i.Total.ToDouble(), static_cast<double>(i.Cancelado)})
      l << n << "|";
    l << i.Texto;
    linhas.push_back(l.str());
  }
  std::stable_sort(linhas.begin(), linhas.end(),
                   [](const std::string& a, const std::string& b) { return a.substr(0, 3) < b.substr(0, 3); });
  for (const std::string& l : linhas) s << l << "\n";
  // The receipt's heading above the lines, its columns' titles among it
  // (its first row without the business date, the day each run starts on).
  for (int r = 0; r < v.grid_topo->rowCount(); ++r)
    s << v.grid_topo->item(r, 0)->text().toStdString().substr(r == 0 ? 10 : 0) << "\n";
  return s.str();
}

}  // namespace

// The till killed in the middle of a sale (started by the test below).
int VendaInterrompida(const char* pasta) {
  TCaixa caixa(pasta, false);
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  for (const char* texto : {"3X7891234567895", "0789100000017", "2*7890000000041", "5"}) {
    Digita(v.ed_barra, texto);
    Enter(v.ed_barra);
  }
  // Item 2 cancelled, item 3 with R$ 1,00 off.
  Tecla(v.ed_barra, Qt::Key_F5);
  Digita(v.ed_cancelar_item, "2");
  Enter(v.ed_cancelar_item);
  v.bt_cancelar_item_sim->click();
  Processa();
  Tecla(v.ed_barra, Qt::Key_F5, Qt::ControlModifier);
  Digita(v.ed_desc_acres_item, "3");
  Enter(v.ed_desc_acres_item);
  Digita(v.ed_desc_acres_item, "1");
  Enter(v.ed_desc_acres_item);
  v.bt_desc_acres_item_sim->click();
  Processa();
  std::cout << Retrato(v) << "PRONTO" << std::endl;
  // The screen lives on until the test kills it.
  QEventLoop ate_morrer;
  ate_morrer.exec();
  return 0;
}

TEST(Recuperacao, VendaMortaComSigkillVoltaIgualEContinua) {
  fake::TempDir raiz;
  const std::string pasta = raiz.Path() + "/";
  { TCaixa preparo(pasta); }

  // The till rings up the sale in a process of its own.
  TProgramaFilho filho({"--venda-interrompida", pasta});
  std::string antes;
  ASSERT_TRUE(filho.LeAte("PRONTO\n", antes)) << antes;
  ASSERT_EQ(filho.Mata(SIGKILL), -2);

  // The restart: the same grid and totals, and "Sim" goes on with the sale.
  TCaixa caixa(pasta, false);
  caixa.Respostas = {TRespostaMensagem::rmSim};
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Texto.find("Existe um cupom que não foi finalizado!\rNúmero: 000123\rData: "), 0u);
  EXPECT_NE(caixa.Mensagens[0].Texto.find("Deseja prosseguir com o seu fechamento?"), std::string::npos);
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Retrato(v), antes);
  EXPECT_EQ(v.grid_topo->rowCount(), 5);
  EXPECT_TRUE(v.ed_barra->hasFocus());

  Digita(v.ed_barra, "1");
  Enter(v.ed_barra);
  EXPECT_EQ(v.Venda.Itens[v.Venda.Itens.Tamanho() - 1].Item, "005");
  EXPECT_EQ(v.Venda.Numero, "000123");
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp where cod_cupom = '000123'").AsInteger(), 7);
}

// The unfinished sale found at the start is given up only by "Não", and
// then as F4 gives a sale up: with the supervisor's password, recorded.
TEST(Recuperacao, DesistirDaVendaRecuperadaPedeOSupervisor) {
  TCaixa caixa;
  caixa.Parametro("AUTORIZA_CAN_CUPOM", 0);
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  Digita(v.ed_barra, "1");
  Enter(v.ed_barra);
  ASSERT_TRUE(v.Venda.Aberta);
  caixa.Encerra();
  caixa.Respostas = {TRespostaMensagem::rmNao};
  caixa.Inicia();
  TfrmVenda& outra = caixa.Venda();
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Botoes, TBotoesMensagem::bmSimOuNao);
  EXPECT_TRUE(outra.Venda.Aberta);
  ASSERT_TRUE(outra.pn_senha_cancelar->isVisible());
  EXPECT_EQ(outra.lb_cancelar->text().toStdString(), "Cancelar Cupom");
  EXPECT_EQ(caixa.Valor("select count(*) from cupom").AsInteger(), 0);
  frmmodulo->Ajustes.Supervisor = 0;
  Digita(outra.ed_senha, "4321");
  Enter(outra.ed_senha);
  EXPECT_FALSE(outra.Venda.Aberta);
  EXPECT_EQ(caixa.Valor("select cancelado from cupom").AsInteger(), 1);
  EXPECT_EQ(caixa.Valor("select cod_sup_aut from cupom").AsInteger(), 1);
}

// A sale left open is taken up whatever the printer kind: with no recovery
// row it is cancelled, and the operator told, on a fiscal printer's till
// as on the others.
TEST(Recuperacao, AVendaAbertaEVistaEmTodoTipoDeImpressora) {
  for (const int tipo : {0, 1, 2}) {
    TCaixa caixa;
    caixa.Parametro("IMPRESSORA_TIPO", tipo);
    caixa.Parametro("PDV_ABERTO", "SIM");
    caixa.Inicia();
    caixa.Venda();
    ASSERT_EQ(caixa.Mensagens.size(), 1u) << tipo;
    EXPECT_EQ(caixa.Mensagens[0].Texto.find("Existe um cupom que não foi finalizado!\rNúmero: "), 0u) << tipo;
    EXPECT_NE(caixa.Mensagens[0].Texto.find("O cupom será cancelado automaticamente!"), std::string::npos) << tipo;
    EXPECT_EQ(caixa.Valor("select PDV_ABERTO from PARAMETROS").AsString(), "NAO") << tipo;
  }
}

// A sale found open at the start with its only item cancelled, gone on
// with: F3 says it is empty and what the cashier can do, until the
// cashier's next key, and opens no payment.
TEST(Recuperacao, VendaRecuperadaSemItensDizOQueFazer) {
  TCaixa caixa;
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  Digita(v.ed_barra, "1");
  Enter(v.ed_barra);
  Tecla(v.ed_barra, Qt::Key_F5);
  Digita(v.ed_cancelar_item, "1");
  Enter(v.ed_cancelar_item);
  v.bt_cancelar_item_sim->click();
  Processa();
  ASSERT_TRUE(v.Venda.Aberta);
  ASSERT_EQ(v.Venda.iTotal_Itens, 0);
  caixa.Encerra();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  caixa.Inicia();
  TfrmVenda& outra = caixa.Venda();
  ASSERT_TRUE(outra.Venda.Aberta);
  Tecla(outra.ed_barra, Qt::Key_F3);
  EXPECT_FALSE(outra.pn_fechamento->isVisible());
  EXPECT_EQ(Mensagem(outra), "CUPOM ESTÁ ZERADO! REGISTRE UM ITEM OU CANCELE A VENDA (F4).");
  Processa();
  EXPECT_EQ(Mensagem(outra), "CUPOM ESTÁ ZERADO! REGISTRE UM ITEM OU CANCELE A VENDA (F4).");
  Tecla(outra.ed_barra, Qt::Key_Shift);
  EXPECT_EQ(Mensagem(outra), "INFORME O PRODUTO...");
}
