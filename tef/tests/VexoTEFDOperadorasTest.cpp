// The per-operator file-exchange clients: their files and programs, and,
// for each, a sale approved, printed and confirmed, a refusal and a payment
// undone at the next start against a file-exchange manager in their own
// folders; the Auttar client's field of a second card.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "tef/VexoTEFDAuttar.h"
#include "tef/tests/Fixturas.h"
#include "testing/GerenciadorTEF.h"

namespace {

// Finds the first "key = " in a request text and returns what follows up to the next CRLF. With
// key "003-000" and the line "003-000 = 4590", the value starts 7 + 3 characters after the match,
// giving "4590". An absent key gives "<ausente>", so a test can tell a field that was not sent
// from one sent empty.
std::string Campo(const std::string& Texto, const std::string& Chave) {
  const size_t p = Texto.find(Chave + " = ");
  if (p == std::string::npos) return "<ausente>";
  const size_t fim = Texto.find("\r\n", p);
  return Texto.substr(p + Chave.size() + 3, fim - p - Chave.size() - 3);
}

// One row for each operator. The paths are relative: the tests join them to the temporary root, so
// a row must not start with a slash.
struct TPadroes {
  TVexoTEFDTipo Tipo;
  const char* Nome;
  const char* Req;
  const char* Resp;
  const char* STS;
  const char* Temp;
  const char* Exe;
};

const TPadroes CPadroes[] = {
    {gpTefDial, "TEF_DIAL", "TEF_DIAL/req/intpos.001", "TEF_DIAL/resp/intpos.001", "TEF_DIAL/resp/intpos.sts",
     "TEF_DIAL/req/intpos.tmp", "TEF_DIAL/tef_dial.exe"},
    {gpTefDisc, "TEF_Disc", "TEF_Disc/req/intpos.001", "TEF_Disc/resp/intpos.001", "TEF_Disc/resp/intpos.sts",
     "TEF_Disc/req/intpos.tmp", "TEF_Disc/tef_Disc.exe"},
    {gpHiperTef, "HiperTEF", "HiperTEF/req/IntPos.001", "HiperTEF/resp/IntPos.001", "HiperTEF/resp/IntPos.sts",
     "HiperTEF/req/IntPos.tmp", "HiperTEF/HiperTEF.exe"},
    {gpTefGpu, "TEF_GPU", "TEF_GPU/req/intpos.001", "TEF_GPU/resp/intpos.001", "TEF_GPU/resp/intpos.sts",
     "TEF_GPU/req/intpos.tmp", "TEF_GPU/GPU.exe"},
    {gpTefAuttar, "TEFAuttar", "Auttar_TefIP/req/intpos.001", "Auttar_TefIP/resp/intpos.001",
     "Auttar_TefIP/resp/intpos.sts", "Auttar_TefIP/req/intpos.tmp", "Program Files (x86)/Auttar/IntegradorTEF-IP.exe"},
    {gpGoodCard, "GoodCard", "good/getreq.dat", "good/getresp.dat", "good/getstat.dat", "good/gettemp.dat",
     "good/GETGoodMed.exe"},
    {gpFoxWin, "FwTEF", "FwTEF/req/intpos.001", "FwTEF/rsp/intpos.001", "FwTEF/rsp/intpos.sts",
     "FwTEF/req/intpos.tmp", "FwTEF/bin/FwTEF.exe"},
    {gpPetrocard, "PetroCard", "CardTech/req/intpos.001", "CardTech/resp/intpos.001", "CardTech/resp/intpos.sts",
     "CardTech/req/intpos.tmp", "CardTech/sac.exe"},
    {gpCrediShop, "CrediShop", "tef_cshp/req/intpos.001", "tef_cshp/resp/intpos.001", "tef_cshp/resp/intpos.sts",
     "tef_cshp/req/intpos.tmp", "tef_cshp/vpos_tef.exe"},
    {gpConvCard, "ConvCard", "ger_convenio/tx/crtsol.001", "ger_convenio/rx/crtsol.001", "ger_convenio/rx/crtsol.ok",
     "ger_convenio/tx/crtsol.tmp", "ger_convcard/convcard.exe"},
};

// A root folder for the operators' folders, set before the component is
// made and given back after it.
class RaizTEF {
public:
  explicit RaizTEF(const std::string& Pasta) { sRaizTEF = Pasta; }
  // Puts back the fixed value "/", not the value found before, so two of these must not be nested.
  ~RaizTEF() { sRaizTEF = "/"; }
};

// Makes the folders of the client's files.
const TVexoTEFDClass& Pastas(const TVexoTEFDClass& Cliente) {
  // The four files may lie in fewer folders (the answer and status files often share one), so some
  // folders are asked for twice. Returning the client lets the call sit inside a constructor's
  // initializer list, ahead of the manager that needs the folders.
  for (const std::string& arquivo : {Cliente.ArqReq(), Cliente.ArqResp(), Cliente.ArqSTS(), Cliente.ArqTemp()})
    ForceDirectories(ExtractFileDir(arquivo));
  return Cliente;
}

class ClienteOperadora : public ::testing::TestWithParam<TPadroes> {
protected:
  // The initializers run in the order the members are declared, whatever order is written here:
  // the temporary folder, the root, the component, the host, then the manager. The component must
  // find the root already set when it builds its default paths, and the manager takes its three
  // paths from the component's client. Moving a member declaration breaks this chain.
  ClienteOperadora()
      : Raiz(Pasta.Path()),
        Host(TEF),
        Gerenciador(Pastas(Cliente()).ArqReq(), Cliente().ArqSTS(), Cliente().ArqResp()) {}

