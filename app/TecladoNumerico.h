// An on-screen numeric keypad for touch screens: its keys type into the
// control that has the focus, as the keyboard would.
#pragma once

#include <QWidget>

class TTecladoNumerico : public QWidget {
public:
  explicit TTecladoNumerico(QWidget* parent);
};
