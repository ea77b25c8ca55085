// The fuel panel of the sale screen over a MariaDB fuel database made from
// testing/posto.sql: its start, the sale of a pending dispensing, two tills
// after the same dispensing, the dispensings list charged into the sale, the
// polls of the pumps' link and a fuel database that stops answering.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <optional>

#include "../../app/tests/Ambiente.h"
#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/Posto.h"
#include "app/modulo.h"
#include "app/tests/EsperaNaTela.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/PainelPosto.h"
#include "sale/PassosDaVenda.h"
#include "sale/venda.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"
#include "testing/ServidorLento.h"

namespace {

// The clipboard as the test leaves it; nothing when it "cannot be read".
class TAreaFalsa : public IAreaTransferencia {
public:
  explicit TAreaFalsa(std::optional<std::string>* texto) : FTexto(texto) {}
  std::optional<std::string> Texto() override { return *FTexto; }

private:
  std::optional<std::string>* FTexto;
};

struct TDispensa {
  int Registro;
  int Bico;  // 1 petrol, 2 diesel, 3 ethanol (not in the till's stock)
  double Litros, Total, Preco;
  const char* Encerrante;
};

// The grids' columns.
enum { PData, PHora, PBomba, PBico, PProduto, PQtde, PUnitario, PTotal, PEI, PEF, PCodigo, PTanque };
enum { BTanque, BBomba, BBico, BCombustivel, BStatus, BCanal };

// The panel's read of the fuel database answered.
void EsperaLeitura(const TPainelPosto& p) {
  EsperaNaTela([&] { return !p.Lendo(); }, "a leitura do painel na base do posto");
}

std::vector<std::string> Coluna(const QTableWidget* g, int coluna) {
  std::vector<std::string> textos;
  for (int r = 0; r < g->rowCount(); ++r) textos.push_back(g->item(r, coluna)->text().toStdString());
  return textos;
}

// The till's day-meter rows: "nozzle|EI|EF|VOLUME|dd/mm/yyyy", by nozzle and day.
std::vector<std::string> Movimento(TConnection& local) {
  TQuery q(&local, "select COD_BICO, EI, EF, VOLUME, DATA from POSTO_BICO_MOVIMENTO order by COD_BICO, DATA");
  std::vector<std::string> linhas;
  for (q.Open(); !q.Eof(); q.Next())
    linhas.push_back(q.FieldByName("COD_BICO").AsString() + "|" + FormatFloat("0.###", q.FieldByName("EI").AsFloat()) +
                     "|" + FormatFloat("0.###", q.FieldByName("EF").AsFloat()) + "|" +
                     FormatFloat("0.###", q.FieldByName("VOLUME").AsFloat()) + "|" +
                     FormatDateTime("dd/mm/yyyy", q.FieldByName("DATA").AsDateTime()));
  return linhas;
}

void InsereMovimento(TConnection& local, int bico, double ei, double ef, double volume, TDateTime dia) {
  TQuery q(&local, "insert into POSTO_BICO_MOVIMENTO (COD_BICO, EI, EF, VOLUME, DATA) values (:b, :ei, :ef, :v, :d)");
  q.ParamByName("b").SetInteger(bico);
  q.ParamByName("ei").SetFloat(ei);
  q.ParamByName("ef").SetFloat(ef);
  q.ParamByName("v").SetFloat(volume);
  q.ParamByName("d").SetDateTime(dia);
  q.ExecSQL();
}

class Posto : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("posto_");
    base.Open(Parametros());
    CriaPosto(base);
    base.ExecSQL("insert into bicos (bico, hexa, combustivel, bomba, tanque) values (1, '01', 'GASOLINA COMUM', 1, 1),"
                 " (2, '02', 'DIESEL S10', 2, 3), (3, '03', 'ETANOL', 2, 2)");
    PreparaLoja(caixa);
    caixa.Produto("10", "GASOLINA COMUM", "7890000000102", "LT", 6.09, {{"CST", "060"}, {"NCM", "27101259"}, {"ALIQNACIONAL", 18.0}});
    caixa.Produto("11", "DIESEL S10", "7890000000119", "LT", 5.79, {{"CST", "060"}, {"NCM", "27101921"}, {"ALIQNACIONAL", 18.0}});
    caixa.Parametro("HAB_POSTO", 0);
    Ramo("3");
  }
  // The shop's line of business in the till's settings file.
  void Ramo(const std::string& ramo) { TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Posto", "Ramo", ramo); }
  void TearDown() override {
    ObservadorPassos = nullptr;
    Ganchos.ECF_Numero_Serie = nullptr;
  }

  TConnectionParams Parametros() const {
    TConnectionParams p;
    p.Dialect = TSqlDialect::sdMySQL;
    p.Socket = SocketMySQL();
    p.UserName = "root";
    p.Database = banco->Nome;
    return p;
  }
  void Insere(const std::vector<TDispensa>& lista) {
    for (const TDispensa& a : lista) {
      TQuery q(&base,
               "insert into abastecimentos (registro, canal, data, hora, total_Lt, total_r, ppu, encerrante, ex)"
               " values (:r, :c, :d, :h, :l, :t, :p, :e, 0)");
      q.ParamByName("r").SetInteger(a.Registro);
      q.ParamByName("c").SetString(FormatFloat("00", a.Bico));
      q.ParamByName("d").SetDateTime(EncodeDate(2026, 12, 12));
      q.ParamByName("h").SetDateTime(EncodeDateTime(2026, 12, 12, 7, a.Registro % 60, 30, 0));
      q.ParamByName("l").SetFloat(a.Litros);
      q.ParamByName("t").SetFloat(a.Total);
      q.ParamByName("p").SetFloat(a.Preco);
      q.ParamByName("e").SetString(a.Encerrante);
      q.ExecSQL();
    }
  }
  // Marks the dispensing charged as another till would.
  void OutroCaixaCobra(int registro) {
    TQuery q(&base, "update abastecimentos set ex = 1 where registro = :r and ex = 0");
    q.ParamByName("r").SetInteger(registro);
    ASSERT_EQ(q.ExecSQL(), 1);
  }
  int64_t Ex(int registro) {
    TQuery q(&base, "select ex from abastecimentos where registro = :r");
    q.ParamByName("r").SetInteger(registro);
    q.Open();
    return q.FieldByName("ex").AsInteger();
  }
  // The sale screen started with its fuel panel, its clipboard the test's.
  TfrmVenda& Inicia() {
    caixa.Inicia();
    frmmodulo->ParametrosPosto = Parametros();
    TfrmVenda& v = caixa.Venda();
    v.PN_POSTO->DefineAreaTransferencia(std::make_unique<TAreaFalsa>(&area));
    return v;
  }
  // Picks the pending row of that dispensing and presses Enter on it.
  void Vende(TfrmVenda& v, int registro) {
    QTableWidget* g = v.PN_POSTO->grid_abastecimento;
    const std::vector<std::string> codigos = Coluna(g, PCodigo);
    const auto i = std::find(codigos.begin(), codigos.end(), IntToStr(registro));
    ASSERT_NE(i, codigos.end()) << registro;
    g->setFocus();
    g->setCurrentCell(static_cast<int>(i - codigos.begin()), 0);
    Tecla(g, Qt::Key_Return);
    Processa();
  }
  // Pays in cash on the payment panel the sale opened; the keys typed
  // while CONFIRMAR works come during it.
  void Paga(TfrmVenda& v, double valor, const std::vector<TTeclaDigitada>& adiantadas = {}) {
    ASSERT_TRUE(v.pn_fechamento->isVisible());
    v.cb_forma1->setCurrentIndex(0);
    v.ed_forma1->setFocus();
    Processa();
    v.ed_forma1->setText(QString::number(valor, 'f', 2).replace('.', ','));
    Enter(v.ed_forma1);
    TeclasChegam(v, adiantadas);
    v.bt_confirmar_fechamento->click();
    Processa();
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  std::string Log() { return LeArquivoTexto(caixa.Pasta + "logPDV.txt"); }

  std::unique_ptr<TBancoMySQL> banco;
  TConnection base;  // the automation's side
  TCaixa caixa;
  std::optional<std::string> area = std::string("1");
};

const std::vector<TDispensa> DISPENSAS = {{101, 1, 10, 60.90, 6.09, "980"},
                                          {102, 2, 20, 115.80, 5.79, "5020"},
                                          {103, 1, 5, 30.45, 6.09, "985"}};

// ============================================================ meter readings

TEST(EncerrantePosto, StartMeterComparedAsNumbers) {
  const struct {
    std::optional<std::string> anterior;
    const char* final;
    double litros;
    const char* inicial;
  } casos[] = {
      {std::string("980"), "985", 5, "980"},
      // "99999" comes after "100010" as text, before it as a number.
      {std::string("99999"), "100010", 11, "99999"},
      // A previous meter above this one's end cannot be its start.
      {std::string("100500"), "100010", 10, "100000"},
      {std::nullopt, "1020.5", 20.5, "1000"},
      {std::nullopt, "1000", 12.345, "987.655"},
      {std::string(""), "50", 10, "40"},
      {std::nullopt, "", 10, ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(EncerranteInicial(c.anterior, c.final, c.litros), c.inicial) << c.final;
}

TEST(EncerrantePosto, StatusAnswerReadAtTheNozzlesPosition) {
  const struct {
    const char* resposta;
    int posicao;
    const char* status;
  } casos[] = {{"(SLPFCABE", 1, "LIVRE"}, {"(SLPFCABE", 2, "PRONTA"},   {"(SLPFCABE", 3, "FALHA"},
               {"(SLPFCABE", 4, "CONCLUIU"}, {"(SLPFCABE", 5, "ABASTECENDO"}, {"(SLPFCABE", 6, "BLOQUEDA"},
               {"(SLPFCABE", 7, "AGUARDANDO"}, {"(SLPFCABE", 8, ""}, {"(SLP", 0, ""}, {"(ALP", 1, ""},
               {"(SX", 1, ""}};
  for (const auto& c : casos) EXPECT_EQ(StatusDoBico(c.resposta, c.posicao), c.status) << c.resposta << c.posicao;
}

// ============================================================ day-meter rows

// The day's row of each nozzle, on SQLite and on Firebird.
class MovimentoDoDia : public ::testing::TestWithParam<bool> {};

TEST_P(MovimentoDoDia, EachNozzleStartsTheDayAtItsOwnLatestEndMeter) {
  TAmbiente ambiente(GetParam());
  TConnection& local = ambiente.Banco();
  const TDateTime hoje = EncodeDate(2026, 12, 12);
  InsereMovimento(local, 1, 900, 950.5, 50.5, hoje - 2);
  InsereMovimento(local, 1, 950.5, 980.125, 29.625, hoje - 1);
  // Nozzle 2's latest row is older than nozzle 1's: its own still counts.
  InsereMovimento(local, 2, 4000, 5000, 1000, hoje - 3);
  // Nozzle 4 has today's row already.
  InsereMovimento(local, 4, 100, 150, 50, hoje);
  std::vector<TBicoPosto> bicos(4);
  for (size_t i = 0; i < bicos.size(); ++i) bicos[i].Bico = IntToStr(static_cast<int>(i) + 1);
  const std::vector<std::string> esperado = {
      "1|900|950,5|50,5|10/12/2026", "1|950,5|980,125|29,625|11/12/2026", "1|980,125|980,125|0|12/12/2026",
      "2|4000|5000|1000|09/12/2026", "2|5000|5000|0|12/12/2026",
      "3|0|0|0|12/12/2026",
      "4|100|150|50|12/12/2026"};
  // The time of day the till's date may carry is no part of the row's day.
  AbreMovimentoDoDia(local, bicos, hoje + 0.75);
  EXPECT_EQ(Movimento(local), esperado);
  // Started again the same day: nothing more.
  AbreMovimentoDoDia(local, bicos, hoje);
  EXPECT_EQ(Movimento(local), esperado);
}

INSTANTIATE_TEST_SUITE_P(SQLiteOuFirebird, MovimentoDoDia, ::testing::Bool());

TEST_F(Posto, StartWritesEachNozzlesDayMeterRow) {
  InsereMovimento(caixa.Banco(), 1, 900, 985, 85, Date() - 1);
  TfrmVenda& v = Inicia();
  const std::string hoje = FormatDateTime("dd/mm/yyyy", Date());
  const std::vector<std::string> esperado = {"1|900|985|85|" + FormatDateTime("dd/mm/yyyy", Date() - 1),
                                             "1|985|985|0|" + hoje, "2|0|0|0|" + hoje, "3|0|0|0|" + hoje};
  EXPECT_EQ(Movimento(caixa.Banco()), esperado);
  // The panel started again ("Abastecimento" after a silent fuel database).
  v.PN_POSTO->Modelo.bPosto_ok = false;
  v.Abastecimento1Click();
  ASSERT_TRUE(v.PN_POSTO->Modelo.bPosto_ok);
  EXPECT_EQ(Movimento(caixa.Banco()), esperado);
}

// ============================================================ start and sale

TEST_F(Posto, StartShowsNozzlesAndPendingDispensingsWithTheirMeters) {
  Insere(DISPENSAS);
  OutroCaixaCobra(101);  // charged: not pending, but the meter it left counts
  TfrmVenda& v = Inicia();
  TPainelPosto& p = *v.PN_POSTO;
  ASSERT_TRUE(p.isVisible());
  EXPECT_TRUE(p.Modelo.bPosto_ok);
  EXPECT_EQ(p.lb_status_conexao->text().toStdString(), "Automação do posto conectada");
  EXPECT_TRUE(p.sh_status_conexao->styleSheet().contains("#00a000"));
  EXPECT_TRUE(p.timer_bico->isActive());
  EXPECT_EQ(p.timer_bico->interval(), 2000);
  EXPECT_TRUE(p.timer_abastecimento->isActive());
  EXPECT_EQ(p.timer_abastecimento->interval(), 3000);
  EXPECT_EQ(Coluna(p.grid_bico, BTanque), (std::vector<std::string>{"1", "3", "2"}));
  EXPECT_EQ(Coluna(p.grid_bico, BBomba), (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_EQ(Coluna(p.grid_bico, BBico), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"PRONTA", "PRONTA", "PRONTA"}));
  EXPECT_TRUE(p.grid_bico->isColumnHidden(BCanal));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PCodigo), (std::vector<std::string>{"102", "103"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PData), (std::vector<std::string>{"12/12/2026", "12/12/2026"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PHora), (std::vector<std::string>{"07:42:30", "07:43:30"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PBomba), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PBico), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PTanque), (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PProduto), (std::vector<std::string>{"DIESEL S10", "GASOLINA COMUM"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PTotal), (std::vector<std::string>{"115,80", "30,45"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PEI), (std::vector<std::string>{"5000", "980"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PEF), (std::vector<std::string>{"5020", "985"}));
  for (int oculta : {PCodigo, PTanque}) EXPECT_TRUE(p.grid_abastecimento->isColumnHidden(oculta));
  // The pending grid has the focus and its first row, selected: Enter sells it.
  EXPECT_TRUE(p.grid_abastecimento->hasFocus());
  EXPECT_EQ(p.grid_abastecimento->currentRow(), 0);
  ASSERT_TRUE(p.Selecionado().has_value());
  EXPECT_EQ(p.Selecionado()->Registro, 102);

  // An automation that keeps no pumps, tanks or dates: the same lists, those
  // cells empty.
  base.ExecSQL("alter table bicos drop column bomba, drop column tanque");
  base.ExecSQL("alter table abastecimentos drop column data");
  ASSERT_TRUE(p.Modelo.Atualiza());
  p.Mostra();
  EXPECT_EQ(Coluna(p.grid_bico, BBico), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Coluna(p.grid_bico, BTanque), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PCodigo), (std::vector<std::string>{"102", "103"}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PData), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Coluna(p.grid_abastecimento, PBomba), (std::vector<std::string>{"", ""}));
}

TEST_F(Posto, EnterSellsTheDispensingClaimedFirstWithItsMeterLine) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  // A till of receipts, as the program makes them: no fiscal printer, and
  // nothing that answers a fiscal printer's serial number.
  ASSERT_EQ(frmmodulo->Ajustes.Parametros.IMPRESSORA_TIPO, NaoFiscal);
  ASSERT_FALSE(Ganchos.ECF_Numero_Serie);
  Vende(v, 103);
  EXPECT_TRUE(caixa.Mensagens.empty()) << caixa.Mensagens[0].Texto;
  // Claimed in the fuel database, one item in the open sale, the payment panel.
  EXPECT_EQ(Ex(103), 1);
  EXPECT_EQ(Ex(102), 0);
  ASSERT_TRUE(v.Venda.Aberta);
  ASSERT_EQ(v.Venda.iTotal_Itens, 1);
  EXPECT_EQ(v.Venda.Itens.Linhas()[0].Abastecimento, "103");
  EXPECT_EQ(v.Venda.Itens.Linhas()[0].Codigo, 10);
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency(30.45));
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_FALSE(v.PN_POSTO->isVisible());
  EXPECT_EQ(v.CodigoAbastecimento, 103);
  EXPECT_EQ(v.LinhaAbastecimento, 2);
  // The nozzle's pump; a short meter is padded to six digits.
  EXPECT_EQ(v.Venda.RodapePosto, "Bomba1Bico1EI000980EF000985");

  // Paid: the sale's item keeps the dispensing; the panel comes back without it.
  Paga(v, 30.45);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select NUMABAST from cupom_item"), 103);
  EXPECT_EQ(Ex(103), 1);
  EXPECT_EQ(v.CodigoAbastecimento, 0);
  EXPECT_TRUE(v.PN_POSTO->isVisible());
  EXPECT_TRUE(v.PN_POSTO->grid_abastecimento->hasFocus());
  EXPECT_EQ(Coluna(v.PN_POSTO->grid_abastecimento, PCodigo), (std::vector<std::string>{"101", "102"}));
  // The meter line was printed on the receipt.
  EXPECT_NE(fake::ReadBinaryFile(caixa.PortaImpressora()).find("Bomba1Bico1EI000980EF000985"), std::string::npos);
}

// Only a dispensing's line is marked in the fuel database when a sale is
// recorded: a sale of the shop's products leaves it alone (no connection,
// nothing logged), and a dispensing's line connects when it must.
TEST_F(Posto, OnlyADispensingsLineTouchesTheFuelDatabaseWhenRecorded) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  v.Button2Click();
  frmmodulo->conexao_posto.Close();
  Registra(v, {"6", "6"});
  ::Paga(v, 0, 30);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_FALSE(frmmodulo->conexao_posto.Connected());

  v.Abastecimento1Click();
  Vende(v, 103);
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  // Given back behind the till's back, and the connection closed: the
  // record marks it charged again.
  base.ExecSQL("update abastecimentos set ex = 0 where registro = 103");
  frmmodulo->conexao_posto.Close();
  Paga(v, 30.45);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Ex(103), 1);
  EXPECT_EQ(Log().find("Posto: "), std::string::npos) << Log();
  EXPECT_EQ(Log().find("não está aberta"), std::string::npos) << Log();
}

