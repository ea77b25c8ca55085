// The NFC-e's road to the authority as the sale takes it: the document
// signed and validated once and sent as it was validated, and the service
// status asked once for the sales of a minute.
#include <gtest/gtest.h>

#include <QPushButton>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/ImportacaoWeb.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/venda.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"
#include "testing/TestCertificates.h"

namespace {

const std::string CWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

class EmissaoNFCe : public ::testing::Test {
protected:
  EmissaoNFCe() : sefaz(nfeteste::CPastaSchemas) {}
  void SetUp() override {
    PreparaLoja(caixa);
    PreparaNFCe(caixa, sefaz);
  }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  int Pedidos(const std::string& servico) {
    int n = 0;
    for (const fake::SefazRequest& pedido : sefaz.Server().Journal()) n += pedido.Namespace == CWsdl + servico;
    return n;
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  TCaixa caixa;
  fake::SefazNFe sefaz;
};

// The sale signs and validates its NFC-e, and the send takes it as it is:
// one signature per document, and the authority receives the element that
// was validated and saved before it left.
TEST_F(EmissaoNFCe, AssinadaUmaVezEEnviadaComoFoiValidada) {
  TfrmVenda& v = Inicia();
  int assinaturas = 0;
  // The hook takes the place of the certificate's CNPJ check, which this
  // shop passes.
  frmmodulo->VEXONFCe->SetOnAntesDeAssinar([&](AnsiString&, const std::string&, const std::string&,
                                               const std::string&, const std::string&,
                                               const std::string&) { ++assinaturas; });
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(Conta("select count(*) from cupom where nfce_num = 41 and offline = 0"), 1);
  EXPECT_EQ(assinaturas, 1);
  std::string corpo;
  for (const fake::SefazRequest& pedido : sefaz.Server().Journal())
    if (pedido.Namespace == CWsdl + "NFeAutorizacao4") corpo = pedido.Body;
  // The signed file kept before the send under its key, which the
  // authorised copy then replaces.
  const std::vector<std::string> validadas = Arquivos(PastaNFCe(caixa) + "Validadas", "-nfe.xml");
  ASSERT_EQ(validadas.size(), 1u);
  EXPECT_TRUE(EndsStr(caixa.Valor("select chave_nfce from cupom").AsString() + "-nfe.xml", validadas[0])) << validadas[0];
  for (const std::string& arquivo : validadas) {
    const std::string salvo = fake::ReadBinaryFile(arquivo);
    const size_t inicio = salvo.find("<NFe ");
    const size_t fim = salvo.find("</NFe>");
    ASSERT_NE(inicio, std::string::npos) << arquivo;
    ASSERT_NE(fim, std::string::npos) << arquivo;
    EXPECT_NE(corpo.find(salvo.substr(inicio, fim + 6 - inicio)), std::string::npos) << arquivo;
  }
  frmmodulo->VEXONFCe->SetOnAntesDeAssinar(nullptr);
}

// An issuer that comes from the back office in a city no table of the till
// was given (the issuer had no city code before) sells with NFC-e that the
// authority takes: the code comes from the program's own table.
TEST_F(EmissaoNFCe, EmitenteDaRetaguardaNumaCidadeNovaEmiteNFCe) {
  caixa.Executa("update emitente set cod_municipio_ibge = null");
  const std::string arquivo = caixa.Pasta + "RECV1.xml";
  fake::WriteBinaryFile(
      arquivo, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><sync><produtos/><promocoes/><clientes/>"
                           "<funcionarios/><formas/><emitente><id>000001</id><cnpj>") +
                   fake::TestCertificates::kShopCnpj + "</cnpj><ie>110042490114</ie><razao_social>" +
                   fake::TestCertificates::kShopName +
                   "</razao_social><nome_fantasia>EMPRESA DE TESTE</nome_fantasia><cep>13010-000</cep>"
                   "<endereco>RUA BARAO DE JAGUARA</endereco><numero>900</numero><uf>SP</uf><cidade>CAMPINAS</cidade>"
                   "<bairro>CENTRO</bairro><crt>3</crt><nfce_serie>1</nfce_serie><nfce_numero>41</nfce_numero>"
                   "</emitente></sync>");
  ImportaArquivoWeb(caixa.Banco(), arquivo);
  ASSERT_EQ(caixa.Valor("select cod_municipio_ibge from emitente").AsString(), "3509502");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where nfce_num = 41 and offline = 0"), 1);
  std::string corpo;
  for (const fake::SefazRequest& pedido : sefaz.Server().Journal())
    if (pedido.Namespace == CWsdl + "NFeAutorizacao4") corpo = pedido.Body;
  EXPECT_NE(corpo.find("<cMunFG>3509502</cMunFG>"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("<cMun>3509502</cMun><xMun>CAMPINAS</xMun>"), std::string::npos) << corpo;
}

// The answer "in operation" serves the sales of a minute: the screen's
// start and two sales ask once; a sale after the minute asks again.
TEST_F(EmissaoNFCe, StatusEmOperacaoServeAsVendasDeUmMinuto) {
  TfrmVenda& v = Inicia();
  EXPECT_EQ(Pedidos("NFeStatusServico4"), 1);
  for (int venda = 0; venda < 2; ++venda) {
    Registra(v, {"6"});
    Paga(v, 0, 15);
    ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  }
  EXPECT_EQ(Conta("select count(*) from cupom where offline = 0 and nfce_protocolo <> ''"), 2);
  EXPECT_EQ(Pedidos("NFeStatusServico4"), 1);
  EXPECT_EQ(Pedidos("NFeAutorizacao4"), 2);

  v.StatusSefaz.ConfirmadoEm -= TStatusSefaz::Validade;
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Pedidos("NFeStatusServico4"), 2);
  EXPECT_EQ(Conta("select count(*) from cupom where offline = 0"), 3);
}

// A send the authority refuses leaves nothing kept but the refusal in the
// till's log: the confirmation tried again asks for the status first; so
// does the sale after a status other than "in operation".
TEST_F(EmissaoNFCe, EnvioRecusadoOuServicoParadoPerguntaDeNovo) {
  TfrmVenda& v = Inicia();
  ASSERT_EQ(Pedidos("NFeStatusServico4"), 1);
  sefaz.QueueBatch(225);
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  const std::string log = fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("NFC-e 41 n"), std::string::npos) << log;
  EXPECT_NE(log.find("Rejeicao: Falha no Schema XML do lote de NFe"), std::string::npos) << log;
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Pedidos("NFeStatusServico4"), 2);
  EXPECT_EQ(Conta("select count(*) from cupom where offline = 0"), 1);

  // Stopped at the screen's start: the sale asks, and goes to contingency
  // when the service is still stopped.
  caixa.Encerra();
  sefaz.SetStatus(108);
  TfrmVenda& outra = Inicia();
  const int antes = Pedidos("NFeStatusServico4");
  Registra(outra, {"6"});
  Paga(outra, 0, 15);
  ASSERT_FALSE(outra.Venda.Aberta) << Mensagem(outra);
  EXPECT_EQ(Pedidos("NFeStatusServico4"), antes + 1);
  EXPECT_EQ(Conta("select count(*) from cupom where offline = 1"), 1);
}

}  // namespace
