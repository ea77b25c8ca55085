// The program's libraries joined: each hook a lower library calls (the
// shell's, the sale's, the cash drawer's) filled with the screen or routine
// of the library above it that does the work.
#pragma once

void LigaGanchos();

// The cash screens' management reports printed on the till's receipt
// printer, at the port the screen names (part of LigaGanchos).
void LigaGerencialAoCaixa();