TEST_F(Posto, TwoTillsAfterTheSameDispensingOnlyOneRecordsIt) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  // The other till charged 103 after this panel listed it.
  OutroCaixaCobra(103);
  Vende(v, 103);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Mensagem(v), "ABASTECIMENTO JÁ COBRADO EM OUTRO CAIXA!");
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_item_temp"), 0);
  EXPECT_EQ(Coluna(v.PN_POSTO->grid_abastecimento, PCodigo), (std::vector<std::string>{"101", "102"}));
  EXPECT_TRUE(v.PN_POSTO->isVisible());

  // This till sells 102 first: the other till's claim is refused.
  Vende(v, 102);
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_FALSE(CobraAbastecimento(TTrabalhoDoPasso(), 102));
  Paga(v, 115.80);
  EXPECT_EQ(Conta("select count(*) from cupom_item where NUMABAST = 102"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_item where NUMABAST = 103"), 0);
}

// Charged by another till once this till's sale opened for it: the sale is
// given up, and why stays on the message line over the screen made ready
// until the cashier's next key.
TEST_F(Posto, ARefusalAfterTheSaleOpenedStaysUntilTheNextKey) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  ObservadorPassos = [this](const std::string& passo) {
    if (passo == PASSO_VENDA_ABERTA) OutroCaixaCobra(103);
  };
  Vende(v, 103);
  ObservadorPassos = nullptr;
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom_item_temp"), 0);
  EXPECT_EQ(Mensagem(v), "O ABASTECIMENTO 103 JÁ FOI COBRADO EM OUTRO CAIXA!");
  Processa();
  EXPECT_EQ(Mensagem(v), "O ABASTECIMENTO 103 JÁ FOI COBRADO EM OUTRO CAIXA!");
  Tecla(v.ed_barra, Qt::Key_Shift);
  EXPECT_EQ(Mensagem(v), "             C A I X A    L I V R E");
}

