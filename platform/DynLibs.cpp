/*
 * Wraps dlopen, dlsym and dlclose, and keeps the text of the latest failure per thread, so a
 * caller must ask for it on the thread whose call failed. A successful unload leaves that text as
 * it was.
 */
#include "platform/DynLibs.h"

#include <dlfcn.h>

namespace {

thread_local std::string gLastError;

void SetError(const char* fallback) {
  const char* e = dlerror();
  gLastError = e ? e : fallback;
}

}  // namespace

TLibHandle LoadLibrary(const std::string& fileName) {
  if (fileName.empty()) {  // dlopen would hand out the program itself
    gLastError = "empty library name";
    return nullptr;
  }
  void* lib = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    SetError(("cannot load " + fileName).c_str());
    return nullptr;
  }
  gLastError.clear();
  return lib;
}

void* GetProcAddress(TLibHandle lib, const std::string& name) {
  if (!lib) {
    gLastError = "no library";
    return nullptr;
  }
  // Discards an error still pending from an earlier dl call, so that SetError reports this
  // lookup's own.
  dlerror();
  void* fn = dlsym(lib, name.c_str());
  if (!fn) {
    SetError(("undefined symbol: " + name).c_str());
    return nullptr;
  }
  gLastError.clear();
  return fn;
}

bool FreeLibrary(TLibHandle lib) {
  if (!lib) return false;
  if (dlclose(lib) != 0) {
    SetError("cannot unload the library");
    return false;
  }
  return true;
}

std::string LastLibraryError() { return gLastError; }
