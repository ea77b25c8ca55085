/*
 * Searches customers as the user types and returns the one chosen, or a bare document for a sale
 * without a registered customer. Pesquisa restarts the list and AcrescentaPagina appends pages to
 * FClientes and to the table together, so a row number is also an index into FClientes. Scrolling
 * or moving to the end of the list calls ProximaPagina until a page comes back short. Escolhe and
 * bt_cpfClick set FEscolhido just before accepting, and Executar returns it. The search text can
 * also arrive through parametro_pesquisa, and Escolhe copies the choice into the
 * resultado_pesquisa variables.
 */
#include "backoffice/xloc_cliente.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/UDialog.h"
#include "app/identifica.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "backoffice/cliente.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// The 0 places in the pattern keep one whole digit and two decimals, so a zero amount reads as 0
// with two decimals and not as an empty cell.
std::string Valor(Currency v) { return FormatFloat("###,###,##0.00", v.ToDouble()); }

// The list's columns, their widths in characters and their texts.
struct TColuna {
  const char* Nome;
  // Counted in characters; the constructor turns it into pixels.
  int Largura;
  // This is a plain function pointer, so the lambdas in COLUNAS cannot capture anything.
  std::string (*Texto)(const TCliente&);
};
// The order here is the order on screen. Headers, widths and cells are all produced by looping
// over this table, so adding a column takes one entry and NCOLUNAS follows.
const TColuna COLUNAS[] = {
    {"CODIGO", 10, [](const TCliente& c) { return IntToStr(c.Codigo); }},
    {"CPF", 15, [](const TCliente& c) { return c.CPF; }},
    {"NOME", 40, [](const TCliente& c) { return c.Nome; }},
    {"ENDERECO", 80, [](const TCliente& c) { return c.Endereco; }},
    {"COMPLEMENTO", 60, [](const TCliente& c) { return c.Complemento; }},
    {"BAIRRO", 40, [](const TCliente& c) { return c.Bairro; }},
    {"CIDADE", 50, [](const TCliente& c) { return c.Cidade; }},
    {"UF", 2, [](const TCliente& c) { return c.UF; }},
    {"CEP", 9, [](const TCliente& c) { return c.CEP; }},
    {"SITUACAO", 10, [](const TCliente& c) { return c.Situacao ? IntToStr(c.Situacao) : std::string(); }},
    {"OBS", 10, [](const TCliente& c) { return c.Obs; }},
    {"LIMITE", 10, [](const TCliente& c) { return Valor(c.Limite); }},
    {"UTILIZADO", 10, [](const TCliente& c) { return Valor(c.Utilizado); }},
    {"DISPONIVEL", 10, [](const TCliente& c) { return Valor(c.Disponivel); }},
    {"ATUALIZADO", 30, [](const TCliente& c) { return c.Atualizado; }},
    {"PRECOAPRAZO", 10, [](const TCliente& c) { return IntToStr(c.PrecoAPrazo); }},
    {"PRECOAVISTA", 10, [](const TCliente& c) { return IntToStr(c.PrecoAVista); }},
    {"END_NUM", 10, [](const TCliente& c) { return c.EndNum; }},
    {"CODIGO_MUNICIPIO", 10, [](const TCliente& c) { return c.CodigoMunicipio; }}};
constexpr int NCOLUNAS = sizeof COLUNAS / sizeof COLUNAS[0];
// The list is filled a page of customers at a time.
constexpr int PAGINA_CLIENTES = 100;

}  // namespace

