// Sales confirmed end to end as a cashier confirms them, against the fakes
// of the outside world: the tax authority (NFC-e authorised and in
// contingency, sent later by the NFC-e manager), the SAT library, the PayGo
// Web library; the records, the document files and the printed PDF checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "Caixa.h"
#include "DiscoCheio.h"
#include "Documentos.h"
#include "Retaguarda.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/ImportacaoWeb.h"
#include "app/IntegracaoTEF.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "sale/GradeVenda.h"
#include "sale/PassosDaVenda.h"
#include "sale/notasconsumidor.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/PGWebFalsa.h"
#include "testing/CupsServer.h"
#include "testing/SmtpServer.h"
#include "platform/IniFiles.h"
#include "testing/SefazNFe.h"
#include "sat/VexoSAT.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"
#include "tef/VexoTEFPayGoComum.h"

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
  void SetUp() override {
    PreparaLoja(caixa);
    ObservadorPassos = [this](const std::string& passo) { passos.push_back(passo); };
  }
  void TearDown() override { ObservadorPassos = nullptr; }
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
  std::vector<std::string> passos;
};

// The agreement limit reached to the cent: the open instalments and the
// sale sum, in cents, to the limit itself, and the sale is within it.
TEST_F(Confirmacao, ConvenioQueAtingeOLimiteExatoPassa) {
  TRetaguardaVenda retaguarda(caixa, false);
  if (!retaguarda.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  caixa.Executa("insert into formas (codigo, forma_pgto, tipo) values ('4', 'CONVENIO', 9)");
  caixa.Executa("update cliente set limite = 60.91 where codigo = 1");
  caixa.Produto("39", "BALA", "1039", "UN", 0.01, {{"NCM", "17049020"}, {"ALIQNACIONAL", 18.0}});
  TfrmVenda& v = Inicia();
  retaguarda.Cria();
  // 20,30 + 40,60 open: 60,90, which two doubles make 60,900000000000006;
  // with the sale's 0,01 they pass 60,91.
  for (const auto& [codigo, valor] : std::vector<std::pair<std::string, double>>{{"0000001/01", 20.30}, {"0000001/02", 40.60}})
    retaguarda.Executa("insert into c000049 (codigo, codcliente, valor_atual, situacao) values (:c, '000001', :v, 1)",
                       {{"c", codigo}, {"v", valor}});
  Registra(v, {"39"});
  v.Venda.Cliente.Codigo = "1";
  v.Venda.Cliente.Nome = "JOANA";
  const int convenio = v.cb_forma1->findText("CONVENIO");
  ASSERT_GE(convenio, 0);
  Paga(v, convenio, 0.01);
  for (const std::string& d : caixa.Dialogos) EXPECT_EQ(d.find("atingiu o limite"), std::string::npos) << d;
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
}

TEST_F(Confirmacao, ReciboNaoFiscalEmDinheiroComTroco) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  // The sale screen says which document the till gives.
  EXPECT_NE(v.grid_topo->item(2, 0)->text().toStdString().find("CUPOM NÃO FISCAL"), std::string::npos);
  Paga(v, 0, 20);
  EXPECT_FALSE(v.Venda.Aberta);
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
  // Its PDF, named as its XML, and the rest of the non-fiscal receipt on its
  // printer.
  EXPECT_EQ(Arquivos(caixa.Pasta + "PDF", ".pdf"), std::vector<std::string>{caixa.Pasta + "PDF/CP000123.pdf"});
  const std::string impresso = Texto(caixa.PortaImpressora());
  EXPECT_NE(impresso.find("DINHEIRO"), std::string::npos);
  // The next sale takes the next number.
  Registra(v, {"6"});
  EXPECT_EQ(v.Venda.Numero, "000124");
}

// The customer's CPF, which the document carries, is the sale record's
// consumer document too.
TEST_F(Confirmacao, CPFDoClienteNoDocumentoENoRegistroDaVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  v.Venda.Cliente.CPF = "529.982.247-25";
  Paga(v, 0, 15);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_NE(Texto(caixa.Pasta + "Comprovantes/CP000123.xml").find("<CPF>52998224725</CPF>"), std::string::npos);
  EXPECT_EQ(Campo("select cpf_consumidor from cupom"), "529.982.247-25");
}

// The vehicle the plate dialog returns is the sale customer's; the dialog
// cancelled leaves the vehicle given before.
TEST_F(Confirmacao, PlacaInformadaFicaComOCliente) {
  caixa.Parametro("PERGUNTA_PLACA", 0);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  std::optional<TVeiculo> veiculo = TVeiculo{"ABC1D23", "120500", "JOSE"};
  Ganchos.Placa = [&] { return veiculo; };
  struct TDesliga {
    ~TDesliga() { Ganchos.Placa = nullptr; }
  } desliga;
  caixa.RespostasDialogo = {true};
  v.FecharCupom1Click();
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_TRUE(v.Venda.PlacaNoDocumento);
  EXPECT_EQ(v.Venda.Cliente.Placa, "ABC1D23");
  EXPECT_EQ(v.Venda.Cliente.Km, "120500");
  EXPECT_EQ(v.Venda.Cliente.Motorista, "JOSE");

  v.bt_cancelar_fechamentoClick();
  ASSERT_FALSE(v.pn_fechamento->isVisible());
  veiculo.reset();
  caixa.RespostasDialogo = {true};
  v.FecharCupom1Click();
  EXPECT_FALSE(v.Venda.PlacaNoDocumento);
  EXPECT_EQ(v.Venda.Cliente.Placa, "ABC1D23");
}

// A customer identified during the sale (Ctrl+I) comes back with the sale
// when the till starts again, and is recorded with it.
TEST_F(Confirmacao, ClienteIdentificadoVoltaComAVendaRecuperada) {
  caixa.Executa("insert into cliente (codigo, nome, cpf, endereco, bairro, cidade, uf) values (2, 'JOANA D''ARC', "
                "'529.982.247-25', 'RUA A, 1', 'CENTRO', 'SAO PAULO', 'SP')");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Ganchos.LocalizaCliente = [] { return ClientePorCodigo(frmmodulo->Conexao_pdv, 2); };
  v.CaixaIndisponvel1Click();
  Ganchos.LocalizaCliente = nullptr;
  EXPECT_EQ(v.lblconsumidor->text().toStdString(), "Consumidor: JOANA D'ARC");
  caixa.Encerra();

  caixa.Respostas = {TRespostaMensagem::rmSim};
  TfrmVenda& w = Inicia();
  ASSERT_TRUE(w.Venda.Aberta);
  EXPECT_EQ(w.Venda.Cliente.Nome, "JOANA D'ARC");
  EXPECT_EQ(w.lblconsumidor->text().toStdString(), "Consumidor: JOANA D'ARC");
  Paga(w, 0, 15);
  ASSERT_FALSE(w.Venda.Aberta) << Mensagem(w);
  EXPECT_EQ(Campo("select cod_cliente from cupom"), "2");
  EXPECT_EQ(Campo("select cpf_consumidor from cupom"), "529.982.247-25");
  EXPECT_NE(Texto(caixa.Pasta + "Comprovantes/CP000123.xml").find("<CPF>52998224725</CPF>"), std::string::npos);
}

// A till that asks for the seller (IDENTIFICA_VENDEDOR 0): the cashier
// picks BIA (7) as the sale opens, and the till stops with the sale open.
// The shop stops asking (1) before the next start: the sale taken back is
// still BIA's, shown as the live sale was (its seller, the live grid's
// header), printed on its receipt's footer and recorded as hers.
TEST_F(Confirmacao, VendedorEscolhidoVoltaComAVendaRecuperada) {
  caixa.Parametro("IDENTIFICA_VENDEDOR", 0);
  TfrmVenda& v = Inicia();
  Ganchos.Vendedor = [](int& codigo, std::string& nome) {
    codigo = 7;
    nome = "BIA";
    return true;
  };
  Registra(v, {"6"});
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(v.lbvendedor->text().toStdString(), "Vendedor: BIA");
  const std::string cabecalho = v.grid_topo->item(3, 0)->text().toStdString();
  caixa.Encerra();
  caixa.Parametro("IDENTIFICA_VENDEDOR", 1);

  caixa.Respostas = {TRespostaMensagem::rmSim};
  TfrmVenda& w = Inicia();
  ASSERT_TRUE(w.Venda.Aberta);
  EXPECT_EQ(w.lbvendedor->text().toStdString(), "Vendedor: BIA");
  EXPECT_EQ(w.grid_topo->item(3, 0)->text().toStdString(), cabecalho);
  Paga(w, 0, 15);
  ASSERT_FALSE(w.Venda.Aberta) << Mensagem(w);
  EXPECT_EQ(Conta("select cod_vendedor from cupom"), 7);
  EXPECT_NE(Texto(caixa.PortaImpressora()).find("Vendedor 007 - BIA"), std::string::npos)
      << Texto(caixa.PortaImpressora());
}

// A weighed quantity is printed on the receipt as the document keeps it,
// with three decimals.
TEST_F(Confirmacao, QuantidadePesadaComTresCasasNoComprovante) {
  TfrmVenda& v = Inicia();
  Registra(v, {"0,755X2000003"});
  ASSERT_EQ(frmVenda->Venda.rTotal_Venda, Currency(4.51));
  Paga(v, 0, 5);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  const std::vector<std::string> pdfs = Arquivos(caixa.Pasta + "PDF", ".pdf");
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string texto = fake::RunTool("pdftotext -layout " + fake::ShellQuote(pdfs[0]) + " -").Output;
  EXPECT_NE(texto.find("0,755 KG x 5,98"), std::string::npos) << texto;
}

// Weighed quantities as sold on the sale's grid and on a reprint made after
// a sale of whole units: never rounded to the money's two places.
TEST_F(Confirmacao, QuantidadePesadaComoVendidaNaGradeENaReimpressao) {
  TfrmVenda& v = Inicia();
  Registra(v, {"0,437X2000003", "1,235X2000003"});
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 2);
  EXPECT_NE(v.Venda.Itens[0].Texto.find(" 0,437"), std::string::npos) << v.Venda.Itens[0].Texto;
  EXPECT_NE(v.Venda.Itens[1].Texto.find(" 1,235"), std::string::npos) << v.Venda.Itens[1].Texto;
  Paga(v, 0, 10);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_TRUE(v.reimprime_cupom_fechado("000123"));
  const std::string texto = TextoDoPDF(caixa.Pasta + "PDF/Reimpressao-000123.pdf");
  EXPECT_NE(texto.find("0,437 KG"), std::string::npos) << texto;
  EXPECT_NE(texto.find("1,235 KG"), std::string::npos) << texto;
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
  EXPECT_NE(v.grid_topo->item(2, 0)->text().toStdString().find(">             CUPOM FISCAL<"), std::string::npos);
  Paga(v, 0, 20);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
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

// A till whose printer is a file gets the NFC-e receipt as a PDF in the
// till's PDF folder, as its other printouts, instead of a failed print; the
// cashier is told where once the sale is recorded, not before.
TEST_F(ConfirmacaoNFCe, PortaDeArquivoGanhaOCupomEmPDF) {
  caixa.Parametro("DANFE_COPIAS", 1);
  caixa.Parametro("NFCE_GERAR_PDF", 1);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  int64_t vendasNoAviso = -1;
  caixa.AoAviso = [&](const std::string& texto) {
    if (texto.find("gravado em PDF") != std::string::npos) vendasNoAviso = Conta("select count(*) from cupom");
  };
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_FALSE(caixa.Mostrou("não foi impresso"));
  const std::string pdf = caixa.Pasta + "PDF/NFCe-41.pdf";
  EXPECT_EQ(Arquivos(caixa.Pasta + "PDF", ".pdf"), std::vector<std::string>{pdf});
  EXPECT_TRUE(caixa.Mostrou("Documento \"NFC-e 41\" gravado em PDF:\n" + pdf));
  EXPECT_EQ(vendasNoAviso, 1);
  EXPECT_NE(QRCodeDoPDF(pdf).find(Campo("select chave_nfce from cupom")), std::string::npos);
}

