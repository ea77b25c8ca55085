#include "DiscoCheio.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> gCheio{false};
// Writes still to refuse after the disk has room again.
std::atomic<int> gRecusas{0};
sqlite3_vfs* gSistema = nullptr;
sqlite3_vfs gDisco;

// A file of the layer: the system's file follows it in the same block.
struct TArquivo {
  sqlite3_file Base;
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<TArquivo*>(f)->Real(); }

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
// Whether this write is refused: the disk full, or one of the writes to
// refuse.
bool Recusada() {
  if (gCheio) return true;
  int recusas = gRecusas.load();
  while (recusas > 0 && !gRecusas.compare_exchange_weak(recusas, recusas - 1)) {
  }
  return recusas > 0;
}

int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  return Recusada() ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 n) {
  return Recusada() ? SQLITE_FULL : Real(f)->pMethods->xTruncate(Real(f), n);
}
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckReservedLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int FileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int i, int n, int w, void volatile** p) {
  return Real(f)->pMethods->xShmMap(Real(f), i, n, w, p);
}
int ShmLock(sqlite3_file* f, int o, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), o, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int apaga) { return Real(f)->pMethods->xShmUnmap(Real(f), apaga); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

const sqlite3_io_methods gMetodos = {.iVersion = 3,
                                     .xClose = Close,
                                     .xRead = Read,
                                     .xWrite = Write,
                                     .xTruncate = Truncate,
                                     .xSync = Sync,
                                     .xFileSize = FileSize,
                                     .xLock = Lock,
                                     .xUnlock = Unlock,
                                     .xCheckReservedLock = CheckReservedLock,
                                     .xFileControl = FileControl,
                                     .xSectorSize = SectorSize,
                                     .xDeviceCharacteristics = DeviceCharacteristics,
                                     .xShmMap = ShmMap,
                                     .xShmLock = ShmLock,
                                     .xShmBarrier = ShmBarrier,
                                     .xShmUnmap = ShmUnmap,
                                     .xFetch = Fetch,
                                     .xUnfetch = Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* saida) {
  auto* a = reinterpret_cast<TArquivo*>(f);
  a->Base.pMethods = nullptr;
  const int r = gSistema->xOpen(gSistema, nome, a->Real(), flags, saida);
  if (a->Real()->pMethods) a->Base.pMethods = &gMetodos;
  return r;
}

}  // namespace

namespace DiscoCheio {

void Prepara() {
  if (gSistema) return;
  gSistema = sqlite3_vfs_find(nullptr);
  std::memcpy(&gDisco, gSistema, sizeof gDisco);
  gDisco.zName = "disco_cheio_dos_testes";
  gDisco.szOsFile = static_cast<int>(sizeof(TArquivo)) + gSistema->szOsFile;
  gDisco.xOpen = Open;
  gDisco.pNext = nullptr;
  sqlite3_vfs_register(&gDisco, 1);
}

void Enche(bool cheio) {
  gCheio = cheio;
  if (!cheio) gRecusas = 0;
}

void Recusa(int escritas) { gRecusas = escritas; }

}  // namespace DiscoCheio
