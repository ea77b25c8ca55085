// The PayGo Web client inside the TEF component, against the fake library:
// payments with their backup files, confirmation and undo with the
// identifiers of each transaction, cancellations, the PIN-pad captures and
// the start-up settlement of an earlier run's backup files.
#include <gtest/gtest.h>

#include "tef/tests/Fixturas.h"

namespace {

using fake::PGWebFalsa;

// The identifiers a journal line carries (reqnum, locref, extref,
// virtmerch, authsyst), from the given field on.
std::string Identificadores(const std::string& Linha, size_t Desde) {
  // Joins up to five fields with bars so that identifiers from different journal lines can be
  // compared as one text. In "PW_iConfirmation|code|a|b|c|d|e", field 0 is the call and field 1
  // the code, so starting at 2 gives "a|b|c|d|e". The result lines have their outcome in field 1
  // and start at 2 as well. A shorter line gives fewer identifiers.
  const std::vector<std::string> c = PGWebFalsa::Campos(Linha);
  std::string ids;
  for (size_t i = Desde; i < Desde + 5 && i < c.size(); ++i) ids += (ids.empty() ? "" : "|") + c[i];
  return ids;
}

class ClientePayGoWeb : public PayGoWebTeste {
protected:
  // A sale of `Valor` under way at the host.
  void Venda(double Valor) {
    // State 'V' is an open sale. The amount already paid goes back to zero, so a test can start a
    // new sale after an earlier payment.
    Host.Estado = 'V';
    Host.SubTotal = Valor;
    Host.TotalPago = 0;
  }
  // The journal lines of transactions that ended with the given outcome, oldest first. Their
  // identifiers are the reference the confirmations and undos are checked against.
  std::vector<std::string> Resultados(const std::string& Desfecho) const {
    return Falsa.Chamadas("Resultado|" + Desfecho + "|");
  }
};

// Capabilities are checked by comparing two counts: the lines for parameter 36 with the value 399
// and the lines for 36 with any value. Equal counts mean that no transaction sent another value,
// and the count of two covers the request made at the start and the payment.
TEST_F(ClientePayGoWeb, TheProgramsSettingsGiveCapabilities399AndAPaymentIsBackedUp) {
  Inicializar();
  Venda(12.34);
  ASSERT_TRUE(TEF.CRT(12.34, "03"));
  // Every transaction (the version asked at the start too) carries them.
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|36|399").size(), Falsa.Chamadas("PW_iAddParam|36|").size());
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|36|399").size(), 2u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|37|1234").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|38|986").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|39|2").size(), 1u);
  // No document: no fiscal reference, and the record takes the request number.
  EXPECT_TRUE(Falsa.Chamadas("PW_iAddParam|40|").empty());
  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  // With no document given, the linked document is filled from the record's own field 899-101.
  EXPECT_EQ(r.DocumentoVinculado, r.Conteudo.LeInformacao(899, 101).GetAsString());
  EXPECT_EQ(r.IndiceFPG_ECF(), "03");
  EXPECT_EQ(r.Rede, "REDE");
  EXPECT_EQ(r.NFCeSAT.CNPJCredenciadora, "01.425.787/0001-04");
  EXPECT_EQ(r.NFCeSAT.CodCredenciadora, "025");
  EXPECT_DOUBLE_EQ(r.ValorTotal, 12.34);
  ASSERT_EQ(Backups().Count(), 1);
  EXPECT_EQ(r.ArqBackup(), Backups()[0]);
  // Not confirmed yet.
  EXPECT_TRUE(Falsa.Chamadas("PW_iConfirmation").empty());
}

