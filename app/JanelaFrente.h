// Which instance of the till has its window in front. Two instances of the
// till (a fiscal one and a receipt-only one, or a second one being refused)
// share one screen, and the login keeps itself in front: without knowing
// of each other, one instance's login would cover the other's messages and
// two logins would fight for the keyboard.
//
// Every modal window (a message, a question, a login) notes, while it is
// shown, its process and whether it is a login in a small file of the till
// folder, "QuorSys - Frente.pid"; the last one shown is in front. When it
// closes it gives the front back to what was there before, unless another
// window has taken it meanwhile. A process that ended leaves no claim: its
// note is ignored. The note is advice only: a folder that cannot be written
// loses it without a message.
#pragma once

#include <string>

enum class TTipoFrente { tfMensagem, tfLogin };

// While it lives, the front belongs to a window of this process.
class TJanelaFrente {
public:
  explicit TJanelaFrente(TTipoFrente tipo);
  ~TJanelaFrente();
  TJanelaFrente(const TJanelaFrente&) = delete;
  TJanelaFrente& operator=(const TJanelaFrente&) = delete;

private:
  std::string FAnterior;  // the note found when the front was taken
  std::string FNota;      // the note written
};

// What another running instance has in front: nothing, a message or a login.
enum class TOutraFrente { ofNenhuma, ofMensagem, ofLogin };
TOutraFrente OutraInstanciaNaFrente();

// The note's file.
std::string ArquivoFrente();
