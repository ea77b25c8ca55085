// This till's settings as the sale sees them: read when the program starts
// and again when the program itself changes them, not queried at each use.
// (The counters the sale moves, such as the next NFC-e number, are read
// where they are used: the confirmation's tests change them behind it.)
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include <vector>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "sale/venda.h"

namespace {

class Parametros : public ::testing::Test {
protected:
  void SetUp() override { PreparaLoja(caixa); }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  std::vector<int64_t> Series() {
    std::vector<int64_t> series;
    TQuery q(&caixa.Banco(), "select nfce_serie from cupom order by codigo");
    for (q.Open(); !q.Eof(); q.Next()) series.push_back(q.Fields(0).AsInteger());
    return series;
  }
  TCaixa caixa;
};

// Another program writes the series while the till runs: the sales go on
// with the series read at start until the settings are read again.
TEST_F(Parametros, ASettingChangedBehindTheTillWaitsForTheSettingsToBeReadAgain) {
  caixa.Parametro("NFCE_SERIE", 3);
  TfrmVenda& v = Inicia();
  caixa.Executa("update parametros set nfce_serie = 9");
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  frmmodulo->LerParametrosTelas();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Series(), (std::vector<int64_t>{3, 9}));
}

// The printer kind switched on the sale screen is the till's at once,
// stored and read again: the next sale screen opens with it.
TEST_F(Parametros, ThePrinterKindSwitchedIsTheKindOfTheNextSaleScreen) {
  caixa.Parametro("IMPRESSORA_TIPO", 0);
  TfrmVenda& v = Inicia();
  EXPECT_EQ(v.iImpressora, 0);
  Tecla(v.ed_barra, Qt::Key_F8, Qt::ControlModifier);
  EXPECT_EQ(frmmodulo->Ajustes.Impressora.Tipo, NaoFiscal);
  EXPECT_EQ(frmmodulo->Ajustes.Parametros.IMPRESSORA_TIPO, 1);
  TfrmVenda proxima(nullptr, frmmodulo->CaixaDaVenda());
  EXPECT_EQ(proxima.iImpressora, 1);
  EXPECT_EQ(proxima.imgImpressora->toolTip().toStdString(), "Impressora não fiscal");
}

}  // namespace