TEST_F(Posto, EdgeCasesOfTheSaleFromThePanel) {
  Insere({{201, 1, 0, 0, 6.09, "990"}, {202, 3, 10, 49.90, 4.99, "120"}, {203, 2, 8, 46.32, 0, "5100"}});
  TfrmVenda& v = Inicia();
  const struct {
    int registro;
    const char* mensagem;
  } casos[] = {{201, "ABASTECIMENTO SEM VALOR OU SEM PREÇO POR LITRO!"},
               {202, "COMBUSTÍVEL SEM PRODUTO NO ESTOQUE: ETANOL!"},
               {203, "ABASTECIMENTO SEM VALOR OU SEM PREÇO POR LITRO!"}};
  for (const auto& c : casos) {
    Vende(v, c.registro);
    EXPECT_FALSE(v.Venda.Aberta) << c.registro;
    EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0) << c.registro;
    EXPECT_EQ(Mensagem(v), c.mensagem);
    EXPECT_NE(Log().find("Abastecimento " + IntToStr(c.registro) + " não vendido: " + c.mensagem), std::string::npos)
        << Log();
    EXPECT_EQ(Ex(c.registro), 0) << c.registro;
    EXPECT_TRUE(v.PN_POSTO->isVisible());
  }
  // Enter with no row selected does nothing.
  QTableWidget* g = v.PN_POSTO->grid_abastecimento;
  g->clearSelection();
  g->setCurrentCell(-1, -1);
  Tecla(g, Qt::Key_Return);
  Processa();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);

  // On a till with a fiscal printer its serial number is checked first: a
  // printer that does not answer it is asked about, and No sells nothing;
  // one that answers this till's sells.
  Insere({{204, 1, 10, 60.90, 6.09, "1000"}});
  v.PN_POSTO->Modelo.Atualiza();
  v.PN_POSTO->Mostra();
  caixa.Parametro("IMPRESSORA_TIPO", static_cast<int>(Fiscal));
  caixa.Respostas = {TRespostaMensagem::rmNao};
  Vende(v, 204);
  EXPECT_TRUE(caixa.Mostrou("Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?"));
  EXPECT_EQ(Mensagem(v), "IMPRESSORA FISCAL NÃO CONFERE!");
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Ex(204), 0);
  Ganchos.ECF_Numero_Serie = [](int) { return frmmodulo->Ajustes.Serie; };
  caixa.Mensagens.clear();
  Vende(v, 204);
  EXPECT_TRUE(caixa.Mensagens.empty());
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Ex(204), 1);
  caixa.Parametro("IMPRESSORA_TIPO", static_cast<int>(NaoFiscal));
  v.Cancelar1Click();
  v.Cancela_cupom_aberto();
  EXPECT_EQ(Ex(204), 0);
}