TEST_F(ClientePayGoWeb, AmountsAreSentInCentsTruncated) {
  Inicializar();
  // The first amount has half a cent too much: 12.345 must give 1234, not 1235. The second has no
  // exact binary form, and truncating it must still give 1010 and not 1009.
  for (const auto& [valor, texto] : {std::pair{12.345, "1234"}, std::pair{10.10, "1010"}}) {
    Venda(valor);
    // Clears the extra parameters so that the second round begins without those of the first.
    TEF.TEFPayGoWeb().ParametrosAdicionais().Clear();
    ASSERT_TRUE(TEF.CRT(valor, "03"));
    // Field 2 of the journal line is the value sent. Taking the last line matters because the
    // first round's amount is still in the journal.
    EXPECT_EQ(PGWebFalsa::Campos(Falsa.Chamadas("PW_iAddParam|37|").back())[2], texto);
    // Leaves no payment pending, so that the next round starts from a clean sale.
    TEF.CancelarTransacoesPendentes();
  }
}

TEST_F(ClientePayGoWeb, ACardWithoutAmountSkipsThePaymentChecks) {
  Inicializar();
  Host.Estado = 'L';  // would be refused by the payment checks
  // The result is not checked; what matters is that none of the three parameters sent with an
  // ordinary payment, 37, 38 and 39, goes out when the amount is zero.
  TEF.CRT(0, "03");
  EXPECT_TRUE(Falsa.Chamadas("PW_iAddParam|37|").empty());
  EXPECT_TRUE(Falsa.Chamadas("PW_iAddParam|38|").empty());
  EXPECT_TRUE(Falsa.Chamadas("PW_iAddParam|39|").empty());
}

// The scenario scripts the steps the library asks for, and Escolhas and Digitados hold the
// operator's answers in turn. Choice 0 picks CREDITO, whose value "1" is sent as parameter 41, and
// the typed "1234" is sent as parameter 4020. The card, PIN and removal steps must each reach the
// PIN-pad once.
TEST_F(ClientePayGoWeb, MenuTypedFieldAndPinPadStepsEndInAnApprovalThatIsConfirmedWithItsOwnIdentifiers) {
  Falsa.Cenario(
      "transacao\n"
      "menu|info=41|prompt=TIPO DE CARTAO|opcoes=CREDITO:1,DEBITO:2|atalho=1\n"
      "digitado|info=4020|prompt=ULTIMOS 4 DIGITOS|tipos=1|min=4|max=4\n"
      "cartao|entrada=2\n"
      "pinpad|tipo=6|visor=SENHA:\n"
      "remover\n"
      "resultado|aprovada\n");
  Inicializar();
  Venda(12.34);
  Escolhas = {0};
  Digitados = {"1234"};
  ASSERT_TRUE(TEF.CRT(12.34, "03"));
  EXPECT_EQ(Menus, std::vector<std::string>{"TIPO DE CARTAO:\"1 - CREDITO\",\"2 - DEBITO\""});
  ASSERT_EQ(Campos.size(), 1u);
  EXPECT_EQ(Campos[0].Titulo, "ULTIMOS 4 DIGITOS");
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|4020|1234").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|41|1").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iPPGetCard|0").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iPPGetPIN|0").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iPPRemoveCard").size(), 1u);
  ASSERT_EQ(Backups().Count(), 1);

  // Taken from the journal's result line before printing, so the confirmation is compared with
  // what the library issued and not with what the client stored.
  const std::string aprovada = Identificadores(Resultados("aprovada").at(0), 2);
  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  const auto confirmacoes = Falsa.Chamadas("PW_iConfirmation|" + std::to_string(PWCNF_CNF_AUTO) + "|");
  ASSERT_EQ(confirmacoes.size(), 1u);
  EXPECT_EQ(Identificadores(confirmacoes[0], 2), aprovada);
  EXPECT_EQ(Backups().Count(), 0);
  EXPECT_TRUE(Falsa.Pendentes().empty());
  // Both receipt copies printed with their text.
  ASSERT_EQ(Host.Vias.size(), 2u);
  EXPECT_NE(Host.Vias[0].find("VIA DO CLIENTE"), std::string::npos);
  EXPECT_NE(Host.Vias[1].find("VIA DO ESTABELECIMENTO"), std::string::npos);
  EXPECT_NE(Host.Vias[1].find("VALOR: R$ 12,34"), std::string::npos);
}

