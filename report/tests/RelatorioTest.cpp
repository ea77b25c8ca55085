/*
 * Checks the layout alone, with no painting: a test loads a small XML template, calls Preparar and
 * reads the texts and rectangles left in Documento().Paginas. The report reads the registered rows
 * and the variables as they stand at each Preparar, so tests change them between two calls and
 * compare the results. Preparar() replaces the document and Preparar(false) adds to it. Positions
 * are in millimetres from the top of the page's content, margins left out, and the small
 * tolerances are only for floating point.
 */
#include <gtest/gtest.h>

#include "platform/DateUtils.h"
#include "report/Relatorio.h"

namespace {

// Each template declares the variable Rotulo, so tests can see a declared value being replaced.
// Pagina stands for all the attributes of the page: a caller that gives it must state the format
// too.
std::string Modelo(const std::string& Bandas, const std::string& Pagina = "formato=\"bobina80\"") {
  return "<relatorio><variavel nome=\"Rotulo\" valor=\"padrão\"/><pagina " + Pagina + ">" + Bandas +
         "</pagina></relatorio>";
}

// The texts of a page, in the order they were laid out.
std::vector<std::string> Textos(const TRelPaginaPreparada& Pagina) {
  // A text broken over several lines comes out as one string with '|' between them. Items of other
  // kinds, such as bar codes, are left out.
  std::vector<std::string> r;
  for (const TRelItem& item : Pagina.Itens)
    if (item.Tipo == TRelItem::Texto) {
      QStringList linhas;
      for (const QString& l : item.Linhas) linhas << l;
      r.push_back(linhas.join('|').toStdString());
    }
  return r;
}

// Finds the first item whose first line starts with Texto, so a wrapped text is found by its
// beginning, and "ITEM 1" would also match "ITEM 10". The result is null when there is none, and
// points into the page: do not keep it past the next Preparar.
const TRelItem* ItemComTexto(const TRelPaginaPreparada& Pagina, const std::string& Texto) {
  for (const TRelItem& item : Pagina.Itens)
    if (item.Tipo == TRelItem::Texto && !item.Linhas.empty() && item.Linhas[0].startsWith(QString::fromStdString(Texto)))
      return &item;
  return nullptr;
}

// Unlike a fixture that prepares in its constructor, this one only registers the empty data set; a
// test loads its template and rows before calling Preparar.
class Relatorio : public ::testing::Test {
protected:
  Relatorio() {
    Itens.DefinirCampos({{"Desc", TRelTipoCampo::Texto, 0}, {"Valor", TRelTipoCampo::Float, 0}});
    rel.RegistrarDataSet(Itens);
  }
  // Adds to the rows already there, numbering from 1 at each call. The value equals the number, so
  // three rows sum 6.
  void AcrescentarItens(int N, const std::string& Desc = "ITEM") {
    for (int i = 1; i <= N; ++i) {
      Itens.Acrescentar();
      Itens.SetTexto("Desc", Desc + " " + std::to_string(i));
      Itens.SetFloat("Valor", i);
    }
  }
  TRelDataSet Itens{"Itens"};
  TRelatorio rel;
};

// Within the data band its own name, [Linha], prints the number of the row, and the footer's
// CONTAGEM and SOMA cover all rows. The heights add up to 17 mm plus 4 mm a row, the 29 mm checked
// below for three rows.
const char* kBandasItens =
    "<banda tipo=\"titulo\" altura=\"5\"><texto largura=\"70\" altura=\"5\">TITULO</texto></banda>"
    "<banda tipo=\"cabecalho\" altura=\"4\"><texto largura=\"70\" altura=\"4\">DESCRICAO</texto></banda>"
    "<banda tipo=\"dados\" nome=\"Linha\" dados=\"Itens\" altura=\"4\">"
    "<texto largura=\"70\" altura=\"4\">[Linha]. [Itens.Desc] [Itens.Valor|0.00]</texto></banda>"
    "<banda tipo=\"rodape\" altura=\"4\"><texto largura=\"70\" altura=\"4\">"
    "[CONTAGEM(Itens)] itens, total [SOMA(Itens.Valor)|,0.00]</texto></banda>"
    "<banda tipo=\"sumario\" altura=\"4\"><texto largura=\"70\" altura=\"4\">FIM [Rotulo]</texto></banda>";

}  // namespace