TEST_F(Posto, AnOpenSaleCancelledGivesItsDispensingBackAfterItIsStored) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  Vende(v, 102);
  ASSERT_EQ(Ex(102), 1);
  v.Cancelar1Click();
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Conta("select NUMABAST from cupom_item"), 102);
  EXPECT_EQ(Ex(102), 0);
  EXPECT_EQ(v.CodigoAbastecimento, 0);
}

TEST_F(Posto, AnItemCancelledGivesItsDispensingBack) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  Vende(v, 103);
  ASSERT_EQ(Ex(103), 1);
  v.Cancelar1Click();
  Tecla(v.ed_barra, Qt::Key_F5);
  Digita(v.ed_cancelar_item, "1");
  Enter(v.ed_cancelar_item);
  v.bt_cancelar_item_sim->click();
  Processa();
  EXPECT_EQ(v.Venda.iTotal_Itens, 0);
  EXPECT_EQ(Ex(103), 0);
  EXPECT_EQ(v.CodigoAbastecimento, 0);
  EXPECT_EQ(v.Venda.RodapePosto, "");
  // The sale given up afterwards gives nothing back a second time.
  OutroCaixaCobra(103);
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Ex(103), 1);
}

TEST_F(Posto, TheListsDispensingsJoinTheSaleOnlyWhenClaimed) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  int aberturas = 0;
  Ganchos.Abastecimentos = [&](const std::function<bool()>& abreVenda) {
    ++aberturas;
    EXPECT_TRUE(abreVenda());
    std::vector<TItemAbastecimento> itens;
    for (int registro : {101, 102}) {
      const TDispensa& d = DISPENSAS[registro - 101];
      itens.push_back(*ItemDoAbastecimento(frmmodulo->Conexao_pdv, registro,
                                           registro == 101 ? "GASOLINA COMUM" : "DIESEL S10", Currency(d.Total),
                                           Currency(d.Preco)));
    }
    // Another till charges 102 while this one registers.
    OutroCaixaCobra(102);
    return std::optional(itens);
  };
  v.abastClick();
  EXPECT_EQ(aberturas, 1);
  ASSERT_TRUE(v.Venda.Aberta);
  ASSERT_EQ(v.Venda.iTotal_Itens, 1);
  EXPECT_EQ(v.Venda.Itens.Linhas()[0].Abastecimento, "101");
  EXPECT_EQ(Mensagem(v), "O ABASTECIMENTO 102 JÁ FOI COBRADO EM OUTRO CAIXA!");
  EXPECT_EQ(Ex(101), 1);
  EXPECT_FALSE(v.LancaAbastecimento);
  EXPECT_FALSE(v.PN_POSTO->isVisible());
  // The list is not shown over an open sale.
  v.abastClick();
  EXPECT_EQ(aberturas, 1);
}

