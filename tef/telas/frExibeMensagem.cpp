/*
 * Shows a text with an OK button and, when TempoEspera is at least 1, accepts by itself once the
 * time runs out. showEvent fixes the end time and a one-second timer compares it with Agora, so a
 * late tick does not lengthen the wait. A key on the button or a mouse press leads to
 * AbortarTempoEspera. TempoEspera must be set before the form is shown, since it is read only
 * then.
 */
#include "tef/telas/frExibeMensagem.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

TFormExibeMensagem::TFormExibeMensagem(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName("FormExibeMensagem");
  setWindowTitle("Mensagem");
  resize(515, 163);
  pMensagem = new QWidget(this);
  pMensagem->setObjectName("pMensagem");
  pMensagem->setMinimumHeight(92);
  lMensagem = new QLabel(pMensagem);
  lMensagem->setObjectName("lMensagem");
  lMensagem->setAlignment(Qt::AlignCenter);
  lMensagem->setWordWrap(true);
  QFont fonte = lMensagem->font();
  fonte.setPixelSize(19);
  fonte.setBold(true);
  lMensagem->setFont(fonte);
  lMensagem->installEventFilter(this);
  auto* painel = new QVBoxLayout(pMensagem);
  painel->addWidget(lMensagem);

  btOk = new QPushButton("OK", this);
  btOk->setObjectName("btOk");
  btOk->setDefault(true);
  btOk->installEventFilter(this);
  connect(btOk, &QPushButton::clicked, this, &QDialog::accept);

  tEspera = new QTimer(this);
  tEspera->setObjectName("tEspera");
  tEspera->setInterval(1000);
  connect(tEspera, &QTimer::timeout, this, [this] { tEsperaTimer(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pMensagem, 1);
  layout->addWidget(btOk, 0, Qt::AlignHCenter);
}

std::string TFormExibeMensagem::Mensagem() const { return lMensagem->text().toStdString(); }

void TFormExibeMensagem::SetMensagem(const std::string& AValue) {
  QString texto = QString::fromStdString(AValue);
  // Counted before the replacements, which leave no carriage return behind.
  const int quebras = static_cast<int>(texto.count('\r'));
  // The pair goes first: otherwise "a\r\nb" would become two line breaks instead of one.
  texto.replace("\r\n", "\n").replace('\r', '\n');
  lMensagem->setText(texto);
  resize(width(), height() + quebras * QFontMetrics(lMensagem->font()).boundingRect('H').height());
}

void TFormExibeMensagem::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (TempoEspera < 1) {
    // A form shown again without a wait must not keep the timer of an earlier showing.
    tEspera->stop();
    FFinalEspera = 0;
    return;
  }
  FFinalEspera = IncMilliSecond(Agora(), TempoEspera);
  tEspera->start();
}

void TFormExibeMensagem::tEsperaTimer() {
  // Cut to whole seconds: 3400 ms left shows "OK (3)", and less than 1000 ms gives 0, which closes
  // the screen.
  const int64_t segundos = std::llabs(MilliSecondsBetween(FFinalEspera, Agora())) / 1000;
  if (segundos > 0) {
    btOk->setText(QString("OK (%1)").arg(segundos));
    return;
  }
  tEspera->stop();
  accept();
}

void TFormExibeMensagem::AbortarTempoEspera() {
  tEspera->stop();
  btOk->setText("OK");
}

void TFormExibeMensagem::mousePressEvent(QMouseEvent* event) {
  AbortarTempoEspera();
  QDialog::mousePressEvent(event);
}

bool TFormExibeMensagem::eventFilter(QObject* watched, QEvent* event) {
  // The filter only watches: the event goes on to its widget, so Enter on the button still presses
  // it.
  if ((watched == btOk && event->type() == QEvent::KeyPress) ||
      (watched == lMensagem && event->type() == QEvent::MouseButtonPress))
    AbortarTempoEspera();
  return QDialog::eventFilter(watched, event);
}
