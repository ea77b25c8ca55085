/*
 * Reads nozzles and pending dispensings from the fuel database, keeps them in a widget-free model
 * and draws that model in two grids for the cashier. Inicia reads the lists, opens the day's meter
 * rows, turns the link on and starts two polls. The nozzle poll asks the concentrator for states;
 * the dispensing poll also reloads the lists through a background read. Answers, timeouts and
 * outages change the model first, then Mostra redraws from it. The last command sent decides how
 * an answer or a silence is taken, and a counter of sales discards a read that a sale has
 * overtaken.
 */
#include "sale/PainelPosto.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Posto.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/DateUtils.h"
#include "platform/db/Database.h"

namespace {

class TAreaTransferenciaQt : public IAreaTransferencia {
public:
  // An absent clipboard gives no value, which the polls treat like an empty text and not as a
  // failed link; only the text "2" counts as failure.
  std::optional<std::string> Texto() override {
    QClipboard* area = QGuiApplication::clipboard();
    if (!area) return std::nullopt;
    return area->text().toStdString();
  }
};

// The pending grid's columns; from "Cód." on hidden.
enum ColunaPendente {
  // The order must match the titles given to Grade and the cells given to PreencheLinha, because
  // both fill by position. The last enumerator of each list is its number of columns.
  cpData, cpHora, cpBomba, cpBico, cpProduto, cpQtde, cpUnitario, cpTotal, cpEI, cpEF, cpCodigo, cpTanque,
  colunasPendentes
};
// The nozzle grid's; the channel hidden.
enum ColunaBico { cbTanque, cbBomba, cbBico, cbCombustivel, cbStatus, cbCanal, colunasBico };

// A column the fuel database may not have: its text, empty without it.
std::string Opcional(const TQuery& q, const char* campo) {
  // FindField gives null for a column the query does not have, so a database without it reads the
  // same as one with a null in it.
  const TField* f = q.FindField(campo);
  return f && !f->IsNull() ? Trim(f->AsString()) : "";
}

// The cell has no owner until setItem hands it to the table, which then deletes it when it is
// replaced or its row is removed.
QTableWidgetItem* Celula(const std::string& texto, bool direita = false) {
  auto* c = new QTableWidgetItem(QString::fromStdString(texto));
  if (direita) c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return c;
}

// A row of the grid, its cells in the order of the grid's columns.
void PreencheLinha(QTableWidget* grade, int linha, std::initializer_list<QTableWidgetItem*> celulas) {
  int coluna = 0;
  for (QTableWidgetItem* celula : celulas) grade->setItem(linha, coluna++, celula);
}

// A grid whose columns are as wide as their texts but `elastica`, which
// takes the width left.
QTableWidget* Grade(QWidget* dono, const char* nome, const QStringList& titulos, int elastica) {
  auto* g = new QTableWidget(0, titulos.size(), dono);
  g->setObjectName(nome);
  g->setHorizontalHeaderLabels(titulos);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  // The general mode comes first: it applies to every column, and set after the next line it would
  // undo the stretch of `elastica`.
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  g->horizontalHeader()->setSectionResizeMode(elastica, QHeaderView::Stretch);
  g->setStyleSheet("QTableWidget { background: white; color: black; font-size: 10pt; }");
  return g;
}

QLabel* Titulo(QWidget* dono, const char* texto, int x, int y, int largura) {
  auto* l = new QLabel(QString::fromUtf8(texto), dono);
  l->setGeometry(x, y, largura, 26);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet("background: #1f3b5a; color: white; font-size: 12pt; font-weight: bold;");
  return l;
}

// The meter a previous dispensing left on the nozzle.
std::optional<std::string> EncerranteAnterior(TConnection& posto, const std::string& canal, int64_t registro) {
  // Sold dispensings count as well, since `ex` is not filtered: the meter runs on whether or not
  // the fuel was sold. The strict `<` keeps the dispensing from finding its own reading.
  TQuery q(&posto, "select encerrante from abastecimentos where canal = :canal and registro < :reg"
                   " order by registro desc limit 1");
  q.ParamByName("canal").SetString(canal);
  q.ParamByName("reg").SetInteger(registro);
  q.Open();
  // A null reading counts as no previous one, so EncerranteInicial falls back on the litres.
  if (q.IsEmpty() || q.FieldByName("encerrante").IsNull()) return std::nullopt;
  return q.FieldByName("encerrante").AsString();
}

}  // namespace

