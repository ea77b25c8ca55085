#include "report/FontesRelatorio.h"

#include <fontconfig/fontconfig.h>

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- reading

// Big-endian reads that fail outside the bytes.
struct TLeitor {
  const QByteArray& Dados;
  bool Ok = true;
  uint32_t Ler(qsizetype pos, int bytes) {
    if (pos < 0 || pos + bytes > Dados.size()) {
      Ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<uint8_t>(Dados[pos + i]);
    return v;
  }
  uint16_t U16(qsizetype pos) { return static_cast<uint16_t>(Ler(pos, 2)); }
  uint32_t U32(qsizetype pos) { return Ler(pos, 4); }
};

void Poe16(QByteArray& b, uint16_t v) {
  b.append(static_cast<char>(v >> 8));
  b.append(static_cast<char>(v & 0xFF));
}

void Poe32(QByteArray& b, uint32_t v) {
  Poe16(b, static_cast<uint16_t>(v >> 16));
  Poe16(b, static_cast<uint16_t>(v & 0xFFFF));
}

void Troca16(QByteArray& b, qsizetype pos, uint16_t v) {
  b[pos] = static_cast<char>(v >> 8);
  b[pos + 1] = static_cast<char>(v & 0xFF);
}

using TTabelas = std::map<std::string, QByteArray>;

std::optional<TTabelas> Tabelas(const QByteArray& ttf) {
  TLeitor l{ttf};
  const uint32_t versao = l.U32(0);
  if (versao != 0x00010000 && versao != 0x74727565) return std::nullopt;  // 'true'
  const uint16_t quantas = l.U16(4);
  TTabelas tabelas;
  for (int i = 0; i < quantas; ++i) {
    const qsizetype registro = 12 + 16 * i;
    const uint32_t inicio = l.U32(registro + 8), tamanho = l.U32(registro + 12);
    if (!l.Ok || inicio > static_cast<uint64_t>(ttf.size()) || tamanho > ttf.size() - inicio) return std::nullopt;
    tabelas[ttf.mid(registro, 4).toStdString()] = ttf.mid(inicio, tamanho);
  }
  if (!l.Ok) return std::nullopt;
  return tabelas;
}

// ---------------------------------------------------------------- glyphs

// A simple glyph with no instructions: they sit between its contours' ends
// and its flags.
std::optional<QByteArray> GlifoSimples(const QByteArray& g, int contornos) {
  TLeitor l{g};
  const qsizetype tamanhoPos = 10 + 2 * static_cast<qsizetype>(contornos);
  const uint16_t instrucoes = l.U16(tamanhoPos);
  const qsizetype resto = tamanhoPos + 2 + instrucoes;
  if (!l.Ok || resto > g.size()) return std::nullopt;
  QByteArray novo = g.left(tamanhoPos);
  Poe16(novo, 0);
  return novo + g.mid(resto);
}

// A composite glyph without the instructions that may follow its last
// component (and the flag that announces them).
std::optional<QByteArray> GlifoComposto(const QByteArray& g) {
  constexpr uint16_t PALAVRAS = 0x0001, ESCALA = 0x0008, MAIS = 0x0020, XY = 0x0040, MATRIZ = 0x0080,
                     INSTRUCOES = 0x0100;
  QByteArray novo = g;
  TLeitor l{g};
  qsizetype p = 10;
  for (;;) {
    const uint16_t flags = l.U16(p);
    if (!l.Ok) return std::nullopt;
    Troca16(novo, p, flags & ~INSTRUCOES);
    p += 4 + ((flags & PALAVRAS) ? 4 : 2);
    p += (flags & ESCALA) ? 2 : (flags & XY) ? 4 : (flags & MATRIZ) ? 8 : 0;
    if (p > g.size()) return std::nullopt;
    if (!(flags & MAIS)) break;
  }
  return novo.left(p);
}

// glyf and loca (long offsets) without instructions.
bool GlifosSemInstrucoes(TTabelas& t) {
  if (!t.count("head") || !t.count("maxp") || !t.count("loca") || !t.count("glyf")) return false;
  TLeitor head{t["head"]}, maxp{t["maxp"]}, loca{t["loca"]};
  const bool longa = head.U16(50) == 1;
  const uint16_t glifos = maxp.U16(4);
  if (!head.Ok || !maxp.Ok) return false;
  const QByteArray& glyf = t["glyf"];
  auto posicao = [&](int i) -> uint32_t { return longa ? loca.U32(4 * i) : 2u * loca.U16(2 * i); };
  QByteArray novoGlyf, novaLoca;
  for (int i = 0; i < glifos; ++i) {
    Poe32(novaLoca, static_cast<uint32_t>(novoGlyf.size()));
    const uint32_t inicio = posicao(i), fim = posicao(i + 1);
    if (!loca.Ok || fim < inicio || fim > static_cast<uint64_t>(glyf.size())) return false;
    if (fim == inicio) continue;
    const QByteArray g = glyf.mid(inicio, fim - inicio);
    const auto contornos = static_cast<int16_t>(TLeitor{g}.U16(0));
    const std::optional<QByteArray> novo = contornos >= 0 ? GlifoSimples(g, contornos) : GlifoComposto(g);
    if (!novo) return false;
    novoGlyf += *novo;
    while (novoGlyf.size() % 4) novoGlyf.append('\0');
  }
  Poe32(novaLoca, static_cast<uint32_t>(novoGlyf.size()));
  t["glyf"] = novoGlyf;
  t["loca"] = novaLoca;
  Troca16(t["head"], 50, 1);
  Troca16(t["head"], 8, 0);  // checkSumAdjustment
  Troca16(t["head"], 10, 0);
  if (t["maxp"].size() >= 28) Troca16(t["maxp"], 26, 0);  // maxSizeOfInstructions
  return true;
}

// ---------------------------------------------------------------- names

QByteArray Utf16BE(const QString& s) {
  QByteArray b;
  for (QChar c : s) Poe16(b, c.unicode());
  return b;
}

// The name table with the family, full and PostScript names (1, 4, 6) of
// `familia`; the typographic ones (16, 17, 21, 22) dropped, so that nothing
// names the face as the one it came from.
std::optional<QByteArray> Nomes(const QByteArray& antiga, const QString& familia) {
  TLeitor l{antiga};
  const uint16_t quantos = l.U16(2), textos = l.U16(4);
  struct TNome {
    uint16_t Plataforma, Codificacao, Idioma, Id;
    QByteArray Texto;
  };
  std::vector<TNome> nomes;
  QString estilo = "Regular";
  for (int i = 0; i < quantos; ++i) {
    const qsizetype r = 6 + 12 * i;
    TNome n{l.U16(r), l.U16(r + 2), l.U16(r + 4), l.U16(r + 6), {}};
    const uint16_t tamanho = l.U16(r + 8), inicio = l.U16(r + 10);
    if (!l.Ok || textos + inicio + tamanho > antiga.size()) return std::nullopt;
    n.Texto = antiga.mid(textos + inicio, tamanho);
    if (n.Id == 2 && n.Plataforma == 3) {
      estilo.clear();
      for (qsizetype k = 0; k + 1 < n.Texto.size(); k += 2)
        estilo += QChar(static_cast<char16_t>(static_cast<uint8_t>(n.Texto[k]) << 8 | static_cast<uint8_t>(n.Texto[k + 1])));
    }
    const std::set<uint16_t> trocados{1, 4, 6, 16, 17, 21, 22};
    if (!trocados.count(n.Id)) nomes.push_back(n);
  }
  QString postscript = familia + "-" + estilo;
  postscript.remove(' ');
  for (const auto& [id, texto] : {std::pair<uint16_t, QString>{1, familia}, {4, familia + " " + estilo}, {6, postscript}})
    nomes.push_back({3, 1, 0x0409, id, Utf16BE(texto)});
  std::sort(nomes.begin(), nomes.end(), [](const TNome& a, const TNome& b) {
    return std::tie(a.Plataforma, a.Codificacao, a.Idioma, a.Id) < std::tie(b.Plataforma, b.Codificacao, b.Idioma, b.Id);
  });
  QByteArray tabela, cadeias;
  Poe16(tabela, 0);
  Poe16(tabela, static_cast<uint16_t>(nomes.size()));
  Poe16(tabela, static_cast<uint16_t>(6 + 12 * nomes.size()));
  for (const TNome& n : nomes) {
    for (uint16_t v : {n.Plataforma, n.Codificacao, n.Idioma, n.Id, static_cast<uint16_t>(n.Texto.size()),
                       static_cast<uint16_t>(cadeias.size())})
      Poe16(tabela, v);
    cadeias += n.Texto;
  }
  return tabela + cadeias;
}

// ---------------------------------------------------------------- writing

uint32_t SomaDeVerificacao(const QByteArray& tabela) {
  uint32_t soma = 0;
  for (qsizetype i = 0; i < tabela.size(); i += 4) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | (i + k < tabela.size() ? static_cast<uint8_t>(tabela[i + k]) : 0);
    soma += v;
  }
  return soma;
}

