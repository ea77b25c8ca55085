/*
 * Two small modal dialogs, one asking for a vehicle's plate, odometer and driver, the other for an
 * e-mail address, built from the same helpers for title, field and button. Each static Executar
 * creates its form on the stack, runs it through ShowModal and turns any end but Accepted into
 * nullopt. The vehicle is copied from the fields when it is stored, while the address is read from
 * the field after the dialog closes.
 */
#include "backoffice/placa.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Dialogos.h"
#include "app/Estado.h"

void Maiusculas(QLineEdit* campo) {
  // textEdited comes from the user's edits only, so the setText below does not call this handler
  // again.
  QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString& texto) {
    if (texto == texto.toUpper()) return;
    // setText sends the cursor to the end; the position is put back so that typing in the middle
    // of the text goes on where it was.
    const int cursor = campo->cursorPosition();
    campo->setText(texto.toUpper());
    campo->setCursorPosition(cursor);
  });
}

namespace {

QLabel* Titulo(QWidget* dono, const char* texto) {
  auto* t = new QLabel(texto, dono);
  t->setStyleSheet("background: #1f3b5a; color: white; font-size: 14pt; font-weight: bold; padding: 6px;");
  return t;
}

QLineEdit* Campo(QWidget* dono, const char* nome) {
  auto* e = new QLineEdit(dono);
  e->setObjectName(nome);
  Maiusculas(e);
  return e;
}

QPushButton* Botao(QWidget* dono, const char* texto, const char* nome) {
  auto* b = new QPushButton(texto, dono);
  b->setObjectName(nome);
  b->setMinimumHeight(36);
  // In a QDialog a push button is auto-default, and Enter in a field would click one; switched
  // off, Enter neither stores nor cancels.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

Tfrm_placa::Tfrm_placa(QWidget* dono) : QDialog(dono) {
  setObjectName("frm_placa");
  setWindowTitle("Informações Extras");
  ed_placa = Campo(this, "ed_placa");
  ed_km = Campo(this, "ed_km");
  ed_motorista = Campo(this, "ed_motorista");
  bt_gravar = Botao(this, "F2 | Gravar", "bt_gravar");
  bt_cancelar = Botao(this, "ESC | Cancelar", "bt_cancelar");
  connect(bt_gravar, &QPushButton::clicked, this, [this] { bt_gravarClick(); });
  connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
  auto* campos = new QFormLayout;
  campos->addRow("Placa:", ed_placa);
  campos->addRow("Km:", ed_km);
  campos->addRow("Motorista:", ed_motorista);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(bt_gravar);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Titulo(this, "Informações Extras"));
  layout->addLayout(campos);
  layout->addLayout(botoes);
  setMinimumWidth(400);
}

std::optional<TVeiculo> Tfrm_placa::Executar(QWidget* dono) {
  Tfrm_placa form(dono);
  if (ShowModal(form) != QDialog::Accepted) return std::nullopt;
  return form.Veiculo();
}

void Tfrm_placa::bt_gravarClick() {
  // FVeiculo must be filled before accept, since Executar returns it once the dialog is accepted.
  // Nothing is checked: a field left blank goes out as an empty string.
  FVeiculo = {ed_placa->text().toStdString(), ed_km->text().toStdString(), ed_motorista->text().toStdString()};
  accept();
}

// The keys the buttons carry in their captions.
void Tfrm_placa::keyPressEvent(QKeyEvent* evento) {
  if (evento->key() == Qt::Key_F2) {
    bt_gravarClick();
    return;
  }
  QDialog::keyPressEvent(evento);
}

Tfrm_email::Tfrm_email(QWidget* dono) : QDialog(dono) {
  setObjectName("frm_email");
  setWindowTitle("E-MAIL PARA ENVIO");
  ed_email = Campo(this, "ed_email");
  bt_enviar = Botao(this, "Enviar", "bt_enviar");
  bt_cancelar = Botao(this, "Cancelar", "bt_cancelar");
  connect(bt_enviar, &QPushButton::clicked, this, &QDialog::accept);
  connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
  auto* campos = new QFormLayout;
  campos->addRow("E-Mail:", ed_email);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(bt_enviar);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Titulo(this, "E-MAIL PARA ENVIO"));
  layout->addLayout(campos);
  layout->addLayout(botoes);
  setMinimumWidth(460);
}

std::optional<std::string> Tfrm_email::Executar(QWidget* dono) {
  Tfrm_email form(dono);
  if (ShowModal(form) != QDialog::Accepted) return std::nullopt;
  // Sending with a blank field gives an empty string, which the caller must tell from the nullopt
  // of a cancel.
  return form.ed_email->text().toStdString();
}
