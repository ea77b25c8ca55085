/*
 * Lists a customer's instalments from the back office and leads the selected ones to payment.
 * Customer or boleto entry ends in Carrega, which makes sure the interest settings were read,
 * fills FParcelas and has MostraLista draw it. Grid rows and FParcelas share the same index, and
 * the selection lives in three places kept in step: the marks on the grid, Selecionada in each
 * instalment and the sums in FSelecao. Receber hands the selected open instalments to the payment
 * dialog and reloads afterwards. Back-office reads and writes report their failures to the
 * cashier, so callers just stop.
 */
#include "backoffice/contasreceber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <optional>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/LeituraRetaguarda.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "backoffice/contasreceber_pgto.h"
#include "backoffice/xloc_cliente.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

namespace {

// A date of zero or less counts as no date and gives an empty text.
std::string Data(TDateTime data) { return data > 0 ? DateToStr(data) : std::string(); }

QLabel* Rotulo(QWidget* dono, const char* nome) {
  auto* l = new QLabel(dono);
  l->setObjectName(nome);
  return l;
}

// A sunken, right-aligned box for an amount, showing 0,00 until it is filled.
QLabel* Caixa(QWidget* dono, const char* nome) {
  QLabel* l = Rotulo(dono, nome);
  l->setText("0,00");
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setMinimumWidth(110);
  return l;
}

// Common set-up of the grids here: read-only, one whole row selected at a time, as many columns as
// there are titles and no rows yet.
QTableWidget* Grade(QWidget* dono, const char* nome, const QStringList& titulos) {
  auto* g = new QTableWidget(0, titulos.size(), dono);
  g->setObjectName(nome);
  g->setHorizontalHeaderLabels(titulos);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->setAlternatingRowColors(true);
  return g;
}

// The table takes ownership of the new item and deletes the one it replaces, so redrawing a row
// leaks nothing.
void Celula(QTableWidget* g, int linha, int coluna, const std::string& texto, bool direita = false) {
  auto* item = new QTableWidgetItem(QString::fromStdString(texto));
  if (direita) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  g->setItem(linha, coluna, item);
}

// The state column: the icon's colour and word.
void Estado(QTableWidget* g, int linha, int situacao2) {
  // Both arrays are indexed directly by situacao2, which must therefore lie between 0 and 5. A new
  // state needs an entry in each, at the same position.
  static const char* const textos[] = {"", "A vencer", "Paga", "Vencida", "Vence hoje", "Sem saldo"};
  static const QColor cores[] = {Qt::white, QColor("#2e7d32"), QColor("#1565c0"), QColor("#c62828"),
                                 QColor("#ef6c00"), QColor("#6a1b9a")};
  auto* item = new QTableWidgetItem(textos[situacao2]);
  // State 0 has no text, so it needs neither colour nor bold.
  if (situacao2 > 0) {
    item->setForeground(cores[situacao2]);
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
  }
  g->setItem(linha, 1, item);
}

// The order matters: Condicao chooses its SQL by the index of these entries in the combo.
const char* const SITUACOES[] = {"Abertas", "Vencidas", "Recebidas", "Todas"};

// The browser's reads, for the log.
const char* const LISTA = "Contas a receber";

TClienteReceber LerCliente(const TQuery& q) {
  TClienteReceber c;
  c.Codigo = q.FieldByName("codigo").AsString();
  c.Nome = q.FieldByName("nome").AsString();
  c.Endereco = q.FieldByName("endereco").AsString();
  c.Bairro = q.FieldByName("bairro").AsString();
  c.Cidade = q.FieldByName("cidade").AsString();
  c.Uf = q.FieldByName("uf").AsString();
  c.Cpf = q.FieldByName("cpf").AsString();
  c.Limite = q.FieldByName("limite").AsCurrency();
  c.Situacao = static_cast<int>(q.FieldByName("situacao").AsInteger());
  return c;
}

// The customers (c000007) where `filtro` holds for `valor`; none, the
// cashier told, when the back office was not read.
std::optional<std::vector<TClienteReceber>> LeClientes(const std::string& filtro, const std::string& valor) {
  // The filter becomes part of the statement, so callers pass fixed text holding the :valor
  // parameter; what the cashier typed goes in through the parameter.
  const std::string sql = "select * from c000007 where " + filtro + " order by nome";
  return LeOuAvisa(LISTA, [sql, valor](TConnection& conexao) {
    TQuery q(&conexao, sql);
    q.ParamByName("valor").SetString(valor);
    q.Open();
    std::vector<TClienteReceber> clientes;
    for (; !q.Eof(); q.Next()) clientes.push_back(LerCliente(q));
    return clientes;
  });
}

// One statement of the browser's on the back office, bounded as its reads
// are; false, the cashier told, when it was not done (or not confirmed).
bool GravaNaRetaguarda(const std::string& oque, const std::string& sql,
                       const std::vector<std::pair<std::string, std::string>>& parametros) {
  try {
    // The statement runs through the same call as the reads, and any exception from it ends as
    // false. Callers change their own copy of the data only after true, so the screen does not
    // show a value whose writing was not confirmed.
    LeNaRetaguarda([sql, parametros](TConnection& conexao) {
      TQuery q(&conexao, sql);
      for (const auto& [nome, valor] : parametros) q.ParamByName(nome).SetString(valor);
      q.ExecSQL();
    });
    return true;
  } catch (const std::exception& e) {
    LogPDV(std::string(LISTA) + ": " + oque + " não gravado na retaguarda: " + e.what());
    MessageBox("Não foi possível se conectar ao servidor!\r" + MotivoRetaguarda(e, "a conta") + ".", "Atenção",
               TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return false;
  }
}

}  // namespace

Tfrmcontasreceber::Tfrmcontasreceber(QWidget* dono) : QDialog(dono) {
  setObjectName("frmcontasreceber");
  setWindowTitle("CONTAS A RECEBER | Módulo de Consulta e Baixa");
  resize(1100, 680);
  auto* titulo = new QLabel("CONTAS A RECEBER", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  edit1 = new QLineEdit(this);
  edit1->setObjectName("edit1");
  bt_cliente = new QPushButton("...", this);
  bt_cliente->setObjectName("bt_cliente");
  bt_cliente->setToolTip("Ctrl+L | Localizar cliente");
  // A click on the button leaves the focus where it was, instead of taking it from the field or
  // the grid.
  bt_cliente->setFocusPolicy(Qt::NoFocus);
  Edit3 = new QLineEdit(this);
  Edit3->setObjectName("Edit3");
  Edit3->setReadOnly(true);
  Edit3->setMaximumWidth(90);
  edit2 = new QLineEdit(this);
  edit2->setObjectName("edit2");
  combo_situacao = new QComboBox(this);
  combo_situacao->setObjectName("combo_situacao");
  for (const char* s : SITUACOES) combo_situacao->addItem(s);
  for (QWidget* w : {static_cast<QWidget*>(edit1), static_cast<QWidget*>(edit2)}) {
    w->installEventFilter(this);
    w->setStyleSheet("QLineEdit:focus { background: #ffffa0; }");
  }
  // Turns typing into capitals. setText moves the cursor to the end, so its position is saved and
  // put back, or a correction in the middle of a name would jump. textEdited is not sent for
  // setText, so this does not call itself.
  connect(edit1, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int cursor = edit1->cursorPosition();
    edit1->setText(t.toUpper());
    edit1->setCursorPosition(cursor);
  });
  connect(bt_cliente, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_clienteClick(); }); });
  // Connected after the combo was filled: adding the first item changes the current index, which
  // would otherwise run Carrega while the form is still being built.
  connect(combo_situacao, &QComboBox::currentIndexChanged, this, [this] { Application::Protect([this] { Carrega(); }); });

  auto* topo = new QGridLayout;
  topo->addWidget(new QLabel("Cliente:", this), 0, 0);
  topo->addWidget(edit1, 0, 1);
  topo->addWidget(bt_cliente, 0, 2);
  topo->addWidget(Edit3, 0, 3);
  topo->addWidget(new QLabel("Boleto:", this), 0, 4);
  topo->addWidget(edit2, 0, 5);
  topo->addWidget(new QLabel("F10 | Situação:", this), 0, 6);
  topo->addWidget(combo_situacao, 0, 7);
  lbEndereco = Rotulo(this, "lbEndereco");
  lbCpf = Rotulo(this, "lbCpf");
  lbLimite = Rotulo(this, "lbLimite");
  topo->addWidget(new QLabel("Endereço:", this), 1, 0);
  topo->addWidget(lbEndereco, 1, 1, 1, 3);
  topo->addWidget(new QLabel("CPF/CNPJ:", this), 1, 4);
  topo->addWidget(lbCpf, 1, 5);
  topo->addWidget(new QLabel("Limite:", this), 1, 6);
  topo->addWidget(lbLimite, 1, 7);

  paginas = new QStackedWidget(this);
  // The list.
  auto* lista = new QWidget(paginas);
  grid = Grade(lista, "grid",
               {"", "", "Data Compra", "Venda/Nº", "Vencimento", "Documento", "Vlr.Orignal", "Vlr.Pago", "Vlr.Atual",
                "Juros/Multa", "Dias", "Líquido"});
  // One width per column, in the order of the titles. Column 5 has 0 because it is stretched over
  // the space left by the others.
  const int larguras[] = {28, 95, 90, 100, 90, 0, 95, 95, 95, 95, 50, 95};
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnWidth(c, larguras[c]);
  grid->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
  grid->installEventFilter(this);
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int linha) {
    Application::Protect([this, linha] { Seleciona(linha); });
  });
  // The row is -1 when the grid loses its current cell; MostraLinha then blanks the details.
  connect(grid, &QTableWidget::currentCellChanged, this, [this](int linha) { MostraLinha(linha); });
  // The legend of rates opens with a click on the header of the state column, whose title is
  // blank.
  connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int coluna) {
    if (coluna == 1) Legenda();
  });
  lbUltimoPagamento = new QLabel(lista);
  lbTipo = new QLabel(lista);
  pnBoleto = new QWidget(lista);
  pnBoleto->setObjectName("pnBoleto");
  pnBoleto->setAttribute(Qt::WA_StyledBackground);
  lbNossoNumero = new QLabel(pnBoleto);
  lbNossoNumero->setObjectName("lbNossoNumero");
  lbNossoNumero->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal; the event filter catches the mouse release and starts the
  // change of the number.
  lbNossoNumero->installEventFilter(this);
  lbBanco = Rotulo(pnBoleto, "lbBanco");
  lbAgencia = Rotulo(pnBoleto, "lbAgencia");
  lbConta = Rotulo(pnBoleto, "lbConta");
  auto* boleto = new QHBoxLayout(pnBoleto);
  boleto->setContentsMargins(6, 2, 6, 2);
  for (auto [rotulo, valor] : {std::pair{"Nosso Número:", lbNossoNumero}, {"Banco:", lbBanco},
                               {"Agência:", lbAgencia}, {"Conta:", lbConta}}) {
    boleto->addWidget(new QLabel(rotulo, pnBoleto));
    boleto->addWidget(valor);
    boleto->addSpacing(12);
  }
  auto* rodape = new QHBoxLayout;
  rodape->addWidget(new QLabel("Último Pagamento:", lista));
  rodape->addWidget(lbUltimoPagamento);
  rodape->addWidget(new QLabel("Tipo:", lista));
  rodape->addWidget(lbTipo);
  rodape->addStretch();
  rodape->addWidget(pnBoleto);
  auto* l1 = new QVBoxLayout(lista);
  l1->addWidget(grid);
  l1->addLayout(rodape);
  paginas->addWidget(lista);
  // The receipts.
  auto* recebimentos = new QWidget(paginas);
  // The means and the destination of each receipt ride in hidden columns.
  grid_recebimentos = Grade(recebimentos, "grid_recebimentos",
                            {"DATA", "VALOR - R$", "dinheiro", "chequeav", "chequeap", "cartao", "boleto", "destino"});
  // Columns 2 to 7 stay in the grid as storage: the five means of payment and the destination,
  // read by the handler below when a row becomes current.
  for (int c = 2; c < 8; ++c) grid_recebimentos->setColumnHidden(c, true);
  lbCapaRecebimentos = new QLabel(recebimentos);
  lbCapaRecebimentos->setObjectName("lbCapaRecebimentos");
  lbCapaRecebimentos->setStyleSheet("color: #c62828; font-size: 14pt;");
  lbDinheiro = Caixa(recebimentos, "lbDinheiro");
  lbChequeAV = Caixa(recebimentos, "lbChequeAV");
  lbChequeAP = Caixa(recebimentos, "lbChequeAP");
  lbCartao = Caixa(recebimentos, "lbCartao");
  lbBoleto = Caixa(recebimentos, "lbBoleto");
  ckCaixa = new QCheckBox("Caixa", recebimentos);
  ckBanco = new QCheckBox("Banco", recebimentos);
  // Display only: the boxes show where the receipt was booked and cannot be changed by hand.
  for (QCheckBox* c : {ckCaixa, ckBanco}) c->setEnabled(false);
  connect(grid_recebimentos, &QTableWidget::currentCellChanged, this, [this](int linha) {
    if (linha < 0) return;
    // Pairs each box with its hidden column; the numbers must follow the order in which
    // Recebimentos builds the row.
    for (auto [rotulo, coluna] : {std::pair{lbDinheiro, 2}, {lbChequeAV, 3}, {lbChequeAP, 4}, {lbCartao, 5},
                                  {lbBoleto, 6}}) {
      const QTableWidgetItem* item = grid_recebimentos->item(linha, coluna);
      rotulo->setText(item ? item->text() : "0,00");
    }
    const QTableWidgetItem* destino = grid_recebimentos->item(linha, 7);
    // Destination "1" ticks Caixa and "2" ticks Banco; another value leaves both clear.
    ckCaixa->setChecked(destino && destino->text() == "1");
    ckBanco->setChecked(destino && destino->text() == "2");
  });
  auto* valores = new QGridLayout;
  // Next free row of the layout. The five means take rows 0 to 4 and leave n at 5, so Caixa goes
  // on row 5, Banco on row 6, and row 7 stretches to push them all upwards.
  int n = 0;
  for (auto [rotulo, caixa] : {std::pair{"Dinheiro:", lbDinheiro}, {"Cheque AV:", lbChequeAV},
                               {"Cheque AP:", lbChequeAP}, {"Cartão:", lbCartao}, {"Boleto/Dep:", lbBoleto}}) {
    valores->addWidget(new QLabel(rotulo, recebimentos), n, 0);
    valores->addWidget(caixa, n++, 1);
  }
  valores->addWidget(new QLabel("Lançado no:", recebimentos), n, 0);
  valores->addWidget(ckCaixa, n, 1);
  valores->addWidget(ckBanco, n + 1, 1);
  valores->setRowStretch(n + 2, 1);
  auto* l2 = new QGridLayout(recebimentos);
  l2->addWidget(lbCapaRecebimentos, 0, 0, 1, 2);
  l2->addWidget(grid_recebimentos, 1, 0);
  l2->addLayout(valores, 1, 1);
  paginas->addWidget(recebimentos);
  // The products and services.
  auto* produtos = new QWidget(paginas);
  grid_produtos = Grade(produtos, "grid_produtos", {"Código", "Produto / Serviço", "Qtde", "Total"});
  grid_produtos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  lbCapaProdutos = new QLabel(produtos);
  lbCapaProdutos->setObjectName("lbCapaProdutos");
  lbCapaProdutos->setStyleSheet("color: #c62828; font-size: 14pt;");
  auto* l3 = new QVBoxLayout(produtos);
  l3->addWidget(lbCapaProdutos);
  l3->addWidget(grid_produtos);
  paginas->addWidget(produtos);

  // Sums of the list and of the selection.
  rjuro = Caixa(this, "rjuro");
  rcredito = Caixa(this, "rcredito");
  rtotal = Caixa(this, "rtotal");
  roriginal = Caixa(this, "roriginal");
  rpago = Caixa(this, "rpago");
  rvalor = Caixa(this, "rvalor");
  auto* somas = new QHBoxLayout;
  for (auto [rotulo, caixa] : {std::pair{"Valor Original:", roriginal}, {"Valor Pago:", rpago}, {"Subtotal:", rvalor},
                               {"Juros:", rjuro}, {"Crédito:", rcredito}, {"Valor Total:", rtotal}}) {
    somas->addWidget(new QLabel(rotulo, this));
    somas->addWidget(caixa);
  }
  pselecao = new QWidget(this);
  pselecao->setObjectName("pselecao");
  pselecao->setStyleSheet("#pselecao { background: #c62828; } QLabel { color: white; font-weight: bold; }");
  pselecao->setAttribute(Qt::WA_StyledBackground);
  rselecao = new QLabel(pselecao);
  rselecao->setObjectName("rselecao");
  rconta = new QLabel(pselecao);
  rconta->setObjectName("rconta");
  auto* ls = new QHBoxLayout(pselecao);
  ls->addWidget(new QLabel("Total das Prestações Selecionadas:", pselecao));
  ls->addWidget(rselecao);
  ls->addWidget(new QLabel("Quantidade:", pselecao));
  ls->addWidget(rconta);
  ls->addStretch();

  plegenda = new QWidget(this);
  plegenda->setObjectName("plegenda");
  lbTaxa = Rotulo(plegenda, "lbTaxa");
  lbMulta = Rotulo(plegenda, "lbMulta");
  lbCarencia = Rotulo(plegenda, "lbCarencia");
  auto* fechaLegenda = new QPushButton("Fechar", plegenda);
  // The legend is only hidden; Legenda fills and shows the same widget again.
  connect(fechaLegenda, &QPushButton::clicked, plegenda, &QWidget::hide);
  auto* ll = new QHBoxLayout(plegenda);
  ll->addWidget(new QLabel("Taxa de Juros Diária:", plegenda));
  ll->addWidget(lbTaxa);
  ll->addWidget(new QLabel("Multa por Atraso:", plegenda));
  ll->addWidget(lbMulta);
  ll->addWidget(new QLabel("Carência:", plegenda));
  ll->addWidget(lbCarencia);
  ll->addWidget(fechaLegenda);
  plegenda->hide();

  auto* botoes = new QHBoxLayout;
  MontaComandos(botoes);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addLayout(topo);
  layout->addWidget(paginas, 1);
  layout->addWidget(plegenda);
  layout->addWidget(pselecao);
  layout->addLayout(somas);
  layout->addLayout(botoes);
}

