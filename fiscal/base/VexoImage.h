// VexoImage: pictures in the bit layouts receipt printers take (raster rows,
// column slices, "0"/"1" text art) and QR codes painted into bitmaps. The
// bitmap is an in-memory raster of our own; screens and reports copy it into
// their own image types.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "fiscal/base/VexoBase.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

class EVexoImage : public Exception {
public:
  using Exception::Exception;
};

// 24-bit colour: red in the low byte, green in the second, blue in the third.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

enum TPixelFormat { pf1bit, pf24bit };

class TVexoBitmap {
public:
  TVexoBitmap() = default;
  TVexoBitmap(int AWidth, int AHeight, TPixelFormat APixelFormat = pf24bit, TColor AFill = clWhite);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // New size, every pixel AFill (the previous content is dropped).
  void SetSize(int AWidth, int AHeight, TColor AFill = clWhite);
  // A 1-bit bitmap holds black and white only: any other colour is white.
  void SetPixelFormat(TPixelFormat AValue);
  // Coordinates outside the bitmap raise EVexoImage.
  TColor Pixel(int X, int Y) const;
  void SetPixel(int X, int Y, TColor AColor);

  // The BMP file form, bottom-up rows: 1 bit per pixel with the palette
  // black (index 0) and white (index 1), or 24 bits per pixel.
  AnsiString SaveToBMP() const;
  void SaveToStream(std::ostream& AStream) const;

private:
  size_t Index(int X, int Y) const;
  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pf24bit;
  std::vector<TColor> FPixels;
};

// Character modes of the QR encoder.
enum TQRCodeEncoding { qrAuto = 0, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };

// The stream starts with "BM"; with CheckIsMono also 1 plane and 1 bit per
// pixel. The position is restored.
bool IsBMP(std::istream& AStream, bool CheckIsMono);
// Raster of a 1-bit BMP: AWidth is the width rounded up to whole bytes; the
// dots beyond the picture are 1 before the inversion.
void BMPMonoToRasterStr(std::istream& ABMPStream, bool InvertImg, int& AWidth, int& AHeight,
                        AnsiString& ARasterStr);
// Raster of any bitmap: a pixel whose luminosity is above the threshold is
// a 1 (complemented by InvertImg); a 1-bit bitmap goes through its BMP form.
void BitmapToRasterStr(const TVexoBitmap& ABmpSrc, bool InvertImg, int& AWidth, int& AHeight,
                       AnsiString& ARasterStr, uint8_t LuminosityThreshold);
// One "0"/"1" line per raster row of Ceil(AWidth / 8) bytes.
void RasterStrToAscII(const AnsiString& ARasterStr, int AWidth, bool InvertImg, TStringList& AStr);
void AscIIToRasterStr(const TStringList& AStr, int& AWidth, int& AHeight, AnsiString& ARasterStr);
// Column slices of BytesPerSlice × 8 dots (one slice of the whole height
// when BytesPerSlice is 0 or more than the lines), each column top-down.
void AscIIToColumnStr(const TStringList& AStr, int& AWidth, int& AHeight, int BytesPerSlice,
                      TAnsiStringList& Slices);
void RasterStrToColumnStr(const AnsiString& ARasterStr, int AWidth, TAnsiStringList& Slices, int BytesPerSlice);
void RedGreenBlue(TColor AColor, uint8_t& R, uint8_t& G, uint8_t& B);

// ABitMap becomes the QR symbol of the text: one pixel per module, a quiet
// zone of one module, dark modules black on white. Text that the mode cannot
// carry, or too much of it, raises EVexoImage.
void PintarQRCode(const std::string& QRCodeData, TVexoBitmap& ABitMap, TQRCodeEncoding AEncoding);
