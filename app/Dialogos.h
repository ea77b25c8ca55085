// The one way the program shows anything modal: message boxes and modal
// forms (KDialog's form, the login, the supervisor password, inputs). On
// the screen by default; a test installs answerers that take the operator's
// place without a screen: one answers message boxes, the other drives each
// modal form once it shows (typing, pressing keys, running its timers) and
// must close it.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QDialog;

enum class TIconeMensagem { imNenhum, imErro, imAviso, imPergunta, imInformacao };
enum class TBotoesMensagem { bmOk, bmSimNao };
enum class TRespostaMensagem { rmOk, rmSim, rmNao };

struct TMensagem {
  std::string Texto;
  std::string Titulo;
  TBotoesMensagem Botoes;
  TIconeMensagem Icone;
};

// A system message box; with Yes/No buttons, closing it answers No.
TRespostaMensagem MessageBox(const std::string& texto, const std::string& titulo,
                             TBotoesMensagem botoes = TBotoesMensagem::bmOk,
                             TIconeMensagem icone = TIconeMensagem::imNenhum);
// The plain message: the application's title, OK only.
void ShowMessage(const std::string& texto);
// Message texts use CR or CR LF between lines; the screen wants LF.
QString TextoNaTela(const std::string& texto);
// Shows the form modally; its result code (QDialog::Accepted, Rejected or
// the value given to done()).
int ShowModal(QDialog& form);

namespace Dialogos {
using TRespondeMensagem = std::function<TRespostaMensagem(const TMensagem&)>;
using TConduzFormulario = std::function<void(QDialog&)>;
// Installs (or, with empty functions, removes) the answerers. A modal form
// the driver leaves open is closed with Rejected.
void DefinirRespondedores(TRespondeMensagem mensagens, TConduzFormulario formularios);
}  // namespace Dialogos
