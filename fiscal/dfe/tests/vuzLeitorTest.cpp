/*
 * Checks the XML tag reader by example: groups cut by level, typed fields and attributes, CDATA,
 * loading, and reading back what the writer produced. Level 1 cuts from Arquivo and a deeper level
 * from the group last cut one level above. The cut also lands in Grupo, where fields are read, so
 * a field read depends on the extraction before it, and a failed extraction leaves Grupo empty.
 * The cases build their own readers, mostly through one helper, and share no state beyond constant
 * samples.
 */
#include "fiscal/dfe/vuzLeitor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "fiscal/dfe/vuzAuxiliar.h"
#include "platform/DateUtils.h"

namespace {

// The repeated names matter: xNome stands in both emit and dest, CNPJ only in emit, CPF only in
// dest, and det twice with different nItem. Changing them can make an assertion pass for the wrong
// reason.
const std::string CNota =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
    "<infNFe Id=\"NFe35240311222333000181650010000000011000000015\" versao=\"4.00\">"
    "<ide><cUF>35</cUF><natOp>VENDA</natOp></ide>"
    "<emit><CNPJ>11222333000181</CNPJ><xNome>LOJA &amp; CIA</xNome></emit>"
    "<dest><CPF>11144477735</CPF><xNome>FULANO</xNome></dest>"
    "<det nItem=\"1\"><prod><cProd>A1</cProd></prod></det>"
    "<det nItem=\"2\"><prod><cProd>B2</cProd></prod></det>"
    "<pag><detPag><vPag>10.00</vPag></detPag></pag>"
    "</infNFe></NFe>";

// Fills both texts: rExtrai at level 1 searches Arquivo, while rCampo reads Grupo. Setting both
// lets a case read fields at once, with no extraction first.
TLeitor Leitor(const std::string& xml) {
  TLeitor l;
  l.Arquivo = xml;
  l.Grupo = xml;
  return l;
}

// ------------------------------------------------------------ groups

TEST(LeitorExtrai, NiveisProcuramNoNivelAcima) {
  TLeitor l = Leitor(CNota);
  const std::string emit = l.rExtrai(1, "emit");
  EXPECT_EQ(emit, "<emit><CNPJ>11222333000181</CNPJ><xNome>LOJA &amp; CIA</xNome></emit>");
  EXPECT_EQ(l.Grupo, emit);
  // Level 2 searches the group last cut at level 1, whatever Grupo holds.
  l.Grupo = CNota;
  EXPECT_EQ(l.rExtrai(2, "xNome"), "<xNome>LOJA &amp; CIA</xNome>");
  // CPF stands only in dest, so the empty result proves that the search stayed inside emit. The
  // xNome line alone would not, because emit's xNome is also the first of the whole note.
  EXPECT_EQ(l.rExtrai(2, "CPF"), "");
  EXPECT_EQ(l.Grupo, "");
}

TEST(LeitorExtrai, ItemAlemDoUltimo) {
  TLeitor l = Leitor(CNota);
  EXPECT_EQ(l.rExtrai(1, "det", "", 2), "<det nItem=\"2\"><prod><cProd>B2</cProd></prod></det>");
  EXPECT_EQ(l.rExtrai(1, "det", "", 3), "");
  EXPECT_EQ(l.Grupo, "");
  // Level 1 still holds the item found before.
  EXPECT_EQ(l.rExtrai(2, "cProd"), "<cProd>B2</cProd>");
}

TEST(LeitorExtrai, AtributosNomesParecidosEPrefixos) {
  TLeitor l = Leitor(CNota);
  // The closing tag carries no attributes, so the end name has to be passed apart when the start
  // name has one.
  EXPECT_EQ(l.rExtrai(1, "det nItem=\"1\"", "det"), "<det nItem=\"1\"><prod><cProd>A1</cProd></prod></det>");
  // The text is cut at the first closing tag before the start is searched:
  // later items are reached by number, not by attribute.
  EXPECT_EQ(l.rExtrai(1, "det nItem=\"2\"", "det"), "");
  EXPECT_EQ(l.rExtrai(1, " det ", " det "), "<det nItem=\"1\"><prod><cProd>A1</cProd></prod></det>");

  // A name that only begins with the tag does not match.
  TLeitor pag = Leitor("<pag><detPag><vPag>1</vPag></detPag></pag>");
  // The start name must be followed by ">", XML whitespace or ":". In "<detPag>" the character
  // after "det" is "P", so it is not a start tag of det.
  EXPECT_EQ(pag.rExtrai(1, "det"), "");
  EXPECT_EQ(pag.rExtrai(1, "detPag"), "<detPag><vPag>1</vPag></detPag>");

  // A start tag made of the name and ":" (the name as a prefix) matches.
  TLeitor ns = Leitor("<ret><a:b>1</a:b></ret>");
  // No "<a>" and no "<a" with whitespace exists here, so "<a:" is taken. The end name is the full
  // "a:b", which is what the closing tag holds.
  EXPECT_EQ(ns.rExtrai(1, "a", "a:b"), "<a:b>1</a:b>");

  // An inner element of the same name ends the group.
  TLeitor aninhado = Leitor("<g><x>1<x>2</x>3</x>\r\n</g>");
  EXPECT_EQ(aninhado.rExtrai(1, "x"), "<x>1<x>2</x>");
}

// XML allows any whitespace between a start tag's name and its attributes
// or its ">": each is a start tag found.
TEST(LeitorExtrai, EspacosXMLDepoisDoNome) {
  // The last case mixes four whitespace characters, so a run of them must be accepted as well as a
  // single one.
  for (const std::string espaco : {" ", "\t", "\r", "\n", "\r\n\t "}) {
    TLeitor l = Leitor("<NFe><ide" + espaco + "><cUF>35</cUF></ide><det" + espaco + "nItem=\"1\"" + espaco +
                       "><cProd>A</cProd></det></NFe>");
    EXPECT_EQ(l.rExtrai(1, "ide"), "<ide" + espaco + "><cUF>35</cUF></ide>");
    EXPECT_EQ(l.rCampo(tcInt, "cUF").AsInteger(), 35);
    // The single blank in the requested name stands for any run of XML whitespace, and the group
    // returned keeps the whitespace as it was written.
    EXPECT_EQ(l.rExtrai(1, "det nItem=\"1\"", "det"), "<det" + espaco + "nItem=\"1\"" + espaco + "><cProd>A</cProd></det>");
    EXPECT_EQ(l.rExtrai(1, "det"), "<det" + espaco + "nItem=\"1\"" + espaco + "><cProd>A</cProd></det>");
  }
  // A name that only begins with the tag still does not match.
  TLeitor l = Leitor("<g><detPag\n><vPag>1</vPag></detPag></g>");
  // The end name is given as detPag so that the closing tag is found; only the check on the start
  // name can make this empty.
  EXPECT_EQ(l.rExtrai(1, "det", "detPag"), "");
}

TEST(ProcurarTagComAtributo, ComoOutrosProgramasEscrevem) {
  struct TCaso {
    std::string Texto;
    std::string Valor;
  };
  for (const TCaso& c : {TCaso{"<det nItem=\"1\">", "1"}, TCaso{"<det\n\tnItem=\"12\">", "12"},
                         TCaso{"<det nItem = '3'>", "3"}, TCaso{"<det\r\nnItem=\r\n\"004\"\n>", "004"}}) {
    const std::string texto = "xx" + c.Texto + "</det>";
    const TTagComAtributo tag = ProcurarTagComAtributo(texto, "det", "nItem");
    // Inicio is the zero-based offset of the "<": the two characters "xx" put it at 2.
    EXPECT_EQ(tag.Inicio, 2u) << c.Texto;
    EXPECT_EQ(tag.Valor, c.Valor) << c.Texto;
    // FimAtributo is one past the closing quote, so the character before it must be the same kind
    // of quote that opened the value.
    EXPECT_EQ(texto[tag.FimAtributo - 1], c.Texto.find('\'') == std::string::npos ? '"' : '\'');
  }
  // In order: a longer tag name, no whitespace before the attribute, a value without quotes, a
  // quote never closed, and another attribute. Each gives npos.
  for (const char* nenhum : {"<detPag nItem=\"1\">", "<detnItem=\"1\">", "<det nItem=1>", "<det nItem=\"1>", "<det x=\"1\">"})
    EXPECT_EQ(ProcurarTagComAtributo(nenhum, "det", "nItem").Inicio, std::string_view::npos) << nenhum;
}

// Repeated groups read in turn, nested ones too; each level keeps the last
// group found, as after rExtrai of the item past the last.
TEST(LeitorExtrai, CadaElementoEmOrdem) {
  TLeitor l = Leitor("<transp><vol><n>1</n><lacres><x>a</x></lacres><lacres><x>b</x></lacres></vol>"
                     "<vol><n>2</n></vol><vol><n>3</n><lacres><x>c</x></lacres></vol></transp>");
  ASSERT_FALSE(l.rExtrai(1, "transp").empty());
  std::string lidos;
  // The nested call at level 3 replaces Grupo and leaves it empty at its end, so n is read before
  // it. The walk over level 2 must still go on to the next vol. For the first vol, item 1 with n 1
  // and the seals a and b gives "1:1[ab]".
  EXPECT_EQ(l.rExtraiCada(2, "vol", "", [&](int item) {
    lidos += std::to_string(item) + ":" + l.rCampo(tcStr, "n").AsString() + "[";
    l.rExtraiCada(3, "lacres", "", [&](int) { lidos += l.rCampo(tcStr, "x").AsString(); });
    lidos += "]";
  }), 3);
  EXPECT_EQ(lidos, "1:1[ab]2:2[]3:3[c]");
  EXPECT_EQ(l.Grupo, "");
  // With no match the function is not called and the count is 0.
  EXPECT_EQ(l.rExtraiCada(2, "nenhum", "", [&](int) { ADD_FAILURE(); }), 0);

  // A damaged closing tag joins an element to the next, as the items of
  // rExtrai do; an element with no closing tag after it is the last one,
  // read once instead of once for every few characters after it.
  TLeitor danificado = Leitor("<cobr><dup><n>1</n></dup><dup><n>2</n></d;up><dup><n>3</n></dup></cobr>");
  // The second dup runs past the damaged "</d;up>" to the closing tag after 3. It holds two n
  // fields and the first is read, hence "1;2;" and no third item.
  std::string numeros;
  danificado.rExtraiCada(1, "dup", "", [&](int) { numeros += danificado.rCampo(tcStr, "n").AsString() + ";"; });
  EXPECT_EQ(numeros, "1;2;");
  TLeitor semFim = Leitor("<dup><dup><dup><dup><dup><dup>");
  EXPECT_EQ(semFim.rExtraiCada(1, "dup", "", [](int) {}), 1);
}

// A CDATA section holds text: tags written inside one are neither groups
// nor fields, whether the group is searched or indexed.
TEST(LeitorExtrai, NadaDentroDeCDATA) {
  // The section carries a false "</qrCode>", which would end the field early, and a false x placed
  // before the true one. A search that looked inside would return wrong text for both fields read
  // below.
  const std::string cdata = "<![CDATA[" + std::string(5000, 'q') +
                            "</qrCode><pag><detPag><vPag>99.00</vPag></detPag></pag><x>falso</x>]]>";
  TLeitor l = Leitor("<NFe><infNFe><pag><detPag><vPag>10.00</vPag></detPag></pag></infNFe><infNFeSupl><qrCode>" +
                     cdata + "</qrCode><x>certo</x></infNFeSupl></NFe>");
  ASSERT_FALSE(l.rExtrai(1, "pag").empty());
  EXPECT_EQ(l.rExtraiCada(2, "detPag", "", [&](int) { EXPECT_EQ(l.rCampo(tcStr, "vPag").AsString(), "10.00"); }),
            1);
  ASSERT_FALSE(l.rExtrai(1, "infNFeSupl").empty());
  // Read more often than a group of this size is searched before it is indexed.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // tcEsp gives the content as written, so the CDATA markers are part of the expected text.
    EXPECT_EQ(l.rCampo(tcEsp, "qrCode").AsString(), cdata);
    EXPECT_EQ(l.rCampo(tcStr, "x").AsString(), "certo");
  }
  // The first "<x>" outside CDATA is the last one in the plain text, which is why rfind gives the
  // expected position.
  EXPECT_EQ(PosicaoNoTexto(l.Arquivo, "<x>"), l.Arquivo.rfind("<x>"));
}

