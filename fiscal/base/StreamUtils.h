// StreamUtils: the few operations of the platform's streams (size, position,
// whole-content copies) over standard C++ streams. The fiscal pack takes an
// in-memory or file stream as std::istream / std::ostream; these helpers keep
// the state flags of the streams sane around seeks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "platform/SysUtils.h"

// Size of the stream in bytes; the read position is restored.
int64_t StreamSize(std::istream& AStream);
int64_t StreamSize(std::ostream& AStream);
int64_t StreamPosition(std::istream& AStream);
void StreamSeek(std::istream& AStream, int64_t APosition);
void StreamSeek(std::ostream& AStream, int64_t APosition);
// Up to ACount bytes from the current position (all that is left when
// ACount < 0); the position moves past them.
AnsiString ReadStreamBytes(std::istream& AStream, int64_t ACount = -1);
// The whole stream from position 0; the position is left at its end.
AnsiString StreamToBytes(std::istream& AStream);
// Appends the bytes at the current write position; raises on a write failure.
void WriteStreamBytes(std::ostream& AStream, std::string_view ABytes);
