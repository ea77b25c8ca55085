// Restaurant tables and tabs on a MariaDB back office: the list and its
// totals, the table and tab handed to the sale through the real windows,
// the table check on the receipt printer (with a failing printer), and two
// tills concluding one table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <memory>

#include "Caixa.h"
#include "app/BaseRemota.h"
#include "app/Estado.h"
#include "app/Mesa.h"
#include "app/modulo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/comanda.h"
#include "backoffice/mesas.h"
#include "backoffice/mesas_consumo.h"
#include "platform/SysUtils.h"
#include "sale/UFuncoes.h"
#include "sale/UImpressao.h"
#include "testing/TestTools.h"

namespace {

using R = TRespostaMensagem;

TLinhaMesa Linha(int codigo, const std::string& produto, const std::string& nome, double qtde, double unitario,
                 bool cancelado = false) {
  TLinhaMesa l;
  l.Codigo = codigo;
  l.CodProduto = produto;
  l.Produto = nome;
  l.Unidade = "UN";
  l.Qtde = qtde;
  l.Unitario = Currency(unitario);
  l.Total = Currency(qtde * unitario);
  l.Cancelado = cancelado;
  return l;
}

// ------------------------------------------------------------ texts

TEST(MesasTextos, TheDescriptionOfTheTableHandedToTheSale) {
  struct TCaso {
    const char* Nome;
    std::optional<TRegistroMesa> Registro;
    int Numero;
    const char* Esperado;
  };
  const std::vector<TCaso> casos = {
      {"after a check: CER -1 padded to 00-1", TRegistroMesa{HOJE, 0, "01", "-1", "123"}, 5,
       "ECF: 001 - Conferência de Mesa - CER No. 00-1 - COO No. 000123 - Mesa: 000005"},
      {"never checked", TRegistroMesa{HOJE, 0, "", "", ""}, 12,
       "ECF: 000 - Conferência de Mesa - CER No. 0000 - COO No. 000000 - Mesa: 000012"},
      {"lines without their table's row", std::nullopt, 1234567,
       "ECF: 000 - Conferência de Mesa - CER No. 0000 - COO No. 000000 - Mesa: 1234567"},
  };
  for (const TCaso& c : casos) EXPECT_EQ(DescricaoMesa(c.Registro, c.Numero), c.Esperado) << c.Nome;
}

TEST(MesasTextos, TheCheckLinesInTheirColumns) {
  TAmbiente ambiente;  // the Brazilian number formats
  const TLinhaMesa feijoada = Linha(1, "17", "FEIJOADA À MODA DA CASA COMPLETA PARA DOIS", 1.5, 1234.5);
  EXPECT_EQ(ItemConferencia(1, feijoada),
            (std::vector<std::string>{"001 0000000000017 FEIJOADA A MODA DA CASA COMPLE",
                                      "                   1,500UN  1.234,500   1.851,75"}));
  const TLinhaMesa suco = Linha(2, "3", "SUCO DE MAÇÃ", 2, 7.25, true);
  EXPECT_EQ(ItemConferencia(12, suco), (std::vector<std::string>{"012 0000000000003 ** CANCELADO ** SUCO DE MACA  ",
                                                                 "                   2,000UN      7,250      14,50"}));
  EXPECT_EQ(TotalConferencia({feijoada, suco}),
            (std::vector<std::string>{std::string(48, '-'), "                               Total:   1.851,75"}));
  // Every line cancelled: the check's total is nothing.
  EXPECT_EQ(TotalConferencia({suco}).back(), "                               Total:       0,00");
  EXPECT_EQ(CabecalhoConferencia(5, TRegistroMesa{EncodeDate(2026, 12, 12), EncodeTime(19, 45, 10, 0), "", "", ""}),
            (std::vector<std::string>{"********    AGUARDE A EMISSAO DO CUPOM *********", std::string(48, '-'),
                                      "Numero da Mesa: 5", "Abertura......: 12/12/2026 19:45:10"}));
}

// ------------------------------------------------------------ a Firebird back office

TEST(MesasFirebird, TheListAndTheConclusionOnAFirebirdBackOffice) {
  TAmbiente ambiente;
  TConnection retaguarda;
  CriaRetaguardaFirebird(ambiente, retaguarda);
  retaguarda.ExecSQL("insert into c000025 (codigo, produto, unidade) values ('000017', 'FEIJOADA', 'PR')");
  retaguarda.ExecSQL("insert into r000001 (codigo, data, hora) values (5, '2026-12-12', '19:45:10')");
  retaguarda.ExecSQL("insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado)"
                     " values (1, 5, '000017', 1.5, 10, 15, 0)");
  retaguarda.ExecSQL("insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado)"
                     " values (2, 5, '000017', 1, 10, 10, 1)");
  const std::vector<TMesaAberta> mesas = MesasAbertas(retaguarda);
  ASSERT_EQ(mesas.size(), 1u);
  EXPECT_EQ(mesas[0].Codigo, 5);
  // The cancelled line is not charged, nor counted.
  EXPECT_EQ(mesas[0].Consumo, Currency(15));
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", mesas[0].Data + mesas[0].Hora), "12/12/2026 19:45:10");
  const std::optional<TConsumoMesa> consumo = LeConsumo(retaguarda, 5, false);
  ASSERT_TRUE(consumo);
  ASSERT_EQ(consumo->Linhas.size(), 2u);
  EXPECT_EQ(ConfereConsumo(retaguarda, *consumo), TEstadoConsumo::Intacto);
  EXPECT_EQ(TomaMesa(retaguarda, *consumo), TEstadoConsumo::Intacto);
  EXPECT_EQ(TomaMesa(retaguarda, *consumo), TEstadoConsumo::JaConcluido);
  ConcluiMesa(retaguarda, *consumo);
  TQuery q(&retaguarda, "select (select count(*) from r000001) + (select count(*) from r000002),"
                        " (select max(mesa) from r000003) from rdb$database");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 0);
  EXPECT_EQ(q.Fields(1).AsInteger(), 5);
}