Tfrmxloc_cliente::Tfrmxloc_cliente(QWidget* dono) : QDialog(dono) {
  setObjectName("frmxloc_cliente");
  setWindowTitle(" CLIENTE | Localizar");
  auto* titulo = new QLabel("Identificação de Clientes", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");
  auto* grupo = new QGroupBox("Consulta por", this);
  grupo->setToolTip("CNPJ | NOME");
  ed_localizar = new QLineEdit(grupo);
  ed_localizar->setObjectName("ed_localizar");
  ed_localizar->setStyleSheet("QLineEdit { font-size: 14pt; } QLineEdit:focus { background: #ffffe0; }");
  auto* g = new QVBoxLayout(grupo);
  g->addWidget(new QLabel("F5 | INFORME OS PARÂMETROS DA PESQUISA", grupo));
  g->addWidget(ed_localizar);

  lista = new QTableWidget(0, NCOLUNAS, this);
  lista->setObjectName("lista");
  QStringList titulos;
  for (const TColuna& c : COLUNAS) titulos << c.Nome;
  lista->setHorizontalHeaderLabels(titulos);
  const int letra = lista->fontMetrics().averageCharWidth();
  // At least four characters are allowed, so that a narrow column such as UF keeps room for its
  // header. With an average character of 8 pixels, UF gets 4 * 8 + 12 = 44 and CODIGO 10 * 8 + 12
  // = 92.
  for (int i = 0; i < NCOLUNAS; ++i) lista->setColumnWidth(i, std::max(COLUNAS[i].Largura, 4) * letra + 12);
  lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lista->setSelectionBehavior(QAbstractItemView::SelectRows);
  lista->setSelectionMode(QAbstractItemView::SingleSelection);
  lista->setAlternatingRowColors(true);
  lista->verticalHeader()->hide();
  // Reaching the bottom with the scroll bar loads the next page.
  connect(lista->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
    if (valor == lista->verticalScrollBar()->maximum()) Application::Protect([this] { ProximaPagina(); });
  });
  // The keyboard needs its own trigger: the current row can reach the last one without the scroll
  // bar changing, for instance when all rows fit in the view. With 100 rows loaded, row 99 asks
  // for more.
  connect(lista, &QTableWidget::currentCellChanged, this, [this](int linha) {
    if (linha >= 0 && linha == lista->rowCount() - 1) Application::Protect([this] { ProximaPagina(); });
  });
  connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Application::Protect([this] { Escolhe(); }); });
  connect(lista, &QTableWidget::currentCellChanged, this, [this](int linha) {
    // The range check covers a row of -1, when no cell is current, and leaves the label empty.
    lbLimite->setText(linha >= 0 && linha < static_cast<int>(FClientes.size())
                          ? QString::fromStdString(Valor(FClientes[linha].Limite))
                          : QString());
  });

  lbLimite = new QLabel(this);
  lbLimite->setObjectName("lbLimite");
  bt_cadastrar = new QPushButton("F2 | Cadastrar Cliente", this);
  bt_cadastrar->setObjectName("bt_cadastrar");
  bt_cpf = new QPushButton("F3 | Usar somente CPF", this);
  bt_cpf->setObjectName("bt_cpf");
  for (QPushButton* b : {bt_cadastrar, bt_cpf}) {
    b->setMinimumHeight(40);
    // Enter in the field must not press one of these buttons, as it would with auto-default on.
    b->setAutoDefault(false);
    // Clicking a button leaves the focus where it was, which keypress handling relies on to tell
    // the list from the field.
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(bt_cadastrar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_cadastrarClick(); }); });
  connect(bt_cpf, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_cpfClick(); }); });
  lbEsc = new QLabel("ESC | FECHAR", this);
  lbEsc->setObjectName("lbEsc");

  auto* rodape = new QHBoxLayout;
  rodape->addWidget(new QLabel("Limite de Crédito:", this));
  rodape->addWidget(lbLimite);
  rodape->addStretch();
  rodape->addWidget(bt_cadastrar);
  rodape->addWidget(bt_cpf);
  rodape->addWidget(lbEsc);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addWidget(grupo);
  layout->addWidget(lista, 1);
  layout->addLayout(rodape);
  resize(1000, 600);

  ed_localizar->installEventFilter(this);
  lista->installEventFilter(this);
  // Each edit searches again from the first page. Rewriting the text with setText does not emit
  // textEdited, so the capitals do not start a second search.
  connect(ed_localizar, &QLineEdit::textEdited, this, [this](const QString& texto) {
    // The field takes capitals.
    const QString maiusculas = texto.toUpper();
    if (maiusculas != texto) {
      const int cursor = ed_localizar->cursorPosition();
      ed_localizar->setText(maiusculas);
      // setText moves the cursor to the end, so it is put back for edits in the middle of the
      // text.
      ed_localizar->setCursorPosition(cursor);
    }
    Application::Protect([this, maiusculas] { Pesquisa(maiusculas.toStdString()); });
  });
}