std::unique_ptr<IAreaTransferencia> AreaTransferenciaDoSistema() { return std::make_unique<TAreaTransferenciaQt>(); }

std::string EncerranteInicial(const std::optional<std::string>& anterior, const std::string& final, double litros) {
  // NAN marks a text that is not a number, so that a true reading of 0 is still accepted.
  const double fim = StringToFloatDef(final, NAN);
  if (anterior) {
    const double inicio = StringToFloatDef(*anterior, NAN);
    // The previous reading is returned as its own text, not reformatted. One above the end meter
    // is refused, as it would make the dispensing negative.
    if (!std::isnan(inicio) && !std::isnan(fim) && inicio <= fim) return *anterior;
  }
  if (std::isnan(fim)) return "";
  // An end meter of 1000.5 with 20.25 litres gives 980.25. Rounding to three places removes the
  // noise of the binary subtraction, and the mask drops trailing zeros.
  return FloatToString(RoundABNT(fim - litros, 3), '.', "0.###");
}

std::string StatusDoBico(const std::string& resposta, int posicao) {
  // The size test guarantees that index `posicao` + 1 exists. In "(SLPF)" position 1 reads index
  // 2, "L", and position 3 reads index 4, "F"; position 4 reaches the ")" and ends as no status,
  // as an unknown letter does.
  if (resposta.rfind("(S", 0) != 0 || posicao < 1 || resposta.size() < static_cast<size_t>(posicao) + 2) return "";
  switch (resposta[static_cast<size_t>(posicao) + 1]) {
    case 'L': return "LIVRE";
    case 'P': return "PRONTA";
    case 'F': return "FALHA";
    case 'C': return "CONCLUIU";
    case 'A': return "ABASTECENDO";
    case 'B': return "BLOQUEDA";
    case 'E': return "AGUARDANDO";
  }
  return "";
}

TLeituraPosto LePosto(TConnection& posto) {
  TLeituraPosto lido;
  // A dispensing a till that is gone was giving back is pending.
  ConcluiSemDono(posto);
  // Every column: the pump and tank of a nozzle are read where the
  // automation keeps them.
  TQuery q(&posto, "select * from bicos order by bico");
  // The values follow the field order of TBicoPosto. "PRONTA" is only a starting state: Aplica
  // replaces it with the one already on the panel, unless the database was out until now.
  for (q.Open(); !q.Eof(); q.Next())
    lido.Bicos.push_back({q.FieldByName("bico").AsString(), q.FieldByName("hexa").AsString(),
                          q.FieldByName("combustivel").AsString(), "PRONTA", Opcional(q, "bomba"),
                          Opcional(q, "tanque")});
  // The join is by channel, so a dispensing whose channel belongs to no nozzle is not listed. The
  // nozzle's columns get aliases to keep them apart from those that `a.*` brings.
  q.SetSQL(
      "select a.*, b.bico bico_do_canal, b.combustivel combustivel_do_bico"
      " from abastecimentos a, bicos b where a.canal = b.hexa and a.ex = 0 order by a.registro");
  for (q.Open(); !q.Eof(); q.Next()) {
    TAbastecimentoPosto a;
    a.Registro = q.FieldByName("registro").AsInteger();
    a.Canal = q.FieldByName("canal").AsString();
    // The date is optional and stays empty where the column is missing or null, unlike the time,
    // which is read directly.
    if (const TField* data = q.FindField("data"); data && !data->IsNull())
      a.Data = FormatDateTime("dd/mm/yyyy", data->AsDateTime());
    a.Hora = FormatDateTime("hh:nn:ss", q.FieldByName("hora").AsDateTime());
    a.Qtde = q.FieldByName("total_Lt").AsFloat();
    a.Total = q.FieldByName("total_r").AsCurrency();
    a.Unitario = q.FieldByName("ppu").AsCurrency();
    a.EF = Trim(q.FieldByName("encerrante").AsString());
    a.Bico = q.FieldByName("bico_do_canal").AsString();
    a.Combustivel = q.FieldByName("combustivel_do_bico").AsString();
    // Pump and tank come from the nozzles read above, where missing columns were already turned
    // into empty texts; naming them in the query would fail on a database without them.
    for (const TBicoPosto& b : lido.Bicos)
      if (b.Canal == a.Canal) {
        a.Bomba = b.Bomba;
        a.Tanque = b.Tanque;
      }
    lido.Pendentes.push_back(a);
  }
  // This runs one more query per pending dispensing, so the cost of a read grows with the list. It
  // waits until the list is complete and its own query has been walked to the end.
  for (TAbastecimentoPosto& a : lido.Pendentes)
    a.EI = EncerranteInicial(EncerranteAnterior(posto, a.Canal, a.Registro), a.EF, a.Qtde);
  return lido;
}

