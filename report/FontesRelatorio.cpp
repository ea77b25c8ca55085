/*
 * Rebuilds the TrueType files of a font family without hinting instructions and registers them
 * with Qt under a new family name. FamiliaDoRelatorio answers from a cache; on a miss, Registra
 * finds the files through fontconfig, passes them through FaceSemHinting and gives the results to
 * QFontDatabase. FaceSemHinting splits a file into a map of tables, rewrites glyphs, character map
 * and names inside that map, and serialises it again. Malformed glyph or name data gives an empty
 * result, while an unsuitable character map is kept as it is. A family with no file registered
 * keeps its own name.
 */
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
  // One failed read leaves this false for good, so a caller can make several reads and test once.
  // The failed read itself gives 0.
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

// Splits a font file into its tables, keyed by their four-byte tags. A 12-byte header precedes
// 16-byte records with the offset at 8 and the length at 12, so record 2 starts at 12 + 32 = 44.
// The version test turns away collections and CFF-flavoured fonts, and a repeated tag keeps its
// last table.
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
  // The instruction count follows the 10-byte header and one 16-bit end point per contour. With 2
  // contours it is at 14; if it says 30, the flags start at 46, and the result is bytes 0 to 13, a
  // zero count, then everything from 46 on.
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
    // A component has flags and a glyph index (4 bytes), two arguments as words (4) or bytes (2),
    // then an optional scale: 2 bytes for a single one, 4 for x and y, 8 for a matrix. Word
    // arguments with an x and y scale take 4 + 4 + 4 = 12 bytes.
    p += 4 + ((flags & PALAVRAS) ? 4 : 2);
    p += (flags & ESCALA) ? 2 : (flags & XY) ? 4 : (flags & MATRIZ) ? 8 : 0;
    if (p > g.size()) return std::nullopt;
    if (!(flags & MAIS)) break;
  }
  // Cutting at the end of the last component drops the instruction count, the instructions and any
  // padding.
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
  // Short offsets are stored halved, so a stored 100 means byte 200. Glyph i ends where i + 1
  // starts, which gives loca one entry more than there are glyphs.
  auto posicao = [&](int i) -> uint32_t { return longa ? loca.U32(4 * i) : 2u * loca.U16(2 * i); };
  // The new tables are built aside and stored only once the whole loop has passed, so a false
  // return leaves the old ones untouched.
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
    // Each glyph starts on a 4-byte boundary: one of 46 bytes is followed by two zeros, which its
    // loca range includes.
    novoGlyf += *novo;
    while (novoGlyf.size() % 4) novoGlyf.append('\0');
  }
  Poe32(novaLoca, static_cast<uint32_t>(novoGlyf.size()));
  t["glyf"] = novoGlyf;
  t["loca"] = novaLoca;
  // Tells readers that loca now holds 32-bit offsets. The earlier read at 50 proved head long
  // enough for this write and the two below.
  Troca16(t["head"], 50, 1);
  Troca16(t["head"], 8, 0);  // checkSumAdjustment
  Troca16(t["head"], 10, 0);
  if (t["maxp"].size() >= 28) Troca16(t["maxp"], 26, 0);  // maxSizeOfInstructions
  return true;
}

// ---------------------------------------------------------------- characters

// The glyphs of the characters, from 0 up to the last one mapped; 0 for a
// character the face does not map.
using TGlifosPorCaractere = std::vector<uint16_t>;
// Characters past these planes would make the table megabytes long.
constexpr uint32_t CAlemDoMapa = 0x30000;