// A back office that keeps the lines' quantities and amounts as DECIMAL
// columns, on a Firebird or a MariaDB server: lines of 0,285 kg and 19,99,
// whose doubles lie below their decimals, are taken exactly as the columns
// hold them; a line changed by a cent after it was read leaves the table as
// it was, told changed.
class MesasDecimais : public ::testing::TestWithParam<bool> {};

TEST_P(MesasDecimais, TheLinesAreTakenAsTheirDecimalColumnsHoldThem) {
  TAmbiente ambiente;
  TConnection firebird;
  std::unique_ptr<TBancoMySQL> mariadb;
  TConnection* retaguarda = &firebird;
  if (GetParam()) {
    CriaRetaguardaFirebird(ambiente, firebird);
  } else {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    mariadb = std::make_unique<TBancoMySQL>("mesas_decimais_");
    retaguarda = &mariadb->Raiz;
    retaguarda->ExecSQL("use " + mariadb->Nome);
    CriaRetaguarda(*retaguarda);
  }
  retaguarda->ExecSQL("drop table r000002");
  retaguarda->ExecSQL(
      "create table r000002 (codigo integer not null primary key, cod_mesa integer, cod_produto varchar(6),"
      " qtde numeric(15,3), unitario numeric(15,2), total numeric(15,2), cancelado integer default 0,"
      " forma_pagamento integer default 0, impresso integer default 0, nao_aguarda integer default 0)");
  retaguarda->ExecSQL("insert into c000025 (codigo, produto, unidade) values ('000017', 'QUEIJO', 'KG')");
  auto mesa = [&](int numero, int linha) {
    TQuery q(retaguarda, "insert into r000001 (codigo, data, hora) values (:c, :d, :h)");
    q.ParamByName("c").SetInteger(numero);
    q.ParamByName("d").SetDateTime(EncodeDate(2026, 12, 12));
    q.ParamByName("h").SetDateTime(EncodeTime(19, 45, 10, 0));
    q.ExecSQL();
    retaguarda->ExecSQL("insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado)"
                        " values (" + IntToStr(linha) + ", " + IntToStr(numero) + ", '000017', 0.285, 70.14, 19.99, 0)");
    retaguarda->ExecSQL("insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado)"
                        " values (" + IntToStr(linha + 1) + ", " + IntToStr(numero) + ", '000017', 1.005, 1.29, 1.30, 1)");
    return *LeConsumo(*retaguarda, numero, false);
  };
  const TConsumoMesa cinco = mesa(5, 1);
  ASSERT_EQ(cinco.Linhas.size(), 2u);
  EXPECT_DOUBLE_EQ(cinco.Linhas[0].Qtde, 0.285);
  EXPECT_EQ(cinco.Linhas[0].Total, Currency::FromString("19.99"));
  EXPECT_EQ(ConfereConsumo(*retaguarda, cinco), TEstadoConsumo::Intacto);
  EXPECT_EQ(TomaMesa(*retaguarda, cinco), TEstadoConsumo::Intacto);
  TQuery q(retaguarda, "select count(*) from r000002 where cod_mesa = 5");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 0);

  const TConsumoMesa sete = mesa(7, 3);
  retaguarda->ExecSQL("update r000002 set total = 19.98 where codigo = 3");
  EXPECT_EQ(TomaMesa(*retaguarda, sete), TEstadoConsumo::Alterado);
  q.SetSQL("select count(*) from r000002 where cod_mesa = 7");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 2);
}

INSTANTIATE_TEST_SUITE_P(Bancos, MesasDecimais, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Firebird" : "MariaDB");
                         });

// ------------------------------------------------------------ the back office