TEST_F(Relatorio, DataBandsRunOverTheirRowsBetweenHeaderAndFooter) {
  rel.CarregarModelo(Modelo(kBandasItens));
  AcrescentarItens(3);
  ASSERT_TRUE(rel.Preparar());
  ASSERT_EQ(rel.Documento().Paginas.size(), 1u);
  EXPECT_EQ(Textos(rel.Documento().Paginas[0]),
            (std::vector<std::string>{"TITULO", "DESCRICAO", "1. ITEM 1 1,00", "2. ITEM 2 2,00", "3. ITEM 3 3,00",
                                      "3 itens, total 6,00", "FIM padrão"}));
  // Roll paper is as long as its content: 5 + 4 + 3 x 4 + 4 + 4 mm and the margins.
  const TRelPaginaPreparada& p = rel.Documento().Paginas[0];
  EXPECT_TRUE(p.Bobina);
  EXPECT_NEAR(p.AlturaConteudo, 29, 1e-6);
  EXPECT_NEAR(p.AlturaTotal(), 29 + p.MargemSuperior + p.MargemInferior, 1e-6);
  // The title's 5 mm, the header's 4 and two rows of 4 come before the third row: 17.
  EXPECT_NEAR(ItemComTexto(p, "3. ITEM 3 3,00")->Ret.top(), 17, 1e-6);

  // Without rows the header and the footer stay out too; variables set by
  // the program win, and a quoted text loses its quotes.
  Itens.Limpar();
  // The name is found whatever its case. The outer apostrophes delimit the text and each doubled
  // one inside stands for one, hence do 'programa' in the result.
  rel.SetVariavel("rotulo", "'do ''programa'''");
  ASSERT_TRUE(rel.Preparar());
  EXPECT_EQ(Textos(rel.Documento().Paginas[0]), (std::vector<std::string>{"TITULO", "FIM do 'programa'"}));
  // A text given as such is quoted by the report: apostrophes and all.
  rel.SetVariavelTexto("rotulo", "d'Ávila '' R$ 1,00");
  ASSERT_TRUE(rel.Preparar());
  EXPECT_EQ(Textos(rel.Documento().Paginas[0]), (std::vector<std::string>{"TITULO", "FIM d'Ávila '' R$ 1,00"}));
  // Loading the template again brings its own values back.
  rel.CarregarModelo(Modelo(kBandasItens));
  ASSERT_TRUE(rel.Preparar());
  EXPECT_EQ(Textos(rel.Documento().Paginas[0]).back(), "FIM padrão");
}

