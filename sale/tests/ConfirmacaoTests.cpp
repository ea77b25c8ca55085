// Sales confirmed end to end as a cashier confirms them, against the fakes
// of the outside world: the tax authority (NFC-e authorised and in
// contingency, sent later by the NFC-e manager), the SAT library, the PayGo
// Web library; the records, the document files and the printed PDF checked.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/IntegracaoTEF.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "sale/GradeVenda.h"
#include "sale/notasconsumidor.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"
#include "testing/NFeComponenteTeste.h"
#include "testing/PGWebFalsa.h"
#include "testing/SefazNFe.h"

namespace {

std::string Texto(const std::string& arquivo) { return fake::ReadBinaryFile(arquivo); }

// What zbarimg reads of the QR code on the first page of the PDF.
std::string QRCodeDoPDF(const std::string& pdf) {
  fake::TempDir pasta;
  const fake::ToolResult ppm =
      fake::RunTool("pdftoppm -r 300 -png -f 1 -l 1 " + fake::ShellQuote(pdf) + " " + fake::ShellQuote(pasta.File("p")));
  if (ppm.ExitCode != 0) return "pdftoppm: " + ppm.Errors;
  const std::vector<std::string> pngs = Arquivos(pasta.Path(), ".png");
  if (pngs.empty()) return "sem página";
  return fake::RunTool("zbarimg -q --raw -Sdisable -Sqrcode.enable " + fake::ShellQuote(pngs[0])).Output;
}

class Confirmacao : public ::testing::Test {
protected:
  void SetUp() override { PreparaLoja(caixa); }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  std::string Campo(const std::string& sql) { return caixa.Valor(sql).AsString(); }
  // The recovery rows and the temporary payment rows are gone.
  void SemResiduos() {
    EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
    EXPECT_EQ(Conta("select count(*) from cupom_item_temp"), 0);
    EXPECT_EQ(Conta("select count(*) from cupom_forma where cod_cupom = 'temp'"), 0);
    EXPECT_EQ(Campo("select pdv_aberto from parametros"), "NAO");
  }
  TCaixa caixa;
};

TEST_F(Confirmacao, ReciboNaoFiscalEmDinheiroComTroco) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 20);
  EXPECT_FALSE(bVenda);
  EXPECT_EQ(Mensagem(v), "Pago: R$ 20,00            Troco: R$ 5,00");
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Campo("select numero from cupom"), "000123");
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 15);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_pago from cupom").AsFloat(), 20);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_troco from cupom").AsFloat(), 5);
  EXPECT_EQ(Conta("select offline from cupom"), 2);
  EXPECT_EQ(Conta("select nfce_num from cupom"), 0);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "N");
  const std::string arquivo = caixa.Pasta + "Comprovantes/CP000123.xml";
  EXPECT_EQ(Campo("select chave_nfce from cupom"), arquivo);
  EXPECT_EQ(Conta("select cod_cliente from cupom"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_item"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_forma"), 1);
  EXPECT_EQ(Campo("select forma from cupom_forma"), "DINHEIRO");
  EXPECT_EQ(Conta("select forma_tipo from cupom_forma"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_consumidor"), 1);
  SemResiduos();
  // The receipt's XML: the sale's number, normal emission, no signature.
  const std::string xml = Texto(arquivo);
  EXPECT_NE(xml.find("<nNF>123</nNF>"), std::string::npos);
  EXPECT_NE(xml.find("<tpEmis>1</tpEmis>"), std::string::npos);
  EXPECT_NE(xml.find("<xJust>Impressao de Comprovante de Venda</xJust>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Signature"), std::string::npos);
  EXPECT_NE(xml.find("<vTroco>5.00</vTroco>"), std::string::npos) << xml;
  // Its PDF, and the rest of the non-fiscal receipt on its printer.
  EXPECT_EQ(Arquivos(caixa.Pasta + "PDF", ".pdf").size(), 1u);
  const std::string impresso = Texto(caixa.PortaImpressora());
  EXPECT_NE(impresso.find("DINHEIRO"), std::string::npos);
  // The next sale takes the next number.
  Registra(v, {"6"});
  EXPECT_EQ(sNumero_Cupom, "000124");
}

class ConfirmacaoNFCe : public Confirmacao {
protected:
  ConfirmacaoNFCe() : sefaz(nfeteste::CPastaSchemas) {}
  void SetUp() override {
    Confirmacao::SetUp();
    PreparaNFCe(caixa, sefaz);
  }
  // The file of an authorised NFC-e in the transmitted folder of this month.
  std::string Transmitida(const std::string& chave) {
    return PastaNFCe(caixa) + "Transmitidas/" + FormatDateTime("yyyymm", Now()) + "/" + chave + "-nfe.xml";
  }
  fake::SefazNFe sefaz;
};

TEST_F(ConfirmacaoNFCe, DinheiroAutorizadaComQRCodeNoPDF) {
  TfrmVenda& v = Inicia();
  EXPECT_EQ(v.lbModo->text().toStdString(), "SEFAZ ONLINE");
  Registra(v, {"6"});
  Paga(v, 0, 20);
  ASSERT_FALSE(bVenda) << Mensagem(v);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select nfce_num from cupom"), 41);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 42);
  EXPECT_EQ(Conta("select offline from cupom"), 0);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_troco from cupom").AsFloat(), 5);
  const std::string chave = Campo("select chave_nfce from cupom");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_FALSE(Campo("select nfce_protocolo from cupom").empty());
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_EQ(Conta("select count(*) from cupom_item"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_forma"), 1);
  SemResiduos();
  const std::string xml = Texto(Transmitida(chave));
  EXPECT_NE(xml.find("<nProt>"), std::string::npos);
  EXPECT_NE(xml.find("<vTroco>5.00</vTroco>"), std::string::npos);
  // The printed receipt's QR code is the document's.
  const std::vector<std::string> pdfs = Arquivos(caixa.Pasta + "PDF", ".pdf");
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string qr = QRCodeDoPDF(pdfs[0]);
  EXPECT_NE(qr.find(chave), std::string::npos) << qr;
  EXPECT_NE(qr.find("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"), std::string::npos) << qr;
}

}  // namespace
