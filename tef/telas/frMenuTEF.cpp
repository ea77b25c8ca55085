/*
 * Shows a list of options and ends with Accepted, Rejected or mrVoltarTEF; the caller then reads
 * the row through ItemSelecionado. With UsaTeclasDeAtalho on, eventFilter notes in FTeclaDigito
 * whether the last key was a digit, moves the row and calls lbOpcoesClick, which accepts. Row
 * changes made by the code block the list's signals, so they are not taken for the operator's
 * choice. The detail text must be in place before the form is shown, because showEvent lays the
 * screen out by it.
 */
#include "tef/telas/frMenuTEF.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

TFormMenuTEF::TFormMenuTEF(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName("FormMenuTEF");
  setWindowTitle("Selecione uma opção");
  resize(624, 400);
  QFont fonte = font();
  fonte.setPixelSize(19);
  setFont(fonte);

  pTitulo = new QLabel(this);
  pTitulo->setObjectName("pTitulo");
  pTitulo->setAlignment(Qt::AlignCenter);
  pTitulo->setWordWrap(true);
  pTitulo->setFixedHeight(50);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  lbOpcoes = new QListWidget(Splitter1);
  lbOpcoes->setObjectName("lbOpcoes");
  QFont negrito = fonte;
  negrito.setBold(true);
  lbOpcoes->setFont(negrito);
  lbOpcoes->setStyleSheet("QListWidget::item { height: 24px; }");
  lbOpcoes->installEventFilter(this);
  mOpcao = new QPlainTextEdit(Splitter1);
  mOpcao->setObjectName("mOpcao");
  QFont courier("Courier");
  courier.setPixelSize(13);
  mOpcao->setFont(courier);
  mOpcao->setLineWrapMode(QPlainTextEdit::NoWrap);
  mOpcao->setReadOnly(true);
  mOpcao->setVisible(false);

  btOK = new QPushButton("&OK", this);
  btOK->setObjectName("btOK");
  btCancel = new QPushButton("Cancelar", this);
  btCancel->setObjectName("btCancel");
  btVoltar = new QPushButton("Voltar", this);
  btVoltar->setObjectName("btVoltar");
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btVoltar, &QPushButton::clicked, this, [this] { done(mrVoltarTEF); });
  connect(lbOpcoes, &QListWidget::itemClicked, this, [this] { lbOpcoesClick(); });
  // Arrow keys arrive here too, but they leave FTeclaDigito false, so they move the row without
  // answering.
  connect(lbOpcoes, &QListWidget::currentRowChanged, this, [this] { lbOpcoesClick(); });

  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btVoltar);
  botoes->addStretch();
  botoes->addWidget(btCancel);
  botoes->addWidget(btOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pTitulo);
  layout->addWidget(Splitter1, 1);
  layout->addLayout(botoes);
}

std::string TFormMenuTEF::Titulo() const { return pTitulo->text().toStdString(); }
void TFormMenuTEF::SetTitulo(const std::string& AValue) { pTitulo->setText(QString::fromStdString(AValue)); }

TStringList TFormMenuTEF::Opcoes() const {
  TStringList opcoes;
  for (int i = 0; i < lbOpcoes->count(); ++i) opcoes.Add(lbOpcoes->item(i)->text().toStdString());
  return opcoes;
}

void TFormMenuTEF::SetOpcoes(const TStringList& AValue) {
  // Clearing the list can change the current row, and that signal would run lbOpcoesClick while
  // the list is being rebuilt.
  const QSignalBlocker bloqueio(lbOpcoes);
  lbOpcoes->clear();
  for (const std::string& opcao : AValue) lbOpcoes->addItem(QString::fromStdString(opcao));
}

// Counted from 0; -1 while no row is current.
int TFormMenuTEF::ItemSelecionado() const { return lbOpcoes->currentRow(); }

void TFormMenuTEF::SetItemSelecionado(int AValue) {
  const QSignalBlocker bloqueio(lbOpcoes);
  lbOpcoes->setCurrentRow(AValue);
}

void TFormMenuTEF::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const bool detalhe = !mOpcao->toPlainText().isEmpty();
  mOpcao->setVisible(detalhe);
  if (detalhe) {
    // The detail gets half the form less 10 pixels: at a width of 624 that is 312 - 10 = 302. The
    // list takes the rest of the splitter.
    const int largura = static_cast<int>(std::lround(width() / 2.0)) - 10;
    Splitter1->setSizes({Splitter1->width() - largura, largura});
  }
  lbOpcoes->setFocus();
  // A row the caller set beforehand is kept; the first one is only the default.
  if (lbOpcoes->count() > 0 && lbOpcoes->currentRow() < 0) SetItemSelecionado(0);
  // A digit left from an earlier showing must not make the first click answer.
  FTeclaDigito = false;
}

bool TFormMenuTEF::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbOpcoes && event->type() == QEvent::KeyPress) {
    const QString texto = static_cast<QKeyEvent*>(event)->text();
    // Arrows and other keys without text give an empty string, which clears the flag.
    FTeclaDigito = texto.size() == 1 && texto[0] >= '0' && texto[0] <= '9';
    if (FTeclaDigito && UsaTeclasDeAtalho) {
      // The digit selects the option that starts with it and answers.
      for (int i = 0; i < lbOpcoes->count(); ++i)
        if (lbOpcoes->item(i)->text().startsWith(texto)) {
          // The first match in list order wins: with options starting "1" and "10", the digit 1
          // takes whichever comes first.
          SetItemSelecionado(i);
          // Called by hand, because SetItemSelecionado blocks the signals that would otherwise
          // lead here.
          lbOpcoesClick();
          break;
        }
      // Consumed even when no option matches, so the list's own search by typing does not move the
      // row.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormMenuTEF::lbOpcoesClick() {
  if (UsaTeclasDeAtalho && FTeclaDigito) accept();
}
