// The D-TEF client against the fake D-TEF library: the function chosen by
// the host, the library's arguments, the response built from the receipt
// file and the last transaction's records, a payment approved, printed and
// confirmed, a refusal, pending payments settled at the next start, the
// administrative menu, and the transactions it cannot cancel.
#include <gtest/gtest.h>

#include <deque>

#include "tef/VexoTEFDCliDTEF.h"
#include "tef/tests/Fixturas.h"
#include "testing/FalsaTEF.h"

namespace {

// Shared by the fixture and by the client that plays the killed till. Both get the same backup
// folder and library folder, which is how the second one finds what the first left behind.
void Configurar(TVexoTEFD& TEF, const fake::TempDir& Pasta, const fake::FalsaTEF& Falsa, int& Segundos) {
  TEF.SetPathBackup(Pasta.File("TEF"));
  TEF.SetEsperaSleep(10);
  TEF.EsperaMinimaMensagemFinal = 0;
  TEF.EsperaMensagemRelatorio = 0;
  TEF.SetAutoFinalizarCupom(false);
  TVexoTEFDCliDTEF& c = TEF.TEFCliDTEF();
  c.PathDLL = QUORSYS_DTEF_FALSA_PASTA;
  c.NomeDLL = QUORSYS_DTEF_FALSA_NOME;
  c.SetArqResp(Falsa.Pasta() + "/");
  c.NumeroTerminal = "001";
  // 10:20:30, then one second later at every reading.
  c.Agora = [&Segundos] { return EncodeDateTime(2024, 5, 10, 10, 20, 30, 0) + Segundos++ / 86400.0; };
}

class ClienteDTEF : public ::testing::Test {
protected:
  // Falsa is declared after Pasta and before TEF: it needs the folder to exist, and it outlives
  // the client that calls the library.
  ClienteDTEF() : Falsa(Pasta.File("dtef"), "QUORSYS_DTEF_FALSA"), Host(TEF) {}

  void SetUp() override {
    Configurar(TEF, Pasta, Falsa, Segundos);
    TEF.Identificacao.SetNomeAplicacao("Quorsys");
    TEF.Identificacao.SetVersaoAplicacao("1.0");
    Host.SubTotal = 100;
    // TipoCartao is read when the client asks, not when the handler is set, so a test can change
    // it between payments: 1 leads to TransacaoCartaoCredito, 2 to TransacaoCartaoDebito, and -1
    // makes the payment fail.
    Cliente().OnObtemInformacao = [this](int& Item) { Item = TipoCartao; };
    Cliente().OnExibeMenu = [this](const std::string& Titulo, const TStringList& Opcoes, int& Item, bool& Voltar) {
      // The menu is recorded before the choice is looked up, so it is seen even with no choice
      // queued; Item then stays as the client passed it.
      Menus.push_back(Titulo + ":" + Opcoes.CommaText());
      if (Escolhas.empty()) return;
      Item = Escolhas.front();
      Escolhas.pop_front();
      Voltar = Item == 30;
    };
  }