// The CDATA rule as XML states it, read from the start for each position:
// inside when a "<![CDATA[" ends at or before Pos and its "]]>" (if any)
// ends after Pos.
bool DentroPelaRegra(std::string_view Texto, size_t Pos) {
  // Searching only the first Pos characters finds an opening that is complete before Pos. In
  // "<a><![CDATA[<b>]]>" the opening fills 3 to 11 and the closing 15 to 17, so 12 to 17 are
  // inside, while 11 and 18 are outside.
  for (size_t abre = Texto.substr(0, Pos).find("<![CDATA["); abre != std::string_view::npos;) {
    const size_t fecha = Texto.find("]]>", abre + 9);
    if (fecha == std::string_view::npos || Pos < fecha + 3) return true;
    // The search resumes after the closing, because an opening written inside a section is only
    // text.
    abre = Texto.substr(0, Pos).find("<![CDATA[", fecha + 3);
  }
  return false;
}

// Sections followed once, whatever the order of the questions: every
// position of each text, asked forwards, backwards and of its prefixes,
// gets the rule's answer, and the searches skip what lies inside.
TEST(TextoXML, SecoesCDATAComoARegra) {
  // The samples cover a "]]>" split over two sections, a section never closed, an opening cut
  // short at the end of the text, an opening inside a section, a stray "]]>" outside one, and the
  // empty text.
  for (const char* exemplo : {"<a><![CDATA[<b>]]><b>1</b><![CDATA[x]]]]><![CDATA[>]]><b>2</b></a>",
                              "<![CDATA[<b>]]><![CDATA[<b>", "<b><![CDATA[]]><b><![CDATA",
                              "<![CDATA[<![CDATA[<b>]]><b>]]>", "]]><b><![CDATA[]]]><b>", ""}) {
    const std::string texto = exemplo;
    SCOPED_TRACE(texto);
    const auto Esperado = [&](size_t pos) {
      return DentroPelaRegra(texto, pos) ? "dentro" : "fora";
    };
    const auto Obtido = [&](TTextoXML& t, size_t pos) {
      // ForaDeCDATA returns the position itself when it is outside. Inside, it returns the first
      // position after the section's "]]>", or npos when the section never closes.
      const size_t fora = t.ForaDeCDATA(pos);
      if (fora == pos) return "fora";
      EXPECT_TRUE(fora == std::string_view::npos || (fora > pos && texto.compare(fora - 3, 3, "]]>") == 0)) << pos;
      return "dentro";
    };
    // One object answers the whole loop, so what it learned from earlier questions must not spoil
    // later ones. The end of the text is asked too.
    TTextoXML adiante(texto);
    for (size_t pos = 0; pos <= texto.size(); ++pos) EXPECT_STREQ(Obtido(adiante, pos), Esperado(pos)) << pos;
    TTextoXML atras(texto);
    // The decrement comes after the comparison, so the body runs from texto.size() down to 0 and
    // the unsigned counter does not wrap inside it.
    for (size_t pos = texto.size() + 1; pos-- > 0;) EXPECT_STREQ(Obtido(atras, pos), Esperado(pos)) << pos;
    for (size_t tamanho = 0; tamanho <= texto.size(); ++tamanho) {
      TTextoXML inteiro(texto);
      // Asking at the end first makes the object follow the sections before the prefix is taken;
      // the prefix must still answer as a text of its own length.
      inteiro.ForaDeCDATA(texto.size());
      TTextoXML prefixo = inteiro.Inicio(tamanho);
      for (size_t pos = 0; pos < tamanho; ++pos)
        EXPECT_EQ(prefixo.ForaDeCDATA(pos) == pos, !DentroPelaRegra(texto.substr(0, tamanho), pos)) << tamanho << " " << pos;
    }
    // The searches find the tags outside, in order.
    std::string achados;
    // In the first sample the "<b>" at 12 is inside a section, so the searches give "18;54;".
    TTextoXML busca(texto);
    for (size_t pos = busca.Posicao("<b>"); pos != std::string_view::npos; pos = busca.Posicao("<b>", pos + 1)) {
      EXPECT_FALSE(DentroPelaRegra(texto, pos)) << pos;
      achados += std::to_string(pos) + ";";
    }
    std::string esperados;
    for (size_t pos = texto.find("<b>"); pos != std::string::npos; pos = texto.find("<b>", pos + 1))
      if (!DentroPelaRegra(texto, pos)) esperados += std::to_string(pos) + ";";
    EXPECT_EQ(achados, esperados);
  }
}

