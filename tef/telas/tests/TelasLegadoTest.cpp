// The older TEF layer's two forms, driven offscreen: the message form and
// its input block, and the card-network choice.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "tef/telas/Tef_bandeira.h"
#include "tef/telas/mensagem.h"

namespace {

// The input block as the forms set it.
class BloqueioGravado {
public:
  BloqueioGravado() {
    // Loaded first, so that the forms find the function already loaded and do not put another in
    // place of this recorder.
    LoadBlockInput();
    xBlockInput = [this](bool Bloqueia) {
      Estados.push_back(Bloqueia);
      return true;
    };
  }
  // The function holds a pointer to this object and must go with it. Left empty, it is skipped by
  // the forms.
  ~BloqueioGravado() { xBlockInput = nullptr; }
  std::vector<bool> Estados;
};

TEST(FormMensagem, OneLargeLineBlockingTheInputWhileItShows) {
  BloqueioGravado bloqueio;
  {
    // The inner scope destroys the form before the recorder, which can then still note the
    // release.
    TfrmMensagem form;
    EXPECT_EQ(form.windowTitle().toStdString(), " Mensagem do TEF");
    EXPECT_EQ(form.size(), QSize(486, 99));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    form.lblLinha4->setText("TRANSACAO APROVADA");
    form.show();
    EXPECT_TRUE(form.lblLinha4->isVisible());
    EXPECT_FALSE(form.lblLinha1->isVisible());
    EXPECT_EQ(form.lblLinha4->font().pixelSize(), 19);
    EXPECT_EQ(form.lblLinha4->alignment(), Qt::AlignCenter);
    // Exactly one entry: showing blocks once, and nothing has released yet.
    EXPECT_EQ(bloqueio.Estados, (std::vector<bool>{true}));
  }
  // Freed while showing: released all the same.
  EXPECT_EQ(bloqueio.Estados, (std::vector<bool>{true, false}));
}

TEST(FormBandeira, EnterOrEscapeOnAnOptionChoosesItAndTheFormGoes) {
  BloqueioGravado bloqueio;
  int escolhida = -1;
  std::string pasta;
  // Turns null when the form is deleted, which the end of this part checks.
  QPointer<TfrmTef_Bandeira> form = new TfrmTef_Bandeira;
  form->OnEscolha = [&](int Bandeira, const std::string& Pasta) {
    escolhida = Bandeira;
    pasta = Pasta;
  };
  form->show();
  EXPECT_EQ(bloqueio.Estados, (std::vector<bool>{false}));  // released on show
  EXPECT_TRUE(form->rb_visanet->isChecked());
  QApplication::setActiveWindow(form);
  EXPECT_EQ(form->focusWidget(), form->rb_visanet);
  // A key other than Enter or Esc must leave the choice at its starting -1.
  QTest::keyClick(form->rb_tecban, Qt::Key_A);
  EXPECT_EQ(escolhida, -1);
  // Visanet is still the checked option; the key goes to TecBan, whose tag 4 reads the fourth
  // entry: number 3 and "/TEF_DISC/".
  QTest::keyClick(form->rb_tecban, Qt::Key_Return);
  EXPECT_EQ(escolhida, 3);
  EXPECT_EQ(pasta, "/TEF_DISC/");
  // No event loop runs here, so the deletion posted by close has to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());

  // The five options not tried above, this time with Esc, which chooses just as Enter does.
  const struct {
    const char* Botao;
    int Escolhida;
    const char* Pasta;
  } casos[] = {{"rb_visanet", 1, "/TEF_DIAL/"}, {"rb_redecard", 0, "/TEF_DIAL/"}, {"rb_amex", 2, "/TEF_DIAL/"},
               {"rb_hipercard", 4, "/HiperTEF/HiperLINK/"}, {"rb_tribanco", 5, "/TEF_DISC/"}};
  for (const auto& caso : casos) {
    // A new form for each case, because the choice deletes it. The pointer must not be used after
    // the posted events are sent.
    auto* f = new TfrmTef_Bandeira;
    f->OnEscolha = [&](int Bandeira, const std::string& Pasta) {
      escolhida = Bandeira;
      pasta = Pasta;
    };
    f->show();
    QTest::keyClick(f->findChild<QRadioButton*>(caso.Botao), Qt::Key_Escape);
    EXPECT_EQ(escolhida, caso.Escolhida) << caso.Botao;
    EXPECT_EQ(pasta, caso.Pasta) << caso.Botao;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(FormBandeira, TheFocusGoesToRedecardWhenVisanetIsOff) {
  auto* form = new TfrmTef_Bandeira;
  // Disabled before show, since showEvent is where the focus is decided.
  form->rb_visanet->setEnabled(false);
  form->show();
  QApplication::setActiveWindow(form);
  EXPECT_EQ(form->focusWidget(), form->rb_redecard);
  // Closing without a choice also frees the form, so the test deletes nothing itself.
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
