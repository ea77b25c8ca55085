// The PayGo file client against a file-exchange manager: its identification
// and capability fields, the date and name stamps, the backups kept only
// for answers that need a confirmation, PayGo's answer fields, and a sale
// approved, refused and recovered after a restart.
#include <gtest/gtest.h>

#include "tef/VexoTEFDPayGo.h"
#include "tef/tests/Fixturas.h"
#include "testing/GerenciadorTEF.h"

namespace {

// Reads one field of a request: the text between "key = " and the next CRLF, taken from the first
// match. The key includes its index, so "029-001" and "029-002" are separate fields. A missing
// field gives "<ausente>", which the tests below use to check that a stamp was left out.
std::string Campo(const std::string& Texto, const std::string& Chave) {
  const size_t p = Texto.find(Chave + " = ");
  if (p == std::string::npos) return "<ausente>";
  const size_t fim = Texto.find("\r\n", p);
  return Texto.substr(p + Chave.size() + 3, fim - p - Chave.size() - 3);
}

// Creates the request and answer folders and returns the request file's path, so that using it as
// the manager's first argument makes the folders exist before the manager is built.
std::string Pastas(const fake::TempDir& Pasta) {
  ForceDirectories(Pasta.File("PAYGO/REQ"));
  ForceDirectories(Pasta.File("PAYGO/RESP"));
  return Pasta.File("PAYGO/REQ/intpos.001");
}

// A till whose PayGo folders hang from a folder of its own (sRaizTEF), with
// the manager answering there.
class ClientePayGo : public ::testing::Test {
protected:
  // The comma expression sets the global root while the Raiz member is being initialized, which
  // comes after the temporary folder and before the component. The component would otherwise take
  // its default paths from the old root. The manager is declared before the component, so its
  // paths are written out here and it outlives the component.
  ClientePayGo()
      : Raiz((sRaizTEF = Pasta.Path(), sRaizTEF)),
        Gerenciador(Pastas(Pasta), Pasta.File("PAYGO/RESP/intpos.sts"), Pasta.File("PAYGO/RESP/intpos.001")),
        Host(TEF) {}
  // This body runs before the members are destroyed, so the component goes away with the root
  // already back at "/".
  ~ClientePayGo() override { sRaizTEF = "/"; }

  // The three identification texts come back in fields 735, 736 and 716 of a sale. The client is
  // not initialized here, so a test may still change settings that the start reads.
  void SetUp() override {
    TEF.SetPathBackup(Pasta.File("TEF"));
    TEF.SetEsperaSleep(10);
    TEF.EsperaMinimaMensagemFinal = 0;
    TEF.EsperaMensagemRelatorio = 0;
    TEF.Identificacao.SetNomeAplicacao("Quorsys");
    TEF.Identificacao.SetVersaoAplicacao("1.0");
    TEF.Identificacao.SetSoftwareHouse("Quorsys Sistemas");
    TEF.TEFPayGo().ArqLOG = Pasta.File("TEF.log");
    TEF.TEFPayGo().AutoAtivarGP = false;
    TEF.SetAutoFinalizarCupom(false);
    Host.SubTotal = 100;
  }

