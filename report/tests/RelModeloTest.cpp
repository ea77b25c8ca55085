/*
 * Checks how a template is told apart from a file name, loaded, parsed and refused. Small XML
 * texts go either through TRelatorio, which also keeps the file name and the loaded state, or
 * straight to TRelModelo::Ler, which returns the tree of pages, bands and objects or raises
 * ERelatorio. The refusals are checked by a piece of the message, so rewording an error can break
 * a test here.
 */
#include <gtest/gtest.h>

#include "report/Relatorio.h"
#include "testing/TestTools.h"

namespace {

std::string Modelo(const std::string& Bandas, const std::string& Pagina = "formato=\"bobina80\"") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<relatorio>\n<pagina " + Pagina + ">\n" + Bandas +
         "\n</pagina>\n</relatorio>\n";
}

// Returns the message of the error raised, or "sem erro" when the template is accepted. That text
// has no "linha" in it, so a template wrongly accepted fails the checks of the caller.
std::string ErroAoLer(const std::string& Xml) {
  try {
    TRelModelo::Ler(Xml, "");
  } catch (const ERelatorio& e) {
    return e.what();
  }
  return "sem erro";
}

}  // namespace

TEST(RelModelo, NamesEndingInFr3AreFilesAnythingElseIsTheTemplate) {
  EXPECT_TRUE(TRelatorio::NomeDeArquivo("/pdv/Schemas/DANFeNFCe.fr3"));
  EXPECT_TRUE(TRelatorio::NomeDeArquivo("C:/modelos/danfe.FR3"));
  EXPECT_TRUE(TRelatorio::NomeDeArquivo("x.Fr3"));
  EXPECT_FALSE(TRelatorio::NomeDeArquivo("<relatorio/>"));
  // Just the last four characters count: a trailing space makes them "fr3 ", and "fr3" alone is
  // too short to match.
  EXPECT_FALSE(TRelatorio::NomeDeArquivo("danfe.fr3 "));
  EXPECT_FALSE(TRelatorio::NomeDeArquivo("fr3"));
}

TEST(RelModelo, LoadsFromAFileOrFromTheText) {
  fake::TempDir pasta;
  const std::string xml = Modelo("<banda tipo=\"titulo\" nome=\"Titulo\" altura=\"5\"/>");
  fake::WriteBinaryFile(pasta.File("modelo.FR3"), xml);

  TRelatorio rel;
  rel.CarregarModelo(pasta.File("modelo.FR3"));
  EXPECT_EQ(rel.Arquivo(), pasta.File("modelo.FR3"));
  // The band is named "Titulo" in the template; the lookup ignores case.
  EXPECT_NE(rel.Objeto("titulo"), nullptr);

  rel.CarregarModelo(xml);
  // Loading from text must also clear the file name left by the load before it.
  EXPECT_EQ(rel.Arquivo(), "");
  EXPECT_NE(rel.Objeto("Titulo"), nullptr);
  EXPECT_EQ(rel.Objeto("Outro"), nullptr);
}

TEST(RelModelo, AFileThatCannotBeReadIsNamedInTheErrorAndNothingStaysLoaded) {
  fake::TempDir pasta;
  fake::WriteBinaryFile(pasta.File("quebrado.fr3"), "<relatorio><pagina><banda tipo=\"titulo\"></pagina>");
  TRelatorio rel;
  // A good template is loaded first so that the missing file shows that a failed load drops what
  // was there before, rather than keeping it.
  rel.CarregarModelo(Modelo(""));
  for (const std::string& arquivo : {pasta.File("falta.fr3"), pasta.File("quebrado.fr3")}) {
    try {
      rel.CarregarModelo(arquivo);
      ADD_FAILURE() << arquivo;
    } catch (const ERelatorio& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + arquivo + "\""), std::string::npos) << e.what();
    }
    EXPECT_FALSE(rel.Carregado());
    // With no template loaded, Preparar raises instead of returning false.
    EXPECT_THROW(rel.Preparar(), ERelatorio);
  }
}

