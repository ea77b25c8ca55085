/*
 * Writes stock off as barcodes are entered and shows the day's write-offs in a grid. Enter in the
 * barcode field is caught by the event filter, which passes the text to Baixa; that records the
 * write-off in a transaction on the PDV connection and, on success, has Lista reload the grid.
 * Lista filters by the date that showEvent stores, so the window has to be shown before the list
 * means anything.
 */
#include "backoffice/baixa.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/BaixaEstoque.h"
#include "app/Dialogos.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"

TFrm_Baixa::TFrm_Baixa(QWidget* dono) : QDialog(dono) {
  setObjectName("Frm_Baixa");
  setWindowTitle("Baixa de Estoque");
  auto* titulo = new QLabel("Baixa de Estoque", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");
  lbProduto = new QLabel("Produto:", this);
  lbProduto->setObjectName("lbProduto");
  ed_barra = new QLineEdit(this);
  ed_barra->setObjectName("ed_barra");
  ed_barra->setMaxLength(15);
  ed_barra->setStyleSheet("font-size: 14pt;");
  // Enter is handled in eventFilter, so without this filter a typed or scanned code would never be
  // recorded.
  ed_barra->installEventFilter(this);
  grid = new QTableWidget(0, 6, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Código", "Data", "Produto", "Descrição", "Un.", "Qtde"});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  // The grid and the exit button take no focus, so clicking them leaves the cursor in the barcode
  // field for the next code.
  grid->setFocusPolicy(Qt::NoFocus);
  auto* sair = new QPushButton("ESC - Sair", this);
  sair->setObjectName("btSair");
  sair->setAutoDefault(false);
  sair->setFocusPolicy(Qt::NoFocus);
  connect(sair, &QPushButton::clicked, this, &QDialog::reject);
  auto* rodape = new QHBoxLayout;
  rodape->addStretch();
  rodape->addWidget(sair);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addWidget(lbProduto);
  layout->addWidget(ed_barra);
  layout->addWidget(grid, 1);
  layout->addLayout(rodape);
  resize(760, 520);
}

void TFrm_Baixa::Executar(QWidget* dono) {
  TFrm_Baixa form(dono);
  ShowModal(form);
}

void TFrm_Baixa::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Midnight of the current day: opened at 14:00, the window lists a write-off from 09:15 today
  // but not one from 23:50 yesterday. It is set again only when the window is shown.
  data = Date();
  Application::Protect([this] { Lista(); });
  ed_barra->setFocus();
}

bool TFrm_Baixa::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == ed_barra && evento->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(evento)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      Application::Protect([this] { Baixa(ed_barra->text().toStdString()); });
      // Consumes the key so that neither the field nor the dialog acts on it too.
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

void TFrm_Baixa::Lista() {
  TQuery q(&frmmodulo->Conexao_pdv,
           "Select codbaixa, data, codproduto, produto, unidade, qtde from baixa_itens where data > :data order by data");
  q.ParamByName("data").SetDateTime(data);
  grid->setRowCount(0);
  for (q.Open(); !q.Eof(); q.Next()) {
    const int r = grid->rowCount();
    grid->insertRow(r);
    const std::string colunas[] = {q.FieldByName("codbaixa").AsString(),
                                   FormatDateTime("dd/mm/yyyy hh:nn:ss", q.FieldByName("data").AsDateTime()),
                                   q.FieldByName("codproduto").AsString(), q.FieldByName("produto").AsString(),
                                   q.FieldByName("unidade").AsString(), FloatToStr(q.FieldByName("qtde").AsFloat())};
    for (int c = 0; c < 6; ++c) grid->setItem(r, c, new QTableWidgetItem(QString::fromStdString(colunas[c])));
  }
  // Rows come in ascending date order, so the last one is the newest write-off.
  if (grid->rowCount() > 0) grid->selectRow(grid->rowCount() - 1);
}

void TFrm_Baixa::Baixa(const std::string& barra) {
  TConnection& conexao = frmmodulo->Conexao_pdv;
  // The row and its counter together.
  conexao.StartTransaction();
  bool gravada = false;
  try {
    gravada = GravaBaixaEstoque(conexao, "cod_barra", barra, 1);
    conexao.Commit();
  } catch (...) {
    // Undoes a half-made write-off, then lets the caller's Protect see the error. The barcode
    // stays in the field, as the clearing below is not reached.
    conexao.Rollback();
    throw;
  }
  if (!gravada) {
    AvisoTemporario(lbProduto, "Produto " + barra + " não encontrado.", Qt::red, 2000, [this] {
      lbProduto->setText("Produto:");
      lbProduto->setStyleSheet("");
    });
    // The rejected code stays selected, so the next one typed or scanned replaces it.
    ed_barra->selectAll();
    return;
  }
  Lista();
  ed_barra->clear();
  ed_barra->setFocus();
}
