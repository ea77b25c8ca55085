/*
 * Runs a full-screen customer search in three steps, each with its own widget: the search field,
 * the grid of matches and the panel of one customer. The event filter moves between them: Enter
 * goes a step forward, Esc a step back, and Esc in the search field rejects the dialog. Pesquisa
 * fills the grid, MostraCliente reads the chosen row's customer into FCliente and opens the panel,
 * and Enter on the panel accepts. Executar wraps this in a modal call and returns FCliente when
 * the dialog was accepted.
 */
#include "backoffice/cliente_consulta.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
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

namespace {

const char* const STATUS_PESQUISA = "Informe o Código, CPF ou Nome do Cliente...";
const char* const STATUS_GRADE = "Escolha o cliente e pressione [ENTER] para selecionar...";
const char* const STATUS_PAINEL = "[ENTER] Selecionar [ESC] Retornar a Pesquisa";

}  // namespace

TfrmCliente_consulta::TfrmCliente_consulta(QWidget* dono) : QDialog(dono) {
  setObjectName("frmCliente_consulta");
  setWindowTitle("Consulta de Cliente");
  lbTitulo = new QLabel("Consulta de Cliente", this);
  lbTitulo->setObjectName("lbTitulo");
  auto* faixa = new QWidget(this);
  faixa->setStyleSheet("background: #1f3b5a;");
  lbTitulo->setStyleSheet("color: white; font-size: 16pt; font-weight: bold;");
  auto* topo = new QVBoxLayout(faixa);
  topo->addWidget(lbTitulo);
  ed_pesquisa = new QLineEdit(this);
  ed_pesquisa->setObjectName("ed_pesquisa");
  ed_pesquisa->setStyleSheet("font-size: 14pt;");
  grid = new QTableWidget(0, 4, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Código", "Nome", "CPF/CNPJ", "Endereço"});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setColumnWidth(1, 320);
  grid->setColumnWidth(2, 160);
  lbStatus = new QLabel(STATUS_PESQUISA, this);
  lbStatus->setObjectName("lbStatus");

  pnInformacoes = new QFrame(this);
  pnInformacoes->setObjectName("pnInformacoes");
  pnInformacoes->setFrameShape(QFrame::Box);
  pnInformacoes->setAutoFillBackground(true);
  // A frame takes no focus by default. Without this policy the setFocus in MostraCliente would do
  // nothing, so Enter and Esc would not reach the panel and leaving it would not hide it.
  pnInformacoes->setFocusPolicy(Qt::StrongFocus);
  auto* painel = new QFormLayout(pnInformacoes);
  // Adds one row to the panel: a fixed caption and an empty value label, which is returned so that
  // MostraCliente can fill it.
  auto linha = [&](const char* rotulo, const char* nome) {
    auto* l = new QLabel(pnInformacoes);
    l->setObjectName(nome);
    painel->addRow(rotulo, l);
    return l;
  };
  lbNome = linha("Nome......:", "lbNome");
  lbCpf = linha("CPF/CNPJ..:", "lbCpf");
  lbEndereco = linha("Endereço..:", "lbEndereco");
  lbBairro = linha("Bairro....:", "lbBairro");
  lbComplemento = linha("Complement:", "lbComplemento");
  lbCidade = linha("Cidade/UF.:", "lbCidade");
  lbCadastro = linha("Cadastro..:", "lbCadastro");
  lbLimite = linha("Limite....:", "lbLimite");
  lbUtilizado = linha("Utilizado.:", "lbUtilizado");
  lbDisponivel = linha("Disponível:", "lbDisponivel");
  lbAtualizado = linha("Atualizado em :", "lbAtualizado");
  // The labels are written to line up in a fixed-width font.
  pnInformacoes->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  pnInformacoes->setMinimumWidth(520);
  // The panel is left out of the layout below: it floats over the grid at the place MostraCliente
  // gives it, and starts hidden.
  pnInformacoes->hide();

  for (QWidget* w : {static_cast<QWidget*>(ed_pesquisa), static_cast<QWidget*>(grid),
                     static_cast<QWidget*>(pnInformacoes)})
    w->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(faixa);
  layout->addWidget(ed_pesquisa);
  layout->addWidget(grid, 1);
  layout->addWidget(lbStatus);
  setWindowState(Qt::WindowFullScreen);
  resize(1024, 700);
}

// The text is set before the dialog is shown, because showEvent searches at once when it finds the
// field filled. Acceptance comes from Enter on the panel, which is shown after FCliente was read,
// so an accepted dialog has a customer to return.
std::optional<TCliente> TfrmCliente_consulta::Executar(const std::string& texto, QWidget* dono) {
  TfrmCliente_consulta form(dono);
  form.ed_pesquisa->setText(QString::fromStdString(texto));
  if (ShowModal(form) != QDialog::Accepted) return std::nullopt;
  return form.FCliente;
}

void TfrmCliente_consulta::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  move(0, 0);
  ed_pesquisa->setFocus();
  if (!ed_pesquisa->text().isEmpty()) Application::Protect([this] { Pesquisa(ed_pesquisa->text().toStdString()); });
}

