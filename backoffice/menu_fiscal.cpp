/*
 * Builds a small dialog whose one action is the till's X reading, by button or F9, and which the
 * other button or Esc closes. Both ways to the reading end in btLeituraXClick, which borrows the
 * cash-closing window to prepare and print it.
 */
#include "backoffice/menu_fiscal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "backoffice/caixa_fechamento.h"

TfrmMenu_Fiscal::TfrmMenu_Fiscal(QWidget* dono) : QDialog(dono) {
  setObjectName("frmMenu_Fiscal");
  setWindowTitle("Menu Fiscal");
  lbAviso = new QLabel(
      "Este caixa emite NFC-e ou comprovantes: não há impressora fiscal (ECF) a consultar.\n"
      "A leitura X do caixa, com as vendas, sangrias e suprimentos desde a abertura, sai aqui ou na tela de "
      "fechamento (Ctrl+F na tela de venda).",
      this);
  lbAviso->setObjectName("lbAviso");
  lbAviso->setWordWrap(true);
  btLeituraX = new QPushButton("F9 | Leitura X", this);
  btLeituraX->setObjectName("btLeituraX");
  btFechar = new QPushButton("ESC | Fechar", this);
  btFechar->setObjectName("btFechar");
  for (QPushButton* b : {btLeituraX, btFechar}) {
    b->setMinimumSize(150, 44);
    // Enter in a dialog presses an auto-default button; with this off, a stray Enter starts no
    // reading.
    b->setAutoDefault(false);
  }
  connect(btLeituraX, &QPushButton::clicked, this, [this] { Application::Protect([this] { btLeituraXClick(); }); });
  connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btLeituraX);
  botoes->addStretch();
  botoes->addWidget(btFechar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbAviso, 1);
  layout->addLayout(botoes);
  resize(480, 200);
  btLeituraX->setFocus();
}

void TfrmMenu_Fiscal::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F9) {
    Application::Protect([this] { btLeituraXClick(); });
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmMenu_Fiscal::btLeituraXClick() {
  // The closing window is driven without show() or exec(): bFecharCaixa selects the whole till
  // before FormShow runs, and the print handler follows. Being local, it is gone on return, before
  // its parent.
  TfrmCaixa_Fechamento fechamento(this);
  fechamento.bFecharCaixa = true;
  fechamento.FormShow();
  fechamento.btnImpirmirClick(false);
}
