// The outputs checked by independent tools: pdftotext and pdfinfo read the
// PDF files back, zbarimg scans the codes off the PNG pictures.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QThread>

#include "report/Relatorio.h"
#include "report/tests/VisualizacaoTeste.h"
#include "testing/TestTools.h"

namespace {

// The QR test compares the scanned text with this whole string, so one lost or altered character
// fails it. The digits after "p=" are those of kChave.
const char* kQRCode =
    "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240311222333000181650010000001231102030407|2|2|1|"
    "0123456789ABCDEF0123456789ABCDEF01234567";
// 44 digits, exactly the size given to the field Chave below, so nothing of it is cut.
const char* kChave = "35240311222333000181650010000001231102030407";

// The 80 mm roll less two margins of 4 mm leaves the 72 mm the texts use, in the rows as 50 + 22.
// With three rows the receipt is 10 + 3 x 4 + 70 mm of bands plus 2 + 2 mm of margins, 96 mm in
// all. The print mode test counts on that length, so a changed height here can change its page
// counts.
std::string Cupom() {
  return R"(<relatorio titulo="Cupom">
  <pagina formato="bobina80" margem-esquerda="4" margem-direita="4" margem-superior="2" margem-inferior="2">
    <banda tipo="titulo" altura="10">
      <texto largura="72" altura="5" alinhamento="centro" negrito="sim" tamanho="9">MERCADO EXEMPLO</texto>
      <texto y="5" largura="72" altura="5" alinhamento="centro">CONSUMIDOR NÃO IDENTIFICADO</texto>
    </banda>
    <banda tipo="dados" dados="Itens" altura="4">
      <texto largura="50" altura="4">[Itens.Desc]</texto>
      <texto x="50" largura="22" altura="4" alinhamento="direita">[Itens.Valor|,0.00]</texto>
    </banda>
    <banda tipo="sumario" altura="70">
      <qrcode nome="QR" x="16" largura="40" altura="40">[Nota.QRCode]</qrcode>
      <barras nome="Chave" y="42" largura="72" altura="12" modulo="0.25">[Nota.Chave]</barras>
      <texto y="56" largura="72" altura="5" alinhamento="centro">Folha [Pagina]/[TotalPaginas]</texto>
    </banda>
  </pagina>
</relatorio>)";
}

// Starts every test with one receipt already prepared, so a test that calls Preparar(false) once
// has two pages and one that calls it twice has three.
class Saidas : public ::testing::Test {
protected:
  // An EXPECT and not an ASSERT checks the preparation, since gtest's fatal assertions return from
  // the function and cannot be used in a constructor.
  Saidas() {
    Itens.DefinirCampos({{"Desc", TRelTipoCampo::Texto, 0}, {"Valor", TRelTipoCampo::Float, 0}});
    for (int i = 1; i <= 3; ++i) {
      Itens.Acrescentar();
      Itens.SetTexto("Desc", "AÇÚCAR CRISTAL " + std::to_string(i));
      // Gives 1000.5, 2000.5 and 3000.5: large enough for the mask ",0.00" to show its thousands
      // separator, as in the "2.000,50" the PDF test looks for.
      Itens.SetFloat("Valor", 1000 * i + 0.5);
    }
    Nota.DefinirCampos({{"QRCode", TRelTipoCampo::Texto, 0}, {"Chave", TRelTipoCampo::Texto, 44}});
    Nota.Acrescentar();
    Nota.SetTexto("QRCode", kQRCode);
    Nota.SetTexto("Chave", kChave);
    rel.RegistrarDataSet(Itens);
    rel.RegistrarDataSet(Nota);
    rel.CarregarModelo(Cupom());
    EXPECT_TRUE(rel.Preparar());
  }
  // Declared before the report so that they are destroyed after it: the report goes on reading
  // them at each Preparar, which is how a test can change rows after registering them.
  TRelDataSet Itens{"Itens"}, Nota{"Nota"};
  TRelatorio rel;
  fake::TempDir pasta;
};

}  // namespace

