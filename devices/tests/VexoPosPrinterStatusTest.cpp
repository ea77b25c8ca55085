// Status, information and cheques against a printer on a pseudo-terminal
// that answers its queries; cheques on a file port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/VexoEscDaruma.h"
#include "devices/VexoPosPrinter.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/DevicePeers.h"
#include "testing/TestTools.h"

namespace {

using ::testing::HasSubstr;

// Lists the states in the order of the enumeration, not in the order they were found. A space
// follows each name, the last one included, so the expected texts end in a space.
std::string Nomes(const TVexoPosPrinterStatus& s) {
  std::string r;
  for (int i = stErro; i <= stBOF; ++i)
    if (s.Contem(static_cast<TVexoPosTipoStatus>(i))) r += PosTipoStatusToStr(static_cast<TVexoPosTipoStatus>(i)) + " ";
  return r;
}

// An ESC/POS printer that answers the information queries; the test adds
// the status answers.
void RespostasEpson(fake::FakePrinter& p, int Capacidades) {
  // A text answer is an underscore, the text and a zero byte. The zero is appended as a character
  // because a string built from a literal stops before its terminator.
  p.Answer(Bytes({0x1D, 0x49, 0x42}), std::string("_EPSON") + '\0');
  // The space after the version is deliberate: the information is expected to show "1.00" without
  // it.
  p.Answer(Bytes({0x1D, 0x49, 0x41}), std::string("_1.00 ") + '\0');
  p.Answer(Bytes({0x1D, 0x49, 0x43}), std::string("_TM-T20") + '\0');
  p.Answer(Bytes({0x1D, 0x49, 0x44}), std::string("_X5XT0001") + '\0');
  // One byte of bits: 02 is the cutter, 08 the cheque station with MICR and 40 the authentication,
  // so 4A has them all.
  p.Answer(Bytes({0x1D, 0x49, 0x32}), Bytes({Capacidades}));
}

class ImpressoraNaSerial : public ::testing::Test {
protected:
  // Selects the model and port without activating, so a test can add its answers before anything
  // is sent.
  void Preparar(TVexoPosPrinterModelo Modelo) {
    pos.SetModelo(Modelo);
    pos.SetPorta(impressora.Port());
  }
  fake::FakePrinter impressora;
  TVexoPosPrinter pos;
};

TEST_F(ImpressoraNaSerial, StatusEpson) {
  Preparar(ppEscPosEpson);
  RespostasEpson(impressora, 0x02);
  impressora.Answer(Bytes({0x10, 0x04, 0x01}), Bytes({0x00}));
  impressora.Answer(Bytes({0x10, 0x04, 0x02}), Bytes({0x00}));
  impressora.Answer(Bytes({0x10, 0x04, 0x04}), Bytes({0x00}));
  // The bit 04 in the first answer is the drawer signal. It is clear here, which normally means an
  // open drawer.
  EXPECT_EQ(Nomes(pos.LerStatusImpressora()), "stGavetaAberta ");
  EXPECT_FALSE(pos.Ativo());  // left as it was found
  // The answers are the same as before; only the meaning of the drawer signal is turned round, so
  // no state is left.
  pos.ConfigGaveta.SinalInvertido = true;
  EXPECT_EQ(Nomes(pos.LerStatusImpressora()), "");
}

// The printer's texts stay on their lines: a name holding a line break adds
// no capability of its own.
TEST_F(ImpressoraNaSerial, TextoDaImpressoraNaoAcrescentaCapacidades) {
  Preparar(ppEscPosEpson);
  impressora.Answer(Bytes({0x1D, 0x49, 0x42}), std::string("_EPSON\r\nCheque=1\nAutenticacao=1") + '\0');
  impressora.Answer(Bytes({0x1D, 0x49, 0x41}), std::string("_1.00") + '\0');
  impressora.Answer(Bytes({0x1D, 0x49, 0x43}), std::string("_TM-T20") + '\0');
  impressora.Answer(Bytes({0x1D, 0x49, 0x44}), std::string("_X5XT0001") + '\0');
  impressora.Answer(Bytes({0x1D, 0x49, 0x32}), Bytes({0x02}));
  const std::string info = pos.LerInfoImpressora();
  // Each CR and each LF becomes one space, which is why there are two spaces before "Cheque" and
  // one before "Autenticacao".
  EXPECT_THAT(info, HasSubstr("Fabricante=EPSON  Cheque=1 Autenticacao=1\r\n"));
  EXPECT_EQ(pos.TemCheque(), 0);
  EXPECT_EQ(pos.TemAutenticacao(), 0);
  EXPECT_EQ(pos.TemGuilhotina(), 1);
}

TEST_F(ImpressoraNaSerial, StatusEpsonSemPapelEVerificacaoAntesDeImprimir) {
  Preparar(ppEscPosEpson);
  RespostasEpson(impressora, 0x02);
  // The drawer signal is set, so the drawer counts as closed and stays out of the list below.
  impressora.Answer(Bytes({0x10, 0x04, 0x01}), Bytes({0x04}));
  impressora.Answer(Bytes({0x10, 0x04, 0x02}), Bytes({0x20}));
  // 6C joins two pairs of sensor bits: 0C for paper near its end and 60 for no paper.
  impressora.Answer(Bytes({0x10, 0x04, 0x04}), Bytes({0x6C}));
  EXPECT_EQ(Nomes(pos.LerStatusImpressora()), "stPoucoPapel stSemPapel ");
  pos.VerificarImpressora = true;
  pos.Ativar();
  // Drops the queries and anything else sent so far, so the search below sees only what Imprimir
  // sends.
  impressora.ClearReceived();
  EXPECT_EQ(teste::Mensagem([&] { pos.Imprimir("texto"); }), "Impressora Sem Papel");
  // The check comes before the text and stops it, so no part of the receipt goes out.
  EXPECT_EQ(impressora.Received().find("texto"), std::string::npos);
}

TEST_F(ImpressoraNaSerial, ImpressoraMudaDaStatusDesconhecidoNoTempo) {
  Preparar(ppEscPosEpson);
  const uint64_t inicio = GetTickCount64();
  // A silent printer gives a state and not an exception, so a caller that polls the status keeps
  // running. LerInfoImpressora, having no such state to return, raises.
  EXPECT_EQ(Nomes(pos.LerStatusImpressora(2)), "stErroLeitura ");
  EXPECT_LT(GetTickCount64() - inicio, 3000u);
  EXPECT_THAT(teste::Mensagem([&] { pos.LerInfoImpressora(); }), HasSubstr("tempo esgotado"));
}

TEST_F(ImpressoraNaSerial, InformacoesECapacidadesEpson) {
  Preparar(ppEscPosEpson);
  RespostasEpson(impressora, 0x4A);
  EXPECT_EQ(pos.LerInfoImpressora(),
            "Fabricante=EPSON\r\nFirmware=1.00\r\nModelo=TM-T20\r\nSerial=X5XT0001\r\nGuilhotina=1\r\nCheque=1\r\n"
            " MICR=1\r\nAutenticacao=1\r\n");
  EXPECT_EQ(pos.TemGuilhotina(), 1);
  EXPECT_EQ(pos.TemCheque(), 1);
  EXPECT_EQ(pos.TemMICR(), 1);
  EXPECT_EQ(pos.TemAutenticacao(), 1);
}

TEST_F(ImpressoraNaSerial, LeituraDoCMC7Epson) {
  Preparar(ppEscPosEpson);
  pos.Ativar();
  // The answer is an underscore, a status byte, the band and a zero. Only the band is returned,
  // and the spaces that the reader puts in and around it are removed.
  impressora.Answer(Bytes({0x1C, 0x62}), "_" + Bytes({0x01}) + " <0019  1234<0180010515>6000012345: " + '\0');
  EXPECT_EQ(pos.LeituraCheque(), "<00191234<0180010515>6000012345:");
}

TEST_F(ImpressoraNaSerial, LeituraDoCMC7ComErroDaNada) {
  Preparar(ppEscPosEpson);
  pos.Ativar();
  // The bit 20 in the status byte marks a failed reading, so the characters that did arrive are
  // dropped instead of being returned as a partial band.
  impressora.Answer(Bytes({0x1C, 0x62}), "_" + Bytes({0x20}) + "<0019" + '\0');
  EXPECT_EQ(pos.LeituraCheque(), "");
}

TEST_F(ImpressoraNaSerial, StatusBematechElginEDaruma) {
  Preparar(ppEscBematech);
  impressora.Answer(Bytes({0x1D, 0xF8, 0x31}), Bytes({0x00}));  // one byte of five
  // An answer cut short counts as a reading error; the one byte that came is not interpreted.
  EXPECT_EQ(Nomes(pos.LerStatusImpressora()), "stErroLeitura ");
  impressora.Answer(Bytes({0x05}), Bytes({0x02}));
  pos.SetModelo(ppEscVox);
  // The single byte 02 stands for three states at once on this model.
  EXPECT_EQ(Nomes(pos.LerStatusImpressora()), "stSemPapel stOffLine stTampaAberta ");
  pos.SetModelo(ppEscDaruma);
  impressora.Answer(Bytes({0x1D, 0x05}), Bytes({0x91}));
  // Daruma also reads its information when activated: not answered here.
  EXPECT_THAT(teste::Mensagem([&] { pos.LerStatusImpressora(); }), HasSubstr("tempo esgotado"));
}

// The answer of Daruma's 1B E5: character 9 the cutter, 12 the columns.
std::string ConfiguracaoDaruma(char Colunas) {
  std::string r(40, '0');
  r[8] = '1';
  r[11] = Colunas;
  return "#" + r + "\r";
}

TEST_F(ImpressoraNaSerial, DarumaConfiguradaPelaImpressora) {
  Preparar(ppEscDaruma);
  impressora.Answer(Bytes({0x1B, 0xC7}), ":1.23\r");
  impressora.Answer(Bytes({0x1B, 0xC3}), ":20001\r");
  impressora.Answer(Bytes({0x1B, 0xE5}), ConfiguracaoDaruma('1'));
  pos.Ativar();
  // The column digit '1' gives 52 columns; the next test has '0' and gets 48.
  EXPECT_EQ(pos.ColunasFonteNormal, 52);
  EXPECT_EQ(pos.ColunasFonteCondensada(), 69);
  EXPECT_TRUE(dynamic_cast<TVexoEscDaruma&>(pos.PosPrinter()).Configurado());
  // Three queries of two bytes each and the 41 bytes of the configuration command. The bytes
  // arrive asynchronously, so the test must wait for them before it looks.
  ASSERT_TRUE(impressora.WaitReceived(3 * 2 + 41, 2000));
  EXPECT_THAT(impressora.Received(), HasSubstr(TVexoEscDaruma::ComandoConfiguracao('0')));
  // Configured: printing does not send the configuration again.
  impressora.ClearReceived();
  pos.Imprimir("x");
  ASSERT_TRUE(impressora.WaitReceived(3, 2000));
  // Only the line spacing goes before the text, so the whole of what was sent can be compared.
  EXPECT_EQ(impressora.Received(), Bytes({0x1B, 0x32}) + "x");
}

TEST_F(ImpressoraNaSerial, DarumaAntigaTemCondensadoMaisLargo) {
  Preparar(ppEscDaruma);
  impressora.Answer(Bytes({0x1B, 0xC7}), ":1.00\r");
  impressora.Answer(Bytes({0x1B, 0xC3}), ":2000\r");
  impressora.Answer(Bytes({0x1B, 0xE5}), ConfiguracaoDaruma('0'));
  pos.Ativar();
  EXPECT_EQ(pos.ColunasFonteNormal, 48);
  EXPECT_EQ(pos.ColunasFonteCondensada(), 57);
}

TEST_F(ImpressoraNaSerial, EsperaDoChequeCanceladaEjetaOCheque) {
  Preparar(ppEscPosEpson);
  RespostasEpson(impressora, 0x08);  // cheque station and MICR
  impressora.Answer(Bytes({0x10, 0x04, 0x01}), Bytes({0x04}));
  impressora.Answer(Bytes({0x10, 0x04, 0x02}), Bytes({0x00}));
  impressora.Answer(Bytes({0x10, 0x04, 0x04}), Bytes({0x00}));
  impressora.Answer(Bytes({0x10, 0x04, 0x05}), Bytes({0x2C}));  // waiting for a slip, not at its top
  impressora.Answer(Bytes({0x10, 0x04, 0x08, 0x01}), Bytes({0x2C}));
  std::vector<TVexoPosOperacaoCheque> avisos;
  // The handler asks to cancel on its first call. It is called a second time to report the
  // cancellation, so both operations are recorded.
  pos.OnAguardarCheque = [&](const TVexoPosPrinterStatus&, TVexoPosOperacaoCheque op, bool& cancelar) {
    avisos.push_back(op);
    cancelar = true;
  };
  const uint64_t inicio = GetTickCount64();
  pos.ImprimirTextoCheque(10, 20, "texto", true, 5);
  // The limit given was 5 seconds, so ending before 3 shows that the cancellation ended the wait.
  EXPECT_LT(GetTickCount64() - inicio, 3000u);
  EXPECT_EQ(avisos, (std::vector<TVexoPosOperacaoCheque>{agcImpressao, agcCancelado}));
  const std::string ejetar = Bytes({0x10, 0x05, 0x03, 0x18, 0x1B, 0x53, 0x1C, 0x61, 0x32, 0x0C});
  // The bytes may arrive after the call returns, so this looks up to 100 times at 20 ms intervals,
  // about two seconds, and stops as soon as the eject command is there.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 100 && impressora.Received().find(ejetar) == std::string::npos; ++i) Sleep(20);
    return impressora.Received().find(ejetar) != std::string::npos;
  }());
  // Checked once the eject command has arrived: a text sent before it would already be among the
  // received bytes.
  EXPECT_EQ(impressora.Received().find("texto"), std::string::npos);
}

