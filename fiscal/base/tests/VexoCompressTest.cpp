#include "fiscal/base/VexoCompress.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "fiscal/base/VexoUtil.h"
#include "testing/TestTools.h"

namespace {

using fake::ReadBinaryFile;
using fake::RunTool;
using fake::ShellQuote;
using fake::WriteBinaryFile;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A document-like text: compressible, UTF-8 with accents.
std::string SampleXml() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe>";
  for (int i = 0; i < 500; ++i) xml += "<det nItem=\"" + std::to_string(i) + "\"><xProd>Pão de queijo</xProd></det>";
  return xml + "</NFe>";
}

TEST(VexoCompress, DetectCompressTypeLooksAtTheFirstBytes) {
  struct Case { std::string head; TCompressType type; };
  const Case cases[] = {
      {std::string("\x1F\x8B\x08\x00", 4), ctGZip},
      {std::string("\x1F\x8B\x09\x00", 4), ctUnknown},
      {std::string("\x78\x9C\x01\x02", 4), ctZLib},
      {std::string("\x78\xDA\x01\x02", 4), ctUnknown},
      {std::string("PK\x03\x04", 4), ctZipFile},
      {std::string("PK\x05\x06", 4), ctUnknown},
      {"<?xml version=\"1.0\"?>", ctUnknown},
      {"", ctUnknown},
  };
  for (const Case& c : cases) {
    std::istringstream stream(c.head + "rest");
    stream.seekg(3);
    EXPECT_EQ(DetectCompressType(stream), c.type) << c.head;
    EXPECT_EQ(stream.tellg(), 3);
  }
}

TEST(VexoCompress, GZipOfNothingIsAnEmptyMember) {
  std::string gz = GZipCompress(std::string_view());
  ASSERT_GE(gz.size(), 18u);
  EXPECT_EQ(gz.substr(gz.size() - 8), std::string(8, '\0'));  // CRC-32 and size of no bytes
  EXPECT_EQ(UnZip(gz), "");
}

TEST(VexoCompress, UnZipGivesBackWhatGZipCompressGot) {
  for (const std::string& data : {std::string("a"), SampleXml(), RandomBytes(300000, 7), std::string(70000, '\0')}) {
    std::string gz = GZipCompress(data);
    EXPECT_EQ(UnZip(gz), data);
    std::istringstream stream(gz);
    EXPECT_EQ(UnZip(stream), data);
    EXPECT_EQ(DeCompress(gz), data);
  }
}

TEST(VexoCompress, StreamFormsMatchTheByteForms) {
  std::istringstream in(SampleXml());
  std::stringstream gz;
  GZipCompress(in, gz);
  EXPECT_EQ(gz.tellp(), 0);  // left rewound
  std::stringstream plain;
  EXPECT_TRUE(DeCompress(gz, plain));
  EXPECT_EQ(plain.str(), SampleXml());
}

TEST(VexoCompress, CorruptDataIsRefusedByTheByteForms) {
  std::string gz = GZipCompress(SampleXml());
  std::string badCrc = gz;
  badCrc[badCrc.size() - 6] ^= 0x10;
  EXPECT_THROW(UnZip(badCrc), EZDecompressionError);
  std::string badSize = gz;
  badSize[badSize.size() - 1] ^= 0x01;
  EXPECT_THROW(DeCompress(badSize), EZDecompressionError);
  EXPECT_THROW(UnZip(gz.substr(0, gz.size() - 30)), EZDecompressionError);
  EXPECT_THROW(UnZip("plain text is not compressed"), EZDecompressionError);
}

TEST(VexoCompress, GzipToolReadsWhatWeCompress) {
  fake::TempDir dir;
  const std::string data = SampleXml() + RandomBytes(5000, 3);
  WriteBinaryFile(dir.File("lote.xml.gz"), GZipCompress(data));
  auto result = RunTool("gzip -t " + ShellQuote(dir.File("lote.xml.gz")));
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  result = RunTool("gzip -dc " + ShellQuote(dir.File("lote.xml.gz")) + " > " + ShellQuote(dir.File("lote.xml")));
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  EXPECT_EQ(ReadBinaryFile(dir.File("lote.xml")), data);
}

TEST(VexoCompress, WeReadWhatGzipCompresses) {
  fake::TempDir dir;
  const std::string data = SampleXml();
  WriteBinaryFile(dir.File("doc.xml"), data);
  // gzip keeps the file name in the header (flag 08); -9 sets the extra flags.
  for (const std::string options : {"-c", "-9 -c", "-1 -c -n"}) {
    auto result = RunTool("gzip " + options + " " + ShellQuote(dir.File("doc.xml")) + " > " +
                          ShellQuote(dir.File("doc.xml.gz")));
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    std::string gz = ReadBinaryFile(dir.File("doc.xml.gz"));
    EXPECT_EQ(UnZip(gz), data) << options;
  }
}

TEST(VexoCompress, GZipHeaderFieldsAreSkipped) {
  const std::string data = "conteúdo do documento";
  std::string member = GZipCompress(data);
  // The same deflate data and trailer behind a header with an extra field, a
  // file name, a comment and a header CRC (flags 04, 08, 10, 02).
  std::string header("\x1F\x8B\x08\x1E\x00\x00\x00\x00\x00\x03", 10);
  header += std::string("\x03\x00", 2) + "xyz";
  header += std::string("doc.xml\0", 8) + std::string("um comentário\0", 15) + std::string("\x12\x34", 2);
  EXPECT_EQ(UnZip(header + member.substr(10)), data);
}

TEST(VexoCompress, FirstEntryOfAZipArchive) {
  fake::TempDir dir;
  WriteBinaryFile(dir.File("first.xml"), SampleXml());
  WriteBinaryFile(dir.File("second.txt"), "the second file");
  for (const std::string options : {"-q", "-q -0"}) {  // deflated and stored
    std::string archive = dir.File("docs" + std::to_string(options.size()) + ".zip");
    auto result = RunTool("cd " + ShellQuote(dir.Path()) + " && zip " + options + " " + ShellQuote(archive) +
                          " first.xml second.txt");
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    std::string bytes = ReadBinaryFile(archive);
    std::istringstream stream(bytes);
    EXPECT_EQ(DetectCompressType(stream), ctZipFile);
    EXPECT_EQ(UnZip(bytes), SampleXml()) << options;
    std::stringstream out;
    EXPECT_TRUE(ZipFileDeCompress(stream, out));
    EXPECT_EQ(out.str(), SampleXml());
  }
}

TEST(VexoCompress, DamagedOrEmptyZipArchivesRaise) {
  fake::TempDir dir;
  WriteBinaryFile(dir.File("only.txt"), std::string(4000, 'z') + "end");
  auto result = RunTool("cd " + ShellQuote(dir.Path()) + " && zip -q -0 one.zip only.txt");
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  std::string archive = ReadBinaryFile(dir.File("one.zip"));
  std::string damaged = archive;
  damaged[archive.find("zzzz") + 100] = 'Y';  // inside the stored data: the entry's CRC no longer matches
  EXPECT_THROW(UnZip(damaged), EZDecompressionError);

  std::string noEntries = std::string("PK\x03\x04", 4) + std::string(40, '\0');
  EXPECT_THROW(UnZip(noEntries), EZDecompressionError);
  std::string emptyArchive = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  EXPECT_THROW(UnZip(emptyArchive), EZDecompressionError);
}

}  // namespace
