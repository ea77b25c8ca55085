/*
 * Shows a message or a question and returns the answer as a bool, true for confirmed. KDialog
 * first settles the cases that need no window: the log when the external module drives the sale,
 * and Dialogos in text mode. Otherwise it fills a TfrmDialog, whose showEvent fits it to the text,
 * picks the icon and buttons and, when a wait is set, disables both buttons until tmresperaTimer.
 * Keys and closing obey that same enabled state. Text, ICONE and interval must be set before the
 * form is shown.
 */
#include "app/UDialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/Ganchos.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// In pixels: the message is measured wrapped at this width, so a longer one adds height instead.
constexpr int LARGURA_MAXIMA_TEXTO = 900;

}  // namespace

TfrmDialog::TfrmDialog() {
  setObjectName("frmDialog");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

  pnlTitulo = new QLabel("DORIREDURU", this);
  pnlTitulo->setObjectName("pnlTitulo");
  pnlTitulo->setAlignment(Qt::AlignCenter);
  pnlTitulo->setStyleSheet("background: #404040; color: white; font-weight: bold; padding: 6px;");

  imgIco = new QLabel(this);
  imgIco->setObjectName("imgIco");
  imgIco->setFixedSize(64, 64);
  // showEvent indexes this list by ICONE, so it must keep the order of TfrmDialogTipo: question,
  // error, information.
  il1 = {style()->standardIcon(QStyle::SP_MessageBoxQuestion), style()->standardIcon(QStyle::SP_MessageBoxCritical),
         style()->standardIcon(QStyle::SP_MessageBoxInformation)};
  lblmen = new QLabel(this);
  lblmen->setObjectName("lblmen");
  lblmen->setWordWrap(true);
  lblmen->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont fonte = lblmen->font();
  fonte.setPointSize(12);
  lblmen->setFont(fonte);
  lblmen->setMinimumSize(360, 80);

  btnConfirmar = new QPushButton("( Enter )\nConfirmar", this);
  btnConfirmar->setObjectName("btnConfirmar");
  btnCancelar = new QPushButton("(Esc)\nCancelar", this);
  btnCancelar->setObjectName("btnCancelar");
  for (QPushButton* b : {btnConfirmar, btnCancelar}) {
    b->setMinimumSize(140, 56);
    // The form itself holds the focus and handles the keys in keyPressEvent; a focused button
    // would receive them first.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
  }
  connect(btnConfirmar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

  tmrespera = new QTimer(this);
  tmrespera->setObjectName("tmrespera");
  // 0 stands for no wait: showEvent starts the timer only for another interval.
  tmrespera->setInterval(0);
  connect(tmrespera, &QTimer::timeout, this, &TfrmDialog::tmresperaTimer);

  auto* corpo = new QHBoxLayout;
  corpo->addWidget(imgIco, 0, Qt::AlignTop);
  corpo->addWidget(lblmen, 1);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(btnConfirmar);
  botoes->addWidget(btnCancelar);
  // Without a frame of the window system, a border of its own sets it off
  // from the window behind.
  auto* moldura = new QFrame(this);
  moldura->setObjectName("moldura");
  moldura->setStyleSheet("#moldura { border: 2px solid #404040; }");
  auto* externo = new QVBoxLayout(this);
  externo->setContentsMargins(0, 0, 0, 0);
  externo->addWidget(moldura);
  auto* layout = new QVBoxLayout(moldura);
  layout->addWidget(pnlTitulo);
  layout->addLayout(corpo, 1);
  layout->addLayout(botoes);

  // The sizes before any message, kept as the base that showEvent adds to, so that showing the
  // form again does not add the growth twice.
  adjustSize();
  FXMin = width();
  FYMin = height();
  FXLMin = lblmen->minimumWidth();
  FYLMin = lblmen->minimumHeight();
}

void TfrmDialog::showEvent(QShowEvent* event) {
  setFocus();
  // The form grows as much as the message needs beyond the label's size.
  const QRect texto = QFontMetrics(lblmen->font())
                          .boundingRect(QRect(0, 0, LARGURA_MAXIMA_TEXTO, 0), Qt::TextWordWrap, lblmen->text());
  // With the label's minimum of 360 by 80, a text measuring 500 by 60 widens label and form by 140
  // and leaves their heights alone.
  const int cresceX = std::max(0, texto.width() - FXLMin);
  const int cresceY = std::max(0, texto.height() - FYLMin);
  lblmen->setMinimumSize(FXLMin + cresceX, FYLMin + cresceY);
  resize(FXMin + cresceX, FYMin + cresceY);

  imgIco->setPixmap(il1[ICONE].pixmap(64, 64));
  // Hidden, the button stays enabled, so Escape still closes a plain message, and KDialog then
  // returns false.
  btnCancelar->setVisible(ICONE == tdtPergunta);
  btnConfirmar->setText(ICONE == tdtPergunta ? "Confirmar" : "(Enter)\nSair");
  if (tmrespera->interval() != 0) {
    btnConfirmar->setEnabled(false);
    btnCancelar->setEnabled(false);
    tmrespera->start();
  }
  QDialog::showEvent(event);
}

void TfrmDialog::tmresperaTimer() {
  btnConfirmar->setEnabled(true);
  btnCancelar->setEnabled(true);
}

void TfrmDialog::keyPressEvent(QKeyEvent* event) {
  // Every key is dropped while the buttons are disabled. QDialog's own key handling is not called,
  // so Enter and Escape mean only what is set here.
  if (!btnConfirmar->isEnabled() || !btnCancelar->isEnabled()) return;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    done(QDialog::Accepted);
  else if (event->key() == Qt::Key_Escape)
    done(QDialog::Rejected);
}

// Closing by the window system counts as Escape: not while held back.
void TfrmDialog::reject() {
  if (btnConfirmar->isEnabled() && btnCancelar->isEnabled()) QDialog::reject();
}

// `Forca` bypasses only the external module's branch; text mode is still obeyed. `espera` is in
// seconds, 0 for none, and counts only when the window is shown.
bool KDialog(const std::string& Texto, const std::string& Titulo, TfrmDialogTipo Icone, bool Forca, int espera) {
  if (xBlockInput) xBlockInput(false);
  // The external order module drives the sale screen: nobody is there to
  // answer. Messages go to the log; a question is answered No.
  if (frmmodulo && frmmodulo->Ajustes.ModuloExterno && !Forca && Ganchos.VendaVisivel && Ganchos.VendaVisivel()) {
    if (Icone == tdtPergunta) {
      LogPDV("KDIALOG: Pergunta respondida Não (módulo externo): Título: " + Titulo + " Texto: " + Texto);
      return false;
    }
    LogPDV("KDIALOG: Título: " + Titulo + " Texto: " + Texto);
    return true;
  }
  if (Dialogos::ModoTexto()) {
    // Indexed by Icone, in the same order as il1: a new TfrmDialogTipo needs an entry in both.
    static const TIconeMensagem icones[] = {TIconeMensagem::imPergunta, TIconeMensagem::imErro,
                                            TIconeMensagem::imInformacao};
    const bool pergunta = Icone == tdtPergunta;
    return Dialogos::Relatar({Texto, Titulo, pergunta ? TBotoesMensagem::bmSimNao : TBotoesMensagem::bmOk,
                              icones[Icone]}) == TRespostaMensagem::rmOk;
  }
  TfrmDialog form;
  form.lblmen->setText(TextoNaTela(Texto));
  form.setWindowTitle(QString::fromStdString(Titulo));
  // The form has no frame: its title panel shows the caller's title.
  if (!Titulo.empty()) form.pnlTitulo->setText(QString::fromStdString(Titulo));
  form.ICONE = Icone;
  // The timer takes milliseconds: 3 becomes 3000. It has to be set before ShowModal, since
  // showEvent reads the interval.
  if (espera != 0) form.tmrespera->setInterval(espera * 1000);
  return ShowModal(form) == QDialog::Accepted;
}
