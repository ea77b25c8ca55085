// The CliSiTef client against the fake CliSiTef library: the command loop
// with menus, typed fields and messages, a payment approved, printed and
// confirmed, a refusal, a pending transaction settled at the next start,
// the binding's failures and status texts, and the mapping of the library's
// result fields.
#include <gtest/gtest.h>

#include <deque>

#include "tef/VexoTEFDCliSiTef.h"
#include "tef/tests/Fixturas.h"
#include "testing/FalsaTEF.h"

namespace {

// A script for the fake library to which the tests add their own prompts. Each cmd line holds the
// command, the field, the minimum and maximum length and the text; command 0 delivers a result
// field. The fake fills in the names in braces, numbering the NSUs from 100001, and turns the
// written \n into line breaks. A fim line ends the dialogue with its status, where 0 is approval.
const std::string CAprovacao =
    "cmd|0|100|0|0|0200\n"
    "cmd|0|105|0|0|{data}\n"
    "cmd|0|121|0|0|VIA CLIENTE\\nVALOR {valor}\\nNSU {nsu}\n"
    "cmd|0|122|0|0|VIA ESTABELECIMENTO\\nVALOR {valor}\n"
    "cmd|0|133|0|0|{nsu}\n"
    "cmd|0|134|0|0|{nsu}\n"
    "cmd|0|135|0|0|AUT{nsu}\n"
    "cmd|0|156|0|0|REDECARD\n"
    "cmd|0|950|0|0|01425787000104\n"
    "fim|0\n";

class ClienteCliSiTef : public ::testing::Test {
protected:
  // Declared in this order, the folder and the fake library outlive the client, which may still
  // call the library while it is being taken down.
  ClienteCliSiTef() : Falsa(Pasta.File("clisitef"), "QUORSYS_CLISITEF_FALSA"), Host(TEF) {}

  void SetUp() override {
    TEF.SetPathBackup(Pasta.File("TEF"));
    TEF.SetEsperaSleep(10);
    TEF.EsperaMinimaMensagemFinal = 0;
    TEF.EsperaMensagemRelatorio = 0;
    TEF.SetArqLOG(Pasta.File("TEF.log"));
    TEF.SetAutoFinalizarCupom(false);
    // Every wait is recorded, and the flag handed back is read at each call; it starts as false,
    // so the dialogue runs to its end unless a test sets it.
    TEF.OnAguardaResp = [this](const std::string& Arquivo, int, bool& Interromper) {
      Esperas.push_back(Arquivo);
      Interromper = InterromperEspera;
    };
    Host.SubTotal = 100;
    Cliente().SetPathDLL(QUORSYS_CLISITEF_FALSA_PASTA);
    Cliente().SetNomeDLL(QUORSYS_CLISITEF_FALSA_NOME);
    Cliente().EnderecoIP = "127.0.0.1";
    Cliente().CodigoLoja = "00000000";
    Cliente().NumeroTerminal = "SE000001";
    Cliente().ExibirErroRetorno = true;
    // Choices are taken from the queue one by one. -99 means going back and sets Voltar, while -1
    // passes as an ordinary value and means that nothing was chosen. With an empty queue Item is
    // left untouched.
    Cliente().OnExibeMenu = [this](const std::string& Titulo, const TStringList& Opcoes, int& Item, bool& Voltar) {
      Menus.push_back(Titulo + ":" + Opcoes.CommaText());
      if (Escolhas.empty()) return;
      Item = Escolhas.front();
      Escolhas.pop_front();
      Voltar = Item == -99;
    };
    Cliente().OnObtemCampo = [this](const std::string& Titulo, int, int, int TipoCampo, TVexoTEFDCliSiTefOperacaoCampo,
                                    std::string& Resposta, bool& Digitado, bool&) {
      // The answer is recorded as the client prepared it, before a queued text replaces it; the
      // cheque test depends on this to see what the client composed.
      Campos.push_back(Titulo + ":" + std::to_string(TipoCampo) + ":" + Resposta);
      if (Digitados.empty()) return;  // the prepared answer, as it came
      Resposta = Digitados.front();
      Digitados.pop_front();
      // The text <cancela> is the queue's way of saying that the operator typed nothing.
      Digitado = Resposta != "<cancela>";
    };
  }

