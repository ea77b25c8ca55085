// The PayGo Web engine against the fake library: binding, initialisation,
// the transaction loop, the data captures and the PIN-pad operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/Threads.h"
#include "tef/VexoTEFPayGoWebComum.h"
#include "testing/PGWebFalsa.h"
#include "testing/TestTools.h"

namespace {

// Runs the payment engine against a fake PGWeb library and compares what it returns, shows and
// logs with the library calls the fake recorded. The fixture points the engine at the fake and
// stands in for the operator: menus and fields take their answers from queues filled by the test,
// while titles, messages and waits are kept in lists. Tests set a scenario text, initialise, start
// a transaction, then execute it or hand capture records straight to ObterDados. Order matters
// throughout: a transaction needs an initialised engine, and answers must be queued before the
// call that asks for them.
class PGWebAPITeste : public ::testing::Test {
public:
  PGWebAPITeste() : Falsa(Pasta.File("PGWeb")) {
    API.SetPathLib(fake::PGWebFalsa::PastaBiblioteca());
    API.SetNomeLib(fake::PGWebFalsa::NomeBiblioteca());
    API.SetDiretorioTrabalho(Falsa.Pasta());
    API.SetNomeAplicacao("Quorsys");
    API.SetVersaoAplicacao("1.0");
    API.SetSoftwareHouse("Quorsys");
    API.OnGravarLog = [this](const std::string& Linha, bool&) { Log += Linha + "\n"; };
    // An empty queue answers as a cancelling operator, so a test that queues too few choices ends
    // in a cancellation instead of waiting forever. The menu is recorded first, so even a
    // cancelled one can be inspected.
    API.OnExibeMenu = [this](const std::string& Titulo, const TStringList& Opcoes, int& Item, bool& Cancelado) {
      Menus.push_back(Titulo + ":" + Opcoes.CommaText());
      if (Escolhas.empty())
        Cancelado = true;
      else {
        Item = Escolhas.front();
        Escolhas.pop_front();
      }
    };
    // Keeps the whole field definition, which lets tests check titles, masks and validations as
    // well as how often the operator was asked. As with menus, running out of answers cancels.
    API.OnObtemCampo = [this](const TVexoTEFPGWebAPIDefinicaoCampo& Definicao, std::string& Resposta, bool&,
                              bool& Cancelado) {
      Campos.push_back(Definicao);
      if (Digitados.empty())
        Cancelado = true;
      else {
        Resposta = Digitados.front();
        Digitados.pop_front();
      }
    };
    // Drops empty messages, so Telas holds only text somebody would see and an empty Telas means
    // nothing was shown. Entries read terminal:message:time, as in "tmOperador:MAXIMO 100:5000".
    API.OnExibeMensagem = [this](const std::string& Mensagem, TVexoTEFPGWebAPITerminalMensagem Terminal, int Tempo) {
      if (!Mensagem.empty()) Telas.push_back(NomeTerminal(Terminal) + ":" + Mensagem + ":" + std::to_string(Tempo));
    };
    // Called while the engine waits for the PIN pad. The flag is read again at each call, so a
    // test can turn cancelling on between two transactions.
    API.OnAguardaPinPad = [this](TVexoTEFPGWebAPIOperacaoPinPad Operacao, bool& Cancelar) {
      Esperas.push_back(NomeOperacaoPinPad(Operacao));
      Cancelar = CancelarPinPad;
    };
  }
  ~PGWebAPITeste() override = default;

  bool Mostrou(const std::string& Texto) const {
    return std::any_of(Telas.begin(), Telas.end(), [&](const std::string& t) { return t.find(Texto) != std::string::npos; });
  }
  // The values the engine gave PW_iAddParam, by information code.
  std::vector<std::string> Parametros(uint16_t Info) const {
    std::vector<std::string> valores;
    // The closing bar in the search text keeps code 4 from also matching code 40. A recorded call
    // such as "PW_iAddParam|40|12=3" splits into three fields, and index 2 is the value. Values
    // come back in call order and accumulate over the whole test, which is why callers use back()
    // or compare counts.
    for (const std::string& l : Falsa.Chamadas("PW_iAddParam|" + std::to_string(Info) + "|"))
      valores.push_back(fake::PGWebFalsa::Campos(l)[2]);
    return valores;
  }

