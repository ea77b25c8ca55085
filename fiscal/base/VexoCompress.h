// VexoCompress: recognises gzip, zlib and ZIP data, decompresses it, and
// compresses to gzip (the batches sent compressed to the tax authority).
#pragma once

#include <iosfwd>
#include <string_view>

#include "fiscal/base/GZIPUtils.h"
#include "platform/SysUtils.h"

enum TCompressType { ctUnknown = 0, ctZLib = 1, ctGZip = 2, ctZipFile = 3 };

// From the first bytes (the position is restored): 1F 8B 08 gzip, 78 9C
// zlib, 50 4B 03 04 ZIP archive.
TCompressType DetectCompressType(std::istream& AStream);

// Inflates gzip or zlib data, or copies the first entry of a ZIP archive;
// true when the data's integrity check passed.
bool DeCompress(std::istream& inStream, std::ostream& outStream);
// The decompressed bytes. Unlike the stream form these refuse data whose
// integrity check failed (EZDecompressionError): corrupt data is never
// handed on as if it were the document.
AnsiString DeCompress(std::istream& AStream);
AnsiString DeCompress(std::string_view ABinaryString);

void GZipCompress(std::istream& inStream, std::ostream& outStream);
AnsiString GZipCompress(std::istream& AStream);
AnsiString GZipCompress(std::string_view ABinaryString);

// Copies the first entry (index 0) of a ZIP archive; other entries are
// ignored. An archive without entries, or a damaged one, raises
// EZDecompressionError.
bool ZipFileDeCompress(std::istream& inStream, std::ostream& outStream);
