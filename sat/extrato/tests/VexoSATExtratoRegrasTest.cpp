// The receipt's rules on documents built in memory: what the summary
// leaves out, the test banner, quantities, the consumer, the roll's width,
// the logo, the outputs (HTML, a CUPS queue, the preview) and the errors.
#include "sat/extrato/VexoSATExtratoFortesFr.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "fiscal/base/VexoUtil.h"
#include "report/tests/VisualizacaoTeste.h"
#include "sat/VexoSAT.h"
#include "testing/CFeVenda.h"
#include "testing/CupsServer.h"
#include "testing/TestTools.h"

namespace {

using namespace vendateste;

// The tests look for this key in its printed forms, so changing it means changing their texts.
// Digits 23 to 31 are the serial number set in VendaAutorizada, 900004019.
const std::string Chave = "35240511222333000181599000040190000421234567";

// An authorised sale as the SAT returns it.
void VendaAutorizada(TCFe& CFe) {
  // The two helpers come first because the assignments below replace some of what they fill in.
  PresetSAT(CFe);
  PreencherVenda(CFe);
  CFe.infCFe.ID = Chave;
  CFe.infCFe.versao = Currency::FromRaw(800);
  CFe.ide.tpAmb = taProducao;
  CFe.ide.nserieSAT = 900004019;
  CFe.ide.assinaturaQRCODE = std::string(344, 'Q');
  CFe.Emit.xNome = "LOJA DE TESTE LTDA";
  CFe.Emit.xFant = "LOJA TESTE";
  // FromRaw counts ten-thousandths, so 279000 is 27.90. The amounts agree with each other: items
  // of 15.00 and 12.90 make 27.90, less 0.90 of discount gives the 27.00 total.
  CFe.Total.ICMSTot.vProd = Currency::FromRaw(279000);
  CFe.Total.ICMSTot.vDesc = Currency::FromRaw(9000);
  CFe.Total.vCFe = Currency(27);
  CFe.Pagto.vTroco = Currency(3);
  CFe.Det[0]->Prod.vProd = Currency(15);
  CFe.Det[1]->Prod.vProd = Currency::FromRaw(129000);
}

// Every text line of the prepared receipt, one a line.
std::string Linhas(TVexoSATExtratoFortesFr& Formulario) {
  // Reads the lines as laid out, after wrapping, so a phrase broken over two lines is not found as
  // a whole. Needs a form already prepared.
  std::string texto;
  for (const TRelPaginaPreparada& pagina : Formulario.Relatorio().Documento().Paginas)
    for (const TRelItem& item : pagina.Itens)
      for (const QString& linha : item.Linhas) texto += linha.toStdString() + "\n";
  return texto;
}

// Looks at the first page alone. Other parts of the receipt may count as images too, so compare
// the result with a count taken without a logo.
int Imagens(TVexoSATExtratoFortesFr& Formulario) {
  int n = 0;
  for (const TRelItem& item : Formulario.Relatorio().Documento().Paginas.at(0).Itens)
    n += item.Tipo == TRelItem::Imagem;
  return n;
}

// Extrato keeps the addresses of the two documents, so a test can alter CFe or an option and call
// Preparar again to see the effect.
class Regras : public ::testing::Test {
protected:
  Regras() {
    VendaAutorizada(CFe);
    Extrato.CFe = &CFe;
    Extrato.CFeCanc = &CFeCanc;
  }
  // Makes a new form on each call, so that options changed since the last one take effect, and
  // leaves it in Formulario for checks on images or the title.
  std::string Preparar(TVexoSATExtratoLayOut LayOut = lCompleto) {
    Extrato.LayOut = LayOut;
    Formulario = std::make_unique<TVexoSATExtratoFortesFr>(Extrato);
    // EXPECT and not ASSERT, as the latter cannot be used in a function that returns a value.
    EXPECT_TRUE(Formulario->Preparar());
    return Linhas(*Formulario);
  }
  static bool Tem(const std::string& Texto, const std::string& Parte) { return Texto.find(Parte) != std::string::npos; }