// Formats 4 and 12 as FreeType reads them: segments or groups in ascending
// order, none overlapping (nullopt otherwise); a glyph past the face's last
// maps nothing.
std::optional<TGlifosPorCaractere> LerMapa(const QByteArray& cmap, uint32_t inicio, uint16_t glifos) {
  TLeitor l{cmap};
  TGlifosPorCaractere mapa;
  const auto poe = [&](uint32_t caractere, uint32_t glifo) {
    // Glyph 0 means unmapped. The table grows only for a mapped character, so a table that is not
    // empty ends in a nonzero entry.
    if (glifo == 0 || glifo >= glifos) return;
    if (mapa.size() <= caractere) mapa.resize(caractere + 1, 0);
    mapa[caractere] = static_cast<uint16_t>(glifo);
  };
  const uint16_t formato = l.U16(inicio);
  if (formato == 4) {
    const uint32_t segmentos = l.U16(inicio + 6) / 2u;
    // Four parallel arrays of 16-bit entries follow the 14-byte header, with 2 spare bytes between
    // the ends and the starts. For 3 segments they begin at 14, 22, 28 and 34.
    const uint32_t fins = inicio + 14, inicios = fins + 2 * segmentos + 2, deltas = inicios + 2 * segmentos,
                   deslocamentos = deltas + 2 * segmentos;
    int64_t anterior = -1;
    for (uint32_t s = 0; s < segmentos; ++s) {
      const uint16_t primeiro = l.U16(inicios + 2 * s), ultimo = l.U16(fins + 2 * s);
      const uint16_t delta = l.U16(deltas + 2 * s), deslocamento = l.U16(deslocamentos + 2 * s);
      if (!l.Ok || primeiro > ultimo || primeiro <= anterior || deslocamento == 0xFFFF) return std::nullopt;
      anterior = ultimo;
      for (uint32_t c = primeiro; c <= ultimo && c < 0xFFFF; ++c) {
        // Without an offset the glyph is the character plus delta, modulo 65536: character 65 with
        // delta 65508 gives 37. Otherwise the offset counts bytes from this segment's own offset
        // entry into an array of glyphs, and a zero found there stays unmapped instead of
        // receiving the delta.
        uint32_t glifo = deslocamento == 0 ? c + delta : l.U16(deslocamentos + 2 * s + deslocamento + 2 * (c - primeiro));
        if (deslocamento != 0 && glifo != 0) glifo += delta;
        poe(c, glifo & 0xFFFF);
      }
    }
  } else if (formato == 12) {
    const uint32_t grupos = l.U32(inicio + 12);
    int64_t anterior = -1;
    for (uint32_t g = 0; l.Ok && g < grupos; ++g) {
      const uint32_t registro = inicio + 16 + 12 * g;
      const uint32_t primeiro = l.U32(registro), ultimo = l.U32(registro + 4), glifo = l.U32(registro + 8);
      // The ceiling keeps the table within 196608 entries, whatever bounds a group declares.
      if (!l.Ok || primeiro > ultimo || primeiro <= anterior || ultimo >= CAlemDoMapa) return std::nullopt;
      anterior = ultimo;
      for (uint32_t c = primeiro; c <= ultimo; ++c) poe(c, glifo + (c - primeiro));
    }
  } else {
    return std::nullopt;
  }
  if (!l.Ok) return std::nullopt;
  return mapa;
}

// A character map read in one step. Qt draws through the last Unicode map
// of the face ((3,10) when there is one, else (3,1)), which FreeType
// searches segment by segment, and each PDF asks it for every character of
// the Basic Plane of each face it embeds: a third of the work of an NFC-e
// receipt. That map becomes a table of the glyph of each character (format
// 10), with the same glyphs; the others stay as they are. A face whose map
// is of another format, or already such a table, is left alone.
void MapaDireto(TTabelas& t) {
  if (!t.count("cmap") || !t.count("maxp")) return;
  const QByteArray& cmap = t["cmap"];
  TLeitor l{cmap};
  const uint16_t registros = l.U16(2), glifos = TLeitor{t["maxp"]}.U16(4);
  int fonte = -1;  // the record Qt draws through
  bool temUCS4 = false;
  for (int i = 0; i < registros; ++i) {
    const uint16_t plataforma = l.U16(4 + 8 * i), codificacao = l.U16(6 + 8 * i);
    if (plataforma == 3 && (codificacao == 1 || codificacao == 10)) fonte = i;
    temUCS4 |= plataforma == 3 && codificacao == 10;
  }
  if (!l.Ok || fonte < 0 || (temUCS4 && l.U16(6 + 8 * fonte) != 10)) return;
  const uint32_t inicio = l.U32(8 + 8 * fonte);
  if (!l.Ok || inicio >= static_cast<uint32_t>(cmap.size())) return;
  const std::optional<TGlifosPorCaractere> mapa = LerMapa(cmap, inicio, glifos);
  if (!mapa || mapa->empty()) return;
  uint32_t primeiro = 0;
  while (primeiro < mapa->size() && (*mapa)[primeiro] == 0) ++primeiro;
  // The table covers the first to the last mapped character. For characters 32 to 126 the vector
  // has 127 entries, quantos is 95 and the subtable's length is 20 + 190 = 210 bytes.
  const auto quantos = static_cast<uint32_t>(mapa->size() - primeiro);

  // The records as they were, (3,10) pointing to the table; a (3,10)
  // record is added after the (3,1) one when the face has none.
  struct TRegistro {
    uint16_t Plataforma, Codificacao;
    uint32_t Inicio;
    bool Tabela;
  };
  std::vector<TRegistro> novos;
  for (int i = 0; i < registros; ++i) {
    const TRegistro r{l.U16(4 + 8 * i), l.U16(6 + 8 * i), l.U32(8 + 8 * i), false};
    if (r.Plataforma == 3 && r.Codificacao == 10) {
      novos.push_back({3, 10, 0, true});
      continue;
    }
    novos.push_back(r);
    // Placed right after (3,1), which keeps the records in order of platform and encoding.
    if (i == fonte) novos.push_back({3, 10, 0, true});
  }
  // Offsets count from the start of cmap, so an added record moves the old subtables by 8 bytes:
  // going from 2 records to 3 turns an offset of 20 into 28. With none added the shift is 0.
  const uint32_t deslocamento = 8 * static_cast<uint32_t>(novos.size() - registros);
  const QByteArray subtabelas = cmap.mid(4 + 8 * registros);
  const uint32_t tabela = 4 + 8 * static_cast<uint32_t>(novos.size()) + static_cast<uint32_t>(subtabelas.size());
  QByteArray novo;
  Poe16(novo, 0);
  Poe16(novo, static_cast<uint16_t>(novos.size()));
  for (const TRegistro& r : novos) {
    Poe16(novo, r.Plataforma);
    Poe16(novo, r.Codificacao);
    Poe32(novo, r.Tabela ? tabela : r.Inicio + deslocamento);
  }
  novo += subtabelas;
  // The format 10 header takes 20 bytes: format, reserved, length, language, first character and
  // count.
  Poe16(novo, 10);
  Poe16(novo, 0);
  Poe32(novo, 20 + 2 * quantos);
  Poe32(novo, 0);
  Poe32(novo, primeiro);
  Poe32(novo, quantos);
  const qsizetype glifosInicio = novo.size();
  novo.resize(glifosInicio + 2 * static_cast<qsizetype>(quantos));
  char* glifo = novo.data() + glifosInicio;
  for (uint32_t c = primeiro; c < mapa->size(); ++c) {
    *glifo++ = static_cast<char>((*mapa)[c] >> 8);
    *glifo++ = static_cast<char>((*mapa)[c] & 0xFF);
  }
  // cmap and l refer to the table replaced here, so this has to be the last step.
  t["cmap"] = novo;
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
    // These ids go for all platforms and languages; 1, 4 and 6 then come back once, as Windows
    // Unicode names in US English.
    const std::set<uint16_t> trocados{1, 4, 6, 16, 17, 21, 22};
    if (!trocados.count(n.Id)) nomes.push_back(n);
  }
  QString postscript = familia + "-" + estilo;
  postscript.remove(' ');
  for (const auto& [id, texto] : {std::pair<uint16_t, QString>{1, familia}, {4, familia + " " + estilo}, {6, postscript}})
    nomes.push_back({3, 1, 0x0409, id, Utf16BE(texto)});
  // The format requires the name records in this order.
  std::sort(nomes.begin(), nomes.end(), [](const TNome& a, const TNome& b) {
    return std::tie(a.Plataforma, a.Codificacao, a.Idioma, a.Id) < std::tie(b.Plataforma, b.Codificacao, b.Idioma, b.Id);
  });
  QByteArray tabela, cadeias;
  Poe16(tabela, 0);
  Poe16(tabela, static_cast<uint16_t>(nomes.size()));
  // The strings start after the 6-byte header and the 12-byte records, at 126 for 10 names. Each
  // record's offset counts from there and is taken before its own text is appended.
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
    // A short last word is padded with zeros on the right: bytes 00 00 00 01 02 sum to 0x00000001
    // + 0x02000000 = 0x02000001. The total wraps at 32 bits.
    for (int k = 0; k < 4; ++k) v = v << 8 | (i + k < tabela.size() ? static_cast<uint8_t>(tabela[i + k]) : 0);
    soma += v;
  }
  return soma;
}

