/*
 * Builds six radio buttons and turns Enter or Esc on one of them into a network number and a
 * folder. The Tag set in the constructor links the two: eventFilter catches the key, and
 * rb_KeyPress looks the tag up in CBandeiras, calls OnEscolha and closes. The button that received
 * the key decides, not the checked one. Closing deletes the form, so it must be created with new.
 */
#include "tef/telas/Tef_bandeira.h"

#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fiscal/base/VexoUtil.h"

namespace {

// Each option's number and folder, by its tag (1..6).
struct TBandeira {
  int Escolhida;
  const char* Pasta;
};
// The position is the tag less 1, so the order must follow the tags. The numbers do not: tag 2
// gives 0 and tag 4 gives 3.
constexpr TBandeira CBandeiras[] = {{1, "/TEF_DIAL/"}, {0, "/TEF_DIAL/"}, {2, "/TEF_DIAL/"},
                                    {3, "/TEF_DISC/"}, {4, "/HiperTEF/HiperLINK/"}, {5, "/TEF_DISC/"}};

}  // namespace

TfrmTef_Bandeira::TfrmTef_Bandeira(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName("frmTef_Bandeira");
  setWindowTitle("TEF - Bandeiras");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel("Esolha a Bandeira do TEF:", this);
  Label1->setObjectName("Label1");
  layout->addWidget(Label1);
  const auto opcao = [&](const char* Nome, const char* Texto, int Tag) {
    auto* b = new QRadioButton(Texto, this);
    b->setObjectName(Nome);
    b->setProperty("Tag", Tag);
    // Without the filter, Esc would reach QDialog and close the form with no choice made.
    b->installEventFilter(this);
    layout->addWidget(b);
    return b;
  };
  rb_visanet = opcao("rb_visanet", "Visanet", 1);
  rb_redecard = opcao("rb_redecard", "Redecard", 2);
  rb_amex = opcao("rb_amex", "American Express", 3);
  rb_tecban = opcao("rb_tecban", "TecBan", 4);
  rb_hipercard = opcao("rb_hipercard", "Hipercard", 5);
  rb_tribanco = opcao("rb_tribanco", "Tribanco", 6);
  rb_visanet->setChecked(true);
}

void TfrmTef_Bandeira::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The older layer's message may have left the input blocked.
  if (!BlockInputLoaded) LoadBlockInput();
  // Still empty when loading gave no function, hence the test before the call.
  if (xBlockInput) xBlockInput(false);
  (rb_visanet->isEnabled() ? rb_visanet : rb_redecard)->setFocus();
}

void TfrmTef_Bandeira::rb_KeyPress(QRadioButton* Botao, int Key) {
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter && Key != Qt::Key_Escape) return;
  const TBandeira& bandeira = CBandeiras[Botao->property("Tag").toInt() - 1];
  if (OnEscolha) OnEscolha(bandeira.Escolhida, bandeira.Pasta);
  // The deletion on close is posted, so the form still exists while the event handlers return.
  close();
}

bool TfrmTef_Bandeira::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress)
    if (auto* botao = qobject_cast<QRadioButton*>(watched)) {
      const int tecla = static_cast<QKeyEvent*>(event)->key();
      if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape) {
        rb_KeyPress(botao, tecla);
        return true;
      }
    }
  return QDialog::eventFilter(watched, event);
}
