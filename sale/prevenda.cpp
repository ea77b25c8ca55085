/*
 * Shows the back office's open pre-sales as a queue at the till, from which the operator
 * concludes, cancels or merges them. A timer rereads the back office and appends what is new to
 * FPreVendas and to the grid, which must stay in step because a grid row number is also the index
 * into FPreVendas. Concluding leaves the chosen pre-sale and its items in FConcluida and FItens
 * and accepts the dialog. Cancelling opens a sale through FVenda and cancels it there. Merging
 * cancels the checked pre-sales and then concludes the new one, with bConcilia set so that the
 * usual questions are skipped.
 */
#include "sale/prevenda.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/LeituraRetaguarda.h"
#include "app/funcoes.h"
#include "app/msg_operador.h"
#include "app/senha_supervisor.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "sale/BloqueioEntrada.h"
#include "sale/TotaisVenda.h"
#include "sale/VendaAberta.h"
#include "sale/prevenda_conciliar.h"

// Called in place of the fiscal menu when no hook is set for it.
void LogGancho(const std::string& nome);

namespace {

// Columns of the queue; 5 to 8 hidden, 9 the merge's check box.
enum { colCodigo, colData, colCliente, colValor, colVendedor, colCodCliente, colCodVendedor, colDesconto, colAcrescimo,
       // colS is 9, so it doubles as the number of text columns before the check box, and colunas
       // is 10, the width of the grid.
       colS, colunas };

const char* const SEM_SELECAO = "Favor selecionar uma pré-venda!";


// The queue's refresh back on while the queue shows.
void RetomaFila(QTimer* timer) {
  // The timer's parent is the queue window. Once that window is hidden, as after a pre-sale is
  // concluded, the timer stays stopped.
  if (auto* fila = qobject_cast<QWidget*>(timer->parent()); fila && fila->isVisible()) timer->start();
}

// The queue's refresh stopped until the result goes (whatever happens).
std::unique_ptr<QTimer, void (*)(QTimer*)> PausaFila(QTimer* timer) {
  // The returned pointer does not own the timer: its deleter is RetomaFila, which restarts it
  // instead of deleting it. The caller must keep the result in a variable, or the pause ends at
  // once.
  timer->stop();
  return {timer, RetomaFila};
}

}  // namespace