  // Must stay declared before Falsa: members are built in declaration order, and Falsa is given a
  // path inside this folder. Destruction runs the other way, so the folder outlives the fake.
  fake::TempDir Pasta;
  fake::PGWebFalsa Falsa;
  TVexoTEFPGWebAPI API;
  std::string Log;
  std::deque<int> Escolhas;
  std::deque<std::string> Digitados;
  bool CancelarPinPad = false;
  std::vector<std::string> Menus, Telas, Esperas;
  std::vector<TVexoTEFPGWebAPIDefinicaoCampo> Campos;
};

// A capture record as the library fills it.
TPW_GetData Registro(uint8_t Tipo, uint16_t Info) {
  // The braces zero the whole record, so a test sets just the fields it cares about and the rest
  // read as zero or as empty text.
  TPW_GetData r{};
  r.bTipoDeDado = Tipo;
  r.wIdentificador = Info;
  return r;
}

// The array size is deduced from the field, so the copy cannot run past it. At most N - 1
// characters are written; the last byte keeps the zero set by Registro and ends the text.
template <size_t N>
void Texto(char (&Campo)[N], const char* Valor) {
  std::strncpy(Campo, Valor, N - 1);
}

// ------------------------------------------------------------ binding and start

TEST_F(PGWebAPITeste, InitialisesBindsEveryFunctionAndChecksTheVersion) {
  API.Inicializar();
  EXPECT_TRUE(API.Inicializada());
  EXPECT_TRUE(API.Carregada());
  EXPECT_EQ(Falsa.Chamadas("PW_iInit|" + Falsa.Pasta()).size(), 1u);
  // The version asked with a whole transaction.
  EXPECT_EQ(Falsa.Chamadas("PW_iNewTransac|252").size(), 1u);
  EXPECT_EQ(API.DadosDaTransacao.ValueInfo(PWINFO_RESULTMSG), "0004.0000.0090.0000");
  // This is the text logged for an optional function the library lacks, so its absence shows that
  // all of them were found.
  EXPECT_EQ(Log.find("Função não requerida"), std::string::npos);
  // Again: the library answers that it is initialised already, which is success.
  API.DesInicializar();
  API.Inicializar();
  EXPECT_TRUE(API.Inicializada());
}

TEST_F(PGWebAPITeste, MissingOptionalFunctionsAreOnlyLogged) {
  API.SetNomeLib("PGWebLibMinima.so");
  API.Inicializar();
  EXPECT_TRUE(API.Inicializada());
  EXPECT_NE(Log.find("     Função não requerida: PW_iPPTestKey não encontrada em: "), std::string::npos);
}

TEST_F(PGWebAPITeste, RefusalsOfTheStart) {
  struct Caso {
    // Receives the fixture so that each case can spoil one thing before initialisation: a handler,
    // the library name or the scenario.
    std::function<void(PGWebAPITeste&)> Preparar;
    std::string Mensagem;
  };
  const std::string pasta = fake::PGWebFalsa::PastaBiblioteca();
  // The cases fail at successive points: before loading, while binding, and after the version is
  // known. The C library loads but has no PW_iInit, so binding stops there. In the version case
  // only the last group differs, 0002 against a minimum of 0003, which shows that the comparison
  // reaches the final group.
  const Caso casos[] = {
      {[](PGWebAPITeste& t) { t.API.OnAguardaPinPad = nullptr; }, "Evento OnAguardaPinPad não atribuido"},
      {[](PGWebAPITeste& t) { t.API.SetNomeLib("libc.so.6"); t.API.SetPathLib(""); },
       "Erro ao carregar a função: PW_iInit de: libc.so.6"},
      {[](PGWebAPITeste& t) { t.Falsa.Cenario("versao=0004.0000.0082.0002\n"); },
       "Biblioteca " + pasta + "/PGWebLib.so tem versão 0004.0000.0082.0002, inferior a 0004.0000.0082.0003"},
  };
  // TestBody is pure virtual in googletest, so the fixture needs this empty body before it can be
  // created by hand. A new Motor for each case gives a fresh engine, folder and scenario, so one
  // refusal cannot affect the next.
  struct Motor : PGWebAPITeste {
    void TestBody() override {}
  };
  for (const Caso& c : casos) {
    Motor t;
    c.Preparar(t);
    try {
      t.API.Inicializar();
      // ADD_FAILURE records the problem and lets the loop go on; FAIL would return from the test
      // and leave the remaining cases untried.
      ADD_FAILURE() << c.Mensagem;
    } catch (const EVexoTEFPayGoWeb& e) {
      EXPECT_EQ(std::string(e.what()), c.Mensagem);
    }
    EXPECT_FALSE(t.API.Inicializada());
  }
}

TEST_F(PGWebAPITeste, SettingsThatCannotChangeOnceInitialised) {
  API.SetCNPJEstabelecimento("11.222.333/0001-81");
  EXPECT_EQ(API.CNPJEstabelecimento(), "11222333000181");
  // The last check digit is wrong, so the number is refused, and the next line shows that the
  // earlier valid one is kept.
  EXPECT_THROW(API.SetCNPJEstabelecimento("11.222.333/0001-82"), EVexoTEFPayGoWeb);
  EXPECT_EQ(API.CNPJEstabelecimento(), "11222333000181");
  // Letters and the dash are removed and the rest is cut to 11 digits: 1234567890123 becomes
  // 12345678901.
  API.SetPontoCaptura("AB-1234567890123");
  EXPECT_EQ(API.PontoCaptura(), "12345678901");
  // The capabilities: the defaults give 396.
  EXPECT_EQ(API.CalcularCapacidadesDaAutomacao(), 396);
  API.Inicializar();
  try {
    API.SetPathLib("/outra");
    FAIL();
  } catch (const EVexoTEFPayGoWeb& e) {
    EXPECT_EQ(std::string(e.what()), "Biblioteca PGWebLib já foi inicializada");
  }
}

TEST_F(PGWebAPITeste, QRCodeOnTheCheckoutWithoutAHandlerGoesToThePinPad) {
  API.ExibicaoQRCode = qreExibirNoCheckOut;
  API.Inicializar();
  // With no OnExibeQRCode assigned the checkout could not show the code, so initialisation itself
  // changes the setting, and the preference sent to the library must agree with it.
  EXPECT_EQ(API.ExibicaoQRCode, qreExibirNoPinPad);
  EXPECT_EQ(Parametros(PWINFO_DSPQRPREF), std::vector<std::string>{"1"});
}

// ------------------------------------------------------------ transactions

TEST_F(PGWebAPITeste, ASecondTransactionIsRefusedWithoutCallingTheLibrary) {
  API.Inicializar();
  API.IniciarTransacao(PWOPER_SALE);
  // Counted beforehand because initialisation has already opened a transaction of its own to ask
  // the version.
  const size_t chamadas = Falsa.Chamadas("PW_iNewTransac").size();
  try {
    API.IniciarTransacao(PWOPER_SALE);
    FAIL();
  } catch (const EVexoTEFPayGoWeb& e) {
    EXPECT_EQ(std::string(e.what()), "Já foi iniciada uma Transação");
  }
  EXPECT_EQ(Falsa.Chamadas("PW_iNewTransac").size(), chamadas);
}

TEST_F(PGWebAPITeste, KeyValueParametersThatDoNotParseAreIgnored) {
  API.Inicializar();
  API.IniciarTransacao(PWOPER_SALE);
  const size_t antes = Falsa.Chamadas("PW_iAddParam").size();
  // In order: no equals sign, an empty key, a key that is not a number, a negative key, and one
  // above 65535, the largest value a 16-bit information code can hold.
  for (const char* linha : {"sem igual", "=5", "abc=1", "-4=2", "70000=3"}) API.AdicionarParametro(linha);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam").size(), antes);
  // Only the first equals sign separates key from value, so the value keeps the second one and
  // arrives as "12=3".
  API.AdicionarParametro("40=12=3");
  EXPECT_EQ(Parametros(40), std::vector<std::string>{"12=3"});
}

TEST_F(PGWebAPITeste, ARefusedParameterUndoesTheTransactionKeepsTheListAndLeavesTheEngineReady) {
  Falsa.Cenario("recusar_parametro=41\n");
  API.Inicializar();
  API.ParametrosAdicionais.SetValueInfo(PWINFO_POSID, "1");
  API.ParametrosAdicionais.SetValueInfo(PWINFO_CARDTYPE, "01");
  try {
    API.IniciarTransacao(PWOPER_SALE);
    FAIL();
  } catch (const EVexoTEFPayGoWeb& e) {
    EXPECT_EQ(std::string(e.what()), "Valor 01 Inválido para parâmetro PWINFO_CARDTYPE");
  }
  // The caller's list survives the failure with both entries, so it must be cleared or corrected
  // before the next attempt, as done below.
  EXPECT_EQ(API.ParametrosAdicionais.Count(), 2);
  EXPECT_FALSE(API.EmTransacao());
  // The next payment starts.
  Falsa.Cenario("");
  API.ParametrosAdicionais.Clear();
  API.IniciarTransacao(PWOPER_SALE);
  EXPECT_TRUE(API.EmTransacao());
}

TEST_F(PGWebAPITeste, TheMandatoryDataOpenEveryTransaction) {
  // Each of these adds its own part to the capabilities: the default sum of 396 becomes the 399
  // expected below.
  API.SuportaSaque = API.SuportaDesconto = true;
  API.Inicializar();
  API.IniciarTransacao(PWOPER_SALE);
  EXPECT_EQ(Parametros(PWINFO_AUTNAME).back(), "Quorsys");
  EXPECT_EQ(Parametros(PWINFO_AUTVER).back(), "1.0");
  EXPECT_EQ(Parametros(PWINFO_AUTDEV).back(), "Quorsys");
  EXPECT_EQ(Parametros(PWINFO_AUTCAP).back(), "399");
  EXPECT_EQ(Parametros(PWINFO_MERCHADDDATA4).back(), "VexoTEFPGWebAPI 1.0.1");
}

TEST_F(PGWebAPITeste, ACancelledTransactionShowsTheLibrarysTextAndIsNotApproved) {
  // A "transacao" line opens the script of one transaction and the lines after it are its steps.
  // The message starts with a carriage return, which must not appear in the text shown to the
  // operator.
  Falsa.Cenario("transacao\nresultado|cancelada|msg=\rOPERACAO CANCELADA\n");
  API.Inicializar();
  API.IniciarTransacao(PWOPER_SALE);
  API.AdicionarParametro(PWINFO_TOTAMNT, "1234");
  EXPECT_FALSE(API.ExecutarTransacao());
  // Key 0 of DadosDaTransacao holds the result code of the last execution, beside the values
  // stored under their information codes.
  EXPECT_EQ(API.DadosDaTransacao.ValueInfo(0), "-2491");
  EXPECT_TRUE(Mostrou("tmOperador:OPERACAO CANCELADA:5000"));
  EXPECT_EQ(Falsa.Chamadas("PW_iPPDisplay|CANCELADA").size(), 1u);
  EXPECT_FALSE(API.EmTransacao());
}

TEST_F(PGWebAPITeste, AnApprovedTransactionLeavesItsValuesAndNoMessage) {
  API.Inicializar();
  API.IniciarTransacao(PWOPER_SALE);
  API.AdicionarParametro(PWINFO_TOTAMNT, "1234");
  // Discards whatever was shown while starting, so the check below covers the execution alone.
  Telas.clear();
  EXPECT_TRUE(API.ExecutarTransacao());
  EXPECT_EQ(API.DadosDaTransacao.ValueInfo(0), "0");
  EXPECT_EQ(API.DadosDaTransacao.ValueInfo(PWINFO_REQNUM), "000001");
  // The first line of the receipt has 21 characters; the two after it are a backslash and an x,
  // because control characters are stored as escaped text instead of raw bytes.
  EXPECT_EQ(API.DadosDaTransacao.ValueInfo(PWINFO_RCPTCHOLDER).substr(0, 23), "VENDA CREDITO A VISTA\\x");
  EXPECT_TRUE(Telas.empty());
  // Not confirmed: the host still has it pending.
  EXPECT_EQ(Falsa.Pendentes().size(), 1u);
  // The card number is masked in the log.
  EXPECT_EQ(Log.find("5555666677778884"), std::string::npos);
  // The first six and last four digits stay readable and the six between them become asterisks.
  EXPECT_NE(Log.find("PWINFO_CARDFULLPAN=555566******8884"), std::string::npos);
}

TEST_F(PGWebAPITeste, AnErrorInAHandlerAfterSuccessNeverReadsAsSuccess) {
  Falsa.Cenario("transacao\nqrcode|dados=PIX123\nresultado|aprovada\n");
  API.Inicializar();
  API.OnExibeQRCode = [](const std::string& Dados) {
    // Fails only on empty data, so showing the code works and the error comes from the later call
    // that carries no code.
    if (Dados.empty()) throw Exception("tela indisponível");
  };
  API.IniciarTransacao(PWOPER_SALE);
  API.AdicionarParametro(PWINFO_TOTAMNT, "1000");
  EXPECT_FALSE(API.ExecutarTransacao());
  // The library had approved, but the stored result must not stay at 0, or a caller reading it
  // would take the sale as paid.
  EXPECT_EQ(API.DadosDaTransacao.ValueInfo(0), std::to_string(PWRET_INVCALL));
  EXPECT_TRUE(Mostrou("tmOperador:tela indisponível:5000"));
  // The approval the library wanted confirmed is undone.
  const auto undo = Falsa.Chamadas("PW_iConfirmation|" + std::to_string(PWCNF_REV_ABORT) + "|");
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_TRUE(Falsa.Pendentes().empty());
}

TEST_F(PGWebAPITeste, InfoWithoutValueIsEmpty) {
  API.Inicializar();
  EXPECT_EQ(API.ObterInfo(PWINFO_CHOLDERNAME), "");
}

TEST_F(PGWebAPITeste, AHostPendingTransactionIsSettledByTheDecision) {
  Falsa.Cenario("bloquear_pendente=1\n");
  API.Inicializar();
  API.IniciarTransacao(PWOPER_SALE);
  API.AdicionarParametro(PWINFO_TOTAMNT, "500");
  ASSERT_TRUE(API.ExecutarTransacao());
  // Read now because settling the pending sale empties this list, and the identifier is needed to
  // check which sale was undone.
  const std::string pendente = Falsa.Pendentes().at(0);
  // Without a handler, and not confirming on the host: undone.
  API.ConfirmarTransacoesPendentesNoHost = false;
  API.IniciarTransacao(PWOPER_SALE);
  API.AdicionarParametro(PWINFO_TOTAMNT, "700");
  EXPECT_FALSE(API.ExecutarTransacao());
  // The identifier is that of the first sale, so the reversal hits the pending transaction and not
  // the one just attempted.
  EXPECT_EQ(Falsa.Chamadas("PW_iConfirmation").back(),
            "PW_iConfirmation|" + std::to_string(PWCNF_REV_MANU_AUT) + "|" + pendente);
  EXPECT_TRUE(Falsa.Pendentes().empty());
}

TEST_F(PGWebAPITeste, IdleTimeInThePastRunsTheIdleCallAtOnce) {
  API.Inicializar();
  // The text is read as yymmddhhnnss, here the first of January 2001 at midnight, which is long
  // past.
  API.AjustarTempoOcioso("010101000000");
  EXPECT_EQ(Falsa.Chamadas("PW_iIdleProc").size(), 1u);
  // A moment ahead arms the timer; its call comes through the main thread.
  const TDateTime daqui = IncSecond(Now(), 1);
  const std::string texto = FormatDateTime("yymmddhhnnss", daqui);
  API.AjustarTempoOcioso(texto);
  // The text carries whole seconds, so the expected moment is rebuilt with zero milliseconds;
  // comparing with daqui itself would fail on the fraction.
  EXPECT_EQ(API.TempoOcioso(), EncodeDateTime(YearOf(daqui), MonthOf(daqui), DayOf(daqui), HourOf(daqui),
                                               MinuteOf(daqui), SecondOf(daqui), 0));
  // The timer's call is queued for the main thread and runs only when CheckSynchronize is called.
  // Each round waits up to 100 ms, so the loop gives up after about ten seconds and ends early
  // once the second call is recorded.
  for (int i = 0; i < 100 && Falsa.Chamadas("PW_iIdleProc").size() < 2; ++i) CheckSynchronize(100);
  EXPECT_EQ(Falsa.Chamadas("PW_iIdleProc").size(), 2u);
}

// ------------------------------------------------------------ data capture

class CapturaTeste : public PGWebAPITeste {
protected:
  // Leaves a transaction open, so these tests can pass hand-made records to ObterDados without
  // scripting a whole exchange.
  void SetUp() override {
    API.Inicializar();
    API.IniciarTransacao(PWOPER_SALE);
  }
};

TEST_F(CapturaTeste, KindZeroIsSkippedAndAnUnknownKindRaises) {
  TPW_GetData r[2] = {Registro(0, 0), Registro(4, 0)};
  // A count of 1 limits the call to the kind-zero record; with 2 the unknown kind is reached and
  // raises.
  EXPECT_EQ(API.ObterDados(r, 1), PWRET_OK);
  try {
    API.ObterDados(r, 2);
    FAIL();
  } catch (const EVexoTEFPayGoWeb& e) {
    EXPECT_EQ(std::string(e.what()), "Não sei tratar Tipo de Dado: 4");
  }
}

TEST_F(CapturaTeste, ATypedFieldIsAskedAsManyTimesAsTheRecordSays) {
  // Zero captures still means one question, so the two rounds expect three and one.
  for (int capturas : {3, 0}) {
    TPW_GetData r = Registro(PWDAT_TYPED, 42);
    r.bNumeroCapturas = static_cast<uint8_t>(capturas);
    Digitados = {"A", "B", "C"};
    Campos.clear();
    // Parameters from the first round are still recorded, so only the difference belongs to this
    // one.
    const size_t antes = Parametros(42).size();
    EXPECT_EQ(API.ObterDados(&r, 1), PWRET_OK);
    EXPECT_EQ(Campos.size(), capturas == 0 ? 1u : 3u);
    EXPECT_EQ(Parametros(42).size() - antes, Campos.size());
  }
}

TEST_F(CapturaTeste, AdditionalParametersAndDefaultsAnswerWithoutAsking) {
  API.ParametrosAdicionais.SetValueInfo(PWINFO_POSID, "77");
  TPW_GetData r = Registro(PWDAT_TYPED, PWINFO_POSID);
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_OK);
  EXPECT_TRUE(Campos.empty());
  EXPECT_EQ(Parametros(PWINFO_POSID).back(), "77");

