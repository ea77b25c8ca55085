/*
 * Finds sellers by the beginning of the name or by code and lets the user pick one from a
 * full-screen list. BuscaVendedores does the lookup with a query of its own and also serves the
 * seller dialog, so searching leaves the data module's general query alone. Executar puts the text
 * in the field, showEvent searches it, and Pesquisa fills the grid and moves the focus there.
 * Enter on a row then opens the general query on that seller and accepts, which is how the choice
 * reaches the caller.
 */
#include "backoffice/vendedor_consulta.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"

std::vector<TVendedorLista> BuscaVendedores(const std::string& texto) {
  std::vector<TVendedorLista> achados;
  TQuery q(&frmmodulo->Conexao_pdv, "select CODIGO, NOME from VENDEDORES order by NOME");
  const std::string chave = ChaveBusca(texto);
  // The prefix test runs here on every row, not in the SQL, because both sides must first pass
  // through ChaveBusca. An empty key is a prefix of every name, so it returns all sellers.
  for (q.Open(); !q.Eof(); q.Next())
    if (StartsStr(chave, ChaveBusca(q.FieldByName("NOME").AsString())))
      achados.push_back({q.FieldByName("CODIGO").AsString(), q.FieldByName("NOME").AsString()});
  int numero = 0;
  // The code is tried only when no name matched. The number is padded to six digits for the
  // comparison: "12" finds no name, becomes 12 and is looked up as "000012". Text that is not a
  // number leaves the list empty.
  if (achados.empty() && TryStrToInt(Trim(texto), numero)) {
    q.SetSQL("select CODIGO, NOME from VENDEDORES where CODIGO = :codigo");
    q.ParamByName("codigo").SetString(FormatFloat("000000", numero));
    for (q.Open(); !q.Eof(); q.Next()) achados.push_back({q.FieldByName("CODIGO").AsString(), q.FieldByName("NOME").AsString()});
  }
  return achados;
}

TfrmVendedorConsulta::TfrmVendedorConsulta(QWidget* dono) : QDialog(dono) {
  setObjectName("frmVendedorConsulta");
  setWindowTitle("Consulta de Vendedor");
  lbTitulo = new QLabel("Consulta de Vendedor", this);
  lbTitulo->setObjectName("lbTitulo");
  auto* faixa = new QWidget(this);
  faixa->setStyleSheet("background: #1f3b5a;");
  lbTitulo->setStyleSheet("color: white; font-size: 16pt; font-weight: bold;");
  auto* topo = new QVBoxLayout(faixa);
  topo->addWidget(lbTitulo);
  ed_pesquisa = new QLineEdit(this);
  ed_pesquisa->setObjectName("ed_pesquisa");
  ed_pesquisa->setStyleSheet("font-size: 14pt;");
  grid = new QTableWidget(0, 2, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Código", "Nome"});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  lbStatus = new QLabel("Informe o Código ou Nome do Vendedor...", this);
  lbStatus->setObjectName("lbStatus");
  ed_pesquisa->installEventFilter(this);
  grid->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(faixa);
  layout->addWidget(ed_pesquisa);
  layout->addWidget(grid, 1);
  layout->addWidget(lbStatus);
  setWindowState(Qt::WindowFullScreen);
  resize(1024, 700);
}

bool TfrmVendedorConsulta::Executar(const std::string& texto, QWidget* dono) {
  TfrmVendedorConsulta form(dono);
  // The text has to be in the field before the form is shown, since showEvent searches whatever it
  // finds there.
  form.ed_pesquisa->setText(QString::fromStdString(texto));
  return ShowModal(form) == QDialog::Accepted;
}

void TfrmVendedorConsulta::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ed_pesquisa->setFocus();
  if (!ed_pesquisa->text().isEmpty()) Application::Protect([this] { Pesquisa(ed_pesquisa->text().toStdString()); });
}

void TfrmVendedorConsulta::Pesquisa(const std::string& texto) {
  grid->setRowCount(0);
  const std::vector<TVendedorLista> achados = BuscaVendedores(texto);
  if (achados.empty()) {
    // The notice takes over the title label, so the callback puts back both its text and its style
    // after 1500 ms, and clears the field for a new search.
    AvisoTemporario(lbTitulo, "Nenhum vendedor encontrado!", Qt::red, 1500, [this] {
      lbTitulo->setText("Consulta de Vendedor");
      lbTitulo->setStyleSheet("color: white; font-size: 16pt; font-weight: bold;");
      ed_pesquisa->clear();
    });
    return;
  }
  for (const TVendedorLista& v : achados) {
    const int r = grid->rowCount();
    grid->insertRow(r);
    grid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(v.Codigo)));
    grid->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(v.Nome)));
  }
  // With the first row selected and the grid focused, a second Enter picks the first seller at
  // once.
  grid->selectRow(0);
  grid->setFocus();
}

bool TfrmVendedorConsulta::eventFilter(QObject* objeto, QEvent* evento) {
  // Only the field and the grid have this filter installed, so anything other than the field is
  // the grid.
  if (evento->type() == QEvent::FocusIn)
    lbStatus->setText(objeto == ed_pesquisa ? "Informe o Código ou Nome do Vendedor..."
                                            : "Escolha o vendedor e pressione [ENTER] para selecionar...");
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  const int k = static_cast<QKeyEvent*>(evento)->key();
  const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
  if (k == Qt::Key_F8) {
    MostraMenuFiscal(this);
    return true;
  }
  if (objeto == ed_pesquisa) {
    if (enter && !ed_pesquisa->text().isEmpty()) Application::Protect([this] { Pesquisa(ed_pesquisa->text().toStdString()); });
    if (k == Qt::Key_Escape) reject();
    // Enter and Escape stop here even when the field is empty and nothing was searched; other keys
    // go on to the field for typing.
    return enter || k == Qt::Key_Escape;
  }
  if (objeto == grid) {
    if (enter && grid->currentRow() >= 0) {
      const std::string codigo = grid->item(grid->currentRow(), 0)->text().toStdString();
      // A row whose code does not read as a number above zero cannot be chosen. The query still
      // gets the code as stored, with its leading zeros.
      if (StrToIntDef(Trim(codigo), 0) > 0)
        Application::Protect([this, codigo] {
          TQuery& q = frmmodulo->query;
          q.SetSQL("select * from VENDEDORES where codigo = :codigo");
          q.ParamByName("codigo").SetString(codigo);
          q.Open();
          // Accepting comes after Open, so an exception from the query skips it and the dialog
          // does not report a choice.
          accept();
        });
    }
    // Escape in the grid only steps back to the field, with its text selected for retyping; a
    // second Escape there closes the dialog.
    if (k == Qt::Key_Escape) {
      ed_pesquisa->setFocus();
      ed_pesquisa->selectAll();
    }
    return enter || k == Qt::Key_Escape;
  }
  return QDialog::eventFilter(objeto, evento);
}