// Builds each command once, as a QAction that the menu entry, the shortcut and the button all
// share. A command is therefore enabled, disabled or redirected in one place.
void Tfrmcontasreceber::MontaComandos(QHBoxLayout* botoes) {
  pop_menu = new QMenu(this);
  pop_menu->setObjectName("pop_menu");
  // An entry with no command stays in the menu, greyed: it does nothing.
  auto comando = [this](const char* nome, const char* texto, const QKeySequence& tecla,
                        void (Tfrmcontasreceber::*acao)()) {
    QAction* a = pop_menu->addAction(QString::fromUtf8(texto));
    a->setObjectName(nome);
    a->setShortcut(tecla);
    // The action is added to the form as well as to the menu, so its key works anywhere in this
    // window while the menu is closed.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    if (acao)
      connect(a, &QAction::triggered, this, [this, acao] { Application::Protect([this, acao] { (this->*acao)(); }); });
    else
      a->setEnabled(false);
    return a;
  };
  auto botao = [this, botoes](const char* texto, QAction* a) {
    auto* b = new QPushButton(texto, this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(36);
    // The button copies the action's state at this moment. F8 has no command, so its button is
    // grey like its menu entry; enabling an action later would not enable its button.
    b->setEnabled(a->isEnabled());
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    botoes->addWidget(b);
    return b;
  };
  using T = Tfrmcontasreceber;
  QAction* lista = comando("RelacaodeContas1", "Relação de Contas", Qt::Key_F1, &T::MostraContas);
  QAction* receber = comando("Receber1", "Receber", Qt::Key_F2, static_cast<void (T::*)()>(&T::Receber));
  QAction* liquidar = comando("Liquidar1", "Liquidar", Qt::Key_F3, &T::Liquidar);
  comando("Incluir1", "Incluir", Qt::Key_F4, nullptr);
  comando("Alterar1", "Alterar", Qt::Key_F5, nullptr);
  comando("Excluir1", "Excluir", Qt::Key_Delete, nullptr);
  comando("Extornar1", "Extornar", Qt::Key_F6, nullptr);
  QAction* recebimentos = comando("Recebimentos1", "Recebimentos", Qt::Key_F7, &T::Recebimentos);
  QAction* relatorios = comando("Relatorios1", "Relatórios", Qt::Key_F8, nullptr);
  QAction* produtos = comando("Produtos1", "Produtos", Qt::Key_F9, &T::Produtos);
  QAction* localizar = comando("Localizar1", "Localizar", Qt::Key_F10, &T::ProximaSituacao);
  comando("Renegociar1", "Renegociar", Qt::Key_F11, nullptr);
  comando("GerarBoletos1", "Gerar Boletos", Qt::Key_F12, nullptr);
  comando("ImprimirCheque1", "Imprimir Cheque", QKeySequence(Qt::CTRL | Qt::Key_I), nullptr);
  pop_menu->addSeparator();
  // As a shortcut, Esc reaches Fechar before QDialog can treat it as a reject. That is what lets
  // Esc step from the grid back to the customer field instead of closing the form.
  QAction* fechar = comando("Fechar1", "Fechar", Qt::Key_Escape, &T::Fechar);

  botao("F1 | Relação de Contas", lista);
  botao("F2 | Receber", receber);
  botao("F3 | Liquidar", liquidar);
  botao("F7 | Recebimentos", recebimentos);
  botao("F8 | Extrato", relatorios);
  botao("F9 | Produtos", produtos);
  botao("F10 | Localizar", localizar);
  bt_fechar = botao("ESC | Fechar", fechar);
  bt_fechar->setObjectName("bt_fechar");

  // A right click anywhere on the form that has no menu of its own.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& ponto) { pop_menu->popup(mapToGlobal(ponto)); });
}

void Tfrmcontasreceber::Executar(QWidget* dono) {
  Tfrmcontasreceber form(dono);
  ShowModal(form);
}

void Tfrmcontasreceber::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  Application::Protect([this] { FormShow(); });
}

