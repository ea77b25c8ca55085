// Keyboard and mouse input of the till's windows held back while a sale is
// opened, imported or confirmed (the system-wide block of the original),
// and while the sale screen works on what the cashier asked; always
// released at the end. The windows open when it begins are held; a window
// opened meanwhile (a question, a message) takes input at once.
//
// A key held back is not lost: a cashier types ahead and a scanner sends a
// whole code at once. Once the till is free the keys are acted on, in the
// order typed, each by whatever has the focus of its window then (F3 opens
// the payment panel, and what follows it goes into the panel). A click is
// dropped: it aims at a place of the screen as it was.
#pragma once

// True blocks, false releases; always true. Installed as xBlockInput.
bool BlockInput(bool bloquear);
bool EntradaBloqueada();

// The till working on what the cashier asked: input is held from its start,
// and what was held is acted on only when the outermost work ends. The work
// may let input in meanwhile (BlockInput(false)), as the card payment does
// for what it asks then; at its end the input is held again as it was
// before it.
class TTrabalhoCaixa {
public:
  TTrabalhoCaixa();
  ~TTrabalhoCaixa();
  TTrabalhoCaixa(const TTrabalhoCaixa&) = delete;
  TTrabalhoCaixa& operator=(const TTrabalhoCaixa&) = delete;

private:
  bool FBloqueadaAntes;
};
