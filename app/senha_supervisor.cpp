/*
 * Asks for a supervisor's password in a frameless modal dialog and hands back the code of whoever
 * it belongs to. Autoriza runs one form from start to end: FormShow clears the previous result,
 * the event filter on the password field passes its key presses to ed_senhaKeyPress, and that
 * stores the outcome in FSupervisor before closing. The filter also holds the focus in the field;
 * the flag bSair_campo, declared outside this class, tells it when leaving is intended.
 */
#include "app/senha_supervisor.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/TecladoNumerico.h"
#include "app/UDialog.h"
#include "app/funcoes.h"

TfrmSenha_Supervisor::TfrmSenha_Supervisor(QWidget* owner) : QDialog(owner) {
  setObjectName("frmSenha_Supervisor");
  setWindowTitle("Supervisor");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

  auto* cabecalho = new QLabel("Autorização Supervisor", this);
  cabecalho->setAlignment(Qt::AlignCenter);
  cabecalho->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");
  ed_senha = new QLineEdit(this);
  ed_senha->setObjectName("ed_senha");
  ed_senha->setEchoMode(QLineEdit::Password);
  ed_senha->setContextMenuPolicy(Qt::NoContextMenu);
  ed_senha->installEventFilter(this);
  teclado = new TTecladoNumerico(this);
  teclado->setObjectName("teclado");

  auto* campos = new QVBoxLayout;
  campos->addWidget(new QLabel("SENHA SUPERVISOR:", this));
  campos->addWidget(ed_senha);
  campos->addWidget(new QLabel("Digite a senha de supervisor", this));
  campos->addWidget(new QLabel("em seguida pressione a tecla [ENTER]", this));
  campos->addStretch();
  auto* corpo = new QHBoxLayout;
  corpo->addLayout(campos);
  corpo->addWidget(teclado);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(cabecalho);
  layout->addLayout(corpo);
}

std::optional<int> TfrmSenha_Supervisor::Autoriza(QWidget* owner) {
  TfrmSenha_Supervisor form(owner);
  ShowModal(form);
  return form.FSupervisor;
}

void TfrmSenha_Supervisor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmSenha_Supervisor::FormShow() {
  FSupervisor.reset();
  // Qt shows the children before it delivers the show event, so isVisible tells here whether the
  // keypad still takes up room. Once hidden it stays hidden on later shows, so its width is taken
  // off only once.
  if (!frmmodulo->Ajustes.Touch && teclado->isVisible()) {
    const int largura = teclado->width();
    teclado->hide();
    resize(width() - largura, height());
  }
  ed_senha->setFocus();
}

bool TfrmSenha_Supervisor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ed_senha) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) bSair_campo = false;
  // Leaving the field for another control of the form brings the focus back.
  if (event->type() == QEvent::FocusOut && !bSair_campo) {
    const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
    // Switching windows or opening a popup is left alone. The focus goes back through a zero timer
    // because the change being delivered is not finished yet.
    if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
      QTimer::singleShot(0, ed_senha, [this] { ed_senha->setFocus(); });
  }
  if (event->type() == QEvent::KeyPress) {
    bool tomada = false;
    Application::Protect([&] { tomada = ed_senhaKeyPress(static_cast<QKeyEvent*>(event)); });
    return tomada;
  }
  return QDialog::eventFilter(watched, event);
}

bool TfrmSenha_Supervisor::ed_senhaKeyPress(QKeyEvent* key) {
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    FSupervisor = SupervisorDaSenha(ed_senha->text().toStdString());
    // Tests that there is a code, not its value: Supervisor() gives 0 when nobody authorised, so
    // Autorizou() is the one to ask.
    if (FSupervisor) {
      accept();
    } else {
      KDialog("Acesso não autorizado", "DoriReduru", tdtErro, false, 0);
      bSair_campo = true;
      reject();
    }
    return true;
  }
  // Taken here rather than left to QDialog, so that the flag is set before the form closes.
  // FSupervisor is still empty from FormShow.
  if (key->key() == Qt::Key_Escape) {
    bSair_campo = true;
    reject();
    return true;
  }
  return false;
}