std::optional<TCliente> Tfrmxloc_cliente::Executar(QWidget* dono) {
  Tfrmxloc_cliente form(dono);
  // The dialog's result is not needed: FEscolhido is assigned only right before accept, so
  // cancelling returns nothing.
  ShowModal(form);
  return form.Escolhido();
}

void Tfrmxloc_cliente::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!parametro_pesquisa.empty()) {
    ed_localizar->setText(QString::fromStdString(AnsiUpperCase(parametro_pesquisa)));
    // setText does not emit textEdited, so a text handed in through parametro_pesquisa has to be
    // searched explicitly.
    Application::Protect([this] { Pesquisa(ed_localizar->text().toStdString()); });
    if (lista->rowCount() > 0) lista->selectRow(0);
    lista->setFocus();
  } else {
    ed_localizar->setFocus();
  }
}

// Every customer in which the text occurs in the name, the document or a
// telephone (without regard to accents), by name; customers of a city the
// city table does not know are listed too. The list is filled a page at a
// time, the next ones as it reaches its end.
void Tfrmxloc_cliente::Pesquisa(const std::string& texto) {
  lista->setRowCount(0);
  FClientes.clear();
  FProximaPagina = nullptr;
  // AcrescentaPagina reads the text from FTexto, also for later pages, so it is stored before the
  // first page is fetched.
  FTexto = texto;
  // A full page means there may be more. With 250 customers the pages bring 100, 100 and 50, and
  // the short one ends the paging. With exactly 100, one further page comes back empty and ends
  // it.
  if (AcrescentaPagina() == PAGINA_CLIENTES)
    FProximaPagina = [this] { return AcrescentaPagina() == PAGINA_CLIENTES; };
}

void Tfrmxloc_cliente::ProximaPagina() {
  // An empty FProximaPagina means the list is complete, so calls made at its end after that do
  // nothing.
  if (FProximaPagina && !FProximaPagina()) FProximaPagina = nullptr;
}

// Uses the number of customers already held as the offset of the next page and returns how many
// came, which tells the callers whether to go on.
int Tfrmxloc_cliente::AcrescentaPagina() {
  const std::vector<TCliente> pagina =
      LocalizaClientes(frmmodulo->Conexao_pdv, FTexto, static_cast<int>(FClientes.size()), PAGINA_CLIENTES);
  for (const TCliente& cliente : pagina) {
    // The customer and its row are added in step. Sorting or removing rows in the table alone
    // would make Escolhe and the credit limit label pick the wrong customer.
    FClientes.push_back(cliente);
    const int r = lista->rowCount();
    lista->insertRow(r);
    for (int c = 0; c < NCOLUNAS; ++c)
      lista->setItem(r, c, new QTableWidgetItem(QString::fromStdString(COLUNAS[c].Texto(cliente))));
  }
  return static_cast<int>(pagina.size());
}

void Tfrmxloc_cliente::Escolhe() {
  const int r = lista->currentRow();
  // A row of -1, when nothing is current, leaves the dialog open.
  if (r < 0 || r >= static_cast<int>(FClientes.size())) return;
  const TCliente& c = FClientes[r];
  // The same choice is left in two places: these shared variables and FEscolhido, which Executar
  // returns.
  resultado_pesquisa1 = IntToStr(c.Codigo);
  resultado_pesquisa2 = c.Nome;
  resultado_pesquisa3 = c.Endereco + "  " + c.Bairro;
  resultado_pesquisa4 = c.Cidade;
  resultado_pesquisa5 = c.UF;
  resultado_pesquisa6 = c.CPF;
  FEscolhido = c;
  accept();
}