// Reads the interest settings and records whether that worked. After a failure FConfig keeps what
// it had and FConfigLida is false, which makes Carrega try again before it works out any interest.
bool Tfrmcontasreceber::LeConfig() {
  const std::optional<TConfigJuros> config = LeOuAvisa(LISTA, [](TConnection& conexao) {
    TQuery q(&conexao, "select * from c000001");
    q.Open();
    return LerConfigJuros(q);
  });
  if (config) FConfig = *config;
  FConfigLida = config.has_value();
  return FConfigLida;
}

void Tfrmcontasreceber::FormShow() {
  // A payment of this till the back office had not confirmed, settled
  // before anything is read.
  AcertaRecebimento();
  // Everything of an earlier showing is dropped: customer, instalments, selection and the
  // supervisor's permission to change a boleto number. The result of LeConfig can be ignored here
  // because Carrega checks it.
  FCliente.reset();
  LeConfig();
  nossonumero_ok = false;
  ZeraSelecao();
  FParcelas.clear();
  MostraLista(false);
  paginas->setCurrentIndex(0);
  edit1->setFocus();
}

// The SQL condition for the chosen status. Each text starts with AND, so it has to follow another
// condition. Index 1 brings in the :DATAX parameter, which AbreParcelas binds by testing that same
// index; with its <= an instalment due today is included.
std::string Tfrmcontasreceber::Condicao() const {
  switch (combo_situacao->currentIndex()) {
    case 0: return " AND SITUACAO = 1 ";
    case 1: return " AND SITUACAO = 1 AND DATA_VENCIMENTO <= :DATAX ";
    case 2: return " AND SITUACAO = 2 ";
    default: return "";
  }
}

