/*
 * Moves pictures between an in-memory pixel grid, the BMP file form and packed strings of one bit
 * per dot, and paints QR symbols into the grid. A 1-bit bitmap becomes a raster by being written
 * as a BMP and parsed back, while a 24-bit one is thresholded pixel by pixel. Column slices are
 * built from "0"/"1" text, so a raster headed for columns is first expanded into lines. The
 * conversion functions share no state: results leave through reference parameters, and bad input
 * raises an exception.
 */
#include "fiscal/base/VexoImage.h"

#include <qrencode.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <sstream>

#include "fiscal/base/StreamUtils.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"

namespace {

// Adding b - 1 before dividing rounds up for a non-negative a: 9 dots need (9 + 7) / 8 = 2 bytes.
int CeilDiv(int64_t a, int64_t b) { return static_cast<int>((a + b - 1) / b); }

// Walks from the last byte down so that the byte at offset ends up lowest: 36 04 reads as 0x0436.
// Data that ends too soon raises instead of being read past its end.
uint32_t ReadLE(std::string_view bytes, size_t offset, size_t size) {
  if (offset + size > bytes.size()) throw Exception("Stream read error");
  uint32_t value = 0;
  for (size_t i = size; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

// An exact match, so even 0x010101 is not dark and turns white in a 1-bit bitmap.
bool IsDark(TColor AColor) { return AColor == clBlack; }

// Eight "0"/"1" characters (anything but "1" counts as 0) as one byte; the
// characters beyond the line count as 0.
char BitsToByte(const std::u32string& line, size_t from) {
  uint8_t value = 0;
  // The first character lands in the highest bit: "101" at the end of a line gives 10100000, or
  // 0xA0.
  for (size_t i = from; i < from + 8; ++i) value = static_cast<uint8_t>((value << 1) | (i < line.size() && line[i] == U'1'));
  return static_cast<char>(value);
}

}  // namespace

// ------------------------------------------------------------ TVexoBitmap
TVexoBitmap::TVexoBitmap(int AWidth, int AHeight, TPixelFormat APixelFormat, TColor AFill)
    : FPixelFormat(APixelFormat) {
  SetSize(AWidth, AHeight, AFill);
}

void TVexoBitmap::SetSize(int AWidth, int AHeight, TColor AFill) {
  // Negative sizes become 0, which leaves a bitmap without pixels where any coordinate raises.
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  if (FPixelFormat == pf1bit && !IsDark(AFill)) AFill = clWhite;
  FPixels.assign(static_cast<size_t>(FWidth) * FHeight, AFill);
}

// The reduction to black and white overwrites the pixels, so going back to pf24bit does not bring
// the colours back.
void TVexoBitmap::SetPixelFormat(TPixelFormat AValue) {
  FPixelFormat = AValue;
  if (AValue == pf1bit)
    for (TColor& pixel : FPixels)
      if (!IsDark(pixel)) pixel = clWhite;
}

// Pixels lie row by row from the top: at width 10, pixel (3, 2) is element 23. Pixel and SetPixel
// both rely on this check to stay inside the vector.
size_t TVexoBitmap::Index(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
    throw EVexoImage(Format("Pixel [%d, %d] fora da imagem de %d x %d", X, Y, FWidth, FHeight));
  return static_cast<size_t>(Y) * FWidth + X;
}

TColor TVexoBitmap::Pixel(int X, int Y) const { return FPixels[Index(X, Y)]; }

void TVexoBitmap::SetPixel(int X, int Y, TColor AColor) {
  // The mask belongs to the second branch only; it drops whatever lies above the 24 colour bits.
  FPixels[Index(X, Y)] = FPixelFormat == pf1bit && !IsDark(AColor) ? clWhite : AColor & 0xFFFFFF;
}

AnsiString TVexoBitmap::SaveToBMP() const {
  const bool mono = FPixelFormat == pf1bit;
  // BMP rows are padded to a multiple of four bytes: 33 mono pixels take (33 + 31) / 32 * 4 = 8
  // bytes, 3 colour pixels (72 + 31) / 32 * 4 = 12.
  const int rowSize = ((FWidth * (mono ? 1 : 24) + 31) / 32) * 4;
  const int paletteSize = mono ? 8 : 0;
  const int offset = 14 + 40 + paletteSize;
  const int imageSize = rowSize * FHeight;
  AnsiString bmp = "BM" + IntToLEStr(offset + imageSize, 4) + IntToLEStr(0, 4) + IntToLEStr(offset, 4);
  bmp += IntToLEStr(40, 4) + IntToLEStr(FWidth, 4) + IntToLEStr(FHeight, 4) + IntToLEStr(1, 2) +
         IntToLEStr(mono ? 1 : 24, 2) + IntToLEStr(0, 4) + IntToLEStr(imageSize, 4) + IntToLEStr(2835, 4) +
         IntToLEStr(2835, 4) + IntToLEStr(mono ? 2 : 0, 4) + IntToLEStr(0, 4);
  // The explicit length is needed because the bytes contain zeros; without it the string would end
  // at the first one and the palette would be missing.
  if (mono) bmp += std::string("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8);
  for (int y = FHeight - 1; y >= 0; --y) {
    AnsiString row(static_cast<size_t>(rowSize), '\0');
    for (int x = 0; x < FWidth; ++x) {
      TColor pixel = Pixel(x, y);
      if (mono) {
        // The leftmost pixel is the high bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. The row
        // starts as zeros, so black needs no write.
        if (!IsDark(pixel)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      } else {
        uint8_t r, g, b;
        RedGreenBlue(pixel, r, g, b);
        // BMP stores blue first, the reverse of TColor's byte order.
        row[3 * x] = static_cast<char>(b);
        row[3 * x + 1] = static_cast<char>(g);
        row[3 * x + 2] = static_cast<char>(r);
      }
    }
    bmp += row;
  }
  return bmp;
}

void TVexoBitmap::SaveToStream(std::ostream& AStream) const { WriteStreamBytes(AStream, SaveToBMP()); }

// ------------------------------------------------------------ rasters
void RedGreenBlue(TColor AColor, uint8_t& R, uint8_t& G, uint8_t& B) {
  R = AColor & 0xFF;
  G = (AColor >> 8) & 0xFF;
  B = (AColor >> 16) & 0xFF;
}

bool IsBMP(std::istream& AStream, bool CheckIsMono) {
  int64_t position = StreamPosition(AStream);
  StreamSeek(AStream, 0);
  AnsiString header = ReadStreamBytes(AStream, 30);
  // Restored before the first return, so the caller's position survives every outcome.
  StreamSeek(AStream, position);
  if (!header.starts_with("BM")) return false;
  if (!CheckIsMono) return true;
  // The size test comes first because ReadLE raises on a short header, whereas here a short header
  // just means false.
  return header.size() >= 30 && ReadLE(header, 26, 2) == 1 && ReadLE(header, 28, 2) == 1;
}

void BMPMonoToRasterStr(std::istream& ABMPStream, bool InvertImg, int& AWidth, int& AHeight,
                        AnsiString& ARasterStr) {
  if (!IsBMP(ABMPStream, true)) throw EVexoImage("Imagem não é BMP Monocromática");
  const AnsiString bmp = StreamToBytes(ABMPStream);
  const uint32_t dataOffset = ReadLE(bmp, 10, 4);
  // Width and height are signed in the header; a negative height, which marks top-down rows, is
  // rejected below.
  const int width = static_cast<int32_t>(ReadLE(bmp, 18, 4));
  const int height = static_cast<int32_t>(ReadLE(bmp, 22, 4));
  int64_t dataSize = ReadLE(bmp, 34, 4);
  AHeight = height;
  if (height < 1) throw EVexoImage(Format("Altura do Bitmap [%d] inválida", height));

  const int64_t dots = std::max(width, 0);  // a negative width holds no dots
  const int64_t rowBytes = (dots + 7) / 8;
  // An uncompressed BMP may leave its data size as 0; everything after the data offset is then
  // taken.
  if (dataSize == 0) dataSize = static_cast<int64_t>(bmp.size()) - dataOffset;
  // The row length comes from the data size, which includes the padding: a 10 x 4 picture with 16
  // data bytes gives (128 / 4 + 7) / 8 = 4, of which rowBytes = 2 are used.
  const int64_t stride = (dataSize * 8 / height + 7) / 8;
  // Each row's bytes lie in the file after those of the row before: a header
  // promising more rows than the data holds is a truncated picture, never a
  // raster of the same few bytes repeated.
  if (rowBytes > 0 &&
      (stride < rowBytes || dataOffset + (height - 1) * stride + rowBytes > static_cast<int64_t>(bmp.size())))
    throw Exception("Stream read error");
  AWidth = static_cast<int>(rowBytes * 8);
  // For 10 dots AWidth is 16, so the mask is (1 << 6) - 1 = 0x3F.
  const auto mask = static_cast<uint8_t>((1u << (AWidth - dots)) - 1);  // the dots beyond the picture

  ARasterStr.clear();
  if (rowBytes == 0) return;
  ARasterStr.reserve(static_cast<size_t>(rowBytes * height));
  for (int row = height - 1; row >= 0; --row) {  // the last row of the file is the top of the picture
    const int64_t start = dataOffset + row * stride;
    AnsiString bytes = bmp.substr(static_cast<size_t>(start), static_cast<size_t>(rowBytes));
    // Must precede the inversion, so that the padding dots end up as 0 in an inverted raster.
    if (!bytes.empty()) bytes.back() = static_cast<char>(bytes.back() | mask);
    if (InvertImg)
      for (char& b : bytes) b = static_cast<char>(~b);
    ARasterStr += bytes;
  }
}

void BitmapToRasterStr(const TVexoBitmap& ABmpSrc, bool InvertImg, int& AWidth, int& AHeight,
                       AnsiString& ARasterStr, uint8_t LuminosityThreshold) {
  // This path ignores the threshold, rounds AWidth up to whole bytes and raises for a bitmap
  // without rows. The path below reports the exact pixel width and gives an empty raster instead.
  if (ABmpSrc.PixelFormat() == pf1bit) {
    std::istringstream bmp(ABmpSrc.SaveToBMP());
    BMPMonoToRasterStr(bmp, InvertImg, AWidth, AHeight, ARasterStr);
    return;
  }
  AWidth = ABmpSrc.Width();
  AHeight = ABmpSrc.Height();
  ARasterStr.clear();
  for (int y = 0; y < AHeight; ++y) {
    uint8_t byte = 0;
    int bits = 0;
    for (int x = 0; x < AWidth; ++x) {
      uint8_t r, g, b;
      RedGreenBlue(ABmpSrc.Pixel(x, y), r, g, b);
      // Weighted brightness, cut to an integer: pure red gives 76, so it is a 1 at threshold 75
      // but a 0 at 76.
      bool dot = static_cast<int>(0.3 * r + 0.59 * g + 0.11 * b) > LuminosityThreshold;
      byte = static_cast<uint8_t>((byte << 1) | (dot != InvertImg));
      if (++bits == 8) {
        ARasterStr += static_cast<char>(byte);
        byte = 0;
        bits = 0;
      }
    }
    if (bits) ARasterStr += static_cast<char>(byte << (8 - bits));  // padding dots stay 0
  }
}

void RasterStrToAscII(const AnsiString& ARasterStr, int AWidth, bool InvertImg, TStringList& AStr) {
  // A width below 1 could give rows of 0 bytes, and the loop below would never advance.
  if (AWidth < 1) throw EVexoImage("RasterStrToAscII: AWidth é obrigatório");
  AStr.Clear();
  const size_t rowBytes = static_cast<size_t>(CeilDiv(AWidth, 8));
  for (size_t start = 0; start < ARasterStr.size(); start += rowBytes) {
    std::string line;
    for (char b : ARasterStr.substr(start, rowBytes))
      line += IntToBin(static_cast<uint8_t>(InvertImg ? ~b : b), 8);
    AStr.Add(line);
  }
}

void AscIIToRasterStr(const TStringList& AStr, int& AWidth, int& AHeight, AnsiString& ARasterStr) {
  AHeight = AStr.Count();
  AWidth = 0;
  ARasterStr.clear();
  if (AHeight == 0) return;
  // The first line sets the width for all: longer lines are cut at the next multiple of 8, shorter
  // ones filled with 0. AWidth itself stays unrounded.
  AWidth = LengthNativeString(AStr[0]);
  const size_t width = static_cast<size_t>(CeilDiv(AWidth, 8)) * 8;
  for (const std::string& text : AStr) {
    std::u32string line = Utf8ToUtf32(text);
    for (size_t from = 0; from < width; from += 8) ARasterStr += BitsToByte(line, from);
  }
}

void AscIIToColumnStr(const TStringList& AStr, int& AWidth, int& AHeight, int BytesPerSlice,
                      TAnsiStringList& Slices) {
  Slices.Clear();
  AHeight = AStr.Count();
  AWidth = 0;
  if (AHeight == 0) return;
  AWidth = LengthNativeString(AStr[0]);
  const int columns = CeilDiv(AWidth, 8) * 8;
  // With 20 lines and BytesPerSlice 0 this gives 3, hence one slice of 24 dots.
  if (BytesPerSlice <= 0 || AHeight < BytesPerSlice) BytesPerSlice = CeilDiv(AHeight, 8);
  const int dotsPerSlice = BytesPerSlice * 8;

  std::vector<std::u32string> lines;
  for (const std::string& text : AStr) lines.push_back(Utf8ToUtf32(text));
  for (int top = 0; top < AHeight; top += dotsPerSlice) {
    AnsiString slice;
    for (int column = 0; column < columns; ++column) {
      for (int firstRow = top; firstRow < top + dotsPerSlice; firstRow += 8) {
        uint8_t value = 0;
        for (int row = firstRow; row < firstRow + 8; ++row) {
          // The row test must come first, as it guards lines[row]. Dots past the last line count
          // as 0, so the last slice is as long as the others.
          bool dot = row < AHeight && column < static_cast<int>(lines[row].size()) && lines[row][column] == U'1';
          value = static_cast<uint8_t>((value << 1) | dot);
        }
        slice += static_cast<char>(value);
      }
    }
    Slices.Add(slice);
  }
}

void RasterStrToColumnStr(const AnsiString& ARasterStr, int AWidth, TAnsiStringList& Slices, int BytesPerSlice) {
  TStringList lines;
  RasterStrToAscII(ARasterStr, AWidth, false, lines);
  int width, height;
  AscIIToColumnStr(lines, width, height, BytesPerSlice, Slices);
}

// ------------------------------------------------------------ QR code
void PintarQRCode(const std::string& QRCodeData, TVexoBitmap& ABitMap, TQRCodeEncoding AEncoding) {
  QRcode* symbol = nullptr;
  // Cleared so that an ERANGE found below comes from this call and not from an earlier failure.
  errno = 0;
  if (AEncoding == qrAuto) {
    // Version 0 lets the library pick the symbol size. The text passes as a C string, so it ends
    // at the first zero byte; the other modes pass an explicit length.
    symbol = QRcode_encodeString(QRCodeData.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  } else {
    QRencodeMode mode = AEncoding == qrNumeric ? QR_MODE_NUM : AEncoding == qrAlphanumeric ? QR_MODE_AN : QR_MODE_8;
    std::string bytes = AEncoding == qrISO88591 ? Utf8ToCodePage(QRCodeData, 28591)
                        : AEncoding == qrUTF8BOM ? "\xEF\xBB\xBF" + QRCodeData
                                                 : QRCodeData;
    std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, QR_ECLEVEL_L), QRinput_free);
    // Data the mode cannot carry, such as letters in qrNumeric, fails here and leaves symbol null
    // for the check below.
    if (input && QRinput_append(input.get(), mode, static_cast<int>(bytes.size()),
                                reinterpret_cast<const unsigned char*>(bytes.data())) == 0)
      symbol = QRcode_encodeInput(input.get());
  }
  if (!symbol) {
    if (errno == ERANGE) throw EVexoImage("Texto grande demais para um QR Code");
    throw EVexoImage("Texto do QR Code inválido para o modo de codificação escolhido");
  }
  const int modules = symbol->width;
  TVexoBitmap bitmap(modules + 2, modules + 2, pf24bit, clWhite);  // quiet zone of one module
  // Only the low bit of a module's byte tells dark from light. The shift by one keeps the border
  // white: 21 modules give a 23 x 23 bitmap.
  for (int y = 0; y < modules; ++y)
    for (int x = 0; x < modules; ++x)
      if (symbol->data[y * modules + x] & 1) bitmap.SetPixel(x + 1, y + 1, clBlack);
  QRcode_free(symbol);
  // Assigned last, so a failed encoding leaves the caller's bitmap as it was; on success it also
  // takes over pf24bit.
  ABitMap = bitmap;
}