// The fuel database stops answering while the list's dispensings join the
// sale: the cashier is told once, and it is not asked again for the rest.
TEST_F(Posto, ASilentFuelDatabaseStopsTheListAtTheFirst) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  Ganchos.Abastecimentos = [&](const std::function<bool()>& abreVenda) {
    EXPECT_TRUE(abreVenda());
    std::vector<TItemAbastecimento> itens;
    for (int registro : {101, 103}) {
      const TDispensa& d = DISPENSAS[registro - 101];
      itens.push_back(*ItemDoAbastecimento(frmmodulo->Conexao_pdv, registro, "GASOLINA COMUM", Currency(d.Total),
                                           Currency(d.Preco)));
    }
    frmmodulo->conexao_posto.Close();
    frmmodulo->ParametrosPosto.Database = "posto_que_nao_existe";
    return std::optional(itens);
  };
  v.abastClick();
  EXPECT_EQ(Mensagem(v), "A BASE DO POSTO NÃO RESPONDEU! TENTE OUTRA VEZ.");
  const std::string log = Log();
  size_t vezes = 0;
  for (size_t i = log.find("Base do posto sem resposta"); i != std::string::npos;
       i = log.find("Base do posto sem resposta", i + 1))
    ++vezes;
  EXPECT_EQ(vezes, 1u) << log;
  EXPECT_EQ(v.Venda.iTotal_Itens, 0);
  EXPECT_EQ(Ex(101), 0);
  EXPECT_EQ(Ex(103), 0);
}

// ============================================================ polls

