// The fiscal-printer bridge over the emulated vendor libraries
// (testing/ecf), and its answers for a model it does not drive.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "devices/unECF.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "testing/TestTools.h"

namespace {

std::string Fake(const std::string& lib) { return std::string(QUORSYS_FAKE_ECF_DIR) + "/lib" + lib + ".so"; }

// The emulation's own functions in one of the libraries.
class TEmulador {
public:
  // dlopen hands back the loaded copy when the same file is opened again, so replies set through
  // this handle reach the library the bridge is pointed at. RTLD_NOW makes an unresolved function
  // fail here, not at its first call.
  explicit TEmulador(const std::string& lib) : FHandle(dlopen(Fake(lib).c_str(), RTLD_NOW)) {
    if (!FHandle) throw std::runtime_error(dlerror());
    FResposta = reinterpret_cast<void (*)(const char*, int, const char*, int)>(dlsym(FHandle, "FakeEcf_Resposta"));
    FChamadas = reinterpret_cast<int (*)(char*, int)>(dlsym(FHandle, "FakeEcf_Chamadas"));
    // Runs for each new object because the library and its static state can outlive a test while
    // another handle keeps it loaded.
    reinterpret_cast<void (*)()>(dlsym(FHandle, "FakeEcf_Limpa"))();
  }
  ~TEmulador() { dlclose(FHandle); }
  // retorno is what the named function will return, bytes what it hands to its caller. The length
  // is passed separately, so a reply may contain a null byte, as one serial number below does.
  void Responde(const std::string& funcao, int retorno, const std::string& bytes = "") {
    FResposta(funcao.c_str(), retorno, bytes.data(), static_cast<int>(bytes.size()));
  }
  std::string Chamadas() {
    char buffer[8192];
    return std::string(buffer, FChamadas(buffer, sizeof buffer));
  }

private:
  void* FHandle;
  void (*FResposta)(const char*, int, const char*, int);
  int (*FChamadas)(char*, int);
};

class BridgeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved before the assignments below, since TearDown puts these globals back for the tests
    // that follow.
    antes = BibliotecasECF;
    BibliotecasECF.Bematech = Fake("BEMAFI32");
    BibliotecasECF.Daruma = Fake("Daruma32");
    BibliotecasECF.Convecf = Fake("CONVECF");
    BibliotecasECF.Epson = Fake("InterfaceEpson");
    BibliotecasECF.Tec44 = Fake("Tec44Win");
    BibliotecasECF.PastaRetorno = pasta.Path();
    formato = FormatSettings;
    // The expected amounts and dates use the decimal comma and day-first order, so the results
    // must not depend on the settings of the machine.
    FormatSettings = TFormatSettings::Brazilian();
    // Reads the field when called, so a test can switch the mode by setting fiscal. The lambda
    // holds this, so TearDown has to clear it before the fixture is destroyed.
    ECFImpressoraFiscal = [this] { return fiscal; };
  }
  void TearDown() override {
    BibliotecasECF = antes;
    FormatSettings = formato;
    ECFImpressoraFiscal = nullptr;
  }
  TBibliotecasECF antes;
  TFormatSettings formato;
  fake::TempDir pasta;
  bool fiscal = true;
};

TEST_F(BridgeTest, AModelItDoesNotDriveAnswersErroOrNothing) {
  // The driven models are 1 to 4; these values lie just outside that range, plus a negative one.
  for (int modelo : {0, 5, -1}) {
    for (auto rotina : {cECF_Fecha, cECF_Numero_Serie, cECF_Numero_Cupom, cECF_Numero_Contador_Cupom,
                        cECF_Numero_Contador_Relatorio_Gerencial, cECF_Numero_Contador_Operacao_NF,
                        cECF_Fecha_Gerencial, cECF_Data_Hora})
      EXPECT_EQ(rotina(modelo), "ERRO") << modelo;
    EXPECT_EQ(cECF_Abre_Gerencial(modelo, "X"), "ERRO");
    EXPECT_EQ(cECF_Usa_Gerencial(modelo, "X"), "ERRO");
    for (auto rotina : {cECF_Cupom_Fiscal_Aberto, cECF_Grande_Total, cECF_ReducaoZ_Venda_Bruta,
                        cECF_ReducaoZ_Totalizador_Geral, cECF_Analisa_Retorno, cECF_Retorno_Impressora})
      EXPECT_EQ(rotina(modelo), "") << modelo;
  }
}

