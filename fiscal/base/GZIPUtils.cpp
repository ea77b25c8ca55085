/*
 * Packs and unpacks whole streams in memory as gzip, zlib or raw deflate, and computes checksums
 * over stream ranges. The sign of the window bits tells zlib whether to handle its own framing or
 * to work on bare deflate data. For gzip and zlib output, zipStream writes header and trailer
 * itself around bare data; unzipStreamCheck recognises the framing by its first bytes and compares
 * the trailer with checksums of the inflated result. Engine failures are raised as exceptions,
 * while a trailer mismatch is only a returned value.
 */
#include "fiscal/base/GZIPUtils.h"

#include <zlib.h>

#include <algorithm>
#include <istream>
#include <ostream>

#include "fiscal/base/StreamUtils.h"
#include "fiscal/base/VexoUtil.h"

namespace {

constexpr int ZLibWindowBits = MAX_WBITS;
// Negative window bits make zlib write or expect bare deflate data, with no header and no
// checksum.
constexpr int RawWindowBits = -MAX_WBITS;
constexpr size_t ChunkSize = 65535;

int ZLevel(TCompressionLevel level) {
  switch (level) {
    case clNone: return Z_NO_COMPRESSION;
    case clFastest: return Z_BEST_SPEED;
    case clMax: return Z_BEST_COMPRESSION;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

// zlib may leave msg null; zError then supplies the generic text for the code.
std::string ZMessage(const z_stream& zs, int code) {
  return zs.msg ? zs.msg : zError(code);
}

// The input is given at once with Z_FINISH, so the rounds only empty the buffer until zlib reports
// the end: 200,000 compressed bytes take four rounds of at most 65,535.
AnsiString Deflate(std::string_view data, TCompressionLevel level, int windowBits) {
  z_stream zs{};
  int rc = deflateInit2(&zs, ZLevel(level), Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) throw EZCompressionError("Erro ao compactar: " + ZMessage(zs, rc));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  AnsiString out;
  char buffer[ChunkSize];
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    rc = deflate(&zs, Z_FINISH);
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&zs);
      throw EZCompressionError("Erro ao compactar: " + ZMessage(zs, rc));
    }
    out.append(buffer, sizeof buffer - zs.avail_out);
  } while (rc != Z_STREAM_END);
  deflateEnd(&zs);
  return out;
}

// Stops at the end of the deflate data and ignores bytes after it, which lets unzipStreamCheck
// pass the trailer along. Empty input counts as incomplete data and raises.
AnsiString Inflate(std::string_view data, int windowBits) {
  z_stream zs{};
  int rc = inflateInit2(&zs, windowBits);
  if (rc != Z_OK) throw EZDecompressionError("Erro ao descompactar: " + ZMessage(zs, rc));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  AnsiString out;
  char buffer[ChunkSize];
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      // No preset dictionary is ever supplied, so a stream that asks for one is reported as a data
      // error.
      std::string msg = ZMessage(zs, rc == Z_NEED_DICT ? Z_DATA_ERROR : rc);
      inflateEnd(&zs);
      throw EZDecompressionError("Erro ao descompactar: " + msg);
    }
    out.append(buffer, sizeof buffer - zs.avail_out);
    // Input used up before the end of the deflate data: the data was cut.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) {
      inflateEnd(&zs);
      throw EZDecompressionError("Erro ao descompactar: dados incompletos");
    }
  } while (rc != Z_STREAM_END);
  inflateEnd(&zs);
  return out;
}

uint32_t Crc32Of(std::string_view data) {
  return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                                       static_cast<uInt>(data.size())));
}