TEST_F(Saidas, PdfCarriesTheTextsAndTheDocumentProperties) {
  const std::string arquivo = pasta.File("cupom.pdf");
  rel.Documento().ExportarPDF(arquivo, {"Nota Fiscal Eletrônica", "QuorSys PDV", "QuorSys PDV", "QuorSys PDV",
                                        "Nota Fiscal Eletrônica", "NFC-e"});
  // The final "-" sends the text to standard output, where RunTool collects it; -layout keeps what
  // is printed on one line together.
  const fake::ToolResult texto = fake::RunTool("pdftotext -layout " + fake::ShellQuote(arquivo) + " -");
  ASSERT_EQ(texto.ExitCode, 0) << texto.Errors;
  // The accented samples are found only if the PDF maps its glyphs back to the right characters,
  // not merely if it draws them well.
  for (const char* trecho : {"MERCADO EXEMPLO", "CONSUMIDOR NÃO IDENTIFICADO", "AÇÚCAR CRISTAL 2", "2.000,50", "Folha 1/1"})
    EXPECT_NE(texto.Output.find(trecho), std::string::npos) << trecho << "\n" << texto.Output;

  const fake::ToolResult info = fake::RunTool("pdfinfo " + fake::ShellQuote(arquivo));
  ASSERT_EQ(info.ExitCode, 0) << info.Errors;
  // The labels are matched with pdfinfo's own column padding, so the spaces inside these strings
  // count.
  for (const char* linha : {"Title:           Nota Fiscal Eletrônica", "Author:          QuorSys PDV",
                            "Creator:         QuorSys PDV", "Producer:        QuorSys PDV",
                            "Subject:         Nota Fiscal Eletrônica", "Keywords:        NFC-e", "Pages:           1"})
    EXPECT_NE(info.Output.find(linha), std::string::npos) << linha << "\n" << info.Output;
  // 80 mm wide (in whole points), as long as its content.
  EXPECT_NE(info.Output.find("Page size:       227 x"), std::string::npos) << info.Output;

  // The template's faces embedded are those without hinting.
  const fake::ToolResult fontes = fake::RunTool("pdffonts " + fake::ShellQuote(arquivo));
  ASSERT_EQ(fontes.ExitCode, 0) << fontes.Errors;
  for (const char* face : {"DejaVuSansRelatorio-Book", "DejaVuSansRelatorio-Bold"})
    EXPECT_NE(fontes.Output.find(face), std::string::npos) << face << "\n" << fontes.Output;
  // The hyphen right after "DejaVuSans" matters: it matches the plain family's faces but not
  // "DejaVuSansRelatorio-Book", which has to be there.
  EXPECT_EQ(fontes.Output.find("DejaVuSans-"), std::string::npos) << fontes.Output;
}

TEST_F(Saidas, PngAt203DpiScansBackToTheExactCodes) {
  const std::vector<std::string> arquivos = rel.Documento().ExportarPNG(pasta.File("cupom.png"), 203);
  // A document of one page keeps the name asked for; page numbers are added to the name only when
  // there are more pages, as the test of several runs shows.
  ASSERT_EQ(arquivos, std::vector<std::string>{pasta.File("cupom.png")});
  const QImage imagem(QString::fromStdString(arquivos[0]));
  // 80 x 203 / 25.4 is 639.4, and the part of a pixel left over takes a whole one.
  EXPECT_EQ(imagem.width(), 640);  // 80 mm at 203 dpi
  // QImage keeps whole dots per metre, so 203 dpi is stored as 7992 and comes back as 202.997;
  // hence the tolerance.
  EXPECT_NEAR(imagem.dotsPerMeterX() * 0.0254, 203, 0.1);

  // The picture holds two codes, so all symbologies are switched off and only the wanted one is
  // enabled. With --raw the output is the bare content and a line break, without the name of the
  // symbology.
  const fake::ToolResult qr = fake::RunTool("zbarimg -q --raw -Sdisable -Sqrcode.enable " + fake::ShellQuote(arquivos[0]));
  ASSERT_EQ(qr.ExitCode, 0) << qr.Errors;
  EXPECT_EQ(qr.Output, std::string(kQRCode) + "\n");
  const fake::ToolResult barras = fake::RunTool("zbarimg -q --raw -Sdisable -Scode128.enable " + fake::ShellQuote(arquivos[0]));
  ASSERT_EQ(barras.ExitCode, 0) << barras.Errors;
  EXPECT_EQ(barras.Output, std::string(kChave) + "\n");
}