TEST(LeitorExtrai, NivelForaDosLimites) {
  TLeitor l = Leitor(CNota);
  // Levels start at 1, as there is nothing above level 0 to search.
  EXPECT_THROW(l.rExtrai(0, "NFe"), EListError);
  l.rExtrai(1, "NFe");
  l.rExtrai(2, "infNFe");
  l.rExtrai(3, "emit");
  // A group keeps its own tags, so searching emit inside emit finds it again and fills levels 4 to
  // 10.
  for (int nivel = 4; nivel <= 10; ++nivel) l.rExtrai(nivel, "emit");
  EXPECT_EQ(l.rExtrai(11, "nada"), "");  // not found: no level written
  // Here level 10 does hold emit, so the result would have to be stored at level 11, past the last
  // one, and that raises.
  EXPECT_THROW(l.rExtrai(11, "emit"), EListError);
}

// ------------------------------------------------------------ fields

TEST(LeitorCampo, Textos) {
  // tcStr trims and decodes entities once: "&amp;lt;" becomes "&lt;", not "<". tcEsp only trims.
  // Tag names match in any case and with blanks around them.
  TLeitor l = Leitor("<a><XNOME> Loja &amp;lt; &#xE7;&#231;&#x41; </XNOME><b attr=\"1\"> 12 </b>"
                     "<c><![CDATA[<x>&amp;</x>]]></c></a>");
  EXPECT_EQ(l.rCampo(tcStr, "xNome").AsString(), "Loja &lt; ççA");
  EXPECT_EQ(l.rCampo(tcStr, " xnome ").AsString(), "Loja &lt; ççA");
  EXPECT_EQ(l.rCampo(tcEsp, "XNOME").AsString(), "Loja &amp;lt; &#xE7;&#231;&#x41;");
  EXPECT_EQ(l.rCampo(tcStr, "b").AsString(), "12");  // a start tag with attributes
  // tcStr drops the CDATA markers and leaves the content undecoded, so "&amp;" stays as written.
  EXPECT_EQ(l.rCampo(tcStr, "c").AsString(), "<x>&amp;</x>");
  EXPECT_EQ(l.rCampo(tcStr, "nada").AsString(), "");
}