// Builds the window without reading the back office; the first load waits for FormShow. FVenda is
// kept as a reference, so the sale must outlive this dialog.
TfrmPre_Venda::TfrmPre_Venda(TVendaDaFila& venda, QWidget* dono) : QDialog(dono), FVenda(venda) {
  setObjectName("frmPre_Venda");
  setWindowTitle("Atendimento de Pré-Venda");
  // At the top left corner of the screen.
  move(0, 0);
  resize(1000, 620);

  auto* menu = new QMenuBar(this);
  menu->setObjectName("PopupMenu1");
  // Ties a menu entry and its key to a method of this class. The method runs inside
  // Application::Protect, so an exception it throws does not travel up through Qt's signal
  // delivery.
  auto acao = [this, menu](const char* nome, const char* texto, Qt::Key tecla, void (TfrmPre_Venda::*trabalho)()) {
    QAction* a = menu->addAction(QString::fromUtf8(texto));
    a->setObjectName(nome);
    a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [this, trabalho] { Application::Protect([this, trabalho] { (this->*trabalho)(); }); });
    return a;
  };
  Finalizar1 = acao("Finalizar1", "Concluir", Qt::Key_F2, &TfrmPre_Venda::Finalizar1Click);
  Cancelar1 = acao("Cancelar1", "Cancelar", Qt::Key_F4, &TfrmPre_Venda::Cancelar1Click);
  Conciliar1 = acao("Conciliar1", "Conciliar", Qt::Key_F5, &TfrmPre_Venda::Conciliar1Click);
  MenuFiscal1 = acao("MenuFiscal1", "Menu Fiscal", Qt::Key_F8, &TfrmPre_Venda::MenuFiscal1Click);
  Retornar1 = acao("Retornar1", "Retornar", Qt::Key_Escape, &TfrmPre_Venda::Retornar1Click);

  pnFundo = new QWidget(this);
  pnFundo->setObjectName("pnFundo");
  pnFundo->setFixedSize(940, 540);
  pnFundo->setStyleSheet("#pnFundo { background: rgba(255, 255, 255, 235); border: 1px solid #1f3b5a; }");
  auto* titulo = new QLabel("Atendimento de Pré-Venda", pnFundo);
  titulo->setObjectName("lbTitulo");
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  grid_venda = new QTableWidget(0, colunas, pnFundo);
  grid_venda->setObjectName("grid_venda");
  grid_venda->setHorizontalHeaderLabels({"Código", "Data", "Cliente", "Valor", "Vendedor", "cod_cliente", "cod_vendedor",
                                         "desconto", "acrescimo", "S"});
  grid_venda->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_venda->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_venda->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_venda->verticalHeader()->hide();
  grid_venda->setAlternatingRowColors(true);
  // Widths of columns 0 to 4, the visible text ones. The loop ends before colCodCliente, which is
  // 5, so a column added ahead of it needs a width here too.
  const int larguras[] = {80, 100, 330, 110, 220};
  for (int c = 0; c < colCodCliente; ++c) grid_venda->setColumnWidth(c, larguras[c]);
  grid_venda->setColumnWidth(colS, 40);
  grid_venda->horizontalHeader()->setSectionResizeMode(colCliente, QHeaderView::Stretch);
  for (int c = colCodCliente; c < colS; ++c) grid_venda->setColumnHidden(c, true);

  auto rotulo = [this](const char* nome, const char* texto) {
    auto* l = new QLabel(QString::fromUtf8(texto), pnFundo);
    l->setObjectName(nome);
    l->setStyleSheet("font-size: 12pt; font-weight: bold; color: #1f3b5a;");
    return l;
  };
  auto* teclas = new QHBoxLayout;
  teclas->setSpacing(30);
  for (QLabel* l : {rotulo("lbConcluir", "F2 - Concluir"), rotulo("lbCancelar", "F4 - Cancelar"),
                    rotulo("lbConciliar", "F5 - Conciliar"), rotulo("lbMenuFiscal", "F8 - Menu Fiscal"),
                    rotulo("lbRetornar", "Esc - Retornar")})
    teclas->addWidget(l);
  teclas->addStretch();
  auto* marca = new QLabel("Espaço marca a pré-venda para conciliar", pnFundo);
  marca->setObjectName("lbMarca");

  auto* conteudo = new QVBoxLayout(pnFundo);
  conteudo->addWidget(titulo);
  conteudo->addWidget(grid_venda, 1);
  conteudo->addWidget(marca);
  conteudo->addLayout(teclas);

  // Space checks the selected row for a merge.
  auto* marcar = new QAction(this);
  marcar->setShortcut(QKeySequence(Qt::Key_Space));
  // The shortcut belongs to the window, so Space works wherever the focus is within it.
  marcar->setShortcutContext(Qt::WindowShortcut);
  addAction(marcar);
  connect(marcar, &QAction::triggered, this, [this] {
    const int linha = LinhaAtual();
    if (linha < 0) return;
    QTableWidgetItem* s = grid_venda->item(linha, colS);
    s->setCheckState(s->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });

  // Ticks every ten seconds once running. It is not started here: tm_AtualizaTimer starts it after
  // each load.
  tm_Atualiza = new QTimer(this);
  tm_Atualiza->setObjectName("tm_Atualiza");
  tm_Atualiza->setInterval(10000);
  connect(tm_Atualiza, &QTimer::timeout, this, [this] { Application::Protect([this] { tm_AtualizaTimer(); }); });
}

void TfrmPre_Venda::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  Application::Protect([this] { FormShow(); });
}

void TfrmPre_Venda::hideEvent(QHideEvent* evento) {
  // No refresh once the queue is left (the sale it handed over is being rung up).
  tm_Atualiza->stop();
  QDialog::hideEvent(evento);
}