TEST_F(Relatorio, TextsStretchAndPushWhatIsBelowHiddenObjectsGiveTheirRoomUp) {
  // Desc, Meio and Valor are stacked at 0, 4 and 8 mm, each starting where the one above ends, so
  // a change in one shows in the next. Lado stands beside them and follows the height of the band.
  rel.CarregarModelo(Modelo(
      "<banda tipo=\"dados\" dados=\"Itens\" altura=\"12\">"
      "<texto nome=\"Desc\" largura=\"40\" altura=\"4\" estica=\"sim\">[Itens.Desc]</texto>"
      "<texto nome=\"Lado\" x=\"45\" largura=\"20\" altura=\"4\" borda=\"todas\" estica=\"maximo\">L</texto>"
      "<texto nome=\"Meio\" y=\"4\" largura=\"20\" altura=\"4\" recolhe=\"sim\" imprimir-se=\"Itens.Valor > 1\">"
      "MEIO</texto>"
      "<texto nome=\"Valor\" y=\"8\" largura=\"20\" altura=\"4\">[Itens.Valor|0.00]</texto>"
      "</banda>"));
  Itens.Acrescentar();
  Itens.SetTexto("Desc", "CURTO");
  // The value also decides whether MEIO prints: its condition is Itens.Valor > 1, false in this
  // row and true in the next.
  Itens.SetFloat("Valor", 1);
  Itens.Acrescentar();
  Itens.SetTexto("Desc", "UMA DESCRICAO BEM COMPRIDA QUE QUEBRA EM VARIAS LINHAS");
  Itens.SetFloat("Valor", 2);
  ASSERT_TRUE(rel.Preparar());
  const TRelPaginaPreparada& p = rel.Documento().Paginas[0];

  // Row 1: "MEIO" hidden gives its 4 mm up: the value moves up and the band is 8 mm.
  const TRelItem* valor1 = ItemComTexto(p, "1,00");
  ASSERT_NE(valor1, nullptr);
  EXPECT_NEAR(valor1->Ret.top(), 4, 1e-6);
  // Row 2 starts at 8: its description takes several lines and pushes "MEIO" and the value down.
  const TRelItem* desc2 = ItemComTexto(p, "UMA DESCRICAO");
  ASSERT_NE(desc2, nullptr) << ::testing::PrintToString(Textos(p));
  EXPECT_NEAR(desc2->Ret.top(), 8, 1e-6);
  // At least three lines, so the description has clearly outgrown its 4 mm; the exact number
  // depends on the font.
  ASSERT_GT(desc2->Linhas.size(), 2u);
  const TRelItem* meio2 = ItemComTexto(p, "MEIO");
  ASSERT_NE(meio2, nullptr);
  // They touch in the template, at 4 mm, and must still touch after the push, with neither gap nor
  // overlap.
  EXPECT_NEAR(meio2->Ret.top(), desc2->Ret.bottom(), 1e-6);
  const TRelItem* valor2 = ItemComTexto(p, "2,00");
  EXPECT_NEAR(valor2->Ret.top(), meio2->Ret.bottom(), 1e-6);
  // The side cell grows to the foot of its band.
  std::vector<const TRelItem*> lados;
  // Both side cells are wanted, and ItemComTexto would give only the first.
  for (const TRelItem& item : p.Itens)
    if (!item.Linhas.empty() && item.Linhas[0] == "L") lados.push_back(&item);
  ASSERT_EQ(lados.size(), 2u);
  // 8 mm, not the 12 of the template: the cell is measured after MEIO has given up its room.
  EXPECT_NEAR(lados[0]->Ret.height(), 8, 1e-6);
  EXPECT_NEAR(lados[1]->Ret.bottom(), valor2->Ret.bottom(), 1e-6);
  EXPECT_NEAR(p.AlturaConteudo, valor2->Ret.bottom(), 1e-6);
}

TEST_F(Relatorio, TheProgramShowsAndHidesNamedObjectsWhileTheReportIsLaidOut) {
  rel.CarregarModelo(Modelo(
      "<banda tipo=\"titulo\" nome=\"ReportTitle1\" altura=\"5\"><texto nome=\"Logo\" largura=\"70\" altura=\"5\">"
      "LOGO</texto></banda>"
      "<banda tipo=\"filha\" nome=\"ChildContingencia\" altura=\"4\"><texto largura=\"70\" altura=\"4\">"
      "CONTINGENCIA</texto></banda>"
      "<banda tipo=\"sumario\" nome=\"Fixa\" altura=\"4\" visivel=\"nao\"><texto largura=\"70\" altura=\"4\">"
      "OCULTA</texto></banda>"
      "<banda tipo=\"sumario\" altura=\"4\"><texto nome=\"Memo\" largura=\"70\" altura=\"4\">MEMO</texto></banda>"));
  std::vector<std::string> chamados;
  bool mostrarTitulo = false;
  // The function may change any object by its name, not only the one it is called for. It sets the
  // same values at each call, so they are already in place when the title itself is about to be
  // laid out.
  rel.AntesDeImprimir = [&](TRelObjeto& objeto) {
    chamados.push_back(objeto.Nome);
    if (TRelObjeto* titulo = rel.Objeto("ReportTitle1")) titulo->Visivel = mostrarTitulo;
    if (TRelObjeto* memo = rel.Objeto("Memo")) memo->Visivel = false;
  };
  ASSERT_TRUE(rel.Preparar());
  // A hidden band takes its child bands with it.
  EXPECT_EQ(Textos(rel.Documento().Paginas[0]), std::vector<std::string>{});
  // The first call is for the title, and hiding it there still keeps it off the page: Visivel is
  // read after the function returns.
  EXPECT_EQ(chamados.front(), "ReportTitle1");

  // The function refers to this variable, so the next run shows the title, and its child band
  // comes back with it. Fixa stays out by its template and Memo by the function.
  mostrarTitulo = true;
  ASSERT_TRUE(rel.Preparar());
  EXPECT_EQ(Textos(rel.Documento().Paginas[0]), (std::vector<std::string>{"LOGO", "CONTINGENCIA"}));
}

