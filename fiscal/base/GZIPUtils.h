// GZIPUtils: the gzip (RFC 1952) and zlib (RFC 1950) framings around a raw
// deflate stream, and the CRC-32 and Adler-32 checksums over streams. The
// deflate engine is zlib.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "platform/SysUtils.h"

enum TZStreamType { zsNo = 0, zsRaw = 1, zsZLib = 2, zsGZip = 3 };
enum TCompressionLevel { clNone = 0, clFastest = 1, clDefault = 2, clMax = 3 };

// Errors of the deflate layer (corrupt or truncated data, engine failures).
class EZCompressionError : public Exception {
public:
  using Exception::Exception;
};
class EZDecompressionError : public Exception {
public:
  using Exception::Exception;
};

// Compresses the whole input (both streams rewound first) into the framing
// `streamType`: zsGZip and zsZLib write their framing around raw deflate data;
// zsRaw and zsNo give zlib's own framing. The output is left rewound.
void zipStream(std::istream& inStream, std::ostream& outStream, TCompressionLevel level = clDefault,
               TZStreamType streamType = zsZLib);

// What the framing's integrity check said about the inflated data.
enum class TZIntegrity {
  Passed,     // gzip CRC-32 and size, or the zlib checksum, matched
  Failed,     // they did not match: the data is corrupt
  NotChecked  // no framing recognised: zlib's own stream from offset 0
};
// Inflates a gzip member, a zlib stream starting 78 9C, or any other zlib
// stream into the output (both rewound before and after). Corrupt or
// truncated deflate data raises EZDecompressionError.
TZIntegrity unzipStreamCheck(std::istream& inStream, std::ostream& outStream);
// The same; true only when the framing's integrity check passed.
bool unzipStream(std::istream& inStream, std::ostream& outStream);

// An empty output receives the whole input (from 0) as a zlib stream;
// otherwise raw deflate data is appended at its end.
void RawDeflateCompress(std::istream& inStream, std::ostream& outStream, TCompressionLevel level);
// Input at position 0: a zlib stream; otherwise raw deflate data from the
// current position. The inflated bytes are written at the output's position.
void RawDeflateDeCompress(std::istream& inStream, std::ostream& outStream);

// CRC-32 of the bytes from the stream's position up to `end` (the stream
// size when 0); the position is restored.
uint32_t crc32(std::istream& stream, int64_t end = 0);
// Adler-32 continued from `checksum` over `size` bytes from the position (all
// that is left when 0); 1 for an absent stream; the position is restored.
uint32_t adler32(uint32_t checksum, std::istream* stream, int64_t size = 0);
uint32_t SwapEndian(uint32_t value);
