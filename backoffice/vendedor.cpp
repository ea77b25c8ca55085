/*
 * Asks for the seller of a sale in a small modal dialog. Enter in the field runs ed_vendedorEnter,
 * which looks the text up through LocalizarVendedor and, when several sellers match, hands over to
 * TfrmVendedorConsulta. FEditado and FAchado record whether the text shown still belongs to the
 * seller found, and the confirm button accepts only in that state. The row itself travels in
 * frmmodulo->query, shared with the search dialog, so Executar has to read it before the form's
 * destructor closes that query.
 */
#include "backoffice/vendedor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "backoffice/vendedor_consulta.h"

TfrmVendedor::TfrmVendedor(QWidget* dono) : QDialog(dono) {
  setObjectName("frmVendedor");
  setWindowTitle("Identificar Vendedor");
  auto* titulo = new QLabel("Identificar Vendedor", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 14pt; font-weight: bold; padding: 6px;");
  ed_vendedor = new QLineEdit(this);
  ed_vendedor->setObjectName("ed_vendedor");
  ed_vendedor->setStyleSheet("font-size: 14pt;");
  bt_confirmar = new QPushButton("Confirmar", this);
  bt_confirmar->setObjectName("bt_confirmar");
  bt_cancelar = new QPushButton("ESC Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  for (QPushButton* b : {bt_confirmar, bt_cancelar}) {
    b->setMinimumHeight(40);
    b->setAutoDefault(true);
    b->installEventFilter(this);
  }
  ed_vendedor->installEventFilter(this);
  // textEdited fires for typing but not for setText, so writing the found name into the field
  // keeps FAchado, while one typed key drops it and forces a new lookup.
  connect(ed_vendedor, &QLineEdit::textEdited, this, [this] {
    FEditado = true;
    FAchado = false;
  });
  connect(bt_confirmar, &QPushButton::clicked, this, [this] { bt_confirmarClick(); });
  connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(bt_confirmar);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addWidget(new QLabel("Vendedor (Código/Nome):", this));
  layout->addWidget(ed_vendedor);
  layout->addLayout(botoes);
  setMinimumWidth(420);
}

// The caller has read the seller by now.
TfrmVendedor::~TfrmVendedor() {
  if (frmmodulo) frmmodulo->query.Close();
}

std::optional<TVendedor> TfrmVendedor::Executar(QWidget* dono) {
  TfrmVendedor form(dono);
  if (ShowModal(form) != QDialog::Accepted) return std::nullopt;
  const TQuery& q = frmmodulo->query;
  // The result is built before form goes out of scope and its destructor closes the query. Codigo
  // loses leading zeros here: "000012" becomes 12, and a code that is not a number becomes 0.
  return TVendedor{StrToIntDef(Trim(q.FieldByName("CODIGO").AsString()), 0), q.FieldByName("NOME").AsString()};
}

void TfrmVendedor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // QDialog::showEvent may place the dialog itself, so the fixed position is set after it.
  move(18, 119);
  ed_vendedor->setFocus();
}

void TfrmVendedor::Aviso(const std::string& texto) {
  Imprime_display(texto, Qt::red);
  // With this as context, the timer is dropped if the form is destroyed within the 1500 ms.
  QTimer::singleShot(1500, this, [] { Imprime_display_anterior(); });
}

int TfrmVendedor::LocalizarVendedor(const std::string& texto) {
  const std::vector<TVendedorLista> achados = BuscaVendedores(texto);
  // With no match or several, the query, the field and both flags stay untouched.
  if (achados.size() != 1) return achados.empty() ? 0 : 2;
  // The general query holds the one seller found.
  TQuery& q = frmmodulo->query;
  q.SetSQL("select * from VENDEDORES where CODIGO = :codigo");
  q.ParamByName("codigo").SetString(achados[0].Codigo);
  q.Open();
  ed_vendedor->setText(QString::fromStdString(achados[0].Nome));
  FEditado = false;
  FAchado = true;
  return 1;
}

void TfrmVendedor::ed_vendedorEnter() {
  const std::string texto = ed_vendedor->text().toStdString();
  if (texto.empty()) {
    Aviso("Informe o Vendedor!");
    ed_vendedor->setFocus();
    return;
  }
  // A second Enter on a seller already found must not search again, because the field now holds
  // the name. If code 7 is JOSE and there is also a JOSE CARLOS, searching "JOSE" would give two
  // matches and open the search dialog.
  if (!FEditado && FAchado) {
    bt_confirmar->setFocus();
    return;
  }
  // A result of 2 has no case and falls out of the switch to the search dialog below.
  switch (LocalizarVendedor(texto)) {
    case 0:
      Aviso("Vendedor não encontrado!");
      ed_vendedor->clear();
      ed_vendedor->setFocus();
      return;
    case 1: bt_confirmar->setFocus(); return;
  }
  if (TfrmVendedorConsulta::Executar(AnsiUpperCase(texto), this)) {
    bContinua = true;
    // The search dialog leaves the query on the chosen row. Looking up its code, rather than a
    // name several sellers share, lets LocalizarVendedor settle on one and set the flags that
    // bt_confirmarClick checks.
    ed_vendedor->setText(QString::fromStdString(Trim(frmmodulo->query.FieldByName("CODIGO").AsString())));
    LocalizarVendedor(ed_vendedor->text().toStdString());
    bt_confirmar->setFocus();
  } else {
    bContinua = false;
  }
}

// Only a seller that was found is confirmed.
void TfrmVendedor::bt_confirmarClick() {
  if (!FAchado || FEditado) {
    Aviso("Informe o Vendedor!");
    ed_vendedor->setFocus();
    return;
  }
  bContinua = true;
  accept();
}

void TfrmVendedor::bt_cancelarClick() {
  bContinua = false;
  reject();
}

void TfrmVendedor::keyPressEvent(QKeyEvent* evento) {
  if (evento->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(evento);
}

bool TfrmVendedor::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::FocusIn) {
    if (objeto == ed_vendedor) Imprime_display("Informe o vendedor (Codigo/Nome)", Qt::white);
    if (objeto == bt_confirmar) Imprime_display("ENTER para confirmar o vendedor", Qt::white);
    if (objeto == bt_cancelar) Imprime_display("ENTER para cancelar o vendedor", Qt::white);
  }
  if (objeto == ed_vendedor && evento->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(evento)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      Application::Protect([this] { ed_vendedorEnter(); });
      // Enter is consumed here so that it does not go on to the dialog and press an auto-default
      // button.
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}
