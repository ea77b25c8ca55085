#include "fiscal/base/VexoImage.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fiscal/base/VexoUtil.h"
#include "testing/TestTools.h"

namespace {

TStringList Lines(std::initializer_list<std::string> lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  return list;
}

// A 1-bit bitmap 10 wide and 2 high: the top row black from x 0 to 3, the
// bottom row black only at x 9.
TVexoBitmap MonoSample() {
  TVexoBitmap bitmap(10, 2, pf1bit, clWhite);
  for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, 0, clBlack);
  bitmap.SetPixel(9, 1, clBlack);
  return bitmap;
}

// The raster written as a binary PGM, each module `scale` pixels, with a
// margin of four white modules around it as paper gives a printed code.
std::string ToPgm(const TVexoBitmap& bitmap, int scale) {
  const int margin = 4 * scale;
  const int width = bitmap.Width() * scale + 2 * margin, height = bitmap.Height() * scale + 2 * margin;
  std::string pgm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int bx = (x - margin) / scale, by = (y - margin) / scale;
      bool inside = x >= margin && y >= margin && bx < bitmap.Width() && by < bitmap.Height();
      pgm += inside && bitmap.Pixel(bx, by) == clBlack ? '\0' : '\xFF';
    }
  return pgm;
}

std::string DecodeWithZbar(const TVexoBitmap& bitmap) {
  fake::TempDir dir;
  fake::WriteBinaryFile(dir.File("qr.pgm"), ToPgm(bitmap, 4));
  auto result = fake::RunTool("zbarimg --raw -q " + fake::ShellQuote(dir.File("qr.pgm")));
  EXPECT_EQ(result.ExitCode, 0) << result.Errors;
  if (!result.Output.empty() && result.Output.back() == '\n') result.Output.pop_back();
  return result.Output;
}

// The consultation address of an NFC-e in the first QR code layout, whose
// parameters make it long.
std::string NfceConsultationAddress() {
  return "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=43191112345678000195650010000001231123456780"
         "&nVersao=100&tpAmb=1&cDest=12345678909&dhEmi=323031392d31312d32305431303a31353a33302d30333a3030"
         "&vNF=123.45&vICMS=0.00&digVal=456661746a7355714b595372717631384f31466c413368634948493d"
         "&cIdToken=000001&cHashQRCode=95CB0BFD2977C761298D9624E4B4D4C72A39974A";
}

TEST(VexoImage, QRCodeOfA300CharacterAddressDecodesBack) {
  const std::string address = NfceConsultationAddress().substr(0, 300);
  ASSERT_EQ(LengthNativeString(address), 300);
  TVexoBitmap bitmap;
  PintarQRCode(address, bitmap, qrUTF8NoBOM);
  EXPECT_EQ(DecodeWithZbar(bitmap), address);
}

TEST(VexoImage, QRCodesOfOtherTextsAndModesDecodeBack) {
  struct Case { std::string text; TQRCodeEncoding mode; };
  const Case cases[] = {
      {NfceConsultationAddress(), qrAuto},
      {"https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43191112345678000195650010000001231123456780|2|1|1|"
       "95CB0BFD2977C761298D9624E4B4D4C72A39974A", qrUTF8NoBOM},
      {"35191112345678000195590000123450001234567890", qrNumeric},
      {"NFC-E 123 $%*+-./:", qrAlphanumeric},
  };
  for (const Case& c : cases) {
    TVexoBitmap bitmap;
    PintarQRCode(c.text, bitmap, c.mode);
    EXPECT_EQ(DecodeWithZbar(bitmap), c.text) << c.mode;
  }
}

TEST(VexoImage, QRCodeIsSquareWithAWhiteQuietZone) {
  TVexoBitmap bitmap(3, 7, pf1bit, clBlack);  // replaced whole
  PintarQRCode("NFC-e", bitmap, qrUTF8NoBOM);
  const int size = bitmap.Width();
  ASSERT_EQ(bitmap.Height(), size);
  EXPECT_EQ((size - 2 - 21) % 4, 0);  // versions grow by 4 modules from 21
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  for (int i = 0; i < size; ++i) {
    EXPECT_EQ(bitmap.Pixel(i, 0), clWhite);
    EXPECT_EQ(bitmap.Pixel(i, size - 1), clWhite);
    EXPECT_EQ(bitmap.Pixel(0, i), clWhite);
    EXPECT_EQ(bitmap.Pixel(size - 1, i), clWhite);
  }
  EXPECT_EQ(bitmap.Pixel(1, 1), clBlack);  // corner of the top-left finder pattern
}