TEST_F(ConfirmacaoNFCe, SefazForaDoArEmiteEmContingenciaQueOGerenciadorEnviaDepois) {
  sefaz.SetStatus(108);
  TfrmVenda& v = Inicia();
  EXPECT_EQ(v.lbModo->text().toStdString(), "SEFAZ OFFLINE");
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(v.lbModo->text().toStdString(), "MODO CONTINGENCIA");
  EXPECT_NE(v.lbModo->styleSheet().toStdString().find("red"), std::string::npos);
  EXPECT_GT(frmmodulo->JanelaContingencia->Ate, Now());
  EXPECT_EQ(frmmodulo->JanelaContingencia->Minutos, 10);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select offline from cupom"), 1);
  EXPECT_EQ(Conta("select nfce_num from cupom"), 41);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 42);
  EXPECT_TRUE(Campo("select nfce_protocolo from cupom").empty());
  const std::string chave = Campo("select chave_nfce from cupom");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(chave.substr(34, 1), "9");  // the emission type of the key
  const std::string arquivo = Campo("select chave_nfce_off from cupom");
  EXPECT_EQ(arquivo.rfind(PastaNFCe(caixa) + "Contingencias/", 0), 0u) << arquivo;
  EXPECT_TRUE(EndsStr(chave + "-nfe.xml", arquivo)) << arquivo;
  EXPECT_NE(Texto(arquivo).find("<tpEmis>9</tpEmis>"), std::string::npos);
  EXPECT_EQ(sefaz.DocumentStatus(chave), 0);
  SemResiduos();
  // Leaving the sale screen warns of the document not sent.
  std::string alerta;
  Ganchos.AlertaContingencia = [&](const std::string& texto) { alerta = texto; };
  v.close();
  EXPECT_EQ(alerta, "Atenção! 1 notas estão em contingencia e sem enviar!");

  // The authority is back: the manager sends it.
  sefaz.SetStatus(107);
  TfrmNotasconsumidor notas(frmmodulo->CaixaDaVenda());
  notas.FormShow();
  notas.Combo->setCurrentIndex(2);
  notas.btnOKClick();
  ASSERT_EQ(notas.Linhas().size(), 1u);
  EXPECT_EQ(TfrmNotasconsumidor::CorDaLinha(notas.Linhas()[0]), QColor(226, 151, 82));
  notas.DBGrid1->selectRow(0);
  notas.btnEnviaOFFClick();
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_EQ(Conta("select offline from cupom"), 3);
  EXPECT_FALSE(Campo("select nfce_protocolo from cupom").empty());
  EXPECT_TRUE(caixa.Mostrou("1 NFC-e enviadas.")) << (caixa.Dialogos.empty() ? "" : caixa.Dialogos.back());
  EXPECT_NE(Texto(caixa.Pasta + "logNotasOffline.txt").find("Nota Fiscal: OK"), std::string::npos);
  // Listed as sent later, drawn as authorised.
  notas.Combo->setCurrentIndex(3);
  notas.btnOKClick();
  ASSERT_EQ(notas.Linhas().size(), 1u);
  EXPECT_EQ(TfrmNotasconsumidor::CorDaLinha(notas.Linhas()[0]), QColor(187, 255, 187));
  // "Enviar" on it again sends nothing and says why.
  const size_t pedidos = sefaz.Server().Journal().size();
  caixa.Dialogos.clear();
  notas.DBGrid1->selectRow(0);
  notas.btnEnviaOFFClick();
  EXPECT_EQ(sefaz.Server().Journal().size(), pedidos);
  ASSERT_EQ(caixa.Dialogos.size(), 1u);
  EXPECT_EQ(caixa.Dialogos[0], "A NFC-e 41 já está autorizada (protocolo " + Campo("select nfce_protocolo from cupom") +
                                   "): não há o que enviar.");
  EXPECT_EQ(Conta("select offline from cupom"), 3);
}

// The NFC-e manager, opened from the sale screen, sends the last
// contingency NFC-e: the label says the normal mode again and the next sale
// is authorised at once. Opened without sending, it changes nothing.
TEST_F(ConfirmacaoNFCe, GerenciadorQueEnviaAUltimaContingenciaVoltaAoModoNormal) {
  sefaz.SetStatus(108);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(v.lbModo->text().toStdString(), "MODO CONTINGENCIA");
  // The log says the sale went to contingency, and why.
  EXPECT_NE(Texto(caixa.Pasta + "logPDV.txt").find(": NFC-e 41 emitida em contingência: SEFAZ fora de operação"),
            std::string::npos)
      << Texto(caixa.Pasta + "logPDV.txt");
  sefaz.SetStatus(107);
  bool envia = false;
  caixa.Formulario = [&](QDialog& form) {
    auto* notas = dynamic_cast<TfrmNotasconsumidor*>(&form);
    if (!notas) return;
    notas->FormShow();
    notas->Combo->setCurrentIndex(2);
    notas->btnOKClick();
    ASSERT_EQ(notas->Linhas().size(), 1u);
    notas->DBGrid1->selectRow(0);
    if (envia) notas->btnEnviaOFFClick();
    form.reject();
  };
  v.N4Click();
  EXPECT_EQ(v.lbModo->text().toStdString(), "MODO CONTINGENCIA");
  EXPECT_TRUE(frmmodulo->JanelaContingencia->Forcada);
  envia = true;
  v.N4Click();
  EXPECT_EQ(Conta("select offline from cupom"), 3);
  EXPECT_EQ(v.lbModo->text().toStdString(), "SEFAZ ONLINE");
  EXPECT_FALSE(frmmodulo->JanelaContingencia->Forcada);
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select offline from cupom where nfce_num = 42"), 0);
  EXPECT_EQ(v.lbModo->text().toStdString(), "SEFAZ ONLINE");
}

// The authority refuses the status query with an HTTP error: the operator
// reads its status and the fault's text, and the sale goes to contingency.
TEST_F(ConfirmacaoNFCe, RecusaHTTPDaSefazMostradaNaTela) {
  const fake::HttpResponse falha = fake::HttpResponse::Text(
      500, "application/soap+xml; charset=utf-8",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
      "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text "
      "xml:lang=\"pt\">Servico em manutencao</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>");
  for (int i = 0; i < 2; ++i)
    sefaz.Server().Queue("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4", fake::SefazAnswer::Reply(falha));
  TfrmVenda& v = Inicia();
  EXPECT_EQ(v.lbModo->text().toStdString(), "SEFAZ OFFLINE");
  const std::string aviso = "A SEFAZ recusou a consulta do status do serviço (HTTP 500: Servico em manutencao).";
  EXPECT_TRUE(caixa.Mostrou(aviso));
  caixa.Dialogos.clear();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_TRUE(caixa.Mostrou(aviso));
  EXPECT_EQ(Conta("select offline from cupom"), 1);
  EXPECT_EQ(v.lbModo->text().toStdString(), "MODO CONTINGENCIA");
  // The log says the sale went to contingency, and why: the refusal.
  const std::string log = Texto(caixa.Pasta + "logPDV.txt");
  const size_t linha = log.find("NFC-e 41 emitida em contingência: ");
  ASSERT_NE(linha, std::string::npos) << log;
  // Its entry, up to the next one's time.
  EXPECT_NE(log.substr(linha, log.find("\n[", linha) - linha).find("Servico em manutencao"), std::string::npos) << log;
}

TEST_F(ConfirmacaoNFCe, CartaoDeDebitoPeloTEFConfirmadoDepoisDoDocumento) {
  PreparaTEF(caixa);
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  falsa.Cenario("transacao\nresultado|aprovada\n");
  caixa.Inicia();
  LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  Paga(v, 2, 15);  // CARTAO DEBITO
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  // The closing's steps on paper come between the document printed and the
  // records.
  const std::string papel = PASSO_NO_PAPEL;
  EXPECT_EQ(passos, (std::vector<std::string>{PASSO_VENDA_ABERTA, PASSO_CARTOES_APROVADOS, PASSO_DOCUMENTO_ENVIADO,
                                              PASSO_DOCUMENTO_EMITIDO, PASSO_DOCUMENTO_IMPRESSO, papel + "TOTALIZADO",
                                              papel + "PAGO1", papel + "FINALIZADO", PASSO_REGISTROS_GRAVADOS,
                                              PASSO_CARTOES_CONFIRMADOS}));
  const std::string chave = Campo("select chave_nfce from cupom");
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_NE(Texto(PastaNFCe(caixa) + "Transmitidas/" + FormatDateTime("yyyymm", Now()) + "/" + chave + "-nfe.xml")
                .find("<tPag>04</tPag>"),
            std::string::npos);
  EXPECT_EQ(Campo("select forma from cupom_forma"), "CARTAO DEBITO");
  EXPECT_EQ(Conta("select forma_tipo from cupom_forma"), 3);
  // One transaction, of debit, approved and confirmed.
  EXPECT_EQ(falsa.Chamadas("PW_iAddParam|41|02").size(), 1u);
  ASSERT_EQ(falsa.Chamadas("Resultado|aprovada|").size(), 1u);
  const auto confirmacoes = falsa.Chamadas("PW_iConfirmation|");
  ASSERT_EQ(confirmacoes.size(), 1u);
  EXPECT_EQ(fake::PGWebFalsa::Campos(confirmacoes[0])[1], std::to_string(PWCNF_CNF_AUTO));
  EXPECT_TRUE(falsa.Pendentes().empty());
  SemResiduos();
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
}

// The till's disk fills up once a card sale's records are written: the
// card is confirmed once all the same, and the screen is free for the next
// sale; nothing is left for the next start to undo.
TEST_F(ConfirmacaoNFCe, DiscoCheioComOsRegistrosGravadosConfirmaOCartaoUmaVez) {
  DiscoCheio::Prepara();
  PreparaTEF(caixa);
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  falsa.Cenario("transacao\nresultado|aprovada\n");
  caixa.Inicia();
  LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  ObservadorPassos = [this](const std::string& passo) {
    passos.push_back(passo);
    if (passo != PASSO_REGISTROS_GRAVADOS) return;
    DiscoCheio::Enche(true);
    // Nor can the card's summary be written.
    ForceDirectories(caixa.Pasta + "tempComprovanteTEF.txt");
  };
  Paga(v, 2, 15);  // CARTAO DEBITO
  ObservadorPassos = nullptr;
  DiscoCheio::Enche(false);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(passos.back(), PASSO_CARTOES_CONFIRMADOS);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  const auto confirmacoes = falsa.Chamadas("PW_iConfirmation|");
  ASSERT_EQ(confirmacoes.size(), 1u);
  EXPECT_EQ(fake::PGWebFalsa::Campos(confirmacoes[0])[1], std::to_string(PWCNF_CNF_AUTO));
  EXPECT_TRUE(falsa.Pendentes().empty());
  ASSERT_TRUE(VendaDoCartao());
  EXPECT_FALSE(PagamentosCartaoPendentes());
  for (const TMensagem& m : caixa.Mensagens) EXPECT_EQ(LowerCase(m.Texto).find("sqlite"), std::string::npos) << m.Texto;
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
}

class ConfirmacaoSAT : public Confirmacao {
protected:
  void SetUp() override {
    Confirmacao::SetUp();
    PreparaSAT(caixa);
  }
  void TearDown() override {
    frmmodulo->VexoSAT->SetInicializado(false);
    Confirmacao::TearDown();
  }
};

TEST_F(ConfirmacaoSAT, SATQueRecusaNaoRegistraAVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  ConfiguraEmuladorSAT("modo", "rejeitar");
  Paga(v, 0, 15);
  Processa();
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select doc_etapa from cupom_temp"), 0);
  EXPECT_TRUE(caixa.Mostrou("Rejeição: CNPJ da Software House difere do vinculado."));
  ConfiguraEmuladorSAT("modo", "normal");
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Chamadas(DiarioEmuladorSAT(), "EnviarDadosVenda"), 2);
}

// One sale, one CF-e: an answer of 06000 that cannot be read, or a failure
// once the SAT answered, is settled by the answer of the sale's session; the
// card is confirmed with that CF-e and nothing is sent to the SAT again.
TEST_F(ConfirmacaoSAT, CFeEmitidoComRespostaIlegivelOuFalhaDepoisEConcluidoComASessao) {
  PreparaTEF(caixa);
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");
  caixa.Inicia();
  LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  const struct {
    const char* Caso;
    const char* Modo;
    bool FalhaDepoisDaResposta;
  } casos[] = {{"resposta 06000 corrompida", "resposta-corrompida", false},
               {"exceção depois do 06000", "normal", true}};
  int vendas = 0;
  for (const auto& c : casos) {
    ConfiguraEmuladorSAT("modo", c.Modo);
    bool falhou = false;
    ObservadorPassos = [&](const std::string& passo) {
      if (passo == PASSO_DOCUMENTO_ENVIADO && c.FalhaDepoisDaResposta && !falhou) {
        falhou = true;
        throw std::runtime_error("falha depois da resposta do SAT");
      }
    };
    Registra(v, {"6"});
    Paga(v, 2, 15);  // CARTAO DEBITO
    ObservadorPassos = nullptr;
    ++vendas;
    ASSERT_FALSE(v.Venda.Aberta) << c.Caso << ": " << Mensagem(v);
    const std::string diario = DiarioEmuladorSAT();
    EXPECT_EQ(Chamadas(diario, "EnviarDadosVenda"), vendas) << c.Caso << "\n" << diario;
    EXPECT_EQ(Chamadas(diario, "ConsultarNumeroSessao"), vendas) << c.Caso << "\n" << diario;
    ASSERT_EQ(Conta("select count(*) from cupom"), vendas) << c.Caso;
    const std::string arquivo = Campo("select chave_nfce from cupom where nfce_num = (select max(nfce_num) from cupom)");
    EXPECT_TRUE(FileExists(arquivo)) << c.Caso << ": " << arquivo;
    EXPECT_EQ(Conta("select count(*) from cupom where offline = 0 and cancelado = 0"), vendas) << c.Caso;
    SemResiduos();
  }
  // Each card confirmed once, none undone.
  const auto confirmacoes = falsa.Chamadas("PW_iConfirmation|");
  ASSERT_EQ(confirmacoes.size(), 2u);
  for (const std::string& confirmacao : confirmacoes)
    EXPECT_EQ(fake::PGWebFalsa::Campos(confirmacao)[1], std::to_string(PWCNF_CNF_AUTO));
  EXPECT_TRUE(falsa.Pendentes().empty());
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
}