TEST(RelModelo, ReportsTheLineOfEachMistake) {
  // Order matters among bands: a cabecalho must come before a dados band, a rodape after one, and
  // a filha after some band. Names that differ only in case, "A" and "a", count as repeated. The
  // margins case fails because 150 + 70 = 220 mm is more than the 210 mm width of an A4 page.
  const struct {
    std::string Xml;
    const char* Trecho;
  } casos[] = {
      {Modelo("<banda tipo=\"titulo\" altura=\"5\"><textos/></banda>"), "<textos> desconhecido"},
      {Modelo("<banda tipo=\"titulo\" altura=\"5\" cor=\"x\"/>"), "atributo desconhecido \"cor\""},
      {Modelo("<banda tipo=\"titulo\" altura=\"cinco\"/>"), "não é uma medida"},
      {Modelo("<banda altura=\"5\"/>"), "banda sem tipo"},
      {Modelo("<banda tipo=\"dados\" altura=\"5\"/>"), "sem \"dados\""},
      {Modelo("<banda tipo=\"cabecalho\" altura=\"5\"/><banda tipo=\"titulo\" altura=\"5\"/>"), "não precede"},
      {Modelo("<banda tipo=\"rodape\" altura=\"5\"/>"), "não segue"},
      {Modelo("<banda tipo=\"filha\" altura=\"5\"/>"), "sem banda antes"},
      {Modelo("<banda tipo=\"titulo\" nome=\"A\"/><banda tipo=\"titulo\" nome=\"a\"/>"), "repetido"},
      {Modelo("<banda tipo=\"titulo\"><texto>[Nota.Total</texto></banda>"), "Colchete"},
      {Modelo("<banda tipo=\"titulo\"><texto imprimir-se=\"A = B\">x</texto></banda>"), "Condição"},
      {Modelo("<banda tipo=\"titulo\"><imagem arquivo=\"nao-existe.png\"/></banda>"), "não pôde ser lida"},
      {Modelo("<banda tipo=\"titulo\"><linha estica=\"sim\"/></banda>"), "só textos"},
      {Modelo("", "formato=\"A4\" margem-esquerda=\"150\" margem-direita=\"70\""), "margens"},
      {Modelo("", "formato=\"A9\""), "formato de página"},
      {"<relatorio><pagina></relatorio>", "linha 1"},
      {"<outro/>", "<relatorio>"},
      {"<relatorio/>", "não tem <pagina>"},
  };
  for (const auto& caso : casos) {
    const std::string erro = ErroAoLer(caso.Xml);
    EXPECT_NE(erro.find(caso.Trecho), std::string::npos) << caso.Xml << "\n" << erro;
    // Whatever the mistake, the message must also say on which line it is.
    EXPECT_NE(erro.find("linha"), std::string::npos) << erro;
  }
}

TEST(RelModelo, ReadsPagesBandsAndObjects) {
  // One template covers both decimal marks ("0,5" and "0.25"), a font set on the page, and each
  // kind of band that hangs from another.
  const auto modelo = TRelModelo::Ler(
      "<relatorio titulo=\"Cupom\"><variavel nome=\"PossuiNFe\" valor=\"N\"/>"
      "<pagina formato=\"A4\" orientacao=\"paisagem\" margem-esquerda=\"6\" fonte=\"DejaVu Sans Mono\" tamanho=\"7\">"
      "<banda tipo=\"cabecalho\" nome=\"Cab\" altura=\"4\" repetir=\"sim\"/>"
      "<banda tipo=\"dados\" nome=\"Itens\" dados=\"Produtos\" altura=\"4\">"
      "<texto nome=\"Desc\" x=\"1\" y=\"0,5\" largura=\"50\" altura=\"4\" estica=\"sim\" negrito=\"sim\" "
      "alinhamento=\"direita\" borda=\"esquerda,base\">[Produtos.Desc]</texto>"
      "<barras nome=\"B\" largura=\"60\" altura=\"10\" modulo=\"0.25\">[Produtos.Cod]</barras></banda>"
      "<banda tipo=\"rodape\" nome=\"Rod\" altura=\"4\"/><banda tipo=\"filha\" nome=\"Filha\" altura=\"2\"/>"
      "</pagina></relatorio>",
      "");
  EXPECT_EQ(modelo->Titulo, "Cupom");
  ASSERT_EQ(modelo->Variaveis.size(), 1u);
  const TRelPaginaModelo& pagina = *modelo->Paginas.at(0);
  // Landscape swaps the sides of A4, 210 x 297, so the width becomes 297.
  EXPECT_DOUBLE_EQ(pagina.Largura, 297);
  EXPECT_DOUBLE_EQ(pagina.Altura, 210);
  EXPECT_DOUBLE_EQ(pagina.MargemEsquerda, 6);
  // Objeto returns the base type, so the cast also checks the kind: a name found on something
  // other than a band would give null here.
  auto* itens = dynamic_cast<TRelBanda*>(modelo->Objeto("itens"));
  ASSERT_NE(itens, nullptr);
  // Cab and Rod are siblings of Itens in the XML, but the parser attaches them to the dados band
  // they surround.
  ASSERT_EQ(itens->Cabecalhos.size(), 1u);
  EXPECT_TRUE(itens->Cabecalhos[0]->Repetir);
  ASSERT_EQ(itens->Rodapes.size(), 1u);
  // A filha belongs to the band just before it, here the rodape Rod and not the dados band Itens.
  EXPECT_EQ(itens->Rodapes[0]->Filhas.at(0)->Nome, "Filha");
  auto* desc = dynamic_cast<TRelTexto*>(modelo->Objeto("Desc"));
  ASSERT_NE(desc, nullptr);
  EXPECT_DOUBLE_EQ(desc->Y, 0.5);
  EXPECT_TRUE(desc->Estica);
  EXPECT_TRUE(desc->Fonte.Negrito);
  // The text sets only bold itself; family and size come down from the page.
  EXPECT_EQ(desc->Fonte.Familia, "DejaVu Sans Mono");
  EXPECT_DOUBLE_EQ(desc->Fonte.Tamanho, 7);
  EXPECT_TRUE(desc->BordaEsquerda && desc->BordaBase && !desc->BordaTopo);
  EXPECT_EQ(desc->Alinhamento, TRelAlinhamento::Direita);
  EXPECT_DOUBLE_EQ(dynamic_cast<TRelBarras*>(modelo->Objeto("B"))->Modulo, 0.25);
}
