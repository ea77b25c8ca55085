// Keyboard and mouse input of the till's windows held back while a sale is
// opened, imported or confirmed (the system-wide block of the original),
// always released at the end. The windows open when it begins are held; a
// window opened meanwhile (a question, a message) takes input at once.
#pragma once

// True blocks, false releases; always true. Installed as xBlockInput.
bool BlockInput(bool bloquear);
bool EntradaBloqueada();