// A till logged in whose back office is a MariaDB database of its own with
// the restaurant's tables, five products and three open tables: 5 (two
// lines, one cancelled), 7 (every line cancelled) and 9 (opened, nothing
// ordered yet), and lines of tab 1234.
class Mesas : public ::testing::Test {
public:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("mesas_");
    caixa = std::make_unique<TCaixa>(
        std::map<std::string, Variant>{{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco->Nome}});
    banco->Configura(caixa->Ambiente);
    caixa->Inicia(HOJE + EncodeTime(7, 0, 0, 0));
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    CriaRetaguarda(frmmodulo->Conexao_server);
    Produto("000017", "FEIJOADA À MODA DA CASA", "PR", "000", 18, "7891234567895");
    Produto("000003", "SUCO DE MAÇÃ", "CP", "060", 0, "");
    Produto("000021", "PUDIM D'AVÓ", "UN", "040", 0, "");
    Produto("000022", "ÁGUA MINERAL", "UN", "060", 0, "");
    Mesa(5, EncodeTime(19, 45, 10, 0));
    Mesa(7, EncodeTime(20, 1, 0, 0));
    Mesa(9, EncodeTime(20, 30, 0, 0));
    Mesa(1234, EncodeTime(21, 0, 0, 0));
    ConsumoLinha(1, 5, "000017", 1.5, 1234.5, 0, 2);
    ConsumoLinha(2, 5, "000003", 2, 7.25, 1, 3);
    ConsumoLinha(3, 7, "000021", 1, 12, 1);
    ConsumoLinha(4, 7, "000022", 3, 4, 1);
    ConsumoLinha(5, 1234, "000022", 2, 4);
  }

  void TearDown() override {
    frmmodulo->Ajustes.Impressora.Tipo = SemImpressora;
    GanchosCaixa = {};
    sGNF.clear();
    sGRG.clear();
    sCER.clear();
    sMsg.clear();
  }

  void Executa(const std::string& sql, const std::map<std::string, Variant>& parametros = {}) {
    TQuery q(&frmmodulo->Conexao_server, sql);
    for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
    q.ExecSQL();
  }
  void Produto(const std::string& codigo, const std::string& nome, const std::string& unidade, const std::string& cst,
               double aliquota, const std::string& barra) {
    Executa("insert into c000025 (codigo, produto, unidade, cst, aliquota, codbarra) values (:c, :p, :u, :cst, :a, :b)",
            {{"c", codigo}, {"p", nome}, {"u", unidade}, {"cst", cst}, {"a", aliquota}, {"b", barra}});
  }
  void Mesa(int codigo, TDateTime hora) {
    Executa("insert into r000001 (codigo, data, hora) values (:c, :d, :h)",
            {{"c", codigo}, {"d", Variant::FromDateTime(HOJE)}, {"h", Variant::FromDateTime(hora)}});
  }
  void ConsumoLinha(int codigo, int mesa, const std::string& produto, double qtde, double unitario, int cancelado = 0,
                    int forma = 0) {
    Executa("insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado, forma_pagamento)"
            " values (:c, :m, :p, :q, :u, :t, :x, :f)",
            {{"c", codigo}, {"m", mesa}, {"p", produto}, {"q", qtde}, {"u", unitario}, {"t", qtde * unitario},
             {"x", cancelado}, {"f", forma}});
  }
  // Table 5 as SetUp made it (its row, a line and a cancelled one), read
  // for the sale.
  std::optional<TConsumoMesa> Mesa5() {
    Executa("delete from r000002 where cod_mesa = 5");
    Executa("delete from r000001 where codigo = 5");
    Mesa(5, EncodeTime(19, 45, 10, 0));
    ConsumoLinha(1, 5, "000017", 1.5, 1234.5, 0, 2);
    ConsumoLinha(2, 5, "000003", 2, 7.25, 1, 3);
    return LeConsumo(frmmodulo->Conexao_server, 5, false);
  }
  int Conta(const std::string& sql) { return static_cast<int>(Valor(sql).AsInteger()); }
  Variant Valor(const std::string& sql) {
    TQuery q(&frmmodulo->Conexao_server, sql);
    q.Open();
    return q.Fields(0).Value();
  }
  // Every row of the restaurant's tables, as text, for before-and-after.
  std::string Retaguarda() {
    std::string texto;
    for (const char* sql : {"select * from r000001 order by codigo", "select * from r000002 order by codigo",
                            "select * from r000003 order by mesa"}) {
      TQuery q(&frmmodulo->Conexao_server, sql);
      for (q.Open(); !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i) texto += q.Fields(i).AsString() + "|";
        texto += "\n";
      }
    }
    return texto;
  }
  // The list as the cashier sees it: the texts of each row.
  static std::vector<std::vector<std::string>> Grade(const TfrmMesas& tela) {
    std::vector<std::vector<std::string>> linhas;
    for (int r = 0; r < tela.grid->rowCount(); ++r) {
      linhas.emplace_back();
      for (int c = 0; c < tela.grid->columnCount(); ++c) linhas.back().push_back(tela.grid->item(r, c)->text().toStdString());
    }
    return linhas;
  }
  // The list shown and refreshed once.
  std::unique_ptr<TfrmMesas> Lista() {
    auto tela = std::make_unique<TfrmMesas>();
    tela->Atualiza();
    return tela;
  }
  // The receipt printer: a file, printed by the sale's own routines.
  std::string Impressora() {
    const std::string arquivo = caixa->Ambiente.Pasta + "impressora.txt";
    frmmodulo->Ajustes.Impressora.Porta = arquivo;
    frmmodulo->Ajustes.Impressora.Tipo = NaoFiscal;
    GanchosCaixa.Imp_Abre_Gerencial = [](const std::string& porta, const std::string& titulo) {
      return Imp_Abre_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta}, titulo);
    };
    GanchosCaixa.Imp_Usa_Gerencial = [](const std::string& porta, const std::string& linha) {
      return Imp_Usa_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta}, linha);
    };
    GanchosCaixa.Imp_Fecha_Gerencial = [](const std::string& porta) {
      return Imp_Fecha_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta});
    };
    return arquivo;
  }
  // The document sequence of the till at `numero`: the next one follows it.
  void Sequencia(int numero) {
    caixa->Ambiente.Executa("delete from SEQUENCIA");
    caixa->Ambiente.Executa("insert into SEQUENCIA (NUMERO) values (:n)", {{"n", IntToStr(numero)}});
  }

  std::unique_ptr<TBancoMySQL> banco;
  std::unique_ptr<TCaixa> caixa;
};

TEST_F(Mesas, TheListShowsEachTableWithLinesAndItsWholeConsumption) {
  auto tela = Lista();
  const std::string data = DateToStr(HOJE);
  // Table 9 has nothing yet; cancelled lines are left out of the sum, as
  // the check and the sale leave them out; a table whose every line was
  // cancelled is listed with nothing to charge.
  EXPECT_EQ(Grade(*tela), (std::vector<std::vector<std::string>>{{"5", data, "19:45:10", "1.851,75"},
                                                                 {"7", data, "20:01:00", "0,00"},
                                                                 {"1234", data, "21:00:00", "8,00"}}));
  EXPECT_EQ(tela->grid->currentRow(), 0);
  EXPECT_EQ(tela->grid->horizontalHeaderItem(3)->text().toStdString(), "Consumo");
  EXPECT_FALSE(tela->bt_cancelar->isEnabled());
  EXPECT_EQ(tela->lbConferencia->text().toStdString(), "F5 - Conferência de Mesa");
  EXPECT_TRUE(tela->tmr_atualiza->isActive());
  EXPECT_EQ(tela->tmr_atualiza->interval(), 1000);

  // The selection stays on its row as the list is refreshed with a new table.
  tela->grid->selectRow(1);
  Mesa(6, EncodeTime(22, 0, 0, 0));
  ConsumoLinha(6, 6, "000022", 1, 4);
  tela->Atualiza();
  EXPECT_EQ(tela->grid->rowCount(), 4);
  EXPECT_EQ(tela->grid->currentRow(), 1);
  EXPECT_EQ(tela->grid->item(1, 0)->text().toStdString(), "6");
  EXPECT_TRUE(caixa->Ambiente.Mensagens.empty());
}

