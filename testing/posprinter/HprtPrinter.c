/* An Elgin printer behind the HprtPrinter library: one printer object
   (model "i7"), a port that opens and closes, and direct I/O that records
   what is written and hands over what the test queued. */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* Its address is the handle given to the caller. The value is unused: the other library calls
   compare the pointer to recognise the printer. */
static int printer;
static int opened;
static wchar_t port[64];
static unsigned char written[65536];
static size_t nwritten;
static unsigned char toread[1024];
static size_t ntoread;

int PrtPrinterCreatorW(void** handle, const wchar_t* model) {
  if (!handle || !model || wcscmp(model, L"i7") != 0) return -1;
  *handle = &printer;
  return 0;
}

int PrtPortOpenW(void* handle, const wchar_t* name) {
  if (handle != &printer || !name) return -2;
  /* At most 63 characters are copied, so the last element keeps its initial zero and the name
     stays terminated. */
  wcsncpy(port, name, 63);
  opened = 1;
  return 0;
}

int PrtPortClose(void* handle) {
  if (handle != &printer || !opened) return -3;
  opened = 0;
  return 0;
}

/* One call can write, read or do both. The port must be open, and the write is stored before the
   queued answer is handed over. */
int PrtDirectIO(void* handle, const unsigned char* data, unsigned count, unsigned char* buffer, unsigned size,
                unsigned* read) {
  if (handle != &printer || !opened) return -4;
  /* A block is recorded whole or not at all, so the 65536 bytes are not exceeded. */
  if (data && count && nwritten + count <= sizeof written) {
    memcpy(written + nwritten, data, count);
    nwritten += count;
  }
  if (read) *read = 0;
  if (buffer && size && read) {
    size_t n = ntoread < size ? ntoread : size;
    memcpy(buffer, toread, n);
    /* What was read leaves the queue: with 10 bytes queued and a size of 4, the remaining 6 move
       to the front for the next call. */
    memmove(toread, toread + n, ntoread - n);
    ntoread -= n;
    *read = (unsigned)n;
  }
  return 0;
}

size_t FakeHprtWritten(unsigned char* buffer, size_t size) {
  size_t n = nwritten < size ? nwritten : size;
  memcpy(buffer, written, n);
  return n;
}

/* Replaces what was queued and does not append to it; beyond 1024 bytes the rest is dropped. */
void FakeHprtToRead(const unsigned char* data, size_t count) {
  if (count > sizeof toread) count = sizeof toread;
  memcpy(toread, data, count);
  ntoread = count;
}

int FakeHprtOpened(void) { return opened; }

size_t FakeHprtPort(char* buffer, size_t size) { return wcstombs(buffer, port, size); }

/* Clearing the counters is enough, since the buffers are read just up to them. */
void FakeHprtReset(void) {
  opened = 0;
  nwritten = 0;
  ntoread = 0;
  port[0] = 0;
}
