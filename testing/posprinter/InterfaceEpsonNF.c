/* An Epson printer behind the InterfaceEpsonNF library: a port that opens
   and closes, commands recorded as sent, and the status, slip, model and
   serial-number calls answering what the test set. */
#include <stddef.h>
#include <string.h>

static int opened;
static char port[64];
static char sent[65536];
static size_t nsent;
static int status;
static int drawer;
static char slip[4] = "000";
static char model[33] = "TM-T20";
static char serial[33] = "X5XT123456";

/* Here 1 means success and 0 failure, and a null name is refused. Opening again replaces the
   port's name. */
int IniciaPorta(const char* name) {
  if (!name) return 0;
  strncpy(port, name, sizeof port - 1);
  opened = 1;
  return 1;
}

int FechaPorta(void) {
  if (!opened) return 0;
  opened = 0;
  return 1;
}

int ComandoTX(const char* data, int count) {
  /* The negative test must come before the cast, which would turn -1 into a huge size. */
  if (!opened || count < 0 || nsent + (size_t)count > sizeof sent) return 0;
  memcpy(sent + nsent, data, (size_t)count);
  nsent += (size_t)count;
  return 1;
}

int Le_Status(void) { return status; }
int Le_Status_Gaveta(void) { return drawer; }

int Le_Status_Slip(char* buffer) {
  /* Three characters are written without a closing zero, so the caller has to supply one. */
  memcpy(buffer, slip, 3);
  return 1;
}

int LeModelo(char* buffer) {
  memcpy(buffer, model, strlen(model));
  return 1;
}

int LeNumeroSerie(char* buffer) {
  memcpy(buffer, serial, strlen(serial));
  return 1;
}

int LeMICR(char* buffer) {
  (void)buffer;
  return 0;
}

void FakeEpsonSet(int newStatus, int newDrawer, const char* newSlip, const char* newModel) {
  status = newStatus;
  drawer = newDrawer;
  /* newSlip must have at least three characters. The closing zero at slip[3] is untouched. */
  memcpy(slip, newSlip, 3);
  /* strncpy fills the rest with zeros, so a shorter model leaves no tail of a longer one. */
  strncpy(model, newModel, 32);
}

size_t FakeEpsonSent(char* buffer, size_t size) {
  size_t n = nsent < size ? nsent : size;
  memcpy(buffer, sent, n);
  return n;
}

size_t FakeEpsonPort(char* buffer, size_t size) {
  strncpy(buffer, port, size);
  return strlen(port);
}

/* The status, drawer, slip and model answers survive a reset; a test that changed them must set
   them back through FakeEpsonSet. */
void FakeEpsonReset(void) {
  opened = 0;
  nsent = 0;
  port[0] = 0;
}