// A failure once the CF-e is noted with the sale neither resets the sale
// nor undoes its card: the next CONFIRMAR finishes it with that CF-e.
TEST_F(ConfirmacaoSAT, FalhaDepoisDoCFeEmitidoNaoDesfazAVenda) {
  PreparaTEF(caixa);
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");
  caixa.Inicia();
  LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  bool falhou = false;
  ObservadorPassos = [&](const std::string& passo) {
    if (passo == PASSO_DOCUMENTO_EMITIDO && !falhou) {
      falhou = true;
      throw std::runtime_error("falha depois do CF-e");
    }
  };
  Registra(v, {"6"});
  Paga(v, 2, 15);  // CARTAO DEBITO
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_TRUE(caixa.Mostrou("falha depois do CF-e"));
  EXPECT_EQ(Conta("select doc_etapa from cupom_temp"), 2);
  EXPECT_TRUE(falsa.Chamadas("PW_iConfirmation|").empty());
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Chamadas(DiarioEmuladorSAT(), "EnviarDadosVenda"), 1);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  const auto confirmacoes = falsa.Chamadas("PW_iConfirmation|");
  ASSERT_EQ(confirmacoes.size(), 1u);
  EXPECT_EQ(fake::PGWebFalsa::Campos(confirmacoes[0])[1], std::to_string(PWCNF_CNF_AUTO));
  EXPECT_EQ(falsa.Chamadas("Resultado|aprovada|").size(), 1u);
  SemResiduos();
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
}

// While the SAT does not say what became of a sale, no other sale is sent to
// it, the sale cannot be cancelled and its card stays; once it answers, the
// sale is finished with the CF-e of its session.
TEST_F(ConfirmacaoSAT, SemRespostaDoSATNenhumaOutraVendaEEnviada) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  ConfiguraEmuladorSAT("modo", "sessao-errada-sempre");
  Paga(v, 0, 15);
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select doc_etapa from cupom_temp"), 1);
  EXPECT_TRUE(caixa.Mostrou("O SAT não confirmou se emitiu o CF-e desta venda."));
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Chamadas(DiarioEmuladorSAT(), "EnviarDadosVenda"), 1);
  ConfiguraEmuladorSAT("modo", "normal");
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Chamadas(DiarioEmuladorSAT(), "EnviarDadosVenda"), 1);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_TRUE(FileExists(Campo("select chave_nfce from cupom")));
  SemResiduos();
}

TEST_F(ConfirmacaoSAT, DinheiroComCFeDoSAT) {
  TfrmVenda& v = Inicia();
  EXPECT_EQ(v.lbModo->text().toStdString(), "S@T ONLINE");
  Registra(v, {"6"});
  Paga(v, 0, 20);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select offline from cupom"), 0);
  EXPECT_GT(Conta("select nfce_num from cupom"), 0);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "N");
  const std::string arquivo = Campo("select chave_nfce from cupom");
  EXPECT_TRUE(FileExists(arquivo)) << arquivo;
  EXPECT_NE(Texto(arquivo).find("<CFe>"), std::string::npos);
  SemResiduos();
}

// The data module sets the SAT up for the sale data of layout 0.08: the
// request the device receives says so and carries the product's CEST.
TEST_F(ConfirmacaoSAT, OSATRecebeOLeiaute008ComOCEST) {
  caixa.Executa("update estoque set cest = '0300700' where codigo = '6'");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  // The request goes indented: from its call to the end of its CF-e.
  const std::string diario = DiarioEmuladorSAT();
  const size_t inicio = diario.rfind("EnviarDadosVenda|");
  ASSERT_NE(inicio, std::string::npos) << diario;
  const std::string pedido = diario.substr(inicio, diario.find("</CFe>", inicio) - inicio);
  EXPECT_NE(pedido.find("versaoDadosEnt=\"0.08\""), std::string::npos) << pedido;
  EXPECT_NE(pedido.find("<CEST>0300700</CEST>"), std::string::npos) << pedido;
  // The authorised CF-e the SAT gave back keeps both.
  const std::string cfe = Texto(Campo("select chave_nfce from cupom"));
  EXPECT_NE(cfe.find("versaoDadosEnt=\"0.08\""), std::string::npos) << cfe;
}

// ------------------------------------------------------------ failures and their sound outcomes

TEST_F(Confirmacao, OFlagTEFEDaVendaNaoDoResto) {
  PreparaTEF(caixa);
  caixa.Parametro("HAB_TEF", 1);
  caixa.Executa("insert into formas (codigo, forma_pgto, tipo) values ('4', 'TEF', 3)");
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  falsa.Cenario("transacao\nresultado|aprovada\n");
  caixa.Inicia();
  LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  ASSERT_FALSE(frmmodulo->Ajustes.TEF);
  Registra(v, {"6"});
  Paga(v, 3, 15);  // "TEF"
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(falsa.Chamadas("Resultado|aprovada|").size(), 1u);
  EXPECT_EQ(falsa.Chamadas("PW_iConfirmation|").size(), 1u);
  // The next sale's debit card is not taken through TEF.
  Registra(v, {"6"});
  Paga(v, 2, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_FALSE(frmmodulo->Ajustes.TEF);
  EXPECT_EQ(falsa.Chamadas("PW_iNewTransac|33").size(), 1u);  // 33: a sale
  EXPECT_EQ(Conta("select count(*) from cupom"), 2);
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
}

TEST_F(Confirmacao, ReciboQueNaoFoiGravadoNaoFicaComoEmitido) {
  caixa.Parametro("PASTA_XML_COMPROVANTES", "/proc/sem-permissao/comprovantes");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_forma where cod_cupom = 'temp'"), 0);
  EXPECT_EQ(Conta("select doc_etapa from cupom_temp"), 0);
  EXPECT_TRUE(v.bt_confirmar_fechamento->isEnabled());
  EXPECT_TRUE(caixa.Mostrou("comprovante")) << (caixa.Mensagens.empty() ? "" : QString::fromStdString(caixa.Mensagens.back().Texto).replace("\r", "|").toStdString());
  // Confirmed again once the folder can be written.
  caixa.Parametro("PASTA_XML_COMPROVANTES", caixa.Pasta + "Comprovantes");
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
}

TEST_F(Confirmacao, DocumentoQueFalhaDesfazOCartaoEONovoConfirmarCobraUmaVezSo) {
  PreparaTEF(caixa);
  caixa.Parametro("PASTA_XML_COMPROVANTES", "/proc/sem-permissao/comprovantes");
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");
  caixa.Inicia();
  LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  Paga(v, 2, 15);
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_FALSE(PagamentosCartaoPendentes());
  ASSERT_EQ(falsa.Chamadas("PW_iConfirmation|").size(), 1u);
  EXPECT_NE(fake::PGWebFalsa::Campos(falsa.Chamadas("PW_iConfirmation|")[0])[1], std::to_string(PWCNF_CNF_AUTO));
  caixa.Parametro("PASTA_XML_COMPROVANTES", caixa.Pasta + "Comprovantes");
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(falsa.Chamadas("Resultado|aprovada|").size(), 2u);
  const auto confirmacoes = falsa.Chamadas("PW_iConfirmation|");
  ASSERT_EQ(confirmacoes.size(), 2u);
  EXPECT_EQ(fake::PGWebFalsa::Campos(confirmacoes[1])[1], std::to_string(PWCNF_CNF_AUTO));
  EXPECT_TRUE(falsa.Pendentes().empty());
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
}

TEST_F(ConfirmacaoNFCe, NotaPorEmailComOXMLDaPastaDaData) {
  fake::SmtpServer smtp;
  for (const auto& [chave, valor] : std::vector<std::pair<std::string, std::string>>{
           {"Servidor", "127.0.0.1"}, {"Porta", std::to_string(smtp.Port())}, {"Seguranca", "Nenhuma"},
           {"Usuario", "caixa@loja.com.br"}})
    TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Email", chave, valor);
  caixa.Parametro("PERGUNTA_EMAIL", 0);
  caixa.RespostasDialogo = {true};
  TfrmVenda& v = Inicia();
  v.Venda.Cliente.Email = "cliente@exemplo.com.br";
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta);
  const std::string chave = Campo("select chave_nfce from cupom");
  const auto mensagens = smtp.Messages();
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_NE(mensagens[0].Data.find(chave + "-nfe.xml"), std::string::npos) << mensagens[0].Data;
  EXPECT_NE(mensagens[0].Data.find("NFCE: 000123"), std::string::npos);
  EXPECT_TRUE(v.Venda.Cliente.Email.empty());  // sent: the next sale asks again
}

// A CONFIRMAR refused, its cause on the message line.
struct TRecusaNaLinha {
  const char* Nome;
  const char* Produto;
  int Forma;
  double Valor;
  std::string Recusa;
  std::string Convite;  // what the line says once the cashier presses a key
};

void PrintTo(const TRecusaNaLinha& r, std::ostream* os) { *os << r.Nome; }

class RecusaAteATecla : public Confirmacao, public ::testing::WithParamInterface<TRecusaNaLinha> {};

// The refusal stays on the message line until the cashier's next key, not
// replaced meanwhile by CONFIRMAR's invitation to the Enter it refused; the
// sale stays open on the payment panel, nothing recorded. A document that
// cannot be built says why.
TEST_P(RecusaAteATecla, FicaNaLinhaAteATeclaDoCaixa) {
  const TRecusaNaLinha& caso = GetParam();
  caixa.Produto("14", "SEM ALIQUOTA", "", "UN", 5.0, {{"NCM", "22021000"}});
  caixa.Executa("update estoque set aliqnacional = null where codigo = '14'");
  TfrmVenda& v = Inicia();
  Registra(v, {caso.Produto});
  Paga(v, caso.Forma, caso.Valor);
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Mensagem(v), caso.Recusa);
  Processa();
  EXPECT_EQ(Mensagem(v), caso.Recusa);
  Tecla(v.bt_confirmar_fechamento, Qt::Key_Shift);
  EXPECT_EQ(Mensagem(v), caso.Convite);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RecusaAteATecla,
    ::testing::Values(TRecusaNaLinha{"TrocoSemDinheiro", "6", 2, 20, "Troco somente com formas em dinheiro",
                                     "Troco: R$ 5,00  - [ENTER] Confirmar"},
                      TRecusaNaLinha{"DocumentoNaoGerado", "14", 0, 5,
                                     "O DOCUMENTO DA VENDA NÃO FOI GERADO: Produto 14 sem alíquota nacional (ALIQNACIONAL)",
                                     "[ENTER] Confirma o fechamento..."}),
    [](const ::testing::TestParamInfo<TRecusaNaLinha>& i) { return std::string(i.param.Nome); });

// The receipt's printer is a queue the system does not have: the sale is
// recorded all the same, and the receipt's PDF written.
TEST_F(Confirmacao, ImpressoraQueFalhaNaoDesfazAVendaEmitida) {
  caixa.Parametro("DANFE_COPIAS", 1);
  caixa.Parametro("IMPRESSORA_TIPO", 0);
  caixa.Parametro("IMPRESSORA_PORTA", "FILA_QUE_NAO_EXISTE");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_TRUE(caixa.Mostrou("O documento da venda foi emitido, mas não foi impresso"));
  EXPECT_EQ(Arquivos(caixa.Pasta + "PDF", ".pdf").size(), 1u);
}

TEST_F(Confirmacao, NumeroJaUsadoPorOutraVendaGravaComONumeroSeguinte) {
  caixa.Executa("insert into cupom (codigo, numero, cancelado, cod_caixa) values (:codigo, '000123', 0, 1)",
                {{"codigo", std::string("000000000000000CX001001000000000123")}});
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  ASSERT_EQ(v.Venda.Numero, "000123");
  Paga(v, 0, 15);
  EXPECT_FALSE(v.Venda.Aberta);
  ASSERT_EQ(Conta("select count(*) from cupom"), 2);
  EXPECT_EQ(Conta("select count(*) from cupom where numero = '000123'"), 1);
  EXPECT_EQ(Campo("select numero from cupom where offline = 2"), "900124");
  EXPECT_EQ(Conta("select count(*) from cupom_item"), 1);
  SemResiduos();
}

// A sale whose receipt header cannot be printed does not open, and leaves
// its number to the next: the number is taken in the opening's own commit.
TEST_F(Confirmacao, VendaQueNaoAbreDeixaONumeroParaAProxima) {
  caixa.Parametro("IMPRESSORA_PORTA", "/sem/pasta/impressora.txt");
  TfrmVenda& v = Inicia();
  const std::string numero = Campo("select numero from sequencia");
  Registra(v, {"6"});
  ASSERT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
  EXPECT_EQ(Campo("select numero from sequencia"), numero);
  frmmodulo->Ajustes.Impressora.Porta = caixa.PortaImpressora();
  Registra(v, {"6"});
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(v.Venda.Numero, "000123");
  EXPECT_EQ(Campo("select numero from cupom_temp"), "000123");
}

TEST_F(Confirmacao, NotaDeEntregaQuandoEDelivery) {
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Entrega");
  caixa.Parametro("IMPRESSORA_TIPO", 0);
  caixa.Parametro("IMPRESSORA_PORTA", "Entrega");
  caixa.Parametro("PERGUNTA_DELIVERY", 0);
  caixa.Executa("update cliente set endereco = 'RUA DAS ACACIAS', end_num = '12', bairro = 'JARDIM', "
                "cidade = 'SAO PAULO', uf = 'SP' where codigo = 1");
  caixa.RespostasDialogo = {true};
  TfrmVenda& v = Inicia();
  v.Venda.Cliente.Codigo = "000001";
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta);
  EXPECT_TRUE(caixa.Mostrou("É Delivery?"));
  fake::TempDir pasta;
  fake::WriteBinaryFile(pasta.File("entrega.pdf"), cups.WaitForJob("Entrega").Bytes);
  const std::string texto = fake::RunTool("pdftotext " + fake::ShellQuote(pasta.File("entrega.pdf")) + " -").Output;
  EXPECT_NE(texto.find("ENTREGA"), std::string::npos) << texto;
  EXPECT_NE(texto.find("RUA DAS ACACIAS, 12"), std::string::npos) << texto;
}