// Subset C packs digits in pairs and the letters need another subset, so the samples mix letters
// with digits and include "12345", whose odd digit has no pair. The longest sample has exactly the
// 44 characters of the field, so substr leaves each one whole.
TEST_F(Saidas, Code128CarriesMixedTextThroughBothSubsets) {
  for (const char* texto : {"CFe35240311222333000181590000123450001234561", "A1", "12345", "Pedido 0042-X/2024"}) {
    Nota.Limpar();
    Nota.Acrescentar();
    Nota.SetTexto("Chave", texto);
    // Preparar without an argument replaces the document, so each turn exports a single page and
    // overwrites the same picture.
    ASSERT_TRUE(rel.Preparar());
    const std::string png = rel.Documento().ExportarPNG(pasta.File("barras.png"), 203).at(0);
    const fake::ToolResult r = fake::RunTool("zbarimg -q --raw -Sdisable -Scode128.enable " + fake::ShellQuote(png));
    EXPECT_EQ(r.Output, std::string(texto).substr(0, 44) + "\n") << texto;
  }
}

// The check digit comes from the 12 digits; a 13-digit text must carry it.
TEST(EAN13, ScansBackWithItsCheckDigit) {
  fake::TempDir pasta;
  TRelDataSet codigo("Codigo");
  // The size of 20 is above the 13 digits of a code, so a text that is too long would not be cut
  // into a valid one.
  codigo.DefinirCampos({{"Numero", TRelTipoCampo::Texto, 20}});
  TRelatorio rel;
  rel.CarregarDoTexto(R"(<relatorio><pagina formato="bobina80" margem-esquerda="4" margem-direita="4">
    <banda tipo="titulo" altura="20"><barras tipo="ean13" largura="72" altura="18">[Codigo.Numero]</barras></banda>
  </pagina></relatorio>)");
  // Registered after the template is loaded, while the fixture does it before: the names are
  // looked up by Preparar, so both orders work.
  rel.RegistrarDataSet(codigo);
  // The digits weigh 1 and 3 in turn and the check digit completes the sum to a multiple of ten.
  // For 789100031550 that is 22 + 3 x 17 = 73, so 7 follows. The third text brings its own digit
  // and must come back unchanged.
  const std::pair<const char*, const char*> casos[] = {
      {"789100031550", "7891000315507"}, {"000012345678", "0000123456784"}, {"5901234123457", "5901234123457"},
      {"000099999998", "0000999999989"}};
  for (const auto& [texto, lido] : casos) {
    codigo.Limpar();
    codigo.Acrescentar();
    codigo.SetTexto("Numero", texto);
    ASSERT_TRUE(rel.Preparar());
    const std::string png = rel.Documento().ExportarPNG(pasta.File("ean.png"), 203).at(0);
    const fake::ToolResult r = fake::RunTool("zbarimg -q --raw -Sdisable -Sean13.enable " + fake::ShellQuote(png));
    EXPECT_EQ(r.Output, std::string(lido) + "\n") << texto;
  }
  // In turn: a check digit of 8 where 7 is due, too few digits, and a letter among the twelve. The
  // refusal comes while preparing, before there is a page to export.
  for (const char* errado : {"5901234123458", "12345", "59012341234A"}) {
    codigo.Limpar();
    codigo.Acrescentar();
    codigo.SetTexto("Numero", errado);
    EXPECT_THROW(rel.Preparar(), ERelatorio) << errado;
  }
}

TEST_F(Saidas, PagesOfSeveralRunsAreNumberedAndWrittenOnePngEach) {
  ASSERT_TRUE(rel.Preparar(false));
  const std::vector<std::string> arquivos = rel.Documento().ExportarPNG(pasta.File("cupom.png"));
  // With two pages the number goes between the name and the extension, counting from 1.
  EXPECT_EQ(arquivos, (std::vector<std::string>{pasta.File("cupom-1.png"), pasta.File("cupom-2.png")}));
  const std::string pdf = rel.Documento().PDF({"t", "", "", "", "", ""});
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  // PDF() returns the file's bytes in memory, so they are written out for pdfinfo to count the
  // pages.
  fake::WriteBinaryFile(pasta.File("duas.pdf"), pdf);
  EXPECT_NE(fake::RunTool("pdfinfo " + fake::ShellQuote(pasta.File("duas.pdf"))).Output.find("Pages:           2"),
            std::string::npos);
  // The export does not create the missing folder; it throws.
  EXPECT_THROW(rel.Documento().ExportarPDF(pasta.File("nao/existe/x.pdf"), {}), ERelatorio);
}

