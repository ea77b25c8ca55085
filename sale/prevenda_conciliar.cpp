/*
 * Turns several pre-sales into one merge request: Adiciona appends their customers and items to
 * two grids, the cashier checks rows and changes quantities, and OK sends the checked rows to the
 * back office. The grids hold the working data, with numbers kept as cell data under VALOR beside
 * the text shown. Each grid's itemChanged signal leads to an AfterEdit handler, and FMontando
 * silences those handlers while code writes the cells itself. The pre-sales have to be added
 * before OK is pressed.
 */
#include "sale/prevenda_conciliar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/TotaisVenda.h"

namespace {

// The check box stays in column 0 of both grids, because Marcada reads that column for either one.
// The order also has to match the titles passed to Grade in the constructor, which decide how many
// columns exist.
enum { cliS, cliCodigo, cliNome, cliColunas };
enum { proS, proCodigo, proProduto, proQtde, proUnitario, proDesconto, proTotal, proCodVendedor, proUnidade, proColunas };

// The value a cell shows and keeps: a quantity as a double, money as its
// count of ten-thousandths.
const int VALOR = Qt::UserRole;

std::string Valor3(double v) { return FormatFloat("###,###,##0.000", v); }

QTableWidgetItem* Celula(const std::string& texto, bool editavel = false) {
  auto* item = new QTableWidgetItem(QString::fromStdString(texto));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editavel ? Qt::ItemIsEditable : Qt::NoItemFlags));
  return item;
}

QTableWidgetItem* Numero(const QVariant& valor, const std::string& texto, bool editavel = false) {
  QTableWidgetItem* item = Celula(texto, editavel);
  item->setData(VALOR, valor);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QTableWidgetItem* Dinheiro(Currency valor) { return Numero(qlonglong(valor.Raw()), ValorDaLista(valor)); }
// Reads back what the overload above stored: 21.99 is kept as 219900 and returns exactly. A cell
// made by Celula has no such data and would give zero.
Currency Dinheiro(const QTableWidgetItem* item) { return Currency::FromRaw(item->data(VALOR).toLongLong()); }

QTableWidgetItem* Marca(bool marcada) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
  return item;
}

QTableWidget* Grade(QWidget* dono, const char* nome, const QStringList& titulos) {
  auto* g = new QTableWidget(0, titulos.size(), dono);
  g->setObjectName(nome);
  g->setHorizontalHeaderLabels(titulos);
  g->setSelectionBehavior(QAbstractItemView::SelectItems);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::DoubleClicked);
  g->verticalHeader()->hide();
  g->setColumnWidth(0, 30);
  return g;
}

}  // namespace