TEST(LeitorCampo, Inteiros) {
  // tcInt joins the digits and ignores the rest: "-5" gives 5 and "1.5" gives 15. No digits gives
  // 0, and so does 3000000000, which exceeds the 32-bit maximum of 2147483647.
  TLeitor l = Leitor("<a><n1>-5</n1><n2>1.5</n2><n3></n3><n4>abc</n4><n5>3000000000</n5></a>");
  EXPECT_EQ(l.rCampo(tcInt, "n1").AsInteger(), 5);
  EXPECT_EQ(l.rCampo(tcInt, "n2").AsInteger(), 15);
  EXPECT_EQ(l.rCampo(tcInt, "n3").AsInteger(), 0);
  EXPECT_EQ(l.rCampo(tcInt, "n4").AsInteger(), 0);
  EXPECT_EQ(l.rCampo(tcInt, "falta").AsInteger(), 0);
  EXPECT_EQ(l.rCampo(tcInt, "n5").AsInteger(), 0);
  EXPECT_EQ(l.rCampo(tcInt64, "n5").AsInt64(), 3000000000);
}

// A status code is the number written or none: its digits alone never make
// another code.
TEST(LeitorCampo, Codigos) {
  // Only surrounding whitespace is forgiven. The digits of "1A38" would make 138, a different
  // code, so it gives 0. The ten digits of c7 also give 0, though the number would fit in 32 bits.
  TLeitor l = Leitor("<a><c1>138</c1><c2> 0107\n</c2><c3>1A38</c3><c4>1 38</c4><c5>-1</c5><c6></c6>"
                     "<c7>1234567890</c7><c8 x=\"1\">105</c8></a>");
  EXPECT_EQ(l.rCodigo("c1"), 138);
  EXPECT_EQ(l.rCodigo("c2"), 107);
  for (const char* tag : {"c3", "c4", "c5", "c6", "c7", "nada"}) EXPECT_EQ(l.rCodigo(tag), 0) << tag;
  EXPECT_EQ(l.rCodigo("c8"), 105);
}

