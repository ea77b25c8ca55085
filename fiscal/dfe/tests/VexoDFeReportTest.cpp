// The printed-document base: PDF folder and file name, copies, decimal
// places and the formatting of quantities and unit values.
#include "fiscal/dfe/VexoDFeReport.h"

#include <gtest/gtest.h>

#include "fiscal/base/VexoUtil.h"

namespace {

// SetPathPDF accepts a folder, a full file name or a bare file name, and updates just the parts it
// was given.
TEST(VexoDFeReport, PathPDFComArquivoSeparaPastaENome) {
  TVexoDFeReport report;
  report.SetPathPDF("/tmp/docs/nota.pdf");
  EXPECT_EQ(report.GetPathPDF(), "/tmp/docs/");
  EXPECT_EQ(report.NomeDocumento(), "nota.pdf");

  report.SetPathPDF("");  // an empty folder changes nothing
  EXPECT_EQ(report.GetPathPDF(), "/tmp/docs/");

  report.SetPathPDF("outra.pdf");  // a file without folder: only the name
  EXPECT_EQ(report.GetPathPDF(), "/tmp/docs/");
  EXPECT_EQ(report.NomeDocumento(), "outra.pdf");

  // Surrounding blanks are cut, the last part without an extension counts as a folder, and a
  // closing slash is added.
  report.SetPathPDF("  /var/pdf  ");
  EXPECT_EQ(report.GetPathPDF(), "/var/pdf/");
}

// A name without extension gets ".pdf", while an existing one such as ".txt" stays. A folder in
// front goes to the PDF path, and an empty name changes nothing.
TEST(VexoDFeReport, NomeDocumento) {
  TVexoDFeReport report;
  report.SetNomeDocumento("recibo");
  EXPECT_EQ(report.NomeDocumento(), "recibo.pdf");
  report.SetNomeDocumento("/tmp/x/recibo.txt");
  EXPECT_EQ(report.NomeDocumento(), "recibo.txt");
  EXPECT_EQ(report.GetPathPDF(), "/tmp/x/");
  report.SetNomeDocumento("");
  EXPECT_EQ(report.NomeDocumento(), "recibo.txt");
}

TEST(VexoDFeReport, PathPDFPadraoEAPastaDoPrograma) {
  TVexoDFeReport report;
  EXPECT_EQ(report.GetPathPDF(), ApplicationPath() + "pdf/");
}

TEST(VexoDFeReport, PadroesCopiasEMargens) {
  TVexoDFeReport report;
  EXPECT_EQ(report.NumCopias(), 1);
  EXPECT_TRUE(report.MostraPreview);
  EXPECT_FALSE(report.Sistema.empty());
  EXPECT_DOUBLE_EQ(report.MargemInferior(), 8);
  EXPECT_DOUBLE_EQ(report.MargemSuperior(), 8);
  EXPECT_DOUBLE_EQ(report.MargemEsquerda(), 6);
  EXPECT_DOUBLE_EQ(report.MargemDireita(), 5.1);
  EXPECT_EQ(report.CasasDecimais().Name, "CasasDecimais");
  EXPECT_EQ(report.ExpandeLogoMarcaConfig().Name, "ExpandeLogoMarcaConfig");
  EXPECT_TRUE(report.ExpandeLogoMarcaConfig().Esticar);

  // A negative count is ignored and keeps the 3; zero is a valid count.
  report.SetNumCopias(3);
  report.SetNumCopias(-1);  // ignored
  EXPECT_EQ(report.NumCopias(), 3);
  report.SetNumCopias(0);
  EXPECT_EQ(report.NumCopias(), 0);
}

// Out-of-range values are clamped, not refused: quantities hold 0 to 4 places (7 becomes 4), unit
// values 0 to 10 (-1 becomes 0, 12 becomes 10).
TEST(VexoDFeReport, CasasDecimaisLimitadas) {
  TCasasDecimais casas;
  casas.SetqCom(7);
  casas.SetvUnCom(-1);
  EXPECT_EQ(casas.qCom(), 4);
  EXPECT_EQ(casas.vUnCom(), 0);
  casas.SetvUnCom(12);
  EXPECT_EQ(casas.vUnCom(), 10);
}

TEST(VexoDFeReport, FormatarQuantidadeEValorUnitario) {
  TVexoDFeReport report;
  struct TCaso {
    double Valor;
    bool Forcar;
    int Casas;
    const char* Esperado;
  };
  // Unforced whole numbers drop their decimals: 2 with two places gives "2", while forcing three
  // gives "2,000". 1234.5 is not whole and keeps both places, "1.234,50".
  for (const TCaso& c : {TCaso{2, false, 2, "2"}, TCaso{2, true, 3, "2,000"}, TCaso{1234.5, false, 2, "1.234,50"},
                         TCaso{0.125, false, 0, "0"}, TCaso{3, true, 0, "3"}}) {
    report.CasasDecimais().SetqCom(c.Casas);
    EXPECT_EQ(report.FormatarQuantidade(c.Valor, c.Forcar), c.Esperado) << c.Valor;
  }
  report.CasasDecimais().SetvUnCom(2);
  EXPECT_EQ(report.FormatarValorUnitario(0.5), "0,50");
  EXPECT_EQ(report.FormatarValorUnitario(2), "2,00");  // no integral shortcut

  // In mask mode the masks replace the place counts: qCom is 0 here, yet ",0.0" gives 1234.56 one
  // decimal, "1.234,6". The comma in a mask asks for thousands grouping and the point marks the
  // decimals; the output uses Brazilian separators.
  report.CasasDecimais().Formato = tdetMascara;
  report.CasasDecimais().MaskqCom = ",0.0";
  report.CasasDecimais().MaskvUnCom = ",0.000";
  EXPECT_EQ(report.FormatarQuantidade(1234.56, true), "1.234,6");
  EXPECT_EQ(report.FormatarValorUnitario(1.5), "1,500");
}

}  // namespace