uint32_t Adler32Of(uint32_t checksum, std::string_view data) {
  return static_cast<uint32_t>(
      ::adler32(checksum, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Needs at least four bytes; 78 56 34 12 gives 0x12345678.
uint32_t ReadLittleEndian32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
  return value;
}

// Deflated data appended at the end of the output.
void AppendDeflated(std::ostream& outStream, std::string_view data, TCompressionLevel level, int windowBits) {
  outStream.seekp(0, std::ios::end);
  WriteStreamBytes(outStream, Deflate(data, level, windowBits));
}

// Reads past the end as 0, so a truncated gzip header can be parsed without bounds checks at each
// field.
uint8_t Byte(const AnsiString& bytes, size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; }

// Skips the optional gzip header fields named by the flag byte; returns the
// offset of the deflate data.
size_t GZipDataOffset(const AnsiString& data) {
  uint8_t flags = Byte(data, 3);
  // The fixed header takes 10 bytes, and the optional fields follow in the order tested here. With
  // flag 0x08 and the name "a.txt", the zero is at offset 15 and the deflate data starts at 16.
  size_t pos = 10;
  if (flags & 0x04) pos += 2 + (Byte(data, pos) | (Byte(data, pos + 1) << 8));   // extra field
  for (uint8_t zeroTerminated : {uint8_t(0x08), uint8_t(0x10)}) {                // file name, comment
    if (flags & zeroTerminated) {
      size_t zero = data.find('\0', pos);
      pos = zero == AnsiString::npos ? data.size() : zero + 1;
    }
  }
  if (flags & 0x02) pos += 2;  // header CRC: not checked
  // A cut header may push the offset past the end; the limit keeps the caller's substr from
  // throwing, and Inflate then reports the empty rest as incomplete.
  return std::min(pos, data.size());
}

}  // namespace

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t SwapEndian(uint32_t value) {
  return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

uint32_t crc32(std::istream& stream, int64_t end) {
  int64_t position = StreamPosition(stream);
  if (end <= 0) end = StreamSize(stream);
  // `end` is an absolute offset, not a count: position 10 and end 30 cover 20 bytes. The lower
  // limit of 0 matters because ReadStreamBytes takes a negative count as everything left.
  uint32_t result = Crc32Of(ReadStreamBytes(stream, std::max<int64_t>(end - position, 0)));
  StreamSeek(stream, position);
  return result;
}

uint32_t adler32(uint32_t checksum, std::istream* stream, int64_t size) {
  if (!stream) return 1;
  int64_t position = StreamPosition(*stream);
  uint32_t result = Adler32Of(checksum, ReadStreamBytes(*stream, size > 0 ? size : -1));
  StreamSeek(*stream, position);
  return result;
}

void RawDeflateCompress(std::istream& inStream, std::ostream& outStream, TCompressionLevel level) {
  // Must be tested before anything is written, since it decides between a complete zlib stream and
  // bare data.
  bool outputEmpty = StreamSize(outStream) == 0;
  AppendDeflated(outStream, StreamToBytes(inStream), level, outputEmpty ? ZLibWindowBits : RawWindowBits);
}

void RawDeflateDeCompress(std::istream& inStream, std::ostream& outStream) {
  bool framed = StreamPosition(inStream) == 0;
  WriteStreamBytes(outStream, Inflate(ReadStreamBytes(inStream), framed ? ZLibWindowBits : RawWindowBits));
}

// For gzip and zlib the output must be empty on entry: the header goes to offset 0, but
// AppendDeflated seeks to the end. The input is read whole before any output is written.
void zipStream(std::istream& inStream, std::ostream& outStream, TCompressionLevel level, TZStreamType streamType) {
  StreamSeek(inStream, 0);
  StreamSeek(outStream, 0);
  switch (streamType) {
    case zsGZip: {
      const AnsiString data = StreamToBytes(inStream);
      char extraFlags = level == clFastest ? 4 : level == clMax ? 2 : 0;
      // The length 8 is explicit because the header contains zero bytes, at which a plain literal
      // would be cut. With the two bytes added it makes the 10 of a gzip header without optional
      // fields.
      WriteStreamBytes(outStream, AnsiString("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8) + extraFlags + '\xFF');
      AppendDeflated(outStream, data, level, RawWindowBits);
      // The gzip trailer is little-endian, and its size field holds the length modulo 2^32.
      WriteStreamBytes(outStream, IntToLEStr(Crc32Of(data), 4) + IntToLEStr(static_cast<uint32_t>(data.size()), 4));
      StreamSeek(inStream, 0);
      break;
    }
    case zsZLib: {
      const AnsiString data = StreamToBytes(inStream);
      WriteStreamBytes(outStream, "\x78\x9C");
      AppendDeflated(outStream, data, level, RawWindowBits);
      // zlib stores its checksum big-endian, unlike gzip, and Adler-32 starts from 1.
      WriteStreamBytes(outStream, IntToBEStr(Adler32Of(1, data), 4));
      StreamSeek(inStream, 0);
      break;
    }
    default:
      RawDeflateCompress(inStream, outStream, level);
  }
  StreamSeek(outStream, 0);
}

TZIntegrity unzipStreamCheck(std::istream& inStream, std::ostream& outStream) {
  AnsiString data = StreamToBytes(inStream);
  StreamSeek(outStream, 0);
  TZIntegrity result;
  AnsiString inflated;
  if (data.size() >= 3 && data.compare(0, 3, "\x1F\x8B\x08") == 0) {
    size_t start = GZipDataOffset(data);
    inflated = Inflate(std::string_view(data).substr(start), RawWindowBits);
    // The trailer is taken from the last 8 bytes of the input, not from where the deflate data
    // ended, so anything after the gzip member makes the check fail.
    std::string_view trailer = data.size() >= start + 8 ? std::string_view(data).substr(data.size() - 8) : "";
    bool ok = trailer.size() == 8 && ReadLittleEndian32(trailer) == Crc32Of(inflated) &&
              ReadLittleEndian32(trailer.substr(4)) == static_cast<uint32_t>(inflated.size());
    result = ok ? TZIntegrity::Passed : TZIntegrity::Failed;
  } else if (data.size() >= 2 && data.compare(0, 2, "\x78\x9C") == 0) {
    inflated = Inflate(std::string_view(data).substr(2), RawWindowBits);
    // The checksum is stored big-endian, hence the swap after a little-endian read. Six bytes are
    // the least that hold the header and the checksum.
    uint32_t expected = data.size() >= 6 ? SwapEndian(ReadLittleEndian32(std::string_view(data).substr(data.size() - 4))) : 0;
    result = data.size() >= 6 && expected == Adler32Of(1, inflated) ? TZIntegrity::Passed : TZIntegrity::Failed;
  } else {
    // Here zlib parses the header and verifies the checksum itself, so a mismatch raises instead
    // of giving Failed.
    inflated = Inflate(data, ZLibWindowBits);
    result = TZIntegrity::NotChecked;
  }
  // Reached on Failed too, so the output then holds the mismatching data; a caller must look at
  // the result before using it.
  WriteStreamBytes(outStream, inflated);
  StreamSeek(inStream, 0);
  StreamSeek(outStream, 0);
  return result;
}

bool unzipStream(std::istream& inStream, std::ostream& outStream) {
  return unzipStreamCheck(inStream, outStream) == TZIntegrity::Passed;
}