TEST(LeitorCampo, Decimais) {
  // A lone comma or dot is the decimal separator; with both, as in "1.234,56", the dot groups
  // thousands. Text that is no number gives 0.
  TLeitor l = Leitor("<a><v1>10,50</v1><v2>10.50</v2><v3>1.234,56</v3><v4>abc</v4><v5>1050</v5><v6>5</v6></a>");
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "v1").AsFloat(), 10.5);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "v2").AsFloat(), 10.5);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe4, "v3").AsFloat(), 1234.56);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "v4").AsFloat(), 0);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe10, "falta").AsFloat(), 0);

  // The digits now carry implied decimals, as many as the type has: "1050" is 10.50 as tcDe2 and
  // 1.050 as tcDe3. Text that is no number raises instead of giving 0.
  l.FloatIsIntString = true;
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "v5").AsFloat(), 10.5);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe3, "v5").AsFloat(), 1.05);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "v6").AsFloat(), 0.05);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe7, "falta").AsFloat(), 0);
  EXPECT_THROW(l.rCampo(tcDe2, "v4"), EConvertError);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct CasoData {
  const char* nome;
  TvuzTipoCampo tipo;
  std::string texto;
  TDateTime esperado;
};

class LeitorDataTest : public testing::TestWithParam<CasoData> {};

TEST_P(LeitorDataTest, Le) {
  TLeitor l = Leitor("<a><d>" + GetParam().texto + "</d></a>");
  const TvuzValor v = l.rCampo(GetParam().tipo, "d");
  // Times are fractions of a day and seldom exact in binary, so half a millisecond of difference
  // is accepted.
  EXPECT_NEAR(v.AsDateTime(), GetParam().esperado, OneMillisecond / 2);
}

const TDateTime C2024_03_05 = EncodeDate(2024, 3, 5);

