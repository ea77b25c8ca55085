// The non-fiscal receipt as bytes on the printer's port, and the drawer pulse.
#include <gtest/gtest.h>

#include <regex>

#include "Caixa.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"

namespace {

class ImpressaoTest : public ::testing::Test {
protected:
  void SetUp() override {
    caixa.Inicia();
    porta = caixa.PortaImpressora();
    TipoImpressora = NaoFiscal;
  }
  std::string Bytes() const { return FileExists(porta) ? fake::ReadBinaryFile(porta) : std::string(); }
  TCaixa caixa;
  std::string porta;
};

const std::string FIM = "\x1B\x48\x14\x1B\x35\r\n";

TEST_F(ImpressaoTest, ReciboNaoFiscalIgualAoArquivoDeReferencia) {
  sNumero_Cupom = "000123";
  dData_Sistema = EncodeDate(2026, 3, 14);
  iQtdLinhasFinal = 2;
  ASSERT_EQ(Imp_Abre_Cupom(porta, "", "Consumidor Final", "", false), "OK");
  ASSERT_EQ(Imp_Vende_item(porta, "000001", "ARROZ TIPO 1 5KG", "UN", "1800", 1, 21.99, 0, 0, "$", 21.99), "OK");
  ASSERT_EQ(Imp_Vende_item(porta, "000002", "FEIJÃO PRETO 1KG", "UN", "1800", 2, 8.49, 0, 0, "$", 16.98), "OK");
  ASSERT_EQ(Imp_Vende_item(porta, "000003", "BANANA PRATA", "KG", "1800", 1.25, 5.98, 0, 0, "$", 7.48), "OK");
  ASSERT_EQ(Imp_Cancela_Item(porta, "003"), "OK");
  ASSERT_EQ(Imp_Inicia_Fechamento(porta, 38.97, 0, 0, 38.97), "OK");
  ASSERT_EQ(Imp_Forma_Pgto(porta, "DINHEIRO", 50), "OK");
  ASSERT_EQ(Imp_Termina_Fechamento(porta, "OBRIGADO PELA PREFERÊNCIA!", 50, 11.03), "OK");
  // The time of the header is the printing's own: the reference has 10:30.
  const std::string recibo = std::regex_replace(Bytes(), std::regex("Emis: 14/03/2026 [0-9]{2}:[0-9]{2}"),
                                                "Emis: 14/03/2026 10:30");
  const std::string referencia = fake::ReadBinaryFile(QUORSYS_TEST_DATA_DIR "/recibo_nao_fiscal.bin");
  EXPECT_EQ(recibo, referencia);
}

TEST_F(ImpressaoTest, LinhasDaImpressora) {
  InicializaVariaveis();
  Imp->SetPorta(porta);
  Imp->SetConcomitante(true);
  Imp->Imprime("AÇÚCAR", {Esquerda});
  Imp->Imprime("ABCDE", {Centraliza});
  Imp->Imprime(std::string(49, '-'), {Centraliza});
  Imp->Imprime("", {});
  Imp->Imprime("x", {fNegrito, Justif});
  EXPECT_EQ(Bytes(), std::string("\x41\x80\x55\x43\x41\x52") + std::string(42, ' ') + FIM +  //
                         std::string(22, ' ') + "ABCDE" + std::string(21, ' ') + FIM +      //
                         std::string(48, '-') + FIM + FIM +                                //
                         "\x1B\x47\x1B\x61\x33\x1B\x61\x33x" + FIM);
}

TEST_F(ImpressaoTest, ItemEmDuasLinhas) {
  Imp_Vende_item(porta, "123", "ARROZ", "UN", "", 2, 5, 0, 0, "$", 10);
  const std::string segunda = "2,000 UN  X     5,00    =    10,00";
  EXPECT_EQ(Bytes(), "000123 ARROZ" + std::string(36, ' ') + FIM + std::string(48 - segunda.size(), ' ') + segunda + FIM);
}

TEST_F(ImpressaoTest, OutraImpressoraNaoImprimeNada) {
  TipoImpressora = SemImpressora;
  EXPECT_EQ(Imp_Abre_Cupom(porta, "", "", "", false), "OK");
  EXPECT_EQ(Imp_Cancela_Cupom(porta), "OK");
  EXPECT_FALSE(FileExists(porta));
}

TEST_F(ImpressaoTest, PortaInacessivelLevantaErro) {
  EXPECT_THROW(Imp_Cancela_Item("/sem/pasta/impressora.txt", "001"), EInOutError);
}

TEST_F(ImpressaoTest, GavetaPorModelo) {
  for (const auto& [modelo, pulso] : std::vector<std::pair<std::string, std::string>>{
           {"BEMATECH", std::string("\x1B\x76", 2)},
           {"DARUMA", std::string("\x1B\x70", 2)},
           {"EPSON", std::string("\x1B\x70\x00\x0A\x64", 5)},
           {"Epson", ""}}) {
    SCOPED_TRACE(modelo);
    DeleteFile(porta);
    caixa.Parametro("IMPRESSORA_MODELO", modelo);
    AcionaGavetaNaoFiscal(porta);
    EXPECT_EQ(Bytes(), pulso);
  }
  AcionaGavetaNaoFiscal("/sem/pasta/gaveta.txt");  // silent
}

TEST_F(ImpressaoTest, ContadorDeDocumentos) {
  EXPECT_DOUBLE_EQ(Max(""), 123);
  EXPECT_DOUBLE_EQ(Max(""), 124);
  EXPECT_EQ(caixa.Valor("select numero from sequencia").AsString(), "124");
  caixa.Executa("delete from sequencia");
  EXPECT_DOUBLE_EQ(Max(""), 0);
}

}  // namespace