TEST_F(Mesas, F2HandsTheTableToTheSaleAfterTheCashierConfirms) {
  auto tela = Lista();
  caixa->Ambiente.Respostas = {R::rmNao};
  QTest::keyClick(tela->grid, Qt::Key_F2);
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Texto, "Confirma a impressão do cupom para esta mesa?");
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Titulo, "Atenção");
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Botoes, TBotoesMensagem::bmSimNao);
  EXPECT_FALSE(tela->Resultado());

  caixa->Ambiente.Respostas = {R::rmSim};
  QTest::keyClick(tela->grid, Qt::Key_F2);
  ASSERT_TRUE(tela->Resultado());
  const TConsumoMesa& consumo = *tela->Resultado();
  EXPECT_FALSE(consumo.Comanda);
  EXPECT_EQ(consumo.Numero, 5);
  EXPECT_EQ(consumo.Descricao, "ECF: 000 - Conferência de Mesa - CER No. 0000 - COO No. 000000 - Mesa: 000005");
  ASSERT_EQ(consumo.Linhas.size(), 2u);
  const TLinhaMesa& l = consumo.Linhas[0];
  EXPECT_EQ(l.Codigo, 1);
  EXPECT_EQ(l.CodProduto, "000017");
  EXPECT_EQ(l.Produto, "FEIJOADA À MODA DA CASA");
  EXPECT_EQ(l.Unidade, "PR");
  EXPECT_EQ(l.Cst, "000");
  EXPECT_DOUBLE_EQ(l.Aliquota, 18);
  EXPECT_EQ(l.CodBarra, "7891234567895");
  EXPECT_DOUBLE_EQ(l.Qtde, 1.5);
  EXPECT_EQ(l.Unitario, Currency::FromString("1234.5"));
  EXPECT_EQ(l.Total, Currency::FromString("1851.75"));
  EXPECT_FALSE(l.Cancelado);
  EXPECT_EQ(l.FormaPagamento, 2);
  EXPECT_TRUE(consumo.Linhas[1].Cancelado);
  EXPECT_EQ(consumo.Linhas[1].FormaPagamento, 3);
  // Handing over changes nothing on the back office.
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), 2);
}

TEST_F(Mesas, ATableWhoseLinesAreAllCancelledIsConcludedWithItsLines) {
  auto tela = Lista();
  tela->grid->selectRow(1);
  caixa->Ambiente.Respostas = {R::rmSim};
  tela->Concluir();
  ASSERT_TRUE(tela->Resultado());
  EXPECT_EQ(tela->Resultado()->Numero, 7);
  ASSERT_EQ(tela->Resultado()->Linhas.size(), 2u);
  for (const TLinhaMesa& l : tela->Resultado()->Linhas) EXPECT_TRUE(l.Cancelado) << l.Produto;
  // Sold as nothing, the table is concluded all the same and freed.
  EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *tela->Resultado()), TEstadoConsumo::Intacto);
  ConcluiMesa(frmmodulo->Conexao_server, *tela->Resultado());
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 7"), 0);
  EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 7"), 0);
  EXPECT_EQ(Conta("select count(*) from r000003 where mesa = 7"), 1);
}

TEST_F(Mesas, NothingToConcludeSaysSoAndHandsNothing) {
  {
    // An empty list: F2 and F5 do nothing.
    Executa("delete from r000002");
    auto tela = Lista();
    tela->Concluir();
    tela->Conferencia();
    EXPECT_FALSE(tela->Resultado());
    EXPECT_TRUE(caixa->Ambiente.Mensagens.empty());
  }
  ConsumoLinha(1, 5, "000017", 1, 10);
  auto tela = Lista();
  // No row selected.
  tela->grid->setCurrentCell(-1, -1);
  tela->Concluir();
  tela->Conferencia();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 2u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Texto, "Favor selecionar uma mesa");
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Icone, TIconeMensagem::imAviso);
  EXPECT_EQ(caixa->Ambiente.Mensagens[1].Texto, "Favor selecionar uma Mesa!");
  // Concluded at another till after the list was read: the second till is told.
  tela->grid->selectRow(0);
  Executa("delete from r000002 where cod_mesa = 5");
  Executa("delete from r000001 where codigo = 5");
  tela->Concluir();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 3u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[2].Texto, "Não tem itens lançados para esta Mesa!");
  EXPECT_EQ(caixa->Ambiente.Mensagens[2].Titulo, "Atenção!");
  EXPECT_EQ(caixa->Ambiente.Mensagens[2].Icone, TIconeMensagem::imErro);
  EXPECT_FALSE(tela->Resultado());
}

TEST_F(Mesas, ATablePaidOnOrderingIsConcludedWithoutAQuestion) {
  caixa->Formularios["frmMesas"] = [](QDialog& f) { static_cast<TfrmMesas&>(f).Atualiza(); };
  const std::optional<TConsumoMesa> consumo = TfrmMesas::Executar("7");
  ASSERT_TRUE(consumo);
  EXPECT_EQ(consumo->Numero, 7);
  EXPECT_EQ(consumo->Linhas.size(), 2u);
  EXPECT_TRUE(caixa->Ambiente.Mensagens.empty());
  // A table that is not listed (nothing ordered, or gone): nothing, and the
  // window does not wait for anybody.
  for (const char* mesa : {"9", "42", "05"}) {
    bool fechou = false;
    caixa->Formularios["frmMesas"] = [&fechou](QDialog& f) {
      static_cast<TfrmMesas&>(f).Atualiza();
      fechou = !f.isVisible();
    };
    EXPECT_FALSE(TfrmMesas::Executar(mesa)) << mesa;
    EXPECT_TRUE(fechou) << mesa;
  }
  // Listed, then its lines taken away (concluded at another till, its row
  // going next or left behind) before they are read: nothing to charge,
  // and nobody asked.
  for (const char* mesa : {"5", "7"}) {
    auto tela = Lista();
    Executa("delete from r000002 where cod_mesa = :m", {{"m", mesa}});
    if (std::string(mesa) == "5") Executa("delete from r000001 where codigo = 5");
    tela->mesa_consumida = mesa;
    tela->Concluir();
    EXPECT_FALSE(tela->Resultado()) << mesa;
  }
  EXPECT_TRUE(caixa->Ambiente.Mensagens.empty());
}