TEST(VexoImage, QRCodeRefusesTextItsModeCannotCarry) {
  TVexoBitmap bitmap;
  EXPECT_THROW(PintarQRCode("12a4", bitmap, qrNumeric), EVexoImage);
  EXPECT_THROW(PintarQRCode("lower case", bitmap, qrAlphanumeric), EVexoImage);
  EXPECT_THROW(PintarQRCode(std::string(5000, 'x'), bitmap, qrUTF8NoBOM), EVexoImage);
}

TEST(VexoImage, MonochromeBmpGivesRowsTopFirstRoundedToBytes) {
  std::istringstream bmp(MonoSample().SaveToBMP());
  EXPECT_TRUE(IsBMP(bmp, true));
  int width = 0, height = 0;
  AnsiString raster;
  BMPMonoToRasterStr(bmp, true, width, height, raster);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 2);
  // Printed dots are 1; the six dots beyond the picture are not printed.
  EXPECT_EQ(raster, std::string("\xF0\x00\x00\x40", 4));

  BMPMonoToRasterStr(bmp, false, width, height, raster);
  EXPECT_EQ(raster, std::string("\x0F\xFF\xFF\xBF", 4));
}

TEST(VexoImage, BmpThatIsNotMonochromeOrHasNoRowsRaises) {
  std::istringstream colour(TVexoBitmap(4, 4, pf24bit).SaveToBMP());
  EXPECT_TRUE(IsBMP(colour, false));
  EXPECT_FALSE(IsBMP(colour, true));
  int width, height;
  AnsiString raster;
  try {
    BMPMonoToRasterStr(colour, true, width, height, raster);
    FAIL();
  } catch (const EVexoImage& e) {
    EXPECT_STREQ(e.what(), "Imagem não é BMP Monocromática");
  }

  for (int32_t badHeight : {0, -2}) {  // no rows; rows top-down
    std::string bytes = MonoSample().SaveToBMP();
    bytes.replace(22, 4, IntToLEStr(static_cast<uint32_t>(badHeight), 4));
    std::istringstream bmp(bytes);
    try {
      BMPMonoToRasterStr(bmp, true, width, height, raster);
      FAIL();
    } catch (const EVexoImage& e) {
      EXPECT_EQ(std::string(e.what()), "Altura do Bitmap [" + std::to_string(badHeight) + "] inválida");
    }
  }

  for (const std::string& shortStream : {std::string(), std::string("BM"), std::string("PK\x03\x04")}) {
    std::istringstream stream(shortStream);
    EXPECT_FALSE(IsBMP(stream, true));  // a test of what the data is never raises
    EXPECT_EQ(IsBMP(stream, false), shortStream == "BM");
  }

  std::string truncated = MonoSample().SaveToBMP();
  truncated.resize(truncated.size() - 6);
  std::istringstream cut(truncated);
  EXPECT_THROW(BMPMonoToRasterStr(cut, true, width, height, raster), Exception);
}

// A header whose sizes the pixel data cannot hold is a truncated picture:
// it raises instead of repeating the same few bytes into a huge raster.
TEST(VexoImage, BmpHeaderPromisingMoreThanItsDataRaises) {
  struct {
    int offset;
    int32_t value;
  } casos[] = {
      {22, 40000000},  // height
      {18, 1000000},   // width
      {34, 1},         // size of the pixel data: less than one row each
  };
  for (const auto& c : casos) {
    std::string bytes = MonoSample().SaveToBMP();
    bytes.replace(c.offset, 4, IntToLEStr(static_cast<uint32_t>(c.value), 4));
    std::istringstream bmp(bytes);
    int width, height;
    AnsiString raster;
    EXPECT_THROW(BMPMonoToRasterStr(bmp, true, width, height, raster), Exception) << c.offset << " " << c.value;
    EXPECT_LT(raster.size(), 100u);
  }

  std::string bytes = MonoSample().SaveToBMP();
  bytes.replace(18, 4, IntToLEStr(static_cast<uint32_t>(-1001), 4));  // a width below zero holds no dots
  std::istringstream bmp(bytes);
  int width = -1, height = -1;
  AnsiString raster = "x";
  BMPMonoToRasterStr(bmp, true, width, height, raster);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(raster, "");
}