TEST_F(Saidas, MarginsChangedAfterPreparingMoveTheContent) {
  // A reference into the document's own page, so the changes below take effect there. It must not
  // be used after another Preparar, which may replace or move the pages.
  TRelPaginaPreparada& pagina = rel.Documento().Paginas[0];
  const double altura = pagina.AlturaTotal();
  pagina.MargemSuperior += 10;
  EXPECT_NEAR(pagina.AlturaTotal(), altura + 10, 1e-9);
  const QImage imagem = rel.Documento().Imagem(0, 203);
  // The receipt of 96 mm is now 106 mm: 106 x 203 / 25.4 is 847.2, rounded up to 848 rows.
  EXPECT_EQ(imagem.height(), static_cast<int>(std::ceil((altura + 10) * 203 / 25.4)));
  // The first dark row is now 10 mm lower (the title starts at the top margin).
  const auto primeiraLinhaEscura = [](const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) return y;
    // No row is dark: a blank picture gives -1 and not a valid row number.
    return -1;
  };
  // The margin is put back for the second picture; the first is already drawn and keeps the wider
  // one.
  pagina.MargemSuperior -= 10;
  const int antes = primeiraLinhaEscura(rel.Documento().Imagem(0, 203));
  // 10 mm are 79.9 rows at this resolution; the tolerance leaves room for edges that fall between
  // two rows.
  EXPECT_NEAR(primeiraLinhaEscura(imagem) - antes, 10 * 203 / 25.4, 1.5);
}

TEST_F(Saidas, PreviewShowsEveryPageInTheWindowAsked) {
  TRelOpcoesVisualizacao opcoes;
  opcoes.Titulo = "DANFE NFC-e";
  opcoes.Zoom = TRelZoom::PaginaInteira;
  opcoes.BotaoMinimizar = false;
  opcoes.LegendasNosBotoes = true;
  ASSERT_TRUE(rel.Preparar(false));
  // Only queues the capture. It runs inside the event loop of the modal preview, so vista is
  // filled in by the time Visualizar returns.
  const auto vista = relteste::CapturarVisualizacao();
  rel.Documento().Visualizar(opcoes);
  EXPECT_EQ(vista->Titulo, "DANFE NFC-e");
  EXPECT_EQ(vista->Paginas, 2);
  EXPECT_FALSE(vista->Bordas.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(vista->Bordas.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(vista->ExportarPDF);
}

// A program that prints its own way: the preview's print button is its.
TEST_F(Saidas, PreviewPrintsThroughTheProgramWhenItAsks) {
  ASSERT_TRUE(rel.Preparar(false));
  int impressoes = 0;
  TRelOpcoesVisualizacao opcoes;
  opcoes.Imprimir = [&] { ++impressoes; };
  const auto vista = relteste::CapturarVisualizacao(true);
  rel.Documento().Visualizar(opcoes);
  EXPECT_TRUE(vista->Imprimiu);
  // One visible button in both cases: the program's takes the place of the dialog's own and does
  // not stand beside it.
  EXPECT_EQ(vista->BotoesImprimir, 1);
  EXPECT_EQ(impressoes, 1);
  // Without it, the dialog's own button.
  const auto propria = relteste::CapturarVisualizacao(true);
  rel.Documento().Visualizar({});
  // Pressing was asked for here too, but the capture presses only an action named "Imprimir",
  // which the preview has only when the program gives its function.
  EXPECT_FALSE(propria->Imprimiu);
  EXPECT_EQ(propria->BotoesImprimir, 1);
}

// A PDF the preview's export cannot write is told through the program's
// hook (its message boxes), naming the file; the preview stays.
TEST_F(Saidas, PreviewTellsAFailedExportThroughTheProgram) {
  ASSERT_TRUE(rel.Preparar(false));
  std::vector<std::pair<std::string, std::string>> erros;
  ErroNaVisualizacao = [&](const std::string& titulo, const std::string& texto) { erros.emplace_back(titulo, texto); };
  // The folder "sem-pasta" is never created, so writing the file must fail.
  const QString arquivo = QString::fromStdString(pasta.File("sem-pasta/vendas.pdf"));
  bool escolheu = false;
  // trigger() does not return while the save dialog is open, so the step that answers that dialog
  // is queued before it and runs in the dialog's own loop.
  QTimer::singleShot(0, [&] {
    auto* previa = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!previa) return;
    // The file is chosen in the save dialog the export opens.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* salvar = qobject_cast<QFileDialog*>(modal)) {
        salvar->selectFile(arquivo);
        // QFileDialog declares accept() protected; through QDialog it is public, and being virtual
        // it still runs the file dialog's version.
        static_cast<QDialog*>(salvar)->accept();  // the dialog's own, as its Save button
        escolheu = true;
      } else if (modal) {
        // Another modal window in its place is closed, or the test would wait for it without end.
        modal->close();
      }
    });
    previa->findChild<QAction*>("ExportarPDF")->trigger();
    previa->reject();
  });
  rel.Documento().Visualizar({});
  // The hook is global and its function refers to the local erros, so it is cleared before the
  // ASSERTs, which may leave the test early.
  ErroNaVisualizacao = nullptr;
  ASSERT_TRUE(escolheu);
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0].first, "Exportar PDF");
  EXPECT_NE(erros[0].second.find(arquivo.toStdString()), std::string::npos) << erros[0].second;
}

