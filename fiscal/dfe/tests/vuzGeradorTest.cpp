/*
 * Runs the XML writer TGerador and its value type TvuzValor on small inputs and compares the exact
 * output text and the exact alert lines. Field kinds go through one parameterised table, while
 * options, text filtering, groups, taxpayer numbers, time zones, the TXT form and saving have
 * tests of their own. A test builds a TGerador, sets Opcoes, calls the wGrupo, wCampo or wTexto
 * writers, then reads ArquivoFormatoXML and ListaDeAlertas, both of which accumulate over the
 * calls. The TXT tests need the layout loaded before the first group and gtAjustarRegistros called
 * after the last field. The process-wide time zone settings are the one state shared between
 * tests, so their fixture saves and restores them.
 */
#include "fiscal/dfe/vuzGerador.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "platform/DateUtils.h"

namespace {

// Reads raw bytes, so CR LF pairs and the line end added on saving count in the comparison.
std::string LerArquivo(const std::string& nome) { return ReadFileBytes(nome); }

// Comparing the whole list checks the number and the order of the alerts as well as their text.
std::vector<std::string> Alertas(const TGerador& g) { return g.ListaDeAlertas.List(); }

// One alert line of the default template for a field outside any group.
std::string Linha(const std::string& id, const std::string& tag, const std::string& msg,
                  const std::string& descricao = "", const std::string& nivel = "") {
  // The level follows "TAG:" with no blank and the template supplies the final period, so messages
  // are passed without one. With no level and no description, X01 and x give "TAG: ID:X01/x() - "
  // and then the message.
  return "TAG:" + nivel + " ID:" + id + "/" + tag + "(" + descricao + ") - " + msg + ".";
}

// ------------------------------------------------------------ kind x occurrence x size

struct CasoCampo {
  // Also serves as the test name in googletest, so it must be unique and hold only letters, digits
  // and underscores.
  const char* nome;
  // Selects the conversion and the format; the same value 5 is "05" as tcInt of size 2 and "5.00"
  // as tcDe2.
  TvuzTipoCampo tipo;
  // The sizes limit the text length. For ocorrencias, a negative number writes nothing and raises
  // no alert, 0 leaves out an empty value, and 1 writes an element even when the value is empty.
  int16_t min, max, ocorrencias;
  // The literal's C++ type decides which value is built: 0, 0.0, "" and false are four different
  // cases for the writer.
  TvuzValor valor;
  // An empty string means that nothing at all was written, which differs from the empty element
  // "<x/>".
  std::string xml;
  // Holds only the message part; the test wraps each one in the full alert line.
  std::vector<std::string> mensagens;  // %MSG% of each alert, in order
};

// Defined ahead of the table because objects in one source file are initialised in order of
// definition and the rows copy these values.
const TDateTime C2024_03_05 = EncodeDate(2024, 3, 5);
// The half second checks that fractions are cut and not rounded up: the expected time is 09:07:03.
const TDateTime CHora = EncodeTime(9, 7, 3, 500);

// Each row is one field written by a new writer. An alert does not stop the writing: "abcd" with
// maximum 3 is still written whole. For decimals the separator is not counted, so 1234.5 as tcDe2
// gives "1234.50", seven characters, and fits a maximum of 6; with minimum 5, 1.5 is padded to
// "001.50". Invalid numeric text becomes zero, which an optional field then leaves out, though its
// alert stays. Alert texts show the value in its default form, so 1.5 appears as "1,5".
const std::vector<CasoCampo> CCasosCampo = {
    // occurrence below zero: nothing at all
    {"negativo", tcStr, 1, 60, -1, "abc", "", {}},
    {"negativoInvalido", tcEsp, 1, 60, -1, "12A", "", {}},
    // texts
    {"strObrigatorioVazio", tcStr, 1, 60, 1, "", "<x/>", {"Nenhum valor informado"}},
    {"strObrigatorioVazioMin0", tcStr, 0, 60, 1, "", "<x/>", {}},
    {"strOpcionalVazio", tcStr, 1, 60, 0, "", "", {}},
    {"strBrancosSaoVazio", tcStr, 1, 60, 1, "   ", "<x/>", {"Nenhum valor informado"}},
    {"strAparado", tcStr, 1, 3, 0, "  ab  ", "<x>ab</x>", {}},
    {"strMenor", tcStr, 2, 60, 1, "a", "<x>a</x>", {"Tamanho menor que o mínimo permitido [a]"}},
    {"strMaior", tcStr, 1, 3, 1, "abcd", "<x>abcd</x>", {"Tamanho maior que o máximo permitido [abcd]"}},
    {"strMaiorOpcional", tcStr, 1, 3, 0, "abcd", "<x>abcd</x>", {"Tamanho maior que o máximo permitido [abcd]"}},
    // sizes count characters, not bytes
    {"strTamanhoEmCaracteres", tcStr, 3, 3, 1, "çãé", "<x>cae</x>", {}},
    {"strInteiro", tcStr, 1, 10, 1, 42, "<x>42</x>", {}},
    {"strOrigVazio", tcStrOrig, 1, 10, 1, "", "<x/>", {"Nenhum valor informado"}},
    {"strOrigContaBrancos", tcStrOrig, 1, 3, 1, " ab ", "<x>ab</x>", {"Tamanho maior que o máximo permitido [ ab ]"}},
    {"numStrZeros", tcNumStr, 3, 5, 1, "7", "<x>007</x>", {}},
    {"numStrVazio", tcNumStr, 3, 5, 1, "", "<x/>", {"Nenhum valor informado"}},
    {"numStrOpcionalVazio", tcNumStr, 3, 5, 0, "", "", {}},
    // tcEsp: digits only
    {"espDigitos", tcEsp, 1, 5, 1, "0123", "<x>0123</x>", {}},
    {"espInvalido", tcEsp, 1, 5, 1, "12A", "<x>12A</x>", {"Conteúdo inválido"}},
    {"espOpcionalVazio", tcEsp, 1, 5, 0, "", "", {"Conteúdo inválido"}},
    {"espObrigatorioVazio", tcEsp, 1, 5, 1, "", "<x/>", {"Conteúdo inválido", "Nenhum valor informado"}},
    {"espMenor", tcEsp, 4, 5, 1, "12", "<x>12</x>", {"Tamanho menor que o mínimo permitido [12]"}},
    // integers
    {"intZeros", tcInt, 2, 2, 1, 5, "<x>05</x>", {}},
    {"intZeroObrigatorio", tcInt, 2, 2, 1, 0, "<x>00</x>", {}},
    {"intZeroOpcional", tcInt, 2, 2, 0, 0, "", {}},
    {"intMaior", tcInt, 1, 2, 1, 123, "<x>123</x>", {"Tamanho maior que o máximo permitido [123]"}},
    {"intTexto", tcInt, 1, 9, 1, "  12 ", "<x>12</x>", {}},
    {"intNegativo", tcInt, 1, 9, 1, -5, "<x>-5</x>", {}},
    {"intReal", tcInt, 1, 9, 1, 5.0, "<x>5</x>", {}},
    {"intTextoVazio", tcInt, 1, 9, 0, "", "", {}},
    // a text that is not a number is an alert, not a silent 0
    {"intTextoInvalido", tcInt, 1, 3, 1, "abc", "<x>0</x>", {"Conteúdo inválido [abc]"}},
    {"intTextoInvalidoOpcional", tcInt, 1, 3, 0, "12a", "", {"Conteúdo inválido [12a]"}},
    {"intFracao", tcInt, 1, 3, 1, 1.5, "<x>0</x>", {"Conteúdo inválido [1,5]"}},
    {"intForaDe32Bits", tcInt, 1, 12, 1, int64_t{3000000000}, "<x>0</x>", {"Conteúdo inválido [3000000000]"}},
    {"int64", tcInt64, 1, 12, 1, int64_t{3000000000}, "<x>3000000000</x>", {}},
    {"intBooleano", tcInt, 1, 3, 1, true, "<x>0</x>", {"Conteúdo inválido [True]"}},
    // decimals: the sizes count digits
    {"de2ZeroOpcional", tcDe2, 1, 15, 0, 0.0, "", {}},
    {"de2ZeroObrigatorio", tcDe2, 1, 15, 1, 0.0, "<x>0.00</x>", {}},
    {"de4ZeroObrigatorio", tcDe4, 1, 15, 1, 0, "<x>0.0000</x>", {}},
    {"de2", tcDe2, 1, 15, 1, 1234.5, "<x>1234.50</x>", {}},
    {"de2NoLimite", tcDe2, 1, 6, 1, 1234.5, "<x>1234.50</x>", {}},
    {"de2Maior", tcDe2, 1, 15, 1, 1234567890123456.0, "<x>1234567890123456.00</x>",
     {"Tamanho maior que o máximo permitido [1,23456789012346E15]"}},
    {"de2Zeros", tcDe2, 5, 15, 1, 1.5, "<x>001.50</x>", {}},
    {"de2Negativo", tcDe2, 1, 15, 1, -1.5, "<x>-1.50</x>", {}},
    {"de2Arredonda", tcDe2, 1, 15, 1, 0.125, "<x>0.13</x>", {}},
    {"de2ArredondaNegativo", tcDe2, 1, 15, 1, -0.125, "<x>-0.13</x>", {}},
    {"de3Moeda", tcDe3, 1, 15, 1, Currency::FromString("12.5"), "<x>12.500</x>", {}},
    {"de6", tcDe6, 1, 15, 1, 1.5, "<x>1.500000</x>", {}},
    {"de8", tcDe8, 1, 15, 1, 0.5, "<x>0.50000000</x>", {}},
    {"de10", tcDe10, 1, 15, 1, 0.25, "<x>0.2500000000</x>", {}},
    {"de2TextoPonto", tcDe2, 1, 15, 1, "12.5", "<x>12.50</x>", {}},
    {"de2TextoVirgula", tcDe2, 1, 15, 1, "12,5", "<x>12.50</x>", {}},
    {"de2TextoInvalido", tcDe2, 1, 15, 1, "abc", "<x>0.00</x>", {"Conteúdo inválido [abc]"}},
    {"de4TextoInvalido", tcDe4, 1, 15, 1, "1.234,5", "<x>0.00</x>", {"Conteúdo inválido [1.234,5]"}},
    {"de2TextoInvalidoOpcional", tcDe2, 1, 15, 0, "x1", "", {"Conteúdo inválido [x1]"}},
    {"de2TextoVazioOpcional", tcDe2, 1, 15, 0, "", "", {}},
    // dates and times
    {"datZeroOpcional", tcDat, 10, 10, 0, 0.0, "", {}},
    {"datZeroComHora", tcDat, 10, 10, 0, 0.75, "", {}},
    {"datZeroObrigatorio", tcDat, 10, 10, 1, 0.0, "<x/>", {"Nenhum valor informado"}},
    {"dat", tcDat, 10, 10, 1, C2024_03_05 + CHora, "<x>2024-03-05</x>", {}},
    {"datCFe", tcDatCFe, 8, 8, 1, C2024_03_05, "<x>20240305</x>", {}},
    {"datVcto", tcDatVcto, 10, 10, 1, C2024_03_05, "<x>05/03/2024</x>", {}},
    {"datHorSemOffset", tcDatHor, 19, 19, 1, C2024_03_05 + CHora, "<x>2024-03-05T09:07:03</x>", {}},
    {"datHorDataZero", tcDatHor, 19, 19, 0, CHora, "", {}},
    {"datHorDataHora", tcDatHor, 19, 19, 1, TvuzValor::DataHora(C2024_03_05), "<x>2024-03-05T00:00:00</x>", {}},
    {"hor", tcHor, 8, 8, 1, C2024_03_05 + CHora, "<x>09:07:03</x>", {}},
    {"horCFe", tcHorCFe, 6, 6, 1, CHora, "<x>090703</x>", {}},
    {"horMeiaNoiteOpcional", tcHor, 8, 8, 0, C2024_03_05, "", {}},
    {"horMeiaNoiteObrigatoria", tcHor, 8, 8, 1, C2024_03_05, "<x/>", {"Nenhum valor informado"}},
    // booleans are never empty
    {"boolTrue", tcBoolStr, 4, 5, 1, true, "<x>true</x>", {}},
    {"boolFalseOpcional", tcBoolStr, 4, 5, 0, false, "<x>false</x>", {}},
    {"boolTexto", tcBoolStr, 4, 5, 1, "True", "<x>true</x>", {}},
    {"boolInvalido", tcBoolStr, 4, 5, 1, "sim", "<x>false</x>", {"Conteúdo inválido [sim]"}},
    // kinds without a format of their own: an empty body, written always
    {"de5", tcDe5, 1, 15, 0, 1.5, "<x></x>", {}},
    {"de7", tcDe7, 1, 15, 1, 1.5, "<x></x>", {}},
    {"datHorCFe", tcDatHorCFe, 1, 15, 0, C2024_03_05, "<x></x>", {}},
};

// Needs no state of its own, since each case builds its writer inside the test body.
class CampoTest : public testing::TestWithParam<CasoCampo> {};

// Checks output and alerts together, so a row with no messages also proves that the field raised
// none.
TEST_P(CampoTest, EscreveEAlerta) {
  const CasoCampo& caso = GetParam();
  TGerador g;
  g.wCampo(caso.tipo, "X01", "x", caso.min, caso.max, caso.ocorrencias, caso.valor);
  EXPECT_EQ(g.ArquivoFormatoXML, caso.xml);
  std::vector<std::string> esperados;
  // No group is open and no description is passed, so level and description stay empty in the
  // expected line.
  for (const std::string& msg : caso.mensagens) esperados.push_back(Linha("X01", "x", msg));
  EXPECT_EQ(Alertas(g), esperados);
}

// Names each case after its row, so a failure shows for instance "de2Zeros" and not an index.
INSTANTIATE_TEST_SUITE_P(Tabela, CampoTest, testing::ValuesIn(CCasosCampo),
                         [](const testing::TestParamInfo<CasoCampo>& info) { return info.param.nome; });

// Dates differ from numbers here: text that is no number gives an alert and a zero, while a value
// that cannot become a date throws out of wCampo. The output must still be empty after both
// throws, so no half-written element is left behind.
TEST(GeradorCampo, DataInvalidaLevantaErroDeConversao) {
  TGerador g;
  EXPECT_THROW(g.wCampo(tcDat, "X01", "x", 10, 10, 1, "não é data"), EConvertError);
  EXPECT_THROW(g.wCampo(tcDatHor, "X01", "x", 19, 19, 1, true), EConvertError);
  EXPECT_EQ(g.ArquivoFormatoXML, "");
}

// ------------------------------------------------------------ options

TEST(GeradorOpcoes, Padroes) {
  // Other tests rely on these defaults without setting them, so changing one shifts expected texts
  // throughout the file.
  TGerador g;
  EXPECT_EQ(g.Opcoes.DecimalChar, '.');
  EXPECT_FALSE(g.Opcoes.SomenteValidar);
  EXPECT_FALSE(g.Opcoes.IdentarXML);
  EXPECT_TRUE(g.Opcoes.RetirarEspacos);
  EXPECT_TRUE(g.Opcoes.RetirarAcentos);
  EXPECT_EQ(g.Opcoes.NivelIdentacao(), 0);
  EXPECT_EQ(g.Opcoes.TamanhoIdentacao, 3);
  EXPECT_FALSE(g.Opcoes.SuprimirDecimais);
  EXPECT_TRUE(g.Opcoes.TagVaziaNoFormatoResumido);
  // Linha rebuilds this template by hand; the two must change together.
  EXPECT_EQ(g.Opcoes.FormatoAlerta, "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  EXPECT_EQ(g.Opcoes.QuebraLinha, "");
  EXPECT_EQ(g.Prefixo, "");
  EXPECT_EQ(g.FIgnorarTagNivel, "");
  EXPECT_EQ(g.FIgnorarTagIdentacao, "");
  // A null pointer makes GetUTC use the process-wide settings, as the time zone tests show.
  EXPECT_EQ(g.TimeZoneConf, nullptr);
}

// The option affects numbers that were converted. The text "abc" falls back to a fixed "0.00",
// which keeps two decimals even for the three-decimal kind tcDe3.
TEST(GeradorOpcoes, SeparadorDecimal) {
  TGerador g;
  g.Opcoes.DecimalChar = ',';
  g.wCampo(tcDe2, "X01", "x", 1, 15, 1, 1234.5);
  g.wCampo(tcDe3, "X02", "y", 1, 15, 1, "abc");  // the fallback keeps its point
  EXPECT_EQ(g.ArquivoFormatoXML, "<x>1234,50</x><y>0.00</y>");
}

// Decimals are dropped only when they are all zero. 1234.0 becomes "1234" and just fits the
// maximum of 4, whereas 1234.5 keeps both places as "1234.50" and is too long.
TEST(GeradorOpcoes, SuprimirDecimais) {
  TGerador g;
  g.Opcoes.SuprimirDecimais = true;
  g.wCampo(tcDe2, "X01", "x", 1, 4, 1, 1234.0);
  EXPECT_EQ(g.ArquivoFormatoXML, "<x>1234</x>");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
  // The sizes are not widened for the separator then.
  g.wCampo(tcDe2, "X02", "y", 1, 4, 1, 1234.5);
  EXPECT_EQ(g.ArquivoFormatoXML, "<x>1234</x><y>1234.50</y>");
  EXPECT_EQ(Alertas(g), std::vector<std::string>{Linha("X02", "y", "Tamanho maior que o máximo permitido [1234,5]")});
}

// The long form keeps the attribute in the opening tag and puts nothing between the tags.
TEST(GeradorOpcoes, TagVaziaNoFormatoLongo) {
  TGerador g;
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.wCampo(tcStr, "X01", "x", 1, 60, 1, "", "", true, "a=\"1\"");
  EXPECT_EQ(g.ArquivoFormatoXML, "<x a=\"1\"></x>");
}

// With SomenteValidar the size and content checks still run and fill the alert list, but text
// already in the output must stay exactly as it was.
TEST(GeradorOpcoes, SomenteValidarNaoEscreve) {
  TGerador g;
  g.ArquivoFormatoXML = "<antes/>";
  g.Opcoes.SomenteValidar = true;
  g.wCampo(tcStr, "X01", "x", 1, 60, 1, "");
  g.wCampo(tcInt, "X02", "y", 1, 2, 1, 123);
  EXPECT_EQ(g.ArquivoFormatoXML, "<antes/>");
  EXPECT_EQ(Alertas(g), (std::vector<std::string>{Linha("X01", "x", "Nenhum valor informado"),
                                                  Linha("X02", "y", "Tamanho maior que o máximo permitido [123]")}));
}

// Callers may pad IDs, tags, attributes and descriptions to line up their code. All are trimmed,
// and exactly one blank is put between tag and attribute.
TEST(GeradorCampo, TagIdEAtributoAparados) {
  TGerador g;
  g.wCampo(tcInt, "  B02 ", "cUF    ", 2, 2, 1, 3, "UF", true, "  a=\"1\" ");
  EXPECT_EQ(g.ArquivoFormatoXML, "<cUF a=\"1\">03</cUF>");
  g.wCampo(tcStr, "B03", " x ", 0, 1, 1, "ab", "Descr ");
  EXPECT_EQ(Alertas(g), std::vector<std::string>{Linha("B03", "x", "Tamanho maior que o máximo permitido [ab]", "Descr")});
}

// The prefix goes on opening, closing and empty elements, after the slash in a closing tag. It
// also shows in alerts, both in the tag name and in the group path.
TEST(GeradorCampo, Prefixo) {
  TGerador g;
  g.Prefixo = "ns:";
  g.wGrupo("ide", "B01");
  g.wCampo(tcStr, "B02", "x", 1, 5, 1, "a");
  g.wCampo(tcStr, "B03", "y", 1, 5, 1, "");
  g.wGrupo("/ide");
  EXPECT_EQ(g.ArquivoFormatoXML, "<ns:ide><ns:x>a</ns:x><ns:y/></ns:ide>");
  EXPECT_EQ(Alertas(g), std::vector<std::string>{Linha("B03", "ns:y", "Nenhum valor informado", "", "<ns:ide>")});
}

// With the default options runs of blanks shrink to one, accents are dropped and markup characters
// are escaped. The CR LF pair counts as one break and becomes a single ";".
TEST(GeradorCampo, FiltroDeTexto) {
  TGerador g;
  g.Opcoes.QuebraLinha = ";";
  g.wCampo(tcStr, "X01", "x", 1, 99, 1, "Pão  &  café <já>\r\n\"dito\" 'isso'");
  EXPECT_EQ(g.ArquivoFormatoXML, "<x>Pao &amp; cafe &lt;ja&gt;;&quot;dito&quot; &#39;isso&#39;</x>");
  // Unfiltered, the content goes as it is.
  g.ArquivoFormatoXML.clear();
  // The false argument turns the filter off, so the caller must pass content that is already
  // escaped; "&amp;" would otherwise be escaped a second time.
  g.wCampo(tcStr, "X01", "x", 1, 99, 1, "<a>&amp;</a>", "", false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<x><a>&amp;</a></x>");
}

// Plain texts skip the filter; whatever the text, the body is what the
// filter gives.
TEST(GeradorCampo, CorpoIgualAoDoFiltro) {
  // Mixes texts that need no change with ones holding outer or double blanks, markup, accents,
  // tabs and line breaks, so both the short way and the full filter are taken.
  const std::vector<std::string> textos = {"ABC 123", "a  b", " a", "a ", "R$ 1,00", "a&b", "x<y", "\"q\"", "it's",
                                           "ção", "a\tb", "l1\nl2", "~}|{", "1.234,56"};
  // Both options are varied because what counts as plain depends on them: "a  b" needs work only
  // when blanks are removed, and "ção" in any case only when accents are.
  for (bool retirarEspacos : {true, false})
    for (bool retirarAcentos : {true, false})
      for (const std::string& texto : textos) {
        SCOPED_TRACE(texto);
        TGerador g;
        g.Opcoes.RetirarEspacos = retirarEspacos;
        g.Opcoes.RetirarAcentos = retirarAcentos;
        // tcStrOrig takes the text with its outer blanks, whereas tcStr trims before measuring, so
        // " a" and "a " reach the filter as given. Sizes 0 to 99 keep every sample within limits.
        g.wCampo(tcStrOrig, "X01", "x", 0, 99, 1, texto);
        // The expected body comes from FiltrarTextoXML itself, so this proves agreement between
        // the two ways; FiltroDeTexto pins the concrete result.
        EXPECT_EQ(g.ArquivoFormatoXML,
                  "<x>" + FiltrarTextoXML(retirarEspacos, texto, retirarAcentos, true, "") + "</x>");
      }
}

// Keeping accents does not turn off escaping: "&" must still become "&amp;".
TEST(GeradorCampo, AcentosMantidos) {
  TGerador g;
  g.Opcoes.RetirarAcentos = false;
  g.wCampo(tcStr, "X01", "x", 1, 99, 1, "Pão & café");
  EXPECT_EQ(g.ArquivoFormatoXML, "<x>Pão &amp; café</x>");
}

// Characters that XML 1.0 forbids never reach the output, whatever the
// options and however the text arrives.
TEST(GeradorCampo, CaracteresProibidosNuncaSaem) {
  // The pieces are joined at run time because a hex escape takes every hex digit that follows:
  // "\x01b" would be read as the single byte 0x1B. The three-byte sequences are U+FFFE and U+FFFF
  // in UTF-8.
  const std::string proibidos = std::string("a\x01") + "b\x0B" + "c\x1F" + "d\xEF\xBF\xBE" + "e\xEF\xBF\xBF" + "f";
  for (bool retirarAcentos : {true, false})
    for (bool filtrar : {true, false}) {
      SCOPED_TRACE(std::to_string(retirarAcentos) + std::to_string(filtrar));
      TGerador g;
      g.Opcoes.RetirarAcentos = retirarAcentos;
      // Puts forbidden characters in both the content and the attribute; the next two calls do the
      // same for a group tag and for free text. With filtrar false the content bypasses the text
      // filter, yet must still be cleaned.
      g.wCampo(tcStr, "X01", "x", 1, 99, 1, proibidos, "", filtrar, "a=\"\x02\"");
      g.wGrupo("g c=\"\x03\"");
      g.wTexto("\x04<t/>");
      const std::string& xml = g.ArquivoFormatoXML;
      for (char c : xml) {
        // Where char is signed, bytes from 0x80 up are negative and would wrongly pass as below
        // 0x20; 0xEF would be -17.
        const auto b = static_cast<unsigned char>(c);
        EXPECT_FALSE(b < 0x20 && b != '\t' && b != '\n' && b != '\r') << int(b);
      }
      EXPECT_EQ(xml.find("\xEF\xBF\xBE"), std::string::npos);
      EXPECT_EQ(xml.find("\xEF\xBF\xBF"), std::string::npos);
      // Guards against cleaning by discarding: only the forbidden byte goes, and the rest of the
      // text is kept.
      EXPECT_NE(xml.find("<t/>"), std::string::npos);
    }
  // Tabs, line breaks and every other character stay.
  TGerador g;
  // wTexto writes without collapsing blanks or removing accents, so multi-byte characters of two,
  // three and four bytes must come out byte for byte.
  g.wTexto("a\tb\r\nç€😀");
  EXPECT_EQ(g.ArquivoFormatoXML, "a\tb\r\nç€😀");
}

// A value the text filter leaves nothing of is written as an empty value is:
// an optional element is left out, a required one is the empty element. Its
// sizes and alerts still count the value as given.
TEST(GeradorCampo, VazioDepoisDoFiltro) {
  // Each sample holds at least one character, so it meets the minimum of 1 before filtering and
  // raises no "Nenhum valor informado", unlike a value that was empty from the start.
  for (const std::string texto : {"\x7F", "\x7F\x08\x7F", "\x7F\x01  \x7F"}) {
    SCOPED_TRACE(testing::PrintToString(texto));
    TGerador g;
    g.wCampo(tcStr, "X01", "x", 1, 99, 0, texto);
    g.wCampo(tcStr, "X02", "y", 1, 99, 1, texto);
    // Both fields share one writer, so this single text shows that the optional x left nothing and
    // the required y became the empty element.
    EXPECT_EQ(g.ArquivoFormatoXML, "<y/>");
    EXPECT_TRUE(Alertas(g).empty());
  }
}

// The writer looks closely only at the bytes that may begin a forbidden
// character; what it writes is what the full cleaning gives, at the edges of
// the text too.
TEST(GeradorCampo, CaracteresProibidosComoALimpeza) {
  // U+FFFD and the byte order mark also begin with 0xEF but are allowed and must stay. Samples
  // ending in "\xEF" or "\xEF\xBF" are cut short, where looking ahead must not pass the end of the
  // text. The literal before "a" is split because "\xBEa" would be one escape.
  for (const std::string texto :
       {"", "abc", "\xEF", "a\xEF", "\xEF\xBF", "a\xEF\xBF", "\xEF\xBF\xBE", "a\xEF\xBF\xBF", "\xEF\xBF\xBE" "a",
        "\xEF\xBF\xBD", "\xEF\xBB\xBF", "\xEF\xEF\xBF\xBE", "\x1F", "a\x01", "\t\n\r", "\xEF\x01"}) {
    TGerador g;
    g.wTexto(texto);
    EXPECT_EQ(g.ArquivoFormatoXML, RemoverCaracteresInvalidosXML(texto)) << testing::PrintToString(texto);
  }
}

// ------------------------------------------------------------ alerts

TEST(GeradorAlerta, ModeloPadrao) {
  // Parentheses inside the description are copied as they are. Only the first alert is compared,
  // as the content alert comes before those about size or emptiness.
  TGerador g;
  g.wGrupo("ide", "B01");
  g.wCampo(tcEsp, "B02", "cUF", 2, 2, 1, "X", "Código do UF (Unidade da Federação)");
  EXPECT_EQ(Alertas(g).at(0),
            "TAG:<ide> ID:B02/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido.");
}

// A message of nothing but blanks adds no line. Repeated alerts are not merged: the same call made
// twice gives two equal lines.
TEST(GeradorAlerta, AlertaEmBrancoNaoConta) {
  TGerador g;
  g.wAlerta("X01", "x", "d", "");
  g.wAlerta("X01", "x", "d", "   ");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
  g.wAlerta("X01", "x", "  d  ", "falhou");
  g.wAlerta("X01", "x", "  d  ", "falhou");
  EXPECT_EQ(Alertas(g), std::vector<std::string>(2, Linha("X01", "x", "falhou", "d")));
}

// Placeholders may come in any order and more than once; both places of %TAG% are filled.
TEST(GeradorAlerta, ModeloProprio) {
  TGerador g;
  g.Opcoes.FormatoAlerta = "%MSG% em %TAG% (%ID%) %TAG%";
  g.wAlerta("X01", "x", "", "falhou");
  EXPECT_EQ(Alertas(g), std::vector<std::string>{"falhou em x (X01) x"});
}

// ------------------------------------------------------------ groups

TEST(GeradorGrupo, CaminhoDosGrupos) {
  TGerador g;
  // Groups in this bar-delimited list are written to the XML but kept out of TagNivel, which is
  // why neither NFe nor obsCont shows in the paths below.
  g.FIgnorarTagNivel = "|NFe xmlns|obsCont|";
  g.wGrupo("NFe xmlns=\"n\"", "A01");
  g.wGrupo("infNFe versao=\"4.00\"", "A01");
  EXPECT_EQ(g.TagNivel(), "<infNFe versao=\"4.00\">");
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("prod", "I01");
  g.wGrupo("obsCont xCampo=\"a\"", "Z04");
  EXPECT_EQ(g.TagNivel(), "<infNFe versao=\"4.00\"><det nItem=\"1\"><prod>");
  g.wGrupo("/obsCont");
  g.wGrupo("/prod");
  EXPECT_EQ(g.TagNivel(), "<infNFe versao=\"4.00\"><det nItem=\"1\">");
  g.wGrupo("imposto", "M01");
  g.wGrupo("/imposto");
  // Closing the item cuts everything from it on.
  g.wGrupo("/det");
  // The path lost "<det nItem=\"1\">" although the closing tag names only "det"; a group such as
  // infNFe, checked below, does not get this treatment for its attributes.
  EXPECT_EQ(g.TagNivel(), "<infNFe versao=\"4.00\">");
  g.wGrupo("pag", "YA01");
  g.wGrupo("detPag", "YA01a");
  g.wGrupo("/detPag");
  EXPECT_EQ(g.TagNivel(), "<infNFe versao=\"4.00\"><pag>");
  g.wGrupo("/pag");
  g.wGrupo("/infNFe");
  EXPECT_EQ(g.TagNivel(), "<infNFe versao=\"4.00\">");  // only "<infNFe>" is removed
  g.wGrupo("/NFe");
  // After the last closing tag both the current record ID and the level are back at their starting
  // values.
  EXPECT_EQ(g.IDNivel, "");
  EXPECT_EQ(g.Opcoes.NivelIdentacao(), 0);
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<NFe xmlns=\"n\"><infNFe versao=\"4.00\"><det nItem=\"1\"><prod><obsCont xCampo=\"a\"></obsCont></prod>"
            "<imposto></imposto></det><pag><detPag></detPag></pag></infNFe></NFe>");
}

TEST(GeradorGrupo, NivelMantidoSemIdentar) {
  // The level is counted even with IdentarXML off. The three openings raise it to 3, calls whose
  // third argument is false leave it there, and the plain "/b" lowers it to 2. Names are not
  // matched: "/b" is closed twice here without complaint.
  TGerador g;
  g.wGrupo("a", "A");
  g.wGrupo("b", "B");
  g.wGrupo("c/", "C");  // a self-closing group raises the level like an opening one
  EXPECT_EQ(g.Opcoes.NivelIdentacao(), 3);
  g.wGrupo("?xml version=\"1.0\"?", "", false);
  EXPECT_EQ(g.Opcoes.NivelIdentacao(), 3);
  g.wGrupo("/b", "", false);
  EXPECT_EQ(g.Opcoes.NivelIdentacao(), 3);
  g.wGrupo("/b");
  EXPECT_EQ(g.Opcoes.NivelIdentacao(), 2);
  EXPECT_EQ(g.IDNivel, "");
}

TEST(GeradorGrupo, IdentacaoArquivoPadrao) {
  TGerador g;
  // Compares a small nested document byte for byte with a stored file, so any change to line
  // breaks or indentation means updating that file too.
  g.Opcoes.IdentarXML = true;
  g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "A01");
  g.wGrupo("infNFe Id=\"NFe35240311222333000181650010000000011000000015\" versao=\"4.00\"", "A01");
  g.wGrupo("ide", "B01");
  g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35, "Código do UF");
  g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "  VENDA   DE  MERCADORIA ");
  g.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, "2024-03-05T09:07:03-03:00");
  g.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0, "");
  // The minimum of 0 lets this required field be empty without an alert, which the zero count at
  // the end depends on.
  g.wCampo(tcStr, "B11", "xVazio", 0, 60, 1, "", "", true, "a=\"1\"");
  g.wGrupo("/ide");
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("prod", "I01");
  g.wCampo(tcDe4, "I10", "qCom", 1, 15, 1, 2.5);
  g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, 10.0, "", true, "moeda=\"BRL\"");
  g.wCampo(tcDe2, "I12", "vDesc", 1, 15, 0, 0.0);
  g.wGrupo("/prod");
  g.wGrupo("/det");
  g.wGrupo("/infNFe");
  g.wGrupo("/NFe");
  // The directory macro must expand to a string literal, since it is joined to the file name at
  // compile time.
  EXPECT_EQ(g.ArquivoFormatoXML, LerArquivo(QUORSYS_TEST_DATA_DIR "/gerador-identado.xml"));
  EXPECT_EQ(g.Opcoes.NivelIdentacao(), 0);
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
}