// The offset is not applied: 09:07:03-03:00 is read as 09:07:03. The 1700 case uses EncodeDateTime
// because adding EncodeTime to a negative day would move the time the wrong way.
INSTANTIATE_TEST_SUITE_P(
    Tabela, LeitorDataTest,
    testing::Values(
        CasoData{"dat", tcDat, "2024-03-05", C2024_03_05},
        CasoData{"datVazia", tcDat, "", 0},
        CasoData{"datHorComOffset", tcDatHor, "2024-03-05T09:07:03-03:00", C2024_03_05 + EncodeTime(9, 7, 3, 0)},
        CasoData{"datHorSemSegundos", tcDatHor, "2024-03-05T09:07", C2024_03_05 + EncodeTime(9, 7, 0, 0)},
        CasoData{"datHorBarraEBranco", tcDatHor, "05/03/2024 09:07", C2024_03_05 + EncodeTime(9, 7, 0, 0)},
        CasoData{"datHorBarraET", tcDatHor, "05/03/2024T09:07:03", C2024_03_05 + EncodeTime(9, 7, 3, 0)},
        CasoData{"datHorBarraJunto", tcDatHor, "05/03/202409:07:03", C2024_03_05 + EncodeTime(9, 7, 3, 0)},
        CasoData{"hor", tcHor, "09:07:03", EncodeTime(9, 7, 3, 0)},
        CasoData{"datCFe", tcDatCFe, "20240305", C2024_03_05},
        CasoData{"horCFe", tcHorCFe, "090703", EncodeTime(9, 7, 3, 0)},
        CasoData{"datVcto", tcDatVcto, "05/03/2024", C2024_03_05},
        CasoData{"datHorCFe", tcDatHorCFe, "20240305090703", C2024_03_05 + EncodeTime(9, 7, 3, 0)},
        // Before 1899-12-30 the day is negative and the time counts away
        // from zero: -1.25 is 1899-12-29 06:00.
        CasoData{"datHorAntesDe1900", tcDatHor, "1899-12-29T06:00:00", -1.25},
        CasoData{"datHorBarraAntesDe1900", tcDatHor, "29/12/1899 06:00:00", -1.25},
        CasoData{"datHorCFeAntesDe1900", tcDatHorCFe, "18991229060000", -1.25},
        CasoData{"datHorSeculoXVIII", tcDatHor, "1700-01-01T10:00:00", EncodeDateTime(1700, 1, 1, 10, 0, 0, 0)}),
    [](const testing::TestParamInfo<CasoData>& info) { return info.param.nome; });

TEST(LeitorCampo, DatasMalFormadasLevantam) {
  TLeitor l = Leitor("<a><d1>2024-13-05</d1><d2>2024-xx-05</d2><d3>2024-03-05</d3><h>25:00:00</h></a>");
  // Unlike numbers, a date that cannot be read raises rather than becoming 0; only empty or absent
  // text gives 0.
  EXPECT_THROW(l.rCampo(tcDat, "d1"), EConvertError);
  EXPECT_THROW(l.rCampo(tcDat, "d2"), EConvertError);
  EXPECT_THROW(l.rCampo(tcDatHor, "d3"), EConvertError);  // no time at all
  EXPECT_THROW(l.rCampo(tcHor, "h"), EConvertError);
}

TEST(LeitorCampo, TiposSemLeitura) {
  TLeitor l = Leitor("<a><b>true</b></a>");
  try {
    l.rCampo(tcBoolStr, "b");
    FAIL();
  } catch (const Exception& e) {
    // The message shows the tag in upper case, whatever the caller wrote, followed by the text
    // found.
    EXPECT_STREQ(e.what(), "Tag <B> com conteúdo inválido. true");
  }
  EXPECT_THROW(l.rCampo(tcStrOrig, "b"), Exception);
  // The type is refused even when the tag is absent, so a wrong type does not go unnoticed.
  EXPECT_THROW(l.rCampo(tcNumStr, "falta"), Exception);
}

TEST(LeitorCampo, TagDeParada) {
  TLeitor l = Leitor("<a><x>1</x><pare><y>2</y></pare><z attr=\"1\">3</z></a>");
  EXPECT_EQ(l.rCampo(tcStr, "x", "pare").AsString(), "1");
  // A field counts only if it starts before the stop tag. y stands after "<pare>" and is not read,
  // while a stop tag missing from the group, as in the next line, sets no limit.
  EXPECT_EQ(l.rCampo(tcStr, "y", "pare").AsString(), "");
  EXPECT_EQ(l.rCampo(tcStr, "y", "falta").AsString(), "2");
  EXPECT_EQ(l.rCampo(tcStr, "y").AsString(), "2");
  EXPECT_EQ(l.rCampo(tcStr, "w", "pare").AsString(), "");
}

TEST(LeitorCampo, CNPJouCPF) {
  TLeitor l = Leitor(CNota);
  l.rExtrai(1, "emit");
  EXPECT_EQ(l.rCampoCNPJCPF(), "11222333000181");
  l.rExtrai(1, "dest");
  EXPECT_EQ(l.rCampoCNPJCPF(), "11144477735");
  // A CNPJ of blanks is empty once trimmed, so the CPF is taken.
  l.Grupo = "<dest><CNPJ> </CNPJ><CPF>1</CPF></dest>";
  EXPECT_EQ(l.rCampoCNPJCPF(), "1");
}