// Keeps the panel centred: at the initial 1000 by 620, the 940 by 540 panel goes to 30, 40. The
// picture is stretched to the window again at each resize, and without the file the palette is
// left alone.
void TfrmPre_Venda::resizeEvent(QResizeEvent* evento) {
  QDialog::resizeEvent(evento);
  // The panel in the middle (CentralizarPanel), the shop's background behind.
  pnFundo->move((width() - pnFundo->width()) / 2, (height() - pnFundo->height()) / 2);
  const QString fundo = QString::fromStdString(Application::Folder() + "img/fundo_pdv.jpg");
  if (!QFile::exists(fundo)) return;
  QPalette p = palette();
  p.setBrush(QPalette::Window, QBrush(QPixmap(fundo).scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  setPalette(p);
  setAutoFillBackground(true);
}

void TfrmPre_Venda::FormShow() {
  // Showing the queue starts outside a merge, so the supervisor's password and the confirmations
  // are asked for again.
  bConcilia = false;
  // A merge of this till the back office had not confirmed, settled before
  // the queue lists its pre-sales.
  if (const std::optional<std::string> aviso = AcertaConciliacao(FVenda.CaixaDaFila().Retaguarda))
    MessageBox(*aviso, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  tm_AtualizaTimer();
}

// Serves both as the timer's tick and as a direct call to load the queue at once. It only adds
// rows; to drop one that is no longer open, LimpaGrade has to run first.
void TfrmPre_Venda::tm_AtualizaTimer() {
  // Returns before touching the timer or the list, so a read already under way is not joined by a
  // second one.
  if (LendoNaRetaguarda()) return;
  // As rows are only appended, the same row number still means the same pre-sale after the load.
  // With 3 remembered and 5 rows, row 3 is selected again; after LimpaGrade there is no current
  // row, so row 0 is.
  const int lembrada = grid_venda->currentRow();
  tm_Atualiza->stop();
  std::vector<TPreVenda> abertas;
  try {
    abertas = LeNaRetaguarda([](TConnection& servidor) { return PreVendasAbertas(servidor); });
  } catch (const std::exception& e) {
    // Told once; the refresh goes on, and lists the pre-sales once it answers.
    AvisaAtualizacaoFalhou("Pré-vendas", e);
    // Without this restart one failed read would end the automatic refresh, as the timer was
    // stopped above.
    tm_Atualiza->start();
    return;
  }
  // Rows already listed stay as they are; new pre-sales are appended.
  for (const TPreVenda& p : abertas) {
    bool listada = false;
    // Codigo decides whether a pre-sale is already listed, so later changes to its other fields do
    // not reach the row.
    for (const TPreVenda& q : FPreVendas) listada = listada || q.Codigo == p.Codigo;
    if (listada) continue;
    FPreVendas.push_back(p);
    const int linha = grid_venda->rowCount();
    grid_venda->insertRow(linha);
    // The texts must follow the order of the column enum, as the loop below places them by index.
    const std::string textos[colS] = {p.Codigo,         p.Data > 0 ? DateToStr(p.Data) : "", p.Cliente,
                                      ValorDaLista(p.Total),  p.Vendedor,     p.CodCliente,
                                      p.CodVendedor,    ValorDaLista(p.Desconto), ValorDaLista(p.Acrescimo)};
    for (int c = 0; c < colS; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(textos[c]));
      if (c == colValor) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_venda->setItem(linha, c, item);
    }
    auto* s = new QTableWidgetItem;
    s->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    s->setCheckState(Qt::Unchecked);
    grid_venda->setItem(linha, colS, s);
  }
  if (grid_venda->rowCount() > 0)
    grid_venda->selectRow(lembrada >= 0 && lembrada < grid_venda->rowCount() ? lembrada : 0);
  grid_venda->setFocus();
  tm_Atualiza->start();
}

// Gives -1 when no row is current or the row has no pre-sale behind it, so callers may index
// FPreVendas with any other result.
int TfrmPre_Venda::LinhaAtual() const {
  const int linha = grid_venda->currentRow();
  return linha >= 0 && linha < static_cast<int>(FPreVendas.size()) ? linha : -1;
}

// The pointer goes into FPreVendas and is good only until that list grows or is cleared. Null
// means the operator has already been told to select one.
const TPreVenda* TfrmPre_Venda::Selecionada() {
  const int linha = LinhaAtual();
  if (linha >= 0) return &FPreVendas[linha];
  MessageBox(SEM_SELECAO, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  return nullptr;
}

// Both lists are emptied together, since row numbers index FPreVendas.
void TfrmPre_Venda::LimpaGrade() {
  FPreVendas.clear();
  grid_venda->setRowCount(0);
}

// Another till may have concluded or cancelled the pre-sale since it was
// listed (the sale takes it for itself once it is open).
bool TfrmPre_Venda::AindaAberta(const TPreVenda& p) {
  // There are three outcomes: no value when the read failed, true when still open, false when
  // already closed. A failed read counts as not open, so nothing goes ahead on an unknown state.
  const std::optional<bool> aberta =
      LeOuAvisa("Pré-vendas", [codigo = p.Codigo](TConnection& servidor) { return PreVendaEmAberto(servidor, codigo); });
  if (!aberta) return false;
  if (*aberta) return true;
  MessageBox("A pré-venda nº " + p.Codigo + " já foi concluída ou cancelada em outro caixa!", "Atenção",
             TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  LogPDV("Pré-venda " + p.Codigo + " não estava mais em aberto na retaguarda");
  // The refresh never removes rows, so the queue is emptied and read again to make the closed
  // pre-sale disappear.
  LimpaGrade();
  tm_AtualizaTimer();
  return false;
}

void TfrmPre_Venda::Finalizar1Click() {
  if (FPreVendas.empty()) return;
  const TPreVenda* selecionada = Selecionada();
  if (!selecionada) return;
  Conclui(*selecionada);
}

void TfrmPre_Venda::Conclui(const TPreVenda& escolhida) {
  // Copied because the argument may be an element of FPreVendas, which AindaAberta and Cancela can
  // clear while this method still needs it.
  const TPreVenda p = escolhida;
  std::optional<std::vector<TItemRetaguarda>> itens =
      LeOuAvisa("Pré-vendas", [codigo = p.Codigo](TConnection& servidor) { return ItensPreVenda(servidor, codigo); });
  if (!itens) return;
  // A pre-sale without items cannot be concluded; the operator may cancel it instead, and the
  // dialog stays open either way.
  if (itens->empty()) {
    if (MessageBox("Não itens lançados para esta pré-venda! Deseja fazer o cancelamento?", "Atenção!",
                   TBotoesMensagem::bmSimNao, TIconeMensagem::imPergunta) == TRespostaMensagem::rmSim)
      Cancela(p, false);
    return;
  }
  if (!bConcilia && MessageBox("Confirma a impressão do cupom desta pré-venda?", "Atenção", TBotoesMensagem::bmSimNao,
                               TIconeMensagem::imPergunta) != TRespostaMensagem::rmSim)
    return;
  // Checked after the question, because another till may take the pre-sale while the operator is
  // deciding.
  if (!AindaAberta(p)) return;
  // The result is filled in before accept() closes the dialog.
  FConcluida = p;
  FItens = std::move(*itens);
  accept();
}

void TfrmPre_Venda::Cancelar1Click() {
  if (FPreVendas.empty()) return;
  const TPreVenda* selecionada = Selecionada();
  if (!selecionada) return;
  Cancela(*selecionada, false);
}

// tomada says that this till already holds the pre-sale, as after a merge, and skips the check
// that it is still open. Outside a merge, a supervisor's authorisation and a confirmation come
// first.
void TfrmPre_Venda::Cancela(const TPreVenda& escolhida, bool tomada) {
  // Copied for the same reason as in Conclui: the queue may be cleared before the last use.
  const TPreVenda p = escolhida;
  if (!bConcilia) {
    const bool autorizou = TfrmSenha_Supervisor::Autoriza(this).has_value();
    // Runs whether or not the supervisor authorised, so it must stay ahead of the return.
    FVenda.Imprime_display_anterior();
    if (!autorizou) return;
    if (MessageBox("Confirma o cancelamento desta pré-venda?", "Atenção", TBotoesMensagem::bmSimNao,
                   TIconeMensagem::imPergunta) != TRespostaMensagem::rmSim)
      return;
  }
  // Read before anything changes: a back office that fails leaves all as it was.
  const std::optional<std::vector<TItemRetaguarda>> lidos = LeOuAvisa(
      "Pré-vendas", [codigo = p.Codigo, data = p.Data](TConnection& servidor) { return ItensPreVenda(servidor, codigo, data); });
  if (!lidos) return;
  std::vector<TItemImportado> itens;
  for (const TItemRetaguarda& item : *lidos) itens.push_back({item});
  if (!tomada && !AindaAberta(p)) return;
  // Held until the method ends, so no refresh changes the queue while the sale is opened and
  // cancelled; the early returns and exceptions below restart it too.
  const auto pausa = PausaFila(tm_Atualiza);
  const TOrigemVenda origem = OrigemPreVenda(p);
  TAvisoOperador aviso("Aguarde cancelando pré-venda nº " + p.Codigo + "...");
  BlockInput(true);
  bool aberta = false;
  try {
    // The cancellation is made on a sale, so one is opened for this pre-sale first and
    // CancelaNaVenda then works on it.
    aberta = FVenda.Abre_Venda(origem);
  } catch (...) {
    // Input is released before the exception goes on, or the operator would be left locked out.
    BlockInput(false);
    throw;
  }
  if (!aberta) {
    BlockInput(false);
    MessageBox("Erro ao abrir o cupom fiscal", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return;
  }
  const bool cancelada = FVenda.CancelaNaVenda(origem, itens, tomada);
  // A refused cancellation is reported here only if the sale is still open, since the operator
  // then has it pending at the till.
  if (!cancelada && FVenda.VendaAberta()) {
    LogPDV("Pré-venda " + p.Codigo + ": a venda " + FVenda.NumeroDaVendaAberta() + " aberta para o cancelamento não foi cancelada");
    MessageBox("A venda da pré-venda nº " + p.Codigo + " não pôde ser cancelada e ficou aberta no caixa!", "Erro",
               TBotoesMensagem::bmOk, TIconeMensagem::imErro);
  } else if (cancelada) {
    LogPDV("Pré-venda " + p.Codigo + " cancelada");
  }
  // During a merge the rows are kept, because Conciliar1Click still looks for the merged pre-sale
  // in FPreVendas. Otherwise the list is emptied and the next tick fills it again.
  if (!bConcilia) LimpaGrade();
  BlockInput(false);
}

// Returns copies, so the result stays valid when a refresh adds to FPreVendas or the queue is
// cleared.
std::vector<TPreVenda> TfrmPre_Venda::Marcadas() const {
  std::vector<TPreVenda> marcadas;
  for (int linha = 0; linha < grid_venda->rowCount() && linha < static_cast<int>(FPreVendas.size()); ++linha)
    if (grid_venda->item(linha, colS)->checkState() == Qt::Checked) marcadas.push_back(FPreVendas[linha]);
  return marcadas;
}

void TfrmPre_Venda::Conciliar1Click() {
  tm_Atualiza->stop();
  // An earlier merge may have left this set; it becomes true again only once the new merge is
  // confirmed.
  bConcilia = false;
  // In every case the checks go and the refresh comes back.
  struct TFim {
    TfrmPre_Venda& F;
    ~TFim() {
      for (int linha = 0; linha < F.grid_venda->rowCount(); ++linha)
        if (QTableWidgetItem* s = F.grid_venda->item(linha, colS)) s->setCheckState(Qt::Unchecked);
      RetomaFila(F.tm_Atualiza);
    }
  } fim{*this};
  const std::vector<TPreVenda> marcadas = Marcadas();
  // A merge needs at least two pre-sales; with none or one checked it stops here.
  if (marcadas.size() < 2) {
    MessageBox("Favor selecionar mais de uma pré-venda!", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return;
  }
  TfrmPrevenda_conciliar conciliar(FVenda.CaixaDaFila(), this);
  for (const TPreVenda& p : marcadas) {
    const std::optional<std::vector<TItemRetaguarda>> itens = LeOuAvisa(
        "Pré-vendas", [codigo = p.Codigo, data = p.Data](TConnection& servidor) { return ItensPreVenda(servidor, codigo, data); });
    // One failed read abandons the merge before its dialog is shown, so it never starts with part
    // of the items.
    if (!itens) return;
    conciliar.Adiciona(p, *itens);
  }
  ShowModal(conciliar);
  if (!conciliar.Conciliada()) return;
  bConcilia = true;
  // Brings the new merged pre-sale into FPreVendas, where it is looked up below. The load ends by
  // starting the timer, hence the stop that follows.
  tm_AtualizaTimer();
  tm_Atualiza->stop();
  // The merged pre-sales are this till's already (taken by the merge).
  for (const TPreVenda& p : marcadas) Cancela(p, true);
  const std::string nova = *conciliar.Conciliada();
  for (const TPreVenda& p : FPreVendas)
    if (p.Codigo == nova) {
      for (int linha = 0; linha < static_cast<int>(FPreVendas.size()); ++linha)
        if (FPreVendas[linha].Codigo == nova) grid_venda->selectRow(linha);
      // The return right after matters: Conclui may clear FPreVendas, and the loop could not go on
      // over it.
      Conclui(p);
      return;
    }
  // Reached when the refresh did not bring the merged pre-sale, for example because the back
  // office failed to answer. The old ones have been through Cancela by then, so the log keeps the
  // new code.
  LogPDV("Pré-venda conciliada " + nova + " não encontrada na fila");
}

void TfrmPre_Venda::MenuFiscal1Click() {
  if (Ganchos.MenuFiscal)
    Ganchos.MenuFiscal();
  else
    LogGancho("TfrmMenu_Fiscal");
}

// Leaves without choosing a pre-sale; hiding the window also stops the refresh.
void TfrmPre_Venda::Retornar1Click() { reject(); }
