/*
 * Full-screen product search that ends with one product code, or 0 when the cashier leaves.
 * LocalizarProduto picks a query by the kind of text, fills the grid with its first page and keeps
 * in FProximaPagina the function that brings the rest; ProximaPagina calls it at the grid's end
 * until a page comes short. Enter on a row, or a click on a product of a group, sets FCodigo and
 * then accepts the dialog, and Executar returns that code. Search field and grid share one
 * eventFilter, and each row carries its code as item data.
 */
#include "backoffice/produto_consulta.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/Produtos.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// The grid is filled a page at a time: the first with the search, the next
// ones as the cashier scrolls to the end.
constexpr int PAGINA = 100;

// The products as grid rows, after the rows already there.
void AcrescentaLinhas(QTableWidget* grid, const std::vector<TProduto>& lista) {
  // A setting outside 0 to 2 is brought to the nearest end, here and in LocalizarProduto, so the
  // second column and its heading agree.
  const int layout = std::clamp(frmmodulo->Ajustes.ColunaConsultaProdutos, 0, 2);
  // The first free row, taken before the grid grows: with 100 rows shown, the new ones start at
  // index 100.
  int r = grid->rowCount();
  grid->setRowCount(r + static_cast<int>(lista.size()));
  for (const TProduto& p : lista) {
    auto* codigo = new QTableWidgetItem(QString::fromStdString(Zerar(p.Codigo, 14)));
    codigo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The cell's text has been through Zerar, so the code is also kept as stored for
    // AtualizaEstoque, and as a number for Enter; a code that is not a number becomes 0, which
    // Enter refuses.
    codigo->setData(Qt::UserRole, QString::fromStdString(p.Codigo));
    codigo->setData(Qt::UserRole + 1, StrToIntDef(Trim(p.Codigo), 0));
    grid->setItem(r, 0, codigo);
    const std::string segunda = layout == 0 ? p.Barra : layout == 1 ? p.Referencia : p.Referencia + "/" + p.Tamanho + "/" + p.Cor;
    const std::string colunas[] = {segunda,
                                   p.Nome,
                                   p.Unidade,
                                   FormatFloat("###,###,##0.00", p.PrecoVigente(frmmodulo->Ajustes.Data).ToDouble()),
                                   FloatToStr(p.Estoque),
                                   p.St,
                                   FloatToStr(p.Aliquota),
                                   p.IAT,
                                   p.IPPT};
    // Column 0 is already set, so entry c goes to column c + 1: the price, c = 3, lands in column
    // 4. The nine entries must stay in the order of CABECALHOS.
    for (int c = 0; c < 9; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(colunas[c]));
      if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c + 1, item);
    }
    ++r;
  }
}

const QStringList CABECALHOS = {"Código", "Cód.Barras", "Produto", "Un.", "Preço", "Estoque", "ST", "Alíq.", "IAT",
                                "IPPT"};

}  // namespace