  API.SetEnderecoIP("10.0.0.5");
  r = Registro(PWDAT_TYPED, PWINFO_DESTTCPIP);
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_OK);
  // The address was set without a port, so the default 17502 is appended to the answer and can
  // also be read from PortaTCP.
  EXPECT_EQ(Parametros(PWINFO_DESTTCPIP).back(), "10.0.0.5:17502");
  EXPECT_EQ(API.PortaTCP(), "17502");

  // The menu offers 1 and 2, so a preset 9 raises an error instead of being sent to the library or
  // quietly replaced by a question.
  API.ParametrosAdicionais.SetValueInfo(PWINFO_CARDTYPE, "9");
  r = Registro(PWDAT_MENU, PWINFO_CARDTYPE);
  r.bNumOpcoesMenu = 2;
  Texto(r.vszValorMenu[0], "1");
  Texto(r.vszValorMenu[1], "2");
  try {
    API.ObterDados(&r, 1);
    FAIL();
  } catch (const EVexoTEFPayGoWeb& e) {
    EXPECT_EQ(std::string(e.what()), "ParametrosAdicionais: Valor 9 é inválido para PWINFO_CARDTYPE");
  }
}

TEST_F(CapturaTeste, MenuChoicesAndItsWaysOut) {
  TPW_GetData r = Registro(PWDAT_MENU, PWINFO_CARDTYPE);
  Texto(r.szPrompt, "  TIPO DO CARTAO ");
  r.bNumOpcoesMenu = 2;
  r.bTeclasDeAtalho = 1;
  Texto(r.vszTextoMenu[0], "CREDITO");
  Texto(r.vszValorMenu[0], "1");
  Texto(r.vszTextoMenu[1], "DEBITO");
  Texto(r.vszValorMenu[1], "2");
  // Choices are zero-based positions: 1 picks DEBITO, and what reaches the library is that
  // option's value, "2", not its position or text. The menu title is trimmed, and the shortcut
  // flag puts the numbers before the options.
  Escolhas = {1};
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_OK);
  EXPECT_EQ(Menus.back(), "TIPO DO CARTAO:\"1 - CREDITO\",\"2 - DEBITO\"");
  EXPECT_EQ(Parametros(PWINFO_CARDTYPE).back(), "2");
  // An index equal to the number of options counts as cancelled.
  Escolhas = {2};
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_CANCEL);
  Escolhas = {};
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_CANCEL);
}