TEST_F(Mesas, TheFirstRefreshOnTheScreenConcludesTheTablePaidOnOrdering) {
  // Nobody drives the window: its own refresh, when shown, concludes table 5.
  caixa->Formularios.erase("frmMesas");
  caixa->Ambiente.Formulario = nullptr;
  Dialogos::DefinirRespondedores(
      [this](const TMensagem& m) {
        caixa->Ambiente.Mensagens.push_back(m);
        return TRespostaMensagem::rmNao;
      },
      nullptr);
  QTimer guarda;  // a window left open fails the test instead of hanging it
  guarda.setSingleShot(true);
  bool aberta = false;
  QObject::connect(&guarda, &QTimer::timeout, [&aberta] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      aberta = true;
      static_cast<QDialog*>(w)->reject();
    }
  });
  guarda.start(10000);
  const std::optional<TConsumoMesa> consumo = TfrmMesas::Executar("5");
  EXPECT_FALSE(aberta);
  ASSERT_TRUE(consumo);
  EXPECT_EQ(consumo->Numero, 5);
  EXPECT_TRUE(caixa->Ambiente.Mensagens.empty());
}

// ------------------------------------------------------------ the table check

TEST_F(Mesas, TheTableCheckOnTheReceiptPrinterThenTheTableInTheSale) {
  const std::string impressora = Impressora();
  Sequencia(122);
  caixa->Ambiente.Executa("update SEQUENCIA set GERENCIAL = 7");
  std::vector<std::string> ultimos;
  GanchosCaixa.UltimoDocumento = [&ultimos](const std::string& numero) { ultimos.push_back(numero); };
  auto tela = Lista();
  QTest::keyClick(tela->grid, Qt::Key_F5);
  EXPECT_TRUE(caixa->Ambiente.Mensagens.empty());

  const std::string saida = LeArquivoImpressora(impressora);
  const std::vector<std::string> esperadas = {
      // The printer's code page has no Ê.
      "               CONFERENCIA DE MESA",
      "********    AGUARDE A EMISSAO DO CUPOM *********",
      std::string(48, '-'),
      "Numero da Mesa: 5",
      "Abertura......: " + DateToStr(HOJE) + " 19:45:10",
      std::string(48, '-'),
      "Item Codigo        Descricao",
      "                    Qtde Un.  Vl.Unit    Vl.Item",
      std::string(48, '-'),
      "001 0000000000017 FEIJOADA A MODA DA CASA       ",
      "                   1,500PR  1.234,500   1.851,75",
      "002 0000000000003 ** CANCELADO ** SUCO DE MACA  ",
      "                   2,000CP      7,250      14,50",
      std::string(48, '-'),
      "                               Total:   1.851,75",
      "*******   AGUARDE A EMISSAO DO CUPOM ********",
  };
  size_t depois = 0;
  for (const std::string& linha : esperadas) {
    const size_t achada = saida.find(linha, depois);
    ASSERT_NE(achada, std::string::npos) << "\"" << linha << "\" em\n" << saida;
    depois = achada + linha.size();
  }
  // Two numbers from the document sequence: the check's and the report's;
  // a till's column GERENCIAL is left as it was. The check's is the till's
  // last document's.
  EXPECT_EQ(ultimos, std::vector<std::string>{"123"});
  EXPECT_EQ(sGNF, "124");
  EXPECT_EQ(sGRG, "124");
  EXPECT_EQ(sCER, "-1");
  EXPECT_EQ(Valor("select concat(ecf, '|', cer, '|', coo) from r000001 where codigo = 5").AsString(), "01|-1|123");
  EXPECT_EQ(caixa->Ambiente.Valor("select NUMERO from SEQUENCIA").AsString(), "124");
  EXPECT_EQ(caixa->Ambiente.Valor("select GERENCIAL from SEQUENCIA").AsInteger(), 7);

  caixa->Ambiente.Respostas = {R::rmSim};
  tela->grid->selectRow(0);
  tela->Concluir();
  ASSERT_TRUE(tela->Resultado());
  EXPECT_EQ(tela->Resultado()->Descricao,
            "ECF: 001 - Conferência de Mesa - CER No. 00-1 - COO No. 000123 - Mesa: 000005");
}

TEST_F(Mesas, TheCheckOfATableWhoseLinesAreAllCancelledTotalsNothing) {
  const std::string impressora = Impressora();
  auto tela = Lista();
  tela->grid->selectRow(1);
  tela->Conferencia();
  const std::string saida = LeArquivoImpressora(impressora);
  EXPECT_NE(saida.find("001 0000000000021 ** CANCELADO ** PUDIM D'AVO   "), std::string::npos) << saida;
  EXPECT_NE(saida.find("                               Total:       0,00"), std::string::npos) << saida;
}

TEST_F(Mesas, APrinterThatFailsIsAskedAboutAndTheGroupPrintedAgain) {
  const std::string impressora = Impressora();
  Sequencia(122);
  // The second item's first line fails once: the printer ran out of paper.
  int falhas = 0;
  GanchosCaixa.Imp_Usa_Gerencial = [&falhas](const std::string& porta, const std::string& linha) {
    if (linha.starts_with("002 ") && falhas++ == 0) throw EInOutError("Impressora sem papel");
    return Imp_Usa_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta}, linha);
  };
  auto tela = Lista();
  caixa->Ambiente.Respostas = {R::rmSim};
  tela->Conferencia();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Texto,
            "Erro no ECF!\rMensagem: Impressora sem papel\rDeseja tentar outra vez?");
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Titulo, "Erro");
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Botoes, TBotoesMensagem::bmSimNao);
  const std::string saida = LeArquivoImpressora(impressora);
  // The item printed once, after the failure, and the check closed and recorded.
  const size_t item = saida.find("002 0000000000003");
  ASSERT_NE(item, std::string::npos) << saida;
  EXPECT_EQ(saida.find("002 0000000000003", item + 1), std::string::npos) << saida;
  EXPECT_NE(saida.find("Total:   1.851,75"), std::string::npos) << saida;
  EXPECT_EQ(Valor("select coo from r000001 where codigo = 5").AsString(), "123");

  // Given up: the rest of the items is left out; the closing line is still
  // printed, and the report closed and recorded.
  std::filesystem::remove(impressora);
  Sequencia(200);
  falhas = 0;
  caixa->Ambiente.Mensagens.clear();
  caixa->Ambiente.Respostas = {R::rmNao};
  tela->Conferencia();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 1u);
  const std::string desistiu = LeArquivoImpressora(impressora);
  EXPECT_EQ(desistiu.find("002 0000000000003"), std::string::npos) << desistiu;
  EXPECT_EQ(desistiu.find("Total:"), std::string::npos) << desistiu;
  EXPECT_NE(desistiu.find("*******   AGUARDE A EMISSAO DO CUPOM ********"), std::string::npos) << desistiu;
  EXPECT_EQ(Valor("select coo from r000001 where codigo = 5").AsString(), "201");
}