TEST_F(Relatorio, FixedPagesBreakRepeatHeadersAndNumberThemselves) {
  rel.CarregarModelo(Modelo(
      "<banda tipo=\"cabecalho-pagina\" altura=\"10\"><texto largura=\"100\" altura=\"5\">"
      "Folha [Pagina]/[TotalPaginas]</texto></banda>"
      "<banda tipo=\"cabecalho\" altura=\"5\" repetir=\"sim\"><texto largura=\"100\" altura=\"5\">COLUNAS</texto>"
      "</banda>"
      "<banda tipo=\"dados\" dados=\"Itens\" altura=\"10\"><texto largura=\"100\" altura=\"5\">[Itens.Desc]</texto>"
      "</banda>"
      "<banda tipo=\"rodape-pagina\" altura=\"7\"><texto largura=\"100\" altura=\"5\">RODAPE [Pagina]</texto>"
      "</banda>"
      "<banda tipo=\"sumario\" altura=\"20\" no-fim=\"sim\"><texto largura=\"100\" altura=\"5\">DADOS ADICIONAIS"
      "</texto></banda>"
      "<banda tipo=\"sobreposicao\" altura=\"5\"><texto y=\"100\" largura=\"100\" altura=\"5\">MARCA</texto></banda>",
      "formato=\"A4\" margem-superior=\"10\" margem-inferior=\"10\""));
  // At 25 rows a page, 60 rows make pages of 25, 25 and 10, the last one with room left over for
  // the summary.
  AcrescentarItens(60);
  ASSERT_TRUE(rel.Preparar());
  const auto& paginas = rel.Documento().Paginas;
  // 277 mm of room: 10 header + 5 columns + 7 footer leave 255 mm, 25 rows a page.
  ASSERT_EQ(paginas.size(), 3u);
  for (size_t i = 0; i < paginas.size(); ++i) {
    const auto textos = Textos(paginas[i]);
    const std::string n = std::to_string(i + 1);
    // The first page already says "/3", though the total is known only after the last row is laid
    // out.
    EXPECT_EQ(textos.at(0), "Folha " + n + "/3");
    EXPECT_EQ(textos.at(1), "COLUNAS");
    // Searched for anywhere in the page, so the test does not fix the footer's place in the order
    // of the items.
    EXPECT_NE(std::find(textos.begin(), textos.end(), "RODAPE " + n), textos.end());
    EXPECT_EQ(textos.back(), "MARCA");
    const TRelItem* rodape = ItemComTexto(paginas[i], "RODAPE " + n);
    // At 270 mm on each page, also on the last, where the rows end far above it.
    EXPECT_NEAR(rodape->Ret.top(), 277 - 7, 1e-6);
    // The overlay is placed from the top of the content area and takes no room from the other
    // bands.
    EXPECT_NEAR(ItemComTexto(paginas[i], "MARCA")->Ret.top(), 100, 1e-6);
  }
  EXPECT_EQ(Textos(paginas[0]).at(2), "ITEM 1");
  // Index 2 comes after the page header and the columns. Page 1 holds 25 rows, as a 26th would
  // need 260 mm of the 255.
  EXPECT_EQ(Textos(paginas[1]).at(2), "ITEM 26");
  // The summary sits at the foot of the last page, above its footer.
  const TRelItem* adicionais = ItemComTexto(paginas[2], "DADOS ADICIONAIS");
  ASSERT_NE(adicionais, nullptr);
  EXPECT_NEAR(adicionais->Ret.top(), 277 - 7 - 20, 1e-6);
}