TEST_F(Posto, ClipboardTwoMarksTheNozzlesFailedAndSendsNothing) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  TPainelPosto& p = *v.PN_POSTO;
  area = "2";
  p.timer_bicoTimer();
  EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"FALHA", "FALHA", "FALHA"}));
  EXPECT_EQ(p.Modelo.Ligacao, TModeloPosto::lgFalha);
  EXPECT_EQ(p.lb_status_conexao->text().toStdString(), "Concentrador sem resposta");
  EXPECT_TRUE(p.sh_status_conexao->styleSheet().contains("#e00000"));
  EXPECT_EQ(p.Modelo.sPosto_Comando, "");
  EXPECT_FALSE(p.timer_resposta->isActive());
  p.timer_abastecimentoTimer();
  EsperaLeitura(p);
  EXPECT_EQ(p.Modelo.sPosto_Resposta, "ERRO");
  EXPECT_EQ(p.Modelo.sPosto_Comando, "");
  // A later poll that goes through does not turn the link green again.
  area = "1";
  p.timer_bicoTimer();
  EXPECT_EQ(p.Modelo.sPosto_Comando, "(&S)");
  EXPECT_EQ(p.Modelo.Ligacao, TModeloPosto::lgFalha);
}

TEST_F(Posto, ACommandWithoutAnswerWithinASecondMarksTheNozzlesFailed) {
  TfrmVenda& v = Inicia();
  TPainelPosto& p = *v.PN_POSTO;
  // A link that carries the commands to a concentrator that never answers.
  std::vector<std::string> enviados;
  p.Concentrador = [&](const std::string& comando) { enviados.push_back(comando); };
  const struct {
    std::optional<std::string> area;
    std::function<void()> poll;
    const char* comando;
  } casos[] = {{std::string("1"), [&] { p.timer_bicoTimer(); }, "(&S)"},
               {std::string(""), [&] { p.timer_bicoTimer(); }, "(&S)"},
               {std::nullopt, [&] { p.timer_bicoTimer(); }, "(&S)"},
               {std::string("1"), [&] { p.timer_abastecimentoTimer(); }, "(&A)"}};
  for (const auto& c : casos) {
    p.Modelo.Liga();
    for (TBicoPosto& b : p.Modelo.Bicos) b.Status = "PRONTA";
    p.Modelo.sPosto_Resposta.clear();
    area = c.area;
    c.poll();
    EsperaLeitura(p);
    EXPECT_EQ(p.Modelo.sPosto_Comando, c.comando);
    EXPECT_EQ(enviados.back(), c.comando);
    EXPECT_TRUE(p.timer_resposta->isActive());
    EXPECT_EQ(p.timer_resposta->interval(), 1000);
    EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"PRONTA", "PRONTA", "PRONTA"}));
    // No answer: the response timer fires.
    p.timer_respostaTimer();
    EXPECT_FALSE(p.timer_resposta->isActive());
    EXPECT_EQ(p.Modelo.sPosto_Resposta, "ERRO");
    EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"FALHA", "FALHA", "FALHA"}));
  }
  // The acknowledgement never does.
  p.Modelo.Liga();
  for (TBicoPosto& b : p.Modelo.Bicos) b.Status = "PRONTA";
  p.Modelo.sPosto_Resposta.clear();
  p.EnviaComando("(&I)", 1000);
  p.timer_respostaTimer();
  EXPECT_EQ(p.Modelo.sPosto_Resposta, "");
  EXPECT_EQ(p.Modelo.Ligacao, TModeloPosto::lgConectada);
  p.Mostra();
  EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"PRONTA", "PRONTA", "PRONTA"}));
}

TEST_F(Posto, AStatusAnswerShowsEachNozzlesState) {
  TfrmVenda& v = Inicia();
  TPainelPosto& p = *v.PN_POSTO;
  p.Concentrador = [](const std::string&) {};
  p.timer_bicoTimer();
  ASSERT_TRUE(p.timer_resposta->isActive());
  p.RespostaConcentrador("(SAPL");
  EXPECT_FALSE(p.timer_resposta->isActive());
  EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"ABASTECENDO", "PRONTA", "LIVRE"}));
  EXPECT_EQ(p.lb_status_conexao->text().toStdString(), "Automação do posto conectada");
}

// A till with no link to a concentrator (this system carries no commands
// to one) waits for no answer: the panel stays green with its nozzles ready
// after sales, while the dispensings go on selling.
TEST_F(Posto, ThePanelsStatusStaysTrueAfterASale) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  TPainelPosto& p = *v.PN_POSTO;
  for (int registro : {103, 102}) {
    Vende(v, registro);
    Paga(v, registro == 103 ? 30.45 : 115.80);
    ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
    p.timer_bicoTimer();
    p.timer_abastecimentoTimer();
    // Before the wait: the panel's own timers may tick during it.
    EXPECT_EQ(p.Modelo.sPosto_Comando, "(&A)");
    EsperaLeitura(p);
    EXPECT_FALSE(p.timer_resposta->isActive());
    // Had a command been awaited, its time would have run out by now.
    if (p.timer_resposta->isActive()) p.timer_respostaTimer();
    EXPECT_EQ(p.lb_status_conexao->text().toStdString(), "Automação do posto conectada");
    EXPECT_TRUE(p.sh_status_conexao->styleSheet().contains("#00a000"));
    EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"PRONTA", "PRONTA", "PRONTA"}));
    EXPECT_TRUE(p.isVisible());
  }
  EXPECT_EQ(Coluna(p.grid_abastecimento, PCodigo), (std::vector<std::string>{"101"}));
}