TEST_F(CapturaTeste, TypedAnswersAreValidatedAndAskedAgain) {
  TPW_GetData r = Registro(PWDAT_TYPED, 60);
  r.bTiposEntradaPermitidos = 1;
  r.ulValorMaximo = 100;
  r.ulValorMinimo = 10;
  Texto(r.szMsgDadoMaior, "MAXIMO 100");
  Texto(r.szMsgDadoMenor, "MINIMO 10");
  // 150 exceeds the maximum and shows MAXIMO 100; abc is not a number and is answered with the
  // minimum's message; " 50 " is trimmed and accepted as 50. That makes three questions and one
  // parameter.
  Digitados = {"150", "abc", " 50 "};
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_OK);
  EXPECT_EQ(Campos.size(), 3u);
  EXPECT_TRUE(Mostrou("tmOperador:MAXIMO 100:5000"));
  EXPECT_TRUE(Mostrou("tmOperador:MINIMO 10:5000"));
  EXPECT_EQ(Parametros(60).back(), "50");
  // An invalid answer is never taken, even when the library has no message.
  TPW_GetData vazio = Registro(PWDAT_TYPED, 61);
  // This validation refuses an empty answer. The record has no message of its own, so the engine
  // falls back to "Dado inválido" and asks again.
  vazio.bValidacaoDado = 1;
  Digitados = {"", "X"};
  Telas.clear();
  EXPECT_EQ(API.ObterDados(&vazio, 1), PWRET_OK);
  EXPECT_EQ(Parametros(61), std::vector<std::string>{"X"});
  EXPECT_TRUE(Mostrou("tmOperador:Dado inválido:5000"));
}