TEST_F(Mesas, APrinterThatCannotOpenTheReportIsAskedAboutUntilGivenUp) {
  Impressora();
  frmmodulo->Ajustes.Impressora.Porta = caixa->Ambiente.Pasta + "sem/pasta/impressora.txt";
  const std::string antes = Retaguarda();
  auto tela = Lista();
  caixa->Ambiente.Respostas = {R::rmSim, R::rmNao};
  tela->Conferencia();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 2u);
  for (const TMensagem& m : caixa->Ambiente.Mensagens) EXPECT_TRUE(m.Texto.starts_with("Erro no ECF!\rMensagem: ")) << m.Texto;
  EXPECT_EQ(Retaguarda(), antes);
  EXPECT_TRUE(tela->tmr_atualiza->isActive());
}

// ------------------------------------------------------------ the tab

TEST_F(Mesas, TheTabDialogHandsTheTabTypedToTheSale) {
  TFComanda tela;
  tela.show();
  EXPECT_EQ(tela.windowTitle().toStdString(), "Comanda/Mesa");
  // 0: Enter does nothing.
  tela.ed_comanda->setValue(0);
  QTest::keyClick(tela.ed_comanda, Qt::Key_Return);
  EXPECT_TRUE(caixa->Ambiente.Mensagens.empty());
  EXPECT_FALSE(tela.Resultado());
  // Below 0.
  tela.ed_comanda->setValue(-3);
  QTest::keyClick(tela.ed_comanda, Qt::Key_Return);
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Texto, "Favor digitar o numero da comanda");
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Icone, TIconeMensagem::imAviso);
  // A tab nobody opened.
  tela.ed_comanda->setValue(77);
  QTest::keyClick(tela.ed_comanda, Qt::Key_Return);
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 2u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[1].Texto, "Não tem itens lançados para esta comanda!");
  EXPECT_EQ(caixa->Ambiente.Mensagens[1].Titulo, "Atenção!");
  EXPECT_EQ(caixa->Ambiente.Mensagens[1].Botoes, TBotoesMensagem::bmOk);
  EXPECT_FALSE(tela.Resultado());
  // What is typed next replaces the number refused; shown with its
  // thousands separator, tab 1234 is tab 1234.
  QTest::keyClicks(tela.ed_comanda, "1234");
  caixa->Ambiente.Respostas = {R::rmSim};
  QTest::keyClick(tela.ed_comanda, Qt::Key_Return);
  EXPECT_EQ(tela.ed_comanda->text().toStdString(), "1.234");
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 3u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[2].Texto, "Confirma a impressão do cupom para esta comanda?");
  ASSERT_TRUE(tela.Resultado());
  EXPECT_TRUE(tela.Resultado()->Comanda);
  EXPECT_EQ(tela.Resultado()->Numero, 1234);
  EXPECT_EQ(tela.Resultado()->Descricao,
            "ECF: 000 - Conferência de Mesa - CER No. 0000 - COO No. 000000 - Mesa: 001234");
  ASSERT_EQ(tela.Resultado()->Linhas.size(), 1u);
  EXPECT_EQ(tela.Resultado()->Linhas[0].Produto, "ÁGUA MINERAL");
}

TEST_F(Mesas, ATabOpenedWithNothingOrderedIsHandedOverEmpty) {
  TFComanda tela;
  tela.ed_comanda->setValue(9);
  caixa->Ambiente.Respostas = {R::rmSim};
  tela.Concluir();
  ASSERT_TRUE(tela.Resultado());
  EXPECT_TRUE(tela.Resultado()->Linhas.empty());
  // Concluded, its row goes.
  EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *tela.Resultado()), TEstadoConsumo::Intacto);
  EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 9"), 0);
  EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *tela.Resultado()), TEstadoConsumo::JaConcluido);
}

// ------------------------------------------------------------ two tills, one table

TEST_F(Mesas, TwoTillsOnOneTableSellItOnce) {
  // Till B on its own connection to the same back office.
  TConnection outro;
  outro.Open(frmmodulo->Conexao_server.Params());
  const std::optional<TConsumoMesa> a = LeConsumo(frmmodulo->Conexao_server, 5, false);
  const std::optional<TConsumoMesa> b = LeConsumo(outro, 5, false);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(ConfereConsumo(frmmodulo->Conexao_server, *a), TEstadoConsumo::Intacto);
  EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *a), TEstadoConsumo::Intacto);
  ConcluiMesa(frmmodulo->Conexao_server, *a);
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), 0);
  EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 5"), 0);
  EXPECT_EQ(Conta("select count(*) from r000003 where mesa = 5"), 1);

  // B is told before its document, and again if it tries to conclude.
  const std::string antes = Retaguarda();
  EXPECT_EQ(ConfereConsumo(outro, *b), TEstadoConsumo::JaConcluido);
  EXPECT_EQ(TomaMesa(outro, *b), TEstadoConsumo::JaConcluido);
  EXPECT_EQ(AvisoConsumo(*b, TEstadoConsumo::JaConcluido), "A mesa 5 já foi concluída em outro caixa.");
  EXPECT_EQ(Retaguarda(), antes);

  // The waiter opens table 5 again with a new order: B's old hand-over
  // takes none of it.
  Mesa(5, EncodeTime(23, 0, 0, 0));
  ConsumoLinha(10, 5, "000022", 1, 4);
  EXPECT_EQ(TomaMesa(outro, *b), TEstadoConsumo::JaConcluido);
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), 1);
}

// ------------------------------------------------------------ two tills, two tables