QByteArray Face(const TTabelas& tabelas) {
  const auto quantas = static_cast<uint16_t>(tabelas.size());
  // These fields serve a binary search over the records. For 10 tables the largest power of two is
  // 8, so they are 128, 3 and 160 - 128 = 32.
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
  // The map iterates in tag order, as the format requires of the records. Bodies are padded to 4
  // bytes, but the record keeps the unpadded length.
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
  // The glyphs lose their instructions before the tables those instructions depend on are erased
  // below. MapaDireto only speeds up lookups, so it has no failure to report here.
  if (!tabelas || !tabelas->count("name") || !GlifosSemInstrucoes(*tabelas)) return {};
  for (const char* hinting : {"fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX"}) tabelas->erase(hinting);
  MapaDireto(*tabelas);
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
  // fontconfig returns the nearest match, so a family without a bold face can give the same file
  // for several styles, which the set merges, and an absent family gives a substitute's file.
  for (int peso : {FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD})
    for (int inclinacao : {FC_SLANT_ROMAN, FC_SLANT_ITALIC}) {
      FcPattern* padrao = FcPatternCreate();
      FcPatternAddString(padrao, FC_FAMILY, reinterpret_cast<const FcChar8*>(familia.toUtf8().constData()));
      FcPatternAddInteger(padrao, FC_WEIGHT, peso);
      FcPatternAddInteger(padrao, FC_SLANT, inclinacao);
      // fontconfig expects both substitutions before the match, the configuration's rules first
      // and the defaults after.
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
    // One registered file is enough for the new name to be used; a file that cannot be opened,
    // rebuilt or registered is passed over.
    registrada |= !face.isEmpty() && QFontDatabase::addApplicationFontFromData(face) >= 0;
  }
  return registrada ? nova : familia;
}

}  // namespace

QString FamiliaDoRelatorio(const QString& familia) {
  static std::mutex guarda;
  static std::map<QString, QString> familias;
  // Held during Registra too, so two threads cannot register the same family twice. The answer is
  // kept until the program ends, a fallback to the original name included, so the QGuiApplication
  // has to exist before the first call for a family.
  const std::lock_guard<std::mutex> trava(guarda);
  auto it = familias.find(familia);
  if (it == familias.end()) it = familias.emplace(familia, Registra(familia)).first;
  return it->second;
}