TEST_F(BridgeTest, WithoutItsLibraryAModelAnswersAsOneItDoesNotDrive) {
  BibliotecasECF.Bematech = "/nao/existe/libBEMAFI32.so";
  BibliotecasECF.Epson = "libNaoExiste.so";
  for (int modelo : {1, 4}) {
    EXPECT_EQ(cECF_Numero_Serie(modelo), "ERRO");
    EXPECT_EQ(cECF_Numero_Cupom(modelo), "ERRO");
    EXPECT_EQ(cECF_Abre_Gerencial(modelo, "X"), "ERRO");
    EXPECT_EQ(cECF_Grande_Total(modelo), "");
    EXPECT_EQ(cECF_Cupom_Fiscal_Aberto(modelo), "");
    EXPECT_EQ(cECF_Retorno_Impressora(modelo), "");
  }
  EXPECT_FALSE(EPSON_CupomFiscalAberto());
  EXPECT_NO_THROW(FormFeed());
}

TEST_F(BridgeTest, TheClockIsTheComputersOutsideTheFiscalMode) {
  EXPECT_EQ(cECF_Data_Hora(0), "ERRO");
  // Outside the fiscal mode the model does not matter: even 0, refused a line earlier, gets the
  // computer's time.
  fiscal = false;
  const TDateTime antes = Now();
  const std::string texto = cECF_Data_Hora(0);
  ASSERT_EQ(texto.size(), 19u) << texto;
  const TDateTime lido = StrToDateTime(texto, TFormatSettings::Brazilian());
  // The text has whole seconds only, so lido can lie before antes although it was read later; the
  // tolerance leaves room for that.
  EXPECT_LE(SecondsBetween(lido, antes), 2);
  ECFImpressoraFiscal = nullptr;  // unset: not the fiscal kind
  EXPECT_NE(cECF_Data_Hora(1), "ERRO");
}

TEST_F(BridgeTest, TheClockOfEachModel) {
  TEmulador bema("BEMAFI32"), epson("InterfaceEpson");
  // Day, month and two-digit year, then the time after the bar; 26 becomes 2026. The library of
  // model 4 sends four year digits without a bar and signals success with 0 instead of 1.
  bema.Responde("Bematech_FI_DataHoraImpressora", 1, "101226|140509");
  EXPECT_EQ(cECF_Data_Hora(1), "10/12/2026 14:05:09");
  epson.Responde("EPSON_Obter_Hora_Relogio", 0, "10122026140509");
  EXPECT_EQ(cECF_Data_Hora(4), "10/12/2026 14:05:09");
  // A failing call answers the analysis of its code.
  bema.Responde("Bematech_FI_DataHoraImpressora", -6);
  EXPECT_EQ(cECF_Data_Hora(1), "Impressora Desligada ou Desconectada!");
}