// The instalments of the filter, the status condition and the order; the
// value bound to the filter's parameter.
bool Tfrmcontasreceber::AbreParcelas(const std::string& filtro, const std::string& parametro, const std::string& valor) {
  const std::string sql = "select * from c000049 where " + filtro + Condicao() + " order by data_vencimento,CODIGO";
  // The status, the date and the settings are copied into locals first, and the reading function
  // works on its own copies of them, not on the form's widgets or fields.
  const bool vencidas = combo_situacao->currentIndex() == 1;
  const TDateTime hoje = Date();
  const TConfigJuros config = FConfig;
  std::optional<std::vector<TParcela>> lidas = LeOuAvisa(LISTA, [=](TConnection& conexao) {
    TQuery q(&conexao, sql);
    q.ParamByName(parametro).SetString(valor);
    // Bound only when the condition contains :DATAX, that is, for the overdue ones.
    if (vencidas) q.ParamByName("DATAX").SetDateTime(hoje);
    q.Open();
    return LerParcelas(q, config, hoje);
  });
  // On a failed read FParcelas keeps the former list; the caller decides whether that list stays
  // on the screen.
  if (!lidas) return false;
  FParcelas = std::move(*lidas);
  return true;
}

// Three answers: nothing when the back office was not read, false when the code does not exist,
// true when FCliente now holds the customer. FCliente changes only in the last case. Callers that
// compare with true treat the other two alike.
std::optional<bool> Tfrmcontasreceber::AbreCliente(const std::string& codigo) {
  const std::optional<std::vector<TClienteReceber>> clientes = LeClientes("codigo = :valor", codigo);
  if (!clientes) return std::nullopt;
  if (clientes->empty()) return false;
  FCliente = clientes->front();
  return true;
}