TEST_F(ImpressoraNaSerial, EsperaDoChequeTemLimite) {
  Preparar(ppEscPosEpson);
  RespostasEpson(impressora, 0x08);
  for (const char c : {'\x01', '\x02', '\x04'}) impressora.Answer(Bytes({0x10, 0x04, c}), Bytes({0x04}));
  impressora.Answer(Bytes({0x10, 0x04, 0x05}), Bytes({0x2C}));
  impressora.Answer(Bytes({0x10, 0x04, 0x08, 0x01}), Bytes({0x2C}));
  // Nobody answers the wait: it ends by itself after the seconds given.
  const uint64_t inicio = GetTickCount64();
  // No OnAguardarCheque handler is set, so nothing can cancel and only the limit of 1 second ends
  // the wait.
  pos.ImprimirTextoCheque(10, 20, "texto", true, 1);
  const uint64_t decorrido = GetTickCount64() - inicio;
  // The lower bound shows that the whole second was waited. The upper one leaves room for the
  // status queries.
  EXPECT_GE(decorrido, 1000u);
  EXPECT_LT(decorrido, 5000u);
}

// ------------------------------------------------------------ cheques on a file port

class ChequeEmArquivo : public ::testing::Test {
protected:
  // A file port gives no answers, so these tests check only the bytes written. The port and the
  // log are both in the temporary folder.
  void SetUp() override {
    pos.SetModelo(ppEscPosEpson);
    pos.SetPorta(pasta.File("cheque.txt"));
    pos.ArqLOG = pasta.File("pos.log");
    pos.Ativar();
    pos.Inicializada = true;
  }
  std::string Enviado() { return fake::ReadBinaryFile(pasta.File("cheque.txt")); }
  // The page-mode position of a point of the layout (cheque 154 x 93 mm).
  static std::string Posicao(int X, int Y) {
    // Distances are taken from the opposite edges of the cheque and turned into dots, cut to whole
    // numbers. Point (46, 67) gives 108 x 5.65 = 610 and 26 x 6.2 = 161. A point beyond the edge
    // counts as 1 mm: X = 165 gives 5 dots.
    return Bytes({0x1B, 0x24}) + IntToLEStr(static_cast<int>(std::max(154 - X, 1) * 5.65), 2) + Bytes({0x1D, 0x24}) +
           IntToLEStr(static_cast<int>(std::max(93 - Y, 1) * 6.2), 2);
  }
  // Declared before pos, so pos is destroyed first, while the folder that holds its port still
  // exists.
  fake::TempDir pasta;
  TVexoPosPrinter pos;
};

