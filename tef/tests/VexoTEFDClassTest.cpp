// The client base's file-exchange cycle against a file-exchange manager:
// the request, status and answer files, the payment rule with its backup
// files, and the undo of pending files.
#include <gtest/gtest.h>

#include <algorithm>

#include "tef/tests/Fixturas.h"
#include "testing/GerenciadorTEF.h"

namespace {

// The exchange folders of the manager, created.
std::string Pastas(const fake::TempDir& Pasta) {
  // Both exchange folders have to exist before the manager is built. The request path is returned
  // only so that the fixture's initialiser list can create the folders while it evaluates the
  // constructor's arguments, ahead of the constructor itself.
  ForceDirectories(Pasta.File("req"));
  ForceDirectories(Pasta.File("resp"));
  return Pasta.File("req/intpos.001");
}

class ClienteArquivo : public ::testing::Test {
protected:
  // The order of the members matters here: Pasta is built before Gerenciador, whose paths come
  // from it, and is destroyed after it, so the manager has its folders for its whole life.
  ClienteArquivo()
      : Host(TEF), Gerenciador(Pastas(Pasta), Pasta.File("resp/intpos.sts"), Pasta.File("resp/intpos.001")) {}

  void SetUp() override {
    TEF.SetPathBackup(Pasta.File("TEF"));
    TEF.SetEsperaSleep(10);
    TEF.EsperaMinimaMensagemFinal = 0;
    TEF.EsperaMensagemRelatorio = 0;
    TVexoTEFDClassTXT& c = TEF.TEFPayGo();
    // These paths must match the ones handed to Gerenciador. If the client and the manager named
    // different files, no request would be seen and no status would come back.
    c.SetArqTemp(Pasta.File("req/intpos.tmp"));
    c.SetArqReq(Pasta.File("req/intpos.001"));
    c.SetArqSTS(Pasta.File("resp/intpos.sts"));
    c.SetArqResp(Pasta.File("resp/intpos.001"));
    c.ArqLOG = Pasta.File("TEF.log");
    c.EsperaSTS = 3;
    c.AutoAtivarGP = false;
    // The subtotal bounds what the tests pay: the two cards of 40 and 60 below come to exactly
    // 100.
    Host.SubTotal = 100;
    TEF.SetAutoFinalizarCupom(false);  // as the program sets it
  }

  void Inicializar() { TEF.Inicializar(gpPayGo); }

  // The requests other than the manager checks, in order.
  std::vector<std::string> Pedidos() const {
    // Only the three-letter operation is kept and the ATV checks are dropped, so the expected
    // lists depend neither on how many checks the client makes nor on the rest of each request's
    // text.
    std::vector<std::string> pedidos;
    for (const std::string& r : Gerenciador.Requisicoes())
      if (r.rfind("ATV", 0) != 0) pedidos.push_back(r.substr(0, 3));
    return pedidos;
  }
  TStringList Backups() const {
    TStringList arquivos;
    // Sorting by name makes Backups()[0] the file with the lowest number, which the test with two
    // cards relies on to find the first card's record.
    FindFiles(Pasta.File("TEF") + "/Vexo_PagGo_*.tef", arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }
  std::string Log() const { return ReadFileBytes(Pasta.File("TEF.log")); }
  // A backup file as an earlier run left it.
  void Backup(int Numero, const std::string& Header, bool Confirmado, const std::string& NSU) {
    TVexoTEFArquivo a;
    a.GravaInformacao(0, 0, Header);
    a.GravaInformacao(1, 0, std::to_string(900 + Numero));
    // Amounts are stored in cents, so every prepared file is worth 10,00; the cancellation message
    // expects "Valor: 10".
    a.GravaInformacao(3, 0, "1000");
    a.GravaInformacao(9, 0, "0");
    a.GravaInformacao(10, 0, "REDECARD");
    a.GravaInformacao(12, 0, NSU);
    a.GravaInformacao(27, 0, "FIN" + NSU);
    // Field 899-001 is the confirmation mark, S or N, and it alone decides below whether a file is
    // undone with one NCN or with a CNC followed by its CNF.
    a.GravaInformacao(899, 1, Confirmado ? "S" : "N");
    ForceDirectories(Pasta.File("TEF"));
    // Numero is meant to be one digit: 1 gives Vexo_PagGo_001.tef, while 10 would give a
    // four-digit 0010.
    a.GravarArquivo(Pasta.File("TEF/Vexo_PagGo_00" + std::to_string(Numero) + ".tef"));
  }

  fake::TempDir Pasta;
  TVexoTEFD TEF;
  THostTEF Host;
  fake::GerenciadorTEF Gerenciador;
};

TEST_F(ClienteArquivo, AnInvalidAmountIsRefusedBeforeAnyFile) {
  Inicializar();
  // Counted after initialisation, so requests sent by the start itself do not matter. The amount
  // 0.004 is under half a cent and would be zero in whole cents.
  const size_t antes = Gerenciador.Requisicoes().size();
  try {
    TEF.CRT(0.004, "03");
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()), "Valor inválido");
  }
  EXPECT_EQ(Gerenciador.Requisicoes().size(), antes);
}

