/*
 * Lays out a grid of four rows by three buttons, each click of which sends a key press and its
 * release straight to the widget that has the focus.
 */
#include "app/TecladoNumerico.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace {

void Tecla(int key, const QString& texto) {
  QWidget* alvo = QApplication::focusWidget();
  if (!alvo) return;
  QKeyEvent pressiona(QEvent::KeyPress, key, Qt::NoModifier, texto);
  QKeyEvent solta(QEvent::KeyRelease, key, Qt::NoModifier, texto);
  QApplication::sendEvent(alvo, &pressiona);
  QApplication::sendEvent(alvo, &solta);
}

}  // namespace

TTecladoNumerico::TTecladoNumerico(QWidget* parent) : QWidget(parent) {
  auto* grade = new QGridLayout(this);
  grade->setContentsMargins(0, 0, 0, 0);
  auto botao = [&](const QString& rotulo, int linha, int coluna, int key, const QString& texto) {
    auto* b = new QPushButton(rotulo, this);
    b->setObjectName("tecla_" + rotulo);
    // A button that took the focus when clicked would itself become the target of Tecla.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(64, 56);
    connect(b, &QPushButton::clicked, this, [key, texto] { Tecla(key, texto); });
    grade->addWidget(b, linha, coluna);
  };
  // The digits fill three rows of three: 6 goes to row (6 - 1) / 3 = 1, column (6 - 1) % 3 = 2.
  for (int n = 1; n <= 9; ++n) botao(QString::number(n), (n - 1) / 3, (n - 1) % 3, Qt::Key_0 + n, QString::number(n));
  botao("<", 3, 0, Qt::Key_Backspace, "\b");
  botao("0", 3, 1, Qt::Key_0, "0");
  botao("OK", 3, 2, Qt::Key_Return, "\r");
}
