#include "sale/BloqueioEntrada.h"

#include <QApplication>
#include <QEvent>

namespace {

class TFiltroBloqueio : public QObject {
public:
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
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }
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