TEST_F(ClienteArquivo, APaymentIsBackedUpThenPrintedAndConfirmedAtTheEndOfTheSale) {
  Inicializar();
  ASSERT_TRUE(TEF.CRT(12.34, "03", "000123"));
  // The payment is the last request sent, hence back(). Its amount travels in cents without a
  // separator: 12.34 becomes 1234.
  const std::string pedido = Gerenciador.Textos().back();
  EXPECT_NE(pedido.find("000-000 = CRT\r\n"), std::string::npos);
  EXPECT_NE(pedido.find("002-000 = 000123\r\n"), std::string::npos);
  EXPECT_NE(pedido.find("003-000 = 1234\r\n"), std::string::npos);
  EXPECT_NE(pedido.find("999-999 = 0\r\n"), std::string::npos);
  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  EXPECT_EQ(TEF.RespostasPendentes().Resposta(0)->IndiceFPG_ECF(), "03");
  ASSERT_EQ(Backups().Count(), 1);
  EXPECT_TRUE(FileExists(Pasta.File("resp/intpos.001")));  // kept until the confirmation

  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  EXPECT_EQ(Pedidos(), (std::vector<std::string>{"CRT", "CNF"}));
  // The expected amount goes through FormatFloat too, so the test does not impose a decimal
  // separator.
  EXPECT_EQ(Host.Comandos, (std::vector<std::string>{"AbreVinculado:03:" + FormatFloat("0.00", 12.34), "ImprimeVia:trVinculado:1",
                                                     "opePulaLinhas", "ImprimeVia:trVinculado:2",
                                                     "opeFechaVinculado"}));
  EXPECT_TRUE(Host.Mostrou("opmDestaqueVia:Destaque a 1ª Via"));
  EXPECT_NE(Host.Vias[0].find("VALOR 1234"), std::string::npos);
  EXPECT_EQ(Backups().Count(), 0);
  EXPECT_FALSE(FileExists(Pasta.File("resp/intpos.001")));
}

TEST_F(ClienteArquivo, AStatusFileOfAnotherRequestIsACommunicationFailure) {
  Inicializar();
  // Armed after Inicializar, so that the start still meets a manager that behaves normally and
  // only the payment gets the foreign status.
  Gerenciador.StatusComOutroID();
  try {
    TEF.CRT(10, "03");
    FAIL();
  } catch (const EVexoTEFDSTSInvalido& e) {
    EXPECT_EQ(std::string(e.what()), "Falha na comunicação com o Gereciador Padrão: PagGo");
  }
  EXPECT_FALSE(FileExists(Pasta.File("resp/intpos.001")));
}

TEST_F(ClienteArquivo, AnOlderAnswerIsIgnoredAndTheWaitGoesOn) {
  Inicializar();
  Gerenciador.RespostaAntigaAntes();
  ASSERT_TRUE(TEF.CRT(10, "03"));
  // The payment succeeds as if nothing had happened, so the log is the only trace that the older
  // answer was read and dropped.
  EXPECT_NE(Log().find("Arquivo inválido desprezado"), std::string::npos);
}

TEST_F(ClienteArquivo, AManagerThatDoesNotAnswerIsNotActive) {
  Inicializar();
  Gerenciador.SemStatus(true);
  TEF.TEFPayGo().EsperaSTS = 1;
  try {
    TEF.ATV();
    FAIL();
  } catch (const EVexoTEFDGPNaoResponde& e) {
    EXPECT_EQ(std::string(e.what()), "O gerenciador padrão PagGo não está ativo !");
  }
  // The waiting flag has to be cleared on the way out by exception as well; left set, the client
  // would still report a request in progress.
  EXPECT_FALSE(TEF.AguardandoResposta());
}

