#include "app/senha.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/funcoes.h"

bool Tfrmsenha::Entra(QWidget* dono, const std::string& funcao) {
  sFuncao_Senha = funcao;
  const bool logado = busuario_autenticado;
  busuario_autenticado = false;
  Tfrmsenha senha(dono);
  ShowModal(senha);
  if (busuario_autenticado) return true;
  busuario_autenticado = logado;
  return false;
}

Tfrmsenha::Tfrmsenha(QWidget* owner) : QDialog(owner) {
  setObjectName("frmsenha");
  setWindowTitle("Quorsys - Frente de Caixa");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

  lbBanner = new QLabel("QUORSYS - Frente de Caixa", this);
  lbBanner->setObjectName("lbBanner");
  lbBanner->setAlignment(Qt::AlignCenter);
  lbBanner->setStyleSheet("background: #1f3b5a; color: white; font-size: 18pt; font-weight: bold; padding: 10px;");
  ed_codigo = new QLineEdit(this);
  ed_codigo->setObjectName("ed_codigo");
  ed_senha = new QLineEdit(this);
  ed_senha->setObjectName("ed_senha");
  ed_senha->setEchoMode(QLineEdit::Password);
  // What is typed in the user field becomes upper case.
  connect(ed_codigo, &QLineEdit::textEdited, this, [this](const QString& texto) {
    const int cursor = ed_codigo->cursorPosition();
    ed_codigo->setText(texto.toUpper());
    ed_codigo->setCursorPosition(cursor);
  });
  ed_codigo->installEventFilter(this);
  ed_senha->installEventFilter(this);

  tmrFoco = new QTimer(this);
  tmrFoco->setObjectName("tmrFoco");
  tmrFoco->setInterval(1000);
  connect(tmrFoco, &QTimer::timeout, this, &Tfrmsenha::tmrFocoTimer);

  Campos = new QVBoxLayout;
  Campos->addWidget(new QLabel("USUÁRIO:", this));
  Campos->addWidget(ed_codigo);
  Campos->addWidget(new QLabel("SENHA:", this));
  Campos->addWidget(ed_senha);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbBanner);
  layout->addLayout(Campos);
  setMinimumWidth(420);
}

void Tfrmsenha::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void Tfrmsenha::FormShow() {
  if (!FFrente) FFrente = std::make_unique<TJanelaFrente>(TTipoFrente::tfLogin);
  // Centred on the screen: the main window may still be growing to it.
  if (const QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
  ed_codigo->setFocus();
  raise();
  activateWindow();
  tmrFoco->start();
}

// A window shown over the login (its refusal, a warning) blocks it: the
// login cannot take the focus then. Nor does it take it from a window of
// another instance of the till; another instance's login replaces it.
void Tfrmsenha::tmrFocoTimer() {
  const QWidget* modal = QApplication::activeModalWidget();
  if (!isVisible() || !isEnabled() || (modal && modal != this)) return;
  switch (OutraInstanciaNaFrente()) {
    case TOutraFrente::ofLogin:
      try {
        LogPDV("Login fechado: outra instância do caixa mostrou o seu login.");
      } catch (const std::exception&) {
      }
      reject();
      return;
    case TOutraFrente::ofMensagem: return;
    case TOutraFrente::ofNenhuma: break;
  }
  raise();
  activateWindow();
}

bool Tfrmsenha::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  bool tomada = false;
  Application::Protect([&] { tomada = watched == ed_codigo ? ed_codigoKeyPress(key) : ed_senhaKeyPress(key); });
  return tomada;
}

bool Tfrmsenha::ed_codigoKeyPress(QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!ed_codigo->text().isEmpty()) ed_senha->setFocus();
      return true;
    case Qt::Key_Escape:
      reject();
      return true;
    // Keys that type no character keep their work: deleting, moving on.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
  }
  // Digits, letters, the blank and the bell pass; other characters do not.
  const QString texto = key->text();
  if (texto.isEmpty()) return false;
  const QChar c = texto[0];
  return !(c.isDigit() || c.isLetter() || c == ' ' || c == QChar(7));
}

bool Tfrmsenha::ed_senhaKeyPress(QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ed_codigo->text().isEmpty() || ed_senha->text().isEmpty()) return true;
      if (Executa_Login(ed_codigo->text().toStdString(), ed_senha->text().toStdString(), sFuncao_Senha)) {
        busuario_autenticado = true;
        tmrFoco->stop();
        accept();
      } else {
        MessageBox("Acesso não autorizado!", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
        busuario_autenticado = false;
        // The refused password is not kept: the operator types it again.
        ed_senha->clear();
        ed_senha->setFocus();
      }
      return true;
    case Qt::Key_Escape:
      tmrFoco->stop();
      reject();
      return true;
  }
  return false;
}

void Tfrmsenha::done(int result) {
  tmrFoco->stop();
  FFrente.reset();
  QDialog::done(result);
}