  TVexoTEFDCliSiTef& Cliente() { return TEF.TEFCliSiTef(); }
  void Inicializar() { TEF.Inicializar(gpCliSiTef); }
  TStringList Backups() const {
    TStringList arquivos;
    FindFiles(Pasta.File("TEF") + "/Vexo_CliSiTef_*.tef", arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }
  // The log may not exist yet; an absent file reads as an empty text and does not fail.
  std::string Log() const { return FileExists(Pasta.File("TEF.log")) ? ReadFileBytes(Pasta.File("TEF.log")) : ""; }

  fake::TempDir Pasta;
  fake::FalsaTEF Falsa;
  TVexoTEFD TEF;
  THostTEF Host;
  std::deque<int> Escolhas;
  std::deque<std::string> Digitados;
  std::vector<std::string> Menus, Campos, Esperas;
  bool InterromperEspera = false;
};

TEST_F(ClienteCliSiTef, AMenuAndATypedCardEndInAnApprovalThatIsPrintedAndConfirmedWithItsDocument) {
  // Command 1 shows a message, command 4 sets the title used by the next menu, command 21 offers
  // options separated by semicolons, and command 30 asks for typed input, here field 512 with 13
  // to 19 characters.
  Falsa.Cenario(
      "transacao\n"
      "cmd|1|0|0|0|INSIRA OU PASSE O CARTAO\n"
      "cmd|4|0|0|0|FORMA DE PAGAMENTO\n"
      "cmd|21|0|0|0|1:Credito;2:Debito\n"
      "cmd|30|512|13|19|DIGITE O NUMERO DO CARTAO\n"
      "cmd|0|1190|0|0|1111\n" +
      CAprovacao);
  Inicializar();
  EXPECT_EQ(Falsa.Chamadas("Configura").size(), 1u);
  // The choice is a zero-based position, so 1 picks the second option. What goes back to the
  // library is the option's own code, hence "Continua|0|2" below.
  Escolhas = {1};
  Digitados = {"4111111111111111"};
  ASSERT_TRUE(TEF.CRT(12.34, "03", "000123"));

  const std::vector<std::string> inicio = fake::FalsaTEF::Campos(Falsa.Chamadas("Inicia").back());
  EXPECT_EQ(inicio[1], "0");         // the card function
  EXPECT_EQ(inicio[2], "12,34");     // Brazilian separators
  EXPECT_EQ(inicio[3], "000123");
  EXPECT_EQ(inicio[7], "[10]");      // the host takes no discount
  EXPECT_EQ(Menus, (std::vector<std::string>{"FORMA DE PAGAMENTO:1:Credito,2:Debito"}));
  const std::vector<std::string> respostas = Falsa.Chamadas("Continua|0|");
  // Searched for anywhere in the list, because the loop answers every command with a Continua call
  // and the position of this one is not the point.
  EXPECT_NE(std::find(respostas.begin(), respostas.end(), "Continua|0|2"), respostas.end());
  EXPECT_TRUE(Host.Mostrou("opmExibirMsgOperador:INSIRA OU PASSE O CARTAO"));

  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  EXPECT_EQ(r.Rede, "REDECARD");
  EXPECT_EQ(r.NSU, "100001");
  EXPECT_EQ(r.CodigoAutorizacaoTransacao, "AUT100001");
  EXPECT_EQ(r.DocumentoVinculado, "000123");
  EXPECT_DOUBLE_EQ(r.ValorTotal, 12.34);
  // Credit although the debit option was chosen: the kind of payment comes from field 100 of the
  // script, 0200, and not from the menu.
  EXPECT_TRUE(r.Credito);
  EXPECT_EQ(r.TipoOperacao, opAvista);
  EXPECT_EQ(r.NFCeSAT.CNPJCredenciadora, "01425787000104");
  EXPECT_TRUE(r.Sucesso);
  // The typed card number is kept masked, in the backup and in the log.
  ASSERT_EQ(Backups().Count(), 1);
  EXPECT_EQ(ReadFileBytes(Backups()[0]).find("4111111111111111"), std::string::npos);
  // The first six and the last four digits stay and the middle becomes asterisks: 16 digits give 6
  // + 6 + 4. The full number must appear in neither file, so its absence is checked as well as the
  // mask.
  EXPECT_NE(ReadFileBytes(Backups()[0]).find("512-000 = 411111******1111"), std::string::npos);
  EXPECT_EQ(Log().find("4111111111111111"), std::string::npos);

  // Taken before printing, because r belongs to the pending list and cannot be relied on
  // afterwards. The library has to receive the date of the receipt to find the transaction.
  const std::string dataDoComprovante = FormatDateTime("yyyymmdd", r.DataHoraTransacaoComprovante);
  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  ASSERT_EQ(Host.Vias.size(), 2u);
  EXPECT_EQ(Host.Vias[0], "VIA CLIENTE\r\nVALOR 12,34\r\nNSU 100001\r\n");
  EXPECT_EQ(Host.Vias[1], "VIA ESTABELECIMENTO\r\nVALOR 12,34\r\n");
  const std::vector<std::string> finaliza = fake::FalsaTEF::Campos(Falsa.Chamadas("Finaliza").back());
  // The first argument tells confirming from undoing: 1 confirms, and the tests that undo expect
  // 0.
  EXPECT_EQ(finaliza[1], "1");
  EXPECT_EQ(finaliza[2], "000123");
  EXPECT_EQ(finaliza[3], dataDoComprovante);
  EXPECT_EQ(Falsa.Chamadas("Confirmada"), (std::vector<std::string>{"Confirmada|000123|100001"}));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteCliSiTef, ARefusalShowsTheLibrarysTextAndLeavesNothingToSettle) {
  Falsa.Cenario("transacao\ncmd|1|0|0|0|CONSULTANDO\nfim|-40\n");
  Inicializar();
  // Unlike an error at binding, a refusal is an ordinary result: CRT returns false, and the status
  // -40 is turned into the text shown to the operator.
  EXPECT_FALSE(TEF.CRT(20, "03", "55"));
  EXPECT_TRUE(Host.Mostrou("opmOK:Transação negada pelo SiTef"));
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  EXPECT_EQ(Backups().Count(), 0);
  // Nothing was approved, so there is no transaction to confirm or undo and the closing call must
  // be absent.
  EXPECT_TRUE(Falsa.Chamadas("Finaliza").empty());
  // The input was blocked for the dialogue and released after it.
  ASSERT_FALSE(Host.Bloqueios.empty());
  EXPECT_FALSE(Host.Bloqueios.back());
}

TEST_F(ClienteCliSiTef, LeavingAMenuWithoutAChoiceCancelsAndGoingBackShowsItAgain) {
  // One transaction for each payment: the first is dropped at its menu, and the approval written
  // after it is not reached.
  Falsa.Cenario("transacao\ncmd|21|0|0|0|1:Credito;2:Debito\n" + CAprovacao +
                "transacao\ncmd|21|0|0|0|1:Credito;2:Debito\n" + CAprovacao);
  Inicializar();
  Escolhas = {-1};
  EXPECT_FALSE(TEF.CRT(10, "03", "1"));
  EXPECT_EQ(Falsa.Chamadas("Continua|-1").size(), 1u);
  // -2 is the status for a cancellation by the operator; its text is checked in StatusTexts.
  EXPECT_EQ(Falsa.Chamadas("Resultado").back(), "Resultado|-2|1|100001");
  EXPECT_TRUE(Host.Mostrou("opmRemoverMsgOperador:"));
  // Back (the handler's VoltarMenu), then the debit option.
  Escolhas = {-99, 1};
  EXPECT_TRUE(TEF.CRT(10, "03", "2"));
  // Going back is sent to the library as a 1 in the first argument, where -1 stops the dialogue
  // and 0 carries on with an answer.
  EXPECT_EQ(Falsa.Chamadas("Continua|1|").size(), 1u);
  // Three menus in all: one for the abandoned payment, and two for the second, shown again after
  // going back.
  EXPECT_EQ(Menus.size(), 3u);
}

TEST_F(ClienteCliSiTef, APaymentLeftByAKilledTillIsUndoneOrConfirmedAsTheSaleStood) {
  // Both interrupted payments read the same script although each is made by a new client, so it
  // holds two approvals, numbered 100001 and 100002.
  Falsa.Cenario("transacao\n" + CAprovacao + "transacao\n" + CAprovacao);
  // The client is local to the lambda and disappears with the payment approved but not finalised,
  // leaving its backup file as the only trace. It shares the fixture's backup folder, or the next
  // start would find nothing.
  const auto pagamentoInterrompido = [&](const std::string& Documento) {
    TVexoTEFD anterior;
    THostTEF host(anterior);
    anterior.SetPathBackup(Pasta.File("TEF"));
    anterior.SetEsperaSleep(10);
    anterior.SetAutoFinalizarCupom(false);
    anterior.OnAguardaResp = [](const std::string&, int, bool&) {};
    host.SubTotal = 40;
    TVexoTEFDCliSiTef& c = anterior.TEFCliSiTef();
    c.SetPathDLL(QUORSYS_CLISITEF_FALSA_PASTA);
    c.SetNomeDLL(QUORSYS_CLISITEF_FALSA_NOME);
    c.OnExibeMenu = [](const std::string&, const TStringList&, int&, bool&) {};
    c.OnObtemCampo = [](const std::string&, int, int, int, TVexoTEFDCliSiTefOperacaoCampo, std::string&, bool&,
                        bool&) {};
    anterior.Inicializar(gpCliSiTef);
    ASSERT_TRUE(anterior.CRT(40, "03", Documento));
  };

  pagamentoInterrompido("777");
  ASSERT_EQ(Backups().Count(), 1);
  Host.Estado = 'V';  // the sale was still open: undone
  Inicializar();
  // An open sale at the start means that the goods were not handed over under this payment, so the
  // closing call carries 0 and the backup is deleted afterwards.
  EXPECT_EQ(fake::FalsaTEF::Campos(Falsa.Chamadas("Finaliza").back())[1], "0");
  EXPECT_EQ(Falsa.Chamadas("Desfeita"), (std::vector<std::string>{"Desfeita|777|100001"}));
  EXPECT_TRUE(Host.Mostrou("opmOK:Transação não efetuada.\r\nFavor reter o Cupom"));
  EXPECT_EQ(Backups().Count(), 0);

  // A start settles leftovers only when the client is not already initialised, so it is shut down
  // before the second round.
  TEF.DesInicializar(gpCliSiTef);
  pagamentoInterrompido("888");
  Host.Estado = 'L';  // the sale had ended: confirmed
  TEF.ConfirmarAntesDosComprovantes = true;
  Inicializar();
  // The first payment was undone and does not appear here; only document 888 is confirmed, with
  // the second NSU.
  EXPECT_EQ(Falsa.Chamadas("Confirmada"), (std::vector<std::string>{"Confirmada|888|100002"}));
  EXPECT_TRUE(Host.Mostrou("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\nNSU: 100002"));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteCliSiTef, EachDocumentIsFinalisedOnceAndByItsWholeNumber) {
  Falsa.Cenario("transacao\n" + CAprovacao);
  Inicializar();
  ASSERT_TRUE(TEF.CRT(10, "03", "123"));
  TEF.CNF("", "", "", "123");
  TEF.CNF("", "", "", "12");  // not a part of "123"
  TEF.CNF("", "", "", "123");
  const std::vector<std::string> finaliza = Falsa.Chamadas("Finaliza");
  // Three requests give two library calls. The repeated 123 is skipped as already finalised, while
  // 12 still goes through: documents are compared whole, so one contained in another does not
  // count as done.
  ASSERT_EQ(finaliza.size(), 2u);
  EXPECT_EQ(fake::FalsaTEF::Campos(finaliza[0])[2], "123");
  EXPECT_EQ(fake::FalsaTEF::Campos(finaliza[1])[2], "12");
}

TEST_F(ClienteCliSiTef, AChequeGoesWithItsPreparedAnswers) {
  Falsa.Cenario("transacao\ncmd|30|517|1|40|DADOS DO CHEQUE\n" + CAprovacao);
  Inicializar();
  ASSERT_TRUE(TEF.CHQ(30, "02", "9", "", 'J', "12.345.678/0001-95", EncodeDate(2024, 6, 1), "1", "0234", "5",
                      "12345", "6", "000123", "7", "41"));
  // Digitados is empty, so the prepared answer passes unchanged. After "0:" come the bank 41 as
  // 041, the 1 as 001, then 0234 with its digit 5, the account 12345 padded to 0000012345 with 6,
  // and the cheque 000123 with 7. A change to any width would shift all that follows.
  EXPECT_EQ(Campos, (std::vector<std::string>{"DADOS DO CHEQUE:517:0:04100102345000001234560001237"}));
  EXPECT_EQ(fake::FalsaTEF::Campos(Falsa.Chamadas("Inicia").back())[7], "[15;25]");
}

TEST_F(ClienteCliSiTef, AReprintPrintsItsViasAsTheyComeAndFinalisesNothing) {
  // Only the first transaction delivers field 56, which marks the dialogue as a reprint. It also
  // carries an NSU, which must not lead to a closing call.
  Falsa.Cenario(
      "transacao\ncmd|0|56|0|0|1\ncmd|0|121|0|0|VIA 1\ncmd|0|122|0|0|VIA 2\ncmd|0|134|0|0|999\nfim|0\n"
      "transacao\ncmd|0|121|0|0|VIA 1\nfim|0\n");
  Inicializar();
  Host.Estado = 'L';
  TVexoTEFDCliSiTef& c = Cliente();
  // The request has to return 10000, meaning that the library has commands waiting, before
  // ContinuarRequisicao can run the loop that handles them.
  ASSERT_EQ(c.FazerRequisicao(c.OperacaoReImpressao, "ADM", 0, "", ""), 10000);
  EXPECT_EQ(c.ContinuarRequisicao(true), 0);
  EXPECT_TRUE(c.Reimpressao());
  EXPECT_EQ(Host.Vias, (std::vector<std::string>{"VIA 1\r\n", "VIA 2\r\n"}));
  // The report is opened once for both copies, at the first one, with a line feed between them,
  // and closed when the dialogue ends.
  EXPECT_EQ(Host.Comandos, (std::vector<std::string>{"opeAbreGerencial", "ImprimeVia:trGerencial:1", "opePulaLinhas",
                                                     "ImprimeVia:trGerencial:2", "opeFechaGerencial"}));
  EXPECT_TRUE(Falsa.Chamadas("Finaliza").empty());
  // A printer that keeps failing: the operator gives up and the library is
  // told to stop, and the transaction undone.
  Host.FalharImpressao = 10;
  Host.Respostas = {mrNo};
  ASSERT_EQ(c.FazerRequisicao(c.OperacaoReImpressao, "ADM", 0, "5", ""), 10000);
  c.ContinuarRequisicao(true);
  EXPECT_TRUE(Host.Mostrou("opmYesNo:Erro na impressão.\r\nDeseja tentar novamente ?"));
  EXPECT_EQ(Falsa.Chamadas("Continua|-1").size(), 1u);
  EXPECT_EQ(fake::FalsaTEF::Campos(Falsa.Chamadas("Finaliza").back())[1], "0");
  // The operator's input has to be released on this path too; left blocked after a printer
  // failure, the till could not be used.
  EXPECT_FALSE(Host.Bloqueios.back());
}

TEST_F(ClienteCliSiTef, CustomerDocumentsOnThePinPad) {
  Falsa.Cenario("pinpad_dado=XXXX123.456.789-09\n");
  Inicializar();
  std::string resposta;
  EXPECT_TRUE(TEF.CDP("F", resposta));
  // The pin pad's answer starts with four characters that are not part of the document; they are
  // cut off before it is returned.
  EXPECT_EQ(resposta, "123.456.789-09");
  EXPECT_NE(Falsa.Chamadas("ObtemDadoPinPad").back().find("DIGITE O CPF"), std::string::npos);
  TEF.CDP("X", resposta);
  EXPECT_NE(Falsa.Chamadas("ObtemDadoPinPad").back().find("NUMERO CELULAR"), std::string::npos);
  TEF.ExibirMensagemPinPad("QUORSYS");
  EXPECT_EQ(Falsa.Chamadas("MensagemPinPad").back(), "MensagemPinPad|QUORSYS");
}

TEST(CliSiTefAPI, AMissingFunctionIsNamedAndTheBindingIsTriedAgain) {
  TVexoTEFCliSiTefAPI api;
  api.PathDLL = QUORSYS_CLISITEF_FALSA_PASTA;
  api.NomeDLL = QUORSYS_CLISITEF_INCOMPLETA_NOME;
  try {
    api.SetInicializada(true);
    FAIL();
  } catch (const EVexoTEFErro& e) {
    EXPECT_EQ(std::string(e.what()),
              "Erro ao carregar a função:LeDigitoPinPad de: " + api.LibFullName());
  }
  EXPECT_FALSE(api.Inicializada());
  // Calling a function while the library is not bound gives an empty text instead of jumping
  // through a pointer that was not loaded.
  EXPECT_EQ(api.LeDigitoPinPad("X"), "");
  api.NomeDLL = QUORSYS_CLISITEF_FALSA_NOME;
  // The failed attempt must leave nothing behind that blocks a new one: with only the name
  // changed, the same object binds completely.
  api.SetInicializada(true);
  EXPECT_TRUE(api.Inicializada());
  EXPECT_TRUE(api.VerificaPresencaPinPad());
  api.SetInicializada(false);
  EXPECT_FALSE(api.Inicializada());
}

TEST(CliSiTefAPI, StatusTexts) {
  EXPECT_EQ(TVexoTEFCliSiTefAPI::TraduzirErroInicializacao(0), "");
  // Status 4 is not zero and still has no text, so an empty result does not mean that the status
  // was 0.
  EXPECT_EQ(TVexoTEFCliSiTefAPI::TraduzirErroInicializacao(4), "");
  EXPECT_EQ(TVexoTEFCliSiTefAPI::TraduzirErroInicializacao(3), "Código de terminal inválido");
  EXPECT_EQ(TVexoTEFCliSiTefAPI::TraduzirErroTransacao(0), "");
  EXPECT_EQ(TVexoTEFCliSiTefAPI::TraduzirErroTransacao(-2), "Operação cancelada pelo operador");
  EXPECT_EQ(TVexoTEFCliSiTefAPI::TraduzirErroTransacao(-7), "Erros detectados internamente pela rotina (-7)");
  // Negative codes that share this general text keep their number in it, so that they can be told
  // apart, and positive codes are reported as a denial by the authoriser.
  EXPECT_EQ(TVexoTEFCliSiTefAPI::TraduzirErroTransacao(-11), "Erros detectados internamente pela rotina (-11)");
  EXPECT_EQ(TVexoTEFCliSiTefAPI::TraduzirErroTransacao(5), "Negada pelo autorizador (5)");
}

// The instalments are computed from the count alone, so the count is held
// to the two digits of the layout.
TEST(RespostaCliSiTef, TheInstalmentCountIsHeldToTheLayout) {
  for (const char* contagem : {"2000000", "999999999"}) {
    // A new response for each count, since fields written for one would still be there for the
    // next. Without the limit, the conversion would build millions of instalments from one corrupt
    // field.
    TVexoTEFDRespCliSiTef r;
    r.Conteudo.GravaInformacao(899, 103, "10000");
    r.GravaInformacao(505, contagem);
    r.ConteudoToProperty();
    EXPECT_EQ(r.QtdParcelas, CMaxParcelas) << contagem;
    EXPECT_EQ(r.Parcelas.Count(), CMaxParcelas) << contagem;
  }
}

TEST(RespostaCliSiTef, RepeatedFieldsValuesAndInstalments) {
  TVexoTEFDRespCliSiTef r;
  r.GravaInformacao(600, "01012024");
  r.GravaInformacao(600, "01022024");
  r.GravaInformacao(134, "1");
  r.GravaInformacao(134, "2");
  EXPECT_EQ(r.Conteudo.LeInformacao(600, 1).GetAsString(), "01012024");
  EXPECT_EQ(r.Conteudo.LeInformacao(600, 2).GetAsString(), "01022024");
  EXPECT_EQ(r.Conteudo.AchaLinha(134, 1), -1);
  EXPECT_EQ(r.Conteudo.LeInformacao(134, 0).GetAsString(), "2");

  TVexoTEFDRespCliSiTef s;
  s.Conteudo.GravaInformacao(899, 103, "5000");
  s.GravaInformacao(130, "1000");
  s.GravaInformacao(105, "20240110120000");
  s.GravaInformacao(505, "3");
  s.GravaInformacao(501, "0");
  s.GravaInformacao(100, "0103");
  s.ConteudoToProperty();
  EXPECT_DOUBLE_EQ(s.Saque, 10);
  // The value stored in 899-103 is 5000 cents and the withdrawal is 1000, so the total is 50 + 10
  // = 60, which the three instalments share as 20 each.
  EXPECT_DOUBLE_EQ(s.ValorTotal, 60);
  EXPECT_EQ(s.TipoPessoa, 'J');
  EXPECT_TRUE(s.Debito);
  EXPECT_EQ(s.ParceladoPor, parcADM);
  EXPECT_EQ(s.TipoOperacao, opParcelado);
  ASSERT_EQ(s.Parcelas.Count(), 3);
  EXPECT_DOUBLE_EQ(s.Parcelas.Objects(0)->Valor, 20);
  EXPECT_DOUBLE_EQ(s.Parcelas.Objects(2)->Valor, 20);
  // Instalments fall due every 30 days from the transaction in field 105. Index 1 is the second
  // one, hence 60 days, and the time of day is kept.
  EXPECT_DOUBLE_EQ(s.Parcelas.Objects(1)->Vencimento, EncodeDateTime(2024, 1, 10, 12, 0, 0, 0) + 60);

  TVexoTEFDRespCliSiTef t;
  t.Conteudo.GravaInformacao(899, 103, "10000");
  t.GravaInformacao(4029, "500");
  t.GravaInformacao(511, "3");
  t.ConteudoToProperty();
  // Field 4029 is taken off the total: 100 - 5 = 95.
  EXPECT_DOUBLE_EQ(t.ValorTotal, 95);
  t.Conteudo.GravaInformacao(4029, 0, "");
  // Converting the same response again has to rebuild the instalments, not add to those of the
  // first conversion, which also had three; the count must stay at 3.
  t.ConteudoToProperty();
  ASSERT_EQ(t.Parcelas.Count(), 3);
  EXPECT_DOUBLE_EQ(t.Parcelas.Objects(0)->Valor, 33.33);
  EXPECT_DOUBLE_EQ(t.Parcelas.Objects(1)->Valor, 33.33);
  // 100 divided by 3 is cut to 33.33, and the last instalment takes the cent left over, so the
  // three add up to the total again.
  EXPECT_DOUBLE_EQ(t.Parcelas.Objects(2)->Valor, 33.34);
}

}  // namespace