TEST(VexoImage, BitmapToRasterByLuminosity) {
  int width, height;
  AnsiString raster;
  BitmapToRasterStr(TVexoBitmap(9, 1, pf24bit, clWhite), true, width, height, raster, 127);
  EXPECT_EQ(width, 9);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(raster, std::string(2, '\0'));

  TVexoBitmap grey(10, 1, pf24bit, clWhite);
  grey.SetPixel(0, 0, 0x7F7F7F);  // luminosity 127: not above the threshold, printed
  grey.SetPixel(1, 0, 0x909090);  // 144: not printed
  grey.SetPixel(2, 0, 0x0000FF);  // pure red, 76: printed
  grey.SetPixel(9, 0, clBlack);
  BitmapToRasterStr(grey, true, width, height, raster, 127);
  EXPECT_EQ(raster, std::string("\xA0\x40", 2));  // the padding dots of the second byte stay 0

  BitmapToRasterStr(MonoSample(), true, width, height, raster, 127);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(raster, std::string("\xF0\x00\x00\x40", 4));
}

TEST(VexoImage, TextArtAndRasterConvertBothWays) {
  int width, height;
  AnsiString raster;
  AscIIToRasterStr(Lines({"101"}), width, height, raster);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(raster, "\xA0");

  AscIIToRasterStr(Lines({"1000000110", "0100000001"}), width, height, raster);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(raster, std::string("\x81\x80\x40\x40", 4));

  TStringList lines;
  RasterStrToAscII(raster, width, false, lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], "1000000110000000");
  RasterStrToAscII(raster, width, true, lines);
  EXPECT_EQ(lines[1], "1011111110111111");

  AscIIToRasterStr(TStringList(), width, height, raster);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(raster, "");
  try {
    RasterStrToAscII("\xFF", 0, false, lines);
    FAIL();
  } catch (const EVexoImage& e) {
    EXPECT_STREQ(e.what(), "RasterStrToAscII: AWidth é obrigatório");
  }
}

TEST(VexoImage, ColumnSlicesRunTopDownPerColumn) {
  int width, height;
  TAnsiStringList slices;
  TStringList full;
  for (int i = 0; i < 8; ++i) full.Add("11111111");
  AscIIToColumnStr(full, width, height, 1, slices);
  ASSERT_EQ(slices.Count(), 1);
  EXPECT_EQ(slices.Items(0), std::string(8, '\xFF'));

  // Ten rows: a dot at the top of column 0 and at the bottom of column 1.
  TStringList tall;
  tall.Add("10");
  for (int i = 0; i < 8; ++i) tall.Add("00");
  tall.Add("01");
  AscIIToColumnStr(tall, width, height, 1, slices);  // slices of 8 dots: two of them
  ASSERT_EQ(slices.Count(), 2);
  EXPECT_EQ(slices.Items(0).size(), 8u);
  EXPECT_EQ(slices.Items(0)[0], '\x80');
  EXPECT_EQ(slices.Items(1)[1], '\x40');  // row 9 is the second dot of the second slice

  AscIIToColumnStr(tall, width, height, 0, slices);  // one slice of the whole height: 2 bytes a column
  ASSERT_EQ(slices.Count(), 1);
  EXPECT_EQ(slices.Items(0).substr(0, 4), std::string("\x80\x00\x00\x40", 4));

  AnsiString raster;
  AscIIToRasterStr(tall, width, height, raster);
  TAnsiStringList fromRaster;
  RasterStrToColumnStr(raster, width, fromRaster, 0);
  ASSERT_EQ(fromRaster.Count(), 1);
  EXPECT_EQ(fromRaster.Items(0), slices.Items(0));
}

TEST(VexoImage, ColourBytes) {
  uint8_t r, g, b;
  RedGreenBlue(0x332211, r, g, b);
  EXPECT_EQ(r, 0x11);
  EXPECT_EQ(g, 0x22);
  EXPECT_EQ(b, 0x33);
}

}  // namespace