TEST_F(ChequeEmArquivo, BancoComLayoutProprio) {
  pos.ImprimirCheque(237, 1234.5, EncodeDate(2024, 3, 5), "Fulano de Tal", "Curitiba", "Pagamento");
  const std::string e = Enviado();
  // The # marks on both sides close the amount in, so nothing can be written before or after it.
  EXPECT_THAT(e, HasSubstr(Posicao(46, 67) + "#1.234,50#\n"));
  EXPECT_THAT(e, HasSubstr(Posicao(150, 58) +
                           "#Hum Mil e Duzentos e Trinta e Quatro Reais e Cinquenta Centavos#\n"));
  // This X lies outside the 154 mm of the cheque, so it exercises the lower limit of 1 mm.
  EXPECT_THAT(e, HasSubstr(Posicao(165, 45) + "Fulano de Tal\n"));
  EXPECT_THAT(e, HasSubstr(Posicao(67, 38) + "05\n"));
  // 87 is the c with cedilla as one byte in the printer's code page.
  EXPECT_THAT(e, HasSubstr(Posicao(55, 38) + "Mar\x87o\n"));
  EXPECT_THAT(e, HasSubstr(Posicao(17, 38) + "2024\n"));
  // Page mode from bottom to top over the cheque, printed and left.
  EXPECT_TRUE(StartsStr(Bytes({0x1D, 0x28, 0x47, 0x02, 0x00, 0x54, 0x01, 0x1B, 0x4C, 0x1B, 0x54, 0x01}),
                        e.substr(e.find(Bytes({0x1D, 0x28, 0x47, 0x02, 0x00, 0x54, 0x01})))));
  // The page is printed, standard mode comes back, and a form feed ends the job.
  EXPECT_TRUE(EndsStr(Bytes({0x1B, 0x0C, 0x1B, 0x53, 0x0C}), e));
}