void AbreMovimentoDoDia(TConnection& local, const std::vector<TBicoPosto>& bicos, TDateTime dia) {
  // The time is cut off so that the comparison below is between whole days.
  dia = DateOf(dia);
  // The nozzle's own latest row: another nozzle's later rows do not hide it.
  TQuery ultimo(&local,
                "select m.EF, m.DATA from POSTO_BICO_MOVIMENTO m where m.COD_BICO = :bico and m.DATA ="
                " (select max(n.DATA) from POSTO_BICO_MOVIMENTO n where n.COD_BICO = m.COD_BICO) order by m.ID desc");
  TQuery insere(&local,
                "insert into POSTO_BICO_MOVIMENTO (COD_BICO, EI, EF, VOLUME, DATA)"
                " values (:cod_bico, :EI, :EF, :VOLUME, :DATA)");
  for (const TBicoPosto& b : bicos) {
    const int64_t bico = StrToInt64(b.Bico);
    ultimo.ParamByName("bico").SetInteger(bico);
    ultimo.Open();
    // A row dated after `dia` also counts as present, so a till whose date went back adds nothing.
    // Among rows of the same date the highest ID comes first and is the one read.
    if (!ultimo.IsEmpty() && DateOf(ultimo.FieldByName("DATA").AsDateTime()) >= dia) continue;
    // If yesterday's row ended at 1500, today's starts and ends at 1500 with volume 0; the next
    // day's row will in turn start from whatever EF this one holds by then.
    const double inicio = ultimo.IsEmpty() ? 0 : ultimo.FieldByName("EF").AsFloat();
    insere.ParamByName("cod_bico").SetInteger(bico);
    insere.ParamByName("EI").SetFloat(inicio);
    insere.ParamByName("EF").SetFloat(inicio);
    insere.ParamByName("VOLUME").SetFloat(0);
    insere.ParamByName("DATA").SetDateTime(dia);
    insere.ExecSQL();
  }
}

// ============================================================ the model

bool TModeloPosto::Atualiza() {
  // The read fills a local value that is applied only once it is complete, so a failure halfway
  // leaves the lists on the panel whole. Errors other than EPostoSemResposta go on to the caller.
  TLeituraPosto lido;
  try {
    NaBasePosto(TTrabalhoDoPasso(), [&](TConnection& posto) { lido = LePosto(posto); }, false);
  } catch (const EPostoSemResposta& e) {
    SemBase(e.Causa);
    return false;
  }
  Aplica(std::move(lido));
  return true;
}

void TModeloPosto::Aplica(TLeituraPosto leitura) {
  // The flag still tells of the previous read here. Both tests need that old value, so it must not
  // be set before them.
  if (!BaseRespondendo) LogPDV("Base do posto respondendo outra vez");
  // The states of an outage were not the concentrator's.
  if (BaseRespondendo)
    for (TBicoPosto& b : leitura.Bicos)
      for (const TBicoPosto& antes : Bicos)
        if (antes.Bico == b.Bico) b.Status = antes.Status;
  BaseRespondendo = true;
  Bicos = std::move(leitura.Bicos);
  Pendentes = std::move(leitura.Pendentes);
  // Must come after the lists are replaced: while the concentrator is failed, it marks the new
  // nozzles "FALHA" over the states just copied.
  MostraSituacao();
}

void TModeloPosto::SemBase(const std::string& causa) {
  // Only the change from answering to silent is logged, otherwise an outage would write a line at
  // each poll.
  if (BaseRespondendo) LogPDV("Base do posto sem resposta: " + causa);
  BaseRespondendo = false;
  MostraSituacao();
}

void TModeloPosto::MostraSituacao() {
  if (!BaseRespondendo || ConcentradorFalhou) {
    Ligacao = lgFalha;
    // When both have failed, the caption names the database. With neither failed and the link not
    // yet on, state and caption stay as they were.
    Situacao = BaseRespondendo ? "Concentrador sem resposta" : "Base de abastecimentos sem resposta";
    for (TBicoPosto& b : Bicos) b.Status = "FALHA";
  } else if (bPosto_ok) {
    Ligacao = lgConectada;
    Situacao = "Automação do posto conectada";
  }
}