TEST_F(Confirmacao, EmailRecusadoEsqueceOEnderecoDoCliente) {
  caixa.Parametro("PERGUNTA_EMAIL", 0);
  TfrmVenda& v = Inicia();
  v.Venda.Cliente.Email = "cliente@exemplo.com.br";
  Registra(v, {"6"});
  Paga(v, 0, 15);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_TRUE(caixa.Mostrou("Deseja Enviar por E-Mail?"));
  EXPECT_TRUE(v.Venda.Cliente.Email.empty());
}

// A customer's address serves only the sale it was given for. JOANA,
// identified from the register (Ctrl+I) with her address, buys in a sale
// that ends one way or another; the next sale, of nobody, accepts the
// e-mail offer: the cashier is asked for an address, and what is typed
// there gets the next sale's document. JOANA gets her own sale's document
// when it is sent, also once a restart finished it, and nothing else.
TEST_F(Confirmacao, EnderecoDoClienteServeSoASuaVenda) {
  fake::SmtpServer smtp;
  for (const auto& [chave, valor] : std::vector<std::pair<std::string, std::string>>{
           {"Servidor", "127.0.0.1"}, {"Porta", std::to_string(smtp.Port())}, {"Seguranca", "Nenhuma"}})
    TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Email", chave, valor);
  caixa.Parametro("PERGUNTA_EMAIL", 0);
  caixa.Executa("insert into cliente (codigo, nome, email) values (2, 'JOANA', 'joana@exemplo.com.br')");
  Ganchos.LocalizaCliente = [] { return ClientePorCodigo(frmmodulo->Conexao_pdv, 2); };
  struct TDesliga {
    ~TDesliga() { Ganchos.LocalizaCliente = nullptr; }
  } desliga;
  TfrmVenda* v = &Inicia();
  // The till stops with JOANA's sale open and starts again: "Sim" goes on
  // with it, "Não" gives it up as F4 does.
  auto reinicia = [&](TRespostaMensagem resposta) {
    caixa.Encerra();
    caixa.Respostas = {resposta};
    v = &Inicia();
  };
  const struct {
    const char* Nome;
    std::function<void()> Termina;
    bool Enviada;
  } casos[] = {
      {"enviada", [&] { caixa.RespostasDialogo = {true}; Paga(*v, 0, 15); }, true},
      {"recusada", [&] { caixa.RespostasDialogo = {false}; Paga(*v, 0, 15); }, false},
      {"cancelada", [&] { Tecla(v->ed_barra, Qt::Key_F4); }, false},
      {"desistida na volta do caixa", [&] { reinicia(TRespostaMensagem::rmNao); }, false},
      {"enviada depois da volta do caixa",
       [&] {
         reinicia(TRespostaMensagem::rmSim);
         caixa.RespostasDialogo = {true};
         Paga(*v, 0, 15);
       },
       true},
  };
  size_t enviados = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    Registra(*v, {"6"});
    v->CaixaIndisponvel1Click();
    ASSERT_EQ(v->Venda.Cliente.Nome, "JOANA");
    c.Termina();
    ASSERT_FALSE(v->Venda.Aberta) << Mensagem(*v);
    const std::string sua = Campo("select numero from cupom order by codigo desc");
    enviados += c.Enviada ? 1 : 0;
    ASSERT_EQ(smtp.Messages().size(), enviados);
    if (c.Enviada) {
      EXPECT_NE(smtp.Messages().back().Recipients.at(0).find("joana@exemplo.com.br"), std::string::npos);
      EXPECT_NE(smtp.Messages().back().Data.find("NFCE: " + sua), std::string::npos);
    }

    caixa.RespostasDialogo = {true};
    caixa.Entradas = {"outro@exemplo.com.br"};
    Registra(*v, {"6"});
    ASSERT_EQ(v->Venda.Cliente.Nome, "CONSUMIDOR FINAL");
    Paga(*v, 0, 15);
    ASSERT_FALSE(v->Venda.Aberta) << Mensagem(*v);
    EXPECT_TRUE(caixa.Entradas.empty());
    ++enviados;
    ASSERT_EQ(smtp.Messages().size(), enviados);
    EXPECT_NE(smtp.Messages().back().Recipients.at(0).find("outro@exemplo.com.br"), std::string::npos)
        << smtp.Messages().back().Recipients.at(0);
  }
}

// The e-mail asked for, with no mail server where the settings say: the
// cashier is told it was not sent, and why.
TEST_F(Confirmacao, EmailNaoEnviadoEAvisado) {
  int porta = 0;
  {
    fake::SmtpServer parado;  // its port, free again once it stops
    porta = parado.Port();
  }
  for (const auto& [chave, valor] : std::vector<std::pair<std::string, std::string>>{
           {"Servidor", "127.0.0.1"}, {"Porta", std::to_string(porta)}, {"Seguranca", "Nenhuma"}})
    TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Email", chave, valor);
  caixa.Parametro("PERGUNTA_EMAIL", 0);
  caixa.RespostasDialogo = {true};
  caixa.Entradas = {"cliente@exemplo.com.br"};
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(caixa.Avisos.size(), 1u);
  EXPECT_EQ(caixa.Avisos[0].find("O documento da venda 000123 não foi enviado por e-mail para cliente@exemplo.com.br:"),
            0u)
      << caixa.Avisos[0];
  EXPECT_NE(LeArquivoTexto(caixa.Pasta + "logPDV.txt").find("FEMAIL - Erro ao enviar a mensagem"), std::string::npos);
}

TEST_F(ConfirmacaoNFCe, FechamentoQueFalhaDepoisDaNotaNaoEmiteOutraAoConfirmarDeNovo) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  // The receipt printer's port breaks after the items were printed.
  const std::string porta = frmmodulo->Ajustes.Impressora.Porta;
  frmmodulo->Ajustes.Impressora.Porta = caixa.Pasta;
  Paga(v, 0, 15);
  EXPECT_TRUE(v.Venda.Aberta);
  // The closing stopped at its first step, the printer's answer told.
  EXPECT_EQ(Mensagem(v), "Erro de E/S: não foi possível abrir a porta " + caixa.Pasta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select doc_etapa from cupom_temp"), 3);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 42);
  frmmodulo->Ajustes.Impressora.Porta = porta;
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select nfce_num from cupom"), 41);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 42);
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 1);
  SemResiduos();
}

TEST_F(ConfirmacaoNFCe, JanelaDeContingenciaDispensaAConsultaDoStatus) {
  auto consultas = [this] {
    int n = 0;
    for (const fake::SefazRequest& pedido : sefaz.Server().Journal())
      n += pedido.Namespace == "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
    return n;
  };
  sefaz.SetStatus(108);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta);
  const int antes = consultas();
  sefaz.SetStatus(107);
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(consultas(), antes);
  EXPECT_EQ(Conta("select count(*) from cupom where offline = 1"), 2);
  EXPECT_EQ(Conta("select max(nfce_num) from cupom"), 42);
  // Once the window is over the status is asked again.
  frmmodulo->JanelaContingencia->Ate = Now() - 1.0 / 1440;
  Registra(v, {"6"});
  Paga(v, 0, 15);
  EXPECT_EQ(consultas(), antes + 1);
  EXPECT_EQ(Conta("select offline from cupom where nfce_num = 43"), 0);
  EXPECT_EQ(frmmodulo->JanelaContingencia->Minutos, 5);
  // The mode label follows the last document.
  EXPECT_EQ(v.lbModo->text().toStdString(), "SEFAZ ONLINE");
}

// The authority answers "in operation" but its authorisation service
// cannot be reached: the send that cannot connect issues the NFC-e in
// contingency at once, as a failed status query does, with no error for
// the cashier to get past.
TEST_F(ConfirmacaoNFCe, EnvioSemConexaoEmiteEmContingencia) {
  const std::string endereco = sefaz.Server().Url("/ws/NFeAutorizacao4");
  std::string tabela = Texto(caixa.Pasta + "cfg/servicos.ini");
  for (size_t p = tabela.find(endereco); p != std::string::npos; p = tabela.find(endereco))
    tabela.replace(p, endereco.size(), "https://127.0.0.1:1/ws/NFeAutorizacao4");
  fake::WriteBinaryFile(caixa.Pasta + "cfg/servicos.ini", tabela);
  TfrmVenda& v = Inicia();
  EXPECT_EQ(v.lbModo->text().toStdString(), "SEFAZ ONLINE");
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select offline from cupom where nfce_num = 41"), 1);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 42);
  EXPECT_FALSE(caixa.Mostrou("Essa Ação gerou erros!"));
  EXPECT_EQ(v.lbModo->text().toStdString(), "MODO CONTINGENCIA");
  EXPECT_GT(frmmodulo->JanelaContingencia->Ate, Now());
  EXPECT_EQ(frmmodulo->JanelaContingencia->Minutos, 10);
  SemResiduos();
}

TEST_F(ConfirmacaoNFCe, NumeroJaAutorizadoComEstaChaveCorrigeANumeracao) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_EQ(Conta("select nfce_num from cupom"), 41);
  // The number goes back, as an older run that died may have left it.
  caixa.Executa("update parametros set nfce_numero = 41");
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where nfce_num = 41"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom where nfce_num = 42"), 1);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 43);
}

// A late or lost answer to the authorisation: the query finds the document
// authorised and the sale is finished with it, from the signed file where it
// was saved; nothing tells the cashier of a failure that did not happen.
TEST_F(ConfirmacaoNFCe, AutorizacaoSemRespostaEncontradaPelaConsultaConcluiAVenda) {
  sefaz.LoseAnswers("NFeAutorizacao4", 1);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select nfce_num from cupom"), 41);
  EXPECT_EQ(Conta("select offline from cupom"), 0);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 42);
  const std::string chave = Campo("select chave_nfce from cupom");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_FALSE(Campo("select nfce_protocolo from cupom").empty());
  EXPECT_TRUE(FileExists(PastaNFCe(caixa) + "Validadas/" + FormatDateTime("yyyymm", Now()) + "/" + chave + "-nfe.xml"));
  EXPECT_NE(Texto(Transmitida(chave)).find("<nProt>"), std::string::npos);
  EXPECT_EQ(Conta("select count(*) from nfce_pendente"), 0);
  for (const TMensagem& m : caixa.Mensagens) EXPECT_EQ(m.Texto.find("NÃO FOI POSSÍVEL"), std::string::npos) << m.Texto;
  EXPECT_FALSE(caixa.Mostrou("Essa Ação gerou erros!"));
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 1);
  SemResiduos();
}

// The NFC-e sent whose outcome the authority never tells (the answer to the
// authorisation and to every query lost): the sale is finished at once in
// offline contingency with the next number, its card confirmed once, and the
// undecided document waits in the NFC-e manager, which settles it when the
// authority answers again: cancelled by substitution when the authority had
// authorised it, its number voided when the authority never got it.
class ConfirmacaoNFCeSemResposta : public ConfirmacaoNFCe, public ::testing::WithParamInterface<bool> {};