QByteArray Face(const TTabelas& tabelas) {
  const auto quantas = static_cast<uint16_t>(tabelas.size());
  uint16_t potencia = 1, expoente = 0;
  while (potencia * 2 <= quantas) potencia *= 2, ++expoente;
  QByteArray face;
  Poe32(face, 0x00010000);
  Poe16(face, quantas);
  Poe16(face, static_cast<uint16_t>(potencia * 16));
  Poe16(face, expoente);
  Poe16(face, static_cast<uint16_t>(quantas * 16 - potencia * 16));
  uint32_t inicio = 12 + 16u * quantas;
  QByteArray corpo;
  for (const auto& [etiqueta, tabela] : tabelas) {
    face.append(etiqueta.data(), 4);
    Poe32(face, SomaDeVerificacao(tabela));
    Poe32(face, inicio + static_cast<uint32_t>(corpo.size()));
    Poe32(face, static_cast<uint32_t>(tabela.size()));
    corpo += tabela;
    while (corpo.size() % 4) corpo.append('\0');
  }
  return face + corpo;
}

}  // namespace

QByteArray FaceSemHinting(const QByteArray& ttf, const QString& familia) {
  std::optional<TTabelas> tabelas = Tabelas(ttf);
  if (!tabelas || !tabelas->count("name") || !GlifosSemInstrucoes(*tabelas)) return {};
  for (const char* hinting : {"fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX"}) tabelas->erase(hinting);
  const std::optional<QByteArray> nomes = Nomes((*tabelas)["name"], familia);
  if (!nomes) return {};
  (*tabelas)["name"] = *nomes;
  return Face(*tabelas);
}