TEST_F(ClientePayGoWeb, CardDataNeverReachesTheBackupOrTheLog) {
  Falsa.Cenario("transacao\ncartao|entrada=1|vencimento=0\nresultado|aprovada\n");
  Inicializar();
  Venda(50);
  // An expiry that no date or time stamped on the exchange can hold (a stamp
  // taken at 15:12:28 holds "1228").
  Digitados = {"4111111111111111", "1299"};
  ASSERT_TRUE(TEF.CRT(50, "03"));
  ASSERT_EQ(Backups().Count(), 1);
  const std::string backup = ReadFileBytes(Backups()[0]);
  EXPECT_EQ(backup.find("4111111111111111"), std::string::npos);
  EXPECT_EQ(backup.find("1299"), std::string::npos);
  EXPECT_NE(backup.find("193-000 = 411111******1111"), std::string::npos);
  EXPECT_EQ(Log().find("4111111111111111"), std::string::npos);
  EXPECT_EQ(Log().find("1299"), std::string::npos);
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  // The first six and last four digits are still available to the program, while the expiry is
  // empty in the parsed answer too.
  EXPECT_EQ(r.BIN, "411111");
  EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1111");
  EXPECT_TRUE(r.NFCeSAT.DataExpiracao.empty());
  EXPECT_TRUE(r.Digitado);
}

TEST_F(ClientePayGoWeb, TwoCardsTheSecondRefusedTheFirstIsUndoneWithItsOwnIdentifiers) {
  Falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|negada|msg=CARTAO RECUSADO\n");
  Inicializar();
  Venda(100);
  ASSERT_TRUE(TEF.CRT(60, "03"));
  // Saved before the second payment. The checks below split it again: position 0 is the request
  // number, 1 the local reference, 2 the external reference and 4 the authorizer, each of which
  // must go out in its own parameter of the cancellation.
  const std::string primeira = Identificadores(Resultados("aprovada").at(0), 2);
  Host.TotalPago = 0;
  EXPECT_FALSE(TEF.CRT(40, "04"));
  EXPECT_TRUE(MostrouTela("tmOperador:CARTAO RECUSADO:5000"));
  // The first card was confirmed before the second started (several cards),
  // so undoing it is a cancellation at the host carrying its identifiers.
  TEF.CancelarTransacoesPendentes();
  const auto cancelamentos = Falsa.Chamadas("PW_iNewTransac|34");
  ASSERT_EQ(cancelamentos.size(), 1u);
  const std::vector<std::string> c = PGWebFalsa::Campos(primeira);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|88|" + c[2]).size(), 1u);     // original NSU
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|114|" + c[0]).size(), 1u);    // original request number
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|120|" + c[1]).size(), 1u);    // original local reference
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|53|" + c[4]).size(), 1u);
  EXPECT_EQ(Backups().Count(), 0);
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  // The cancellation itself is settled too: nothing waits at the host.
  EXPECT_TRUE(Falsa.Pendentes().empty());
}

TEST_F(ClientePayGoWeb, ConfirmationsCarryTheSettledTransactionsIdentifiersNotTheCurrentResponses) {
  Falsa.Cenario(
      "transacao\nresultado|aprovada\n"
      "transacao\nresultado|negada|msg=SALDO INSUFICIENTE\n"
      "transacao\nresultado|aprovada\n");
  Inicializar();
  // With several cards allowed, the first approval would be confirmed when the next payment
  // starts. Turned off, both approvals wait for the printing and are confirmed together, with a
  // refused response in between, which is the case where mixed-up identifiers would show.
  TEF.SetMultiplosCartoes(false);
  Venda(100);
  ASSERT_TRUE(TEF.CRT(50, "03"));
  ASSERT_FALSE(TEF.CRT(50, "04"));  // the client's response is now the refused one
  ASSERT_TRUE(TEF.CRT(50, "04"));
  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  const auto aprovadas = Resultados("aprovada");
  const auto confirmacoes = Falsa.Chamadas("PW_iConfirmation|" + std::to_string(PWCNF_CNF_AUTO) + "|");
  ASSERT_EQ(aprovadas.size(), 2u);
  ASSERT_EQ(confirmacoes.size(), 2u);
  // Confirmations go out in the order of the approvals, so they are compared pair by pair.
  EXPECT_EQ(Identificadores(confirmacoes[0], 2), Identificadores(aprovadas[0], 2));
  EXPECT_EQ(Identificadores(confirmacoes[1], 2), Identificadores(aprovadas[1], 2));
  EXPECT_TRUE(Falsa.Pendentes().empty());
}