  // Declared before Extrato and Formulario so that the documents are destroyed after the objects
  // that refer to them.
  TCFe CFe;
  TCFeCanc CFeCanc;
  TVexoSATExtratoFortes Extrato;
  std::unique_ptr<TVexoSATExtratoFortesFr> Formulario;
};

// Prepares the same sale in both layouts, so the differences come from the layout alone.
TEST_F(Regras, SummaryKeepsTotalsPaymentsAndFooterOnly) {
  const std::string completo = Preparar(lCompleto);
  const std::string resumo = Preparar(lResumido);
  for (const char* parte : {"#|COD|DESC", "REFRIG", "desconto sobre item"}) {
    EXPECT_TRUE(Tem(completo, parte)) << parte;
    EXPECT_FALSE(Tem(resumo, parte)) << parte;
  }
  for (const char* parte : {"TOTAL R$", "27,00", "Dinheiro", "Troco R$", "Volte sempre", "3524 0511 2223"})
    EXPECT_TRUE(Tem(resumo, parte)) << parte << "\n" << resumo;
  // The asterisk note of the items only goes with them.
  Extrato.ImprimeQRCodeLateral = false;
  // The panel beside the QR code carries this same sentence, so it was turned off above to leave
  // the line among the taxpayer's observations, which follows the items.
  EXPECT_TRUE(Tem(Preparar(lCompleto), "* Valor Aproximado dos Tributos dos Itens"));
  EXPECT_FALSE(Tem(Preparar(lResumido), "* Valor Aproximado dos Tributos dos Itens"));
}

TEST_F(Regras, TestEnvironmentShowsZerosAndTheBanner) {
  // The production receipt comes first, to show that the banner depends on the environment and not
  // on the layout.
  EXPECT_FALSE(Tem(Preparar(), "= T E S T E ="));
  CFe.ide.tpAmb = taHomologacao;
  const std::string texto = Preparar();
  // The number gives way to zeros, although the key still holds 000042.
  EXPECT_TRUE(Tem(texto, "EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT"));
  EXPECT_TRUE(Tem(texto, "= T E S T E ="));
  // Linhas ends each line with a line break, so 45 signs in a row are found only if they stayed on
  // one line.
  EXPECT_TRUE(Tem(texto, std::string(45, '>')));
}

TEST_F(Regras, QuantitiesAndPricesOfTheItemLine) {
  // 15000 raw is 1.5 and prints as 1,50, while the whole quantity of the first item prints as a
  // plain 2. The fuel price keeps its third decimal, 5,679, where the other item shows 7,50.
  CFe.Det[1]->Prod.qCom = Currency::FromRaw(15000);
  CFe.Det[1]->Prod.EhCombustivel = true;
  CFe.Det[1]->Prod.vUnCom = 5.679;
  const std::string texto = Preparar();
  EXPECT_TRUE(Tem(texto, "001 REFRIG 2 UN X 7,50 (4,10)")) << texto;
  EXPECT_TRUE(Tem(texto, " 1,50 UN X 5,679 (3,50)")) << texto;

  // With the item split over two lines the code and description stand together, so the barcode
  // number can be checked right before the name.
  Extrato.ImprimeEmUmaLinha = false;
  Extrato.ImprimeCodigoEan = true;
  const std::string duasLinhas = Preparar();
  EXPECT_TRUE(Tem(duasLinhas, "7891000100103 REFRIGERANTE COLA")) << duasLinhas;
}

TEST_F(Regras, Consumer) {
  // Without the lateral panel the consumer has a band of its own, whose text starts with the
  // CPF/CNPJ label.
  Extrato.ImprimeQRCodeLateral = false;
  EXPECT_TRUE(Tem(Preparar(), "CPF/CNPJ Consumidor: 111.444.777-35"));
  CFe.Dest.CNPJCPF.clear();
  EXPECT_TRUE(Tem(Preparar(), "CPF/CNPJ Consumidor: CONSUMIDOR NÃO IDENTIFICADO"));
  // Matters just when the sale has no consumer: the line is then left out instead of saying so.
  Extrato.ImprimeCPFNaoInformado = false;
  EXPECT_FALSE(Tem(Preparar(), "CPF/CNPJ Consumidor"));
  // Beside the QR code.
  Extrato.ImprimeQRCodeLateral = true;
  Extrato.ImprimeCPFNaoInformado = true;
  EXPECT_TRUE(Tem(Preparar(), "CONSUMIDOR NÃO IDENTIFICADO"));
  // Fourteen digits in the same field are formatted as a CNPJ, and the name follows on the same
  // line.
  CFe.Dest.CNPJCPF = CNPJEmitente;
  CFe.Dest.xNome = "EMPRESA CLIENTE";
  EXPECT_TRUE(Tem(Preparar(), "11.222.333/0001-81 - EMPRESA CLIENTE"));
}

TEST_F(Regras, RollWidthGivesThePapersWidth) {
  fake::TempDir pasta;
  Extrato.Filtro = fiPDF;
  Extrato.SetPathPDF(pasta.Path());
  // PDF sizes are in points, 72 an inch: 66 mm gives 187.1 and 80 mm gives 226.8, looked for as
  // 187 and 227. The widths set are pixels at 96 an inch, 250 being 66.1 mm and 302 being 79.9 mm.
  for (const auto& [largura, pontos] : {std::pair{250, "187 x"}, std::pair{302, "227 x"}}) {
    Extrato.LarguraBobina = largura;
    EXPECT_EQ(Extrato.LarguraBobinaMM(), largura == 250 ? 66 : 80);
    Extrato.ImprimirExtrato(&CFe);
    const fake::ToolResult info = fake::RunTool("pdfinfo " + fake::ShellQuote(Extrato.ArquivoPDF()));
    EXPECT_NE(info.Output.find(std::string("Page size:       ") + pontos), std::string::npos) << info.Output;
  }
  EXPECT_TRUE(ExtractFilePath(Extrato.ArquivoPDF()).starts_with(pasta.Path()));
}

TEST_F(Regras, LogoBesideOrAboveTheHeader) {
  fake::TempDir pasta;
  QImage figura(60, 40, QImage::Format_RGB32);
  figura.fill(Qt::black);
  const std::string logo = pasta.File("logo.png");
  ASSERT_TRUE(figura.save(QString::fromStdString(logo)));
  // The comma runs Preparar first and then counts, which gives the number of images before there
  // is a logo.
  const int semLogo = (Preparar(), Imagens(*Formulario));

  Extrato.Logo = logo;
  Preparar();
  EXPECT_EQ(Imagens(*Formulario), semLogo + 1);
  // Preparing the receipt loaded the file's bytes into PictureLogo; the failed load further down
  // relies on them.
  EXPECT_EQ(Extrato.PictureLogo, ReadFileBytes(logo));
  // Both header variants are in the template, so a count still just one higher shows that a single
  // one printed.
  Extrato.ImprimeLogoLateral = false;
  Preparar();
  EXPECT_EQ(Imagens(*Formulario), semLogo + 1);
  // A logo that fails to load keeps the picture already held.
  Extrato.Logo = pasta.File("nao-existe.png");
  Preparar();
  EXPECT_EQ(Imagens(*Formulario), semLogo + 1);
  // Hiding wins over the picture still held from the earlier load.
  Extrato.LogoVisible = false;
  Preparar();
  EXPECT_EQ(Imagens(*Formulario), semLogo);
}

TEST_F(Regras, HtmlHoldsThePagesAsPictures) {
  fake::TempDir pasta;
  Extrato.Filtro = fiHTML;
  Extrato.SetNomeDocumento(pasta.File("extrato.pdf"));
  Extrato.ImprimirExtrato(&CFe);
  // The name was given with a .pdf ending; the HTML output replaces it.
  EXPECT_EQ(Extrato.ArquivoPDF(), pasta.File("extrato.html"));
  const std::string html = ReadFileBytes(Extrato.ArquivoPDF());
  EXPECT_NE(html.find("<title>CFe-3524_0511_2223_3300_0181_5990_0004_0190_0004_2123_4567</title>"),
            std::string::npos)
      << html.substr(0, 300);
  EXPECT_NE(html.find("src=\"data:image/png;base64,iVBOR"), std::string::npos);
}

TEST_F(Regras, CancellationNumberHasNoZeros) {
  // The fixture leaves CFeCanc blank, so the test fills in what it needs. The number 43 prints
  // without padding, while a sale's number is padded to six digits.
  CFeCanc.infCFe.ID = "35240511222333000181599000040190000431111112";
  CFeCanc.ide.nCFe = 43;
  CFeCanc.ide.nserieSAT = 900004019;
  const std::string texto = Preparar(lCancelamento);
  EXPECT_TRUE(Tem(texto, "EXTRATO N° 43 do CUPOM FISCAL ELETRÔNICO - SAT")) << texto;
  EXPECT_TRUE(Tem(texto, "3524 0511 2223 3300 0181 5990 0004 0190 0004 3111 1112"));
  EXPECT_EQ(Formulario->Titulo(), "CFeCan-3524_0511_2223_3300_0181_5990_0004_0190_0004_3111_1112");
}

TEST_F(Regras, WithoutDocumentOrLinkNothingIsPrinted) {
  // Uses a fresh object because the fixture's already has its documents.
  TVexoSATExtratoFortes sozinho;
  try {
    sozinho.ImprimirExtrato();
    // Reached only if no exception came, which would otherwise let the test pass unnoticed.
    FAIL();
  } catch (const EVexoSATErro& e) {
    EXPECT_EQ(std::string(e.what()), "Componente VexoSAT não atribuído");
  }
}

TEST(ExtratoImpressao, GoesToTheChosenQueueWithItsCopies) {
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Bobina");
  // With a second queue present, arrival at Bobina depends on the name chosen in Impressora.
  cups.AddQueue("Outra", true);
  TCFe cfe;
  VendaAutorizada(cfe);
  TVexoSATExtratoFortes extrato;
  // The preview is on by default and would take the place of direct printing.
  extrato.MostraPreview = false;
  extrato.Impressora = "Bobina";
  extrato.SetNumCopias(2);
  extrato.ImprimirExtrato(&cfe);
  const fake::CupsServer::Job job = cups.WaitForJob("Bobina");
  // Stops here if no job came, showing the server's log, as the checks below would say nothing
  // useful.
  ASSERT_FALSE(job.Bytes.empty()) << cups.Log();
  EXPECT_EQ(job.Title, "CFe-3524_0511_2223_3300_0181_5990_0004_0190_0004_2123_4567");
  EXPECT_EQ(job.Copies, 2);
}

// The preview (the default) shows the receipt in the engine's preview window,
// titled with the key, before anything is printed.
TEST(ExtratoImpressao, PreviewShowsTheReceipt) {
  TCFe cfe;
  VendaAutorizada(cfe);
  TVexoSATExtratoFortes extrato;
  ASSERT_TRUE(extrato.MostraPreview);
  // Must be set up before printing: the window's title and page count are read from it afterwards.
  const auto vista = relteste::CapturarVisualizacao();
  extrato.ImprimirExtrato(&cfe);
  EXPECT_EQ(vista->Titulo.toStdString(), "CFe-3524_0511_2223_3300_0181_5990_0004_0190_0004_2123_4567");
  EXPECT_EQ(vista->Paginas, 1);
}

}  // namespace
