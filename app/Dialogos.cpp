#include "app/Dialogos.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include "app/Aplicacao.h"

namespace {

Dialogos::TRespondeMensagem respondeMensagem;
Dialogos::TConduzFormulario conduzFormulario;

QMessageBox::Icon IconeQt(TIconeMensagem icone) {
  switch (icone) {
    case TIconeMensagem::imErro: return QMessageBox::Critical;
    case TIconeMensagem::imAviso: return QMessageBox::Warning;
    case TIconeMensagem::imPergunta: return QMessageBox::Question;
    case TIconeMensagem::imInformacao: return QMessageBox::Information;
    case TIconeMensagem::imNenhum: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString TextoNaTela(const std::string& texto) {
  QString t = QString::fromStdString(texto);
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  return t;
}

TRespostaMensagem MessageBox(const std::string& texto, const std::string& titulo, TBotoesMensagem botoes,
                             TIconeMensagem icone) {
  if (respondeMensagem) return respondeMensagem(TMensagem{texto, titulo, botoes, icone});
  QMessageBox box(IconeQt(icone), TextoNaTela(titulo), TextoNaTela(texto));
  if (botoes == TBotoesMensagem::bmSimNao) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  const int r = box.exec();
  if (botoes == TBotoesMensagem::bmOk) return TRespostaMensagem::rmOk;
  return r == QMessageBox::Yes ? TRespostaMensagem::rmSim : TRespostaMensagem::rmNao;
}

void ShowMessage(const std::string& texto) { MessageBox(texto, Application::Title()); }

namespace {

// The driver takes the form once it is the one the operator would face: a
// form that opens another modal form while it shows waits for that one to
// close first.
void ConduzQuandoAtivo(QDialog& form, const Dialogos::TConduzFormulario& conduz) {
  QTimer::singleShot(0, &form, [&form, conduz] {
    if (QApplication::activeModalWidget() != &form) {
      ConduzQuandoAtivo(form, conduz);
      return;
    }
    conduz(form);
    if (form.isVisible()) form.done(QDialog::Rejected);
  });
}

}  // namespace

int ShowModal(QDialog& form) {
  if (conduzFormulario) ConduzQuandoAtivo(form, conduzFormulario);
  return form.exec();
}

void Dialogos::DefinirRespondedores(TRespondeMensagem mensagens, TConduzFormulario formularios) {
  respondeMensagem = std::move(mensagens);
  conduzFormulario = std::move(formularios);
}
