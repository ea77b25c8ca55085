// A till's disk that fills up: while it is full every write of the SQLite
// files (the database, its WAL) fails as a full disk makes it fail
// ("database or disk is full"); reads go on. Or only the next few writes
// fail so, as a disk that fills up a moment. It applies to the SQLite
// connections opened after the first use, which go through a file layer of
// the test's over the system's own.
#pragma once

namespace DiscoCheio {

// Puts the layer in place (once) for the connections opened from now on.
void Prepara();
void Enche(bool cheio);
// The next `escritas` writes fail as on a full disk; those after them go
// through.
void Recusa(int escritas);

}  // namespace DiscoCheio