  TVexoTEFDCliDTEF& Cliente() { return TEF.TEFCliDTEF(); }
  TStringList Arquivos(const std::string& Mascara) const {
    TStringList arquivos;
    FindFiles(Mascara, arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }
  TStringList Backups() const { return Arquivos(Pasta.File("TEF") + "/Vexo_CliDTEF_*.tef"); }

  fake::TempDir Pasta;
  fake::FalsaTEF Falsa;
  TVexoTEFD TEF;
  THostTEF Host;
  int Segundos = 0;
  int TipoCartao = 1;
  std::deque<int> Escolhas;
  std::vector<std::string> Menus;
};

TEST_F(ClienteDTEF, ACreditPaymentIsApprovedPrintedAndConfirmedByItsControlNumber) {
  TEF.Inicializar(gpCliDTEF);
  EXPECT_EQ(Falsa.Chamadas("IdentificacaoAutomacaoComercial"),
            (std::vector<std::string>{"IdentificacaoAutomacaoComercial|Quorsys|1.0|11"}));
  ASSERT_TRUE(TEF.CRT(12.34, "03", "123"));
  // The arguments have fixed widths: 12.34 becomes 1234 cents padded to twelve digits, and
  // document 123 is padded to six. The control number 102030 comes from the clock.
  EXPECT_EQ(Falsa.Chamadas("TransacaoCartaoCredito"),
            (std::vector<std::string>{"TransacaoCartaoCredito|000000001234|000123|102030"}));

  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  EXPECT_EQ(r.NSU, "102030");
  EXPECT_EQ(r.Rede, "1");  // the function
  EXPECT_EQ(r.ModalidadePagto, "0200");
  EXPECT_EQ(r.ModalidadePagtoExtenso, "Cartão de Crédito");
  EXPECT_EQ(r.ModalidadePagtoDescrita, "T.E.F.");
  EXPECT_EQ(r.NFCeSAT.CNPJCredenciadora, "01425787000104");
  EXPECT_DOUBLE_EQ(r.ValorTotal, 12.34);
  EXPECT_EQ(r.TextoEspecialOperador, "");
  // The receipt split after the line that names the D-TEF NSU.
  EXPECT_EQ(r.ImagemComprovante1aVia.Text(),
            "      COMPROVANTE D-TEF\r\nVALOR: 000000001234\r\nNSU D-TEF: 102030\r\n");
  EXPECT_EQ(r.ImagemComprovante2aVia.Text(), "   VIA ESTABELECIMENTO\r\nVALOR: 000000001234\r\n");
  ASSERT_EQ(Backups().Count(), 1);
  // Copied now because r refers to an item of the pending list and must not be used once printing
  // has emptied that list.
  const std::string primeiraVia = r.ImagemComprovante1aVia.Text();

  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();  // the pending list is emptied
  ASSERT_EQ(Host.Vias.size(), 2u);
  EXPECT_EQ(Host.Vias[0], primeiraVia);
  EXPECT_EQ(Falsa.Chamadas("ConfirmaCartaoCredito"), (std::vector<std::string>{"ConfirmaCartaoCredito|102030"}));
  EXPECT_EQ(Falsa.Chamadas("Finalizada"), (std::vector<std::string>{"Finalizada|102030"}));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteDTEF, WithTwoCardsOnlyTheLastConfirmationFinishesTheLibrarysTransaction) {
  TEF.Inicializar(gpCliDTEF);
  ASSERT_TRUE(TEF.CRT(40, "03", "7"));
  // Changed between the payments, so the second goes through the debit function. Its confirmation
  // is still expected through ConfirmaCartaoCredito, under its own control number 102031.
  TipoCartao = 2;
  ASSERT_TRUE(TEF.CRT(60, "04", "7"));
  EXPECT_EQ(Falsa.Chamadas("TransacaoCartaoDebito").size(), 1u);
  Host.Estado = 'L';
  TipoCartao = 1;
  TEF.ImprimirTransacoesPendentes();
  const std::vector<std::string> diario = Falsa.Diario();
  // The calls are filtered from the whole diary because the order between two different functions
  // matters: FinalizaTransacao has to follow both confirmations and appear once. Separate lists
  // per function would lose that order.
  std::vector<std::string> fim;
  for (const std::string& l : diario)
    if (l.rfind("Confirma", 0) == 0 || l.rfind("FinalizaTransacao", 0) == 0) fim.push_back(l);
  EXPECT_EQ(fim, (std::vector<std::string>{"ConfirmaCartaoCredito|102030", "ConfirmaCartaoCredito|102031",
                                            "FinalizaTransacao"}));
}

TEST_F(ClienteDTEF, ARefusalRaisesTheLibrarysStatusAndLeavesNothingPending) {
  Falsa.Cenario("transacao\nresultado|-5\n");
  TEF.Inicializar(gpCliDTEF);
  try {
    TEF.CRT(20, "03", "9");
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()), "Retorno DTEF -> -5");
  }
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  EXPECT_EQ(Backups().Count(), 0);
  // Only the start of the name is given, so a confirmation through another function with that
  // prefix would be noticed too.
  EXPECT_TRUE(Falsa.Chamadas("Confirma").empty());
  // No card type from the host: nothing reaches the library.
  TipoCartao = -1;
  // Measured after the refused payment, so equality means the second attempt made no library call
  // at all.
  const size_t chamadas = Falsa.Diario().size();
  EXPECT_THROW(TEF.CRT(20, "03", "9"), EVexoTEFDErro);
  EXPECT_EQ(Falsa.Diario().size(), chamadas);
}