void TModeloPosto::Liga() {
  // Both flags are set before MostraSituacao, which derives the caption from them. This is where
  // an earlier concentrator failure is cleared, so a new start begins without it.
  bPosto_ok = true;
  ConcentradorFalhou = false;
  MostraSituacao();
}

std::optional<std::string> TModeloPosto::PollBicos(const std::optional<std::string>& area) {
  if (!bPosto_ok) return std::nullopt;
  if (area.value_or("") == "2") {
    Falha();
    return std::nullopt;
  }
  return "(&S)";
}

std::optional<std::string> TModeloPosto::PollAbastecimentos(const std::optional<std::string>& area) {
  if (!bPosto_ok) return std::nullopt;
  if (area.value_or("") == "2") {
    // Besides failing the link, this poll leaves "ERRO" as the last answer, as a command without
    // an answer does; the nozzles' poll leaves the last answer alone.
    sPosto_Resposta = "ERRO";
    Falha();
    return std::nullopt;
  }
  return "(&A)";
}

void TModeloPosto::EnviaComando(const std::string& comando) { sPosto_Comando = comando; }

void TModeloPosto::SemResposta() {
  // Silence after this command is not a failure: the nozzles keep their states and the last answer
  // stays.
  if (sPosto_Comando == "(&I)") return;
  sPosto_Resposta = "ERRO";
  Falha();
}

void TModeloPosto::Resposta(const std::string& texto) {
  sPosto_Resposta = texto;
  // Only the answer to "(&S)" carries nozzle states; other answers are just kept. This relies on
  // EnviaComando having recorded the command before it went out.
  if (sPosto_Comando != "(&S)") return;
  for (size_t i = 0; i < Bicos.size(); ++i) {
    // The nozzle's number is its position in the answer: nozzle "3" takes the third letter. A
    // number that does not parse becomes 0, which has no status, so the nozzle keeps its state.
    const std::string status = StatusDoBico(texto, StrToIntDef(Bicos[i].Bico, 0));
    if (!status.empty()) Bicos[i].Status = status;
  }
}

void TModeloPosto::Falha() {
  ConcentradorFalhou = true;
  MostraSituacao();
}

void TModeloPosto::Vendido(int64_t registro) {
  std::erase_if(Pendentes, [&](const TAbastecimentoPosto& a) { return a.Registro == registro; });
}

const TAbastecimentoPosto* TModeloPosto::Pendente(int64_t registro) const {
  // The pointer is into Pendentes and holds only until the list changes (Aplica or Vendido);
  // Selecionado copies the record for that reason.
  for (const TAbastecimentoPosto& a : Pendentes)
    if (a.Registro == registro) return &a;
  return nullptr;
}

// ============================================================ the panel