// Serves the three widgets that installed it. Focus changes keep the status line in step with the
// step in use; keys are then handled by widget. Enter and Esc are reported as consumed even when
// they did nothing, since QDialog would otherwise take Esc as a reject from any step.
bool TfrmCliente_consulta::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::FocusIn) {
    lbStatus->setText(objeto == ed_pesquisa ? STATUS_PESQUISA : objeto == grid ? STATUS_GRADE : STATUS_PAINEL);
  } else if (evento->type() == QEvent::FocusOut && objeto == pnInformacoes) {
    // The panel lives only while it has the focus, so a click elsewhere puts it away as well.
    pnInformacoes->hide();
  }
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  const int k = static_cast<QKeyEvent*>(evento)->key();
  const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
  // F8 is swallowed in all three widgets.
  if (k == Qt::Key_F8) return true;
  if (objeto == ed_pesquisa) {
    if (enter && !ed_pesquisa->text().isEmpty()) Application::Protect([this] { Pesquisa(ed_pesquisa->text().toStdString()); });
    if (k == Qt::Key_Escape) reject();
    return enter || k == Qt::Key_Escape;
  }
  if (objeto == grid) {
    if (enter && grid->currentRow() >= 0) {
      // The code is read back from the text of the first column, so Pesquisa must keep it there.
      // Text that is not a number gives 0 and opens nothing.
      const int codigo = grid->item(grid->currentRow(), 0)->text().toInt();
      if (codigo > 0) Application::Protect([this, codigo] { MostraCliente(codigo); });
    }
    if (k == Qt::Key_Escape) {
      ed_pesquisa->setFocus();
      ed_pesquisa->selectAll();
    }
    return enter || k == Qt::Key_Escape;
  }
  if (objeto == pnInformacoes) {
    if (enter) accept();
    if (k == Qt::Key_Escape) {
      // Hiding a focused widget makes Qt pass the focus on by itself; the next line puts it on the
      // grid, on the row the customer was opened from.
      pnInformacoes->hide();
      grid->setFocus();
    }
    return enter || k == Qt::Key_Escape;
  }
  return QDialog::eventFilter(objeto, evento);
}

// The old rows go before the search, so a search that finds nothing or throws leaves an empty
// grid. With matches, the first row is selected and the grid takes the focus, ready for Enter.
void TfrmCliente_consulta::Pesquisa(const std::string& texto) {
  grid->setRowCount(0);
  const std::vector<TCliente> achados = PesquisaClientes(frmmodulo->Conexao_pdv, texto);
  if (achados.empty()) {
    // The callback puts back the title's text and the style set in the constructor, so the two
    // copies of that style must be changed together. It also empties the search field.
    AvisoTemporario(lbTitulo, "Nenhum cliente encontrado!", Qt::red, 1500, [this] {
      lbTitulo->setText("Consulta de Cliente");
      lbTitulo->setStyleSheet("color: white; font-size: 16pt; font-weight: bold;");
      ed_pesquisa->clear();
    });
    return;
  }
  for (const TCliente& c : achados) {
    const int r = grid->rowCount();
    grid->insertRow(r);
    // Same order as the grid's headers; the code must stay first for the event filter.
    const std::string colunas[] = {IntToStr(c.Codigo), c.Nome, c.CPF, c.Endereco};
    for (int i = 0; i < 4; ++i) grid->setItem(r, i, new QTableWidgetItem(QString::fromStdString(colunas[i])));
  }
  grid->selectRow(0);
  grid->setFocus();
}

// Reads the customer again by code instead of using the grid's row. When the code is no longer
// found, FCliente ends up empty and no panel opens.
void TfrmCliente_consulta::MostraCliente(int codigo) {
  FCliente = ClientePorCodigo(frmmodulo->Conexao_pdv, codigo);
  if (!FCliente) return;
  const TCliente& c = *FCliente;
  auto texto = [](const std::string& t) { return QString::fromStdString(t); };
  auto valor = [](Currency v) { return QString::fromStdString(FormatFloat("###,###,##0.00", v.ToDouble())); };
  lbNome->setText(texto(c.Nome));
  lbCpf->setText(texto(c.CPF));
  lbEndereco->setText(texto(c.Endereco));
  lbBairro->setText(texto(c.Bairro));
  lbComplemento->setText(texto(c.Complemento));
  lbCidade->setText(texto(c.Cidade + "/" + c.UF));
  // A status of 0 is shown as blank. Status 1 is blue, 3 is red and the rest are black.
  lbCadastro->setText(c.Situacao ? QString::number(c.Situacao) : QString());
  lbCadastro->setStyleSheet(c.Situacao == 1 ? "color: blue;" : c.Situacao == 3 ? "color: red;" : "color: black;");
  lbLimite->setText(valor(c.Limite));
  lbUtilizado->setText(valor(c.Utilizado));
  lbDisponivel->setText(valor(c.Disponivel));
  // An available credit of exactly zero is already red: 0,00 is red, 0,01 is green.
  lbDisponivel->setStyleSheet(c.Disponivel <= Currency() ? "color: red;" : "color: green;");
  lbAtualizado->setText(texto(c.Atualizado));
  lbTitulo->setText(texto(c.Nome));
  // The size follows the texts just set. The panel is then raised above the grid and focused,
  // which also changes the status line through the event filter.
  pnInformacoes->adjustSize();
  pnInformacoes->move(33, 155);
  pnInformacoes->show();
  pnInformacoes->raise();
  pnInformacoes->setFocus();
}