TEST_P(ConfirmacaoNFCeSemResposta, VendaEmContingenciaEONumeroResolvidoNoGerenciador) {
  const bool autorizada = GetParam();
  PreparaTEF(caixa);
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  falsa.Cenario("transacao\nresultado|aprovada\n");
  caixa.Inicia();
  LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  if (autorizada)
    sefaz.LoseAnswers("NFeAutorizacao4", 1);
  else
    sefaz.SetOutOfReach("NFeAutorizacao4", true);
  sefaz.SetOutOfReach("NFeConsultaProtocolo4", true);
  Registra(v, {"6"});
  Paga(v, 2, 15);  // CARTAO DEBITO
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select nfce_num from cupom"), 42);
  EXPECT_EQ(Conta("select offline from cupom"), 1);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 43);
  const std::string contingencia = Campo("select chave_nfce from cupom");
  ASSERT_EQ(contingencia.size(), 44u);
  EXPECT_EQ(contingencia.substr(34, 1), "9");
  const std::string xml = Texto(Campo("select chave_nfce_off from cupom"));
  EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
  // The offline QR code: the day of issue, the total and the digest in the clear.
  const size_t emissao = xml.find("<dhEmi>");
  ASSERT_NE(emissao, std::string::npos) << xml;
  const std::string dia = xml.substr(emissao + 7 + 8, 2);
  EXPECT_NE(xml.find(contingencia + "|2|2|" + dia + "|15.00|"), std::string::npos) << xml;
  ASSERT_EQ(Conta("select count(*) from nfce_pendente"), 1);
  const std::string pendente = Campo("select chave from nfce_pendente");
  EXPECT_EQ(Conta("select nfce_num from nfce_pendente"), 41);
  EXPECT_EQ(Campo("select chave_substituta from nfce_pendente"), contingencia);
  EXPECT_EQ(Campo("select numero from nfce_pendente"), Campo("select numero from cupom"));
  EXPECT_EQ(sefaz.DocumentStatus(pendente), autorizada ? 100 : 0);
  const auto confirmacoes = falsa.Chamadas("PW_iConfirmation|");
  ASSERT_EQ(confirmacoes.size(), 1u);
  EXPECT_EQ(fake::PGWebFalsa::Campos(confirmacoes[0])[1], std::to_string(PWCNF_CNF_AUTO));
  EXPECT_TRUE(falsa.Pendentes().empty());
  SemResiduos();
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);

  // The authority answers again.
  sefaz.SetOutOfReach("NFeAutorizacao4", false);
  sefaz.SetOutOfReach("NFeConsultaProtocolo4", false);
  TfrmNotasconsumidor notas(frmmodulo->CaixaDaVenda());
  notas.FormShow();
  EXPECT_EQ(notas.btnPendentes->text().toStdString(), "NFC-e pendentes (1)");
  if (autorizada) {
    // A substitution names an authorised NFC-e: the contingency one is sent first.
    notas.btnPendentesClick();
    EXPECT_EQ(Conta("select situacao from nfce_pendente"), 0);
    EXPECT_TRUE(caixa.Mostrou("envie antes a NFC-e de contingência")) << caixa.Dialogos.back();
    notas.Combo->setCurrentIndex(2);
    notas.btnOKClick();
    ASSERT_EQ(notas.Linhas().size(), 1u);
    notas.DBGrid1->selectRow(0);
    notas.btnEnviaOFFClick();
    EXPECT_EQ(sefaz.DocumentStatus(contingencia), 100);
  }
  notas.btnPendentesClick();
  EXPECT_EQ(Conta("select situacao from nfce_pendente"), autorizada ? 1 : 2) << caixa.Dialogos.back();
  EXPECT_FALSE(Campo("select protocolo from nfce_pendente").empty());
  if (autorizada)
    EXPECT_EQ(sefaz.DocumentStatus(pendente), 101);
  else
    EXPECT_TRUE(sefaz.Voided(pendente));
  EXPECT_TRUE(sefaz.SchemaFailures().empty());
  EXPECT_EQ(notas.btnPendentes->text().toStdString(), "NFC-e pendentes");
  notas.btnPendentesClick();
  EXPECT_EQ(caixa.Dialogos.back(), "Nenhuma NFC-e pendente.");
}

// The undecided NFC-e never locks the till: when even its contingency
// document cannot be made the sale stays open, can be cancelled, and the
// manager cancels the document the authority had authorised: its own, kept
// under its key, whatever the sales after it issued.
TEST_F(ConfirmacaoNFCe, VendaComNFCeIndefinidaPodeSerCanceladaEOGerenciadorCancelaANota) {
  sefaz.LoseAnswers("NFeAutorizacao4", 1);
  sefaz.SetOutOfReach("NFeConsultaProtocolo4", true);
  caixa.Parametro("NFCE_PASTA_CONTINGENCIAS", "/proc/sem-permissao/contingencias");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select doc_etapa from cupom_temp"), 1);
  ASSERT_EQ(Conta("select count(*) from nfce_pendente"), 1);
  EXPECT_EQ(Campo("select chave_substituta from nfce_pendente"), "");
  const std::string pendente = Campo("select chave from nfce_pendente");
  EXPECT_EQ(sefaz.DocumentStatus(pendente), 100);
  // Still unanswered: the open sale is cancelled all the same.
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
  const std::string arquivo = Campo("select arquivo from nfce_pendente");
  EXPECT_TRUE(EndsStr("/" + pendente + "-nfe.xml", arquivo)) << arquivo;
  // Its number is spent.
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 42);
  // The next sale is authorised online, once the contingency window is over.
  frmmodulo->JanelaContingencia->Forcada = false;
  frmmodulo->JanelaContingencia->Ate = 0;
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select nfce_num from cupom where cancelado = 0"), 42);
  const std::string seguinte = Campo("select chave_nfce from cupom where cancelado = 0");
  ASSERT_EQ(sefaz.DocumentStatus(seguinte), 100);
  EXPECT_NE(Texto(arquivo).find("Id=\"NFe" + pendente + "\""), std::string::npos);
  // The authority answers again: the document of the cancelled sale is cancelled.
  sefaz.SetOutOfReach("NFeConsultaProtocolo4", false);
  TfrmNotasconsumidor notas(frmmodulo->CaixaDaVenda());
  notas.FormShow();
  notas.btnPendentesClick();
  EXPECT_EQ(Conta("select situacao from nfce_pendente"), 3) << caixa.Dialogos.back();
  EXPECT_EQ(sefaz.DocumentStatus(pendente), 101);
  EXPECT_EQ(sefaz.DocumentStatus(seguinte), 100);
}

// The signed NFC-e handed to the authority is kept under its own key, and
// the sale's recovery row names that file while the answer is awaited.
TEST_F(ConfirmacaoNFCe, NFCeAssinadaGuardadaComASuaChaveAntesDeSair) {
  std::string arquivo;
  ObservadorPassos = [this, &arquivo](const std::string& passo) {
    if (passo == PASSO_DOCUMENTO_ENVIADO) arquivo = Campo("select chave_nfce_off from cupom_temp");
  };
  TfrmVenda& v = Inicia();
  for (int venda = 0; venda < 2; ++venda) {
    Registra(v, {"6"});
    Paga(v, 0, 15);
    ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
    const std::string chave = Campo("select chave_nfce from cupom where nfce_num = " + IntToStr(41 + venda));
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(arquivo, PastaNFCe(caixa) + "Validadas/" + FormatDateTime("yyyymm", Now()) + "/" + chave + "-nfe.xml");
    EXPECT_NE(Texto(arquivo).find("Id=\"NFe" + chave + "\""), std::string::npos);
  }
}

// What a restart reads is on disk when CONFIRMAR returns, with nothing
// waited for after it: the authorised NFC-e where a reprint or a finish
// loads it, and its signed form where the query after a stop merges the
// protocol. The records of the exchange with the authority follow the
// wait, under the names the till gives them.
TEST_F(ConfirmacaoNFCe, OQueORecomecoLeGravadoAntesDeCONFIRMARVoltarEAsTrocasDepois) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  AbrePagamento(v, 0, 15);
  v.bt_confirmar_fechamento->click();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  const std::string chave = Campo("select chave_nfce from cupom");
  ASSERT_EQ(chave.size(), 44u);
  TVexoNFe& nfe = *frmmodulo->VEXONFCe;
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(Transmitida(chave));
  EXPECT_EQ(nfe.NotasFiscais()[0]->NFe.procNFe.chNFe, chave);
  EXPECT_FALSE(nfe.NotasFiscais()[0]->NFe.procNFe.nProt.empty());
  const std::string validada =
      PastaNFCe(caixa) + "Validadas/" + FormatDateTime("yyyymm", Now()) + "/" + chave + "-nfe.xml";
  EXPECT_NE(Texto(validada).find("<Signature"), std::string::npos);
  nfe.AguardarRegistros();
  const std::string salvar = PastaNFCe(caixa) + "Salvar";
  EXPECT_FALSE(FileExists(salvar + "/1-env-lot.xml"));
  EXPECT_EQ(Arquivos(salvar, "-env-lot.xml").size(), 1u);
  EXPECT_EQ(Arquivos(salvar, "-pro-lot.xml").size(), 1u);
  for (const std::string& troca : Arquivos(salvar, "-lot.xml"))
    EXPECT_EQ(ExtractFileName(troca).rfind(chave + "-", 0), 0u) << troca;
}

INSTANTIATE_TEST_SUITE_P(Autoridade, ConfirmacaoNFCeSemResposta, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "AutorizadaSemResposta" : "NuncaRecebida");
                         });

// ------------------------------------------------------------ what is printed and issued equals what is paid

// The text of a PDF the receipt printed.
std::string TextoDoPDF(const std::string& pdf) {
  return fake::RunTool("pdftotext -layout " + fake::ShellQuote(pdf) + " -").Output;
}

// A line of the paper receipt's totals block: the label dotted to 35, ": "
// and the amount.
std::string LinhaPapel(const std::string& rotulo, const std::string& valor) {
  return rotulo + std::string(35 - rotulo.size(), '.') + ": " + valor;
}

// The cashier may type the unit price (and no supervisor is asked), once
// the till's settings are read.
struct PrecoDigitavel {
  PrecoDigitavel() {
    frmmodulo->Ajustes.MudaUnitario = true;
    frmmodulo->Ajustes.SenhaDesconto = 0;
  }
  ~PrecoDigitavel() { frmmodulo->Ajustes.MudaUnitario = false; }
};

// Rings up `texto` at the unit price typed.
void RegistraAPreco(TfrmVenda& v, const QString& texto, const QString& preco) {
  v.ed_barra->selectAll();
  Digita(v.ed_barra, texto);
  Enter(v.ed_barra);
  ASSERT_FALSE(v.ed_unitario->isReadOnly());
  v.ed_unitario->setText(preco);
  v.ed_unitarioExit();
  v.ed_total_itemKeyPress();
  Processa();
}

struct CasoPreco {
  const char* Texto;
  const char* Preco;
  double Pago, Desconto, Acrescimo;
  const char* vProd;
  const char* vDesc;
  const char* vOutro;
  const char* vNF;
};
const CasoPreco CasosPreco[] = {
    {"3X7891000100103", "12,00", 36, 9, 0, "45.00", "9.00", "0.00", "36.00"},
    {"7891000100103", "18,00", 18, 0, 3, "15.00", "0.00", "3.00", "18.00"},
};

// A unit price typed below (or above) the product's: the line at the
// product's price and the difference as its discount (or surcharge), in the
// grid, the records and the NFC-e, whose total is what was paid.
class PrecoDigitadoNFCe : public ConfirmacaoNFCe, public ::testing::WithParamInterface<CasoPreco> {};

TEST_P(PrecoDigitadoNFCe, NaNotaENosRegistros) {
  const CasoPreco& c = GetParam();
  TfrmVenda& v = Inicia();
  PrecoDigitavel digitavel;
  RegistraAPreco(v, c.Texto, c.Preco);
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency(c.Pago));
  EXPECT_EQ(v.Venda.Itens[0].Desconto, Currency(c.Desconto));
  EXPECT_EQ(v.Venda.Itens[0].Acrescimo, Currency(c.Acrescimo));
  Paga(v, 0, c.Pago);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), c.Pago);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_desconto from cupom").AsFloat(), c.Desconto);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_acrescimo from cupom").AsFloat(), c.Acrescimo);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom_item").AsFloat(), c.Pago);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_desconto from cupom_item").AsFloat(), c.Desconto);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_acrescimo from cupom_item").AsFloat(), c.Acrescimo);
  const std::string xml = Texto(Transmitida(Campo("select chave_nfce from cupom")));
  const size_t total = xml.find("<ICMSTot>");
  ASSERT_NE(total, std::string::npos) << xml;
  const std::string totais = xml.substr(total, xml.find("</pag>") - total);
  EXPECT_NE(totais.find(std::string("<vProd>") + c.vProd + "</vProd>"), std::string::npos) << totais;
  EXPECT_NE(totais.find(std::string("<vDesc>") + c.vDesc + "</vDesc>"), std::string::npos) << totais;
  EXPECT_NE(totais.find(std::string("<vOutro>") + c.vOutro + "</vOutro>"), std::string::npos) << totais;
  EXPECT_NE(totais.find(std::string("<vNF>") + c.vNF + "</vNF>"), std::string::npos) << totais;
  EXPECT_NE(totais.find(std::string("<vPag>") + c.vNF + "</vPag>"), std::string::npos) << totais;
}

INSTANTIATE_TEST_SUITE_P(AbaixoEAcima, PrecoDigitadoNFCe, ::testing::ValuesIn(CasosPreco));

// A unit price typed below the product's (15,00) by just the maximum
// discount percent is within it, with no supervisor; a cent more asks for
// one. The line keeps its discount either way.
TEST_F(Confirmacao, PrecoDigitadoNoDescontoMaximoDispensaOSupervisor) {
  TfrmVenda& v = Inicia();
  PrecoDigitavel digitavel;
  frmmodulo->Ajustes.SenhaDesconto = 1;
  frmmodulo->Ajustes.DescontoMaximo = 2;  // 0,30 of 15,00
  int pedidos = 0;
  caixa.Formulario = [&pedidos](QDialog& form) {
    if (auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form)) {
      ++pedidos;
      s->findChild<QLineEdit*>("ed_senha")->setText("4321");
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      s->ed_senhaKeyPress(&enter);
    }
  };
  const struct {
    const char* Preco;
    int Pedidos;
    const char* Desconto;
  } casos[] = {{"14,70", 0, "0.30"}, {"14,69", 1, "0.31"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Preco);
    pedidos = 0;
    const int antes = v.Venda.Itens.Tamanho();
    RegistraAPreco(v, "7891000100103", c.Preco);
    EXPECT_EQ(pedidos, c.Pedidos);
    ASSERT_EQ(v.Venda.Itens.Tamanho(), antes + 2);
    EXPECT_EQ(v.Venda.Itens[antes].Desconto, Currency::FromString(c.Desconto));
  }
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency::FromString("29.39"));
}

