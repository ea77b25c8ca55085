// The one way the program shows anything modal: message boxes and modal
// forms (KDialog's form, the login, the supervisor password, inputs). On
// the screen by default, each above the window that raised it (the active
// one), kept above the till's other windows and with the keyboard, and
// taking the front from another instance of the till (JanelaFrente.h).
// Run from the terminal, the program has nobody at a screen: messages are
// written to standard error and to the log instead, answered OK (a question:
// No), and an error message makes the exit status 1.
// A test installs answerers that take the operator's place without a
// screen: one answers message boxes, the other drives each modal form once
// it shows (typing, pressing keys, running its timers) and must close it;
// a third sees the notices.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QDialog;
class QWidget;

enum class TIconeMensagem { imNenhum, imErro, imAviso, imPergunta, imInformacao };
// bmSimOuNao: a question only its buttons answer (Escape and closing leave
// it on the screen), where giving up must not count as No.
enum class TBotoesMensagem { bmOk, bmSimNao, bmSimOuNao };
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
// A window that only informs (the authority's status, the operator's
// notice) never keeps the keyboard: it asks the window system not to give
// it, and one that gives it all the same (a platform that activates every
// window shown) gives it back to the window that had it.
void AvisoSemTeclado(QWidget& aviso);
// A notice that only informs: shown a few seconds over the active window,
// without taking the keyboard or waiting for anyone (a second one joins
// it). In the terminal mode, written as a message is.
void Notifica(const std::string& texto, const std::string& titulo);

namespace Dialogos {
// Messages to standard error and the log instead of the screen.
void DefinirModoTexto(bool ativo);
bool ModoTexto();
// In that mode: the message written, its answer.
TRespostaMensagem Relatar(const TMensagem& mensagem);

using TRespondeMensagem = std::function<TRespostaMensagem(const TMensagem&)>;
using TConduzFormulario = std::function<void(QDialog&)>;
using TObservaAviso = std::function<void(const TMensagem&)>;
// Installs (or, with empty functions, removes) the answerers, and what sees
// the notices meanwhile (none shows). A modal form the driver leaves open is
// closed with Rejected.
void DefinirRespondedores(TRespondeMensagem mensagens, TConduzFormulario formularios, TObservaAviso avisos = {});
// Run before any message box or modal form shows: the sale's input block
// drops the keys it held for later (sale/BloqueioEntrada.h), so that none
// answers what the cashier has not seen.
void DefinirAntesDeMostrar(std::function<void()> antes);
bool AntesDeMostrarDefinido();
}  // namespace Dialogos
