// The TicketCar client against the TicketCar program double, which the
// client starts for every exchange: the request of a card sale with the
// item bought, the answer's receipt, a refusal, the backups after a restart
// and the administrative and price-update requests.
#include <gtest/gtest.h>

#include "tef/VexoTEFDTicketCar.h"
#include "tef/tests/Fixturas.h"
#include "testing/FalsaTEF.h"

namespace {

// Points the global root folder at the test's own folder for the lifetime of the object and puts
// "/" back afterwards, so one test's folder does not leak into the next.
class RaizTEF {
public:
  explicit RaizTEF(const std::string& Pasta) { sRaizTEF = Pasta; }
  ~RaizTEF() { sRaizTEF = "/"; }
};

void Configurar(TVexoTEFD& TEF, const fake::TempDir& Pasta) {
  TEF.SetPathBackup(Pasta.File("TEF"));
  TEF.SetEsperaSleep(10);
  TEF.EsperaMinimaMensagemFinal = 0;
  TEF.EsperaMensagemRelatorio = 0;
  // With automatic closing off, a sale stays in the pending list after CRT, and the tests can look
  // at it before they print.
  TEF.SetAutoFinalizarCupom(false);
  TVexoTEFDTicketCar& c = TEF.TEFTicketCar();
  c.SetGPExeName(QUORSYS_TICKETCAR_FALSO);
  c.NumLoja = 3;
  c.NumCaixa = 1;
  // The arguments not assigned here keep what the client passed in. That is how the request ends
  // up with a discount of 0 without the host saying so.
  c.OnObtemDadosVenda = [](int& NumGNF, int& NumCOO, int& NumCNF, int& CodProduto, int& IndProdServ, int& IndISS,
                           int& PosTotalizador, std::string& CodTCS, std::string& DescricaoProduto,
                           double& QuantProduto, double& VlrDesconto, double& VlrUnitario) {
    NumCOO = 555;
    CodProduto = 7;
    CodTCS = "GC";
    DescricaoProduto = "GASOLINA COMUM";
    QuantProduto = 2.5;
    VlrUnitario = 4;
  };
}

// Members are built in declaration order: the root folder is set before the program double, the
// component and the host exist, and it is restored after they are gone.
class ClienteTicketCar : public ::testing::Test {
protected:
  ClienteTicketCar() : Raiz(Pasta.Path()), Programa(Pasta.File("TCS"), "QUORSYS_TICKETCAR_FALSO"), Host(TEF) {}

  void SetUp() override {
    // The exchange folders are made first: the request is left under TX and the answer under RX,
    // the two places the refusal test inspects.
    ForceDirectories(Pasta.File("TCS/TX"));
    ForceDirectories(Pasta.File("TCS/RX"));
    Configurar(TEF, Pasta);
    // A subtotal of 100 leaves room for the sales of 10, so the balance check does not get in the
    // way.
    Host.SubTotal = 100;
  }