// The till restarted with a line typed below its price: the same grid and
// totals, and the sale is recorded with its discount.
TEST_F(Confirmacao, PrecoDigitadoVoltaIgualDepoisDeReiniciar) {
  TfrmVenda& v = Inicia();
  {
    PrecoDigitavel digitavel;
    RegistraAPreco(v, "3X7891000100103", "12,00");
  }
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 2);
  const std::string item = v.Venda.Itens[0].Texto, desconto = v.Venda.Itens[1].Texto;
  EXPECT_NE(desconto.find("-9,00"), std::string::npos) << desconto;
  caixa.Encerra();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  TfrmVenda& w = Inicia();
  ASSERT_TRUE(w.Venda.Aberta);
  ASSERT_EQ(w.Venda.Itens.Tamanho(), 2);
  EXPECT_EQ(w.Venda.Itens[0].Texto, item);
  EXPECT_EQ(w.Venda.Itens[1].Texto, desconto);
  EXPECT_EQ(w.Venda.Itens[0].Desconto, Currency(9));
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency(36));
  EXPECT_EQ(frmVenda->Venda.rTotal_Desconto, Currency(9));
  Paga(w, 0, 36);
  ASSERT_FALSE(w.Venda.Aberta) << Mensagem(w);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 36);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_desconto from cupom").AsFloat(), 9);
}

// The same sale on a SAT: the CF-e's total is what was paid.
TEST_F(ConfirmacaoSAT, PrecoDigitadoAbaixoDoProdutoNoCFe) {
  TfrmVenda& v = Inicia();
  PrecoDigitavel digitavel;
  RegistraAPreco(v, "3X7891000100103", "12,00");
  Paga(v, 0, 36);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  const std::string xml = Texto(Campo("select chave_nfce from cupom"));
  EXPECT_NE(xml.find("<vDesc>9.00</vDesc>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vCFe>36.00</vCFe>"), std::string::npos) << xml;
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 36);
}

// The paper receipt and the receipt's PDF add up: the items at their
// prices, each discount once, what is paid.
TEST_F(Confirmacao, ReciboSomaComPrecoDigitadoEDescontoNoItem) {
  TfrmVenda& v = Inicia();
  PrecoDigitavel digitavel;
  RegistraAPreco(v, "3X7891000100103", "12,00");
  RegistraAPreco(v, "6", "15,00");
  Tecla(v.ed_barra, Qt::Key_F5, Qt::ControlModifier);
  ASSERT_TRUE(v.pn_desc_acres_item->isVisible());
  Digita(v.ed_desc_acres_item, "2");
  Enter(v.ed_desc_acres_item);
  Digita(v.ed_desc_acres_item, "2,50");
  Enter(v.ed_desc_acres_item);
  v.bt_desc_acres_item_sim->click();
  Processa();
  ASSERT_EQ(frmVenda->Venda.rTotal_Venda, Currency(48.5));
  Paga(v, 0, 50);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 48.5);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_produto from cupom").AsFloat(), 48.5);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_desconto from cupom").AsFloat(), 11.5);

  const std::string papel = Texto(caixa.PortaImpressora());
  EXPECT_NE(papel.find("=    45,00"), std::string::npos) << papel;
  EXPECT_NE(papel.find(LinhaPapel("SUBTOTAL", "60,00")), std::string::npos) << papel;
  EXPECT_NE(papel.find(LinhaPapel("DESCONTO($)", "11,50")), std::string::npos) << papel;
  EXPECT_NE(papel.find(LinhaPapel("TOTAL", "48,50")), std::string::npos) << papel;

  const std::vector<std::string> pdfs = Arquivos(caixa.Pasta + "PDF", ".pdf");
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string pdf = TextoDoPDF(pdfs[0]);
  EXPECT_NE(pdf.find("45,00"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.find("36,00"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.find("12,50"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("-11,50"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("48,50"), std::string::npos) << pdf;
}

// A shop selling on store credit: the form the web import brings (its kind
// 5 there) is offered on each payment line as the main window reloads the
// forms after an import; paid with it, the receipt keeps the customer's
// signature line, the voucher follows with the sale's copy, and the sale is
// recorded with a form of that kind and the voucher under its own number.
TEST_F(Confirmacao, VendaNoCrediarioDaFormaImportada) {
  caixa.Parametro("CADASTRA_CRED", 0);
  caixa.Executa("insert into config (codigo, comprovante_crediario, comprovante_crediario_produto) values (1, 1, 1)");
  TfrmVenda& v = Inicia();
  ASSERT_TRUE(frmmodulo->Ajustes.CadastraCrediario);
  ASSERT_EQ(frmmodulo->Ajustes.ComprovanteCrediario, 1);
  const std::string arquivo = caixa.Pasta + "RECV1.xml";
  fake::WriteBinaryFile(arquivo,
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sync><produtos/><promocoes/><clientes/>"
                        "<funcionarios/><formas><item><id>5</id><forma>5</forma><finalizadora>CREDIARIO"
                        "</finalizadora></item></formas><emitente><id>0</id></emitente></sync>");
  ImportaArquivoWeb(frmmodulo->Conexao_pdv, arquivo);
  frmmodulo->CarregaFormas();

  Registra(v, {"2"});
  Tecla(v.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  for (QComboBox* cb : {v.cb_forma1, v.cb_forma2, v.cb_forma3})
    EXPECT_GE(cb->findText("CREDIARIO"), 0) << cb->objectName().toStdString();
  v.cb_forma1->setCurrentIndex(v.cb_forma1->findText("CREDIARIO"));
  v.ed_forma1->setFocus();
  Processa();
  Enter(v.ed_forma1);
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  frmmodulo->Ajustes.CadastraCrediario = false;
  frmmodulo->Ajustes.ComprovanteCrediario = frmmodulo->Ajustes.ComprovanteCrediarioProduto = 0;

  EXPECT_EQ(Campo("select forma || '/' || forma_tipo from cupom_forma"), "CREDIARIO/4");
  const std::string numero = Campo("select numero from cupom");
  EXPECT_EQ(Campo("select coo || '/' || indice from nao_fiscal"), numero + "/RG");
  const std::string papel = Texto(caixa.PortaImpressora());
  const size_t assinatura = papel.find("assinatura");
  const size_t voucher = papel.find("S E G U N D A   V I A    D O    C U P O M");
  EXPECT_NE(assinatura, std::string::npos) << papel;
  ASSERT_NE(voucher, std::string::npos) << papel;
  EXPECT_LT(assinatura, voucher) << papel;
  EXPECT_NE(papel.find("CREDIARIO:", voucher), std::string::npos) << papel;
}

// The credit-sale voucher's copy of the sale adds up too.
TEST_F(Confirmacao, ComprovanteDeCrediarioSoma) {
  TfrmVenda& v = Inicia();
  PrecoDigitavel digitavel;
  const TStringList crediario = frmmodulo->Ajustes.Formas[tpCrediario];
  frmmodulo->Ajustes.Formas[tpCrediario].Add("DINHEIRO");
  frmmodulo->Ajustes.CadastraCrediario = true;
  frmmodulo->Ajustes.ComprovanteCrediario = frmmodulo->Ajustes.ComprovanteCrediarioProduto = 1;
  RegistraAPreco(v, "3X7891000100103", "12,00");
  Paga(v, 0, 36);
  frmmodulo->Ajustes.Formas[tpCrediario] = crediario;
  frmmodulo->Ajustes.CadastraCrediario = false;
  frmmodulo->Ajustes.ComprovanteCrediario = frmmodulo->Ajustes.ComprovanteCrediarioProduto = 0;
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  const std::string papel = Texto(caixa.PortaImpressora());
  EXPECT_NE(papel.find("Subtotal do Cupom:      45,00"), std::string::npos) << papel;
  EXPECT_NE(papel.find("Desconto:       9,00"), std::string::npos) << papel;
  EXPECT_NE(papel.find("Total do Cupom:      36,00"), std::string::npos) << papel;
  EXPECT_EQ(papel.find("     36,00\r\n              Desconto"), std::string::npos) << papel;
}

// The payment panel from the keyboard: while money is still due it shows
// what is missing, not a negative change; F11 from the second form's choice
// goes back to the first form's amount, and a second form hidden again no
// longer counts.
TEST_F(Confirmacao, PainelMostraOQueFaltaEVoltaComF11) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Tecla(v.ed_barra, Qt::Key_F3);
  Enter(v.ED_DESC_ACRE);
  ASSERT_TRUE(v.cb_forma1->hasFocus());
  Enter(v.cb_forma1);
  ASSERT_TRUE(v.ed_forma1->hasFocus());
  v.ed_forma1->clear();
  Enter(v.ed_forma1);
  ASSERT_TRUE(v.cb_forma2->isVisible());
  EXPECT_EQ(v.lb_troco->text().toStdString(), "FALTA:");
  EXPECT_TRUE(v.ed_falta->isVisible());
  EXPECT_FALSE(v.ed_troco->isVisible());
  EXPECT_EQ(v.ed_falta->text().toStdString(), "15,00");
  ASSERT_TRUE(v.cb_forma2->hasFocus());
  Tecla(v.cb_forma2, Qt::Key_F11);
  ASSERT_TRUE(v.ed_forma1->hasFocus());
  v.ed_forma1->selectAll();
  Digita(v.ed_forma1, "20");
  Enter(v.ed_forma1);
  EXPECT_FALSE(v.cb_forma2->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_totalizador->Value(), 20);
  EXPECT_EQ(v.lb_troco->text().toStdString(), "TROCO:");
  EXPECT_EQ(v.ed_troco->text().toStdString(), "5,00");
  EXPECT_EQ(Mensagem(v), "Troco: R$ 5,00  - [ENTER] Confirmar");
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_pago from cupom").AsFloat(), 20);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_troco from cupom").AsFloat(), 5);
  EXPECT_EQ(Conta("select count(*) from cupom_forma"), 1);
}

// A sale discount that needs a supervisor, from the keyboard: the password
// is asked once (a wrong one asks again), the discount is applied, the
// payment panel's keys work again and the sale is recorded with who
// authorised it; Esc at the password gives the discount up.
TEST_F(Confirmacao, DescontoDaVendaComSenhaDoSupervisorPeloTeclado) {
  caixa.Parametro("AUTORIZA_DESC_ACRES", 0);
  TfrmVenda& v = Inicia();
  auto pedeDesconto = [&v] {
    Registra(v, {"6"});
    Tecla(v.ed_barra, Qt::Key_F3);
    ASSERT_TRUE(v.ED_DESC_ACRE->hasFocus());
    Digita(v.ED_DESC_ACRE, "10");
    Enter(v.ED_DESC_ACRE);
    ASSERT_TRUE(v.pn_senha_cancelar->isVisible());
    EXPECT_EQ(v.lb_cancelar->text().toStdString(), "Desc/Acresc Cupom");
    // Not in force before the password.
    EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 15);
  };
  pedeDesconto();
  Digita(v.ed_senha, "9999");
  Enter(v.ed_senha);
  EXPECT_TRUE(v.pn_senha_cancelar->isVisible());
  EXPECT_EQ(Mensagem(v), "NÃO AUTORIZADO!");
  Digita(v.ed_senha, "4321");
  Enter(v.ed_senha);
  Processa();
  EXPECT_FALSE(v.pn_senha_cancelar->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 13.5);
  EXPECT_EQ(v.MenuAtivo(), v.pop_fechamento);
  EXPECT_TRUE(v.cb_forma1->hasFocus());
  // The recovery row keeps who authorised it for a restart.
  int64_t naRecuperacao = -1;
  ObservadorPassos = [&](const std::string& passo) {
    if (passo == PASSO_DOCUMENTO_EMITIDO) naRecuperacao = Conta("select cod_sup_aut from cupom_temp");
  };
  Tecla(v.cb_forma1, Qt::Key_F1);  // form 1 for the whole amount, confirmed
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(naRecuperacao, 1);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_desconto from cupom").AsFloat(), 1.5);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 13.5);
  EXPECT_EQ(Conta("select cod_sup_aut from cupom"), 1);

  pedeDesconto();
  Tecla(v.ed_senha, Qt::Key_Escape);
  EXPECT_FALSE(v.pn_senha_cancelar->isVisible());
  EXPECT_DOUBLE_EQ(v.ED_DESC_ACRE->Value(), 0);
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 15);
  EXPECT_EQ(v.MenuAtivo(), v.pop_fechamento);
  Tecla(v.cb_forma1, Qt::Key_Escape);
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  EXPECT_TRUE(v.Venda.Aberta);
}

