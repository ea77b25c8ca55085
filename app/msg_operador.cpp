#include "app/msg_operador.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Dialogos.h"

TfrmMsg_Operador::TfrmMsg_Operador() {
  setObjectName("frmMsg_Operador");
  setWindowTitle("Mensagem ao Operador");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // A notice of what the till is doing: the keys typed meanwhile stay the
  // screen's behind it.
  AvisoSemTeclado(*this);
  // Qt matches a style by the class of the meta-object, which is QDialog here.
  setStyleSheet("QDialog#frmMsg_Operador { background: #1f3b5a; }");
  lb_msg = new QLabel("Aguarde", this);
  lb_msg->setObjectName("lb_msg");
  lb_msg->setAlignment(Qt::AlignCenter);
  lb_msg->setWordWrap(true);
  lb_msg->setStyleSheet("color: white; font-size: 16pt; font-weight: bold;");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lb_msg);
  resize(480, 160);
}

void TfrmMsg_Operador::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::processEvents();
}

void TfrmMsg_Operador::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  QApplication::restoreOverrideCursor();
  QApplication::processEvents();
}

TAvisoOperador::TAvisoOperador(const std::string& texto) : FTexto(texto) { Mostra(); }

TAvisoOperador::~TAvisoOperador() {
  if (frmMsg_Operador) frmMsg_Operador->hide();
}

void TAvisoOperador::Mostra() {
  if (!frmMsg_Operador) return;
  frmMsg_Operador->lb_msg->setText(QString::fromStdString(FTexto));
  frmMsg_Operador->show();
  frmMsg_Operador->repaint();
}