TEST_F(ClientePayGoWeb, AConfirmationIsRecordedInTheBackupUntilItGoes) {
  Inicializar();
  Venda(30);
  ASSERT_TRUE(TEF.CRT(30, "03"));
  // The path is kept because the file's content is read after the confirmation.
  const std::string backup = Backups()[0];
  TEF.ConfirmarTransacoesPendentes(false);
  // Killed now, the next start finds it confirmed and sends nothing again.
  EXPECT_NE(ReadFileBytes(backup).find("899-001 = S"), std::string::npos);
  // Called with false, the confirmation leaves the response in the list and its file on disk. The
  // flag written to the file is what keeps a later start from confirming twice.
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 1);
}

TEST_F(ClientePayGoWeb, ConfirmationOfAResponseThatNeedsNoneSendsNothing) {
  Inicializar();
  // No payment has been made; the current response is simply marked as needing no confirmation,
  // and CNF must then return without calling the library.
  TEF.TEFPayGoWeb().Resp().Confirmar = false;
  TEF.TEFPayGoWeb().CNF();
  EXPECT_TRUE(Falsa.Chamadas("PW_iConfirmation").empty());
}

TEST_F(ClientePayGoWeb, CancellingTheCurrentSaleSendsItsOwnReferencesToo) {
  Inicializar();
  Venda(20);
  ASSERT_TRUE(TEF.CRT(20, "03"));
  TVexoTEFDPayGoWeb& cliente = TEF.TEFPayGoWeb();
  const TVexoTEFDResp& r = cliente.Resp();
  // Copied as values before the cancellation, because r refers to the client's current response,
  // which the cancellation replaces with its own.
  const std::string locRef = r.Finalizacao, reqNum = TVexoTEFDPayGoWeb::ReqNum(r);
  Host.Estado = 'L';
  ASSERT_TRUE(cliente.CNC());
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|120|" + locRef).size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|114|" + reqNum).size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|54|").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|56|").size(), 1u);
  // Another transaction: only the values given.
  cliente.CNC("REDE", "999", EncodeDate(2024, 1, 2), 5.0);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|120|").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|87|020124").size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iAddParam|96|500").size(), 1u);
}

TEST_F(ClientePayGoWeb, AnAdministrativeOperationWithoutReceiptShowsItsText) {
  Inicializar();
  EXPECT_TRUE(TEF.ADM());
  EXPECT_EQ(Falsa.Chamadas("PW_iNewTransac|32").size(), 1u);
  // Either way of showing the text is accepted, the operator's screen or a message box.
  EXPECT_TRUE(MostrouTela("OPERACAO REALIZADA") || Host.Mostrou("opmOK:OPERACAO REALIZADA"));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClientePayGoWeb, TheOperationsTheLibraryOffers) {
  Inicializar();
  TPW_OperationsEx operacoes[CMaxOperacoes];
  int quantidade = 0;
  TEF.TEFPayGoWeb().PGWebAPI().ObterOperacoes(PWOPER_SALE, operacoes, quantidade);
  // Stops the test before operacoes[1] is read if fewer were returned.
  ASSERT_EQ(quantidade, 2);
  EXPECT_STREQ(operacoes[1].szOperName, "DEBITO");
  EXPECT_EQ(operacoes[1].fAuthPreferential, 1);
  EXPECT_EQ(Falsa.Chamadas("PW_iGetOperationsEx").back(), "PW_iGetOperationsEx|33|11|65");
}