void Tfrmxloc_cliente::bt_cadastrarClick() { Tfrm_cliente::Executar(this); }

// Closes with just a document, without looking up a customer. Despite the button's text, a CNPJ is
// accepted as well as a CPF.
void Tfrmxloc_cliente::bt_cpfClick() {
  const std::string documento = ed_localizar->text().toStdString();
  if (documento.empty()) {
    // An empty field still counts as a choice: the caller gets a blank customer, which differs
    // from the nothing returned on cancel.
    FEscolhido = TCliente();
    accept();
    return;
  }
  TVexoValidador& validador = frmmodulo->docValidador;
  validador.SetDocumento(DocumentoFormatado(documento));
  validador.TipoDocto = docCPF;
  // The document is tried as a CPF first and as a CNPJ only if that fails, so the type is switched
  // between the two calls to Validar.
  bool valido = validador.Validar();
  if (!valido) {
    validador.TipoDocto = docCNPJ;
    valido = validador.Validar();
  }
  if (!valido) {
    // A document that is not one never reaches the sale.
    KDialog("Documento inválido", "DoriReduru", tdtErro, false, 0);
    ed_localizar->clear();
    ed_localizar->setFocus();
    return;
  }
  FEscolhido = TCliente();
  FEscolhido->Nome = "Consumidor Final";
  // The text is kept as typed; the formatted version goes only to the validator.
  FEscolhido->CPF = documento;
  accept();
}

void Tfrmxloc_cliente::keyPressEvent(QKeyEvent* evento) {
  switch (evento->key()) {
    case Qt::Key_F2: Application::Protect([this] { bt_cadastrarClick(); }); return;
    case Qt::Key_F3: Application::Protect([this] { bt_cpfClick(); }); return;
    case Qt::Key_F5: ed_localizar->setFocus(); return;
    case Qt::Key_Escape:
      // Escape goes back one step at a time: from the list to the field, and from there out of the
      // dialog.
      if (focusWidget() == lista) {
        ed_localizar->setFocus();
      } else {
        // Cancelling empties the code and the name, so a choice left by an earlier search is not
        // taken for a new one.
        resultado_pesquisa1.clear();
        resultado_pesquisa2.clear();
        reject();
      }
      return;
  }
  QDialog::keyPressEvent(evento);
}

bool Tfrmxloc_cliente::eventFilter(QObject* objeto, QEvent* evento) {
  // The label follows what Escape will do: it goes back only while the list has the focus. Losing
  // the focus resets it as well.
  if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut)
    lbEsc->setText(evento->type() == QEvent::FocusIn && objeto == lista ? "ESC | VOLTAR" : "ESC | FECHAR");
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  auto* tecla = static_cast<QKeyEvent*>(evento);
  const int k = tecla->key();
  const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
  // Enter or Down in the field moves to the first result, and Enter in the list then chooses it.
  // With no results the key goes on to the field.
  if (objeto == ed_localizar && (enter || k == Qt::Key_Down) && lista->rowCount() > 0) {
    lista->selectRow(0);
    lista->setFocus();
    return true;
  }
  if (objeto == lista && enter) {
    Application::Protect([this] { Escolhe(); });
    return true;
  }
  if (k == Qt::Key_F2 || k == Qt::Key_F3 || k == Qt::Key_F5 || k == Qt::Key_Escape) {
    // These keys are handed straight to the dialog's handler and consumed, so they work the same
    // from the field and from the list, before either widget can act on them.
    keyPressEvent(tecla);
    return true;
  }
  return QDialog::eventFilter(objeto, evento);
}

// Both accept and reject end here, so the search text is used for one opening only and the next
// one starts blank unless it is set again.
void Tfrmxloc_cliente::done(int resultado) {
  parametro_pesquisa.clear();
  QDialog::done(resultado);
}
