// Tfrmsenha_touch: the login of touch-screen tills. The same form and checks
// as Tfrmsenha, with the list of every user (a tap puts the name in the user
// field, found by the name search) and an on-screen numeric keypad.
#pragma once

#include "app/senha.h"
#include "platform/db/Database.h"

class QListWidget;
class QListWidgetItem;
class TTecladoNumerico;

class Tfrmsenha_touch : public Tfrmsenha {
public:
  explicit Tfrmsenha_touch(QWidget* owner = nullptr);

  void lvusersClick(QListWidgetItem* item);

  QListWidget* lvusers;
  TTecladoNumerico* teclado;
  TQuery QUsers;

protected:
  void showEvent(QShowEvent* event) override;
};
