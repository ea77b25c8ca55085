// The reports' faces without hinting: the same glyphs, outlines and
// advances as the face they come from, under a family of their own.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "report/FontesRelatorio.h"

namespace {

QByteArray DejaVuSans() {
  QFile arquivo("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly));
  return arquivo.readAll();
}

// A glyph's outline on the face's own grid (a pixel per font unit), point
// by point.
std::vector<std::pair<int, int>> Contorno(const QRawFont& f, quint32 glifo) {
  const QPainterPath p = f.pathForGlyph(glifo);
  std::vector<std::pair<int, int>> pontos;
  for (int i = 0; i < p.elementCount(); ++i)
    pontos.emplace_back(qRound(p.elementAt(i).x), qRound(p.elementAt(i).y));
  return pontos;
}

}  // namespace

TEST(FontesRelatorio, TheFaceWithoutHintingDrawsTheSameGlyphs) {
  const QByteArray original = DejaVuSans();
  const QByteArray sem = FaceSemHinting(original, "DejaVu Sans Teste");
  ASSERT_FALSE(sem.isEmpty());
  const QRawFont antes(original, 2048, QFont::PreferNoHinting), depois(sem, 2048, QFont::PreferNoHinting);
  ASSERT_TRUE(antes.isValid() && depois.isValid());
  EXPECT_EQ(depois.familyName(), "DejaVu Sans Teste");
  EXPECT_EQ(depois.styleName(), antes.styleName());
  for (const char* tabela : {"fpgm", "prep", "cvt "}) {
    EXPECT_FALSE(antes.fontTable(tabela).isEmpty()) << tabela;
    EXPECT_TRUE(depois.fontTable(tabela).isEmpty()) << tabela;
  }
  // Accents are composite glyphs in this face: "ÇÃ" among simple ones.
  const QString texto = "AÇÚCAR São João R$ 1.234,50 @#%&";
  const QList<quint32> glifos = antes.glyphIndexesForString(texto);
  ASSERT_EQ(depois.glyphIndexesForString(texto), glifos);
  EXPECT_EQ(depois.advancesForGlyphIndexes(glifos), antes.advancesForGlyphIndexes(glifos));
  // Point by point, but for the unit by which the original's own hinting
  // still moves a few points at this size.
  for (quint32 g : glifos) {
    const auto a = Contorno(antes, g), d = Contorno(depois, g);
    ASSERT_EQ(d.size(), a.size()) << g;
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_TRUE(std::abs(d[i].first - a[i].first) <= 1 && std::abs(d[i].second - a[i].second) <= 1)
          << "glifo " << g << " ponto " << i;
  }
  EXPECT_EQ(FaceSemHinting(sem, "DejaVu Sans Teste"), sem);
}

TEST(FontesRelatorio, WhatIsNoWholeTrueTypeFaceGivesNothing) {
  const QByteArray original = DejaVuSans();
  QByteArray outroFormato = original;
  outroFormato.replace(0, 4, "OTTO");
  QByteArray tabelaForaDoArquivo = original;
  tabelaForaDoArquivo[12 + 8] = '\x7F';  // the first table's offset far past the end
  QByteArray locaQuebrada = original;
  const int loca = original.indexOf("loca");
  ASSERT_GT(loca, 0);
  const QByteArray numeros = original.mid(loca + 8, 4);
  const int posLoca = (static_cast<uint8_t>(numeros[0]) << 24) | (static_cast<uint8_t>(numeros[1]) << 16) |
                      (static_cast<uint8_t>(numeros[2]) << 8) | static_cast<uint8_t>(numeros[3]);
  locaQuebrada[posLoca + 2] = '\x7F';  // the second glyph past the end of glyf
  const std::pair<const char*, QByteArray> casos[] = {{"vazio", {}},
                                                     {"metade", original.left(original.size() / 2)},
                                                     {"cabecalho", original.left(40)},
                                                     {"OpenType CFF", outroFormato},
                                                     {"tabela fora", tabelaForaDoArquivo},
                                                     {"loca", locaQuebrada}};
  for (const auto& [nome, dados] : casos) EXPECT_TRUE(FaceSemHinting(dados, "X").isEmpty()) << nome;
}

TEST(FontesRelatorio, TheTemplatesFamilyIsRegisteredOnceInEachStyle) {
  const QString familia = FamiliaDoRelatorio("DejaVu Sans");
  EXPECT_EQ(familia, "DejaVu Sans Relatorio");
  EXPECT_EQ(FamiliaDoRelatorio("DejaVu Sans"), familia);
  const QStringList estilos = QFontDatabase::styles(familia);
  EXPECT_TRUE(estilos.contains("Book")) << estilos.join(", ").toStdString();
  EXPECT_TRUE(estilos.contains("Bold")) << estilos.join(", ").toStdString();
}

namespace {

uint32_t Ler(const QByteArray& b, qsizetype pos, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<uint8_t>(b[pos + i]);
  return v;
}

// The format of the character map Qt draws through: the face's last
// Unicode one.
uint32_t FormatoDoMapaUnicode(const QByteArray& cmap) {
  uint32_t formato = 0;
  for (uint32_t i = 0; i < Ler(cmap, 2, 2); ++i) {
    const uint32_t plataforma = Ler(cmap, 4 + 8 * i, 2), codificacao = Ler(cmap, 6 + 8 * i, 2);
    if (plataforma == 0 || (plataforma == 3 && (codificacao == 1 || codificacao == 10)))
      formato = Ler(cmap, Ler(cmap, 8 + 8 * i, 4), 2);
  }
  return formato;
}

}  // namespace

TEST(FontesRelatorio, EveryCharacterKeepsItsGlyphInAMapReadInOneStep) {
  for (const char* arquivo : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
    const QByteArray original = f.readAll();
    const QByteArray sem = FaceSemHinting(original, "DejaVu Sans Teste");
    const QRawFont antes(original, 12), depois(sem, 12);
    ASSERT_TRUE(antes.isValid() && depois.isValid()) << arquivo;
    EXPECT_EQ(FormatoDoMapaUnicode(antes.fontTable("cmap")), 12u) << arquivo;
    EXPECT_EQ(FormatoDoMapaUnicode(depois.fontTable("cmap")), 10u) << arquivo;
    // Every character of the first three planes, the surrogates aside.
    QString todos;
    for (char32_t c = 1; c < 0x30000; ++c)
      if (c < 0xD800 || c > 0xDFFF) todos += QString::fromUcs4(&c, 1);
    const QList<quint32> glifos = antes.glyphIndexesForString(todos);
    EXPECT_EQ(depois.glyphIndexesForString(todos), glifos) << arquivo;
    EXPECT_GT(std::count_if(glifos.begin(), glifos.end(), [](quint32 g) { return g != 0; }), 3000) << arquivo;
  }
}