TEST_F(ChequeEmArquivo, BancoSemLayoutUsaOPadrao) {
  pos.ImprimirCheque(999, 10, EncodeDate(2024, 1, 2), "X", "Y", "");
  EXPECT_THAT(Enviado(), HasSubstr(Posicao(45, 67) + "#10,00#\n"));  // bank 341's amount position
  // The caller gets no error for an unknown bank; the change of layout is told only in the log.
  EXPECT_THAT(fake::ReadBinaryFile(pos.ArqLOG), HasSubstr("   Banco 999 nao encontrado, usando Banco: 341"));
}

TEST_F(ChequeEmArquivo, LayoutSemSecaoChequePoeTudoNoCanto) {
  // Without a cheque section the size is zero, so the distances from the edges are negative and
  // are raised to 1 mm. This gives 5 and 6 dots whatever the position of the amount.
  fake::WriteBinaryFile(pasta.File("VexoPosCheque.ini"), "[001]\nNome=X\nValor=43,63\n");
  pos.PosCheques().SetFileName(pasta.File("VexoPosCheque.ini"));
  pos.ImprimirCheque(1, 1, EncodeDate(2024, 1, 2), "", "", "");
  EXPECT_THAT(Enviado(), HasSubstr(Bytes({0x1B, 0x24, 0x05, 0x00, 0x1D, 0x24, 0x06, 0x00}) + "#1,00#"));
  // The missing file is reported when the name is set, not at the first cheque.
  EXPECT_EQ(teste::Mensagem([&] { pos.PosCheques().SetFileName(pasta.File("nada.ini")); }),
            "Arquivo: " + pasta.File("nada.ini") + " não encontrado");
}

TEST_F(ChequeEmArquivo, ValorAlemDoExtensoNaoImprimeTexto) {
  EXPECT_EQ(teste::Mensagem([&] { pos.ImprimirCheque(1, 1e13, EncodeDate(2024, 1, 2), "", "", ""); }),
            "Valor acima do permitido");
  // Both the figures and the words are printed between # marks, so finding none shows that neither
  // reached the port before the exception.
  EXPECT_EQ(Enviado().find("#"), std::string::npos);
}

}  // namespace