TEST_F(ClienteDTEF, PaymentsLeftByAKilledTillAreUndoneOrConfirmedAsTheSaleStood) {
  // The earlier client goes out of scope without confirming or cancelling, which leaves its backup
  // file as a killed program would. An ASSERT inside the lambda leaves only the lambda, so the
  // caller checks the number of files for itself.
  const auto pagamentoInterrompido = [&] {
    TVexoTEFD anterior;
    THostTEF host(anterior);
    Configurar(anterior, Pasta, Falsa, Segundos);
    host.SubTotal = 30;
    anterior.TEFCliDTEF().OnObtemInformacao = [](int& Item) { Item = 1; };
    anterior.TEFCliDTEF().OnExibeMenu = [](const std::string&, const TStringList&, int&, bool&) {};
    anterior.Inicializar(gpCliDTEF);
    ASSERT_TRUE(anterior.CRT(30, "03", "9"));
  };
  pagamentoInterrompido();
  ASSERT_EQ(Backups().Count(), 1);
  Host.Estado = 'V';
  TEF.Inicializar(gpCliDTEF);
  // With the sale still open and ConfirmarAntesDosComprovantes not set, the start undoes the
  // payment by the control number read from its backup.
  EXPECT_EQ(Falsa.Chamadas("Desfeita"), (std::vector<std::string>{"Desfeita|102030"}));
  EXPECT_EQ(Backups().Count(), 0);

  // Initialising a client that is already initialised would do nothing, so it is shut down first;
  // otherwise the second leftover payment would not be picked up.
  TEF.DesInicializar(gpCliDTEF);
  pagamentoInterrompido();
  Host.Estado = 'L';
  TEF.ConfirmarAntesDosComprovantes = true;
  TEF.Inicializar(gpCliDTEF);
  ASSERT_EQ(Falsa.Chamadas("Finalizada").size(), 1u);
  // The control number is taken from the library's own record, since the shared clock has moved on
  // by an amount this test does not spell out. Campos splits the entry at its bars, and index 1 is
  // the number.
  EXPECT_EQ(Falsa.Chamadas("ConfirmaCartaoCredito").back(),
            "ConfirmaCartaoCredito|" + fake::FalsaTEF::Campos(Falsa.Chamadas("Finalizada")[0])[1]);
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteDTEF, AConfirmedPaymentIsNotCancelledButKeptForTheAdministrativeMenu) {
  TEF.Inicializar(gpCliDTEF);
  TEF.SetMultiplosCartoes(true);
  ASSERT_TRUE(TEF.CRT(40, "03", "7"));
  TEF.ConfirmarTransacoesPendentes(false);  // confirmed, its record kept
  ASSERT_TRUE(TEF.RespostasPendentes().Resposta(0)->CNFEnviado());
  TEF.CancelarTransacoesPendentes();  // the sale fails afterwards
  EXPECT_EQ(Backups().Count(), 0);
  // Since this client cannot cancel a confirmed payment by itself, the record is moved aside and
  // not deleted, and the library receives no cancellation request.
  EXPECT_EQ(Arquivos(Pasta.File("TEF") + "/NaoResolvidas/*.tef").Count(), 1);
  EXPECT_TRUE(Host.Mostrou("Transação TEF não resolvida."));
  EXPECT_TRUE(Falsa.Chamadas("TransacaoCancelamento").empty());
}