TEST(GeradorGrupo, IdentacaoTamanhoProprio) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.Opcoes.TamanhoIdentacao = 1;
  g.FIgnorarTagIdentacao = "|b|";
  g.wGrupo("a");
  g.wGrupo("b");  // one level further left
  g.wCampo(tcStr, "", "c", 1, 5, 1, "x");
  g.wGrupo("/b");
  g.wGrupo("/a");
  // The level is 1 after "a", and "b" is pulled back to 0 and then raised to 1, so "c" has one
  // blank. "/b" brings it to 0 and "/a" to -1. A level of zero or less indents nothing.
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>\r\n<b>\r\n <c>x</c>\r\n</b>\r\n</a>\r\n");
  // A closing tag matches the list only through a token of its own ("/b"):
  // without one the level ends one below where it started.
  EXPECT_EQ(g.Opcoes.NivelIdentacao(), -1);
}

// ------------------------------------------------------------ CNPJ and CPF

TEST(GeradorCNPJCPF, CPFComPontuacao) {
  // Punctuation is stripped before the digits are counted. Eleven digits choose the CPF element,
  // and the value is then checked and written as bare digits.
  TGerador g;
  g.wCampoCNPJCPF("C02", "C02a", "111.444.777-35");
  EXPECT_EQ(g.ArquivoFormatoXML, "<CPF>11144477735</CPF>");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
}