TfrmProduto_consulta::TfrmProduto_consulta(QWidget* dono) : QDialog(dono) {
  setObjectName("frmProduto_consulta");
  setWindowTitle("Pesquisa de Produtos");
  btSair = new QToolButton(this);
  btSair->setObjectName("btSair");
  btSair->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  btSair->setIconSize(QSize(32, 32));
  connect(btSair, &QToolButton::clicked, this, &QDialog::reject);
  lbTitulo = new QLabel("Pesquisa de produtos", this);
  lbTitulo->setObjectName("lbTitulo");
  lbTitulo->setStyleSheet("color: white;");
  auto* faixa = new QWidget(this);
  faixa->setStyleSheet("background: #1f3b5a;");
  QFont fonte = lbTitulo->font();
  fonte.setPointSize(16);
  fonte.setBold(true);
  lbTitulo->setFont(fonte);
  auto* topo = new QHBoxLayout(faixa);
  topo->addWidget(btSair);
  topo->addWidget(lbTitulo, 1);

  ed_pesquisa = new QLineEdit(this);
  ed_pesquisa->setObjectName("ed_pesquisa");
  fonte.setPointSize(14);
  fonte.setBold(false);
  ed_pesquisa->setFont(fonte);
  ed_pesquisa->installEventFilter(this);

  grid = new QTableWidget(0, CABECALHOS.size(), this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels(CABECALHOS);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  // The stock column is filled but hidden; lbEstoque shows the stock of the current row instead,
  // when the setting allows it.
  grid->setColumnHidden(5, true);
  grid->setColumnWidth(0, 130);
  grid->setColumnWidth(1, 130);
  grid->setColumnWidth(2, 360);
  grid->installEventFilter(this);
  connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
    if (valor == grid->verticalScrollBar()->maximum()) Application::Protect([this] { ProximaPagina(); });
  });
  connect(grid, &QTableWidget::currentCellChanged, this, [this](int linha) {
    // An emptied grid reports row -1, which equals rowCount() - 1 when there are no rows; the
    // first test keeps that from asking for a page.
    if (linha >= 0 && linha == grid->rowCount() - 1) Application::Protect([this] { ProximaPagina(); });
  });

  lbEstoque = new QLabel(this);
  lbEstoque->setObjectName("lbEstoque");
  FMostraEstoque = frmmodulo->Ajustes.ExibirEstoque;
  lbEstoque->setVisible(FMostraEstoque);

  lvGrupos = new QListWidget(this);
  lvGrupos->setObjectName("lvGrupos");
  lvGrupos->setViewMode(QListView::IconMode);
  lvGrupos->setIconSize(QSize(48, 48));
  lvProdutos = new QListWidget(this);
  lvProdutos->setObjectName("lvProdutos");
  connect(lvGrupos, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    Application::Protect([this, item] { lvGruposClick(item->data(Qt::UserRole).toInt()); });
  });
  connect(lvProdutos, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    FCodigo = item->data(Qt::UserRole).toInt();
    accept();
  });
  // Groups are read once, when the window is built. Without touch both lists stay empty and
  // hidden, since products enter lvProdutos only through a click on a group.
  if (frmmodulo->Ajustes.Touch) {
    TQuery q(&frmmodulo->Conexao_pdv, "select * from GRUPO order by GRUPO");
    for (q.Open(); !q.Eof(); q.Next()) {
      auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon),
                                       QString::fromStdString(q.FieldByName("GRUPO").AsString()), lvGrupos);
      item->setData(Qt::UserRole, StrToIntDef(q.FieldByName("CODIGO").AsString(), 0));
    }
  } else {
    lvGrupos->hide();
    lvProdutos->hide();
  }

  auto* toque = new QHBoxLayout;
  toque->addWidget(lvGrupos);
  toque->addWidget(lvProdutos);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(faixa);
  layout->addWidget(ed_pesquisa);
  layout->addLayout(toque);
  layout->addWidget(grid, 1);
  layout->addWidget(lbEstoque);
  setWindowState(Qt::WindowFullScreen);
  resize(1024, 700);
}

int TfrmProduto_consulta::Executar(const std::string& texto, QWidget* dono) {
  TfrmProduto_consulta form(dono);
  form.ed_pesquisa->setText(QString::fromStdString(texto));
  ShowModal(form);
  return form.Codigo();
}

void TfrmProduto_consulta::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  move(0, 0);
  // A preset text is searched only now, as Executar sets it after the constructor has run.
  if (!ed_pesquisa->text().isEmpty())
    Application::Protect([this] { LocalizarProduto(ed_pesquisa->text().toStdString()); });
  else
    ed_pesquisa->setFocus();
}

bool TfrmProduto_consulta::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::KeyRelease && objeto == grid) {
    // The filter sees a press before the grid moves its current row, so it is the release that
    // shows the stock of the row reached.
    Application::Protect([this] { AtualizaEstoque(true); });
    return false;
  }
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  auto* tecla = static_cast<QKeyEvent*>(evento);
  const int k = tecla->key();
  if (k == Qt::Key_F2) return true;
  if (k == Qt::Key_F8) {
    if (VendaAberta())
      MessageBox("Existe uma venda aberta! Favor finalizar para acessar o menu fiscal!", "Atenção",
                 TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    else
      MostraMenuFiscal(this);
    return true;
  }
  const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
  if (objeto == ed_pesquisa) {
    if (enter && !ed_pesquisa->text().isEmpty()) {
      Application::Protect([this] { LocalizarProduto(AnsiUpperCase(ed_pesquisa->text().toStdString())); });
      return true;
    }
    if (k == Qt::Key_Escape) {
      reject();
      return true;
    }
    return false;
  }
  if (objeto == grid) {
    if (enter) {
      const int linha = grid->currentRow();
      const int codigo = linha >= 0 ? grid->item(linha, 0)->data(Qt::UserRole + 1).toInt() : 0;
      if (grid->rowCount() > 0 && codigo > 0) {
        FCodigo = codigo;
        accept();
      }
      return true;
    }
    if (k == Qt::Key_Escape) {
      // Consumed here, Escape goes back to the search field; a second one, there, closes the
      // window.
      ed_pesquisa->setFocus();
      return true;
    }
    Application::Protect([this] { AtualizaEstoque(false); });
  }
  return false;
}