TEST_F(CapturaTeste, ADoubleTypingIsComparedWithTheFirstAnswer) {
  TPW_GetData r = Registro(PWDAT_TYPED, 62);
  r.bValidacaoDado = 6;
  Texto(r.szPrompt, "SENHA");
  Texto(r.szMsgConfirmacao, "REDIGITE A SENHA");
  Texto(r.szMsgValidacao, "SENHAS DIFERENTES");
  // The first 1234 is the answer, 9999 fails the comparison, and the second 1234 matches. After a
  // mismatch only the confirmation is asked again, as the repeated title below shows; the first
  // answer is kept.
  Digitados = {"1234", "9999", "1234"};
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_OK);
  // ASSERT stops the test here if fewer fields were asked, since the lines below index the list
  // directly.
  ASSERT_EQ(Campos.size(), 3u);
  EXPECT_EQ(Campos[0].Titulo, "SENHA");
  EXPECT_EQ(Campos[1].Titulo, "REDIGITE A SENHA");
  EXPECT_EQ(Campos[2].Titulo, "REDIGITE A SENHA");
  EXPECT_TRUE(Mostrou("SENHAS DIFERENTES"));
  EXPECT_EQ(Parametros(62).back(), "1234");
}

TEST_F(CapturaTeste, ATypedCardAsksItsExpiryAsMonthAndYearAndNeitherReachesTheLog) {
  TPW_GetData r = Registro(PWDAT_CARDINF, 0);
  r.ulTipoEntradaCartao = 1;
  // The flag works in reverse: 0 asks for the expiry and 1, used further down, skips it.
  r.bCapturarDataVencCartao = 0;
  // An expiry that no time stamped on a log line can hold.
  Digitados = {"4111111111111111", "1328", "1299"};
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_OK);
  ASSERT_EQ(Campos.size(), 3u);
  EXPECT_EQ(Campos[0].TiposEntradaPermitidos, pgtNumerico);
  EXPECT_EQ(Campos[1].Titulo, "VENCIMENTO CARTAO");
  EXPECT_EQ(Campos[1].MascaraDeCaptura, "@@/@@");
  EXPECT_EQ(Campos[1].ValidacaoDado, pgvMMAA);
  EXPECT_EQ(Parametros(PWINFO_CARDFULLPAN).back(), "4111111111111111");
  EXPECT_EQ(Parametros(PWINFO_CARDEXPDATE).back(), "1299");  // month 13 refused
  EXPECT_EQ(Log.find("4111111111111111"), std::string::npos);
  // The expiry is kept out of the log altogether, while the card number appears there in masked
  // form.
  EXPECT_EQ(Log.find("1299"), std::string::npos);
  EXPECT_NE(Log.find("411111******1111"), std::string::npos);
  // With the expiry not asked, only the number.
  r.bCapturarDataVencCartao = 1;
  Campos.clear();
  Digitados = {"4111111111111111"};
  EXPECT_EQ(API.ObterDados(&r, 1), PWRET_OK);
  EXPECT_EQ(Campos.size(), 1u);
}

