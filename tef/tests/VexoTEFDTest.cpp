// The TEF component: its settings, the host's answers, the grouping and
// printing of the pending responses, and the keyboard lock.
#include <gtest/gtest.h>

#include "tef/tests/Fixturas.h"

namespace {

// Member order matters: Host is built on TEF, so TEF must be declared before it, and both are
// destroyed before the temporary folder that holds the backups. The wait of 10 is the lowest that
// SetEsperaSleep accepts, which keeps the tests fast.
class Componente : public ::testing::Test {
protected:
  Componente() : Host(TEF) {
    TEF.SetPathBackup(Pasta.File("TEF"));
    TEF.SetEsperaSleep(10);
    TEF.EsperaMinimaMensagemFinal = 0;
  }

  // A pending payment of the PayGo Web client that needs no confirmation,
  // with its receipt.
  TVexoTEFDResp& Pendente(const std::string& Indice, double Valor, int Ordem = 0, const std::string& Header = "CRT") {
    // Nothing in the fixture deletes this object. After Add it is reached through the pending
    // list, so the returned reference must not be used once a test has emptied that list by
    // printing.
    auto* r = new TVexoTEFDRespPayGoWeb;
    r->Header = Header;
    r->ValorTotal = Valor;
    r->SetIndiceFPG_ECF(Indice);
    r->SetOrdemPagamento(Ordem);
    // The payment form goes into both texts, so the receipts of different forms can be told apart.
    r->ImagemComprovante1aVia.SetText("CLIENTE " + Indice);
    r->ImagemComprovante2aVia.SetText("LOJA " + Indice);
    TEF.RespostasPendentes().Add(r);
    return *r;
  }

  fake::TempDir Pasta;
  TVexoTEFD TEF;
  THostTEF Host;
};

TEST_F(Componente, SettingsAndTheirLimits) {
  // The accepted range is 10 to 500 with both ends included: 9 and 501 are the nearest values
  // outside it and throw, while 500 and 10 pass.
  EXPECT_THROW(TEF.SetEsperaSleep(9), EVexoTEFDErro);
  EXPECT_THROW(TEF.SetEsperaSleep(501), EVexoTEFDErro);
  TEF.SetEsperaSleep(500);
  TEF.SetEsperaSleep(10);
  // A negative card limit does not throw; it is stored as 0.
  TEF.SetNumeroMaximoCartoes(-3);
  EXPECT_EQ(TEF.NumeroMaximoCartoes(), 0);
  // Surrounding blanks and the trailing slash are both dropped, so " .../TEF2/ " is read back as
  // ".../TEF2".
  TEF.SetPathBackup(" " + Pasta.File("TEF2") + "/ ");
  EXPECT_EQ(TEF.PathBackup(), Pasta.File("TEF2"));
  // A new component is needed here because the fixture has already replaced its own backup path,
  // which would hide the default.
  TVexoTEFD outro;
  EXPECT_EQ(outro.PathBackup(), ApplicationPath() + "TEF");
  EXPECT_EQ(TEF.GPAtual(), gpPayGo);
  EXPECT_EQ(TEF.TEF().Name, "PagGo");

  // One pending response is enough to freeze MultiplosCartoes, since changing it would alter the
  // rules under which that payment was accepted.
  Pendente("03", 10);
  try {
    TEF.SetMultiplosCartoes(true);
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()), "Existem Respostas Pendentes. Não é possível alterar \"MultiplosCartoes\"");
  }
}

TEST_F(Componente, SettingsReachOnlyTheClientsStillHoldingTheComponentsValue) {
  // The client's own value has to be set first. PayGoWeb then differs from the component, so the
  // later change to 3 reaches PayGo and leaves PayGoWeb at 1.
  TEF.TEFPayGoWeb().SetNumVias(1);
  TEF.SetNumVias(3);
  EXPECT_EQ(TEF.TEFPayGo().NumVias(), 3);
  EXPECT_EQ(TEF.TEFPayGoWeb().NumVias(), 1);
  // The same rule applies to a field assigned directly on the client: 20 is no longer the
  // component's value, so the component's 9 does not overwrite it.
  TEF.TEFPayGo().EsperaSTS = 20;
  TEF.SetEsperaSTS(9);
  EXPECT_EQ(TEF.TEFPayGo().EsperaSTS, 20);
  TEF.SetArqLOG("tef.log");
  EXPECT_EQ(TEF.TEFPayGoWeb().ArqLOG, "tef.log");
}

