// XML and HTML text by plain search: tags, entities, declarations.
#include <gtest/gtest.h>

#include "fiscal/base/VexoUtil.h"

namespace {

// The search resumes one byte after each hit, so overlapping matches count too: "aa" occurs twice
// in "aaa". An empty part still ends the loop, because find gives npos once the position passes
// the end of the text.
int Ocorrencias(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (size_t pos = texto.find(parte); pos != std::string::npos; pos = texto.find(parte, pos + 1)) ++n;
  return n;
}

// ------------------------------------------------------------ SeparaDados

struct CasoSeparaDados {
  // The cases below fill these fields by position, so the order of declaration is part of the
  // table.
  std::string texto, chave;
  // The three flags stand in the order SeparaDados takes them. All are bool, so two swapped values
  // in a row still compile and only change which rule the row tests.
  bool mantemChave, permitePrefixo, ignoreCase;
  std::string esperado;
};

TEST(VexoUtilXml, SeparaDadosFindsTheContentOfTheFirstElement) {
  // The root and its child both carry a prefix. One row reads the inner cStat from it, another
  // asks for the root with its tags kept and must get the whole text back, prefix, namespace and
  // attributes included.
  const std::string retorno =
      "<ns2:retConsSitNFe xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
      "<ns2:cStat>217</ns2:cStat></ns2:retConsSitNFe>";
  // A key matches a whole element name: cStatus is passed over for cStat. A prefix or another
  // letter case matches only while its flag is true. An absent element, a self-closed one, one
  // without an end tag, an empty one and an empty key all give "", so the result alone does not
  // tell a missing element from an empty one.
  for (const CasoSeparaDados& c : std::vector<CasoSeparaDados>{
           {"<cStatus>1</cStatus><cStat>100</cStat>", "cStat", false, true, true, "100"},
           {"<ns:cStat>100</ns:cStat>", "cStat", false, true, true, "100"},
           {"<ns:cStat>100</ns:cStat>", "cStat", false, false, true, ""},
           {"<a><cStat>100</cStat></a>", "cStat", true, true, true, "<cStat>100</cStat>"},
           {"<infProt Id=\"ID1\" versao=\"4.00\"><cStat>100</cStat></infProt>", "infProt", false, true, true,
            "<cStat>100</cStat>"},
           {"<CSTAT>100</CSTAT>", "cStat", false, true, true, "100"},
           {"<CSTAT>100</CSTAT>", "cStat", false, true, false, ""},
           {"<cStatus>1</cStatus>", "cStat", false, true, true, ""},
           {"<cStat/><x/>", "cStat", false, true, true, ""},
           {"</cStat><cStat>1", "cStat", false, true, true, ""},
           {"<cStat></cStat>", "cStat", false, true, true, ""},
           {"<a>1</a><a>2</a>", "a", false, true, true, "1"},
           {"<xMotivo>Rejeição: Duplicidade de NF-e [nRec:1]</xMotivo>", "xMotivo", false, true, true,
            "Rejeição: Duplicidade de NF-e [nRec:1]"},
           {"<xMotivo>Não</xMotivo>", "XMOTIVO", false, true, true, "Não"},
           {retorno, "cStat", false, true, true, "217"},
           {retorno, "retConsSitNFe", true, true, true, retorno},
           {"", "cStat", false, true, true, ""},
           {"<cStat>1</cStat>", "", false, true, true, ""},
       }) {
    // EXPECT lets the remaining rows run after a failure, and the streamed text and key tell which
    // row it was.
    EXPECT_EQ(SeparaDados(c.texto, c.chave, c.mantemChave, c.permitePrefixo, c.ignoreCase), c.esperado)
        << c.texto << " / " << c.chave << (c.mantemChave ? " with tags" : "");
  }
}

// The element's own end tag closes it, with or without the tags kept: an
// earlier element whose name begins with the key does not.
TEST(VexoUtilXml, SeparaDadosKeepingTheTagsEndsAtTheElementsOwnEndTag) {
  EXPECT_EQ(SeparaDados("<cStatus>1</cStatus><cStat>100</cStat>", "cStat", true), "<cStat>100</cStat>");
}

TEST(VexoUtilXml, SeparaDadosArrayTakesTheFirstNonBlankResultTrimmed) {
  // The first element exists but holds only blanks, so it must not win over the next key. The
  // second has a blank on either side of its content, which shows the trimming.
  std::string soap = "<nfeResultMsg>  </nfeResultMsg><cscNFCeResult> <retAdmCSCNFCe/> </cscNFCeResult>";
  EXPECT_EQ(SeparaDadosArray({"nfeResultMsg", "cscNFCeResult"}, soap), "<retAdmCSCNFCe/>");
  // When no key yields content, or the list holds no key, the result is an empty string.
  EXPECT_EQ(SeparaDadosArray({"ausente", "outro"}, soap), "");
  EXPECT_EQ(SeparaDadosArray({}, soap), "");
}

// The third argument here is the case flag, while the third argument of SeparaDados keeps the
// tags, so the two calls are not interchangeable.
TEST(VexoUtilXml, LerTagXMLAllowsThePrefixAndTakesTheCaseFlag) {
  EXPECT_EQ(LerTagXML("<ns3:chNFe>3522</ns3:chNFe>", "chNFe"), "3522");
  EXPECT_EQ(LerTagXML("<CHNFE>3522</CHNFE>", "chNFe", false), "");
}

// ------------------------------------------------------------ RetornarConteudoEntre

TEST(VexoUtilXml, RetornarConteudoEntreCutsBetweenTheDelimiters) {
  // The closing delimiter is looked for after the opening one: "]a[b" gives nothing, and "x[1][2]"
  // ends at the first "]" and gives "1". Without a closing delimiter the result is empty even when
  // the delimiters are to be included.
  struct Caso { std::string frase, inicio, fim; bool inclui; std::string esperado; };
  for (const Caso& c : std::vector<Caso>{
           {"a[b]c", "[", "]", false, "b"},
           {"a[b]c", "[", "]", true, "[b]"},
           {"x[1][2]", "[", "]", false, "1"},
           {"abc", "[", "]", false, ""},
           {"a[bc", "[", "]", false, ""},
           {"a[bc", "[", "]", true, ""},
           {"]a[b", "[", "]", false, ""},
           {"<Preço>R$ 1,00</Preço>", "<Preço>", "</Preço>", false, "R$ 1,00"},
           {"ação{çé}fim", "{", "}", true, "{çé}"},
           {"a[]b", "[", "]", false, ""},
       }) {
    EXPECT_EQ(RetornarConteudoEntre(c.frase, c.inicio, c.fim, c.inclui), c.esperado) << c.frase;
  }
}

// ------------------------------------------------------------ ParseText

TEST(VexoUtilXml, ParseTextDecodesEveryEntityInOnePass) {
  // Numeric references work in decimal and in hexadecimal, with x in either case and with leading
  // zeros: &#0065; is A. A reference to a character XML forbids, one beyond U+10FFFF or one with
  // bad or no digits stays as written. So do &nbsp;, &AMP; in capitals, and an entity without its
  // semicolon.
  struct Caso { std::string texto, esperado; };
  for (const Caso& c : std::vector<Caso>{
           // An escaped entity stays one level escaped: it was text, not markup.
           {"&amp;lt;", "&lt;"},
           {"&amp;amp;", "&amp;"},
           {"a &lt;b&gt; &quot;c&quot; &#39;d&apos; &amp; e", "a <b> \"c\" 'd' & e"},
           {"&ccedil;&atilde;o &Aacute;gua &ecirc;&Uuml;&otilde;", "ção Água êÜõ"},
           {"&#233;&#xE9;&#XE9;&#x1F600;&#0065;", "ééé😀A"},
           {"&#0;&#x110000;&#xD800;&#1;&#;&#x;&#12a;", "&#0;&#x110000;&#xD800;&#1;&#;&#x;&#12a;"},
           {"&nbsp;&AMP;& alone &amp", "&nbsp;&AMP;& alone &amp"},
           {"sem entidades: ação", "sem entidades: ação"},
       }) {
    EXPECT_EQ(ParseText(c.texto), c.esperado) << c.texto;
  }
}

TEST(VexoUtilXml, ParseTextDecodesAnsiBytesWhenNotUTF8) {
  // The second argument asks for decoding and the third says the bytes are not UTF-8. E7 and E3
  // are ç and ã in the ANSI code page, and the result comes back as UTF-8.
  EXPECT_EQ(ParseText("a\xE7\xE3o &amp; b", true, false), "ação & b");
}

TEST(VexoUtilXml, ParseTextEncodesTheMarkupCharactersAndDropsForbiddenOnes) {
  // Encoding does not recognise entities already present, so "&amp;" gains another level and
  // encoding twice is not the same as once. Among the control characters tab, CR, LF and 7F stay.
  // The literal with \x01 is split in two because a hex escape takes every hex digit that follows,
  // and the b and d would be read as part of it.
  struct Caso { std::string texto, esperado; };
  for (const Caso& c : std::vector<Caso>{
           {"a<b", "a&lt;b"},
           {"&<>\"'", "&amp;&lt;&gt;&quot;&#39;"},
           {"&amp;", "&amp;amp;"},
           {"Pão & Cia", "Pão &amp; Cia"},
           {"a\x01" "b\tc\x1F" "d\r\n\x7F", "ab\tcd\r\n\x7F"},
           {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},  // U+FFFE and U+FFFF
       }) {
    EXPECT_EQ(ParseText(c.texto, false), c.esperado) << c.texto;
  }
}

TEST(VexoUtilXml, ParseTextEncodingThenDecodingGivesTheTextBack) {
  // The text already holds "&lt;" and "&#39;" as plain text. They come back only because encoding
  // first turns their & into "&amp;"; left alone, decoding would make them < and '. A forbidden
  // control character would not survive the round trip, since encoding drops it.
  std::string texto = "R&D <Ltda> \"Açaí\" d'Ávila &lt; &#39;";
  EXPECT_EQ(ParseText(ParseText(texto, false)), texto);
}

TEST(VexoUtilXml, RemoverCaracteresInvalidosXMLKeepsEveryCharacterXMLAllows) {
  // The length is given for "a\0b" because a string built from a plain literal stops at the first
  // NUL. The second row skips 09, 0A and 0D, the control characters below 20 that XML allows. EE
  // 80 80 is U+E000, the first character after the surrogates.
  struct Caso { std::string texto, esperado; };
  for (const Caso& c : std::vector<Caso>{
           {std::string("a\0b", 3), "ab"},
           {"\x01\x02\x03\x08\x0B\x0C\x0E\x1F", ""},
           {"\t\n\r tab", "\t\n\r tab"},
           {"ação € 😀 \xEE\x80\x80", "ação € 😀 \xEE\x80\x80"},
           {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // U+FFFD is allowed
           {"\xEF\xBF\xBE", ""},
           {"", ""},
       }) {
    EXPECT_EQ(RemoverCaracteresInvalidosXML(c.texto), c.esperado);
  }
}

// ------------------------------------------------------------ HTML

TEST(VexoUtilXml, AcharProximaTagFindsTheNextTagLowerCased) {
  // Positions count from 1, and 0 means no tag: in "abc<B>d" the "<" is at 4, found from 1 or from
  // 4 but not from 5. A start of 0 behaves like 1. A second "<" before any ">" starts the tag
  // afresh, so "a<b<c>d" gives "<c>" at 4. Lower-casing covers the whole tag, attribute values
  // included.
  struct Caso { std::string texto; int posIni; std::string tag; int posTag; };
  for (const Caso& c : std::vector<Caso>{
           {"abc<B>d", 1, "<b>", 4},
           {"abc<B>d", 4, "<b>", 4},
           {"abc<B>d", 5, "", 0},
           {"a<b<c>d", 1, "<c>", 4},
           {"a<b", 1, "", 0},
           {"abc", 1, "", 0},
           {"<a><BR CLASS=\"X\">", 2, "<br class=\"x\">", 4},
           {"<a>", 0, "<a>", 1},
       }) {
    // Both outputs start with values no case expects, so a call that finds nothing must still
    // overwrite them with "" and 0.
    std::string tag = "lixo";
    int posTag = -1;
    AcharProximaTag(c.texto, c.posIni, tag, posTag);
    EXPECT_EQ(tag, c.tag) << c.texto << " from " << c.posIni;
    EXPECT_EQ(posTag, c.posTag) << c.texto << " from " << c.posIni;
  }
}

TEST(VexoUtilXml, StripHTMLRemovesEveryTagAndKeepsTheText) {
  // A tag is removed with nothing put in its place, so the words around <br/> join. A "<" that no
  // tag follows stays, and "a<b<c>d" loses only "<c>". The text left over is not searched again:
  // "<<b>>" ends as "<>".
  struct Caso { std::string html, esperado; };
  for (const Caso& c : std::vector<Caso>{
           {"<p>Olá <b>mundo</b></p>", "Olá mundo"},
           {"<html><body>Nota fiscal nº 12: <i>emissão</i> concluída</body></html>",
            "Nota fiscal nº 12: emissão concluída"},
           {"linha<br/>seguinte", "linhaseguinte"},
           {"a < b", "a < b"},
           {"a<b<c>d", "a<bd"},
           {"<<b>>", "<>"},
           {"sem tags", "sem tags"},
           {"", ""},
       }) {
    EXPECT_EQ(StripHTML(c.html), c.esperado) << c.html;
  }
}

// ------------------------------------------------------------ declarations

TEST(VexoUtilXml, XmlEhUTF8LooksForTheEncodingInTheFirstFiftyCharacters) {
  // Quotes and letter case do not matter, but the position does. With standalone before it,
  // "UTF-8" takes characters 48 to 52 and runs past the limit, so a valid UTF-8 declaration still
  // gives false. The words in element text alone are not enough either.
  struct Caso { std::string xml; bool esperado; };
  for (const Caso& c : std::vector<Caso>{
           {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true},
           {"<?xml version='1.0' ENCODING='utf-8'?><a/>", true},
           {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false},
           {"<a>utf-8 encoding</a>", false},
           {"<a/>", false},
           {"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>", false},
           {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
           // Characters, not bytes: "UTF-8" ends at the 50th character, 60th byte.
           {"<!--çççççççççç--><?xml version=\"1\" encoding=\"UTF-8\"?>", true},
           {"<!--ççççççççççç--><?xml version=\"1\" encoding=\"UTF-8\"?>", false},
       }) {
    EXPECT_EQ(XmlEhUTF8(c.xml), c.esperado) << c.xml;
  }
}

TEST(VexoUtilXml, ConverteXMLtoUTF8AddsTheDeclarationOnlyWhenMissing) {
  std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nome>ação</nome>";
  EXPECT_EQ(ConverteXMLtoUTF8(utf8), utf8);
  EXPECT_EQ(ConverteXMLtoUTF8("<nome>ação</nome>"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nome>ação</nome>");
  // Pins the length of the declaration, without a line break after it.
  EXPECT_EQ(std::string(CUTF8DeclaracaoXML).size(), 38u);
}

// A text held here is UTF-8 whatever its declaration said when it was read:
// the stale declaration gives way, so the document keeps a single one.
TEST(VexoUtilXml, ConverteXMLtoUTF8ReplacesADeclarationOfAnotherEncoding) {
  // The line break after the old declaration goes with it, so the new one is followed directly by
  // the first element.
  std::string convertido = ConverteXMLtoUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<nome>ação</nome>");
  EXPECT_EQ(convertido, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nome>ação</nome>");
  EXPECT_EQ(Ocorrencias(convertido, "<?xml"), 1);
  // This instruction also begins with "<?xml" but is not a declaration: it has to stay, with the
  // declaration placed before it.
  std::string comInstrucao = "<?xml-stylesheet href=\"a.xsl\"?><a/>";
  EXPECT_EQ(ConverteXMLtoUTF8(comInstrucao), std::string(CUTF8DeclaracaoXML) + comInstrucao);
}

TEST(VexoUtilXml, ConverteXMLtoNativeStringRemovesTheUTF8Declaration) {
  EXPECT_EQ(ConverteXMLtoNativeString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ação</a>"), "<a>ação</a>");
  // Bytes that are not UTF-8 after all are read in the ANSI code page.
  EXPECT_EQ(ConverteXMLtoNativeString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>a\xE7\xE3o</a>"),
            "<a>ação</a>");
  // Only a UTF-8 declaration is removed; one that names another encoding stays, and the text with
  // it.
  std::string outro = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ação</a>";
  EXPECT_EQ(ConverteXMLtoNativeString(outro), outro);
  EXPECT_EQ(ConverteXMLtoNativeString("<a/>"), "<a/>");
}

TEST(VexoUtilXml, DecodificarXMLByItsDeclaration) {
  // The type is named in front of each row below because the loop runs over a bare braced list,
  // whose element type must be deducible from its items.
  struct TCaso {
    std::string Bytes;
    std::string Texto;
  };
  // The bytes are converted to UTF-8 but the declaration is returned as it was, so afterwards it
  // may name an encoding the text no longer has. Bytes 93 and 94 are curly quotes in Windows-1252
  // and control characters in ISO-8859-1, which shows that the declared name is used.
  const std::string utf8 = "<a>São João</a>";
  for (const TCaso& c : {
           TCaso{utf8, utf8},
           TCaso{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8},
           TCaso{"<?xml version='1.0' encoding='iso-8859-1'?><a>S\xE3o Jo\xE3o</a>",
                 "<?xml version='1.0' encoding='iso-8859-1'?>" + utf8},
           TCaso{"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x93S\xE3o\x94</a>",
                 "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>“São”</a>"},
           // Bytes that are not UTF-8 in a text without a declaration: Windows-1252.
           TCaso{"<a>S\xE3o Jo\xE3o</a>", utf8},
       })
    EXPECT_EQ(DecodificarXML(c.Bytes), c.Texto) << c.Bytes;
}

TEST(VexoUtilXml, DeclarationsAreFoundRemovedAndInserted) {
  const std::string decl = "<?xml version=\"1.0\"?>";
  EXPECT_EQ(ObtemDeclaracaoXML(decl + "<a/>"), decl);
  EXPECT_EQ(ObtemDeclaracaoXML("<a/>"), "");
  // A declaration that is never closed counts as none.
  EXPECT_EQ(ObtemDeclaracaoXML("<?xml sem fim <a/>"), "");
  // The declaration need not open the text, and a "?>" before its start does not close it.
  EXPECT_EQ(ObtemDeclaracaoXML("x?> <?xml?>"), "<?xml?>");

  EXPECT_EQ(RemoverDeclaracaoXML(decl + "<a/>"), "<a/>");
  EXPECT_EQ(RemoverDeclaracaoXML("<a/>"), "<a/>");
  // One call removes one declaration, so a doubled one leaves the second behind.
  EXPECT_EQ(RemoverDeclaracaoXML(decl + decl + "<a/>"), decl + "<a/>");

  EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<a/>"), std::string(CUTF8DeclaracaoXML) + "<a/>");
  // Any declaration already there is enough, even one without an encoding.
  EXPECT_EQ(InserirDeclaracaoXMLSeNecessario(decl + "<a/>"), decl + "<a/>");
  // A second argument that is not itself a declaration is ignored and the text comes back
  // unchanged.
  EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<a/>", "<xml>"), "<a/>");
  EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<a/>", decl), decl + "<a/>");
}

}  // namespace