TEST_F(BridgeTest, GrandTotalAndZFigures) {
  TEmulador bema("BEMAFI32"), daruma("Daruma32"), epson("InterfaceEpson");
  bema.Responde("Bematech_FI_GrandeTotal", 1, std::string(18, '0'));
  EXPECT_EQ(cECF_Grande_Total(1), "0");
  // The last two digits are cents, so 12345 reads as 123,45.
  bema.Responde("Bematech_FI_GrandeTotal", 1, "000000000000012345");
  EXPECT_EQ(cECF_Grande_Total(1), "123,45");
  epson.Responde("EPSON_Obter_GT", 3);
  EXPECT_EQ(cECF_Grande_Total(4), "ERRO");

  // Digits only, then characters 301 to 318.
  const std::string digitos = "1A2" + std::string(298, '7') + "-000000000001000050";
  // Without the A and the hyphen, 12 and 298 sevens make exactly 300 digits, so the figure starts
  // at digit 301. It reads 1000050 cents, or 10000,5. Counting positions before the cleaning would
  // shift the result.
  bema.Responde("Bematech_FI_DadosUltimaReducaoMFD", 1, digitos);
  EXPECT_EQ(cECF_ReducaoZ_Totalizador_Geral(1), "10000,5");

  std::string rz(1164, ' ');
  // Two figures of 18 digits stand side by side, at offsets 8 and 26: 2000,00 and 500,00. The
  // general total is the first, and gross sales are the difference, 2000 - 500 = 1500.
  rz.replace(8, 18, "000000000000200000");
  rz.replace(26, 18, "000000000000050000");
  daruma.Responde("Daruma_FIMFD_RetornaInformacao:140", 1, rz);
  EXPECT_EQ(cECF_ReducaoZ_Totalizador_Geral(2), "2000");
  EXPECT_EQ(cECF_ReducaoZ_Venda_Bruta(2), "1500");

  epson.Responde("EPSON_Obter_Venda_Bruta", 0, "000000000012345|999");
  EXPECT_EQ(cECF_ReducaoZ_Venda_Bruta(4), "123,45");
  // A figure that is not a number reaches the caller as a conversion error.
  bema.Responde("Bematech_FI_GrandeTotal", 1, "ABC");
  EXPECT_THROW(cECF_Grande_Total(1), EConvertError);
}

TEST_F(BridgeTest, GrossSalesComeFromTheSummaryFile) {
  TEmulador bema("BEMAFI32"), conv("CONVECF");
  const std::string arquivo = pasta.File("Retorno.txt");
  EXPECT_EQ(cECF_ReducaoZ_Venda_Bruta(1), "Arquivo " + arquivo + " não encontrado!");
  EXPECT_EQ(cECF_ReducaoZ_Venda_Bruta(3), "Arquivo " + pasta.Path() + "/ Retorno.txt não encontrado!");
  std::string linha(60, ' ');
  // Both sales lines begin with the same ten characters, but the amount starts at offset 33 for
  // model 1 and 44 for model 3. The currency sign is dropped and the last two digits are cents, so
  // 1234567 gives 12345,67 and 500 gives 5.
  linha.replace(0, 10, "Venda Brut");
  linha.replace(33, 16, "R$ 0000001234567");
  std::string linha3(60, ' ');
  linha3.replace(0, 10, "Venda Brut");
  linha3.replace(44, 16, "000000000000500");
  fake::WriteBinaryFile(arquivo, "Mapa Resumo\r\nVenda Liquida\r\n" + linha + "\r\n" + linha3 + "\r\n");
  EXPECT_EQ(cECF_ReducaoZ_Venda_Bruta(1), "12345,67");
  fake::WriteBinaryFile(arquivo, linha3 + "\r\n");
  EXPECT_EQ(cECF_ReducaoZ_Venda_Bruta(3), "5");
  fake::WriteBinaryFile(arquivo, "Sem vendas\r\n");
  // A file without a sales line counts as no sales, unlike a missing file, which answers with a
  // message.
  EXPECT_EQ(cECF_ReducaoZ_Venda_Bruta(1), "0");
  EXPECT_NE(bema.Chamadas().find("Bematech_FI_MapaResumoMFD()"), std::string::npos);
}