namespace {

// The files fontconfig draws `familia` from in its four styles, TrueType
// ones only.
std::set<std::string> ArquivosTrueType(const QString& familia) {
  std::set<std::string> arquivos;
  for (int peso : {FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD})
    for (int inclinacao : {FC_SLANT_ROMAN, FC_SLANT_ITALIC}) {
      FcPattern* padrao = FcPatternCreate();
      FcPatternAddString(padrao, FC_FAMILY, reinterpret_cast<const FcChar8*>(familia.toUtf8().constData()));
      FcPatternAddInteger(padrao, FC_WEIGHT, peso);
      FcPatternAddInteger(padrao, FC_SLANT, inclinacao);
      FcConfigSubstitute(nullptr, padrao, FcMatchPattern);
      FcDefaultSubstitute(padrao);
      FcResult resultado;
      if (FcPattern* achado = FcFontMatch(nullptr, padrao, &resultado)) {
        FcChar8* arquivo = nullptr;
        FcChar8* formato = nullptr;
        if (FcPatternGetString(achado, FC_FILE, 0, &arquivo) == FcResultMatch &&
            FcPatternGetString(achado, FC_FONTFORMAT, 0, &formato) == FcResultMatch &&
            std::string(reinterpret_cast<char*>(formato)) == "TrueType")
          arquivos.insert(reinterpret_cast<char*>(arquivo));
        FcPatternDestroy(achado);
      }
      FcPatternDestroy(padrao);
    }
  return arquivos;
}

QString Registra(const QString& familia) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return familia;
  const QString nova = familia + " Relatorio";
  bool registrada = false;
  for (const std::string& caminho : ArquivosTrueType(familia)) {
    QFile arquivo(QString::fromStdString(caminho));
    if (!arquivo.open(QIODevice::ReadOnly)) continue;
    const QByteArray face = FaceSemHinting(arquivo.readAll(), nova);
    registrada |= !face.isEmpty() && QFontDatabase::addApplicationFontFromData(face) >= 0;
  }
  return registrada ? nova : familia;
}

}  // namespace

QString FamiliaDoRelatorio(const QString& familia) {
  static std::mutex guarda;
  static std::map<QString, QString> familias;
  const std::lock_guard<std::mutex> trava(guarda);
  auto it = familias.find(familia);
  if (it == familias.end()) it = familias.emplace(familia, Registra(familia)).first;
  return it->second;
}