  // Everything here comes before Inicializar, which each test calls itself, because the start
  // already looks for backups in the folder. The short waits keep the tests quick. With the
  // automatic end of the receipt off, a sale stays pending until the test prints it. The subtotal
  // of 100 covers the amounts charged, 45.90 and 10.
  void SetUp() override {
    TEF.SetPathBackup(Pasta.File("TEF"));
    TEF.SetEsperaSleep(10);
    TEF.EsperaMinimaMensagemFinal = 0;
    TEF.EsperaMensagemRelatorio = 0;
    TEF.SetAutoFinalizarCupom(false);
    Cliente().AutoAtivarGP = false;
    Host.SubTotal = 100;
  }

  TVexoTEFDClass& Cliente() const { return *TEF.Cliente(GetParam().Tipo); }
  // The requests the manager received, in order, without the ATV ones, so that back() is the last
  // real operation. Calling back() needs at least one such request.
  std::vector<std::string> Pedidos() const {
    std::vector<std::string> pedidos;
    for (const std::string& t : Gerenciador.Textos())
      if (Campo(t, "000-000") != "ATV") pedidos.push_back(t);
    return pedidos;
  }
  // The file pattern holds the client's name, for example Vexo_TEF_DIAL_*.tef, so the backups of
  // another client in the same folder would not be counted.
  TStringList Backups() const {
    TStringList arquivos;
    FindFiles(Pasta.File("TEF") + "/Vexo_" + GetParam().Nome + "_*.tef", arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }

  fake::TempDir Pasta;
  RaizTEF Raiz;
  TVexoTEFD TEF;
  THostTEF Host;
  fake::GerenciadorTEF Gerenciador;
};

TEST_P(ClienteOperadora, ItsFilesProgramAndName) {
  const TPadroes& p = GetParam();
  const TVexoTEFDClass& c = Cliente();
  EXPECT_EQ(c.Name, p.Nome);
  EXPECT_EQ(c.ArqReq(), Pasta.File(p.Req));
  EXPECT_EQ(c.ArqResp(), Pasta.File(p.Resp));
  EXPECT_EQ(c.ArqSTS(), Pasta.File(p.STS));
  EXPECT_EQ(c.ArqTemp(), Pasta.File(p.Temp));
  // The Auttar program's folder depends on environment variables, so its path would vary with the
  // machine here; a test of its own sets those variables first.
  if (p.Tipo != gpTefAuttar) {
    EXPECT_EQ(c.GPExeName(), Pasta.File(p.Exe));
  }
  EXPECT_NE(dynamic_cast<const TVexoTEFDClassTXT*>(&c), nullptr);
}

TEST_P(ClienteOperadora, ASaleIsApprovedPrintedAndConfirmedWithItsIdentifiers) {
  TEF.Inicializar(GetParam().Tipo);
  Gerenciador.Responder({{"009-000", "0"},
                         {"010-000", GetParam().Nome},
                         {"012-000", "31337"},
                         {"027-000", "FIM31337"},
                         {"028-000", "2"},
                         {"029-001", "\"VIA DO CLIENTE\""},
                         {"029-002", "\"NSU 31337\""}});
  ASSERT_TRUE(TEF.CRT(45.9, "03", "88"));
  // Amounts travel in cents without a separator: 45.9 becomes "4590".
  EXPECT_EQ(Campo(Pedidos().back(), "003-000"), "4590");
  // The host must leave the open-sale state before the receipts are printed. The single receipt of
  // two lines then comes out twice, its quotes removed and each line ended by CRLF, and only after
  // that does the confirmation go out and the backup disappear.
  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  ASSERT_EQ(Host.Vias.size(), 2u);
  EXPECT_EQ(Host.Vias[0], "VIA DO CLIENTE\r\nNSU 31337\r\n");
  const std::string cnf = Pedidos().back();
  EXPECT_EQ(Campo(cnf, "000-000"), "CNF");
  EXPECT_EQ(Campo(cnf, "010-000"), GetParam().Nome);
  EXPECT_EQ(Campo(cnf, "012-000"), "31337");
  EXPECT_EQ(Campo(cnf, "027-000"), "FIM31337");
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_P(ClienteOperadora, ARefusalLeavesNothingPending) {
  TEF.Inicializar(GetParam().Tipo);
  Gerenciador.Responder({{"009-000", "5"}, {"030-000", "NAO AUTORIZADA"}});
  EXPECT_FALSE(TEF.CRT(10, "03", "1"));
  EXPECT_TRUE(Host.Mostrou("opmOK:NAO AUTORIZADA"));
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  EXPECT_EQ(Backups().Count(), 0);
}

// Two components share one backup folder and one manager. The first is approved and then destroyed
// at the end of the inner block without printing, which leaves its backup file behind. The
// fixture's own component has not been initialized until then, so its start is the one that finds
// the file and sends the NCN with the identifiers read from it.
TEST_P(ClienteOperadora, APaymentLeftByAKilledTillIsUndoneWithItsIdentifiers) {
  {
    TVexoTEFD anterior;
    THostTEF host(anterior);
    anterior.SetPathBackup(Pasta.File("TEF"));
    anterior.SetEsperaSleep(10);
    anterior.SetAutoFinalizarCupom(false);
    anterior.Cliente(GetParam().Tipo)->AutoAtivarGP = false;
    host.SubTotal = 20;
    anterior.Inicializar(GetParam().Tipo);
    Gerenciador.Responder({{"009-000", "0"},
                           {"010-000", "REDE"},
                           {"012-000", "2020"},
                           {"027-000", "FIM2020"},
                           {"028-000", "1"},
                           {"029-001", "\"VIA\""}});
    ASSERT_TRUE(anterior.CRT(20, "03", "5"));
  }
  ASSERT_EQ(Backups().Count(), 1);
  Host.Estado = 'V';
  // Set before Inicializar, since the pending payment is settled inside that call.
  TEF.ConfirmarAntesDosComprovantes = true;
  TEF.Inicializar(GetParam().Tipo);
  const std::string ncn = Pedidos().back();
  EXPECT_EQ(Campo(ncn, "000-000"), "NCN");
  EXPECT_EQ(Campo(ncn, "012-000"), "2020");
  EXPECT_EQ(Campo(ncn, "027-000"), "FIM2020");
  EXPECT_EQ(Backups().Count(), 0);
  // The Auttar client shows its own text for an undone payment; the other operators share the
  // common one.
  if (GetParam().Tipo == gpTefAuttar) {
    EXPECT_TRUE(Host.Mostrou("opmOK:Transação TEF não Efetuada Reter o Cupom Fiscal!"));
  } else {
    EXPECT_TRUE(Host.Mostrou("Última Transação TEF foi cancelada"));
  }
}

INSTANTIATE_TEST_SUITE_P(Operadoras, ClienteOperadora, ::testing::ValuesIn(CPadroes),
                         [](const ::testing::TestParamInfo<TPadroes>& Info) {
                           // Test names may hold only letters and digits here, so TEF_DIAL becomes
                           // TEFDIAL. The names left after this must still differ from one
                           // another, or the suite cannot be registered. The cast keeps isalnum
                           // away from negative values.
                           std::string nome;
                           for (char c : std::string(Info.param.Nome))
                             if (std::isalnum(static_cast<unsigned char>(c))) nome += c;
                           return nome;
                         });

class ClienteAuttar : public ::testing::Test {
protected:
  // Same order of construction as the parameterized fixture: root, component, host, manager.
  ClienteAuttar()
      : Raiz(Pasta.Path()),
        Host(TEF),
        Gerenciador(Pastas(TEF.TEFAuttar()).ArqReq(), TEF.TEFAuttar().ArqSTS(), TEF.TEFAuttar().ArqResp()) {}

  fake::TempDir Pasta;
  RaizTEF Raiz;
  TVexoTEFD TEF;
  THostTEF Host;
  fake::GerenciadorTEF Gerenciador;
};

// The two payments, 40 and 60, add up to the subtotal of 100. With several cards allowed, starting
// the second one first confirms the first, which is why a CNF stands between the two CRT requests
// in the expected list.
TEST_F(ClienteAuttar, ASecondCardOfTheSaleCarriesTheFieldOfItsKind) {
  TEF.SetPathBackup(Pasta.File("TEF"));
  TEF.SetEsperaSleep(10);
  TEF.SetAutoFinalizarCupom(false);
  TEF.SetMultiplosCartoes(true);
  TEF.TEFAuttar().AutoAtivarGP = false;
  Host.SubTotal = 100;
  TEF.Inicializar(gpTefAuttar);
  ASSERT_TRUE(TEF.CRT(40, "03", "1"));
  ASSERT_TRUE(TEF.CRT(60, "04", "1"));
  TEF.ADM();
  std::vector<std::string> pedidos;
  for (const std::string& t : Gerenciador.Textos()) {
    if (Campo(t, "000-000") == "ATV") {
      EXPECT_EQ(Campo(t, "099-000"), "<ausente>");
    } else {
      pedidos.push_back(Campo(t, "000-000") + ":" + Campo(t, "099-000"));
    }
  }
  // The first card alone; the confirmation of the first and the second card
  // with another pending; never the administrative request.
  EXPECT_EQ(pedidos,
            (std::vector<std::string>{"CRT:<ausente>", "CNF:1", "CRT:1", "ADM:<ausente>", "CNF:1"}));
}

TEST(ClienteAuttarPrograma, TheProgramLiesInTheProgramsFolderTheEnvironmentNames) {
  const char* antes86 = std::getenv("ProgramFiles(x86)");
  const char* antes = std::getenv("ProgramFiles");
  // The values are copied because setenv may invalidate the pointers getenv returned. The pointers
  // themselves are later only tested for null, to know whether each variable existed.
  const std::string salvo86 = antes86 ? antes86 : "", salvo = antes ? antes : "";
  setenv("ProgramFiles(x86)", " /opt/x86 ", 1);
  setenv("ProgramFiles", "/opt/programas", 1);
  EXPECT_EQ(TVexoTEFD().TEFAuttar().GPExeName(), "/opt/x86/Auttar/IntegradorTEF-IP.exe");
  // A value of blanks counts as not set, so the search moves on to ProgramFiles. Once that is gone
  // too, the fixed folder under the root is used. Each check builds a new component, so no path is
  // carried over from the one before.
  setenv("ProgramFiles(x86)", "  ", 1);
  EXPECT_EQ(TVexoTEFD().TEFAuttar().GPExeName(), "/opt/programas/Auttar/IntegradorTEF-IP.exe");
  unsetenv("ProgramFiles");
  EXPECT_EQ(TVexoTEFD().TEFAuttar().GPExeName(), "/Program Files (x86)/Auttar/IntegradorTEF-IP.exe");
  if (antes86) setenv("ProgramFiles(x86)", salvo86.c_str(), 1); else unsetenv("ProgramFiles(x86)");
  // No else is needed: the variable was already removed above.
  if (antes) setenv("ProgramFiles", salvo.c_str(), 1);
  // Files given with blanks around are kept trimmed.
  TVexoTEFD tef;
  tef.TEFAuttar().SetArqReq("  /x/intpos.001  ");
  EXPECT_EQ(tef.TEFAuttar().ArqReq(), "/x/intpos.001");
}

}  // namespace
