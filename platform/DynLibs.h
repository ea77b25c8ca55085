// Run-time loading of shared libraries (vendor libraries of TEF, SAT,
// printers): dlopen/dlsym. A name with a "/" is a path; otherwise the
// system's library search applies.
#pragma once

#include <string>

using TLibHandle = void*;

TLibHandle LoadLibrary(const std::string& fileName);  // nullptr on failure
void* GetProcAddress(TLibHandle lib, const std::string& name);  // nullptr when missing
bool FreeLibrary(TLibHandle lib);
// Text of the last loading failure of the calling thread (emptied by a
// successful LoadLibrary or GetProcAddress).
std::string LastLibraryError();