void TfrmProduto_consulta::LocalizarProduto(const std::string& texto) {
  TConnection& conexao = frmmodulo->Conexao_pdv;
  TPaginasProdutos pagina;
  std::vector<TProduto> primeira;
  int64_t numero = 0;
  // A number such as 1234 is tried as a barcode first; only when that finds nothing is it read as
  // code 1234. Neither search sets pagina, so these results have no further pages.
  if (LengthNativeString(texto) < 8 && TryStrToInt64(texto, numero)) {
    // A short number: a barcode, else a code.
    primeira = ProdutosPorBarras(conexao, texto, TProdutosVistos::pvAtivos);
    if (primeira.empty()) primeira = ProdutosPorCodigo(conexao, numero, TProdutosVistos::pvAtivos);
  } else {
    // A reference, else a name, from its beginning.
    pagina = ProdutosPorInicio(conexao, texto, TColunaInicio::ciReferencia);
    primeira = pagina(0, PAGINA);
    if (primeira.empty()) {
      pagina = ProdutosPorInicio(conexao, texto, TColunaInicio::ciNome);
      primeira = pagina(0, PAGINA);
    }
  }

  grid->setRowCount(0);
  static const char* const segundas[] = {"Cód.Barras", "Refêrência", "Ref/Tam/Cor"};
  grid->setHorizontalHeaderItem(
      1, new QTableWidgetItem(segundas[std::clamp(frmmodulo->Ajustes.ColunaConsultaProdutos, 0, 2)]));
  // The earlier search's function would add its own rows to these results.
  FProximaPagina = nullptr;
  if (primeira.empty()) {
    NaoEncontrado();
    return;
  }
  AcrescentaLinhas(grid, primeira);
  // A full page may have more behind it: they come as the cashier reaches
  // the end of the grid.
  if (pagina && static_cast<int>(primeira.size()) == PAGINA)
    FProximaPagina = [this, pagina] {
      // The rows shown are the offset: of 250 matches, the first call skips 100 and brings 100,
      // the second skips 200 and brings 50, which returns false. With exactly 200, the second call
      // brings an empty page and ends the same way.
      const std::vector<TProduto> mais = pagina(grid->rowCount(), PAGINA);
      AcrescentaLinhas(grid, mais);
      return static_cast<int>(mais.size()) == PAGINA;
    };
  grid->selectRow(0);
  grid->setCurrentCell(0, 2);
  grid->setFocus();
}

void TfrmProduto_consulta::ProximaPagina() {
  // Dropped here rather than inside the function, which must not destroy itself while running;
  // later calls then do nothing.
  if (FProximaPagina && !FProximaPagina()) FProximaPagina = nullptr;
}

void TfrmProduto_consulta::NaoEncontrado() {
  // The notice borrows the title label, so the callback puts back its text and colour, and empties
  // the field for a new search.
  AvisoTemporario(lbTitulo, "Nenhum produto encontrado!", Qt::red, 1500, [this] {
    ed_pesquisa->setFocus();
    lbTitulo->setText("Pesquisa de produtos");
    lbTitulo->setStyleSheet("color: white;");
    ed_pesquisa->clear();
    ed_pesquisa->selectAll();
  });
}

void TfrmProduto_consulta::AtualizaEstoque(bool tecla_solta) {
  if (!FMostraEstoque || grid->currentRow() < 0) return;
  // The product is read again by its code, so the stock is that of now, not of the listing. If the
  // display is off, no row is current or the product is gone, the label keeps its text.
  const std::optional<TProduto> p = ProdutoDoCodigo(
      frmmodulo->Conexao_pdv, grid->item(grid->currentRow(), 0)->data(Qt::UserRole).toString().toStdString());
  if (!p) return;
  const std::string data = p->DataEstoque == 0 ? "" : DateTimeToStr(p->DataEstoque);
  lbEstoque->setText(QString::fromStdString("Estoque Atual: " + FloatToStr(p->Estoque) + (tecla_solta ? " - " : "  - ") +
                                            "Última Atualização: " + data));
}

void TfrmProduto_consulta::lvGruposClick(int grupo) {
  // The list owns its items, so clear also deletes those of the group shown before.
  lvProdutos->clear();
  for (const TProduto& p : ProdutosDoGrupo(frmmodulo->Conexao_pdv, Zerar(IntToStr(grupo), 6))) {
    auto* item = new QListWidgetItem(QString::fromStdString(p.Nome), lvProdutos);
    // Read back by the click handler as the code chosen.
    item->setData(Qt::UserRole, p.CodigoNumero());
  }
}