TfrmPrevenda_conciliar::TfrmPrevenda_conciliar(const TCaixaDaVenda& caixa, QWidget* dono)
    : QDialog(dono), FCaixa(caixa) {
  setObjectName("frmPrevenda_conciliar");
  setWindowTitle("Pre-Venda - Conciliação");
  resize(900, 600);

  grid_cliente = Grade(this, "grid_cliente", {"S", "Código", "Nome do Cliente"});
  grid_cliente->horizontalHeader()->setSectionResizeMode(cliNome, QHeaderView::Stretch);
  grid_cliente->setMaximumHeight(160);
  grid_produto = Grade(this, "grid_produto",
                       {"S", "Código", "Produto", "Qtde.", "Unitário", "Desconto", "Total", "cod_vendedor", "Unidade"});
  grid_produto->horizontalHeader()->setSectionResizeMode(proProduto, QHeaderView::Stretch);

  ed_qtde = new QLineEdit("0", this);
  ed_qtde->setObjectName("ed_qtde");
  ed_total = new QLineEdit(QString::fromStdString(ValorDaLista(0)), this);
  ed_total->setObjectName("ed_total");
  for (QLineEdit* e : {ed_qtde, ed_total}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
  }
  bt_ok = new QPushButton("&OK", this);
  bt_ok->setObjectName("bt_ok");
  bt_cancelar = new QPushButton("&Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  connect(bt_ok, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_okClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
  connect(grid_produto, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { Application::Protect([this, item] { grid_produtoAfterEdit(item); }); });
  connect(grid_cliente, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { Application::Protect([this, item] { grid_clienteAfterEdit(item); }); });

  auto* totais = new QHBoxLayout;
  totais->addWidget(new QLabel("Itens:", this));
  totais->addWidget(ed_qtde);
  totais->addWidget(new QLabel("Total:", this));
  totais->addWidget(ed_total);
  totais->addStretch();
  totais->addWidget(bt_ok);
  totais->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Cliente da nova pré-venda", this));
  layout->addWidget(grid_cliente);
  layout->addWidget(new QLabel("Itens (Espaço marca, digite a quantidade em Qtde.)", this));
  layout->addWidget(grid_produto, 1);
  layout->addLayout(totais);
}

bool TfrmPrevenda_conciliar::Marcada(const QTableWidget* grid, int linha) const {
  const QTableWidgetItem* s = grid->item(linha, 0);
  return s && s->checkState() == Qt::Checked;
}

// Each call appends one pre-sale, and the caller passes each pre-sale once, as its code goes into
// the merge as many times as it was added. A pre-sale without items still lists its customer and
// takes part in the merge.
void TfrmPrevenda_conciliar::Adiciona(const TPreVenda& p, const std::vector<TItemRetaguarda>& itens) {
  // Without this, setting the check box of a new row would call AtualizaTotais, and that would
  // read a Total cell which does not exist yet.
  FMontando = true;
  FPreVendas.push_back(p);
  bool listado = false;
  // Customers are matched by code alone: two pre-sales with the same code share one row, with the
  // name from the first.
  for (int linha = 0; linha < grid_cliente->rowCount(); ++linha)
    listado = listado || grid_cliente->item(linha, cliCodigo)->text().toStdString() == p.CodCliente;
  if (!listado) {
    const int linha = grid_cliente->rowCount();
    grid_cliente->insertRow(linha);
    grid_cliente->setItem(linha, cliS, Marca(linha == 0));
    grid_cliente->setItem(linha, cliCodigo, Celula(p.CodCliente));
    grid_cliente->setItem(linha, cliNome, Celula(p.Cliente));
  }
  for (const TItemRetaguarda& i : itens) {
    const int linha = grid_produto->rowCount();
    grid_produto->insertRow(linha);
    grid_produto->setItem(linha, proS, Marca(true));
    grid_produto->setItem(linha, proCodigo, Celula(Zerar(IntToStr(i.Codigo), 6)));
    grid_produto->setItem(linha, proProduto, Celula(i.Nome));
    grid_produto->setItem(linha, proQtde, Numero(i.Qtde, Valor3(i.Qtde), true));
    grid_produto->setItem(linha, proUnitario, Dinheiro(i.Preco));
    grid_produto->setItem(linha, proDesconto, Dinheiro(i.Desconto));
    grid_produto->setItem(linha, proTotal, Dinheiro(i.Total));
    // The seller belongs to the pre-sale, so it is copied to each of its rows to stay with the
    // item after the merge.
    grid_produto->setItem(linha, proCodVendedor, Celula(p.CodVendedor));
    grid_produto->setItem(linha, proUnidade, Celula(i.Unidade));
  }
  FMontando = false;
  AtualizaTotais();
  if (grid_produto->rowCount() > 0 && !grid_produto->currentItem()) grid_produto->setCurrentCell(0, proS);
}

// Gives one entry per row in row order, with none skipped: bt_okClick relies on entry n being row
// n when it picks the checked ones.
std::vector<TItemConciliado> TfrmPrevenda_conciliar::Itens() const {
  std::vector<TItemConciliado> itens;
  for (int linha = 0; linha < grid_produto->rowCount(); ++linha) {
    auto texto = [&](int coluna) { return grid_produto->item(linha, coluna)->text().toStdString(); };
    auto dinheiro = [&](int coluna) { return Dinheiro(grid_produto->item(linha, coluna)); };
    TItemConciliado i;
    i.CodProduto = texto(proCodigo);
    i.Produto = texto(proProduto);
    i.Unidade = texto(proUnidade);
    i.CodVendedor = texto(proCodVendedor);
    i.Qtde = grid_produto->item(linha, proQtde)->data(VALOR).toDouble();
    i.Unitario = dinheiro(proUnitario);
    i.Desconto = dinheiro(proDesconto);
    i.Total = dinheiro(proTotal);
    itens.push_back(i);
  }
  return itens;
}

// The count is of checked rows and not a sum of quantities: rows of 3.000 and 0.500 give 2.
void TfrmPrevenda_conciliar::AtualizaTotais() {
  int qtde = 0;
  Currency total;
  for (int linha = 0; linha < grid_produto->rowCount(); ++linha)
    if (Marcada(grid_produto, linha)) {
      ++qtde;
      total += Dinheiro(grid_produto->item(linha, proTotal));
    }
  ed_qtde->setText(QString::number(qtde));
  // Rounding is done once, on the sum: three totals of 0.3340 would add up to 1.0020 and show
  // 1.00, while rounding each one first would show 0.99.
  ed_total->setText(QString::fromStdString(ValorDaLista(RoundABNT(total, 2))));
}

void TfrmPrevenda_conciliar::grid_produtoAfterEdit(QTableWidgetItem* item) {
  if (FMontando || !item) return;
  if (item->column() == proQtde) {
    // The setData and setText calls below raise itemChanged again, which would bring the handler
    // back in before the row's total is written.
    FMontando = true;
    const int linha = item->row();
    // Text that is not a number becomes -1 and falls under the same test as zero and negatives.
    // The editor changed just the text, so VALOR still has the former quantity: typing 0 over
    // 1.250 brings 1.250 back.
    double qtde = StringToFloatDef(Trim(item->text().toStdString()), -1);
    if (qtde <= 0) qtde = item->data(VALOR).toDouble();  // not a quantity: the one it had
    const Currency unitario = Dinheiro(grid_produto->item(linha, proUnitario));
    const Currency desconto = Dinheiro(grid_produto->item(linha, proDesconto));
    const Currency total = TotalItemConciliado(unitario, qtde, desconto);
    item->setData(VALOR, qtde);
    item->setText(QString::fromStdString(Valor3(qtde)));
    QTableWidgetItem* t = grid_produto->item(linha, proTotal);
    t->setData(VALOR, qlonglong(total.Raw()));
    t->setText(QString::fromStdString(ValorDaLista(total)));
    FMontando = false;
  }
  AtualizaTotais();
}

// Makes the check boxes work as a single choice: checking one customer unchecks the others.
// Unchecking returns at once, so the list can be left with none checked, and OK asks for one in
// that case.
void TfrmPrevenda_conciliar::grid_clienteAfterEdit(QTableWidgetItem* item) {
  if (FMontando || !item || item->column() != cliS || item->checkState() != Qt::Checked) return;
  FMontando = true;
  for (int linha = 0; linha < grid_cliente->rowCount(); ++linha)
    if (linha != item->row()) grid_cliente->item(linha, cliS)->setCheckState(Qt::Unchecked);
  FMontando = false;
}

// Checks the total and the customer before touching the back office, then ends by outcome:
// accepted when the merge was made, rejected when these pre-sales can no longer be merged, still
// open when trying again makes sense. In the last case the grids keep their checks and quantities
// for the next press of OK.
void TfrmPrevenda_conciliar::bt_okClick() {
  std::vector<TItemConciliado> itens;
  const std::vector<TItemConciliado> todos = Itens();
  for (int linha = 0; linha < grid_produto->rowCount(); ++linha)
    if (Marcada(grid_produto, linha)) itens.push_back(todos[linha]);
  Currency total;
  for (const TItemConciliado& i : itens) total += i.Total;
  // Covers no row checked as well as discounts that bring the sum to zero or below.
  if (!(total > Currency())) {
    MessageBox("Total está ZERADO!", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return;
  }
  std::string cliente;
  for (int linha = 0; linha < grid_cliente->rowCount() && cliente.empty(); ++linha)
    if (Marcada(grid_cliente, linha)) cliente = grid_cliente->item(linha, cliCodigo)->text().toStdString();
  if (cliente.empty()) {
    MessageBox("Favor selecionar um cliente!", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return;
  }
  // The merged pre-sales and the new one change together or not at all: one
  // another till concluded or cancelled meanwhile stops the merge.
  const TAjustesVenda& ajustes = FCaixa.Ajustes();
  TConciliacao conciliacao{{}, cliente, itens, ajustes.Data, ajustes.Caixa};
  // Each pre-sale added goes into the request, even one whose items were all unchecked; the check
  // boxes choose items, not pre-sales.
  for (const TPreVenda& p : FPreVendas) conciliacao.PreVendas.push_back(p.Codigo);
  const TDesfechoConciliacao desfecho = Concilia(FCaixa.Retaguarda, conciliacao);
  switch (desfecho.Tipo) {
    case TDesfechoConciliacao::Feita:
      scod_conciliada = desfecho.Codigo;
      LogPDV("Pré-vendas conciliadas na pré-venda " + desfecho.Codigo);
      accept();
      return;
    // Here Codigo is the pre-sale found no longer open, not a new one. The dialog closes because
    // its list cannot drop that pre-sale, and the same request would meet it again.
    case TDesfechoConciliacao::NaoAberta:
      LogPDV("Conciliação: pré-venda " + desfecho.Codigo + " não estava mais em aberto na retaguarda");
      MessageBox("A pré-venda nº " + desfecho.Codigo +
                     " já foi concluída ou cancelada em outro caixa!\rConciliação não realizada.",
                 "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
      reject();
      return;
    case TDesfechoConciliacao::AnteriorFeita:
      // This one was chosen from a queue that still showed that merge's
      // pre-sales open.
      MessageBox(MensagemConciliacaoAnterior(true, desfecho.Codigo), "Atenção", TBotoesMensagem::bmOk,
                 TIconeMensagem::imAviso);
      reject();
      return;
    // The request is rebuilt from the grids on the next press, so changes made in between are
    // taken in.
    case TDesfechoConciliacao::NaoFeita:
      MessageBox(desfecho.Motivo + " e a conciliação não foi realizada. Tente outra vez.", "Erro",
                 TBotoesMensagem::bmOk, TIconeMensagem::imErro);
      return;
    case TDesfechoConciliacao::Incerta:
      // OK again, once the back office answers, learns what it did first.
      MessageBox(desfecho.Motivo + " e não foi possível confirmar a conciliação.\rConcilie outra vez quando a "
                 "retaguarda responder.",
                 "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
      return;
  }
}

void TfrmPrevenda_conciliar::bt_cancelarClick() { reject(); }