TEST_F(BridgeTest, SerialNumbersAndCounters) {
  TEmulador bema("BEMAFI32"), daruma("Daruma32"), conv("CONVECF"), epson("InterfaceEpson");
  // The null byte must not reach the caller: the answer has 12 characters, not 13.
  bema.Responde("Bematech_FI_NumeroSerieMFD", 1, std::string("123456789012") + '\0');
  EXPECT_EQ(cECF_Numero_Serie(1), "123456789012");
  daruma.Responde("Daruma_FIMFD_RetornaInformacao:78", 1, "DR0112345678");
  EXPECT_EQ(Trim(cECF_Numero_Serie(2)), "DR0112345678");
  std::string dados(108, ' ');
  dados.replace(0, 20, "EP99887766554433221X");
  epson.Responde("EPSON_Obter_Dados_Impressora", 0, dados);
  EXPECT_EQ(cECF_Numero_Serie(4), "EP99887766554433221X");
  EXPECT_EQ(EPSON_NumeroSerie(), "EP99887766554433221X");

  // One reply holds the four counters read here, six digits each. Offsets 0, 18, 36 and 42 get
  // different values, so a routine reading the wrong slot fails.
  std::string contadores(84, '0');
  contadores.replace(0, 6, "000123");
  contadores.replace(18, 6, "000045");
  contadores.replace(36, 6, "000007");
  contadores.replace(42, 6, "000099");
  epson.Responde("EPSON_Obter_Contadores", 0, contadores);
  EXPECT_EQ(cECF_Numero_Cupom(4), "000123");
  EXPECT_EQ(cECF_Numero_Contador_Operacao_NF(4), "000045");
  EXPECT_EQ(cECF_Numero_Contador_Relatorio_Gerencial(4), "000007");
  EXPECT_EQ(cECF_Numero_Contador_Cupom(4), "000099");

  bema.Responde("Bematech_FI_NumeroCupom", 1, "004321");
  EXPECT_EQ(cECF_Numero_Cupom(1), "004321");
  daruma.Responde("Daruma_FIMFD_RetornaInformacao:30", 1, "000010");
  EXPECT_EQ(cECF_Numero_Contador_Cupom(2), "000010");
  // The coupon counter of model 3 skips the status query.
  conv.Responde("ECF_ContadorCupomFiscalMFD", 1, "000011");
  conv.Responde("ECF_RetornoImpressora", 1, "6,128,0");
  EXPECT_EQ(cECF_Numero_Contador_Cupom(3), "000011");
  EXPECT_EQ(cECF_Numero_Cupom(3), " Fim do Papel!");
  // A code the analysis knows is the answer.
  bema.Responde("Bematech_FI_NumeroCupom", -5);
  EXPECT_EQ(cECF_Numero_Cupom(1), "Erro ao Abrir a Porta de Comunicação!");
}