// Each case starts from a new component with a complete host and takes away a single handler, so
// the message can be traced to that handler alone.
TEST_F(Componente, StartingDemandsTheHostsEventsInOrder) {
  struct Caso {
    std::function<void(TVexoTEFD&)> Tirar;
    const char* Mensagem;
  };
  for (const Caso& c : {Caso{[](TVexoTEFD& t) { t.OnExibeMsg = nullptr; }, "Evento \"OnExibeMsg\" não programado"},
                        Caso{[](TVexoTEFD& t) { t.OnComandaECF = nullptr; }, "Evento \"OnComandaECF\" não programado"},
                        Caso{[](TVexoTEFD& t) { t.OnComandaECFImprimeVia = nullptr; },
                             "Evento \"OnComandaECFImprimeVia\" não programado"},
                        Caso{[](TVexoTEFD& t) { t.OnInfoECF = nullptr; }, "Evento \"OnInfoECF\" não programado"}}) {
    TVexoTEFD tef;
    THostTEF host(tef);
    // The handler is removed after the host is attached and before Inicializar, which is the call
    // that has to notice the gap.
    c.Tirar(tef);
    try {
      tef.Inicializar(gpPayGoWeb);
      ADD_FAILURE() << c.Mensagem;
    } catch (const EVexoTEFDErro& e) {
      EXPECT_EQ(std::string(e.what()), c.Mensagem);
    }
  }
}

TEST_F(Componente, TheHostsStateAndValues) {
  // 'x' is not a state the component knows. The comparison with rfind at position 0 tests how the
  // message begins and leaves the rest of its list of states free.
  Host.Estado = 'x';
  try {
    TEF.EstadoECF();
    FAIL();
  } catch (const EVexoTEFDECF& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:\r\n\"L\" = Livre", 0),
              0u);
  }
  // An empty answer is asked again.
  int perguntas = 0;
  // The first two answers are empty and the third is "p", so three questions are counted. The
  // lower-case letter is accepted and comes back as 'P'.
  TEF.OnInfoECF = [&](TVexoTEFDInfoECF, std::string& Retorno) { Retorno = ++perguntas < 3 ? "" : "p"; };
  EXPECT_EQ(TEF.EstadoECF(), 'P');
  EXPECT_EQ(perguntas, 3);
  // A host that never answers gets a way out.
  TEF.OnInfoECF = [](TVexoTEFDInfoECF, std::string& Retorno) { Retorno.clear(); };
  EXPECT_THROW(TEF.EstadoECF(), EVexoTEFDECF);
  EXPECT_TRUE(Host.Mostrou("opmYesNo:Impressora não responde."));

  TEF.OnInfoECF = [](TVexoTEFDInfoECF, std::string& Retorno) { Retorno = "abc"; };
  try {
    // Without a default, text that is not a number raises an error that names the value requested.
    TEF.InfoECFAsDouble(ineSubTotal);
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()), "Erro na conversão do Valor Retornado de: OnInfoECF( ineSubTotal)");
  }
  // The handler still answers "abc", but the second argument gives a fallback, so the failed
  // conversion yields 0 and does not throw.
  EXPECT_EQ(TEF.InfoECFAsDouble(ineTotalAPagar, 0), 0);
}

