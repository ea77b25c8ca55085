#include "sale/BloqueioEntrada.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace {

struct TTeclaRetida {
  QPointer<QWidget> Janela;
  std::unique_ptr<QKeyEvent> Tecla;
};

// Holds back the keyboard and the mouse from the windows that were open
// when the block began; a window opened since (a question, a message) takes
// them, so that nobody waits on a message nobody can answer. The keys held
// wait in a queue for the till to be free.
class TEntradaRetida : public QObject {
public:
  explicit TEntradaRetida(QObject* dono) : QObject(dono) {}

  bool Bloqueada = false;
  int Trabalhos = 0;

  void Bloqueia(bool bloquear) {
    if (bloquear && !Bloqueada) {
      FJanelas.clear();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) FJanelas.emplace_back(w);
    }
    Bloqueada = bloquear;
    if (Livre()) ReproduzDepois();
  }

  // Outside the event being handled now: the keys come after it, as they
  // came after it when typed.
  void ReproduzDepois() {
    if (!FTeclas.empty()) QMetaObject::invokeMethod(this, [this] { Reproduz(); }, Qt::QueuedConnection);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease: return Retem(watched, static_cast<QKeyEvent*>(event));
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel: return Bloqueada && Retida(JanelaDe(watched));
      case QEvent::WindowActivate:
        // Back from a question shown over it: its keys go on.
        if (Aguardando(qobject_cast<QWidget*>(watched))) ReproduzDepois();
        return false;
      default: return false;
    }
  }

private:
  bool Livre() const { return !Bloqueada && Trabalhos == 0; }

  // Events of no window (the application, a shortcut map) follow the
  // window in front.
  static QWidget* JanelaDe(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget ? widget->window() : QApplication::activeWindow();
  }

  bool Retida(const QWidget* janela) const {
    return janela && std::any_of(FJanelas.begin(), FJanelas.end(), [&](const QPointer<QWidget>& w) { return w == janela; });
  }

  bool Aguardando(const QWidget* janela) const {
    return janela && std::any_of(FTeclas.begin(), FTeclas.end(), [&](const TTeclaRetida& t) { return t.Janela == janela; });
  }

  // A key of a held window waits; so does one typed for a window whose
  // earlier keys still wait, behind them. Keys reach the window's widgets
  // (the window itself hands them on), where the focus is known.
  bool Retem(QObject* watched, QKeyEvent* tecla) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || tecla == FEntregando || tecla == FVerificacao) return false;
    // The check for a command that comes first with the key acted on (it
    // goes from the focus up to the window).
    if (FSobreposicao && tecla->type() == QEvent::ShortcutOverride) {
      FSobreposicao = false;
      FVerificacao = tecla;
      return false;
    }
    QWidget* janela = widget->window();
    const bool retem = (Bloqueada && Retida(janela)) || (Trabalhos == 0 && Aguardando(janela));
    if (!retem) return false;
    if (tecla->type() == QEvent::ShortcutOverride) {
      // Claimed, so that no command runs now: the key itself follows and
      // waits, and its command runs when the key is acted on.
      tecla->accept();
      return true;
    }
    FTeclas.push_back({janela, std::make_unique<QKeyEvent>(tecla->type(), tecla->key(), tecla->modifiers(),
                                                           tecla->nativeScanCode(), tecla->nativeVirtualKey(),
                                                           tecla->nativeModifiers(), tecla->text(),
                                                           tecla->isAutoRepeat(), tecla->count())});
    return true;
  }

  // The keys held, in order, each to what has the focus when its turn
  // comes; a key that sets the till working leaves the next ones for the
  // end of that work. A window under a question waits for it to close; a
  // window closed takes its keys with it.
  void Reproduz() {
    if (FReproduzindo) return;
    FReproduzindo = true;
    while (Livre() && !FTeclas.empty()) {
      QPointer<QWidget> janela = FTeclas.front().Janela;
      if (!janela) {
        FTeclas.pop_front();
        continue;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal != janela) break;
      const std::unique_ptr<QKeyEvent> tecla = std::move(FTeclas.front().Tecla);
      FTeclas.pop_front();
      QWidget* foco = QApplication::focusWidget();
      if (!foco || foco->window() != janela) foco = janela->focusWidget() ? janela->focusWidget() : janela.data();
      FEntregando = tecla.get();
      FSobreposicao = tecla->type() == QEvent::KeyPress;
      QCoreApplication::sendEvent(foco, tecla.get());
      FEntregando = FVerificacao = nullptr;
      FSobreposicao = false;
      // What the key set going (a field selecting its text as it takes the
      // focus) comes before the next key, as it would between two typed.
      QCoreApplication::sendPostedEvents();
    }
    FReproduzindo = false;
  }

  std::vector<QPointer<QWidget>> FJanelas;
  std::deque<TTeclaRetida> FTeclas;
  // The key being acted on passes, and so does the check for a command
  // that Qt makes before it; keys typed meanwhile do not.
  const QKeyEvent* FEntregando = nullptr;
  bool FSobreposicao = false;
  const QKeyEvent* FVerificacao = nullptr;
  bool FReproduzindo = false;
};

QPointer<TEntradaRetida> entrada;

TEntradaRetida* Entrada() {
  if (!entrada && qApp) {
    entrada = new TEntradaRetida(qApp);
    qApp->installEventFilter(entrada);
  }
  return entrada;
}

}  // namespace

bool BlockInput(bool bloquear) {
  if (TEntradaRetida* e = Entrada()) e->Bloqueia(bloquear);
  return true;
}

bool EntradaBloqueada() { return entrada && entrada->Bloqueada; }

TTrabalhoCaixa::TTrabalhoCaixa() : FBloqueadaAntes(EntradaBloqueada()) {
  if (TEntradaRetida* e = Entrada()) {
    ++e->Trabalhos;
    e->Bloqueia(true);
  }
}

TTrabalhoCaixa::~TTrabalhoCaixa() {
  if (!entrada) return;
  --entrada->Trabalhos;
  entrada->Bloqueia(FBloqueadaAntes);
}
