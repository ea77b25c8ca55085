/*
 * Asks for a consumer's document, name and address, and holds them only once the document passes
 * the data module's validator. Showing the form lifts the input block and empties the held
 * consumer. The fields' keys then go through the event filter, where Enter carries the focus from
 * field to field towards OK. The OK click masks the digits, validates them and fills FConsumidor
 * before it accepts.
 */
#include "app/identifica.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"

std::string FormataDocumento(const std::string& digitos, const std::string& mascara) {
  std::string r;
  size_t d = 0;
  for (char c : mascara) {
    // Only a "9" takes a digit; any other mask character is copied. "1234" in "999.999.999-99"
    // gives "123.4__.___-__", and digits beyond the last "9" are dropped.
    if (c == '9')
      r += d < digitos.size() ? digitos[d++] : '_';
    else
      r += c;
  }
  return r;
}

std::string DocumentoFormatado(const std::string& digitos) {
  // Up to 11 digits take the CPF mask, so "12345678901" becomes "123.456.789-01"; 12 or more take
  // the CNPJ mask.
  return FormataDocumento(digitos, LengthNativeString(digitos) <= 11 ? "999.999.999-99" : "99.999.999/9999-99");
}

TfrmIdentifica::TfrmIdentifica(QWidget* owner) : QDialog(owner) {
  setObjectName("frmIdentifica");
  setWindowTitle("Identificação do Consumidor");
  ed_cpf = new QLineEdit(this);
  ed_cpf->setObjectName("ed_cpf");
  ed_nome = new QLineEdit(this);
  ed_nome->setObjectName("ed_nome");
  ed_endereco = new QLineEdit(this);
  ed_endereco->setObjectName("ed_endereco");
  bt_ok = new QPushButton("&Ok", this);
  bt_ok->setObjectName("bt_ok");
  bt_cancelar = new QPushButton("&Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  // An auto-default button of a QDialog answers an Enter typed in a field; here Enter moves the
  // focus instead.
  for (QPushButton* b : {bt_ok, bt_cancelar}) b->setAutoDefault(false);
  connect(bt_ok, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_okClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
  // eventFilter counts on these three being the only watched objects: a key from neither of the
  // first two is taken as the address's.
  for (QLineEdit* e : {ed_cpf, ed_nome, ed_endereco}) e->installEventFilter(this);

  auto* campos = new QFormLayout;
  campos->addRow("CPF/CNPJ:", ed_cpf);
  campos->addRow("Nome:", ed_nome);
  campos->addRow("Endereço:", ed_endereco);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(bt_ok);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(campos);
  layout->addLayout(botoes);
  setMinimumWidth(460);
}

void TfrmIdentifica::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmIdentifica::FormShow() {
  if (xBlockInput) xBlockInput(false);
  // Dropped at each show, so a cancelled dialog leaves an empty consumer and not the previous one.
  // The fields' texts are not touched here.
  FConsumidor = {};
  ed_cpf->setFocus();
}

bool TfrmIdentifica::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the document or the name empty goes to the OK button.
  if (event->type() == QEvent::FocusOut && (watched == ed_cpf || watched == ed_nome) &&
      static_cast<QLineEdit*>(watched)->text().isEmpty() &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    bt_ok->setFocus();
  // A focus change is not consumed and goes on to QDialog. For keys, true from a handler keeps the
  // key from the field and false lets the field act on it.
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == ed_cpf) return ed_cpfKeyPress(key);
  if (watched == ed_nome) return ed_nomeKeyPress(key);
  return ed_enderecoKeyPress(key);
}

bool TfrmIdentifica::ed_cpfKeyPress(QKeyEvent* key) {
  switch (key->key()) {
    // Keys that type no character keep their work: deleting, moving on.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    case Qt::Key_Escape:
      reject();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ed_cpf->text().isEmpty())
        bt_ok->setFocus();
      else
        ed_nome->setFocus();
      return true;
  }
  const QString texto = key->text();
  // A key without text, such as an arrow, passes; one whose text starts with anything but a digit
  // is swallowed.
  return !texto.isEmpty() && !texto[0].isDigit();
}

bool TfrmIdentifica::ed_nomeKeyPress(QKeyEvent* key) {
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (ed_nome->text().isEmpty())
    bt_ok->setFocus();
  else
    ed_endereco->setFocus();
  return true;
}

bool TfrmIdentifica::ed_enderecoKeyPress(QKeyEvent* key) {
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  bt_ok->setFocus();
  return true;
}

void TfrmIdentifica::bt_okClick() {
  const std::string digitos = ed_cpf->text().toStdString();
  // Without a document the form accepts with FConsumidor still empty, even when a name or address
  // was typed.
  if (digitos.empty()) {
    accept();
    return;
  }
  const std::string documento = DocumentoFormatado(digitos);
  TVexoValidador& validador = frmmodulo->docValidador;
  validador.SetDocumento(documento);
  validador.TipoDocto = docCPF;
  // CPF is tried first, CNPJ only when that fails. The validator is the data module's own object,
  // so document and type are set before it is asked.
  bool valido = validador.Validar();
  if (!valido) {
    validador.TipoDocto = docCNPJ;
    valido = validador.Validar();
  }
  if (!valido) {
    MessageBox("Documento inválido!", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    ed_cpf->setFocus();
    return;
  }
  FConsumidor = {documento, ed_nome->text().toStdString(), ed_endereco->text().toStdString()};
  accept();
}

void TfrmIdentifica::bt_cancelarClick() { reject(); }

// The sale screen blocks input again while its step goes on.
void TfrmIdentifica::done(int result) {
  // accept and reject both end in done, so OK, Cancel and Escape all restore the block that
  // FormShow lifted.
  if (xBlockInput) xBlockInput(true);
  QDialog::done(result);
}
