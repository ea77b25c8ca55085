/*
 * Compresses short texts into in-memory streams, checks the header and trailer bytes against
 * checksums computed from the plain text, and inflates the result back. The checksum functions are
 * first pinned to known values, because the framing cases rely on them. Further cases alter or cut
 * the compressed bytes to tell three outcomes apart: a checksum that fails, a checksum that is not
 * checked, and data that cannot be inflated.
 */
#include "fiscal/base/GZIPUtils.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The result is binary and may hold zero bytes, so callers must go by its size and not treat it as
// a C string.
std::string Zip(const std::string& data, TCompressionLevel level, TZStreamType type) {
  std::istringstream in(data);
  std::stringstream out;
  zipStream(in, out, level, type);
  return out.str();
}

// Works from the highest byte down, so bytes 78 56 34 12 give 0x12345678. The cast stops a byte of
// 0x80 or more from being sign-extended; at + 3 must lie inside the string.
uint32_t LE32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

TEST(GZIPUtils, ChecksumsOfKnownValues) {
  std::istringstream check("123456789");
  EXPECT_EQ(crc32(check), 0xCBF43926u);
  std::istringstream wiki("Wikipedia");
  EXPECT_EQ(adler32(1, &wiki), 0x11E60398u);
  EXPECT_EQ(adler32(1, nullptr), 1u);
  EXPECT_EQ(SwapEndian(0x12345678u), 0x78563412u);
}

TEST(GZIPUtils, ChecksumsRunFromThePositionAndRestoreIt) {
  std::istringstream stream("xx123456789yy");
  stream.seekg(2);
  // The second argument is an end position, not a count: 11 is start 2 plus nine digits.
  EXPECT_EQ(crc32(stream, 11), 0xCBF43926u);
  EXPECT_EQ(stream.tellg(), 2);
  stream.seekg(5);  // an end at or before the position covers no bytes
  EXPECT_EQ(crc32(stream, 5), 0u);
  EXPECT_EQ(crc32(stream, 3), 0u);
  EXPECT_EQ(stream.tellg(), 5);
  std::istringstream wiki("--Wikipedia--");
  wiki.seekg(2);
  // Here 9 is a count, unlike the end position crc32 takes: the nine letters after the dashes.
  EXPECT_EQ(adler32(1, &wiki, 9), 0x11E60398u);
  EXPECT_EQ(wiki.tellg(), 2);
}

TEST(GZIPUtils, GZipFramingCarriesTheLevelAndTheTrailer) {
  const std::string data(5000, 'q');
  struct Case { TCompressionLevel level; char extraFlags; };
  for (Case c : {Case{clFastest, 4}, Case{clMax, 2}, Case{clDefault, 0}, Case{clNone, 0}}) {
    std::string gz = Zip(data, c.level, zsGZip);
    // Ten header bytes and eight trailer bytes make 18, so anything above that is deflate data.
    ASSERT_GT(gz.size(), 18u);
    EXPECT_EQ(gz.substr(0, 8), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(gz[8], c.extraFlags) << c.level;
    EXPECT_EQ(static_cast<uint8_t>(gz[9]), 0xFF);
    std::istringstream whole(data);
    EXPECT_EQ(LE32(gz, gz.size() - 8), crc32(whole));
    EXPECT_EQ(LE32(gz, gz.size() - 4), data.size());

    std::istringstream in(gz);
    std::stringstream out;
    EXPECT_TRUE(unzipStream(in, out));
    EXPECT_EQ(out.str(), data);
  }
}

TEST(GZIPUtils, ZLibFramingEndsWithTheBigEndianChecksum) {
  const std::string data = "Nota Fiscal de Consumidor Eletrônica";
  std::string z = Zip(data, clDefault, zsZLib);
  EXPECT_EQ(z.substr(0, 2), "\x78\x9C");
  std::istringstream whole(data);
  // The zlib trailer stores its highest byte first; LE32 reads it reversed and SwapEndian puts it
  // right.
  EXPECT_EQ(SwapEndian(LE32(z, z.size() - 4)), adler32(1, &whole));
  std::istringstream in(z);
  std::stringstream out;
  EXPECT_TRUE(unzipStream(in, out));
  EXPECT_EQ(out.str(), data);
}

TEST(GZIPUtils, RawAndNoFramingGiveZLibsOwnStream) {
  for (TZStreamType type : {zsRaw, zsNo}) {
    std::string z = Zip("abcabcabc", clFastest, type);
    EXPECT_EQ(z[0], '\x78') << type;
    std::istringstream in(z);
    std::stringstream out;
    RawDeflateDeCompress(in, out);  // position 0: a zlib stream
    EXPECT_EQ(out.str(), "abcabcabc");
  }
}

TEST(GZIPUtils, RawDeflateAppendsToAFilledOutput) {
  std::istringstream in("payload payload payload");
  std::stringstream out;
  out << "HEAD";
  RawDeflateCompress(in, out, clDefault);
  std::string bytes = out.str();
  ASSERT_EQ(bytes.substr(0, 4), "HEAD");
  std::istringstream raw(bytes);
  raw.seekg(4);  // not at 0: raw deflate data
  std::stringstream plain;
  RawDeflateDeCompress(raw, plain);
  EXPECT_EQ(plain.str(), "payload payload payload");
}

TEST(GZIPUtils, ChecksumMismatchIsReportedNotRaised) {
  std::string gz = Zip("some document", clDefault, zsGZip);
  gz[gz.size() - 8] ^= 0x55;  // CRC-32
  std::istringstream in(gz);
  std::stringstream out;
  EXPECT_EQ(unzipStreamCheck(in, out), TZIntegrity::Failed);
  EXPECT_EQ(out.str(), "some document");

  std::string z = Zip("some document", clDefault, zsZLib);
  z.back() ^= 0x01;
  std::istringstream zin(z);
  std::stringstream zout;
  // A wrong Adler-32 gives false, not an exception.
  EXPECT_FALSE(unzipStream(zin, zout));
}

TEST(GZIPUtils, OtherZLibHeadersInflateWithoutOwnCheck) {
  std::string z = Zip("level one", clFastest, zsRaw);  // 78 01
  ASSERT_NE(static_cast<uint8_t>(z[1]), 0x9C);
  std::istringstream in(z);
  std::stringstream out;
  EXPECT_EQ(unzipStreamCheck(in, out), TZIntegrity::NotChecked);
  EXPECT_EQ(out.str(), "level one");
}

TEST(GZIPUtils, CorruptOrTruncatedDeflateDataRaises) {
  std::string gz = Zip(std::string(20000, 'x') + "tail", clDefault, zsGZip);
  std::string cut = gz.substr(0, gz.size() / 2);
  // After the ten header bytes, the low three bits of 0xFF announce a final block of type 3, which
  // deflate reserves, so inflating must fail.
  std::string garbage = std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10) + "\xFF\xFF\xFF\xFF\xFF\xFF";
  for (const std::string& bad : {cut, garbage, std::string("not compressed at all")}) {
    std::istringstream in(bad);
    std::stringstream out;
    EXPECT_THROW(unzipStream(in, out), EZDecompressionError);
  }
}

}  // namespace