// Shown over the window that asked for it, kept above the others as that
// one is.
TEST_F(Saidas, PreviewStaysOverTheWindowThatAskedForIt) {
  ASSERT_TRUE(rel.Preparar(false));
  QWidget janela(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
  janela.show();
  janela.activateWindow();
  // The window system activates a window in its own time, so events are processed for up to 200 x
  // 10 ms.
  for (int i = 0; i < 200 && QApplication::activeWindow() != &janela; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  ASSERT_EQ(QApplication::activeWindow(), &janela);
  const auto vista = relteste::CapturarVisualizacao();
  rel.Documento().Visualizar({});
  EXPECT_EQ(vista->Dono, &janela);
  EXPECT_TRUE(vista->Bordas.testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(Saidas, PrintModesPutPagesOnSheetsOfAnotherSize) {
  ASSERT_TRUE(rel.Preparar(false));
  ASSERT_TRUE(rel.Preparar(false));  // three receipts
  // Sizes are in millimetres here and in whole points in pdfinfo: 210 x 297 gives 595 x 842, 80 x
  // 60 gives 227 x 170. Three receipts of 96 mm take 288 mm, so Juntar fits them on one A4 sheet.
  // Padrao does not use the sheet given.
  const struct {
    TRelModoImpressao Modo;
    double Largura, Altura;
    const char* Paginas;
    const char* Tamanho;
  } casos[] = {
      {TRelModoImpressao::Juntar, 210, 297, "Pages:           1", "595 x 842"},   // one below the other on A4
      {TRelModoImpressao::Escala, 210, 297, "Pages:           3", "595 x 842"},   // each enlarged to A4
      {TRelModoImpressao::Dividir, 80, 60, "Pages:           6", "227 x 170"},    // 96 mm long: 2 sheets each
      {TRelModoImpressao::Padrao, 210, 297, "Pages:           3", "227 x"},       // their own size
  };
  for (const auto& caso : casos) {
    const std::string arquivo = pasta.File("modo.pdf");
    {
      // The inner block destroys the writer, which finishes and closes the file before pdfinfo
      // reads it.
      QPdfWriter pdf(QString::fromStdString(arquivo));
      TRelOpcoesImpressao opcoes;
      opcoes.Modo = caso.Modo;
      opcoes.LarguraFolha = caso.Largura;
      opcoes.AlturaFolha = caso.Altura;
      rel.Documento().Pintar(pdf, opcoes);
    }
    const std::string info = fake::RunTool("pdfinfo " + fake::ShellQuote(arquivo)).Output;
    EXPECT_NE(info.find(caso.Paginas), std::string::npos) << caso.Paginas << "\n" << info;
    EXPECT_NE(info.find(std::string("Page size:       ") + caso.Tamanho), std::string::npos) << info;
  }
}
