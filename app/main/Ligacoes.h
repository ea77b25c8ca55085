// The program's libraries joined: each hook a lower library calls (the
// shell's, the sale's, the cash drawer's) filled with the screen or routine
// of the library above it that does the work.
#pragma once

void LigaGanchos();
