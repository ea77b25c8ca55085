/*
 * Keeps one shared status window, frmStatus, built by the first MensagemStatus, reused by later
 * ones and freed by Fechar.
 */
#include "app/status.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Dialogos.h"

TfrmStatus::TfrmStatus() {
  setObjectName("frmStatus");
  setWindowTitle("NFC-e");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // A notice of what the till is doing: the keys typed meanwhile stay the
  // screen's behind it.
  AvisoSemTeclado(*this);
  auto* titulo = new QLabel("Status Comunicação SEFAZ ", this);
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-weight: bold; padding: 6px;");
  lblStatus = new QLabel(this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setAlignment(Qt::AlignCenter);
  lblStatus->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addWidget(lblStatus, 1);
  resize(420, 140);
}

void TfrmStatus::MensagemStatus(const std::string&, const std::string& AMensagem) {
  if (!frmStatus) frmStatus = new TfrmStatus;
  frmStatus->lblStatus->setText(QString::fromStdString(AMensagem));
  frmStatus->show();
  frmStatus->repaint();
  frmStatus->raise();
  // Kept last: the events handled here may run other code, and a Fechar among it would leave
  // frmStatus null.
  QApplication::processEvents();
}

void TfrmStatus::Fechar() {
  // Deleting null does nothing, so Fechar may come with no window open; the null set next lets a
  // later message build a new one.
  delete frmStatus;
  frmStatus = nullptr;
}
