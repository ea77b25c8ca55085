// Keyboard and mouse input of the till's windows held back while a sale is
// opened, imported or confirmed (the system-wide block of the original),
// and while the sale screen works on what the cashier asked; always
// released at the end. The windows open when it begins are held; a window
// opened meanwhile (a question, a message) takes input at once.
//
// A key held back is not lost: a cashier types ahead and a scanner sends a
// whole code at once. What becomes of the keys held is decided by how the
// work ends:
// - as asked, its keys aimed at a field (a CONFIRMAR that recorded the sale
//   aims them at the next sale's item entry): they go, in the order typed,
//   from that field on, and until then nothing typed for the windows the
//   work began over acts, whatever the work releases;
// - as asked, not aimed (an item registered, F3): in the order typed, each
//   to whatever has the focus of its window then (F3 opens the payment
//   panel, and what follows it goes into the panel);
// - otherwise (a refusal, an error, a question, a message the cashier must
//   read): every key held is dropped before it shows (the keys already
//   typed taken in first), and so is every key held until the till is
//   free; the cashier hears a beep and reads, once the till is free, what
//   was dropped (a notice, app/Dialogos.h). A form the work opened meanwhile
//   goes on taking its own keys.
// A held key never commits anything: CONFIRMAR, a quick payment or the sale
// of a dispensing acted on by one is refused (RecusaTeclaRetida), and drops
// the keys held. A click is dropped: it aims at a place of the screen as it
// was.
//
// Keys are dropped whole: keys typed one after another, each within
// kDigitacaoContinua of the one before by the window system's clock, are
// one typing (a scanner's code, a cashier's typing without looking up),
// and a drop that takes some of them takes all of them. What of it is still
// to come is dropped as it comes, whatever window it reaches (a message
// shown meanwhile is never answered by it), what of it a field already
// took is taken out of the field, and what of it a button with the focus
// took with no effect is listed with the rest; the cashier's next typing, after a pause,
// is acted on. The notice tells every key dropped, once the typing ended.
// A key with no time of its own (made by the program) is a typing of its
// own.
#pragma once

#include <initializer_list>

class QWidget;

// The longest pause between two keys of one typing, in milliseconds.
inline constexpr unsigned long kDigitacaoContinua = 500;

// The hold watches every key from now on. A typing is known from its
// first key: one whose start it did not see (a start's first keys, typed
// before anything held input) would not be dropped whole. The sale screen
// starts it as it is built.
void AcompanhaTeclas();

// True blocks, false releases; always true. Installed as xBlockInput.
bool BlockInput(bool bloquear);
bool EntradaBloqueada();

// The till working on what the cashier asked: input is held from its start,
// and what was held is acted on only when the outermost work ends. The work
// may let input in meanwhile (BlockInput(false)), as the card payment does
// for what it asks then, until it has aimed or dropped its keys; at its end
// the input is held again as it was before it.
class TTrabalhoCaixa {
public:
  TTrabalhoCaixa();
  ~TTrabalhoCaixa();
  TTrabalhoCaixa(const TTrabalhoCaixa&) = delete;
  TTrabalhoCaixa& operator=(const TTrabalhoCaixa&) = delete;

private:
  bool FBloqueadaAntes;
};

// A refusal, an error, a question or a message is about to show: the keys
// held are dropped, and so is every key held from now until the till is
// free (unless the work aims them afterwards), and the rest of the typing
// under way. The dialog service calls it before anything modal shows; the
// sale screen before a refusal on its message line (never for a notice
// that refuses nothing the cashier typed, as a printer's failure).
void DescartaTeclasRetidas();
// The same before anything modal shows, the keys already typed taken in
// first (held to be dropped, even where the work lets input in), so that
// none answers, follows or reaches anything behind what the cashier has
// not seen:
// the dialog service's hook (Dialogos::DefinirAntesDeMostrar), installed
// with the others (LigaGanchos).
void DescartaAntesDeMostrar();
// The work ended as asked: the keys held go, once the till is free, from
// `campo` on (when it can take them); until then none acts.
void ApontaTeclasRetidas(QWidget* campo);
// True when the key being acted on was held: it and the keys held after it
// are dropped (the cashier told). What commits the sale or takes a
// dispensing asks first.
bool RecusaTeclaRetida();

// While it lives, the window takes at once only these keys, whatever the
// work lets in (the card routine's Esc on the sale screen); the others wait
// as the work decides.
class TTeclasLivres {
public:
  TTeclasLivres(QWidget* janela, std::initializer_list<int> teclas);
  ~TTeclasLivres();
  TTeclasLivres(const TTeclasLivres&) = delete;
  TTeclasLivres& operator=(const TTeclasLivres&) = delete;
};