// A percentage discount that lands on half a cent is rounded once, when it
// is given: the screen, the record, the NFC-e and the paper agree, and the
// NFC-e's total is the payments less the change.
TEST_F(ConfirmacaoNFCe, DescontoPercentualArredondadoUmaVezSo) {
  caixa.Produto("7", "CESTA DE CAFE", "7890000000072", "UN", 42.20, {{"NCM", "22021000"}, {"ALIQNACIONAL", 18.0}});
  TfrmVenda& v = Inicia();
  Registra(v, {"7"});
  ASSERT_EQ(frmVenda->Venda.rTotal_Venda, Currency(42.20));
  Tecla(v.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(v.ED_DESC_ACRE->hasFocus());
  v.ED_DESC_ACRE->setText("12,5");
  Enter(v.ED_DESC_ACRE);
  EXPECT_EQ(v.ed_total_pagar->text().toStdString(), "36,92");
  v.cb_forma1->setCurrentIndex(0);
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText("40,00");
  Enter(v.ed_forma1);
  EXPECT_EQ(v.ed_troco->text().toStdString(), "3,08");
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 36.92);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_desconto from cupom").AsFloat(), 5.28);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_troco from cupom").AsFloat(), 3.08);
  const std::string xml = Texto(Transmitida(Campo("select chave_nfce from cupom")));
  EXPECT_NE(xml.find("<vDesc>5.28</vDesc>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vNF>36.92</vNF>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vPag>40.00</vPag>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vTroco>3.08</vTroco>"), std::string::npos) << xml;
  const std::string papel = Texto(caixa.PortaImpressora());
  EXPECT_NE(papel.find(LinhaPapel("DESCONTO($)", "5,28")), std::string::npos) << papel;
  EXPECT_NE(papel.find(LinhaPapel("TOTAL", "36,92")), std::string::npos) << papel;
  EXPECT_NE(papel.find("TROCO:    3,08"), std::string::npos) << papel;
}

// The printer fails as the totals block is printed: once it is back, the
// sale is confirmed again and its paper receipt has every block, once.
TEST_F(Confirmacao, ImpressoraQueFalhaNoFechamentoNaoPerdeLinhasDoRecibo) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  const std::string pasta = caixa.Pasta + "bobina/";
  frmmodulo->Ajustes.Impressora.Porta = pasta + "impressora.txt";
  Paga(v, 0, 20);
  ASSERT_TRUE(v.Venda.Aberta);
  ASSERT_EQ(Conta("select count(*) from cupom"), 0);
  ForceDirectories(pasta);
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  const std::string papel = Texto(frmmodulo->Ajustes.Impressora.Porta);
  auto vezes = [&papel](const std::string& texto) {
    size_t n = 0;
    for (size_t p = papel.find(texto); p != std::string::npos; p = papel.find(texto, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(vezes(LinhaPapel("SUBTOTAL", "15,00")), 1u) << papel;
  EXPECT_EQ(vezes(LinhaPapel("TOTAL", "15,00")), 1u) << papel;
  EXPECT_EQ(vezes(LinhaPapel("DINHEIRO", "20,00")), 1u) << papel;
  EXPECT_EQ(vezes("TROCO:    5,00"), 1u) << papel;
}

// The printer stops once the totals are on paper (its port's folder went
// away): the cashier is asked, in a box of an error, whether to try the
// step again, told the step and the printer's answer, which the log keeps.
// "Não" leaves the sale open with the steps on paper.
TEST_F(Confirmacao, ImpressoraQueParaNoFechamentoPerguntaAoCaixa) {
  const std::string pasta = caixa.Pasta + "bobina", fora = caixa.Pasta + "bobina-fora";
  ForceDirectories(pasta);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  frmmodulo->Ajustes.Impressora.Porta = pasta + "/impressora.txt";
  ObservadorPassos = [&](const std::string& passo) {
    if (passo == std::string(PASSO_NO_PAPEL) + "TOTALIZADO") std::filesystem::rename(pasta, fora);
  };
  Paga(v, 0, 20);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  const TMensagem& m = caixa.Mensagens[0];
  EXPECT_EQ(m.Texto, "Erro ao lançar o DINHEIRO!\rMensagem: Erro de E/S: não foi possível abrir a porta " + pasta +
                         "/impressora.txt\rDeseja tentar outra vez?");
  EXPECT_EQ(m.Titulo, "Erro");
  EXPECT_EQ(m.Botoes, TBotoesMensagem::bmSimNao);
  EXPECT_EQ(m.Icone, TIconeMensagem::imErro);
  const std::string log = Texto(caixa.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("Fechamento da venda " + v.Venda.NumeroVenda +
                     " interrompido: Erro ao lançar o DINHEIRO! Mensagem: Erro de E/S"),
            std::string::npos)
      << log;
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_temp where totalizado = 1 and pago1 = 0"), 1);
}

// ------------------------------------------------------------ the cashier's wait

// Counts a widget's paint events, and the texts a label painted.
class TPinturas : public QObject {
public:
  explicit TPinturas(QWidget* alvo) : FAlvo(alvo) { FAlvo->installEventFilter(this); }
  ~TPinturas() override { FAlvo->removeEventFilter(this); }
  int Vezes = 0;
  std::vector<std::string> Textos;
  bool Pintou(const std::string& texto) const {
    return std::any_of(Textos.begin(), Textos.end(),
                       [&](const std::string& t) { return t.find(texto) != std::string::npos; });
  }

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() == QEvent::Paint) {
      ++Vezes;
      if (auto* rotulo = qobject_cast<QLabel*>(objeto)) Textos.push_back(rotulo->text().toStdString());
    }
    return false;
  }

private:
  QWidget* FAlvo;
};

// CONFIRMAR shows each step on the message line and paints nothing else of
// the screen while the cashier waits: the grid, the panel and the labels
// are painted once, with the closed sale, instead of at every step; the
// receipt's PDF is written once the screen is free, after the sale is
// recorded.
TEST_F(Confirmacao, OsPassosNaLinhaDeMensagemEAGradePintadaUmaVez) {
  // The code field's blinking cursor repaints it on a clock of its own: a
  // loaded machine would count a blink as a paint of the sale.
  struct TSemPiscar {
    const int Antes = QApplication::cursorFlashTime();
    TSemPiscar() { QApplication::setCursorFlashTime(0); }
    ~TSemPiscar() { QApplication::setCursorFlashTime(Antes); }
  } semPiscar;
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  AbrePagamento(v, 0, 20);
  Processa();
  TPinturas grade(v.grid->viewport()), mensagem(v.lb_produto), total(v.lb_total), codigo(v.ed_barra),
      confirmar(v.bt_confirmar_fechamento);
  v.bt_confirmar_fechamento->click();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_TRUE(Arquivos(caixa.Pasta + "PDF", ".pdf").empty());
  for (const TPinturas* p : {&grade, &total, &codigo, &confirmar}) EXPECT_EQ(p->Vezes, 0);
  Processa();
  v.PDFsDaVenda.AguardaGravacao();
  EXPECT_EQ(grade.Vezes, 1);
  EXPECT_EQ(total.Vezes, 1);
  EXPECT_EQ(codigo.Vezes, 1);
  for (const char* passo : {"GERANDO COMPROVANTE", "GRAVANDO COMPROVANTE NO BANCO", "Finalizando Venda"})
    EXPECT_TRUE(mensagem.Pintou(passo)) << passo;
  EXPECT_EQ(Arquivos(caixa.Pasta + "PDF", ".pdf"), std::vector<std::string>{caixa.Pasta + "PDF/CP000123.pdf"});
}

// The PDF folder cannot be made (a file has its name): the sale is recorded
// all the same, the failure logged with its cause, and the PDF written
// later, with the next sale's, once the folder can be made.
TEST_F(Confirmacao, PDFQueNaoPodeSerGravadoFicaParaDepois) {
  const std::string pasta = caixa.Pasta + "PDF";
  fake::WriteBinaryFile(pasta, "não é uma pasta");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(v.PDFsDaVenda.Pendentes(), 1u);
  const std::string log = Texto(caixa.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("PDF " + pasta + "/CP000123.pdf não gravado"), std::string::npos) << log;
  EXPECT_NE(log.find("Not a directory"), std::string::npos) << log;
  std::filesystem::remove(pasta);
  Registra(v, {"6"});
  Paga(v, 0, 15);
  EXPECT_EQ(Arquivos(pasta, ".pdf"), (std::vector<std::string>{pasta + "/CP000123.pdf", pasta + "/CP000124.pdf"}));
  EXPECT_EQ(v.PDFsDaVenda.Pendentes(), 0u);
  EXPECT_NE(Texto(caixa.Pasta + "logPDV.txt").find("PDF " + pasta + "/CP000123.pdf gravado"), std::string::npos);
}

// Counts the NFC-e receipt's layouts (its title laid out) while it lives.
struct ContaDiagramacoes {
  ContaDiagramacoes() {
    relatorio.AntesDeImprimir = [this](TRelObjeto& objeto) {
      if (objeto.Nome == "ReportTitle1") ++Vezes;
      antes(objeto);
    };
  }
  ~ContaDiagramacoes() { relatorio.AntesDeImprimir = antes; }
  ContaDiagramacoes(const ContaDiagramacoes&) = delete;
  TRelatorio& relatorio = frmmodulo->VEXODANFENFCe->dmDanfe().frxReport;
  const std::function<void(TRelObjeto&)> antes = relatorio.AntesDeImprimir;
  int Vezes = 0;
};

// A till that keeps the PDF and prints no copy lays the receipt out once the
// screen is free, not while the cashier waits; and of its own document, also
// when the NF-e component holds another by then.
TEST_F(ConfirmacaoNFCe, ReciboSoDoPDFDiagramadoDepoisDaEspera) {
  TfrmVenda& v = Inicia();
  ContaDiagramacoes diagramacoes;
  for (int venda = 1; venda <= 2; ++venda) {
    Registra(v, {"6"});
    AbrePagamento(v, 0, 15);
    v.bt_confirmar_fechamento->click();
    ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
    EXPECT_EQ(diagramacoes.Vezes, venda - 1);
    // A reprint, say, before the screen is free.
    if (venda == 2) frmmodulo->VEXONFCe->NotasFiscais().Clear();
    Processa();
    v.PDFsDaVenda.AguardaGravacao();
    EXPECT_EQ(diagramacoes.Vezes, venda);
  }
  const std::vector<std::string> pdfs = Arquivos(caixa.Pasta + "PDF", ".pdf");
  ASSERT_EQ(pdfs.size(), 2u);
  for (const std::string& chave : {Campo("select chave_nfce from cupom where nfce_num = 41"),
                                   Campo("select chave_nfce from cupom where nfce_num = 42")}) {
    const std::string pdf = caixa.Pasta + "PDF/" + chave + "-nfe.pdf";
    EXPECT_NE(std::find(pdfs.begin(), pdfs.end(), pdf), pdfs.end()) << pdf;
    EXPECT_NE(QRCodeDoPDF(pdf).find(chave), std::string::npos) << pdf;
  }
}

// A till that keeps the PDF and prints a copy lays the receipt out once
// for both.
TEST_F(ConfirmacaoNFCe, ReciboDiagramadoUmaVezParaOPDFEACopia) {
  caixa.Parametro("DANFE_COPIAS", 1);
  TfrmVenda& v = Inicia();
  ContaDiagramacoes diagramacoes;
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(diagramacoes.Vezes, 1);
  // The kept PDF and the printed copy (a PDF on this file port).
  EXPECT_EQ(Arquivos(caixa.Pasta + "PDF", ".pdf").size(), 2u);
}

// A till whose receipt printer is a print queue.
class CopiaNaFila : public ConfirmacaoNFCe {
protected:
  void SetUp() override {
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
    ConfirmacaoNFCe::SetUp();
    cups = std::make_unique<fake::CupsServer>();
    cups->AddQueue("Recibos");
    caixa.Parametro("DANFE_COPIAS", 1);
    caixa.Parametro("IMPRESSORA_TIPO", 0);
    caixa.Parametro("IMPRESSORA_PORTA", "Recibos");
  }
  // One sale of one item paid in cash, its copy made once the screen is free.
  void Vende(TfrmVenda& v) {
    Registra(v, {"6"});
    Paga(v, 0, 15);
    ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  }
  // The print system's lists of queues asked for so far.
  int Buscas() const { return cups->Requests("CUPS-Get-Printers"); }
  std::unique_ptr<fake::CupsServer> cups;
};

// The copy is laid out and printed once the screen is free, not while the
// cashier waits: the queue has no job when CONFIRMAR returns, then the whole
// receipt, with the sale's item and the document's QR code.
TEST_F(CopiaNaFila, ImpressaDepoisDaEsperaInteira) {
  TfrmVenda& v = Inicia();
  ContaDiagramacoes diagramacoes;
  Registra(v, {"6"});
  AbrePagamento(v, 0, 15);
  v.bt_confirmar_fechamento->click();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(diagramacoes.Vezes, 0);
  EXPECT_EQ(cups->JobsTaken("Recibos"), 0);
  Processa();
  v.PDFsDaVenda.AguardaGravacao();
  const fake::CupsServer::Job copia = cups->WaitForJob("Recibos");
  EXPECT_EQ(cups->JobsTaken("Recibos"), 1);
  EXPECT_EQ(diagramacoes.Vezes, 1);
  EXPECT_EQ(copia.Title, "NFC-e 41");
  fake::TempDir pasta;
  const std::string pdf = pasta.File("copia.pdf");
  fake::WriteBinaryFile(pdf, copia.Bytes);
  const std::string texto = TextoDoPDF(pdf);
  EXPECT_EQ(texto.find("EMPRESA DE TESTE"), texto.find_first_not_of(" ")) << texto;
  EXPECT_NE(texto.find("VOLTE SEMPRE"), std::string::npos) << texto;
  EXPECT_NE(QRCodeDoPDF(pdf).find(Campo("select chave_nfce from cupom")), std::string::npos);
  EXPECT_FALSE(caixa.Mostrou("não foi impresso"));
}

