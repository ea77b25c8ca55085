#include "app/Dialogos.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <iostream>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/JanelaFrente.h"
#include "app/LeituraRetaguarda.h"

namespace {

Dialogos::TRespondeMensagem respondeMensagem;
Dialogos::TConduzFormulario conduzFormulario;
bool modoTexto = false;

// The window that raised what is about to show: the modal one in front, else
// the active one; none before the first window.
QWidget* JanelaAtiva() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

QMessageBox::Icon IconeQt(TIconeMensagem icone) {
  switch (icone) {
    case TIconeMensagem::imErro: return QMessageBox::Critical;
    case TIconeMensagem::imAviso: return QMessageBox::Warning;
    case TIconeMensagem::imPergunta: return QMessageBox::Question;
    case TIconeMensagem::imInformacao: return QMessageBox::Information;
    case TIconeMensagem::imNenhum: break;
  }
  return QMessageBox::NoIcon;
}

// Holds back Escape and closing from a question only its buttons answer.
class TSoOsBotoes : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

QString TextoNaTela(const std::string& texto) {
  QString t = QString::fromStdString(texto);
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  return t;
}

TRespostaMensagem MessageBox(const std::string& texto, const std::string& titulo, TBotoesMensagem botoes,
                             TIconeMensagem icone) {
  const TMensagem mensagem{texto, titulo, botoes, icone};
  if (respondeMensagem) return respondeMensagem(mensagem);
  if (modoTexto) return Dialogos::Relatar(mensagem);
  QMessageBox box(IconeQt(icone), TextoNaTela(titulo), TextoNaTela(texto), QMessageBox::NoButton, JanelaAtiva());
  TSoOsBotoes soOsBotoes;
  if (botoes != TBotoesMensagem::bmOk) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText("&Sim");
    box.button(QMessageBox::No)->setText("&Não");
    box.setEscapeButton(QMessageBox::No);
    if (botoes == TBotoesMensagem::bmSimOuNao) box.installEventFilter(&soOsBotoes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  const int r = ShowModal(box);
  if (botoes == TBotoesMensagem::bmOk) return TRespostaMensagem::rmOk;
  return r == QMessageBox::Yes ? TRespostaMensagem::rmSim : TRespostaMensagem::rmNao;
}

void ShowMessage(const std::string& texto) { MessageBox(texto, Application::Title()); }

namespace {

// The driver takes the form once it is the one the operator would face: a
// form that opens another modal form while it shows waits for that one to
// close first, and one reading the back office as it shows waits for what
// it read.
void ConduzQuandoAtivo(QDialog& form, const Dialogos::TConduzFormulario& conduz) {
  QTimer::singleShot(0, &form, [&form, conduz] {
    if (QApplication::activeModalWidget() != &form || LendoNaRetaguarda()) {
      ConduzQuandoAtivo(form, conduz);
      return;
    }
    conduz(form);
    if (form.isVisible()) form.done(QDialog::Rejected);
  });
}

}  // namespace

int ShowModal(QDialog& form) {
  // Over the window that raised it, which may itself be kept above the
  // others (the login), and with the keyboard; which gets the keyboard back
  // at the end (without a window manager nobody else would give it back).
  const QPointer<QWidget> anterior = JanelaAtiva();
  if (!form.parentWidget() && anterior && anterior != &form) form.setParent(anterior, form.windowFlags());
  form.setWindowFlag(Qt::WindowStaysOnTopHint);
  const TJanelaFrente frente(TTipoFrente::tfMensagem);
  struct TDevolveTeclado {
    const QPointer<QWidget>& janela;
    ~TDevolveTeclado() {
      if (janela && janela->isVisible()) janela->activateWindow();
    }
  } devolve{anterior};
  if (conduzFormulario) ConduzQuandoAtivo(form, conduzFormulario);
  return form.exec();
}

void Dialogos::DefinirModoTexto(bool ativo) { modoTexto = ativo; }
bool Dialogos::ModoTexto() { return modoTexto; }

// Nobody is at a screen: the message goes where the one who ran the
// command reads it, and to the log (when it can be written).
TRespostaMensagem Dialogos::Relatar(const TMensagem& mensagem) {
  const std::string texto = TextoNaTela(mensagem.Texto).toStdString();
  std::cerr << (mensagem.Titulo.empty() ? "" : mensagem.Titulo + ": ") << texto << std::endl;
  try {
    LogPDV(mensagem.Titulo + ": " + texto);
  } catch (const std::exception&) {
  }
  if (mensagem.Icone == TIconeMensagem::imErro) Application::SetExitCode(1);
  return mensagem.Botoes == TBotoesMensagem::bmOk ? TRespostaMensagem::rmOk : TRespostaMensagem::rmNao;
}

void Dialogos::DefinirRespondedores(TRespondeMensagem mensagens, TConduzFormulario formularios) {
  respondeMensagem = std::move(mensagens);
  conduzFormulario = std::move(formularios);
}