TEST_F(CapturaTeste, FieldValidations) {
  struct Caso {
    TVexoTEFPGWebAPIValidacaoDado Validacao;
    std::string Resposta;
    bool Valida;
  };
  // The dates are real calendar checks: 29 February 2024 exists in a leap year, 31 April does not,
  // and month 13 is refused. An expiry typed with a slash fails, while a CPF may keep its
  // punctuation and is judged by its check digits.
  for (const Caso& c : {Caso{pgvMMAA, "0129", true}, Caso{pgvMMAA, "1300", false}, Caso{pgvMMAA, "12/9", false},
                        Caso{pgvDDMMAA, "290224", true}, Caso{pgvDDMMAA, "310424", false},
                        Caso{pgvCPF_CNPJ, "111.444.777-35", true}, Caso{pgvCPF_CNPJ, "111.444.777-36", false},
                        Caso{pgvDigMod10, "79927398711", true}, Caso{pgvDigMod10, "79927398713", false}}) {
    TVexoTEFPGWebAPIDefinicaoCampo d;
    d.ValidacaoDado = c.Validacao;
    std::string resposta = c.Resposta;
    // The validation returns the error text, so an empty result means the answer was accepted.
    EXPECT_EQ(TVexoTEFPGWebAPI::ValidarRespostaCampo(resposta, d).empty(), c.Valida) << c.Resposta;
  }
}

