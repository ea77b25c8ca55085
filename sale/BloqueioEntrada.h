// Keyboard and mouse input of the till's windows held back while a sale is
// opened, imported or confirmed (the system-wide block of the original).
// Questions and dialogs lift it before they show.
#pragma once

// True blocks, false releases; always true. Installed as xBlockInput.
bool BlockInput(bool bloquear);
bool EntradaBloqueada();
