#include "sale/BloqueioEntrada.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// Holds back the keyboard and the mouse from the windows that were open
// when the block began; a window opened since (a question, a message) takes
// them, so that nobody waits on a message nobody can answer.
class TFiltroBloqueio : public QObject {
public:
  TFiltroBloqueio() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) FJanelas.emplace_back(w);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        return Bloqueada(watched);
      default:
        return QObject::eventFilter(watched, event);
    }
  }

private:
  bool Bloqueada(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events of no window (the application, a shortcut map) follow the
    // window in front.
    QWidget* janela = widget ? widget->window() : QApplication::activeWindow();
    if (!janela) return true;
    for (const QPointer<QWidget>& w : FJanelas)
      if (w == janela) return true;
    return false;
  }

  std::vector<QPointer<QWidget>> FJanelas;
};

TFiltroBloqueio* filtro = nullptr;

}  // namespace

bool BlockInput(bool bloquear) {
  if (!qApp) return true;
  if (bloquear && !filtro) {
    filtro = new TFiltroBloqueio;
    qApp->installEventFilter(filtro);
  } else if (!bloquear && filtro) {
    qApp->removeEventFilter(filtro);
    delete filtro;
    filtro = nullptr;
  }
  return true;
}

bool EntradaBloqueada() { return filtro != nullptr; }
