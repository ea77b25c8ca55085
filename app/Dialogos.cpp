#include "app/Dialogos.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <iostream>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/JanelaFrente.h"
#include "app/LeituraRetaguarda.h"

namespace {

Dialogos::TRespondeMensagem respondeMensagem;
Dialogos::TConduzFormulario conduzFormulario;
Dialogos::TObservaAviso observaAviso;
std::function<void()> antesDeMostrar;
bool modoTexto = false;

void AntesDeMostrar() {
  if (antesDeMostrar) antesDeMostrar();
}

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
  AntesDeMostrar();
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
  AntesDeMostrar();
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

namespace {

// Gives the keyboard back to the window that had it when the notice showed.
class TDevolveTeclado : public QObject {
public:
  explicit TDevolveTeclado(QWidget& aviso) : QObject(&aviso) { aviso.installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      FFrente = QApplication::activeWindow();
    } else if (event->type() == QEvent::WindowActivate && FFrente && FFrente != watched && FFrente->isVisible()) {
      FFrente->activateWindow();
    }
    return false;
  }

private:
  QPointer<QWidget> FFrente;
};

// The notices on the screen: a strip at the top of the window in front,
// never active, never given the keyboard, gone by itself after a while.
class TQuadroAvisos : public QLabel {
public:
  TQuadroAvisos() : QLabel(nullptr, Qt::ToolTip | Qt::WindowStaysOnTopHint) {
    setObjectName("QuadroAvisos");
    AvisoSemTeclado(*this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setStyleSheet("QLabel { background: #fff4c2; color: #202020; border: 2px solid #806000; padding: 10px;"
                  " font-size: 12pt; }");
    FPrazo.setSingleShot(true);
    FPrazo.setInterval(DURACAO_MS);
    connect(&FPrazo, &QTimer::timeout, this, &QWidget::close);
  }

  // The notice joins the ones still shown (the last few), and the strip
  // stays its whole time from now.
  void Acrescenta(const QString& aviso, QWidget* sobre) {
    FAvisos.append(aviso);
    while (FAvisos.size() > MAXIMO) FAvisos.removeFirst();
    setText(FAvisos.join("\n\n"));
    // At the top of the screen the window in front is on, clear of the
    // sale screen's fields and keys.
    QScreen* tela = sobre && sobre->screen() ? sobre->screen() : QApplication::primaryScreen();
    const QRect area = tela->availableGeometry();
    const int largura = std::min(area.width() - 40, 760);
    ensurePolished();
    setFixedSize(largura, heightForWidth(largura));
    move(area.left() + (area.width() - width()) / 2, area.top() + 20);
    show();
    raise();
    FPrazo.start();
  }

private:
  static constexpr int DURACAO_MS = 12000;
  static constexpr int MAXIMO = 2;
  QStringList FAvisos;
  QTimer FPrazo;
};

QPointer<TQuadroAvisos> quadroAvisos;

}  // namespace

void AvisoSemTeclado(QWidget& aviso) {
  aviso.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  aviso.setAttribute(Qt::WA_ShowWithoutActivating);
  new TDevolveTeclado(aviso);
}

void Notifica(const std::string& texto, const std::string& titulo) {
  const TMensagem aviso{texto, titulo, TBotoesMensagem::bmOk, TIconeMensagem::imInformacao};
  if (observaAviso) {
    observaAviso(aviso);
    return;
  }
  // A test that answers for the operator has no screen to show it on.
  if (respondeMensagem || conduzFormulario) return;
  if (modoTexto) {
    Dialogos::Relatar(aviso);
    return;
  }
  if (!quadroAvisos) quadroAvisos = new TQuadroAvisos;
  quadroAvisos->Acrescenta(TextoNaTela(texto), JanelaAtiva());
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

void Dialogos::DefinirRespondedores(TRespondeMensagem mensagens, TConduzFormulario formularios, TObservaAviso avisos) {
  respondeMensagem = std::move(mensagens);
  conduzFormulario = std::move(formularios);
  observaAviso = std::move(avisos);
}

void Dialogos::DefinirAntesDeMostrar(std::function<void()> antes) { antesDeMostrar = std::move(antes); }

bool Dialogos::AntesDeMostrarDefinido() { return bool(antesDeMostrar); }