TEST_F(Componente, PaymentChecksAgainstTheSale) {
  // The balance to pay is the subtotal less what is already paid: 50 - 10 = 40. The amounts below
  // are chosen around that figure.
  Host.SubTotal = 50;
  Host.TotalPago = 10;
  // The amount of 10 would fit the balance, so this refusal comes from the host's state 'L' and
  // not from the value.
  Host.Estado = 'L';
  EXPECT_THROW(TEF.TEFPayGo().VerificarTransacaoPagamento(10), EVexoTEFDErro);
  Host.Estado = 'V';
  TEF.TEFPayGo().VerificarTransacaoPagamento(40);
  EXPECT_DOUBLE_EQ(TEF.RespostasPendentes().SaldoAPagar, 40);
  try {
    // With no change allowed, a single cent above the balance of 40 is refused.
    TEF.TEFPayGo().VerificarTransacaoPagamento(40.01);
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()), "Operação TEF deve ser limitada ao Saldo restante a Pagar");
  }
  // Change of up to 5 raises the limit to 40 + 5 = 45. A cent above it still passes and three
  // cents do not, so the comparison has a small tolerance; keep it when touching the rounding.
  TEF.TrocoMaximo = 5;
  TEF.TEFPayGo().VerificarTransacaoPagamento(45.01);
  EXPECT_THROW(TEF.TEFPayGo().VerificarTransacaoPagamento(45.03), EVexoTEFDErro);
  TEF.TrocoMaximo = 0;
  TEF.SetMultiplosCartoes(true);
  TEF.SetNumeroMaximoCartoes(2);
  // The pending 10 lowers the balance to 50 - 10 - 10 = 30. With a limit of two cards, the next
  // one is the last and must settle all of it: 20 is refused and 30 is accepted.
  Pendente("03", 10);
  try {
    TEF.TEFPayGo().VerificarTransacaoPagamento(20);
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()),
              "Multiplos Cartões Limitado a 2 operações.\r\nEsta Operação TEF deve ser igual ao Saldo a Pagar");
  }
  TEF.TEFPayGo().VerificarTransacaoPagamento(30);
}

TEST_F(Componente, PendingResponsesGroupByPaymentFormAndOrder) {
  // The responses are added out of payment order on purpose. Groups come back sorted by order, so
  // "04" with order 1 precedes "03" with order 2, and the two "03" entries add up to 10 + 7.5 =
  // 17.5.
  Pendente("03", 10, 2);
  Pendente("04", 5, 1);
  Pendente("03", 7.5, 2);
  TVexoTEFDArrayGrupoRespostasPendentes grupos;
  TEF.AgruparRespostasPendentes(grupos);
  ASSERT_EQ(grupos.size(), 2u);
  EXPECT_EQ(grupos[0].IndiceFPG_ECF, "04");
  EXPECT_EQ(grupos[1].IndiceFPG_ECF, "03");
  EXPECT_DOUBLE_EQ(grupos[1].Total, 17.5);
}

TEST_F(Componente, TwoCardsOfOneGroupShareOneLinkedReceipt) {
  Pendente("03", 10, 1);
  Pendente("03", 7.5, 1);
  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  // The linked receipt is opened once with the group's total, 10 + 7.5. Both copies of each card
  // follow, with blank lines between copies but none after the last, where the closing command
  // comes instead.
  EXPECT_EQ(Host.Comandos,
            (std::vector<std::string>{"AbreVinculado:03:" + FormatFloat("0.00", 17.5), "ImprimeVia:trVinculado:1",
                                      "opePulaLinhas", "ImprimeVia:trVinculado:2", "opePulaLinhas",
                                      "ImprimeVia:trVinculado:1", "opePulaLinhas", "ImprimeVia:trVinculado:2",
                                      "opeFechaVinculado"}));
  // Successful printing empties the pending list.
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  // The keyboard is locked once for the whole print and released once at its end, not once per
  // card.
  EXPECT_EQ(Host.Bloqueios, (std::vector<bool>{true, false}));
}

TEST_F(Componente, ACheckInANonFiscalReportTakesTheRestWithIt) {
  // The check comes first by order, 999 before 1000, and opens the non-fiscal report. The card
  // that follows is printed in that same report, hence two first copies there and none in a linked
  // receipt.
  Pendente("02", 10, 999, "CHQ");
  Pendente("03", 5, 1000);
  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  EXPECT_EQ(Host.Comandos.front(), "opeAbreGerencial");
  EXPECT_EQ(std::count(Host.Comandos.begin(), Host.Comandos.end(), "ImprimeVia:trGerencial:1"), 2);
  EXPECT_EQ(std::count(Host.Comandos.begin(), Host.Comandos.end(), "ImprimeVia:trVinculado:1"), 0);
}

TEST_F(Componente, APrintFailureRetriesInOneNonFiscalReport) {
  Pendente("03", 10, 1);
  Host.Estado = 'L';
  // One print failure is scheduled, and the queued mrYes answers the question about trying again.
  // Without that answer the retry path would not be the one under test.
  Host.FalharImpressao = 1;
  Host.Respostas = {mrYes};
  TEF.ImprimirTransacoesPendentes();
  EXPECT_TRUE(Host.Mostrou("opmYesNo:Erro na impressão.\r\nDeseja tentar novamente ?"));
  EXPECT_EQ(Host.Comandos.back(), "opeFechaGerencial");
  // The retry goes through the non-fiscal report although a payment like this one, with order 1,
  // normally gets a linked receipt. A single first copy there shows that the receipt was not
  // repeated.
  EXPECT_EQ(std::count(Host.Comandos.begin(), Host.Comandos.end(), "ImprimeVia:trGerencial:1"), 1);
}

