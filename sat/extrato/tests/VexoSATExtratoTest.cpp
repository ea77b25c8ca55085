// The SAT receipt: a sale sent to the emulated SAT, printed to PDF and read
// back by independent tools (pdftotext for the texts, pdftoppm and zbarimg
// for the QR code and the key's barcodes), its summary, the cancellation
// receipt, the layout rules and the other outputs.
#include "sat/extrato/VexoSATExtratoFortesFr.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "sat/tests/EmuladorSAT.h"

namespace {

using namespace vendateste;

// The layout option keeps a label and its value on one line, as printed, and the final dash sends
// the text to standard output, where RunTool collects it.
std::string TextoDoPDF(const std::string& Arquivo) {
  const fake::ToolResult r = fake::RunTool("pdftotext -layout " + fake::ShellQuote(Arquivo) + " -");
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

// What zbarimg reads off the PDF's first page, one symbol a line.
std::vector<std::string> CodigosDoPDF(const std::string& Arquivo, const std::string& Pasta) {
  const std::string prefixo = Pasta + "/pagina";
  // Resolution matters to the readers of narrow bars: 300 dots an inch draws a 0.3 mm module about
  // 3.5 dots wide.
  const fake::ToolResult png = fake::RunTool("pdftoppm -r 300 -png -f 1 -l 1 " + fake::ShellQuote(Arquivo) + " " +
                                             fake::ShellQuote(prefixo));
  EXPECT_EQ(png.ExitCode, 0) << png.Errors;
  TStringList imagens;
  // pdftoppm adds the page number to the prefix, with a digit count that depends on the document,
  // so the file is searched for and not named.
  FindFiles(prefixo + "*.png", imagens);
  EXPECT_EQ(imagens.Count(), 1);
  // Leaves before the first name is used; the caller then fails on the missing symbols.
  if (imagens.Count() != 1) return {};
  const fake::ToolResult zbar = fake::RunTool("zbarimg --quiet " + fake::ShellQuote(imagens[0]));
  EXPECT_EQ(zbar.ExitCode, 0) << zbar.Errors;
  TStringList linhas;
  linhas.SetText(zbar.Output);
  return {linhas.begin(), linhas.end()};
}

// Gives the first captured group, or an empty string when nothing matches, so a sale without a
// consumer yields an empty field between two bars.
std::string Grupo(const std::string& Texto, const std::string& Expressao) {
  std::smatch m;
  return std::regex_search(Texto, m, std::regex(Expressao)) ? m[1].str() : std::string();
}

// The QR text worked out from the XML file itself: key, emission, total,
// consumer and QR signature.
std::string QRDoArquivo(const std::string& Arquivo) {
  // Reads the saved file instead of the object in memory, so that the printed code is compared
  // with the stored document. Date and time are joined without a separator: key|date and
  // time|total|CPF|signature. Only a CPF is looked for, not a CNPJ.
  const std::string xml = ReadFileBytes(Arquivo);
  return Grupo(xml, "Id=\"CFe([0-9]{44})\"") + "|" + Grupo(xml, "<dEmi>([0-9]{8})</dEmi>") +
         Grupo(xml, "<hEmi>([0-9]{6})</hEmi>") + "|" + Grupo(xml, "<vCFe>([0-9.]+)</vCFe>") + "|" +
         Grupo(xml, "<dest><CPF>([0-9]+)</CPF>") + "|" + Grupo(xml, "<assinaturaQRCODE>([^<]+)</assinaturaQRCODE>");
}

class ExtratoTeste : public SATTeste {
protected:
  void SetUp() override {
    // The base goes first, as the lines below use the SAT and the folder it provides.
    SATTeste::SetUp();
    // Ties the two together: the tests print through SAT and then ask Extrato for the file.
    Extrato.SetVexoSAT(&SAT);
    Extrato.Filtro = fiPDF;
    Extrato.MostraPreview = false;
    Extrato.SetPathPDF(Pasta.File("pdf"));
    Extrato.Sistema = "Quorsys - Frente de Caixa";
    Extrato.Site = "www.quorsys.com.br";
  }
  TVexoSATExtratoFortes Extrato;
};

TEST_F(ExtratoTeste, SaleReceiptCarriesItsNumberKeyTotalBarcodesAndQRCode) {
  // The order counts: the SAT is initialised, then sells, and the receipt printed is that of the
  // sale left in SAT.CFe.
  SAT.Inicializar();
  Vender();
  const std::string chave = SAT.CFe.infCFe.ID;
  SAT.ImprimirExtrato();
  const std::string pdf = Extrato.ArquivoPDF();
  // The file name is the 44-digit key cut into eleven groups of four, joined by underscores.
  EXPECT_EQ(pdf, Pasta.File("pdf/") + "CFe-" + chave.substr(0, 4) + "_" + chave.substr(4, 4) + "_" +
                     chave.substr(8, 4) + "_" + chave.substr(12, 4) + "_" + chave.substr(16, 4) + "_" +
                     chave.substr(20, 4) + "_" + chave.substr(24, 4) + "_" + chave.substr(28, 4) + "_" +
                     chave.substr(32, 4) + "_" + chave.substr(36, 4) + "_" + chave.substr(40, 4) + ".pdf");
  ASSERT_TRUE(FileExists(pdf));

  const std::string texto = TextoDoPDF(pdf);
  for (const std::string& parte :
       {std::string("EXTRATO N° 000001 do CUPOM FISCAL ELETRÔNICO - SAT"), FormatarChaveAcesso(chave),
        std::string("TOTAL R$"), std::string("27,00"), std::string("LOJA TESTE"), std::string("Cartão de Crédito"),
        std::string("Dinheiro"), std::string("Troco R$"), std::string("3,00"), std::string("desconto sobre item"),
        std::string("-0,90"), std::string("001 REFRIG 2 UN X 7,50 (4,10)"), std::string("900.004.019"),
        std::string("Volte sempre"), std::string("Obrigado pela preferencia"),
        std::string("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional"),
        std::string("xCampo1-Documento emitido por emulador de SAT"), std::string("www.quorsys.com.br")})
    EXPECT_NE(texto.find(parte), std::string::npos) << parte << "\n" << texto;

  const std::vector<std::string> codigos = CodigosDoPDF(pdf, Pasta.Path());
  std::vector<std::string> barras;
  std::string qr;
  for (const std::string& c : codigos) {
    // The numbers skip the symbol's type: "CODE-128:" has 9 characters and "QR-Code:" has 8.
    if (c.starts_with("CODE-128:")) barras.push_back(c.substr(9));
    if (c.starts_with("QR-Code:")) qr = c.substr(8);
  }
  // ASSERT, because the next lines index both halves.
  ASSERT_EQ(barras.size(), 2u) << texto;
  // zbarimg gives the symbols bottom up or top down: the halves in either order.
  EXPECT_TRUE(barras[0] + barras[1] == chave || barras[1] + barras[0] == chave) << barras[0] << " " << barras[1];
  EXPECT_EQ(barras[0].size(), 22u);
  EXPECT_EQ(qr, QRDoArquivo(SAT.CFe.NomeArquivo));
  // Grupo returns empty text when a pattern fails, so this makes sure that the comparison above
  // was not between two hollow strings.
  EXPECT_TRUE(qr.starts_with(chave + "|"));
}

TEST_F(ExtratoTeste, CancellationReceiptShowsBothDocuments) {
  SAT.Inicializar();
  Vender();
  const std::string chave = SAT.CFe.infCFe.ID;
  // Copied now, because the QR code of the sale is worked out from this file after the
  // cancellation.
  const std::string arquivoVenda = SAT.CFe.NomeArquivo;
  // The cancellation works on the sale as read back from its file.
  SAT.CFe.LoadFromFile(arquivoVenda);
  SAT.CancelarUltimaVenda();
  SAT.ImprimirExtratoCancelamento();
  const std::string pdf = Extrato.ArquivoPDF();
  EXPECT_TRUE(ExtractFileName(pdf).starts_with("CFeCan-"));

  const std::string texto = TextoDoPDF(pdf);
  // Both keys must appear, the sale's and the cancellation's. The number 2 is the cancellation's
  // own, following the sale's number 1, and has no leading zeros.
  for (const std::string& parte :
       {std::string("EXTRATO N° 2 do CUPOM FISCAL ELETRÔNICO - SAT"), std::string("CANCELAMENTO"),
        std::string("DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO"),
        std::string("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"), FormatarChaveAcesso(chave),
        FormatarChaveAcesso(SAT.CFeCanc.infCFe.ID), std::string("TOTAL R$"), std::string("27,00")})
    EXPECT_NE(texto.find(parte), std::string::npos) << parte << "\n" << texto;

  std::vector<std::string> barras, qrs;
  for (const std::string& c : CodigosDoPDF(pdf, Pasta.Path())) {
    if (c.starts_with("CODE-128:")) barras.push_back(c.substr(9));
    if (c.starts_with("QR-Code:")) qrs.push_back(c.substr(8));
  }
  // Both keys begin alike: their first halves are one and the same symbol,
  // which zbarimg reports once.
  const std::string inicio = chave.substr(0, 22);
  // The merging of equal symbols rests on this, so it is checked first. Those 22 digits hold
  // state, year and month, issuer and model, which both documents share.
  ASSERT_EQ(SAT.CFeCanc.infCFe.ID.substr(0, 22), inicio);
  std::sort(barras.begin(), barras.end());
  // Three symbols for four printed barcodes: the common half once and the two differing endings.
  // Both lists are sorted because the reader's order is not fixed.
  std::vector<std::string> esperadas = {inicio, chave.substr(22), SAT.CFeCanc.infCFe.ID.substr(22)};
  std::sort(esperadas.begin(), esperadas.end());
  EXPECT_EQ(barras, esperadas);
  ASSERT_EQ(qrs.size(), 2u);
  // The two QR codes may come in either order, so each document is looked for in both.
  EXPECT_TRUE(qrs[0] == QRDoArquivo(arquivoVenda) || qrs[1] == QRDoArquivo(arquivoVenda));
  EXPECT_TRUE(qrs[0].starts_with(SAT.CFeCanc.infCFe.ID + "|") || qrs[1].starts_with(SAT.CFeCanc.infCFe.ID + "|"));
}

}  // namespace