TEST_F(ClientePayGoWeb, CustomerDocumentsOnThePinPad) {
  Inicializar();
  std::string resposta;
  EXPECT_TRUE(TEF.CDP("F", resposta));
  EXPECT_EQ(resposta, "12345678909");
  EXPECT_EQ(Falsa.Chamadas("PW_iPPGetUserData").back(), "PW_iPPGetUserData|7|11|11|30");
  try {
    TEF.CDP("Z", resposta);
    // Reached only when the unknown capture kind is accepted without an exception.
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()), "Captura Tipo: Z não suportada por: TVexoTEFDPayGoWeb");
  }
  // This client has no file-exchange manager to start, so the request is an error and not a silent
  // success.
  EXPECT_THROW(TEF.TEFPayGoWeb().AtivarGP(), EVexoTEFDErro);
}

// ------------------------------------------------------------ start-up settlement

class PendentesNaPartida : public ClientePayGoWeb {
protected:
  // Leaves `Aprovadas` approved payments on disk and at the host, as a
  // run killed before the sale ended leaves them.
  void DeixarPendentes(int Aprovadas, bool ConfirmarPrimeira = false) {
    Inicializar();
    TEF.SetMultiplosCartoes(false);
    Venda(100);
    for (int i = 0; i < Aprovadas; ++i) ASSERT_TRUE(TEF.CRT(10, "03"));
    if (ConfirmarPrimeira) {
      TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
      // Follows the order of a real confirmation: the library first, then the flag, then the file.
      // Without the rewrite the file would still say the payment is unconfirmed.
      TEF.TEFPayGoWeb().CNF(r);
      r.SetCNFEnviado(true);
      r.Conteudo.GravarArquivo(r.ArqBackup(), true);
    }
    TEF.RespostasPendentes().Clear();
    TEF.DesInicializar(gpPayGoWeb);
  }
};

