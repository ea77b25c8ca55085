/*
 * Turns packed bytes back into plain ones and packs plain ones as gzip, choosing the decoder by
 * the leading bytes of the data. ZIP archives are loaded whole into memory and go through libzip,
 * while other input, unrecognised input included, goes to the inflate helpers. The forms that
 * return bytes pass through CheckedDeCompress and raise on a failed check; the stream form of
 * DeCompress leaves the bool to its caller.
 */
#include "fiscal/base/VexoCompress.h"

#include <zip.h>

#include <memory>
#include <sstream>

#include "fiscal/base/StreamUtils.h"
#include "fiscal/base/VexoUtil.h"

namespace {

[[noreturn]] void RaiseZipError(zip_error_t* error) {
  std::string msg = zip_error_strerror(error);
  zip_error_fini(error);
  throw EZDecompressionError("Erro ao ler arquivo ZIP: " + msg);
}

AnsiString FirstZipEntry(const AnsiString& archive) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves ownership of the bytes here: libzip reads straight from archive, which must
  // outlive the zip handle.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!source) RaiseZipError(&error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip) {
    // A failed open leaves the source with the caller; after a successful one the handle owns it
    // and zip_discard releases both.
    zip_source_free(source);
    RaiseZipError(&error);
  }
  std::unique_ptr<zip_t, decltype(&zip_discard)> closer(zip, zip_discard);
  zip_stat_t stat;
  zip_file_t* file = nullptr;
  if (zip_get_num_entries(zip, 0) < 1 || zip_stat_index(zip, 0, 0, &stat) != 0 ||
      !(file = zip_fopen_index(zip, 0, 0))) {
    zip_error_t* zipError = zip_get_error(zip);
    // An archive with no entries is no error to libzip, so the code is still OK here; ZIP_ER_NOENT
    // gives the exception a meaningful text.
    if (zip_error_code_zip(zipError) == ZIP_ER_OK) zip_error_set(zipError, ZIP_ER_NOENT, 0);
    throw EZDecompressionError(std::string("Erro ao ler arquivo ZIP: ") + zip_error_strerror(zipError));
  }
  AnsiString content;
  char buffer[65536];
  zip_int64_t n;
  while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  // The text belongs to file, so it is copied before zip_fclose frees it.
  std::string msg = n < 0 ? zip_error_strerror(zip_file_get_error(file)) : "";
  zip_fclose(file);
  if (n < 0) throw EZDecompressionError("Erro ao ler arquivo ZIP: " + msg);
  return content;
}

AnsiString CheckedDeCompress(std::istream& AStream) {
  std::stringstream out;
  bool checked;
  if (DetectCompressType(AStream) == ctZipFile)
    checked = ZipFileDeCompress(AStream, out);
  else
    checked = unzipStreamCheck(AStream, out) != TZIntegrity::Failed;
  if (!checked)
    throw EZDecompressionError("Erro ao descompactar: os dados não conferem com a verificação de integridade");
  return out.str();
}

}  // namespace

// Reads from offset 0 whatever the current position, so the stream must be seekable. Fewer than
// four bytes simply match less. Zlib data starting 78 01 gives ctUnknown, yet DeCompress still
// passes it to the inflate helper.
TCompressType DetectCompressType(std::istream& AStream) {
  int64_t position = StreamPosition(AStream);
  StreamSeek(AStream, 0);
  AnsiString head = ReadStreamBytes(AStream, 4);
  StreamSeek(AStream, position);
  if (head.starts_with("\x1F\x8B\x08")) return ctGZip;
  if (head.starts_with("\x78\x9C")) return ctZLib;
  if (head == "\x50\x4B\x03\x04") return ctZipFile;
  return ctUnknown;
}

bool ZipFileDeCompress(std::istream& inStream, std::ostream& outStream) {
  WriteStreamBytes(outStream, FirstZipEntry(StreamToBytes(inStream)));
  return true;
}

bool DeCompress(std::istream& inStream, std::ostream& outStream) {
  if (DetectCompressType(inStream) == ctZipFile) return ZipFileDeCompress(inStream, outStream);
  return unzipStream(inStream, outStream);
}

AnsiString DeCompress(std::istream& AStream) { return CheckedDeCompress(AStream); }

AnsiString DeCompress(std::string_view ABinaryString) {
  std::istringstream in{std::string(ABinaryString)};
  return CheckedDeCompress(in);
}

void GZipCompress(std::istream& inStream, std::ostream& outStream) {
  zipStream(inStream, outStream, clDefault, zsGZip);
}

AnsiString GZipCompress(std::istream& AStream) {
  std::stringstream out;
  GZipCompress(AStream, out);
  return out.str();
}

AnsiString GZipCompress(std::string_view ABinaryString) {
  std::istringstream in{std::string(ABinaryString)};
  return GZipCompress(in);
}

AnsiString UnZip(std::istream& AStream) { return DeCompress(AStream); }

AnsiString UnZip(std::string_view ABinaryString) { return DeCompress(ABinaryString); }