TEST_F(PGWebAPITeste, PinPadOperationsWaitForTheirEndAndCanBeCancelled) {
  // Three scripted transactions, used up in order by the three sales below: a PIN that succeeds,
  // one that times out, and an operation interrupted by the operator.
  Falsa.Cenario(
      "transacao\npinpad|tipo=6|visor=DIGITE A SENHA\nresultado|aprovada\n"
      "transacao\npinpad|tipo=6|fim=timeout\n"
      "transacao\npinpad|tipo=9|visor=PROCESSANDO\n");
  API.Inicializar();
  const auto venda = [&] {
    API.IniciarTransacao(PWOPER_SALE);
    API.AdicionarParametro(PWINFO_TOTAMNT, "100");
    return API.ExecutarTransacao();
  };
  EXPECT_TRUE(venda());
  // The text comes from the library during the PIN entry and goes to all terminals, with a time of
  // -1 instead of the 5000 used for the operator messages above.
  EXPECT_TRUE(Mostrou("tmTodas:DIGITE A SENHA:-1"));
  EXPECT_EQ(Falsa.Chamadas("PW_iPPGetPIN|0").size(), 1u);
  EXPECT_EQ(Esperas, (std::vector<std::string>{"ppGetPIN", "ppGetPIN"}));  // after the display and the wait
  // The PIN-pad's time-out ends the transaction.
  EXPECT_FALSE(venda());
  EXPECT_EQ(API.DadosDaTransacao.ValueInfo(0), std::to_string(PWRET_TIMEOUT));
  // The operator cancels during the wait.
  CancelarPinPad = true;
  EXPECT_FALSE(venda());
  // Cancelling must also stop the operation on the device, so exactly one abort is expected; the
  // earlier time-out made none.
  EXPECT_EQ(Falsa.Chamadas("PW_iPPAbort").size(), 1u);
  EXPECT_EQ(API.DadosDaTransacao.ValueInfo(0), std::to_string(PWRET_CANCEL));
}

TEST_F(CapturaTeste, CustomerDataOnThePinPad) {
  EXPECT_EQ(API.ObterDadoPinPad(7, 11, 11, 30), "12345678909");
  EXPECT_EQ(Falsa.Chamadas("PW_iPPGetUserData").back(), "PW_iPPGetUserData|7|11|11|30");
  Falsa.Cenario("pinpad_dado=cancelar\n");
  // Run only to finish the transaction opened by SetUp, because a second one cannot start while it
  // is open. Its result does not matter here.
  API.ExecutarTransacao();
  API.IniciarTransacao(PWOPER_SALE);  // reads the scenario again
  // A customer who cancels gives an empty text, not an exception, so callers must check for it.
  EXPECT_EQ(API.ObterDadoPinPad(7, 11, 11, 30), "");
  API.ExibirMensagemPinPad("Quorsys|PDV");
  // The bar stands for a line break in the caller's text and reaches the device as a carriage
  // return.
  EXPECT_EQ(Falsa.Chamadas("PW_iPPDisplay").back(), "PW_iPPDisplay|Quorsys\rPDV");
}

}  // namespace