TPainelPosto::TPainelPosto(const TCaixaDaVenda& caixa, QWidget* dono, std::unique_ptr<IAreaTransferencia> area)
    : QFrame(dono), FCaixa(caixa), FArea(area ? std::move(area) : AreaTransferenciaDoSistema()) {
  setObjectName("PN_POSTO");
  setStyleSheet("QFrame#PN_POSTO { background: #e8edf3; border: 3px solid #f0a000; }");
  setGeometry(27, 103, 990, 520);

  // Above the message line, which tells the cashier why a dispensing was refused.
  Titulo(this, "BOMBAS/BICOS", 10, 10, 300);
  grid_bico = Grade(this, "grid_bico", {"Tq.", "Bomba", "Bico", "Combustível", "Status", "Canal"}, cbCombustivel);
  grid_bico->setGeometry(10, 38, 300, 420);
  grid_bico->setColumnHidden(cbCanal, true);
  // The nozzle grid and the close button take no focus, which leaves the keyboard to the pending
  // grid, where Enter sells.
  grid_bico->setFocusPolicy(Qt::NoFocus);

  Titulo(this, "ABASTECIMENTOS PENDENTES", 320, 10, 660);
  grid_abastecimento =
      Grade(this, "grid_abastecimento", {"Data", "Hora", "Nº", "Bico", "Produto", "Qtde.", "Unitário", "Total-R$",
                                         "E.I.", "E.F.", "Cód.", "Tanque"},
            cpProduto);
  grid_abastecimento->setGeometry(320, 38, 660, 420);
  // Hidden but still filled: Selecionado finds the dispensing by the record number in this column.
  grid_abastecimento->setColumnHidden(cpCodigo, true);
  grid_abastecimento->setColumnHidden(cpTanque, true);
  grid_abastecimento->installEventFilter(this);

  sh_status_conexao = new QFrame(this);
  sh_status_conexao->setObjectName("sh_status_conexao");
  sh_status_conexao->setGeometry(10, 474, 30, 30);
  lb_status_conexao = new QLabel(this);
  lb_status_conexao->setObjectName("lb_status_conexao");
  lb_status_conexao->setGeometry(50, 474, 700, 30);
  lb_status_conexao->setStyleSheet("color: #1f3b5a; font-size: 12pt; font-weight: bold;");
  Button2 = new QPushButton("&Fechar", this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(870, 470, 110, 38);
  Button2->setFocusPolicy(Qt::NoFocus);
  connect(Button2, &QPushButton::clicked, this, [this] {
    Application::Protect([this] {
      if (AoFechar) AoFechar();
    });
  });

  timer_bico = new QTimer(this);
  timer_bico->setObjectName("timer_bico");
  timer_bico->setInterval(2000);
  timer_abastecimento = new QTimer(this);
  timer_abastecimento->setObjectName("timer_abastecimento");
  timer_abastecimento->setInterval(3000);
  // No interval here: EnviaComando sets it for each command. None of the three timers runs before
  // Inicia.
  timer_resposta = new QTimer(this);
  timer_resposta->setObjectName("timer_resposta");
  connect(timer_bico, &QTimer::timeout, this, [this] { Application::Protect([this] { timer_bicoTimer(); }); });
  connect(timer_abastecimento, &QTimer::timeout, this,
          [this] { Application::Protect([this] { timer_abastecimentoTimer(); }); });
  connect(timer_resposta, &QTimer::timeout, this, [this] { Application::Protect([this] { timer_respostaTimer(); }); });
  MostraLigacao();
  hide();
}

bool TPainelPosto::Inicia() {
  // Stopping the polls first lets Inicia be called again, and leaves them stopped if the read
  // below fails.
  Para();
  if (!Modelo.Atualiza()) {
    Mostra();
    return false;
  }
  // Needs the nozzles just read, so it comes after Atualiza; when that fails, no meter row is
  // written.
  AbreMovimentoDoDia(FCaixa.Banco(), Modelo.Bicos, FCaixa.Ajustes().Data);
  Modelo.Liga();
  Mostra();
  timer_bico->start();
  timer_abastecimento->start();
  FocaPendentes();
  return true;
}

void TPainelPosto::Para() {
  // A background read already begun is not stopped by this; its result still reaches the model.
  timer_bico->stop();
  timer_abastecimento->stop();
  timer_resposta->stop();
}

void TPainelPosto::MostraLigacao() {
  const char* cor = Modelo.Ligacao == TModeloPosto::lgConectada ? "#00a000"
                    : Modelo.Ligacao == TModeloPosto::lgFalha   ? "#e00000"
                                                                : "#909090";
  sh_status_conexao->setStyleSheet(QString("background: %1; border-radius: 15px;").arg(cor));
  lb_status_conexao->setText(QString::fromStdString(Modelo.Situacao));
}

void TPainelPosto::Mostra() {
  grid_bico->setRowCount(static_cast<int>(Modelo.Bicos.size()));
  for (int r = 0; r < grid_bico->rowCount(); ++r) {
    const TBicoPosto& b = Modelo.Bicos[r];
    PreencheLinha(grid_bico, r,
                  {Celula(b.Tanque), Celula(b.Bomba), Celula(b.Bico), Celula(b.Combustivel), Celula(b.Status),
                   Celula(b.Canal)});
  }
  // The selection stays on its dispensing while the list changes.
  const std::optional<TAbastecimentoPosto> antes = Selecionado();
  grid_abastecimento->setRowCount(static_cast<int>(Modelo.Pendentes.size()));
  int selecionar = -1;
  for (int r = 0; r < grid_abastecimento->rowCount(); ++r) {
    const TAbastecimentoPosto& a = Modelo.Pendentes[r];
    PreencheLinha(grid_abastecimento, r,
                  {Celula(a.Data), Celula(a.Hora), Celula(a.Bomba), Celula(a.Bico), Celula(a.Combustivel),
                   Celula(FormatFloat("###,###,##0.000", a.Qtde), true),
                   Celula(FormatFloat("###,###,##0.000", a.Unitario), true),
                   Celula(FormatFloat("###,###,##0.00", a.Total), true), Celula(a.EI, true), Celula(a.EF, true),
                   Celula(IntToStr(a.Registro)), Celula(a.Tanque)});
    if (antes && antes->Registro == a.Registro) selecionar = r;
  }
  if (selecionar >= 0) grid_abastecimento->setCurrentCell(selecionar, cpData);
  MostraLigacao();
}

std::optional<TAbastecimentoPosto> TPainelPosto::Selecionado() const {
  const int linha = grid_abastecimento->currentRow();
  // A current row may exist without being selected, and that must not count as the cashier's
  // choice.
  if (linha < 0 || !grid_abastecimento->item(linha, cpCodigo) || grid_abastecimento->selectedItems().isEmpty())
    return std::nullopt;
  const TAbastecimentoPosto* a = Modelo.Pendente(grid_abastecimento->item(linha, cpCodigo)->text().toLongLong());
  if (!a) return std::nullopt;
  return *a;
}

void TPainelPosto::Vendido(int64_t registro) {
  // Counted so that a read in progress, which may still list this dispensing, is dropped by LeBase
  // instead of bringing it back.
  ++FVendidos;
  Modelo.Vendido(registro);
  Mostra();
}

void TPainelPosto::FocaPendentes() {
  grid_abastecimento->setFocus();
  if (grid_abastecimento->rowCount() == 0 || !grid_abastecimento->selectedItems().isEmpty()) return;
  // A current row the grid chose itself is not selected: Enter would sell nothing.
  grid_abastecimento->selectRow(std::max(grid_abastecimento->currentRow(), 0));
}

void TPainelPosto::timer_bicoTimer() {
  // The screen is redrawn even with no command to send, since the poll may just have marked the
  // link as failed.
  if (const std::optional<std::string> comando = Modelo.PollBicos(FArea->Texto())) EnviaComando(*comando, 1000);
  Mostra();
}

void TPainelPosto::timer_abastecimentoTimer() {
  const std::optional<std::string> comando = Modelo.PollAbastecimentos(FArea->Texto());
  // No command can mean the link is off or has failed. Only the first ends the poll: with the
  // concentrator failed, the database is still read and its dispensings can still be sold.
  if (!Modelo.bPosto_ok) return;
  if (comando) EnviaComando(*comando, 1000);
  // The automation's dispensings reach the panel through the fuel database.
  LeBase();
  Mostra();
}

void TPainelPosto::LeBase() {
  // A read still under way (a slow database) is not doubled.
  const int vendidos = FVendidos;
  FLeitura.Inicia(
      FCaixa.Posto ? *FCaixa.Posto : TConnectionParams(),
      [this, vendidos](TConnection& posto) -> TTrabalhoRemoto::TResposta {
        // This part works only on the connection and its own result; the model and the grids are
        // touched only in the function it returns. The shared pointer lets that function be copied
        // without copying the lists.
        auto lido = std::make_shared<TLeituraPosto>(LePosto(posto));
        return [this, vendidos, lido] {
          if (vendidos != FVendidos) return;
          Modelo.Aplica(std::move(*lido));
          Mostra();
        };
      },
      [this](const std::string& causa) {
        Modelo.SemBase(causa);
        Mostra();
      });
}

void TPainelPosto::EnviaComando(const std::string& comando, int timeout) {
  // Recorded before it is sent, as Resposta and SemResposta look at it to know what was asked.
  Modelo.EnviaComando(comando);
  // Nothing carries it: no answer is to come.
  if (!Concentrador) return;
  Concentrador(comando);
  timer_resposta->setInterval(timeout);
  // There is a single wait for both polls: starting it again for a new command restarts the count.
  timer_resposta->start();
}

void TPainelPosto::RespostaConcentrador(const std::string& texto) {
  // The wait ends before the answer is handled, or it would expire later and mark an answered
  // command as failed.
  timer_resposta->stop();
  Modelo.Resposta(texto);
  Mostra();
}

void TPainelPosto::timer_respostaTimer() {
  // The timer repeats by default; without this stop one unanswered command would be reported again
  // at each interval.
  timer_resposta->stop();
  Modelo.SemResposta();
  Mostra();
}

bool TPainelPosto::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == grid_abastecimento) {
    if (evento->type() == QEvent::FocusIn && AoEntrar) AoEntrar();
    if (evento->type() == QEvent::KeyPress) {
      const int tecla = static_cast<QKeyEvent*>(evento)->key();
      if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        Application::Protect([this] {
          if (AoVender) AoVender();
        });
        // Enter, from the main keys or the keypad, ends here and does not reach the grid; other
        // keys go on to it, so the arrows still move the selection.
        return true;
      }
    }
  }
  return QFrame::eventFilter(objeto, evento);
}