TEST_F(Relatorio, RunsCanBeJoinedIntoOneDocument) {
  rel.CarregarModelo(Modelo(kBandasItens));
  AcrescentarItens(1);
  ASSERT_TRUE(rel.Preparar());
  // Clearing the rows does not touch the first page: the document holds texts already laid out,
  // not links to the data.
  Itens.Limpar();
  AcrescentarItens(2, "OUTRO");
  ASSERT_TRUE(rel.Preparar(false));
  ASSERT_EQ(rel.Documento().Paginas.size(), 2u);
  EXPECT_EQ(Textos(rel.Documento().Paginas[0]).at(2), "1. ITEM 1 1,00");
  // Index 3 follows the title, the header and the first row. The row number starts again at 1 in
  // each run.
  EXPECT_EQ(Textos(rel.Documento().Paginas[1]).at(3), "2. OUTRO 2 2,00");
  ASSERT_TRUE(rel.Preparar());
  EXPECT_EQ(rel.Documento().Paginas.size(), 1u);
}

TEST_F(Relatorio, UnknownNamesStopThePreparationBeforeAnythingIsLaidOut) {
  rel.CarregarModelo(Modelo(kBandasItens));
  AcrescentarItens(1);
  ASSERT_TRUE(rel.Preparar());
  // Each case pairs a faulty template with a piece of the message that must name the object or the
  // missing name. In the last one the text is at fault: "ç" cannot be written in Code 128, which
  // is what barras uses when no type is given.
  const struct {
    std::string Bandas;
    const char* Trecho;
  } casos[] = {
      {"<banda tipo=\"titulo\"><texto nome=\"T\">[Itens.Falta]</texto></banda>", "\"T\" do relatório: Campo"},
      {"<banda tipo=\"titulo\"><texto nome=\"T\">[Outra.Desc]</texto></banda>", "Tabela \"Outra\""},
      {"<banda tipo=\"titulo\"><texto nome=\"T\">[Falta]</texto></banda>", "Variável \"Falta\""},
      {"<banda tipo=\"titulo\" nome=\"B\" imprimir-se=\"Falta = 'S'\"/>", "\"B\""},
      {"<banda tipo=\"dados\" nome=\"D\" dados=\"Outra\"/>", "tabela \"Outra\""},
      {"<banda tipo=\"titulo\"><barras nome=\"B\" largura=\"50\" altura=\"5\">ç</barras></banda>", "Code 128"},
  };
  for (const auto& caso : casos) {
    // Outside the try: these templates load without an error, and only Preparar looks the names
    // up.
    rel.CarregarModelo(Modelo(caso.Bandas));
    try {
      rel.Preparar();
      // Reached only when Preparar accepts the template, which is the failure here.
      ADD_FAILURE() << caso.Bandas;
    } catch (const ERelatorio& e) {
      EXPECT_NE(std::string(e.what()).find(caso.Trecho), std::string::npos) << e.what();
    }
    // The document prepared before is left as it was.
    EXPECT_EQ(rel.Documento().Paginas.size(), 1u);
  }
}

// [Data] and [Hora] are the day and the time; a template that declares a
// variable of either name prints its variable instead.
TEST_F(Relatorio, DataEHoraDeclaradasSaoVariaveis) {
  const std::string bandas =
      "<banda tipo=\"titulo\" altura=\"8\"><texto largura=\"70\" altura=\"4\">[Data|dd/mm/yyyy]</texto>"
      "<texto y=\"4\" largura=\"70\" altura=\"4\">[hora]</texto></banda>";
  rel.CarregarModelo(Modelo(bandas));
  ASSERT_TRUE(rel.Preparar());
  std::vector<std::string> t = Textos(rel.Documento().Paginas[0]);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], FormatDateTime("dd/mm/yyyy", Now()));
  // Only the length is compared, as the seconds move on between the layout and the check.
  EXPECT_EQ(t[1].size(), 8u);  // hh:nn:ss
  // Written out in full because Modelo has no place for another variable. It is declared as "Hora"
  // and used as [hora], so the case of the name does not matter here either.
  rel.CarregarModelo("<relatorio><variavel nome=\"Hora\" valor=\"'sem hora'\"/><pagina formato=\"bobina80\">" + bandas +
                     "</pagina></relatorio>");
  ASSERT_TRUE(rel.Preparar());
  EXPECT_EQ(Textos(rel.Documento().Paginas[0])[1], "sem hora");
  // A value set by the program wins over the declared one, and the text prints as given, without
  // being read as a time.
  rel.SetVariavelTexto("hora", "13/12/26 01:32:55");
  ASSERT_TRUE(rel.Preparar());
  EXPECT_EQ(Textos(rel.Documento().Paginas[0])[1], "13/12/26 01:32:55");
}