// A busy restaurant: 300 more tables, two lines each, so that any search of
// the lines by table reaches other tables' rows.
void MuitasMesas(Mesas& m) {
  m.Executa("insert into r000001 (codigo, data, hora) select seq, curdate(), curtime() from seq_100_to_399");
  m.Executa("insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total) select 1000 + 2 * seq, seq,"
            " '000022', 1, 4, 4 from seq_100_to_399");
  m.Executa("insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total) select 1001 + 2 * seq, seq,"
            " '000021', 1, 12, 12 from seq_100_to_399");
}

using fake::Segundos;

// While till B is taking table 250 (its lines deleted, not yet committed),
// till A takes table 5 at once: neither waits for the other, and both end
// with their own table taken.
TEST_F(Mesas, TwoTillsTakingTwoTablesAtOnceNeverWaitForEachOther) {
  MuitasMesas(*this);
  caixa->Ambiente.Configura("Retaguarda", "EsperaBloqueio", "1");
  frmmodulo->ConectaRetaguarda();
  TConnection b;
  b.Open(frmmodulo->Conexao_server.Params());
  const std::optional<TConsumoMesa> mesa5 = LeConsumo(frmmodulo->Conexao_server, 5, false);
  const std::optional<TConsumoMesa> mesa250 = LeConsumo(b, 250, false);
  ASSERT_TRUE(mesa5 && mesa250);
  b.StartTransaction();
  TQuery linhas(&b, "delete from r000002 where codigo in (1500, 1501)");
  ASSERT_EQ(linhas.ExecSQL(), 2);
  TEstadoConsumo estado = TEstadoConsumo::Alterado;
  EXPECT_LT(Segundos([&] { estado = TomaMesa(frmmodulo->Conexao_server, *mesa5); }), 0.5);
  EXPECT_EQ(estado, TEstadoConsumo::Intacto);
  b.Rollback();
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), 0);
  EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 5"), 0);
  // And the other way round.
  frmmodulo->Conexao_server.StartTransaction();
  TQuery outra(&frmmodulo->Conexao_server, "delete from r000002 where codigo in (1300, 1301)");
  ASSERT_EQ(outra.ExecSQL(), 2);
  EXPECT_LT(Segundos([&] { estado = TomaMesa(b, *mesa250); }), 0.5);
  EXPECT_EQ(estado, TEstadoConsumo::Intacto);
  frmmodulo->Conexao_server.Rollback();
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 250"), 0);
  EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 250"), 0);
  EXPECT_EQ(Conta("select count(*) from r000002"), 600 + 5 - 4);
}

// A waiter's terminal holds a line of the table (its own change not yet
// committed): the till tries once more by itself and takes the table when
// the terminal lets go; when it does not, the till says that another till
// or terminal is using the table, and nothing of the table was taken.
TEST_F(Mesas, ATableWhoseLinesAreHeldIsTriedOnceMoreThenToldAsInUse) {
  caixa->Ambiente.Configura("Retaguarda", "EsperaBloqueio", "1");
  frmmodulo->ConectaRetaguarda();
  TConnection garcom;
  garcom.Open(frmmodulo->Conexao_server.Params());
  const std::string log = caixa->Ambiente.Pasta + "logPDV.txt";
  for (const bool solta : {true, false}) {
    SCOPED_TRACE(solta ? "the terminal lets go" : "the terminal holds on");
    const std::optional<TConsumoMesa> consumo = Mesa5();
    ASSERT_TRUE(consumo);
    DeleteFile(log);
    garcom.StartTransaction();
    TQuery linha(&garcom, "update r000002 set impresso = 1 where codigo = 1");
    linha.ExecSQL();
    // The terminal lets go once the till's first attempt gave up.
    std::string falha;
    std::thread terminal([&] {
      if (!solta) return;
      falha = fake::FalhaDaEspera(
          [&] { return FileExists(log) && LeArquivoTexto(log).find("Mesa 5 tomada outra vez") != std::string::npos; },
          "a segunda tentativa do caixa, no log");
      garcom.Commit();
    });
    try {
      EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *consumo), TEstadoConsumo::Intacto);
      EXPECT_TRUE(solta);
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(solta) << e.what();
      EXPECT_EQ(e.Failure, TDbFailure::dfLocked);
      EXPECT_EQ(MotivoRetaguarda(e, "a mesa 5"), "Outro caixa ou terminal está usando a mesa 5");
      EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), 2);
      garcom.Rollback();
    }
    terminal.join();
    EXPECT_EQ(falha, "");
    EXPECT_NE(LeArquivoTexto(log).find("Mesa 5 tomada outra vez"), std::string::npos);
    EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), solta ? 0 : 2);
  }
}

// A table taken for a sale that did not happen is put back as it was read:
// its row, its lines with their payment form, kitchen and waiting marks; a
// line ordered meanwhile stays, and nothing is put back twice.
TEST_F(Mesas, ATableTakenAndGivenBackIsAsItWasRead) {
  Executa("update r000001 set ecf = '01', cer = '7', coo = '000123' where codigo = 5");
  Executa("update r000002 set impresso = 1, nao_aguarda = 1, forma_pagamento = 2 where codigo = 1");
  const std::string antes = Retaguarda();
  const std::optional<TConsumoMesa> consumo = LeConsumo(frmmodulo->Conexao_server, 5, false);
  ASSERT_TRUE(consumo && consumo->Registro);
  ASSERT_EQ(TomaMesa(frmmodulo->Conexao_server, *consumo), TEstadoConsumo::Intacto);
  ASSERT_EQ(Conta("select count(*) from r000001 where codigo = 5"), 0);
  DevolveMesa(frmmodulo->Conexao_server, *consumo);
  EXPECT_EQ(Retaguarda(), antes);
  DevolveMesa(frmmodulo->Conexao_server, *consumo);
  EXPECT_EQ(Retaguarda(), antes);
  // Taken again, and the waiter opens the table with a new order meanwhile.
  ASSERT_EQ(TomaMesa(frmmodulo->Conexao_server, *consumo), TEstadoConsumo::Intacto);
  Mesa(5, EncodeTime(23, 0, 0, 0));
  ConsumoLinha(10, 5, "000022", 1, 4);
  DevolveMesa(frmmodulo->Conexao_server, *consumo);
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), 3);
  EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 5"), 1);
}

