/*
 * Shows a message without buttons and blocks the system's input while it is visible. showEvent and
 * hideEvent both go through Bloquear, whose flag FBloqueado pairs each block with one release. The
 * destructor releases as well, for a form freed while showing.
 */
#include "tef/telas/mensagem.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "fiscal/base/VexoUtil.h"

namespace {

QLabel* Linha(QWidget* Dono, const char* Nome, const char* Fonte, int Pixels, const QRect& Area) {
  auto* l = new QLabel(Dono);
  l->setObjectName(Nome);
  QFont fonte(Fonte);
  fonte.setPixelSize(Pixels);
  fonte.setBold(true);
  l->setFont(fonte);
  l->setGeometry(Area);
  return l;
}

}  // namespace

TfrmMensagem::TfrmMensagem(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmMensagem");
  setWindowTitle(" Mensagem do TEF");
  setFixedSize(486, 99);
  lblLinha1 = Linha(this, "lblLinha1", "Verdana", 11, {8, 4, 473, 16});
  lblLinha2 = Linha(this, "lblLinha2", "Verdana", 11, {8, 22, 473, 16});
  lblLinha3 = Linha(this, "lblLinha3", "Verdana", 11, {8, 40, 473, 16});
  lblLinha4 = Linha(this, "lblLinha4", "Tahoma", 19, {6, 36, 473, 27});
  // This label lies over the area of the third one, which is why the small lines are hidden.
  lblLinha4->setAlignment(Qt::AlignCenter);
  lblLinha1->hide();
  lblLinha2->hide();
  lblLinha3->hide();
}

// Once the base destructor runs, this class's hideEvent is no longer called, so the release must
// happen here.
TfrmMensagem::~TfrmMensagem() { Bloquear(false); }

void TfrmMensagem::Bloquear(bool Bloqueia) {
  // A release with no block of this form before it does nothing, so hiding and then destroying
  // releases once.
  if (Bloqueia == FBloqueado) return;
  FBloqueado = Bloqueia;
  if (!BlockInputLoaded) LoadBlockInput();
  if (xBlockInput) xBlockInput(Bloqueia);
}

void TfrmMensagem::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* tela = screen()) move(tela->geometry().center() - rect().center());
  Bloquear(true);
}

void TfrmMensagem::hideEvent(QHideEvent* event) {
  // The input never stays blocked after the message.
  Bloquear(false);
  QDialog::hideEvent(event);
}