TEST_F(BridgeTest, ReturnCodesAndPrinterStatus) {
  TEmulador bema("BEMAFI32"), daruma("Daruma32"), conv("CONVECF"), epson("InterfaceEpson");
  // 81 hex has two bits set, 80 and 01, and each adds its own sentence with a leading space. The
  // 40 of the next case has no sentence in this field, so the answer is OK.
  bema.Responde("Bematech_FI_RetornoImpressora", 1, "6,0x81,0");
  EXPECT_EQ(cECF_Retorno_Impressora(1), " Fim do Papel! Nº de Parâmetros Inválidos!");
  bema.Responde("Bematech_FI_RetornoImpressora", 1, "6,0x40,0");
  EXPECT_EQ(cECF_Retorno_Impressora(1), "OK");
  // A 21 in the first field is the ASCII NAK and decides the answer by itself; 6 is ACK and leaves
  // it to the two status bytes.
  bema.Responde("Bematech_FI_RetornoImpressora", 1, "21,0,0");
  EXPECT_EQ(cECF_Retorno_Impressora(1), "A Impressora retornou NAK. O programa será abortado!");
  bema.Responde("Bematech_FI_RetornoImpressora", 1, "6,0,0x41");
  EXPECT_EQ(cECF_Retorno_Impressora(1), " Memória Fiscal Lotada. Comando não Executado.");

  epson.Responde("EPSON_Obter_Estado_Impressora", 0, std::string(20, '0'));
  EXPECT_EQ(cECF_Retorno_Impressora(4), "Período de vendas fechado.Resultado sem erro.");
  // The 8 is the only change from the reply above, and it removes the sentence about the closed
  // sales period: there a cleared bit is what gets reported.
  epson.Responde("EPSON_Obter_Estado_Impressora", 0, "00000000000000800000");
  EXPECT_EQ(cECF_Retorno_Impressora(4), "Resultado sem erro.");
  // The last four digits are a result code, accepted in lower case too, and give the final
  // sentence; the digits before them add sentences in front. FFFF below has no entry and gives the
  // unknown-error text.
  epson.Responde("EPSON_Obter_Estado_Impressora", 0, "0200000080080C000a26");
  EXPECT_EQ(cECF_Retorno_Impressora(4),
            "String com data inválida.Impressora Desligada.Impressora sem papel.Erro de leitura/escrita da Memória "
            "Fiscal.Período de vendas fechado.Mensagem promocional já impressa.");
  epson.Responde("EPSON_Obter_Estado_Impressora", 0, "0000001000000080FFFF");
  EXPECT_EQ(cECF_Retorno_Impressora(4), "String não está vazia ou contém hora inválida.Erro desconhecido.");
  epson.Responde("EPSON_Obter_Estado_Impressora", 2);
  EXPECT_EQ(cECF_Retorno_Impressora(4), "ERRO");

  // The analysis judges this global, so it is set just before each check. Success is 1 for models
  // 1 and 2 but 0 for model 4.
  IRetorno = 1;
  EXPECT_EQ(cECF_Analisa_Retorno(2), "OK");
  for (int codigo : {0, -1, 2}) {
    IRetorno = codigo;
    EXPECT_EQ(cECF_Analisa_Retorno(2), "Erro de Comunicação!");
  }
  IRetorno = 1;
  EXPECT_EQ(cECF_Analisa_Retorno(1), "OK");
  IRetorno = -22;
  EXPECT_EQ(cECF_Analisa_Retorno(1), "Não foi possível terminar a Impressão!");
  EXPECT_EQ(cECF_Analisa_Retorno(3), "Não foi possível terminal a Impressão!");
  IRetorno = 0;
  EXPECT_EQ(cECF_Analisa_Retorno(4), "OK");

  daruma.Responde("Daruma_FI_RetornaErroExtendido", 1, " 17 ");
  EXPECT_EQ(cECF_Retorno_Impressora(2), "\"Estouro\" de capacidade numérica (overflow).");
  daruma.Responde("Daruma_FI_RetornaErroExtendido", 1, "555 ");
  EXPECT_EQ(cECF_Retorno_Impressora(2), "OK");
}

TEST_F(BridgeTest, OpenCoupon) {
  TEmulador bema("BEMAFI32"), daruma("Daruma32"), epson("InterfaceEpson");
  bema.Responde("Bematech_FI_FlagsFiscais", 1, "0x81");
  EXPECT_EQ(cECF_Cupom_Fiscal_Aberto(1), "SIM");
  // 83 hex differs from 81 only in bit 02, and that turns the answer into NAO although bit 01 is
  // still set.
  bema.Responde("Bematech_FI_FlagsFiscais", 1, "0x83");
  EXPECT_EQ(cECF_Cupom_Fiscal_Aberto(1), "NAO");
  daruma.Responde("Daruma_FI_StatusCupomFiscal", 1, "1");
  EXPECT_EQ(cECF_Cupom_Fiscal_Aberto(2), "SIM");
  epson.Responde("EPSON_Obter_Estado_Cupom", 0, "01");
  EXPECT_EQ(cECF_Cupom_Fiscal_Aberto(4), "SIM");
  EXPECT_TRUE(EPSON_CupomFiscalAberto());
  // The bytes still say 01, but the call itself fails, and the return value takes precedence.
  epson.Responde("EPSON_Obter_Estado_Cupom", 1, "01");
  epson.Responde("EPSON_Obter_Estado_Impressora", 0, "00000000000000800000");
  EXPECT_EQ(cECF_Cupom_Fiscal_Aberto(4), "NAO");
}

