// The printer model base: line spacing, initialisation, line feeds, the
// font commands of the table, and the images and logos read from BMP files
// and streams.
#include <istream>

#include "devices/VexoPosPrinter.h"
#include "fiscal/base/VexoImage.h"
#include "fiscal/base/VexoUtil.h"

TVexoPosPrinterClass::TVexoPosPrinterClass(TVexoPosPrinter* AOwner) : FPosPrinter(AOwner) {
  // Lookups in this list tell upper from lower case.
  TagsNaoSuportadas.CaseSensitive = true;
}

// Zero selects the default-spacing command; any other value is appended as one raw byte, so 30
// adds the byte 0x1E. When the table has no spacing command the result is empty, because the byte
// alone would go out as data.
AnsiString TVexoPosPrinterClass::ComandoEspacoEntreLinhas(uint8_t Espacos) {
  if (Espacos == 0) return Cmd.EspacoEntreLinhasPadrao;
  return Cmd.EspacoEntreLinhas.empty() ? AnsiString() : Cmd.EspacoEntreLinhas + static_cast<char>(Espacos);
}

AnsiString TVexoPosPrinterClass::ComandoInicializa() {
  return ComandoEspacoEntreLinhas(FPosPrinter->EspacoEntreLinhas) + ComandoPaginaCodigo(FPosPrinter->PaginaDeCodigo);
}

// Each line is one blank followed by the feed command, so 3 gives three such pairs. Zero or a
// negative count gives an empty string.
AnsiString TVexoPosPrinterClass::ComandoPuloLinhas(int NLinhas) {
  AnsiString s;
  for (int i = 0; i < NLinhas; ++i) s += " " + Cmd.PuloDeLinha;
  return s;
}

// Font B has no off command of its own: switching it off selects font A. A type not listed here
// gives an empty string.
AnsiString TVexoPosPrinterClass::ComandoFonte(TVexoPosTipoFonte TipoFonte, bool Ligar) {
  switch (TipoFonte) {
    case ftCondensado: return Ligar ? Cmd.LigaCondensado : Cmd.DesligaCondensado;
    case ftExpandido: return Ligar ? Cmd.LigaExpandido : Cmd.DesligaExpandido;
    case ftNegrito: return Ligar ? Cmd.LigaNegrito : Cmd.DesligaNegrito;
    case ftSublinhado: return Ligar ? Cmd.LigaSublinhado : Cmd.DesligaSublinhado;
    case ftInvertido: return Ligar ? Cmd.LigaInvertido : Cmd.DesligaInvertido;
    case ftItalico: return Ligar ? Cmd.LigaItalico : Cmd.DesligaItalico;
    case ftFonteB: return Ligar ? Cmd.FonteB : Cmd.FonteA;
    case ftAlturaDupla: return Ligar ? Cmd.LigaAlturaDupla : Cmd.DesligaAlturaDupla;
    default: return {};
  }
}

namespace {

// Reads n bytes, least significant first: 36 00 00 00 in hex gives 54. Reading past the end throws
// out_of_range, which LerBMP relies on to detect a truncated file. n must not exceed 4, the width
// of the result.
uint32_t LE(const AnsiString& b, size_t pos, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b.at(pos + i))) << (8 * i);
  return v;
}