  std::vector<std::string> Pedidos() const {
    std::vector<std::string> pedidos;
    for (const std::string& t : Gerenciador.Textos())
      if (Campo(t, "000-000") != "ATV") pedidos.push_back(t);
    return pedidos;
  }
  // The pattern spells the name as the client does, "PagGo"; with another spelling the count would
  // be zero and the checks for no backup would pass without proving anything.
  TStringList Backups() const {
    TStringList arquivos;
    FindFiles(Pasta.File("TEF") + "/Vexo_PagGo_*.tef", arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }

  fake::TempDir Pasta;
  std::string Raiz;
  fake::GerenciadorTEF Gerenciador;
  TVexoTEFD TEF;
  THostTEF Host;
};

TEST_F(ClientePayGo, ItsDefaultFilesHangFromTheRootAndItsNameIsPagGo) {
  const TVexoTEFDPayGo& c = TEF.TEFPayGo();
  EXPECT_EQ(c.Name, "PagGo");
  EXPECT_EQ(c.Tipo(), gpPayGo);
  EXPECT_EQ(c.ArqReq(), Pasta.File("PAYGO/REQ/intpos.001"));
  EXPECT_EQ(c.ArqResp(), Pasta.File("PAYGO/RESP/intpos.001"));
  EXPECT_EQ(c.ArqSTS(), Pasta.File("PAYGO/RESP/intpos.sts"));
  EXPECT_EQ(c.ArqTemp(), Pasta.File("PAYGO/REQ/intpos.tmp"));
  // Nothing has been initialized yet, so this also shows that PayGo is the component's current
  // client from the beginning. The addresses are compared because it must be the same object.
  EXPECT_EQ(&TEF.TEF(), &TEF.TEFPayGo());
}

// The answer carries both the plain receipt (028 and 029) and PayGo's separate vias (712 to 715).
// The separate ones win: neither "VIA UNICA" nor any other 029 line reaches the images. The test
// follows one payment through request, parsed answer, backup on disk, printing and confirmation.
TEST_F(ClientePayGo, AnApprovedSaleIsStampedPrintedAndConfirmedWithItsIdentifiers) {
  TEF.Inicializar(gpPayGo);
  Gerenciador.Responder({{"009-000", "0"},
                         {"010-000", "CIELO"},
                         {"012-000", "778899"},
                         {"027-000", "FINCIELO"},
                         {"028-000", "2"},
                         {"029-001", "\"VIA UNICA\""},
                         {"029-002", "\"VALOR 12,34\""},
                         {"712-000", "2"},
                         {"713-001", "\"CLIENTE CIELO\""},
                         {"713-002", "\"VALOR 12,34\""},
                         {"714-000", "1"},
                         {"715-001", "\"LOJA CIELO\""},
                         {"729-000", "2"},
                         {"731-000", "2"},
                         {"739-000", "44"},
                         {"740-000", "4111111111111111"},
                         {"747-000", "1230"},
                         {"748-000", "VISA"}});
  ASSERT_TRUE(TEF.CRT(12.34, "04", "000123"));
  const std::string crt = Pedidos().back();
  EXPECT_EQ(Campo(crt, "733-000"), "225");
  EXPECT_EQ(Campo(crt, "735-000"), "Quorsys");
  EXPECT_EQ(Campo(crt, "736-000"), "1.0");
  EXPECT_EQ(Campo(crt, "716-000"), "Quorsys Sistemas");
  EXPECT_EQ(Campo(crt, "706-000"), "143");  // 4 + cash-back + discount + 8 + 128
  EXPECT_EQ(Campo(crt, "725-000"), "VexoTEFDPayGo 1.0.2");
  EXPECT_EQ(Campo(crt, "717-000"), "<ausente>");  // no receipt date on a sale

  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  EXPECT_TRUE(r.Debito);
  EXPECT_FALSE(r.Credito);
  EXPECT_EQ(r.NFCeSAT.Bandeira, "VISA");
  // The acquirer code 44 from field 739 is translated through a table to "012"; a code missing
  // from that table is kept as it came.
  EXPECT_EQ(r.NFCeSAT.CodCredenciadora, "012");
  EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1111");
  EXPECT_EQ(r.NFCeSAT.Autorizacao, "778899");
  EXPECT_EQ(r.ImagemComprovante1aVia.Text(), "CLIENTE CIELO\r\nVALOR 12,34\r\n");
  EXPECT_EQ(r.ImagemComprovante2aVia.Text(), "LOJA CIELO\r\n");
  // The backup keeps no whole card number and no expiry date.
  ASSERT_EQ(Backups().Count(), 1);
  const std::string backup = ReadFileBytes(Backups()[0]);
  EXPECT_EQ(backup.find("4111111111111111"), std::string::npos);
  // Masking keeps the first six and the last four digits, so 4111111111111111 becomes
  // 411111******1111. The expiry field is dropped altogether rather than masked.
  EXPECT_NE(backup.find("740-000 = 411111******1111"), std::string::npos);
  EXPECT_EQ(backup.find("747-000"), std::string::npos);

  Host.Estado = 'L';
  // The requests are read again after printing, because the confirmation is only sent once the
  // vias are out.
  TEF.ImprimirTransacoesPendentes();
  ASSERT_EQ(Host.Vias.size(), 2u);
  EXPECT_EQ(Host.Vias[0], "CLIENTE CIELO\r\nVALOR 12,34\r\n");
  const std::string cnf = Pedidos().back();
  EXPECT_EQ(Campo(cnf, "000-000"), "CNF");
  EXPECT_EQ(Campo(cnf, "010-000"), "CIELO");
  EXPECT_EQ(Campo(cnf, "012-000"), "778899");
  EXPECT_EQ(Campo(cnf, "027-000"), "FINCIELO");
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClientePayGo, ARefusalLeavesNothingPendingAndShowsTheManagersText) {
  TEF.Inicializar(gpPayGo);
  Gerenciador.Responder({{"009-000", "5"}, {"030-000", "TRANSACAO NEGADA"}});
  EXPECT_FALSE(TEF.CRT(50, "03", "77"));
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  EXPECT_EQ(Backups().Count(), 0);
  EXPECT_TRUE(Host.Mostrou("opmOK:TRANSACAO NEGADA"));
  // The last request is still the sale itself: a refused payment gets neither a CNF nor an NCN.
  EXPECT_EQ(Campo(Pedidos().back(), "000-000"), "CRT");
}

// The earlier component and the fixture's one share the backup folder and the manager, so the file
// left by the first is found by the second. The order matters: the host state and the confirmation
// setting must be in place before Inicializar, which settles the pending payment during the call.
TEST_F(ClientePayGo, APaymentLeftByAKilledTillIsUndoneWithItsIdentifiersAtTheNextStart) {
  {
    TVexoTEFD anterior;
    THostTEF host(anterior);
    anterior.SetPathBackup(Pasta.File("TEF"));
    anterior.SetEsperaSleep(10);
    anterior.TEFPayGo().AutoAtivarGP = false;
    anterior.SetAutoFinalizarCupom(false);
    host.SubTotal = 30;
    anterior.Inicializar(gpPayGo);
    Gerenciador.Responder({{"009-000", "0"},
                           {"010-000", "REDE"},
                           {"012-000", "4455"},
                           {"027-000", "FIN4455"},
                           {"028-000", "1"},
                           {"029-001", "\"VIA\""}});
    ASSERT_TRUE(anterior.CRT(30, "03", "9"));
    // The till dies here: the payment is neither printed nor confirmed.
  }
  ASSERT_EQ(Backups().Count(), 1);
  Host.Estado = 'V';  // the sale was still open
  TEF.ConfirmarAntesDosComprovantes = true;
  TEF.Inicializar(gpPayGo);
  const std::string ncn = Pedidos().back();
  EXPECT_EQ(Campo(ncn, "000-000"), "NCN");
  EXPECT_EQ(Campo(ncn, "010-000"), "REDE");
  EXPECT_EQ(Campo(ncn, "012-000"), "4455");
  EXPECT_EQ(Campo(ncn, "027-000"), "FIN4455");
  EXPECT_EQ(Backups().Count(), 0);
  // The message is built from the backup, as the new component never saw the payment; the network,
  // the NSU and the amount must all survive in the file.
  EXPECT_TRUE(Host.Mostrou("Última Transação TEF foi cancelada\r\n\r\nRede: REDE\r\nNSU: 4455\r\nValor: 30"));
}

// Each row is a combination of settings and the sum expected in field 706. The value 4 is always
// there. Cash-back adds 1 and discount adds 2, but with automatic payment both together add
// nothing: rows one to three give 4, 5 and 6. Automatic payment also leaves out 8 (separate vias)
// and 128 (extended NSU), present in the fourth row: 4 + 8 + 128 = 140. The reduced via and the
// amount adjustment together bring the other 112 of 255, while a reduced via without separate vias
// adds nothing.
TEST_F(ClientePayGo, TheCapabilityMaskFollowsTheComponentsSettings) {
  struct Caso {
    bool AutoEfetuar, Saque, Desconto, Vias, Reduzida, Reajuste, NSUEstendido;
    const char* Mascara;
  };
  const Caso casos[] = {
      {true, true, true, true, false, false, true, "4"},     {true, true, false, true, false, false, true, "5"},
      {true, false, true, true, false, false, true, "6"},    {false, false, false, true, false, false, true, "140"},
      {false, true, true, true, true, true, true, "255"},    {false, false, false, false, true, false, false, "4"},
      {false, true, false, true, false, false, false, "13"},
  };
  TVexoTEFDPayGo& c = TEF.TEFPayGo();
  for (const Caso& caso : casos) {
    TEF.SetAutoEfetuarPagamento(caso.AutoEfetuar);
    TEF.SuportaSaque = caso.Saque;
    TEF.SuportaDesconto = caso.Desconto;
    TEF.ImprimirViaClienteReduzida = caso.Reduzida;
    c.SuportaViasDiferenciadas = caso.Vias;
    c.SuportaReajusteValor = caso.Reajuste;
    c.SuportaNSUEstendido = caso.NSUEstendido;
    // The identification is written into the component's shared request, so it is emptied to make
    // sure the mask read below comes from this row.
    TEF.Req().Clear();
    c.AdicionarIdentificacao();
    EXPECT_EQ(TEF.Req().Conteudo.LeInformacao(706, 0).GetAsString(), caso.Mascara) << caso.Mascara;
  }
}

TEST_F(ClientePayGo, TheReceiptDateAndTheNameAreStampedOnlyWhereTheyApply) {
  TEF.Inicializar(gpPayGo);
  TEF.CNF("REDE", "1", "FIN", "12");  // no field 022: no 717
  EXPECT_EQ(Campo(Pedidos().back(), "717-000"), "<ausente>");
  EXPECT_EQ(Campo(Pedidos().back(), "725-000"), "<ausente>");
  // The expected stamp is year, month, day, hour, minute and second in two digits each: 9 March
  // 2024 at 14:05:07 gives "240309140507".
  const TDateTime quando = EncodeDateTime(2024, 3, 9, 14, 5, 7, 0);
  TEF.CNC("REDE", "1", quando, 10);
  std::string cnc;
  // Searches by operation instead of taking the last request, because other requests may follow a
  // cancellation. If none was sent, the text stays empty and both checks below fail.
  for (const std::string& t : Pedidos())
    if (Campo(t, "000-000") == "CNC") cnc = t;
  EXPECT_EQ(Campo(cnc, "717-000"), "240309140507");
  EXPECT_EQ(Campo(cnc, "725-000"), "VexoTEFDPayGo 1.0.2");
  for (const std::string& t : Gerenciador.Textos())
    if (Campo(t, "000-000") == "ATV") {
      EXPECT_EQ(Campo(t, "717-000"), "<ausente>");
      EXPECT_EQ(Campo(t, "725-000"), "<ausente>");
    }
}

TEST_F(ClientePayGo, OnlyAnswersThatNeedAConfirmationAreBackedUpBeforePrinting) {
  TEF.Inicializar(gpPayGo);
  Host.Estado = 'L';
  std::vector<int> backupsAoImprimir;
  // Counts the backup files at the moment each via is printed, since by the end they are gone in
  // both cases. Setting Retorno to 1 reports the via as printed.
  TEF.OnComandaECFImprimeVia = [&](TVexoTEFDTipoRelatorio, int, const TStringList&, int& Retorno) {
    backupsAoImprimir.push_back(Backups().Count());
    Retorno = 1;
  };
  Gerenciador.Responder({{"009-000", "0"}, {"028-000", "1"}, {"029-001", "\"RELATORIO\""}, {"729-000", "1"}});
  EXPECT_TRUE(TEF.ADM());
  Gerenciador.Responder({{"009-000", "0"}, {"028-000", "1"}, {"029-001", "\"RELATORIO\""}, {"729-000", "2"}});
  EXPECT_TRUE(TEF.ADM());
  // Each answer prints two vias. With 729 at "1" no file exists during either of them; with "2"
  // one file exists during both and is removed afterwards. That gives 0, 0, 1, 1.
  EXPECT_EQ(backupsAoImprimir, (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(Backups().Count(), 0);
}

// The answer announces 2000000 and 999999999 lines but holds two and one. The images must stop at
// the lines really present, so a wrong count neither adds blank lines nor costs a long loop, and
// the line count reported is 2.
TEST(RespostaPayGo, ReceiptCountsGoNoFurtherThanTheirLines) {
  TVexoTEFDRespPayGo r;
  r.Conteudo.GravaInformacao(712, 0, "2000000");
  r.Conteudo.GravaInformacao(713, 1, "\"VIA CLIENTE\"");
  r.Conteudo.GravaInformacao(713, 2, "\"NSU 1\"");
  r.Conteudo.GravaInformacao(714, 0, "999999999");
  r.Conteudo.GravaInformacao(715, 1, "\"VIA LOJA\"");
  r.ConteudoToProperty();
  EXPECT_EQ(r.ImagemComprovante1aVia.Text(), "VIA CLIENTE\r\nNSU 1\r\n");
  EXPECT_EQ(r.ImagemComprovante2aVia.Text(), "VIA LOJA\r\n");
  EXPECT_EQ(r.QtdLinhasComprovante, 2);
}

// An answer that repeats the card number or the expiry date keeps neither
// in clear, and reading it again (a copy) changes nothing more.
TEST(RespostaPayGo, ARepeatedCardNumberIsMaskedWhole) {
  fake::TempDir pasta;
  // Each of the two fields comes twice with different values, so masking only the first occurrence
  // would leave the second number readable. The result keeps one masked 740 line and no 747 line.
  WriteFileBytes(pasta.File("resp.001"), "009-000 = 0\r\n740-000 = 4111111111111111\r\n740-000 = 5500000000000004\r\n"
                                         "747-000 = 1228\r\n747-000 = 0129\r\n");
  TVexoTEFDRespPayGo r;
  r.Conteudo.LeArquivo(pasta.File("resp.001"));
  r.ConteudoToProperty();
  const std::string texto = r.Conteudo.Conteudo().Text();
  EXPECT_EQ(texto, "009-000 = 0\r\n740-000 = 411111******1111\r\n") << texto;
  TVexoTEFDRespPayGo copia;
  // Assign works on content that is already masked; the mask must come out the same a second time.
  copia.Assign(r);
  EXPECT_EQ(copia.Conteudo.Conteudo().Text(), texto);
}

TEST(RespostaPayGo, ViasFinancingAndAcquirerOfTheAnswer) {
  TVexoTEFDRespPayGo r;
  r.Conteudo.GravaInformacao(9, 0, "0");
  r.Conteudo.GravaInformacao(28, 0, "1");
  r.Conteudo.GravaInformacao(29, 1, "\"BASE\"");
  // With 737 at "1" only the customer's via is produced: the second image stays empty even though
  // the 029 line would supply a base receipt.
  r.Conteudo.GravaInformacao(737, 0, "1");
  r.Conteudo.GravaInformacao(712, 0, "3");
  for (int i = 1; i <= 3; ++i) r.Conteudo.GravaInformacao(713, i, "\"L" + std::to_string(i) + "\"");
  r.Conteudo.GravaInformacao(732, 0, "5");
  r.Conteudo.GravaInformacao(739, 0, "99999");
  // Field 707 is in cents, so 1500 is read as 15.00.
  r.Conteudo.GravaInformacao(707, 0, "1500");
  r.ConteudoToProperty();
  EXPECT_EQ(r.ImagemComprovante1aVia.Text(), "L1\r\nL2\r\nL3\r\n");
  EXPECT_EQ(r.ImagemComprovante2aVia.Count(), 0);
  EXPECT_EQ(r.QtdLinhasComprovante, 3);
  EXPECT_EQ(r.TipoOperacao, opPreDatado);
  EXPECT_EQ(r.NFCeSAT.CodCredenciadora, "99999");  // not in the table: as the answer gave it
  EXPECT_DOUBLE_EQ(r.ValorOriginal, 15);

  // "6" leaves the financing as the file mapping set it; the reduced via
  // is taken when asked and present.
  TVexoTEFDRespPayGo s;
  s.Conteudo.GravaInformacao(11, 0, "11");
  s.Conteudo.GravaInformacao(732, 0, "6");
  s.Conteudo.GravaInformacao(710, 0, "1");
  s.Conteudo.GravaInformacao(711, 1, "REDUZIDA");
  s.Conteudo.GravaInformacao(712, 0, "1");
  s.Conteudo.GravaInformacao(713, 1, "COMPLETA");
  // Has to be set before ConteudoToProperty, which chooses between the reduced via (710 and 711)
  // and the full one (712 and 713) while it maps the answer.
  s.ViaClienteReduzida = true;
  s.ConteudoToProperty();
  EXPECT_EQ(s.TipoOperacao, opParcelado);
  EXPECT_EQ(s.ImagemComprovante1aVia.Text(), "REDUZIDA\r\n");
  // No 714: a copy of the customer's via of the file mapping, which had none.
  EXPECT_EQ(s.ImagemComprovante2aVia.Count(), 0);
}

// Only the TEF_DIAL folders exist under this root. The switch happens in Inicializar, so the
// manager already listens on the TEF_DIAL files when it is called, while the client's paths are
// read afterwards. In the second block the same folders exist and all four files are set by hand.
TEST(ClientePayGoInicio, AMissingPayGoFolderBesideATefDialOneSwitchesToTheTefDialFiles) {
  fake::TempDir pasta;
  sRaizTEF = pasta.Path();
  ForceDirectories(pasta.File("TEF_DIAL/req"));
  ForceDirectories(pasta.File("TEF_DIAL/resp"));
  {
    TVexoTEFD tef;
    THostTEF host(tef);
    tef.SetPathBackup(pasta.File("TEF"));
    tef.SetEsperaSleep(10);
    fake::GerenciadorTEF gerenciador(pasta.File("TEF_DIAL/req/intpos.001"), pasta.File("TEF_DIAL/resp/intpos.sts"),
                                     pasta.File("TEF_DIAL/resp/intpos.001"));
    tef.Inicializar(gpPayGo);
    EXPECT_EQ(tef.TEFPayGo().ArqReq(), pasta.File("TEF_DIAL/req/intpos.001"));
    EXPECT_EQ(tef.TEFPayGo().GPExeName(), pasta.File("TEF_DIAL/tef_dial.exe"));
    EXPECT_EQ(gerenciador.Requisicoes().size(), 1u);  // its ATV
  }
  {
    // Files given by the program are never switched.
    TVexoTEFD tef;
    THostTEF host(tef);
    tef.SetPathBackup(pasta.File("TEF"));
    tef.SetEsperaSleep(10);
    tef.TEFPayGo().SetArqReq(pasta.File("TEF_DIAL/req/intpos.001"));
    tef.TEFPayGo().SetArqTemp(pasta.File("TEF_DIAL/req/intpos.tmp"));
    tef.TEFPayGo().SetArqSTS(pasta.File("TEF_DIAL/resp/intpos.sts"));
    tef.TEFPayGo().SetArqResp(pasta.File("TEF_DIAL/resp/intpos.001"));
    fake::GerenciadorTEF gerenciador(pasta.File("TEF_DIAL/req/intpos.001"), pasta.File("TEF_DIAL/resp/intpos.sts"),
                                     pasta.File("TEF_DIAL/resp/intpos.001"));
    tef.Inicializar(gpPayGo);
    // The same four paths as the switched client's, but no program path, which shows that the
    // switch itself did not take place.
    EXPECT_EQ(tef.TEFPayGo().GPExeName(), "");
  }
  // Done by hand because this test has no fixture. The checks above are EXPECT, which do not leave
  // the test on failure, so this line is still reached.
  sRaizTEF = "/";
}

}  // namespace