TEST_F(BridgeTest, ManagementReportsAndPortClosing) {
  TEmulador bema("BEMAFI32"), conv("CONVECF"), epson("InterfaceEpson");
  EXPECT_EQ(cECF_Abre_Gerencial(1, "RECIBO"), "OK");
  EXPECT_EQ(cECF_Usa_Gerencial(1, "Valor: 10,00"), "OK");
  EXPECT_EQ(cECF_Fecha_Gerencial(1), "OK");
  // Each report call is followed by a status query, and the text sent gains a line feed.
  EXPECT_EQ(bema.Chamadas(),
            "Bematech_FI_RelatorioGerencial(RECIBO\n)\nBematech_FI_RetornoImpressora()\n"
            "Bematech_FI_RelatorioGerencial(Valor: 10,00\n)\nBematech_FI_RetornoImpressora()\n"
            "Bematech_FI_FechaRelatorioGerencial()\nBematech_FI_RetornoImpressora()\n");

  EXPECT_EQ(cECF_Abre_Gerencial(4, "RECIBO"), "OK");
  EXPECT_EQ(cECF_Fecha_Gerencial(4), "OK");
  // The title is not passed to the opening call; it goes out as the first printed line, with no
  // line feed added.
  EXPECT_EQ(epson.Chamadas(),
            "EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(1)\nEPSON_NaoFiscal_Imprimir_LinhaEX(RECIBO)\n"
            "EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(1)\n");
  // A report that does not open prints no line.
  epson.Responde("EPSON_NaoFiscal_Abrir_Relatorio_Gerencial", 5);
  epson.Responde("EPSON_Obter_Estado_Impressora", 0, "00000000000000800303");
  EXPECT_EQ(cECF_Abre_Gerencial(4, "X"), "Erro de Impressão.");
  EXPECT_EQ(epson.Chamadas().find("Imprimir_LinhaEX(X)"), std::string::npos);

  EXPECT_EQ(cECF_Fecha(1), "OK");
  EXPECT_EQ(cECF_Fecha(2), "OK");
  EXPECT_EQ(cECF_Fecha(3), "ERRO");
  // The call did reach the library, so this ERRO differs from that of a model whose library is
  // missing.
  EXPECT_NE(conv.Chamadas().find("ECF_FechaPortaSerial()"), std::string::npos);
  EXPECT_EQ(cECF_Fecha(4), "OK");
}

TEST_F(BridgeTest, AmountsAsTheCallersFormatThem) {
  EXPECT_EQ(FormatarValor(10, 0, false), "10");
  // With true the comma is left out, so 10,000 becomes 10000 and the reader must know the number
  // of decimals.
  EXPECT_EQ(FormatarValor(10, 3, true), "10000");
  EXPECT_EQ(FormatarValor(Currency(1234.5), 2, false), "1234,50");
  EXPECT_EQ(FormatarValor(Currency(1234.5), 2, true), "123450");
  EXPECT_EQ(FormatarValor(Currency(-0.5), 2, false), "-0,50");
}

TEST_F(BridgeTest, TheKeyboardDisplay) {
  TEmulador tec("Tec44Win");
  OpenTec44();
  FormFeed();
  DispStr("TOTAL R$ 10,00");
  LineFeed();
  CarRet();
  CloseTec44();
  // The log keeps calls and arguments in order, so a missing, extra or swapped call fails the
  // comparison.
  EXPECT_EQ(tec.Chamadas(), "OpenTec44()\nFormFeed()\nDispStr(TOTAL R$ 10,00)\nLineFeed()\nCarRet()\nCloseTec44()\n");
}

}  // namespace
