/*
 * Gives standard streams size, position and bulk read or write operations. The seeking helpers
 * clear the state flags first, because after an end-of-file or failure tellg and seekg would fail.
 */
#include "fiscal/base/StreamUtils.h"

#include <istream>
#include <ostream>

int64_t StreamPosition(std::istream& AStream) {
  AStream.clear();
  return static_cast<int64_t>(AStream.tellg());
}

void StreamSeek(std::istream& AStream, int64_t APosition) {
  AStream.clear();
  AStream.seekg(APosition, std::ios::beg);
}

void StreamSeek(std::ostream& AStream, int64_t APosition) {
  AStream.clear();
  AStream.seekp(APosition, std::ios::beg);
}

// Measures by seeking to the end and back, so the stream must be seekable.
int64_t StreamSize(std::istream& AStream) {
  int64_t Position = StreamPosition(AStream);
  AStream.seekg(0, std::ios::end);
  int64_t Size = static_cast<int64_t>(AStream.tellg());
  StreamSeek(AStream, Position);
  return Size;
}

int64_t StreamSize(std::ostream& AStream) {
  AStream.clear();
  auto Position = AStream.tellp();
  AStream.seekp(0, std::ios::end);
  int64_t Size = static_cast<int64_t>(AStream.tellp());
  AStream.seekp(Position);
  return Size;
}

AnsiString ReadStreamBytes(std::istream& AStream, int64_t ACount) {
  int64_t Position = StreamPosition(AStream);
  // The count is limited to what is left: at position 40 of 100 bytes, asking for 80 returns 60. A
  // position at or past the end gives an empty result.
  int64_t Left = StreamSize(AStream) - Position;
  if (ACount < 0 || ACount > Left) ACount = Left;
  if (ACount <= 0) return {};
  AnsiString Result(static_cast<size_t>(ACount), '\0');
  AStream.read(Result.data(), ACount);
  Result.resize(static_cast<size_t>(AStream.gcount()));
  return Result;
}

AnsiString StreamToBytes(std::istream& AStream) {
  StreamSeek(AStream, 0);
  return ReadStreamBytes(AStream);
}

// A stream that had already failed on entry raises too, as its flags are not cleared here.
void WriteStreamBytes(std::ostream& AStream, std::string_view ABytes) {
  AStream.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
  if (!AStream) throw Exception("Stream write error");
}