TEST_F(Componente, ClosingTheSaleRegistersThePaymentsByGroup) {
  Pendente("03", 20);
  Pendente("04", 10);
  // In state 'P' the closing registers the payments. Both start with order 0, so the groups follow
  // the order in which they were added.
  Host.Estado = 'P';
  Host.SubTotal = 30;
  Host.TotalPago = 30;
  TEF.FinalizarCupom();
  EXPECT_EQ(Host.Comandos, (std::vector<std::string>{"Pagamento:03:" + FormatFloat("0.00", 20),
                                                     "Pagamento:04:" + FormatFloat("0.00", 10),
                                                     "opeImprimePagamentos"}));
  // Registering writes the group's position back into each response, which is what later grouping
  // sorts by.
  EXPECT_EQ(TEF.RespostasPendentes().Resposta(0)->OrdemPagamento(), 1);
  EXPECT_EQ(TEF.RespostasPendentes().Resposta(1)->OrdemPagamento(), 2);
  // Nothing left to pay: the sale is closed.
  Host.Comandos.clear();
  // The second call finds the same two responses still pending, yet sends no payment command for
  // them again: closing the sale is the single command.
  Host.SubTotal = 0;
  TEF.FinalizarCupom();
  EXPECT_EQ(Host.Comandos, std::vector<std::string>{"opeFechaCupom"});
  EXPECT_EQ(Host.Estado, 'L');
}

TEST_F(Componente, UnhandledCommandsAreTheHostsFailure) {
  // This handler returns without touching its int& result. The component reads that as a command
  // nobody handled, so a host must set the result even when it has nothing to do.
  TEF.OnComandaECF = [](TVexoTEFDOperacaoECF, TVexoTEFDResp&, int&) {};
  try {
    TEF.ComandarECF(opeAbreGerencial);
    FAIL();
  } catch (const EVexoTEFDECF& e) {
    EXPECT_EQ(std::string(e.what()), "Operação [opeAbreGerencial] não tratada em \"OnComandaECF\"");
  }
  // A payment handler that is not assigned at all is reported by the same exception type, but with
  // a message of its own.
  TEF.OnComandaECFPagamento = nullptr;
  try {
    TEF.ECFPagamento("03", 1);
    FAIL();
  } catch (const EVexoTEFDECF& e) {
    EXPECT_EQ(std::string(e.what()), "\"OnComandaECFPagamento\" não tratada");
  }
}

TEST_F(Componente, QuestionsAreAnsweredWithTheKeyboardFreeAndTheSystemLockIsAlwaysReleased) {
  // Records each call of the system lock in order, so that the whole sequence can be compared at
  // the end.
  std::vector<bool> sistema;
  xBlockInput = [&](bool b) {
    sistema.push_back(b);
    return true;
  };
  // Answering Tratado = false tells the component that the host did not do the locking, which
  // makes it fall back on xBlockInput.
  TEF.OnBloqueiaMouseTeclado = [](bool, bool& Tratado) { Tratado = false; };
  TEF.BloquearMouseTeclado(true);
  bool livreNaPergunta = false;
  TEF.OnExibeMsg = [&](TVexoTEFDOperacaoMensagem, const std::string&, int& r) {
    livreNaPergunta = !TEF.TecladoBloqueado();
    r = mrYes;
  };
  EXPECT_EQ(TEF.DoExibeMsg(opmYesNo, "Pergunta"), mrYes);
  EXPECT_TRUE(livreNaPergunta);
  EXPECT_TRUE(TEF.TecladoBloqueado());
  TEF.BloquearMouseTeclado(false);
  // The four entries are the lock, the release for the question, the lock restored after the
  // answer and the final release. Without the second one the operator could not answer.
  EXPECT_EQ(sistema, (std::vector<bool>{true, false, true, false}));
  // The hook outlives this test while its lambda refers to the local vector, so it has to be
  // cleared before the vector goes away.
  xBlockInput = nullptr;
}

}  // namespace