TEST_F(Mesas, WhatTheWaiterDoesMeanwhileIsNeverLost) {
  struct TCaso {
    const char* Nome;
    std::function<void(Mesas&)> Garcom;
    TEstadoConsumo Estado;
    int LinhasDepois;  // r000002 of table 5 after it was taken and concluded
    bool Livre;        // its row deleted and recorded in r000003
  };
  const std::vector<TCaso> casos = {
      {"nothing", [](Mesas&) {}, TEstadoConsumo::Intacto, 0, true},
      {"a new order: only the lines sold go, the table stays open",
       [](Mesas& m) { m.ConsumoLinha(11, 5, "000021", 1, 12); }, TEstadoConsumo::Intacto, 1, false},
      {"a line cancelled", [](Mesas& m) { m.Executa("update r000002 set cancelado = 1 where codigo = 1"); },
       TEstadoConsumo::Alterado, 2, false},
      {"a quantity changed", [](Mesas& m) { m.Executa("update r000002 set qtde = 2, total = 2469 where codigo = 1"); },
       TEstadoConsumo::Alterado, 2, false},
      {"a line taken away", [](Mesas& m) { m.Executa("delete from r000002 where codigo = 2"); },
       TEstadoConsumo::Alterado, 1, false},
  };
  for (const TCaso& c : casos) {
    Executa("delete from r000003");
    const std::optional<TConsumoMesa> consumo = Mesa5();
    ASSERT_TRUE(consumo);
    c.Garcom(*this);
    EXPECT_EQ(ConfereConsumo(frmmodulo->Conexao_server, *consumo), c.Estado) << c.Nome;
    EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *consumo), c.Estado) << c.Nome;
    if (c.Estado == TEstadoConsumo::Intacto) ConcluiMesa(frmmodulo->Conexao_server, *consumo);
    EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), c.LinhasDepois) << c.Nome;
    EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 5"), c.Livre ? 0 : 1) << c.Nome;
    EXPECT_EQ(Conta("select count(*) from r000003 where mesa = 5"), c.Livre ? 1 : 0) << c.Nome;
  }
  TConsumoMesa comanda{true, 1234, "", {}, std::nullopt};
  EXPECT_EQ(AvisoConsumo(comanda, TEstadoConsumo::Alterado),
            "O consumo da comanda 1234 foi alterado em outro terminal. Conclua a comanda outra vez.");
}

// A waiter orders for table 5 while a till's claim is under way (after it
// counted no line left, before its commit): the new line stays on an open
// table, its row back as it was read and listed with the line's total; the
// sale's conclusion records nothing as freed, and the next claim takes
// the line and frees the table.
TEST_F(Mesas, AWaitersLineOrderedDuringTheClaimStaysOnAnOpenTable) {
  Executa("update r000001 set ecf = '01', cer = '7', coo = '000123' where codigo = 5");
  const std::optional<TConsumoMesa> consumo = LeConsumo(frmmodulo->Conexao_server, 5, false);
  ASSERT_TRUE(consumo && consumo->Registro);
  TConnection garcom;
  garcom.Open(frmmodulo->Conexao_server.Params());
  EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *consumo,
                     [&](TCommitEmCurso&) {
                       TQuery q(&garcom, "insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total)"
                                         " values (11, 5, '000021', 1, 12, 12)");
                       q.ExecSQL();
                     }),
            TEstadoConsumo::Intacto);
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5 and codigo <> 11"), 0);
  EXPECT_EQ(Conta("select count(*) from r000002 where codigo = 11"), 1);
  ASSERT_TRUE(LeRegistroMesa(frmmodulo->Conexao_server, 5).has_value());
  const TRegistroMesa depois = *LeRegistroMesa(frmmodulo->Conexao_server, 5);
  EXPECT_EQ(depois.Data, consumo->Registro->Data);
  EXPECT_EQ(depois.Hora, consumo->Registro->Hora);
  EXPECT_EQ(depois.Ecf + "|" + depois.Cer + "|" + depois.Coo, "01|7|000123");
  const std::vector<TMesaAberta> mesas = MesasAbertas(frmmodulo->Conexao_server);
  const auto mesa5 = std::find_if(mesas.begin(), mesas.end(), [](const TMesaAberta& m) { return m.Codigo == 5; });
  ASSERT_NE(mesa5, mesas.end());
  EXPECT_EQ(mesa5->Consumo, Currency(12));
  ConcluiMesa(frmmodulo->Conexao_server, *consumo);
  EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 5"), 1);
  EXPECT_EQ(Conta("select count(*) from r000003"), 0);

  // The line is charged by the next claim, which frees the table.
  const std::optional<TConsumoMesa> resto = LeConsumo(frmmodulo->Conexao_server, 5, false);
  ASSERT_TRUE(resto);
  ASSERT_EQ(resto->Linhas.size(), 1u);
  EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *resto), TEstadoConsumo::Intacto);
  ConcluiMesa(frmmodulo->Conexao_server, *resto);
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 5"), 0);
  EXPECT_EQ(Conta("select count(*) from r000001 where codigo = 5"), 0);
  EXPECT_EQ(Conta("select count(*) from r000003 where mesa = 5"), 1);
}

TEST_F(Mesas, TheBackOfficesTextsAreBoundNotPasted) {
  // A product code with a quote in it, as a back office may hold.
  Produto("12'3", "CAFÉ", "UN", "060", 0, "");
  Mesa(8, EncodeTime(12, 0, 0, 0));
  ConsumoLinha(20, 8, "12'3", 1, 5);
  const std::optional<TConsumoMesa> consumo = LeConsumo(frmmodulo->Conexao_server, 8, false);
  ASSERT_TRUE(consumo);
  ASSERT_EQ(consumo->Linhas.size(), 1u);
  EXPECT_EQ(consumo->Linhas[0].CodProduto, "12'3");
  EXPECT_EQ(TomaMesa(frmmodulo->Conexao_server, *consumo), TEstadoConsumo::Intacto);
  EXPECT_EQ(Conta("select count(*) from r000002 where cod_mesa = 8"), 0);
}

}  // namespace
