// The program entry: creates the forms and the data modules in order,
// decides whether this process is the fiscal (NFC-e) instance or a
// receipt-only one, and runs the message loop.
//
// An instance is found by an exclusive lock on a file named after its
// window title in the till folder, held for the life of the process: only
// the fiscal instance takes "QuorSys - PDV NFC-e", so a receipt-only
// instance never blocks a fiscal one.
//
// The exit status is 0, or 1 when the program could not do its work: a
// local database it cannot use, or an error while it ran from the terminal
// (whose messages go to standard error and the log, Dialogos.h); a till
// ended by SIGTERM or SIGINT ends with 128 and the signal's number.
#pragma once

#include <string>
#include <vector>

class TSinaisDeFim;

inline constexpr const char* TITULO_NFCE = "QuorSys - PDV NFC-e";
inline constexpr const char* TITULO_COMPROVANTE = "QuorSys - PDV Comprovante";

// The title this process uses; whether another process holds the fiscal title.
inline std::string Nome;
inline bool Hand = false;

// The lock file of a window title in the till folder.
std::string ArquivoJanela(const std::string& titulo);
// True when another process holds the title.
bool JanelaAberta(const std::string& titulo);

// The commands run from the terminal, which open no window: "-compara"
// (first or second argument, exact case), "-prepara" and "-operador" (first;
// PreparaCaixa.h).
bool ComandoDeTerminal(const std::vector<std::string>& args);

// SIGTERM and SIGINT, read from `sinais` on the screen's thread whenever
// an event loop runs there (a modal dialog's and a step's wait for its
// server included), end the till as its own closing does: logged
// ("Encerrado pelo sinal SIGTERM"), the message loop ends once the step
// under way has (within its TempoLimite), and the data module gives the
// till's number back as it ends. The exit status is 128 and the signal's
// number (143, 130), unless a failure had set one. Called once the
// QApplication exists.
void EncerraPelosSinais(TSinaisDeFim& sinais);

// Runs the program on the command line `args` (without the program name)
// in the till folder (the one given to an earlier Application::Initialize,
// else the executable's); returns the exit code. The QApplication must exist
// (not for "-prepara" and "-operador").
int QuorSys(const std::vector<std::string>& args);