// A BMP file (1, 4, 8, 24 or 32 bits a pixel, uncompressed) as a bitmap.
TVexoBitmap LerBMP(const AnsiString& Dados, const std::string& Nome) {
  try {
    if (Dados.size() < 54 || Dados.compare(0, 2, "BM") != 0) throw std::out_of_range("BM");
    const uint32_t inicio = LE(Dados, 10, 4);
    const int largura = static_cast<int32_t>(LE(Dados, 18, 4));
    const int alturaBruta = static_cast<int32_t>(LE(Dados, 22, 4));
    const int bits = static_cast<int>(LE(Dados, 28, 2));
    const uint32_t compressao = LE(Dados, 30, 4);
    const int altura = std::abs(alturaBruta);
    if (largura <= 0 || altura == 0 || compressao != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
      throw std::out_of_range("formato");
    // The palette follows the 14-byte file header and the information header, whose size is stored
    // at offset 14; a 40-byte one puts the palette at 54.
    const size_t paleta = 14 + LE(Dados, 14, 4);
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits make 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes.
    const size_t linha = ((static_cast<size_t>(largura) * bits + 31) / 32) * 4;
    TVexoBitmap bmp(largura, altura);
    for (int y = 0; y < altura; ++y) {
      // A positive height means the rows are stored bottom-up, so y = 0 reads the last stored row;
      // a negative height means top-down.
      const size_t base = inicio + linha * static_cast<size_t>(alturaBruta > 0 ? altura - 1 - y : y);
      for (int x = 0; x < largura; ++x) {
        TColor cor;
        if (bits >= 24) {
          const size_t p = base + static_cast<size_t>(x) * (bits / 8);
          // The file stores blue, green, red, while the colour keeps red in its low byte. The
          // fourth byte of a 32-bit pixel is ignored.
          cor = LE(Dados, p + 2, 1) | LE(Dados, p + 1, 1) << 8 | LE(Dados, p, 1) << 16;
        } else {
          const size_t bit = static_cast<size_t>(x) * bits;
          const unsigned byte = static_cast<uint8_t>(Dados.at(base + bit / 8));
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4, a shift of
          // 0 and a mask of 15, hence the low half of the byte.
          const unsigned indice = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          const size_t p = paleta + indice * 4;
          cor = LE(Dados, p + 2, 1) | LE(Dados, p + 1, 1) << 8 | LE(Dados, p, 1) << 16;
        }
        bmp.SetPixel(x, y, cor);
      }
    }
    return bmp;
  } catch (const std::out_of_range&) {
    // Failed header checks and reads beyond the data both end here, so the caller gets one
    // exception type that names the file.
    throw EPosPrinterException("Arquivo: " + Nome + " não é uma imagem BMP válida");
  }
}

struct TRaster {
  AnsiString Dados;
  int Largura = 0;
  int Altura = 0;
};

// The one-bit raster of a BMP file; a blank name is an empty image.
TRaster RasterDoArquivo(const std::string& Arquivo) {
  TRaster r;
  if (Trim(Arquivo).empty()) return r;
  if (!FileExists(Arquivo)) throw EPosPrinterException(Format("Arquivo: %s não encontrado", Arquivo));
  BitmapToRasterStr(LerBMP(ReadFileBytes(Arquivo), Arquivo), true, r.Largura, r.Altura, r.Dados, 127);
  return r;
}

// Streams do not pass through LerBMP, so its format checks and error message apply to files only.
TRaster RasterDoStream(std::istream& Stream) {
  TRaster r;
  BMPMonoToRasterStr(Stream, true, r.Largura, r.Altura, r.Dados);
  return r;
}

}  // namespace

void AdicionarInfoImpressora(std::string& Info, const std::string& Chave, const std::string& Valor) {
  std::string v = Valor;
  // Control characters become blanks before the trim, so a value cannot break its "key=value"
  // line: "A\nB" is written as "A B". The unsigned comparison keeps bytes from 128 up, which a
  // signed char would hold as negative.
  for (char& c : v)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  Info += Chave + "=" + Trim(v) + "\r\n";
}

// A blank name still reaches the raster command, with empty data and both sizes zero.
AnsiString TVexoPosPrinterClass::ComandoImprimirImagemArquivo(const std::string& ArquivoImagem) {
  const TRaster r = RasterDoArquivo(ArquivoImagem);
  return ComandoImprimirImagemRasterStr(r.Dados, r.Largura, r.Altura);
}

AnsiString TVexoPosPrinterClass::ComandoImprimirImagemStream(std::istream& ABMPStream) {
  const TRaster r = RasterDoStream(ABMPStream);
  return ComandoImprimirImagemRasterStr(r.Dados, r.Largura, r.Altura);
}

AnsiString TVexoPosPrinterClass::ComandoGravarLogoArquivo(const std::string& ArquivoImagem) {
  const TRaster r = RasterDoArquivo(ArquivoImagem);
  return ComandoGravarLogoRasterStr(r.Dados, r.Largura, r.Altura);
}

AnsiString TVexoPosPrinterClass::ComandoGravarLogoStream(std::istream& ABMPStream) {
  const TRaster r = RasterDoStream(ABMPStream);
  return ComandoGravarLogoRasterStr(r.Dados, r.Largura, r.Altura);
}
