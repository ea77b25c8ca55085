/*
 * Adds a user list and a numeric keypad to the login form it inherits, which still does the
 * checking. The list is filled once, on construction, from the whole ADM table; a tap copies the
 * name into the user field and moves on to the password.
 */
#include "app/senha_touch.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/TecladoNumerico.h"
#include "app/modulo.h"

Tfrmsenha_touch::Tfrmsenha_touch(QWidget* owner) : Tfrmsenha(owner), QUsers(&frmmodulo->Conexao_pdv, "SELECT * FROM ADM") {
  setObjectName("frmsenha_touch");
  lvusers = new QListWidget(this);
  lvusers->setObjectName("lvusers");
  lvusers->setViewMode(QListView::IconMode);
  lvusers->setIconSize(QSize(48, 48));
  lvusers->setGridSize(QSize(120, 90));
  lvusers->setMovement(QListView::Static);
  lvusers->setMinimumHeight(200);
  connect(lvusers, &QListWidget::itemClicked, this, &Tfrmsenha_touch::lvusersClick);
  teclado = new TTecladoNumerico(this);
  teclado->setObjectName("teclado");
  Campos->insertWidget(0, lvusers);
  Campos->addWidget(teclado);

  const QIcon icone = style()->standardIcon(QStyle::SP_DirIcon);
  for (QUsers.Open(); !QUsers.Eof(); QUsers.Next())
    lvusers->addItem(new QListWidgetItem(icone, QString::fromStdString(QUsers.FieldByName("INFO1").AsString())));
  QUsers.Close();
}

void Tfrmsenha_touch::showEvent(QShowEvent* event) {
  Tfrmsenha::showEvent(event);
  // Must follow the base class, whose FormShow puts the focus in the user field.
  lvusers->setFocus();
}

void Tfrmsenha_touch::lvusersClick(QListWidgetItem* item) {
  if (!item || item->text().isEmpty()) return;
  // setText does not emit textEdited, so the base form's upper-casing would not run here.
  ed_codigo->setText(item->text().toUpper());
  ed_senha->setFocus();
}