// Fourteen digits choose the CNPJ element. The fourth argument marks the field as required and the
// fifth asks for zeros on the left.
TEST(GeradorCNPJCPF, CNPJValido) {
  TGerador g;
  g.wCampoCNPJCPF("C02", "C02a", "11.222.333/0001-81", true, false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ>");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
}

// Thirteen digits still count as a CNPJ, written as given when no padding is asked for. An invalid
// number raises two alerts: one for the element under its own ID, then one for the pair under both
// IDs joined.
TEST(GeradorCNPJCPF, TrezeDigitosSemZeros) {
  TGerador g;
  g.wCampoCNPJCPF("C02", "C02a", "1222333000128", true, false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>1222333000128</CNPJ>");
  EXPECT_EQ(Alertas(g), (std::vector<std::string>{Linha("C02", "CNPJ", "Conteúdo inválido", "CNPJ"),
                                                  Linha("C02-C02a", "CNPJ-CPF", "Conteúdo inválido", "CNPJ/CPF")}));
}

// Padding to 14 digits comes before the check, so the number that failed above is valid as
// "01222333000128".
TEST(GeradorCNPJCPF, TrezeDigitosComZeros) {
  TGerador g;
  g.wCampoCNPJCPF("C02", "C02a", "1222333000128", true, true);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>01222333000128</CNPJ>");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
}

// Nine digits choose CPF and are padded to 11, so a number that lost its leading zeros passes the
// check.
TEST(GeradorCNPJCPF, CPFCurtoComZeros) {
  TGerador g;
  g.wCampoCNPJCPF("E02", "E03", "144477700", false, true);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CPF>00144477700</CPF>");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
}

TEST(GeradorCNPJCPF, CPFInvalidoECurto) {
  TGerador g;
  // The first ID belongs to CNPJ and the second to CPF, so this alert carries E03 where the
  // 13-digit case carried C02.
  g.wCampoCNPJCPF("E02", "E03", "12345", true, false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CPF>12345</CPF>");
  EXPECT_EQ(Alertas(g), (std::vector<std::string>{Linha("E03", "CPF", "Conteúdo inválido", "CPF"),
                                                  Linha("E02-E03", "CNPJ-CPF", "Conteúdo inválido", "CNPJ/CPF")}));
}

TEST(GeradorCNPJCPF, Vazios) {
  // Blanks alone count as empty, and an optional empty number is left out even though padding is
  // asked for.
  TGerador opcional;
  opcional.wCampoCNPJCPF("F02", "F02a", "  ", false, true);
  EXPECT_EQ(opcional.ArquivoFormatoXML, "");
  EXPECT_EQ(opcional.ListaDeAlertas.Count(), 0);

  TGerador obrigatorio;
  // With no digits to choose by, a required field takes the CNPJ form, and being empty raises no
  // alert here.
  obrigatorio.wCampoCNPJCPF("F02", "F02a", "", true, false);
  EXPECT_EQ(obrigatorio.ArquivoFormatoXML, "<CNPJ/>");
  EXPECT_EQ(obrigatorio.ListaDeAlertas.Count(), 0);

  TGerador zeros;
  // Padding applies to an empty required number too and gives fourteen zeros.
  zeros.wCampoCNPJCPF("F02", "F02a", "", true, true);
  EXPECT_EQ(zeros.ArquivoFormatoXML, "<CNPJ>00000000000000</CNPJ>");
}

TEST(GeradorCNPJCPF, CNPJECPFPorPais) {
  TGerador g;
  g.wCampoCNPJ("C02", "11.222.333/0001-81", 1058, true);
  g.wCampoCPF("C02a", "111.444.777-35", 1058, true);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ><CPF>11144477735</CPF>");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);

  g.ArquivoFormatoXML.clear();
  // Differs from the valid number above only in its last check digit, 0 for 1, so the length is
  // right and only the content alert is raised.
  g.wCampoCNPJ("C02", "11222333000180", 1058, true);
  // Ten digits are written without padding and raise two alerts, the size first and then the
  // content.
  g.wCampoCPF("C02a", "1114447773", 1058, false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>11222333000180</CNPJ><CPF>1114447773</CPF>");
  EXPECT_EQ(Alertas(g),
            (std::vector<std::string>{Linha("C02", "CNPJ", "Conteúdo inválido", "CNPJ(MF)"),
                                      Linha("C02a", "CPF", "Tamanho menor que o mínimo permitido [1114447773]", "CPF"),
                                      Linha("C02a", "CPF", "Conteúdo inválido", "CPF")}));

  // The country argument decides whether the number is used at all: with 1600 both elements come
  // out empty and without alerts, although the same numbers are valid under 1058.
  TGerador exterior;
  exterior.wCampoCNPJ("C02", "11222333000181", 1600, true);
  exterior.wCampoCPF("C02a", "11144477735", 1600, false);
  EXPECT_EQ(exterior.ArquivoFormatoXML, "<CNPJ/><CPF/>");
  EXPECT_EQ(exterior.ListaDeAlertas.Count(), 0);
}

// ------------------------------------------------------------ time zones

class GeradorFusoTest : public testing::Test {
protected:
  // The tests change the process-wide settings, so a copy is kept and put back in TearDown, which
  // googletest runs even after a failed expectation. Without it later tests would depend on the
  // order of execution.
  void SetUp() override { FSalvo.Assign(TimeZoneConf()); }
  void TearDown() override { TimeZoneConf().Assign(FSalvo); }
  TTimeZoneConf FSalvo;
};

TEST_F(GeradorFusoTest, FusoPorDocumento) {
  TimeZoneConf().SetModoDeteccao(tzVUZ);

  TTimeZoneConf manual;
  manual.SetModoDeteccao(tzManual);
  manual.SetTimeZoneStr("-05:00");

  TGerador documento, outro;
  // The writer keeps a pointer to these settings, so they must stay alive for as long as GetUTC is
  // called.
  documento.TimeZoneConf = &manual;
  const TDateTime verao = EncodeDateTime(2018, 1, 10, 10, 0, 0, 0);
  EXPECT_EQ(documento.GetUTC("SP", verao), "-05:00");
  EXPECT_EQ(outro.GetUTC("SP", verao), "-02:00");  // the process-wide rule by state

  // Swaps the roles: the writer now follows the rule by state and the process a fixed offset. This
  // shows that neither setting leaks into the other.
  TTimeZoneConf porEstado;
  porEstado.SetModoDeteccao(tzVUZ);
  TimeZoneConf().SetModoDeteccao(tzManual);
  TimeZoneConf().SetTimeZoneStr("+01:00");
  documento.TimeZoneConf = &porEstado;
  // Computed at the value's own date, not today's.
  EXPECT_EQ(documento.GetUTC("SP", verao), "-02:00");
  // In June São Paulo is on standard time, so the same state gives -03:00 here and -02:00 for the
  // January 2018 date. Amazonas had no summer time, hence -04:00 in January.
  EXPECT_EQ(documento.GetUTC("SP", EncodeDate(2019, 6, 10)), "-03:00");
  EXPECT_EQ(documento.GetUTC("AM", verao), "-04:00");
  EXPECT_EQ(outro.GetUTC("SP", verao), "+01:00");
}

TEST_F(GeradorFusoTest, OffsetLidoPrevalece) {
  TTimeZoneConf porEstado;
  porEstado.SetModoDeteccao(tzVUZ);
  TGerador g;
  g.TimeZoneConf = &porEstado;
  const TDateTime inverno = EncodeDateTime(2019, 6, 10, 10, 0, 0, 0);
  // An offset passed in is returned unchanged, even though the rule for this state and date gives
  // -03:00.
  EXPECT_EQ(g.GetUTC("SP", inverno, "-02:00"), "-02:00");
  // DateTimeTodh writes the local time without an offset; the caller appends the result of GetUTC.
  EXPECT_EQ(DateTimeTodh(inverno) + g.GetUTC("SP", inverno), "2019-06-10T10:00:00-03:00");
}

// ------------------------------------------------------------ TXT form

const char* const CTrema = "\xC2\xA8";

// Builds one layout line: the group ID in angle brackets, three blanks, the record name, then each
// field after a bar and ended by the CTrema mark. "B01", "BA" and REFNFE give "<B01>
// BA|REFNFE¨".
std::string Registro(const std::string& chave, const std::string& nome, const std::vector<std::string>& campos) {
  std::string r = "<" + chave + ">   " + nome;
  for (const std::string& c : campos) r += "|" + c + CTrema;
  return r;
}

TEST(GeradorTXT, PreencheRegistros) {
  TGerador g;
  // VERSAO is filled from the group's versao attribute and "^ID^" from the argument of
  // gtAjustarRegistros, giving "A|4.00|NFe123".
  g.LayoutArquivoTXT.Add(Registro("A01", "A", {"VERSAO"}) + "|^ID^");
  g.LayoutArquivoTXT.Add(Registro("B01", "B", {"CUF", "CNF", "NATOP"}));
  g.LayoutArquivoTXT.Add(Registro("B01", "BA", {"REFNFE"}));
  g.LayoutArquivoTXT.Add(Registro("C01", "C", {"XNOME", "XFANT"}));
  g.LayoutArquivoTXT.Add(Registro("C05", "ENDEREMIT", {"XLGR"}));
  g.LayoutArquivoTXT.Add(Registro("E01", "E", {"XNOME"}));

  // The ID is given in lower case and must be raised to upper case to find its record in the
  // layout.
  g.wGrupo("infNFe versao=\"4.00\"", "a01");
  EXPECT_EQ(g.IDNivel, "A01");
  g.wGrupo("ide", "B01");
  g.wCampo(tcInt, "B02", "cUF   ", 2, 2, 1, 35);
  g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "VENDA");
  g.wCampo(tcStr, "B05", "xOutro", 1, 60, 0, "");
  g.wGrupo("/ide");
  g.wGrupo("emit", "C01");
  g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "LOJA");
  g.wGrupo("enderEmit", "C05");
  g.wCampo(tcStr, "C06", "xLgr", 1, 60, 1, "RUA A");
  g.wGrupo("/enderEmit");
  g.wGrupo("/emit");
  g.wGrupo("/infNFe");
  // Must follow the last field, since it finishes the records that the writer has been filling.
  g.gtAjustarRegistros("NFe123");

  // CNF was never written, so record B keeps an empty place between its bars. BA, opened but with
  // no field filled, and E, whose group was never opened, do not appear at all.
  EXPECT_EQ(g.ArquivoFormatoTXT, "A|4.00|NFe123\r\nB|35||VENDA\r\nC|LOJA|\r\nENDEREMIt|RUA A\r\n");
  // The XML is written as usual beside it.
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<infNFe versao=\"4.00\"><ide><cUF>35</cUF><natOp>VENDA</natOp></ide><emit><xNome>LOJA</xNome>"
            "<enderEmit><xLgr>RUA A</xLgr></enderEmit></emit></infNFe>");
}

// Without a layout the TXT side stays empty and the final call is harmless, but IDNivel still
// follows the groups.
TEST(GeradorTXT, SemModeloNadaAcontece) {
  TGerador g;
  g.wGrupo("ide", "b01");
  g.wCampo(tcStr, "B02", "x", 1, 5, 1, "a");
  g.gtAjustarRegistros("ID");
  EXPECT_EQ(g.IDNivel, "B01");
  EXPECT_EQ(g.ArquivoFormatoTXT, "");
}

// These names must come out exactly as in the layout: one holds a blank, one ends in a digit and
// one has just two letters.
TEST(GeradorTXT, NomeDeRegistroMantido) {
  TGerador g;
  g.LayoutArquivoTXT.Add(Registro("A01", "NOTA FISCAL", {"QTD"}));
  g.LayoutArquivoTXT.Add(Registro("B01", "B14", {"X"}));
  g.LayoutArquivoTXT.Add(Registro("C01", "AB", {"X"}));
  g.wGrupo("a", "A01");
  g.wCampo(tcInt, "", "qtd", 1, 5, 1, 1);
  g.wGrupo("b", "B01");
  g.wCampo(tcStr, "", "x", 1, 5, 1, "b");
  g.wGrupo("c", "C01");
  g.wCampo(tcStr, "", "x", 1, 5, 1, "c");
  g.gtAjustarRegistros("");
  EXPECT_EQ(g.ArquivoFormatoTXT, "NOTA FISCAL|1\r\nB14|b\r\nAB|c\r\n");
}

// A record the first opening of a group left unfilled stays that group's:
// the fields of the next opening fill only their own records.
TEST(GeradorTXT, CamposSoNosRegistrosDaUltimaAbertura) {
  TGerador g;
  g.LayoutArquivoTXT.Add(Registro("L01", "L", {"TPARMA", "NSERIE"}));
  g.LayoutArquivoTXT.Add(Registro("Q05", "Q07", {"VBC"}));
  g.LayoutArquivoTXT.Add(Registro("Q05", "Q10", {"QBCPROD"}));
  g.wGrupo("comb", "L01");  // the fuel group shares the weapon's ID
  // This tag has no field in the L record, so the first opening of L01 fills nothing and its
  // record is dropped.
  g.wCampo(tcInt, "", "cProdANP", 1, 9, 1, 820101034);
  g.wGrupo("/comb");
  g.wGrupo("PISOutr", "Q05");
  g.wCampo(tcDe2, "", "vBC", 1, 15, 1, Currency(10));
  g.wGrupo("/PISOutr");
  g.wGrupo("arma", "L01");
  g.wCampo(tcStr, "", "tpArma", 1, 1, 1, "0");
  g.wCampo(tcStr, "", "nSerie", 1, 9, 1, "SN1");
  g.wGrupo("/arma");
  g.wGrupo("PISOutr", "Q05");
  g.wCampo(tcDe4, "", "qBCProd", 1, 16, 1, Currency(3));
  g.wGrupo("/PISOutr");
  g.gtAjustarRegistros("");
  // Records follow the order of the openings. The first PISOutr fills Q07 and leaves Q10 empty,
  // arma then fills its own L, and the second PISOutr fills a new Q10, which comes last and not
  // beside Q07.
  EXPECT_EQ(g.ArquivoFormatoTXT, "Q07|10.00\r\nL|0|SN1\r\nQ10|3.0000\r\n");
}

// A line break inside a value goes as the XML writes it, never splitting a
// record.
TEST(GeradorTXT, QuebraDeLinhaNoValor) {
  TGerador g;
  g.Opcoes.QuebraLinha = ";";
  g.LayoutArquivoTXT.Add(Registro("Z01", "Z", {"INFADFISCO", "INFCPL"}));
  g.wGrupo("infAdic", "Z01");
  // A value of only line break and blank counts as empty, so its place in the record stays empty
  // between the two bars.
  g.wCampo(tcStr, "", "infAdFisco", 1, 60, 0, "\r\n ");
  g.wCampo(tcStr, "", "infCpl", 1, 60, 1, "Obrigado!\r\nVolte sempre\nAté logo");
  g.gtAjustarRegistros("");
  // The TXT form replaces the breaks as the XML does but keeps the accent: "Até" here, "Ate" in
  // the XML.
  EXPECT_EQ(g.ArquivoFormatoTXT, "Z||Obrigado!;Volte sempre;Até logo\r\n");
  EXPECT_NE(g.ArquivoFormatoXML.find("<infCpl>Obrigado!;Volte sempre;Ate logo</infCpl>"), std::string::npos)
      << g.ArquivoFormatoXML;
}

// ------------------------------------------------------------ files

TEST(GeradorArquivo, SalvarArquivo) {
  // The process ID in the folder name keeps test runs going on at the same time from sharing
  // files.
  const std::filesystem::path pasta =
      std::filesystem::temp_directory_path() / ("gerador-" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  TGerador g;
  g.ArquivoFormatoXML = "<a>ç</a>";
  g.ArquivoFormatoTXT = "A|1\r\n";
  const std::string xml = (pasta / "nota.xml").string();
  const std::string txt = (pasta / "nota.txt").string();
  // Saving adds one CR LF to the text, so the TXT content, which already ends in one, ends in two.
  // The XML form is the default and fgTXT selects the other.
  EXPECT_TRUE(g.SalvarArquivo(xml));
  EXPECT_TRUE(g.SalvarArquivo(txt, fgTXT));
  EXPECT_EQ(LerArquivo(xml), "<a>ç</a>\r\n");
  EXPECT_EQ(LerArquivo(txt), "A|1\r\n\r\n");
  // A missing folder is not created, and the failure arrives as an exception and not as a false
  // result.
  EXPECT_THROW(g.SalvarArquivo((pasta / "falta" / "x.xml").string()), Exception);
  std::filesystem::remove_all(pasta);
}

// ------------------------------------------------------------ values

TEST(Valor, TextoPadrao) {
  // This is the form alerts quote: a decimal comma, "True" for booleans and day-first dates,
  // whatever DecimalChar is set to for the XML.
  EXPECT_EQ(TvuzValor().AsString(), "");
  EXPECT_EQ(TvuzValor('x').AsString(), "x");
  EXPECT_EQ(TvuzValor(-12).AsString(), "-12");
  EXPECT_EQ(TvuzValor(1.5).AsString(), "1,5");
  EXPECT_EQ(TvuzValor(Currency::FromString("-1234.5")).AsString(), "-1234,5");
  EXPECT_EQ(TvuzValor(true).AsString(), "True");
  EXPECT_EQ(TvuzValor::DataHora(EncodeDate(2024, 3, 5)).AsString(), "05/03/2024");
}

TEST(Valor, Conversoes) {
  EXPECT_EQ(TvuzValor("12").AsInteger(), 12);
  EXPECT_EQ(TvuzValor(int64_t{1} << 40).AsInt64(), int64_t{1} << 40);
  // 2 to the power 40 does not fit in 32 bits. The value itself throws; it is wCampo that turns
  // such a failure into an alert and a zero.
  EXPECT_THROW(TvuzValor(int64_t{1} << 40).AsInteger(), EConvertError);
  EXPECT_DOUBLE_EQ(TvuzValor("1,25").AsFloat(), 1.25);
  // Text with four decimals must reach Currency without loss, as that is the precision Currency
  // holds.
  EXPECT_EQ(TvuzValor("10.1234").AsCurrency(), Currency::FromString("10.1234"));
  EXPECT_EQ(TvuzValor(2.5).AsCurrency(), Currency::FromString("2.5"));
  EXPECT_THROW(TvuzValor("x").AsFloat(), EConvertError);
  EXPECT_DOUBLE_EQ(TvuzValor("05/03/2024").AsDateTime(), EncodeDate(2024, 3, 5));
  // Text is compared without regard to case, and the integer 0 counts as false. A real number has
  // no boolean meaning and throws, even 1.0.
  EXPECT_TRUE(TvuzValor("TRUE").AsBoolean());
  EXPECT_FALSE(TvuzValor(0).AsBoolean());
  EXPECT_THROW(TvuzValor(1.0).AsBoolean(), EConvertError);
}

}  // namespace