// After a sale the pending dispensings take the focus again; what was typed
// while CONFIRMAR worked goes to the next sale's code field instead: a held
// Enter sells no dispensing, and a code scanned opens the next sale.
TEST_F(Posto, KeysTypedDuringConfirmGoToTheNextSaleNotToADispensing) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  Vende(v, 103);
  Paga(v, 30.45, Teclas("\r6\r"));
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Ex(101), 0);
  EXPECT_EQ(Ex(102), 0);
  EXPECT_EQ(Coluna(v.PN_POSTO->grid_abastecimento, PCodigo), (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(v.CodigoAbastecimento, 0);
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(v.Venda.iTotal_Itens, 1);
  EXPECT_EQ(v.Venda.Itens.Linhas()[0].Codigo, 6);
  EXPECT_EQ(v.Venda.Itens.Linhas()[0].Abastecimento, "0");
}

// The dispensings' poll reads the fuel database off the screen's thread:
// with the database silent (it takes the connection and never answers) or
// slow (every statement late), the screen answers at once, a sale goes on
// meanwhile, and the panel shows what the read found once it ends.
TEST_F(Posto, ThePollNeverHoldsTheScreen) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  TPainelPosto& p = *v.PN_POSTO;
  p.Button2->click();
  const std::string servidor = SocketMySQL();
  for (const bool silenciosa : {true, false}) {
    std::unique_ptr<fake::ServidorMudo> muda;
    std::unique_ptr<fake::ProxyLento> lenta;
    TConnectionParams params = Parametros();
    params.ConnectTimeout = params.AnswerTimeout = 2;
    if (silenciosa) {
      muda = std::make_unique<fake::ServidorMudo>(caixa.Pasta + "posto-mudo.sock");
      params.Socket = muda->Socket();
    } else {
      lenta = std::make_unique<fake::ProxyLento>(servidor, caixa.Pasta + "posto-lento.sock",
                                                 std::chrono::milliseconds(300));
      params.Socket = lenta->Socket();
    }
    frmmodulo->ParametrosPosto = params;
    OutroCaixaCobra(silenciosa ? 101 : 102);
    const auto inicio = std::chrono::steady_clock::now();
    p.timer_abastecimentoTimer();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count(), 0.5) << silenciosa;
    ASSERT_TRUE(p.Lendo());
    // A poll meanwhile does not read twice; the cashier sells.
    p.timer_abastecimentoTimer();
    Registra(v, {"6"});
    EXPECT_TRUE(v.ed_barra->hasFocus());
    EsperaLeitura(p);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count(), 30) << silenciosa;
    if (silenciosa) {
      EXPECT_EQ(p.lb_status_conexao->text().toStdString(), "Base de abastecimentos sem resposta");
      EXPECT_EQ(Coluna(p.grid_abastecimento, PCodigo), (std::vector<std::string>{"101", "102", "103"}));
    } else {
      EXPECT_EQ(p.lb_status_conexao->text().toStdString(), "Automação do posto conectada");
      EXPECT_EQ(Coluna(p.grid_abastecimento, PCodigo), (std::vector<std::string>{"103"}));
      EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"PRONTA", "PRONTA", "PRONTA"}));
    }
  }
  EXPECT_EQ(v.Venda.iTotal_Itens, 2);
}

TEST_F(Posto, ASilentFuelDatabaseIsShownLoggedOnceAndTheSaleGoesOn) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  TPainelPosto& p = *v.PN_POSTO;
  frmmodulo->conexao_posto.Close();
  frmmodulo->ParametrosPosto.Socket = caixa.Pasta + "sem-posto.sock";
  for (int i = 0; i < 3; ++i) {
    p.timer_abastecimentoTimer();
    EsperaLeitura(p);
  }
  // The answer the concentrator did not give changes nothing of that.
  p.timer_respostaTimer();
  EXPECT_EQ(p.lb_status_conexao->text().toStdString(), "Base de abastecimentos sem resposta");
  EXPECT_TRUE(p.sh_status_conexao->styleSheet().contains("#e00000"));
  EXPECT_EQ(Coluna(p.grid_bico, BStatus), (std::vector<std::string>{"FALHA", "FALHA", "FALHA"}));
  // What was listed stays listed.
  EXPECT_EQ(Coluna(p.grid_abastecimento, PCodigo), (std::vector<std::string>{"101", "102", "103"}));
  const std::string log = Log();
  size_t vezes = 0;
  for (size_t i = log.find("Base do posto sem resposta"); i != std::string::npos;
       i = log.find("Base do posto sem resposta", i + 1))
    ++vezes;
  EXPECT_EQ(vezes, 1u) << log;
  // The sale screen goes on: the panel closed, an item keyed.
  p.Button2->click();
  EXPECT_FALSE(p.isVisible());
  EXPECT_TRUE(v.ed_barra->hasFocus());
  Registra(v, {"6"});
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
  // The database back: logged, and the list read again.
  frmmodulo->ParametrosPosto = Parametros();
  OutroCaixaCobra(101);
  p.timer_abastecimentoTimer();
  EsperaLeitura(p);
  EXPECT_NE(Log().find("Base do posto respondendo outra vez"), std::string::npos);
  EXPECT_EQ(p.lb_status_conexao->text().toStdString(), "Concentrador sem resposta");
  EXPECT_EQ(Coluna(p.grid_abastecimento, PCodigo), (std::vector<std::string>{"102", "103"}));
}