// A date-time read with its offset is written back with that offset; only a
// new value gets one computed.
TEST(LeitorCampo, OffsetUTCPreservado) {
  TLeitor l = Leitor(
      "<ide><dhEmi>2018-01-10T10:00:00-02:00</dhEmi><dhSaiEnt>2018-01-10T11:00:00</dhSaiEnt>"
      "<dhCont>2018-01-10T12:00:00Z</dhCont><dhX>2018-01-10T12:00:00.123+05:30</dhX></ide>");
  // Each call overwrites utc, and leaves it empty when the text has no offset or the field is
  // absent.
  std::string utc;
  const TDateTime dhEmi = l.rCampoDataHoraUTC("dhEmi", utc);
  EXPECT_DOUBLE_EQ(dhEmi, EncodeDateTime(2018, 1, 10, 10, 0, 0, 0));
  EXPECT_EQ(utc, "-02:00");
  EXPECT_DOUBLE_EQ(l.rCampoDataHoraUTC("dhSaiEnt", utc), EncodeDateTime(2018, 1, 10, 11, 0, 0, 0));
  EXPECT_EQ(utc, "");
  l.rCampoDataHoraUTC("dhCont", utc);
  EXPECT_EQ(utc, "Z");
  l.rCampoDataHoraUTC("dhX", utc);
  EXPECT_EQ(utc, "+05:30");
  EXPECT_DOUBLE_EQ(l.rCampoDataHoraUTC("falta", utc), 0);
  EXPECT_EQ(utc, "");

  // The configured -03:00 differs from the -02:00 in the text, so the output shows which of the
  // two was used.
  TTimeZoneConf manual;
  manual.SetModoDeteccao(tzManual);
  manual.SetTimeZoneStr("-03:00");
  TGerador g;
  g.TimeZoneConf = &manual;
  // Read again because the call for the absent field emptied utc. The text written has 19
  // characters of date and time plus 6 of offset, the 25 asked for.
  l.rCampoDataHoraUTC("dhEmi", utc);
  g.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, DateTimeTodh(dhEmi) + g.GetUTC("SP", dhEmi, utc));
  EXPECT_EQ(g.ArquivoFormatoXML, "<dhEmi>2018-01-10T10:00:00-02:00</dhEmi>");
}

// ------------------------------------------------------------ attributes

TEST(LeitorAtributo, Procura) {
  TLeitor l = Leitor(CNota);
  l.rExtrai(1, "infNFe");
  // Blanks around the name and a trailing "=" make no difference.
  EXPECT_EQ(l.rAtributo("Id=").AsString(), "NFe35240311222333000181650010000000011000000015");
  EXPECT_EQ(l.rAtributo(" Id ").AsString(), "NFe35240311222333000181650010000000011000000015");
  EXPECT_EQ(l.rAtributo("versao", "infNFe").AsString(), "4.00");
  // The second argument says which start tag to look in, and its attribute tells one det from the
  // other; without it the first nItem in the group is read.
  EXPECT_EQ(l.rAtributo("nItem", "det nItem=\"2\"").AsString(), "2");
  EXPECT_EQ(l.rAtributo("nItem").AsString(), "1");
  EXPECT_EQ(l.rAtributo("falta").AsString(), "");
  EXPECT_EQ(l.rAtributo("").AsString(), "");
}

TEST(LeitorAtributo, AspasBrancosEEntidades) {
  TLeitor l = Leitor("<a x = ' um ' y=\"a &amp; b\" z=\"\" w=\"sem fim><b xId=\"7\"/></a>");
  EXPECT_EQ(l.rAtributo("x").AsString(), "um");
  EXPECT_EQ(l.rAtributo("y").AsString(), "a & b");
  EXPECT_EQ(l.rAtributo("z").AsString(), "");
  EXPECT_EQ(l.rAtributo("Id").AsString(), "7");  // the tail of a longer name matches
  // A value needs both quotes: an unclosed one gives empty text, as does a value with none.
  TLeitor sem = Leitor("<a w=\"sem fim></a>");
  EXPECT_EQ(sem.rAtributo("w").AsString(), "");
  TLeitor nenhuma = Leitor("<a w=1></a>");
  EXPECT_EQ(nenhuma.rAtributo("w").AsString(), "");
}

// ------------------------------------------------------------ the rest

TEST(Leitor, PilhaDeGrupos) {
  TLeitor l = Leitor(CNota);
  l.Grupo = "um";
  l.GroupRestore();
  EXPECT_EQ(l.Grupo, CNota);  // empty stack: the whole text
  l.Grupo = "um";
  l.GroupStore();
  l.Grupo = "dois";
  l.GroupStore();
  l.Grupo = "tres";
  // With false the group is read but stays on the stack, so the next call returns "dois" again and
  // removes it. After "um" the stack is empty and the whole text comes back.
  l.GroupRestore(false);
  EXPECT_EQ(l.Grupo, "dois");
  l.GroupRestore();
  EXPECT_EQ(l.Grupo, "dois");
  l.GroupRestore();
  EXPECT_EQ(l.Grupo, "um");
  l.GroupRestore();
  EXPECT_EQ(l.Grupo, CNota);
}