  // The request fields the program took last.
  std::string Pedido(const std::string& Chave) const {
    // Needs at least one request taken, because back() on an empty list is undefined. For "500-000
    // = CRT" the key is 7 long and " = " adds 3, so the value starts at 10. A missing field gives
    // "<ausente>", distinct from an empty one.
    for (const std::string& campo : fake::FalsaTEF::Campos(Programa.Chamadas("Requisicao").back()))
      if (campo.rfind(Chave + " = ", 0) == 0) return campo.substr(Chave.size() + 3);
    return "<ausente>";
  }
  TStringList Arquivos(const std::string& Mascara) const {
    TStringList arquivos;
    // Sorting by file name makes index 0 predictable when several files match.
    FindFiles(Mascara, arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }
  TStringList Backups() const { return Arquivos(Pasta.File("TEF") + "/Vexo_TicketCar_*.tef"); }

  fake::TempDir Pasta;
  RaizTEF Raiz;
  fake::FalsaTEF Programa;
  TVexoTEFD TEF;
  THostTEF Host;
};

TEST_F(ClienteTicketCar, AFleetCardSaleCarriesTheItemAndPrintsTheProgramsReceipt) {
  TEF.Inicializar(gpTicketCar);
  ASSERT_TRUE(TEF.CRT(10, "99", "555"));
  EXPECT_EQ(Pedido("500-000"), "CRT");
  EXPECT_EQ(Pedido("502-000"), "1");
  EXPECT_EQ(Pedido("504-000"), "555");
  EXPECT_EQ(Pedido("505-000"), "3");
  EXPECT_EQ(Pedido("506-000"), "GC");
  // Numbers travel without a decimal separator and with different scales: the quantity 2.5 becomes
  // 250 and the total 10 becomes 1000, both times 100, while the unit price 4 becomes 4000, times
  // 1000.
  EXPECT_EQ(Pedido("507-000"), "250");
  EXPECT_EQ(Pedido("508-000"), "0");
  EXPECT_EQ(Pedido("509-000"), "7");
  EXPECT_EQ(Pedido("509-001"), "GASOLINA COMUM");
  EXPECT_EQ(Pedido("510-000"), "1000");
  EXPECT_EQ(Pedido("519-000"), "4000");
  EXPECT_EQ(Pedido("999-999"), "0");
  EXPECT_EQ(fake::FalsaTEF::Campos(Programa.Chamadas("Requisicao").back())[1], "");  // no price update

  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  EXPECT_EQ(r.NSU.size(), 6u);
  EXPECT_EQ(r.ModalidadePagtoDescrita, "T.E.F.");
  EXPECT_DOUBLE_EQ(r.ValorTotal, 10);
  const std::string via = r.ImagemComprovante1aVia.Text();
  EXPECT_EQ(via, "TICKETCAR - VIA CLIENTE\r\nVALOR 1000\r\nAUTORIZADO\r\n");
  // The backup is on disk as soon as the sale is approved, so a till that stops before printing
  // can still find it.
  ASSERT_EQ(Backups().Count(), 1);

  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  // Two copies are printed and the backup goes away afterwards, with no second exchange with the
  // program.
  ASSERT_EQ(Host.Vias.size(), 2u);
  EXPECT_EQ(Host.Vias[0], via);
  EXPECT_EQ(Programa.Chamadas("Requisicao").size(), 1u);  // the program has no confirmation
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteTicketCar, AReceiptCountAboveItsLinesTakesTheLinesThereAre) {
  // The answer announces 999999999 lines but carries two. The count must not be trusted for a loop
  // or an allocation; the receipt ends with the lines present.
  Programa.Cenario("transacao\ncontagem|999999999|TICKETCAR|AUTORIZADO\n");
  TEF.Inicializar(gpTicketCar);
  ASSERT_TRUE(TEF.CRT(10, "99", "1"));
  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  EXPECT_EQ(TEF.RespostasPendentes().Resposta(0)->ImagemComprovante1aVia.Text(), "TICKETCAR\r\nAUTORIZADO\r\n");
}

TEST_F(ClienteTicketCar, ARefusalShowsTheProgramsMessage) {
  Programa.Cenario("transacao\nerro|17|CARTAO BLOQUEADO\n");
  TEF.Inicializar(gpTicketCar);
  // A refusal leaves CRT as an exception, not as a false result, after the program's message has
  // been shown.
  EXPECT_THROW(TEF.CRT(10, "99", "1"), EVexoTEFDErro);
  EXPECT_TRUE(Host.Mostrou("opmOK:CARTAO BLOQUEADO"));
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  EXPECT_EQ(Backups().Count(), 0);
  // Both exchange files must be gone even after a refusal, or a later exchange could pick up an
  // old answer or request.
  EXPECT_FALSE(FileExists(Pasta.File("TCS/RX/INTTCS.RET")));
  EXPECT_FALSE(FileExists(Pasta.File("TCS/TX/INTTCS.001")));
}

TEST_F(ClienteTicketCar, BackupsAfterARestartAreKeptOrReprinted) {
  {
    // The inner scope plays the earlier run: the component is destroyed with its sale unprinted,
    // and the backup file is what remains.
    TVexoTEFD anterior;
    THostTEF host(anterior);
    Configurar(anterior, Pasta);
    host.SubTotal = 10;
    anterior.Inicializar(gpTicketCar);
    ASSERT_TRUE(anterior.CRT(10, "99", "1"));
  }
  ASSERT_EQ(Backups().Count(), 1);
  // The number is read from the backup now, because the restart below moves the file out of the
  // backup folder.
  const std::string nsu = [&] {
    TVexoTEFDRespTicketCar r;
    r.LeArquivo(Backups()[0]);
    return r.NSU;
  }();
  // 'V' marks the sale as still open. A pending payment would call for undoing, which this program
  // cannot do, so the file is put aside under NaoResolvidas and its number shown.
  Host.Estado = 'V';
  TEF.Inicializar(gpTicketCar);  // the program cannot undo: kept
  EXPECT_EQ(Backups().Count(), 0);
  const TStringList guardados = Arquivos(Pasta.File("TEF") + "/NaoResolvidas/*.tef");
  ASSERT_EQ(guardados.Count(), 1);
  EXPECT_TRUE(Host.Mostrou("NSU: " + nsu));

  // Giving the file a name that matches the backup mask again makes it pending once more, so the
  // reprint path can be tried on the same transaction.
  RenameFile(guardados[0], Pasta.File("TEF/Vexo_TicketCar_001.tef"));
  TEF.TEFTicketCar().ConfirmarEReimprimirTransacoesPendentes();
  EXPECT_TRUE(Host.Mostrou("Transação TEF efetuada.\r\nFavor Re-Imprimir Ultimo Cupom \r\nNSU: " + nsu));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteTicketCar, TheAdministrativeAndPriceUpdateRequests) {
  // Scripts two exchanges in a row: a report with two lines, then an answer without any. Each ADM
  // call below uses up one of them.
  Programa.Cenario("transacao\nlinhas|RELATORIO TICKETCAR|TOTAL 10\ntransacao\nlinhas\n");
  TEF.Inicializar(gpTicketCar);
  Host.Estado = 'L';
  EXPECT_TRUE(TEF.ADM());
  EXPECT_EQ(Pedido("500-000"), "ADM");
  EXPECT_EQ(Host.Vias, (std::vector<std::string>{"RELATORIO TICKETCAR\r\nTOTAL 10\r\n"}));
  // An administrative report is printed at once and leaves no backup behind.
  EXPECT_EQ(Backups().Count(), 0);
  // Price update: the host's lines and "/A"; an answer without lines prints
  // nothing and the operator is asked.
  TVexoTEFDTicketCar& c = TEF.TEFTicketCar();
  // With this flag on, ADM sends the lines supplied by the host as the request instead of building
  // its own, so the list must be complete, closing line included.
  c.AtualizaPrecos = true;
  c.OnObtemListaProdutos = [](TStringList& Lista) {
    Lista.Add("500-000 = ATU");
    Lista.Add("999-999 = 0");
  };
  // mrNo declines the offer to print again, and ADM still returns true because the exchange itself
  // succeeded.
  Host.Respostas = {mrNo};
  EXPECT_TRUE(TEF.ADM());
  EXPECT_EQ(Pedido("500-000"), "ATU");
  EXPECT_EQ(fake::FalsaTEF::Campos(Programa.Chamadas("Requisicao").back())[1], "/A");
  EXPECT_TRUE(Host.Mostrou("opmYesNo:Impressora não responde\r\nDeseja imprimir novamente ?"));
  // The one entry is the report of the first ADM call; the empty answer added nothing.
  EXPECT_EQ(Host.Vias.size(), 1u);
  // The two unsupported operations fail differently: a check returns false, while a cancellation
  // throws.
  EXPECT_FALSE(TEF.CHQ(10, "02"));
  EXPECT_THROW(TEF.CNC("", "1", 0, 10), EVexoTEFDSemDesfazimento);
}

}  // namespace