TEST_F(ClienteDTEF, TheAdministrativeMenu) {
  TEF.Inicializar(gpCliDTEF);
  Host.Estado = 'L';
  // Going back with 30 ends it without the library.
  Escolhas = {30};
  const size_t chamadas = Falsa.Diario().size();
  EXPECT_FALSE(TEF.ADM());
  EXPECT_EQ(Falsa.Diario().size(), chamadas);
  // CommaText puts quotes around the options that contain spaces. The choices count from zero in
  // this list, so 2 below is Reimpressão and 3 is "Resumo das Vendas".
  EXPECT_EQ(Menus.back(),
            "Selecione a operação desejada:Cancelamento,\"Consulta de Parcelas\",Reimpressão,\"Resumo das Vendas\","
            "\"Resgate de Prêmios\",\"Recarga de Celular\",\"Cancelamento via Qr Code\"");
  // A reprint without the library's file prints nothing but is confirmed.
  Escolhas = {2};
  EXPECT_TRUE(TEF.ADM());
  EXPECT_TRUE(Host.Vias.empty());
  EXPECT_EQ(Falsa.Chamadas("TransacaoReimpressaoCupom").size(), 1u);
  // The library's file of the reprint was left: with it, it is printed.
  WriteFileBytes(Falsa.Arquivo("ULTIMO.PRN"), "ULTIMO COMPROVANTE\r\n");
  Escolhas = {2};
  EXPECT_TRUE(TEF.ADM());
  EXPECT_EQ(Host.Vias, (std::vector<std::string>{"ULTIMO COMPROVANTE\r\n"}));
  EXPECT_FALSE(FileExists(Falsa.Arquivo("ULTIMO.PRN")));
  // The sales summary prints its receipt file and deletes it and its backup.
  Escolhas = {3};
  EXPECT_TRUE(TEF.ADM());
  // Two receipts so far: the reprint that found its file and this summary. The earlier reprint
  // without a file added none.
  EXPECT_EQ(Host.Vias.size(), 2u);
  EXPECT_EQ(Arquivos(Falsa.Pasta() + "/*.001").Count(), 0);
  EXPECT_EQ(Backups().Count(), 0);
  // Three operations reached the library, two reprints and one summary, and each was confirmed and
  // finished. Going back with 30 added nothing.
  EXPECT_EQ(Falsa.Chamadas("ConfirmaCartaoCredito").size(), 3u);
  EXPECT_EQ(Falsa.Chamadas("FinalizaTransacao").size(), 3u);
  EXPECT_TRUE(Host.Mostrou("opmExibirMsgOperador:IMPRIMINDO..."));
}

TEST_F(ClienteDTEF, DebitWithdrawalAndDiscountComeFromTheRecords) {
  // The two transactions are used up in order, one per payment. The second has letters where the
  // withdrawal should have digits, which is what breaks the reading of its record.
  Falsa.Cenario(
      "transacao\nregistro|tipo=CDB|operacao=PC|saque=000000001000|desconto=000000000250\nlinha|DEBITO\nlinha|NSU D-TEF\n"
      "transacao\nregistro|tipo=CDB|saque=ABC\nlinha|DEBITO\n");
  TEF.Inicializar(gpCliDTEF);
  TipoCartao = 2;
  ASSERT_TRUE(TEF.CRT(50, "04", "1"));
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  EXPECT_EQ(r.ModalidadePagto, "0103");
  EXPECT_EQ(r.ModalidadePagtoExtenso, "Cartão de Débito");
  EXPECT_DOUBLE_EQ(r.Saque, 10);
  EXPECT_DOUBLE_EQ(r.Desconto, 2.5);
  // The total is the amount paid plus the withdrawal less the discount: 50 + 10 - 2.5 = 57.5. Both
  // extras arrive as padded cents.
  EXPECT_DOUBLE_EQ(r.ValorTotal, 57.5);
  EXPECT_NE(ReadFileBytes(Backups()[0]).find("130-000 = 1000"), std::string::npos);
  // No line follows the one naming the D-TEF NSU, so the split leaves nothing for the second copy.
  EXPECT_EQ(r.ImagemComprovante2aVia.Count(), 0);

  // An approved payment whose record is unreadable is undone at once.
  TEF.ConfirmarTransacoesPendentes(true);
  // The failure comes after the library has approved the payment. Unless it were undone before the
  // exception leaves, the customer would be charged with no pending record to settle it.
  EXPECT_THROW(TEF.CRT(20, "04", "2"), EConvertError);
  EXPECT_EQ(Falsa.Chamadas("Desfeita").size(), 1u);
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
}

TEST(RespostaDTEF, TheInstalmentCountGoesNoFurtherThanItsLines) {
  TVexoTEFDRespCliDTEF r;
  // The count claims two million instalments, but only the first has its date and amount. Reading
  // stops at the missing line, so a corrupt count cannot create empty instalments; the 5000 cents
  // give 50.
  r.Conteudo.GravaInformacao(505, 0, "2000000");
  r.Conteudo.GravaInformacao(141, 1, "10042024");
  r.Conteudo.GravaInformacao(142, 1, "5000");
  r.ConteudoToProperty();
  ASSERT_EQ(r.Parcelas.Count(), 1);
  EXPECT_DOUBLE_EQ(r.Parcelas.Objects(0)->Valor, 50);
}

}  // namespace