TEST(Leitor, PosLast) {
  TLeitor l;
  // Positions are 1-based, 0 means none, and matches may overlap: the last "aa" in "aaa" begins at
  // 2.
  EXPECT_EQ(l.PosLast("aa", "aaa"), 2);
  EXPECT_EQ(l.PosLast(">", "<a>b</a>"), 8);
  EXPECT_EQ(l.PosLast("x", "abc"), 0);
}

TEST(Leitor, CarregarArquivo) {
  // The process id keeps runs made at the same time from sharing one file.
  const std::filesystem::path arquivo =
      std::filesystem::temp_directory_path() / ("leitor-" + std::to_string(::getpid()) + ".xml");
  WriteFileBytes(arquivo.string(), "\xEF\xBB\xBF<a>\n<b>ção</b>\r\n</a>");
  TLeitor l;
  EXPECT_TRUE(l.CarregarArquivo(arquivo.string()));
  // Loading from a file drops the byte order mark, turns line ends into CRLF and ends the last
  // line with one. The stream version below keeps the text as it is.
  EXPECT_EQ(l.Arquivo, "<a>\r\n<b>ção</b>\r\n</a>\r\n");
  std::filesystem::remove(arquivo);
  EXPECT_THROW(l.CarregarArquivo(arquivo.string()), Exception);

  std::istringstream fluxo("<a>\n1</a>");
  EXPECT_TRUE(l.CarregarArquivo(fluxo));
  EXPECT_EQ(l.Arquivo, "<a>\n1</a>");
}

// A date-time before 1899-12-30 written and read back any number of times
// stays where it is.
TEST(Leitor, DataHoraAntigaNaoAndaNasIdasEVoltas) {
  // The value is -1 minus 10/24. Adding the time to the day instead would give -0.58, which is
  // 1899-12-30 14:00, so each turn starts from the value just read to expose a drift.
  TDateTime valor = EncodeDateTime(1899, 12, 29, 10, 0, 0, 0);
  for (int volta = 0; volta < 3; ++volta) {
    TGerador g;
    g.wCampo(tcDatHor, "B09", "dhEmi", 19, 19, 1, TvuzValor::DataHora(valor));
    ASSERT_EQ(g.ArquivoFormatoXML, "<dhEmi>1899-12-29T10:00:00</dhEmi>");
    TLeitor l = Leitor("<a>" + g.ArquivoFormatoXML + "</a>");
    valor = l.rCampo(tcDatHor, "dhEmi").AsDateTime();
  }
}

// What the writer writes, the reader reads back.
TEST(Leitor, IdaEVoltaComOEscritor) {
  TGerador g;
  g.Opcoes.RetirarAcentos = false;
  g.wGrupo("prod", "I01");
  g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "Café & pão <grande> \"1\" 'a'");
  // The minimum size of 8 pads the number to "09011110"; read as text the zero is there, read as
  // an integer it is gone.
  g.wCampo(tcInt, "I05", "NCM", 8, 8, 1, 9011110);
  g.wCampo(tcDe4, "I10", "qCom", 1, 15, 1, 2.5);
  g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, Currency::FromString("1234.56"));
  g.wCampo(tcDat, "I12", "dVal", 10, 10, 1, EncodeDate(2025, 12, 31));
  g.wCampo(tcDatHor, "I13", "dhX", 19, 19, 1, EncodeDateTime(2025, 12, 31, 23, 59, 58, 0));
  g.wCampo(tcHor, "I14", "hX", 8, 8, 1, EncodeTime(1, 2, 3, 0));
  g.wGrupo("/prod");
  // An alert would mean the writer objected to a field, and the comparisons below would then start
  // from doubtful text.
  ASSERT_EQ(g.ListaDeAlertas.Count(), 0);

  TLeitor l;
  l.Arquivo = g.ArquivoFormatoXML;
  // Only Arquivo was set, so this extraction is what fills Grupo for the reads that follow.
  ASSERT_NE(l.rExtrai(1, "prod"), "");
  EXPECT_EQ(l.rCampo(tcStr, "xProd").AsString(), "Café & pão <grande> \"1\" 'a'");
  EXPECT_EQ(l.rCampo(tcStr, "NCM").AsString(), "09011110");
  EXPECT_EQ(l.rCampo(tcInt, "NCM").AsInteger(), 9011110);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe4, "qCom").AsFloat(), 2.5);
  EXPECT_EQ(l.rCampo(tcDe2, "vProd").AsCurrency(), Currency::FromString("1234.56"));
  EXPECT_DOUBLE_EQ(l.rCampo(tcDat, "dVal").AsDateTime(), EncodeDate(2025, 12, 31));
  EXPECT_NEAR(l.rCampo(tcDatHor, "dhX").AsDateTime(), EncodeDateTime(2025, 12, 31, 23, 59, 58, 0),
              OneMillisecond / 2);
  EXPECT_NEAR(l.rCampo(tcHor, "hX").AsDateTime(), EncodeTime(1, 2, 3, 0), OneMillisecond / 2);
}

}  // namespace