// Enter in the customer field. The text is tried as a six-character code first and, when no
// customer has that code, as the beginning of a name. One match by name is taken at once, several
// open the customer search and none gives a message.
void Tfrmcontasreceber::edit1Enter() {
  const std::string texto = Trim(edit1->text().toStdString());
  const std::string codigo = Zerar(texto, 6);
  if (codigo != "000000") {
    const std::optional<bool> achou = AbreCliente(codigo);
    // The failure was already told, so the search by name, on the same back office, is not
    // attempted.
    if (!achou) return;
    if (*achou) {
      edit1->setText(QString::fromStdString(FCliente->Nome));
      resultado_pesquisa1 = codigo;
      Edit3->setText(QString::fromStdString(codigo));
      Carrega();
      return;
    }
  }
  // The pattern is the text in capitals followed by %, so "SIL" finds names that begin with it. An
  // empty field leaves just %, which matches every name.
  const std::optional<std::vector<TClienteReceber>> clientes =
      LeClientes("upper(nome) like :valor", UpperCase(texto) + "%");
  if (!clientes) return;
  if (clientes->empty()) {
    MessageBox("Cliente não encontrado!", "Atenção!", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    edit1->setFocus();
    return;
  }
  if (clientes->size() == 1) {
    FCliente = clientes->front();
    edit1->setText(QString::fromStdString(FCliente->Nome));
    Edit3->setText(QString::fromStdString(FCliente->Codigo));
    Carrega();
    return;
  }
  // Hands the typed beginning to the search window, which is opened the same way as by its button.
  parametro_pesquisa = UpperCase(texto);
  bt_clienteClick();
}

// The search window answers through resultado_pesquisa1, the code, and resultado_pesquisa2, the
// name. The code is cleared beforehand, so that closing the window without a choice is not taken
// for the previous customer.
void Tfrmcontasreceber::bt_clienteClick() {
  resultado_pesquisa1.clear();
  Tfrmxloc_cliente::Executar(this);
  const std::string codigo = resultado_pesquisa1;
  // No choice, an unknown code and a failed read all end here, with the focus back in the customer
  // field.
  if (codigo.empty() || AbreCliente(codigo) != true) {
    edit1->setFocus();
    return;
  }
  edit1->setText(QString::fromStdString(resultado_pesquisa2));
  Edit3->setText(QString::fromStdString(codigo));
  Carrega();
}

// Reloads the list from whatever the fields hold: used after an entry, a change of status and a
// payment. The customer field wins over the boleto field, and with both empty nothing is read.
void Tfrmcontasreceber::Carrega() {
  // Interest worked out on settings that were never read would be wrong.
  if (!FConfigLida && !LeConfig()) return;
  if (!edit1->text().trimmed().isEmpty())
    CarregaCliente();
  else if (!edit2->text().trimmed().isEmpty())
    CarregaBoleto();
}

void Tfrmcontasreceber::CarregaCliente() {
  // Uses the customer already open; otherwise the code shown in Edit3 is looked up, and without a
  // customer nothing is loaded.
  if (!FCliente && AbreCliente(Edit3->text().toStdString()) != true) return;
  const TClienteReceber& cliente = *FCliente;
  lbEndereco->setText(
      QString::fromStdString(cliente.Endereco + " " + cliente.Bairro + " - " + cliente.Cidade + "/" + cliente.Uf));
  lbCpf->setText(QString::fromStdString(cliente.Cpf));
  lbLimite->setText(QString::fromStdString(Dinheiro(cliente.Limite)));
  // When the read fails the method leaves without redrawing, so grid and FParcelas still match
  // each other.
  if (!AbreParcelas("codcliente = :cliente", "cliente", cliente.Codigo)) return;
  // A customer with nothing left to pay is no longer held as in arrears.
  if (FParcelas.empty() && AbreCliente(Edit3->text().toStdString()) == true && FCliente->Situacao == 3 &&
      GravaNaRetaguarda("situação do cliente " + FCliente->Codigo,
                        "update c000007 set situacao = 1 where codigo = :codigo", {{"codigo", FCliente->Codigo}}))
    FCliente->Situacao = 1;
  MostraLista(false);
}

// Looks instalments up by what was typed in the boleto field. Text with a slash is an instalment
// code and must match exactly; other text may be any part of the boleto number. The list is
// cleared at the start, so a failed or empty read shows an empty grid rather than the former
// customer's rows.
void Tfrmcontasreceber::CarregaBoleto() {
  FParcelas.clear();
  std::string texto = Trim(edit2->text().toStdString());
  const size_t ponto = texto.find(';');
  // The first semicolon is read as a slash, on the screen too: "000123;01" becomes "000123/01" and
  // is then looked up as a code.
  if (ponto != std::string::npos) {
    texto[ponto] = '/';
    edit2->setText(QString::fromStdString(texto));
  }
  const bool lidas = texto.find('/') != std::string::npos
                         ? AbreParcelas("codigo = :codigo", "codigo", texto)
                         : AbreParcelas("nossonumero like :boleto", "boleto", "%" + texto + "%");
  if (!lidas) return MostraLista(true);
  if (FParcelas.empty()) {
    MostraLista(true);
    MessageBox("Boleto não encontrado!", "Aviso", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    edit2->setFocus();
    return;
  }
  // Several matches: the cashier picks one in a small dialog, which answers through
  // resultado_pesquisa1. It is cleared first, so an empty text afterwards means that nothing was
  // picked. The list is then read again with the full number of the one picked.
  if (FParcelas.size() > 1) {
    resultado_pesquisa1.clear();
    Tfrmcontasreceber_boleto_achado escolha(FParcelas, this);
    ShowModal(escolha);
    if (resultado_pesquisa1.empty()) {
      FParcelas.clear();
      MostraLista(true);
      return;
    }
    edit2->setText(QString::fromStdString(resultado_pesquisa1));
    if (!AbreParcelas("nossonumero like :boleto", "boleto", "%" + resultado_pesquisa1 + "%")) FParcelas.clear();
    if (FParcelas.empty()) return MostraLista(true);
  }
  if (AbreCliente(FParcelas.front().CodCliente) == true) {
    // With the name filled in, later calls of Carrega go by the customer and bring that customer's
    // instalments. Going back to the boleto field clears the name and so returns to the search by
    // boleto.
    edit1->setText(QString::fromStdString(FCliente->Nome));
    Edit3->setText(QString::fromStdString(FCliente->Codigo));
  }
  MostraLista(true);
}

// Redraws the grid from FParcelas and adds up the sums in the same pass. With porBoleto the
// original value is worked back from the others: 110,00 to pay with 10,00 of interest and no
// credit gives 100,00. The selection is always emptied and the list page brought to the front.
void Tfrmcontasreceber::MostraLista(bool porBoleto) {
  Currency juro, credito, total, original, pago;
  grid->setRowCount(static_cast<int>(FParcelas.size()));
  for (int i = 0; i < static_cast<int>(FParcelas.size()); ++i) {
    const TParcela& p = FParcelas[i];
    auto* marca = new QTableWidgetItem;
    marca->setCheckState(p.Selecionada ? Qt::Checked : Qt::Unchecked);
    grid->setItem(i, 0, marca);
    Estado(grid, i, p.Situacao2);
    Celula(grid, i, 2, Data(p.DataEmissao));
    Celula(grid, i, 3, p.Codigo);
    Celula(grid, i, 4, Data(p.DataVencimento));
    Celula(grid, i, 5, p.Documento);
    Celula(grid, i, 6, Dinheiro(p.ValorOriginal), true);
    Celula(grid, i, 7, Dinheiro(p.ValorPago), true);
    Celula(grid, i, 8, Dinheiro(p.ValorAtual), true);
    Celula(grid, i, 9, Dinheiro(p.Juros), true);
    Celula(grid, i, 10, IntToStr(p.Dias), true);
    Celula(grid, i, 11, Dinheiro(p.Restante), true);
    juro += p.Juros;
    // Credit here is a sum of negative values and so stays at or below zero, unlike
    // TSelecaoContas::Credito, which is kept positive.
    if (p.ValorAtual < Currency()) credito += p.ValorAtual;
    total += p.Restante;
    original += p.ValorOriginal;
    pago += p.ValorPago;
  }
  // Found by boleto, the original is what is to pay less interest and credit.
  if (porBoleto) original = total - juro - credito;
  rjuro->setText(QString::fromStdString(Dinheiro(juro)));
  rcredito->setText(QString::fromStdString(Dinheiro(credito)));
  rtotal->setText(QString::fromStdString(Dinheiro(total)));
  roriginal->setText(QString::fromStdString(Dinheiro(original)));
  rpago->setText(QString::fromStdString(Dinheiro(pago)));
  rvalor->setText(QString::fromStdString(Dinheiro(original - pago)));
  // The sums of the selection belonged to the former list and must not outlive it.
  ZeraSelecao();
  paginas->setCurrentIndex(0);
  if (!FParcelas.empty()) {
    grid->setCurrentCell(0, 3);
    grid->setFocus();
  }
  // Called directly as well, because the grid's signal does not come when the current cell stays
  // the same or the list is empty; the details would then show an instalment of the former list.
  MostraLinha(grid->currentRow());
}

// Shows the details of one instalment under the grid. A row outside the list, -1 included, blanks
// them all, so callers need not test it.
void Tfrmcontasreceber::MostraLinha(int linha) {
  const TParcela* p = linha >= 0 && linha < static_cast<int>(FParcelas.size()) ? &FParcelas[linha] : nullptr;
  // Takes the field as a pointer to member, so the test for a missing instalment is written once
  // for all the text fields.
  auto texto = [p](std::string TParcela::*campo) { return QString::fromStdString(p ? p->*campo : std::string()); };
  lbUltimoPagamento->setText(p ? QString::fromStdString(Data(p->DataPagamento)) : QString());
  lbTipo->setText(texto(&TParcela::Tipo));
  const QString numero = texto(&TParcela::NossoNumero);
  lbNossoNumero->setText(numero.isEmpty() ? QString("(nenhum)") : numero);
  lbBanco->setText(texto(&TParcela::Banco));
  lbAgencia->setText(texto(&TParcela::Agencia));
  lbConta->setText(texto(&TParcela::Conta));
  // The boleto strip is highlighted only when the instalment has a number.
  pnBoleto->setStyleSheet(numero.isEmpty() ? "" : "#pnBoleto { background: #fff59d; } QLabel { font-weight: bold; }");
}

// Adds an instalment to the sums with sinal 1 and takes it out with -1; the same values must be
// used both times for the sums to return to zero. A negative current value also counts as credit,
// with its sign turned: -20,00 adds 20,00 when selected and removes 20,00 when deselected.
void TSelecaoContas::Soma(const TParcela& p, int sinal) {
  Restante += p.Restante * sinal;
  Quantidade += sinal;
  Original += p.ValorAtual * sinal;
  Juros += p.Juros * sinal;
  if (p.ValorAtual < Currency()) Credito -= p.ValorAtual * sinal;
}

// Clears the selection in its three places at once: the sums, the flags of the instalments and the
// marks on the grid.
void Tfrmcontasreceber::ZeraSelecao() {
  FSelecao = {};
  for (TParcela& p : FParcelas) p.Selecionada = false;
  // A row may still have no mark item, so each one is tested before use.
  for (int i = 0; i < grid->rowCount(); ++i)
    if (grid->item(i, 0)) grid->item(i, 0)->setCheckState(Qt::Unchecked);
  MostraSelecao();
}

void Tfrmcontasreceber::MostraSelecao() {
  rselecao->setText(QString::fromStdString("R$ " + Dinheiro(FSelecao.Restante)));
  rconta->setText(QString::number(FSelecao.Quantidade));
  // The strip follows the amount, not the count: it stays hidden while the selected amounts add up
  // to zero.
  pselecao->setVisible(FSelecao.Restante != Currency());
}

// The grid's current row if it has an instalment behind it, otherwise -1. It stays valid while
// another page is in front, which is how Recebimentos and Produtos know their instalment.
int Tfrmcontasreceber::LinhaAtual() const {
  const int linha = grid->currentRow();
  return linha >= 0 && linha < static_cast<int>(FParcelas.size()) ? linha : -1;
}

void Tfrmcontasreceber::Seleciona() {
  if (LinhaAtual() >= 0) Seleciona(LinhaAtual());
}

// Toggles one row, which must exist in FParcelas. The mark changes for any instalment, but only
// those with Situacao 1, the open ones, enter the sums; Receber filters by the same status.
void Tfrmcontasreceber::Seleciona(int linha) {
  TParcela& p = FParcelas[linha];
  p.Selecionada = !p.Selecionada;
  grid->item(linha, 0)->setCheckState(p.Selecionada ? Qt::Checked : Qt::Unchecked);
  if (p.Situacao != 1) return;
  FSelecao.Soma(p, p.Selecionada ? 1 : -1);
  MostraSelecao();
}

// Marks the whole list and goes straight to payment. The sums restart from zero, so instalments
// the cashier had already selected are not added twice.
void Tfrmcontasreceber::Liquidar() {
  FSelecao = {};
  for (int i = 0; i < static_cast<int>(FParcelas.size()); ++i) {
    TParcela& p = FParcelas[i];
    p.Selecionada = true;
    grid->item(i, 0)->setCheckState(Qt::Checked);
    FSelecao.Soma(p, 1);
  }
  MostraSelecao();
  Receber();
}

// Takes the selected instalments to payment. The checks run from the cheapest to the one that
// opens a window: something selected, the till open, the numbering available, the customer known.
// Each one that fails ends the method before the payment dialog appears.
void Tfrmcontasreceber::Receber() {
  // With nothing selected, Enter or F2 acts on the current row by selecting it first.
  if (FSelecao.Quantidade == 0 && FSelecao.Restante == Currency()) Seleciona();
  // Copies, so the payment works on its own instalments and not on the list that Carrega later
  // replaces.
  std::vector<TParcela> selecionadas;
  for (const TParcela& p : FParcelas)
    if (p.Selecionada && p.Situacao == 1) selecionadas.push_back(p);
  if (selecionadas.empty()) {
    MessageBox("Nenhuma parcela em aberto selecionada!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  // The till's row: open, and its business date.
  const std::string codigo = Zerar(IntToStr(frmmodulo->Ajustes.Caixa), 6);
  // Two levels of optional: the outer one is empty when the read failed, which was already told;
  // the inner one is empty when the till has no row or its situacao is not 1. Otherwise the inner
  // one holds the till's date, which goes to the payment.
  const std::optional<std::optional<TDateTime>> caixa = LeOuAvisa(LISTA, [codigo](TConnection& conexao) {
    TQuery q(&conexao, "select * from c000045 where upper(codigo) = :codigo");
    q.ParamByName("codigo").SetString(codigo);
    q.Open();
    return q.IsEmpty() || q.FieldByName("situacao").AsInteger() != 1 ? std::nullopt
                                                                      : std::optional(q.FieldByName("data").AsDateTime());
  });
  if (!caixa) return;
  if (!*caixa) {
    MessageBox("Este caixa está fechado! Favor verificar...", "Atenção", TBotoesMensagem::bmOk,
               TIconeMensagem::imAviso);
    return;
  }
  // A back office that cannot number the payment's rows is told before the
  // customer is asked anything.
  if (!ContadoresDisponiveis(ContadoresDoRecebimento(false, false))) return;
  // The payment dialog is given *FCliente below, so a customer must be open by this point.
  if (!FCliente && AbreCliente(Edit3->text().toStdString()) != true) return;
  // During the payment this box shows the credit of the selection; the redraw after Carrega brings
  // back that of the list.
  rcredito->setText(QString::fromStdString(Dinheiro(FSelecao.Credito)));
  {
    Tfrmcontasreceber_pgto pagamento(selecionadas, FSelecao, FConfig, **caixa, *FCliente, edit1->text().toStdString(),
                                      this);
    ShowModal(pagamento);
    // A back office just found silent would only be told silent again.
    if (pagamento.SemResposta()) return;
  }
  // Reloads whatever the payment's outcome was, since it may have changed the instalments; this
  // also empties the selection.
  Carrega();
}

// Opens the receipts page for the current instalment. The old rows are removed before anything can
// fail, so receipts of another instalment never stay on the page.
void Tfrmcontasreceber::Recebimentos() {
  grid_recebimentos->setRowCount(0);
  paginas->setCurrentIndex(1);
  const int linha = LinhaAtual();
  if (linha < 0) {
    lbCapaRecebimentos->setText("Não tem nenhuma conta selecionada!");
    lbCapaRecebimentos->show();
    return;
  }
  const TParcela& p = FParcelas[linha];
  // A payment is booked under the instalment's code; the back office's
  // older ones of one instalment under its first 9 characters. Each row
  // as the grid's cells.
  const std::optional<std::vector<std::vector<std::string>>> recebimentos =
      LeOuAvisa(LISTA, [p](TConnection& conexao) {
        TQuery q(&conexao,
                 "select * from c000050 where (CODCONTA = :conta or CODCONTA = :inicio) and codcliente = :cliente"
                 " order by data");
        q.ParamByName("conta").SetString(p.Codigo);
        // substr stops at the end of the text, so for a code of nine characters or fewer both
        // parameters are equal and the query still works.
        q.ParamByName("inicio").SetString(p.Codigo.substr(0, 9));
        q.ParamByName("cliente").SetString(p.CodCliente);
        q.Open();
        std::vector<std::vector<std::string>> linhas;
        for (; !q.Eof(); q.Next()) {
          // The cells follow the columns of grid_recebimentos: date, amount, the five means and,
          // last, the destination.
          std::vector<std::string> l = {Data(q.FieldByName("data").AsDateTime()),
                                        Dinheiro(q.FieldByName("valor_pago").AsCurrency())};
          for (const char* meio : {"dinheiro", "chequeav", "chequeap", "cartao", "boleto"})
            l.push_back(Dinheiro(q.FieldByName(meio).AsCurrency()));
          l.push_back(q.FieldByName("caixa_banco").AsString());
          linhas.push_back(std::move(l));
        }
        return linhas;
      });
  // The failure was already told; the caption is hidden because "no receipts" would be a false
  // statement here.
  if (!recebimentos) {
    lbCapaRecebimentos->hide();
    return;
  }
  lbCapaRecebimentos->setText("Esta conta não possue nenhum recebimento!");
  lbCapaRecebimentos->setVisible(recebimentos->empty());
  for (int i = 0; i < static_cast<int>(recebimentos->size()); ++i) {
    grid_recebimentos->insertRow(i);
    const std::vector<std::string>& l = (*recebimentos)[i];
    // Columns 1 to 6 hold amounts and are right-aligned; the date and the destination are not.
    for (int c = 0; c < static_cast<int>(l.size()); ++c) Celula(grid_recebimentos, i, c, l[c], c > 0 && c < 7);
  }
  // Done after all cells exist: making the first row current fires the handler that fills the
  // boxes from the hidden columns.
  if (grid_recebimentos->rowCount() > 0) grid_recebimentos->setCurrentCell(0, 0);
}

// Opens the page with what was sold under the current instalment: products first, then services,
// in one grid. Unlike the other reads, a failure is logged and told in the page's caption instead
// of a message.
void Tfrmcontasreceber::Produtos() {
  grid_produtos->setRowCount(0);
  paginas->setCurrentIndex(2);
  const int linha = LinhaAtual();
  if (linha < 0) {
    lbCapaProdutos->setText("Não tem nenhuma conta selecionada!");
    lbCapaProdutos->show();
    return;
  }
  const TParcela& p = FParcelas[linha];
  // A sale code with a lower-case "s" in it is cut to its first six characters, so "000123s1" is
  // looked up as "000123"; other codes are used whole.
  const std::string chave = p.CodVenda.find('s') != std::string::npos ? p.CodVenda.substr(0, 6) : p.CodVenda;
  const std::string cliente = p.CodCliente;
  try {
    // The products, then the services: the grid's cells of each.
    const std::vector<std::array<std::string, 4>> linhas = LeNaRetaguarda([chave, cliente](TConnection& conexao) {
      std::vector<std::array<std::string, 4>> l;
      TQuery q(&conexao,
               "select mov.*, pro.produto from c000032 mov, c000025 pro where mov.codproduto = pro.codigo and"
               " codnota = :nota and movimento in (0,2,7,9) and codcliente = :cliente order by codigo");
      q.ParamByName("nota").SetString(chave);
      q.ParamByName("cliente").SetString(cliente);
      q.Open();
      for (; !q.Eof(); q.Next())
        l.push_back({q.FieldByName("codproduto").AsString(), q.FieldByName("produto").AsString(),
                     FormatFloat("###,##0.000", q.FieldByName("qtde").AsFloat()),
                     Dinheiro(q.FieldByName("total").AsCurrency())});
      // The same query object takes the second statement, so its parameters are bound anew before
      // it is opened. Services have no quantity and leave that cell empty.
      q.SetSQL("select * from c000053 where codos = :os and codcliente = :cliente");
      q.ParamByName("os").SetString(chave);
      q.ParamByName("cliente").SetString(cliente);
      q.Open();
      for (; !q.Eof(); q.Next())
        l.push_back({q.FieldByName("codigo").AsString(), q.FieldByName("servico").AsString(), "",
                     Dinheiro(q.FieldByName("valor").AsCurrency())});
      return l;
    });
    // The grid is filled only after both reads succeeded, so it never shows products without their
    // services.
    for (int i = 0; i < static_cast<int>(linhas.size()); ++i) {
      grid_produtos->insertRow(i);
      for (int c = 0; c < 4; ++c) Celula(grid_produtos, i, c, linhas[i][c], c >= 2);
    }
    lbCapaProdutos->hide();
  } catch (const std::exception& e) {
    LogPDV(std::string("Produtos da conta ") + p.Codigo + ": " + e.what());
    lbCapaProdutos->setText("Houve erro no filtro! Verifique os Dados!");
    lbCapaProdutos->show();
  }
}

void Tfrmcontasreceber::ProximaSituacao() {
  // Wraps round: from the last of the four entries, (3 + 1) % 4 gives 0. The change of index
  // reloads the list through the combo's signal, so nothing else is called here.
  combo_situacao->setCurrentIndex((combo_situacao->currentIndex() + 1) % combo_situacao->count());
}

// Changes the boleto number of the current instalment. A supervisor is asked for the first time
// only; the permission then holds until the form is shown again. A refusal is not remembered, so
// the next click asks again.
void Tfrmcontasreceber::AlteraNossoNumero() {
  const int linha = LinhaAtual();
  if (linha < 0) return;
  if (!nossonumero_ok) {
    nossonumero_ok = TfrmSenha_Supervisor::Autoriza(this).has_value();
    if (!nossonumero_ok) return;
  }
  TParcela& p = FParcelas[linha];
  std::string numero = p.NossoNumero;
  if (!InputQuery("Alterar Boleto", "Informe o \"Nosso Número\":", "", false, numero)) return;
  // The instalment on the screen, by its key.
  if (!GravaNaRetaguarda("boleto da parcela " + p.Codigo, "update c000049 set nossonumero = :numero where codigo = :codigo",
                         {{"numero", numero}, {"codigo", p.Codigo}}))
    return;
  // The copy in memory changes only after the back office accepted the number; a failed write
  // leaves the old one on the screen.
  p.NossoNumero = numero;
  MostraLinha(linha);
}

// Fills the legend from the settings last read and shows it. The rate is written as an amount or
// as a percentage depending on FConfig.Dinheiro, while the fine is always a percentage.
void Tfrmcontasreceber::Legenda() {
  const bool dinheiro = FConfig.Dinheiro;
  // The rates as the settings hold them, to two decimals.
  const std::string taxa = FormatFloat("###,###,##0.00", FConfig.Taxa);
  lbTaxa->setText(QString::fromStdString(dinheiro ? "R$ " + taxa : taxa + "%"));
  lbMulta->setText(QString::fromStdString(FormatFloat("###,###,##0.00", FConfig.Multa) + "%"));
  lbCarencia->setText(QString::fromStdString(IntToStr(FConfig.Carencia) + " dia(s)"));
  plegenda->show();
}

bool Tfrmcontasreceber::eventFilter(QObject* objeto, QEvent* evento) {
  // Entering the boleto field clears the customer's name; otherwise Carrega, which looks at the
  // name first, would never search by boleto.
  if (objeto == edit2 && evento->type() == QEvent::FocusIn) edit1->clear();
  if (objeto == lbNossoNumero && evento->type() == QEvent::MouseButtonRelease) {
    Application::Protect([this] { AlteraNossoNumero(); });
    return true;
  }
  // The button's text follows what Esc does in Fechar: a return to the customer field from the
  // grid, a close from elsewhere.
  if (objeto == grid && evento->type() == QEvent::FocusIn) bt_fechar->setText("ESC | Retornar");
  if (objeto == grid && evento->type() == QEvent::FocusOut) bt_fechar->setText("ESC | Fechar");
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  const int tecla = static_cast<QKeyEvent*>(evento)->key();
  if ((objeto == edit1 || objeto == edit2) && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
    // Enter in the customer field may have to search first, while in the boleto field it loads
    // directly. The key is consumed in both, since QDialog could otherwise press a default button
    // with it.
    Application::Protect([this, objeto] {
      if (objeto == edit1)
        edit1Enter();
      else
        Carrega();
    });
    return true;
  }
  if (objeto == grid && tecla == Qt::Key_Space) {
    Application::Protect([this] { Seleciona(); });
    return true;
  }
  if (objeto == grid && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
    // In the grid, Enter starts the payment and Space only marks the row.
    Application::Protect([this] { Receber(); });
    return true;
  }
  return QDialog::eventFilter(objeto, evento);
}

void Tfrmcontasreceber::keyPressEvent(QKeyEvent* evento) {
  // The commands' keys are the pop-up menu's; Ctrl+L is the customer field's.
  if (evento->key() == Qt::Key_L && (evento->modifiers() & Qt::ControlModifier)) {
    Application::Protect([this] { bt_clienteClick(); });
    return;
  }
  QDialog::keyPressEvent(evento);
}

// Returns to the list as it was drawn, without reading it again; the selection is kept.
void Tfrmcontasreceber::MostraContas() { paginas->setCurrentIndex(0); }

// Esc in two steps: from the grid it goes back to the customer field, from anywhere else it closes
// the form.
void Tfrmcontasreceber::Fechar() {
  if (grid->hasFocus()) {
    bt_fechar->setText("ESC | Fechar");
    edit1->setFocus();
  } else {
    reject();
  }
}

// Lists the instalments that matched a boleto search, one row each and in the order of FParcelas,
// because Escolhe uses the row as the index. The first row starts as current, so Enter works at
// once.
Tfrmcontasreceber_boleto_achado::Tfrmcontasreceber_boleto_achado(const std::vector<TParcela>& parcelas, QWidget* dono)
    : QDialog(dono), FParcelas(parcelas) {
  setObjectName("frmcontasreceber_boleto_achado");
  setWindowTitle("Boletos Encontrados");
  resize(640, 300);
  grid = Grade(this, "grid", {"Nosso Número", "Venda/Nº", "Vencimento", "Vlr.Atual"});
  grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grid->setRowCount(static_cast<int>(parcelas.size()));
  for (int i = 0; i < static_cast<int>(parcelas.size()); ++i) {
    Celula(grid, i, 0, parcelas[i].NossoNumero);
    Celula(grid, i, 1, parcelas[i].Codigo);
    Celula(grid, i, 2, Data(parcelas[i].DataVencimento));
    Celula(grid, i, 3, Dinheiro(parcelas[i].ValorAtual), true);
  }
  if (!parcelas.empty()) grid->setCurrentCell(0, 0);
  grid->installEventFilter(this);
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { Escolhe(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid);
}

// Leaves the chosen number in resultado_pesquisa1 for CarregaBoleto. Closing the dialog in another
// way leaves that text empty, as the caller had cleared it, and so means no choice.
void Tfrmcontasreceber_boleto_achado::Escolhe() {
  const int linha = grid->currentRow();
  if (linha >= 0) resultado_pesquisa1 = FParcelas[linha].NossoNumero;
  accept();
}

// Enter in the grid chooses the current row and is consumed, so the grid and the dialog do not
// handle it again.
bool Tfrmcontasreceber_boleto_achado::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == grid && evento->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      Escolhe();
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}