TEST_F(PendentesNaPartida, WithoutAHandlerAndNotConfirmingUnconfirmedPaymentsAreUndone) {
  DeixarPendentes(1);
  // Read from the fake host before the settlement, which removes the entry.
  const std::string ids = Falsa.Pendentes().at(0);
  TEF.TEFPayGoWeb().SetConfirmarTransacoesPendentes(false);
  TEF.Inicializar(gpPayGoWeb);
  EXPECT_EQ(Falsa.Chamadas("PW_iConfirmation").back(),
            "PW_iConfirmation|" + std::to_string(PWCNF_REV_PWR_AUT) + "|" + ids);
  EXPECT_TRUE(Host.Mostrou("Transação TEF Cancelada."));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(PendentesNaPartida, TheHandlerDecidesAndCancellationsGoFirst) {
  DeixarPendentes(2, true);
  ASSERT_EQ(Backups().Count(), 2);
  std::vector<std::string> mensagens;
  // The handler chooses the outcome by writing Status, here an undo for both files. What is then
  // sent depends on the file: an unconfirmed payment takes a confirmation call with the undo code,
  // while a confirmed one needs a new cancellation transaction.
  TEF.TEFPayGoWeb().OnAvaliarTransacaoPendente = [&](uint32_t& Status, const std::string& Mensagem,
                                                     TVexoTEFDResp&) {
    mensagens.push_back(Mensagem);
    Status = PWCNF_REV_MANU_AUT;
  };
  Host.Estado = 'L';
  TEF.Inicializar(gpPayGoWeb);
  ASSERT_EQ(mensagens.size(), 2u);
  EXPECT_EQ(mensagens[0].rfind("Transação Pendente.\r\n", 0), 0u);
  EXPECT_NE(mensagens[0].find("R$ 10,00\r\nREDE\r\nNSU: "), std::string::npos);
  // The unconfirmed (second) file was settled first, by an undo; the
  // confirmed one by a cancellation at the host.
  const auto undo = Falsa.Chamadas("PW_iConfirmation|" + std::to_string(PWCNF_REV_MANU_AUT) + "|");
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(Falsa.Chamadas("PW_iNewTransac|34").size(), 1u);
  const auto todas = Falsa.Diario();
  // Gives the position in the journal of the first line with this prefix, or the journal's size
  // when there is none. Both lines were counted above, so the comparison below is between real
  // positions.
  const auto pos = [&](const std::string& prefixo) {
    return std::find_if(todas.begin(), todas.end(), [&](const std::string& l) { return l.rfind(prefixo, 0) == 0; }) -
           todas.begin();
  };
  EXPECT_LT(pos(undo[0]), pos("PW_iNewTransac|34"));
  EXPECT_EQ(Backups().Count(), 0);
  EXPECT_TRUE(Falsa.Pendentes().empty());
}

TEST_F(PendentesNaPartida, AConfirmedPaymentWhoseCancellationIsRefusedIsKeptAsUnresolved) {
  DeixarPendentes(1, true);
  // The second transaction of the scenario is refused, which is the cancellation of the payment
  // already confirmed. The payment then can be neither undone nor cancelled.
  Falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|negada|msg=CANCELAMENTO NEGADO\n");
  TEF.TEFPayGoWeb().OnAvaliarTransacaoPendente = [](uint32_t& Status, const std::string&, TVexoTEFDResp&) {
    Status = PWCNF_REV_MANU_AUT;
  };
  Host.Estado = 'L';
  TEF.Inicializar(gpPayGoWeb);
  EXPECT_EQ(Backups().Count(), 0);
  TStringList guardados;
  // The file leaves the backup folder for a subfolder, so a later start does not try it again, yet
  // the record of the payment is kept.
  FindFiles(Pasta.File("TEF") + "/NaoResolvidas/*.tef", guardados);
  EXPECT_EQ(guardados.Count(), 1);
  EXPECT_TRUE(Host.Mostrou("Transação TEF não resolvida."));
  EXPECT_NE(Log().find("Transação não resolvida"), std::string::npos);
}

TEST_F(PendentesNaPartida, AnUndoThatKeepsFailingGivesTheOperatorAWayOutAndKeepsTheFile) {
  DeixarPendentes(1);
  // The host no longer knows it: every undo is refused.
  const std::string estado = Falsa.Pasta() + "/estado.txt";
  std::string semPendentes;
  // Rewrites the fake host's state without its "pendente=" lines. The backup file still names the
  // payment, so the client and the host now disagree.
  for (const std::string& l : Split('\n', ReadFileBytes(estado)))
    if (!l.empty() && l.rfind("pendente=", 0) != 0) semPendentes += l + "\n";
  WriteFileBytes(estado, semPendentes);
  // The first failure is answered with yes, which tries again, and the second with no, which gives
  // up. That makes two undo calls and two questions. Giving up must not stop the client from
  // starting.
  Host.Respostas = {mrYes, mrNo};
  TEF.TEFPayGoWeb().SetConfirmarTransacoesPendentes(false);
  TEF.Inicializar(gpPayGoWeb);
  EXPECT_EQ(Falsa.Chamadas("PW_iConfirmation|" + std::to_string(PWCNF_REV_PWR_AUT) + "|").size(), 2u);
  EXPECT_EQ(std::count_if(Host.Mensagens.begin(), Host.Mensagens.end(),
                          [](const std::string& m) { return m.find("Deseja tentar novamente ?") != std::string::npos; }),
            2);
  EXPECT_EQ(Backups().Count(), 1);  // settled at the next start
  EXPECT_TRUE(TEF.Inicializado(gpPayGoWeb));
}

TEST_F(PendentesNaPartida, AFileGoneBeforeItsTurnIsSkipped) {
  DeixarPendentes(2);
  int vistos = 0;
  TEF.TEFPayGoWeb().OnAvaliarTransacaoPendente = [&](uint32_t& Status, const std::string&, TVexoTEFDResp&) {
    // Deletes the other file while the first is being settled. The settlement already has both
    // names by then, so it has to notice that the second is gone; the handler is called once
    // instead of twice.
    if (vistos++ == 0) DeleteFile(Backups()[0]);  // the next one in turn
    Status = PWCNF_CNF_MANU_AUT;
  };
  TEF.Inicializar(gpPayGoWeb);
  EXPECT_EQ(vistos, 1);
}

}  // namespace