// A fuel database that does not answer at the start: asked again until the
// cashier says No, which closes the sale screen.
TEST_F(Posto, StartWithASilentDatabaseAsksAndNoClosesTheSaleScreen) {
  caixa.Inicia();
  frmmodulo->ParametrosPosto = Parametros();
  frmmodulo->ParametrosPosto.Socket = caixa.Pasta + "sem-posto.sock";
  caixa.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmNao};
  TfrmVenda& v = caixa.Venda();
  Processa();
  ASSERT_EQ(caixa.Mensagens.size(), 2u);
  for (const TMensagem& m : caixa.Mensagens)
    EXPECT_EQ(m.Texto, "Erro na Conexão! A base de abastecimentos do posto não respondeu.\rDeseja tentar outra vez?");
  EXPECT_FALSE(v.isVisible());
  EXPECT_FALSE(v.PN_POSTO->Modelo.bPosto_ok);
}

// "Abastecimento" shows the panel (trying a silent fuel database again) and
// takes the service-order entry away.
TEST_F(Posto, AbastecimentoShowsThePanelAndHidesTheServiceOrders) {
  TfrmVenda& v = Inicia();
  v.Button2Click();
  v.Menu_os->setVisible(true);
  v.PN_POSTO->Modelo.bPosto_ok = false;
  v.PN_POSTO->Modelo.PlacaNasVendas = false;
  v.Abastecimento1Click();
  EXPECT_TRUE(v.PN_POSTO->isVisible());
  EXPECT_TRUE(v.PN_POSTO->Modelo.bPosto_ok);
  EXPECT_TRUE(v.PN_POSTO->grid_abastecimento->hasFocus());
  EXPECT_TRUE(v.PN_POSTO->Modelo.PlacaNasVendas);
  EXPECT_FALSE(v.Menu_os->isVisible());
  EXPECT_FALSE(v.Menu_os->isEnabled());
}

// The vehicle on the receipt is the sale's: a dispensing sold from the
// panel the cashier showed ("Abastecimento") prints the vehicle's line on
// its receipt, also when the till stops with the sale open and the next
// start, whose panel asks for no plate, finishes it; the next sale there
// prints none.
TEST_F(Posto, TheVehicleOnTheReceiptIsTheSalesThroughARestart) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  v.Abastecimento1Click();
  Vende(v, 103);
  ASSERT_TRUE(v.Venda.Aberta);
  caixa.Encerra();

  caixa.Respostas = {TRespostaMensagem::rmSim};
  TfrmVenda& w = Inicia();
  ASSERT_TRUE(w.Venda.Aberta);
  EXPECT_FALSE(w.PN_POSTO->Modelo.PlacaNasVendas);
  size_t impresso = fake::ReadBinaryFile(caixa.PortaImpressora()).size();
  Tecla(w.ed_barra, Qt::Key_F3);
  Paga(w, 30.45);
  ASSERT_FALSE(w.Venda.Aberta) << Mensagem(w);
  std::string papel = fake::ReadBinaryFile(caixa.PortaImpressora()).substr(impresso);
  EXPECT_NE(papel.find("Placa..: "), std::string::npos) << papel;

  impresso = fake::ReadBinaryFile(caixa.PortaImpressora()).size();
  Digita(w.ed_barra, "10");
  Enter(w.ed_barra);
  Tecla(w.ed_barra, Qt::Key_F3);
  Paga(w, 6.09);
  ASSERT_FALSE(w.Venda.Aberta) << Mensagem(w);
  papel = fake::ReadBinaryFile(caixa.PortaImpressora()).substr(impresso);
  EXPECT_NE(papel.find("GASOLINA COMUM"), std::string::npos) << papel;
  EXPECT_EQ(papel.find("Placa..: "), std::string::npos) << papel;
}

TEST_F(Posto, ThePanelIsNotShownOutsideAFuelStation) {
  Ramo("4");
  TfrmVenda& v = Inicia();
  EXPECT_FALSE(v.PN_POSTO->isVisible());
  EXPECT_FALSE(v.PN_POSTO->Modelo.bPosto_ok);
  EXPECT_TRUE(v.ed_barra->hasFocus());
}

// ============================================================ the NFC-e

class PostoNFCe : public Posto {
protected:
  PostoNFCe() : sefaz(nfeteste::CPastaSchemas) {}
  void SetUp() override {
    Posto::SetUp();
    if (IsSkipped()) return;
    PreparaNFCe(caixa, sefaz);
  }
  fake::SefazNFe sefaz;
};

TEST_F(PostoNFCe, ADispensingSoldAsAnNFCeIsAuthorisedWithItsFuelItem) {
  Insere(DISPENSAS);
  TfrmVenda& v = Inicia();
  Vende(v, 102);
  Paga(v, 115.80);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select offline from cupom"), 0);
  const std::string chave = caixa.Valor("select chave_nfce from cupom").AsString();
  ASSERT_EQ(chave.size(), 44u);
  // The authority took it: the document followed the official schema.
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_TRUE(sefaz.SchemaFailures().empty());
  const std::string xml = fake::ReadBinaryFile(PastaNFCe(caixa) + "Transmitidas/" + FormatDateTime("yyyymm", Now()) +
                                               "/" + chave + "-nfe.xml");
  EXPECT_NE(xml.find("<cProd>11</cProd>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<NCM>27101921</NCM>"), std::string::npos);
  EXPECT_NE(xml.find("<uCom>LT</uCom>"), std::string::npos);
  EXPECT_NE(xml.find("<qCom>20.0000</qCom>"), std::string::npos);
  EXPECT_NE(xml.find("<vUnCom>5.79"), std::string::npos);
  EXPECT_NE(xml.find("<vProd>115.80</vProd>"), std::string::npos);
  // The sale keeps the dispensing, charged in the fuel database.
  EXPECT_EQ(Conta("select NUMABAST from cupom_item"), 102);
  EXPECT_EQ(Ex(102), 1);
  EXPECT_EQ(Coluna(v.PN_POSTO->grid_abastecimento, PCodigo), (std::vector<std::string>{"101", "103"}));
}

}  // namespace