// The queue is looked up once for the till's run; one that is gone after
// that is told to the cashier, once the sale is recorded, as a printer not
// found, and the next copy looks it up again and prints.
TEST_F(CopiaNaFila, FilaQueSumiuAvisadaEProcuradaDeNovo) {
  TfrmVenda& v = Inicia();
  Vende(v);
  ASSERT_FALSE(cups->WaitForJob("Recibos").Bytes.empty());
  const int buscas = Buscas();
  Vende(v);
  ASSERT_FALSE(cups->WaitForJob("Recibos").Bytes.empty());
  EXPECT_EQ(Buscas(), buscas);

  cups->RemoveQueue("Recibos");
  int64_t vendasNoAviso = -1;
  caixa.AoAviso = [&](const std::string& aviso) {
    if (aviso.find("não foi impresso") != std::string::npos) vendasNoAviso = Conta("select count(*) from cupom");
  };
  Vende(v);
  Processa();
  EXPECT_TRUE(caixa.Mostrou("O documento da venda foi emitido, mas não foi impresso:\r\n"
                            "Impressora não encontrada [Recibos]\r\nReimprima-o depois pelo gerenciador de notas."));
  EXPECT_EQ(vendasNoAviso, 3);
  EXPECT_NE(Texto(caixa.Pasta + "logPDV.txt").find("NFC-e 43 não impressas na impressora Recibos"), std::string::npos)
      << Texto(caixa.Pasta + "logPDV.txt");

  cups->AddQueue("Recibos");
  caixa.Mensagens.clear();
  caixa.Avisos.clear();
  const int depois = Buscas();
  Vende(v);
  const fake::CupsServer::Job copia = cups->WaitForJob("Recibos");
  EXPECT_EQ(copia.Title, "NFC-e 44");
  EXPECT_EQ(Buscas(), depois + 1);
  EXPECT_FALSE(caixa.Mostrou("não foi impresso"));
}

// A SAT till whose CF-e receipts print on the system's printer (the print
// server's default queue).
class ExtratoSATNaFila : public ConfirmacaoSAT {
protected:
  void SetUp() override {
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
    ConfirmacaoSAT::SetUp();
    cups = std::make_unique<fake::CupsServer>();
    cups->AddQueue("Extratos", true);
    caixa.Parametro("DANFE_COPIAS", 1);
  }
  std::unique_ptr<fake::CupsServer> cups;
};

// The receipt is laid out and printed once the screen is free, not while
// the cashier waits: the queue has no job when CONFIRMAR returns, then the
// CF-e's receipt with the sale's item, named after its key.
TEST_F(ExtratoSATNaFila, ImpressoDepoisDaEspera) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  AbrePagamento(v, 0, 15);
  v.bt_confirmar_fechamento->click();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(cups->JobsTaken("Extratos"), 0);
  Processa();
  v.PDFsDaVenda.AguardaGravacao();
  const fake::CupsServer::Job copia = cups->WaitForJob("Extratos");
  EXPECT_EQ(cups->JobsTaken("Extratos"), 1);
  TCFe cfe;
  cfe.LoadFromFile(Campo("select chave_nfce from cupom"));
  EXPECT_EQ(copia.Title, TVexoSATExtratoFortes::TituloExtrato(cfe));
  fake::TempDir pasta;
  const std::string pdf = pasta.File("extrato.pdf");
  fake::WriteBinaryFile(pdf, copia.Bytes);
  const std::string texto = TextoDoPDF(pdf);
  EXPECT_NE(texto.find("EXTRATO N° "), std::string::npos) << texto;
  EXPECT_NE(texto.find("001 6 1 UN X 15,00"), std::string::npos) << texto;
  EXPECT_FALSE(caixa.Mostrou("não foi impresso"));
}

// With no system printer the receipt is not printed: told to the cashier
// with the cause once the sale is recorded, and logged.
TEST_F(ExtratoSATNaFila, SemImpressoraAvisadoDepoisDaVendaGravada) {
  TfrmVenda& v = Inicia();
  cups->RemoveQueue("Extratos");
  int64_t vendasNoAviso = -1;
  caixa.AoAviso = [&](const std::string& aviso) {
    if (aviso.find("não foi impresso") != std::string::npos) vendasNoAviso = Conta("select count(*) from cupom");
  };
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  Processa();
  EXPECT_TRUE(caixa.Mostrou("O documento da venda foi emitido, mas não foi impresso:\r\n"
                            "Nenhuma impressora padrão definida no sistema de impressão (CUPS)\r\n"
                            "Reimprima-o depois pelo gerenciador de notas."));
  EXPECT_EQ(vendasNoAviso, 1);
  const std::string log = Texto(caixa.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("não impressas"), std::string::npos) << log;
}

// ------------------------------------------------------------ a database that cannot be written

TEST(VendaNaoGravada, MensagemDizOQueHouveEOQueFazer) {
  const struct {
    const char* Causa;
    const char* Trecho;
  } casos[] = {
      {"sqlite3_statement_backend::loadOne: database is locked while executing \"update cupom_temp\"",
       "em uso por outro programa"},
      {"Cannot commit transaction. database or disk is full", "disco do caixa está cheio"},
      {"attempt to write a readonly database", "somente leitura"},
      {"Porta da impressora inacessível", "chame o suporte"},
  };
  for (const auto& c : casos) {
    for (const auto& [m, inicio] : {std::pair{MensagemVendaNaoGravada(c.Causa), "A VENDA NÃO FOI GRAVADA."},
                                    std::pair{MensagemVendaNaoConcluida(c.Causa), "A VENDA NÃO FOI CONCLUÍDA."}}) {
      EXPECT_EQ(m.find(inicio), 0u) << c.Causa;
      EXPECT_NE(m.find(c.Trecho), std::string::npos) << m;
      EXPECT_EQ(m.find("sqlite"), std::string::npos) << m;
      EXPECT_EQ(m.find(c.Causa), std::string::npos) << m;
    }
  }
}

// CONFIRMAR again once the till's database is back: the sale recorded once,
// with its one payment.
void ConfirmaDeNovo(TCaixa& caixa, TfrmVenda& v) {
  caixa.Mensagens.clear();
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom").AsInteger(), 1);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_forma where cod_cupom <> 'temp'").AsInteger(), 1);
}

// The database fails as the sale's records are written, after its document
// was issued: one message saying what happened, the real cause in the log,
// nothing recorded; once the database is back the sale is recorded once.
class BancoIndisponivel : public Confirmacao {
protected:
  // The messages that told the cashier the sale was not recorded.
  size_t AvisosDeVendaNaoGravada() const {
    size_t n = 0;
    for (const TMensagem& m : caixa.Mensagens) n += m.Texto.find("A VENDA NÃO FOI GRAVADA.") != std::string::npos;
    return n;
  }
  void ConfereFalha(const std::string& trecho, const std::string& causa) {
    ASSERT_TRUE(caixa.Venda().Venda.Aberta);
    EXPECT_EQ(AvisosDeVendaNaoGravada(), 1u);
    EXPECT_TRUE(caixa.Mostrou(trecho));
    for (const TMensagem& m : caixa.Mensagens) EXPECT_EQ(LowerCase(m.Texto).find("sqlite"), std::string::npos) << m.Texto;
    EXPECT_NE(Texto(caixa.Pasta + "logPDV.txt").find(causa), std::string::npos);
    EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  }
  void ConfereConclusao(TfrmVenda& v) {
    ConfirmaDeNovo(caixa, v);
    EXPECT_EQ(AvisosDeVendaNaoGravada(), 0u);
    const std::string papel = Texto(caixa.PortaImpressora());
    EXPECT_EQ(papel.find(LinhaPapel("SUBTOTAL", "15,00")), papel.rfind(LinhaPapel("SUBTOTAL", "15,00"))) << papel;
  }
};

TEST_F(BancoIndisponivel, OutroProgramaComOBancoTravado) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  TConnection outro;
  outro.Open(ConfiguracaoLocal::BancoLocal(false));
  ObservadorPassos = [&outro](const std::string& passo) {
    if (passo != PASSO_DOCUMENTO_IMPRESSO || outro.InTransaction()) return;
    outro.StartTransaction();
    outro.ExecSQL("update emitente set fantasia = fantasia");
  };
  Paga(v, 0, 20);
  ConfereFalha("em uso por outro programa", "database is locked");
  ObservadorPassos = nullptr;
  outro.Rollback();
  ConfereConclusao(v);
}

// The database is held by another program once the cards are approved:
// the payment cannot be kept, so within a few seconds one message says so,
// the cards are undone and nothing is issued; once the database is back the
// sale is confirmed with one card.
TEST_F(BancoIndisponivel, TravadoComOsCartoesAprovados) {
  PreparaTEF(caixa);
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");
  caixa.Inicia();
  LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  TConnection outro;
  outro.Open(ConfiguracaoLocal::BancoLocal(false));
  ObservadorPassos = [&outro](const std::string& passo) {
    if (passo != PASSO_CARTOES_APROVADOS || outro.InTransaction()) return;
    outro.StartTransaction();
    outro.ExecSQL("update emitente set fantasia = fantasia");
  };
  Paga(v, 2, 15);  // CARTAO DEBITO
  ObservadorPassos = nullptr;
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  size_t avisos = 0;
  for (const TMensagem& m : caixa.Mensagens) {
    avisos += m.Texto.find("A VENDA NÃO FOI CONCLUÍDA.") != std::string::npos;
    EXPECT_EQ(LowerCase(m.Texto).find("sqlite"), std::string::npos) << m.Texto;
  }
  EXPECT_EQ(avisos, 1u);
  EXPECT_TRUE(caixa.Mostrou("em uso por outro programa"));
  EXPECT_NE(Texto(caixa.Pasta + "logPDV.txt").find("database is locked"), std::string::npos);
  EXPECT_TRUE(falsa.Pendentes().empty());
  outro.Rollback();
  ConfereConclusao(v);
  EXPECT_EQ(falsa.Chamadas("Resultado|aprovada|").size(), 2u);
  EXPECT_TRUE(falsa.Pendentes().empty());
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
}

// The till's database held by another program, or its disk full, from a
// step of an NFC-e's confirmation on (the authority's answer came, the
// NFC-e was noted, it was printed): within seconds one message says what
// happened and what to do, the database's own words only in the log; once
// the database is back, CONFIRMAR again records the sale once, with the
// NFC-e authorised once.
class BancoIndisponivelNFCe : public ConfirmacaoNFCe,
                              public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
protected:
  void TearDown() override {
    DiscoCheio::Enche(false);
    ConfirmacaoNFCe::TearDown();
  }
};

TEST_P(BancoIndisponivelNFCe, UmaMensagemEmSegundosEUmaVendaDepois) {
  const auto [passo, cheio] = GetParam();
  DiscoCheio::Prepara();
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  TConnection outro;
  outro.Open(ConfiguracaoLocal::BancoLocal(false));
  const std::string alvo = passo;
  const bool encher = cheio;
  ObservadorPassos = [&outro, alvo, encher](const std::string& p) {
    if (p != alvo) return;
    if (encher)
      DiscoCheio::Enche(true);
    else if (!outro.InTransaction()) {
      outro.StartTransaction();
      outro.ExecSQL("update emitente set fantasia = fantasia");
    }
  };
  const auto inicio = std::chrono::steady_clock::now();
  Paga(v, 0, 20);
  const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  ObservadorPassos = nullptr;
  DiscoCheio::Enche(false);
  if (outro.InTransaction()) outro.Rollback();
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_LT(segundos, 9);
  size_t avisos = 0;
  for (const TMensagem& m : caixa.Mensagens) {
    avisos += m.Texto.find("A VENDA NÃO FOI") != std::string::npos;
    EXPECT_EQ(LowerCase(m.Texto).find("sqlite"), std::string::npos) << m.Texto;
    EXPECT_EQ(LowerCase(m.Texto).find("database"), std::string::npos) << m.Texto;
  }
  EXPECT_EQ(avisos, 1u);
  EXPECT_TRUE(caixa.Mostrou(cheio ? "disco do caixa está cheio" : "em uso por outro programa"));
  EXPECT_NE(Texto(caixa.Pasta + "logPDV.txt").find(cheio ? "database or disk is full" : "database is locked"),
            std::string::npos);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);

  ConfirmaDeNovo(caixa, v);
  EXPECT_EQ(Conta("select nfce_num from cupom"), 41);
  EXPECT_EQ(Conta("select nfce_numero from parametros"), 42);
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 1);
  EXPECT_EQ(sefaz.DocumentStatus(Campo("select chave_nfce from cupom")), 100);
  SemResiduos();
}

INSTANTIATE_TEST_SUITE_P(Passos, BancoIndisponivelNFCe,
                         ::testing::Combine(::testing::Values(PASSO_DOCUMENTO_ENVIADO, PASSO_DOCUMENTO_EMITIDO,
                                                              PASSO_DOCUMENTO_IMPRESSO),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool>>& i) {
                           return std::string(std::get<0>(i.param)) + (std::get<1>(i.param) ? "_cheio" : "_travado");
                         });

TEST_F(BancoIndisponivel, SomenteLeitura) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  ObservadorPassos = [](const std::string& passo) {
    if (passo == PASSO_DOCUMENTO_IMPRESSO) frmmodulo->Conexao_pdv.ExecSQL("pragma query_only = 1");
  };
  Paga(v, 0, 20);
  ConfereFalha("somente leitura", "readonly");
  ObservadorPassos = nullptr;
  frmmodulo->Conexao_pdv.ExecSQL("pragma query_only = 0");
  ConfereConclusao(v);
}

}  // namespace