TEST_F(ClienteArquivo, UnconfirmedFilesAreUndoneFirst) {
  Backup(1, "CRT", true, "111");
  Backup(2, "CRT", false, "222");
  Backup(3, "CRT", true, "333");
  Host.Estado = 'L';
  TVexoTEFDRespostasPendentes* desfeitas = nullptr;
  std::vector<std::string> nsus;
  TEF.OnDepoisCancelarTransacoes = [&](TVexoTEFDRespostasPendentes& Lista) {
    // The NSUs are copied inside the callback, while the list still holds its items. The pointer
    // saved beside them only shows that the callback ran and is not dereferenced afterwards.
    for (int i = 0; i < Lista.Count(); ++i) nsus.push_back(Lista.Resposta(i)->NSU);
    desfeitas = &Lista;
  };
  Inicializar();  // not confirming before the receipts: every file is undone
  // File 2 is marked N and goes first with a single NCN. Files 1 and 3 were already confirmed, so
  // each needs a cancellation of its own (CNC) and the confirmation of that cancellation (CNF).
  EXPECT_EQ(Pedidos(), (std::vector<std::string>{"NCN", "CNC", "CNF", "CNC", "CNF"}));
  EXPECT_NE(Gerenciador.Textos()[1].find("012-000 = 222"), std::string::npos);
  EXPECT_EQ(nsus, (std::vector<std::string>{"222", "111", "333"}));
  EXPECT_TRUE(Host.Mostrou("Última Transação TEF foi cancelada\r\n\r\nRede: REDECARD\r\nNSU: 222\r\nValor: 10"));
  EXPECT_EQ(Backups().Count(), 0);
  EXPECT_NE(desfeitas, nullptr);
}

TEST_F(ClienteArquivo, AfterAFinishedSaleTheFilesAreConfirmedAndTheOperatorTold) {
  Backup(1, "CRT", false, "555");
  Backup(2, "CRT", true, "666");
  Host.Estado = 'L';  // the sale had ended
  // Must be set before Inicializar, because the leftover files are settled there. With it and a
  // finished sale, both files are confirmed, including file 2, which already carried the S mark.
  TEF.ConfirmarAntesDosComprovantes = true;
  Inicializar();
  EXPECT_EQ(Pedidos(), (std::vector<std::string>{"CNF", "CNF"}));
  EXPECT_TRUE(Host.Mostrou("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\nNSU: 555\r\nNSU: 666\r\n"));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteArquivo, AConfirmedTransactionWhoseCancellationIsRefusedIsNeverDeleted) {
  Backup(1, "CRT", true, "444");
  // Queued before Inicializar, since the cancellation is sent during the start. The 5 in field
  // 009-000 stands for a refusal here, where the accepted answers of these tests carry 0.
  Gerenciador.Responder({{"009-000", "5"}, {"030-000", "CANCELAMENTO NEGADO"}});
  Host.Estado = 'L';
  Inicializar();
  EXPECT_TRUE(Host.Mostrou("opmYesNo:Não foi possível Cancelar a Transação TEF."));
  EXPECT_EQ(Backups().Count(), 0);
  TStringList guardados;
  // The record leaves the folder of pending files but survives under NaoResolvidas with its NSU,
  // so a payment that could not be cancelled can still be traced.
  FindFiles(Pasta.File("TEF") + "/NaoResolvidas/*.tef", guardados);
  ASSERT_EQ(guardados.Count(), 1);
  EXPECT_NE(ReadFileBytes(guardados[0]).find("012-000 = 444"), std::string::npos);
  EXPECT_TRUE(Host.Mostrou("NSU: 444"));
}

TEST_F(ClienteArquivo, AnAdministrativeOperationPrintsItsReceiptAndConfirmsItAtOnce) {
  Inicializar();
  Host.Estado = 'L';
  EXPECT_TRUE(TEF.ADM());
  EXPECT_EQ(Pedidos(), (std::vector<std::string>{"ADM", "CNF"}));
  EXPECT_EQ(Host.Comandos.front(), "opeAbreGerencial");
  EXPECT_EQ(Host.Comandos.back(), "opeFechaGerencial");
  EXPECT_EQ(Backups().Count(), 0);
  // Without a receipt only the operator's text is shown.
  Gerenciador.Responder({{"009-000", "0"}, {"030-000", "NADA A IMPRIMIR"}});
  // Cleared so that the final emptiness check speaks only of the second operation, which must not
  // open a report for a bare text.
  Host.Comandos.clear();
  EXPECT_TRUE(TEF.ADM());
  EXPECT_TRUE(Host.Mostrou("opmOK:NADA A IMPRIMIR"));
  EXPECT_TRUE(Host.Comandos.empty());
}

TEST_F(ClienteArquivo, ANewCardConfirmsTheEarlierOnesAndTheirBackupSaysSo) {
  TEF.SetMultiplosCartoes(true);
  Inicializar();
  ASSERT_TRUE(TEF.CRT(40, "03"));
  ASSERT_TRUE(TEF.CRT(60, "04"));
  // The first card is confirmed before the second request goes out, and the second stays
  // unconfirmed. The first card's file therefore has to change its mark to S, or a later start
  // would undo it with an NCN instead of a CNC.
  EXPECT_EQ(Pedidos(), (std::vector<std::string>{"CRT", "CNF", "CRT"}));
  EXPECT_NE(ReadFileBytes(Backups()[0]).find("899-001 = S"), std::string::npos);
  EXPECT_TRUE(TEF.RespostasPendentes().Resposta(0)->CNFEnviado());
}

}  // namespace
