/*
 * Encodes text as bar and space widths for EAN-13 and Code 128, and as a one-bit picture for QR
 * codes. The EAN-13 path checks or completes the digits, writes the symbol as a string of modules
 * and measures its runs. The Code 128 path gathers symbol values first, because the check
 * character is computed from them, and only then looks up their widths. The tables are constant
 * and nothing is kept between calls; text that cannot be encoded raises ERelatorio.
 */
#include "report/RelCodigoBarras.h"

#include <QImage>

#include <algorithm>
#include <string>

#include "fiscal/base/VexoImage.h"
#include "fiscal/base/VexoValidador.h"
#include "report/RelDados.h"

namespace {

// Bar, space, bar, space, bar, space widths of the 106 characters and the
// stop character (which has a final bar of 2).
const char* const kPadroes[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Symbol values that double as indexes into kPadroes. 99 and 100 switch subset in the middle of a
// symbol, 104 and 105 open it in B or C.
constexpr int kCodigoC = 99, kCodigoB = 100, kInicioB = 104, kInicioC = 105, kParada = 106;

bool Digito(char c) { return c >= '0' && c <= '9'; }

// EAN-13: the left half's digits in set A (odd) or set B (even) as the
// first digit says; the right half in set C. Set A patterns, modules from
// the left (1 = bar).
const char* const kConjuntoA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
// The row is picked by the first digit, which has no bars of its own: a code starting with 7 draws
// its next six digits as ABABAB.
const char* const kParidade[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                   "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

// Set C is set A inverted; set B is set C read backwards.
std::string Padrao(int digito, char conjunto) {
  // Digit 0 is 0001101 in A, 1110010 in C and 0100111 in B.
  std::string c = kConjuntoA[digito];
  if (conjunto == 'A') return c;
  for (char& m : c) m = m == '1' ? '0' : '1';
  return conjunto == 'C' ? c : std::string(c.rbegin(), c.rend());
}

// The check digit the GTIN rule accepts after these 12 digits.
char DigitoEAN13(const std::string& corpo) {
  // Asks the validator about each candidate, so the check rule lives in ValidarGTIN alone.
  for (char d = '0'; d <= '9'; ++d)
    if (ValidarGTIN(corpo + d).empty()) return d;
  throw ERelatorio("EAN-13 sem dígito verificador: " + corpo);
}

}  // namespace

std::vector<uint8_t> RelEAN13(std::string_view Texto) {
  std::string codigo(Texto);
  const bool digitos = !codigo.empty() && std::all_of(codigo.begin(), codigo.end(), Digito);
  if (!digitos || (codigo.size() != 12 && codigo.size() != 13))
    throw ERelatorio("Código EAN-13 deve ter 12 ou 13 dígitos: \"" + codigo + "\"");
  if (codigo.size() == 12) codigo += DigitoEAN13(codigo);
  else if (!ValidarGTIN(codigo).empty())
    throw ERelatorio("Código EAN-13 com dígito verificador errado: " + codigo);
  const int primeiro = codigo[0] - '0';
  // Guard 3, six digits of 7, middle 5, six digits of 7 and guard 3 make 95 modules.
  std::string modulos = "101";
  for (int i = 1; i <= 6; ++i) modulos += Padrao(codigo[i] - '0', kParidade[primeiro][i - 1]);
  modulos += "01010";
  for (int i = 7; i <= 12; ++i) modulos += Padrao(codigo[i] - '0', 'C');
  modulos += "101";
  // Runs of equal modules, a bar first.
  std::vector<uint8_t> larguras;
  // The guard opens with a 1, so even positions of the result are bars and odd ones spaces.
  for (size_t i = 0; i < modulos.size();) {
    size_t j = i;
    while (j < modulos.size() && modulos[j] == modulos[i]) ++j;
    larguras.push_back(static_cast<uint8_t>(j - i));
    i = j;
  }
  return larguras;
}

std::vector<uint8_t> RelCode128(std::string_view Texto) {
  if (Texto.empty()) throw ERelatorio("Código de barras sem texto");
  std::vector<int> valores;
  enum { Nenhum, B, C } subconjunto = Nenhum;
  // Puts out a start character the first time, a switch character when the subset changes and
  // nothing when it stays the same.
  const auto usar = [&](decltype(subconjunto) s) {
    if (subconjunto == s) return;
    if (subconjunto == Nenhum) valores.push_back(s == B ? kInicioB : kInicioC);
    else valores.push_back(s == B ? kCodigoB : kCodigoC);
    subconjunto = s;
  };

  const size_t n = Texto.size();
  for (size_t i = 0; i < n;) {
    size_t digitos = 0;
    while (i + digitos < n && Digito(Texto[i + digitos])) ++digitos;
    // Subset C pays off from four digits on, or when the whole text is two or three digits. "AB12"
    // stays in B; "123" becomes start B, 17 for the 1, switch to C, then 23.
    if (digitos >= 4 || (digitos >= 2 && digitos == n)) {
      if (digitos % 2) {  // the odd digit goes first, in subset B
        usar(B);
        valores.push_back(Texto[i] - 32);
        ++i;
        --digitos;
      }
      usar(C);
      for (; digitos > 0; digitos -= 2, i += 2) valores.push_back((Texto[i] - '0') * 10 + (Texto[i + 1] - '0'));
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(Texto[i]);
    // Tested as unsigned, so the bytes of an accented UTF-8 letter are above 126 and rejected, not
    // taken as negative.
    if (c < 32 || c > 126)
      throw ERelatorio("Caractere " + std::to_string(c) + " não cabe num código de barras Code 128");
    usar(B);
    valores.push_back(c - 32);
    ++i;
  }

  // The start value weighs 1, like the first character after it. For "1234": 105 + 1 * 12 + 2 * 34
  // = 185, and 185 mod 103 gives 82.
  int soma = valores[0];
  for (size_t p = 1; p < valores.size(); ++p) soma += static_cast<int>(p) * valores[p];
  valores.push_back(soma % 103);
  valores.push_back(kParada);

  std::vector<uint8_t> larguras;
  for (int v : valores)
    for (const char* w = kPadroes[v]; *w; ++w) larguras.push_back(static_cast<uint8_t>(*w - '0'));
  return larguras;
}

QImage RelImagemQRCode(std::string_view Texto, int ZonaSilenciosa) {
  TVexoBitmap simbolo;
  try {
    PintarQRCode(std::string(Texto), simbolo, qrUTF8NoBOM);
  } catch (const std::exception& e) {
    throw ERelatorio(std::string("QR Code não pôde ser gerado: ") + e.what());
  }
  // The painter leaves one module of quiet zone; the rest is added here.
  const int extra = std::max(0, ZonaSilenciosa - 1);
  // A zone of 4 adds 3 modules on each side; a zone of 0 or 1 adds none and keeps the painter's
  // own module.
  QImage imagem(simbolo.Width() + 2 * extra, simbolo.Height() + 2 * extra, QImage::Format_Mono);
  // Pixels are indexes into this table: 0 is black and 1 white, which is why the fill uses 1 and
  // dark modules are set to 0.
  imagem.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  imagem.fill(1);
  for (int y = 0; y < simbolo.Height(); ++y)
    for (int x = 0; x < simbolo.Width(); ++x)
      if (simbolo.Pixel(x, y) == clBlack) imagem.setPixel(x + extra, y + extra, 0);
  return imagem;
}
