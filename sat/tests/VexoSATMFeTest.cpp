// The SAT component on the MF-e binding: every operation a command to the
// Integrador's "MF-e", answered by the emulated SAT library behind the fake
// Integrador. A sale and its cancellation filed as on a SAT, the commands
// as the MF-e takes them, an Integrador that does not answer or answers too
// late, the payment-validator messages inside the command cycle, and the
// secrets kept out of the log.
#include "sat/VexoSATMFe_integrador.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "sat/VexoSAT.h"
#include "sat/tests/EmuladorSAT.h"
#include "sat/tests/IntegradorTeste.h"

namespace {

using fake::IntegradorCommand;
using fake::IntegradorPeer;
using integradorteste::Arquivos;
using integradorteste::RelogioVirtual;

// Runs the SATTeste sale fixture over the MF-e binding. Peer and Integrador share one pair of
// folders: a command written to Input reaches the handler, which answers it from the emulated SAT
// library, and the answer returns through Output.
class MFeTeste : public SATTeste {
protected:
  void SetUp() override {
    SATTeste::SetUp();
    Integrador.SetPastaInput(Peer.InputDir());
    Integrador.SetPastaOutput(Peer.OutputDir());
    Peer.SetHandler([this](const IntegradorCommand& c) { return integradorteste::ResponderMFe(Emulador, c); });
    // The order matters. The model is taken off, the Integrador linked, and only then the MF-e
    // model selected, because selecting it with no Integrador linked raises EVexoSATErro.
    SAT.SetModelo(satNenhum);
    SAT.SetIntegrador(&Integrador);
    SAT.SetModelo(mfe_Integrador_XML);
  }
  // The binding goes before the Integrador it holds.
  void TearDown() override {
    // Integrador is a member of this derived fixture, so it is destroyed before anything SATTeste
    // holds. The model has to be dropped here, while the Integrador is still alive.
    SAT.DesInicializar();
    SAT.SetModelo(satNenhum);
  }

  // Valid only while mfe_Integrador_XML is the selected model; with another binding the reference
  // cast throws std::bad_cast.
  TVexoSATMFe_integrador_XML& MFe() { return dynamic_cast<TVexoSATMFe_integrador_XML&>(SAT.SAT()); }
  // Needs at least one command received, since back() on an empty vector is undefined. It returns
  // a copy, so later commands do not change what a test holds.
  IntegradorCommand Ultimo() const { return Peer.Commands().back(); }

  // Declared before Integrador and therefore destroyed after it, so the folders keep their peer
  // for as long as the client exists.
  fake::IntegradorPeer Peer{Pasta.File("Integrador/Input"), Pasta.File("Integrador/Output")};
  TVexoIntegrador Integrador;
};

TEST_F(MFeTeste, SaleIsAuthorisedThroughTheIntegradorAndFiledAsOnASAT) {
  SAT.Inicializar();
  EXPECT_EQ(SAT.ModeloStr(), "MFe_Integrador_XML");
  const std::string resposta = Vender();
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 6000);
  EXPECT_EQ(SAT.Resposta.numeroSessao, SAT.numeroSessao());
  const std::string chave = SAT.CFe.infCFe.ID;
  ASSERT_TRUE(ValidarChave(chave)) << chave;
  EXPECT_EQ(SAT.CFe.Total.vCFe, Currency(27));
  EXPECT_EQ(SAT.CFe.NomeArquivo, SAT.CalcCFeNomeArq(SAT.ConfigArquivos.PastaCFeVenda()));
  EXPECT_TRUE(FileExists(SAT.CFe.NomeArquivo));

  const IntegradorCommand c = Ultimo();
  EXPECT_EQ(c.Component, "MF-e");
  EXPECT_EQ(c.Method, "EnviarDadosVenda");
  // The whole list is compared, so a parameter missing, added or out of order fails the test.
  EXPECT_EQ(c.ParameterNames(),
            (std::vector<std::string>{"numeroSessao", "codigoDeAtivacao", "dadosVenda", "nrDocumento"}));
  // The command file carries the session of the SAT command.
  EXPECT_EQ(c.Identifier, SAT.numeroSessao());
  // This binding sends the session number a second time as the document number.
  EXPECT_EQ(c.Parameter("nrDocumento"), c.Parameter("numeroSessao"));
  EXPECT_EQ(c.Parameter("codigoDeAtivacao"), "12345678");
  EXPECT_TRUE(c.Parameter("dadosVenda").starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>"));

  // Then the sale screen cancels it.
  SAT.CFe.LoadFromFile(SAT.CFe.NomeArquivo);
  SAT.CancelarUltimaVenda();
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 7000);
  EXPECT_TRUE(FileExists(SAT.CFeCanc.NomeArquivo));
  // The MF-e takes the key's 44 digits alone.
  EXPECT_EQ(Ultimo().Method, "CancelarUltimaVenda");
  EXPECT_EQ(Ultimo().Parameter("chave"), chave);
  // Both the command and its answer must be gone from the folders once an exchange ends; a sum of
  // zero means neither side left a file.
  EXPECT_EQ(Arquivos(Peer.InputDir()) + Arquivos(Peer.OutputDir()), 0);
}

TEST_F(MFeTeste, IndentedDocumentGoesOnOneLineInsideCDATA) {
  SAT.Inicializar();
  SAT.InicializaCFe();
  vendateste::PreencherVenda(SAT.CFe);
  std::string indentado = SAT.CFe.GerarXML(true);
  // Each tag boundary gets a line break and four spaces. The replacement is eight characters long
  // (one ">", two for the line break, four spaces, one "<"), so searching on from p + 8 starts
  // just past the inserted "<" and never meets the same boundary again.
  for (size_t p = indentado.find("><"); p != std::string::npos; p = indentado.find("><", p + 8))
    indentado.replace(p, 2, ">\r\n    <");
  SAT.EnviarDadosVenda(indentado);
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 6000);
  const IntegradorCommand c = Ultimo();
  const std::string dados = c.Parameter("dadosVenda");
  EXPECT_EQ(dados.find('\n'), std::string::npos);
  EXPECT_EQ(dados.find('\r'), std::string::npos);
  // Removing only the line breaks would not be enough: a single space left between two tags, or a
  // run of two spaces anywhere, also fails.
  EXPECT_EQ(dados.find("> <"), std::string::npos);
  EXPECT_EQ(dados.find("  "), std::string::npos);
  // Read from the raw command text, because Parameter gives the value without its CDATA wrapper.
  EXPECT_NE(c.Text.find("<Nome>dadosVenda</Nome><Valor><![CDATA[<?xml"), std::string::npos);
  EXPECT_EQ(c.Parameter("nrDocumento"), c.Parameter("numeroSessao"));
}

TEST_F(MFeTeste, EachOperationIsItsMethodOfTheMFe) {
  SAT.Inicializar();
  struct Caso {
    // The operations are stored as lambdas that capture by reference, so each one reads SAT and
    // its document when the loop runs it, not when the table is built.
    std::function<void()> Operacao;
    std::string Metodo;
    std::vector<std::string> Parametros;  // after numeroSessao
  };
  // Method names are compared to the letter, and their endings differ: AtivarMFe and BloquearMFe,
  // but ConfigurarInterfaceDeRedeMFE and ConsultarStatusOperacionalMFE. An empty list, as for
  // ConsultarMFe, means the session number is the only parameter.
  const std::vector<Caso> casos = {
      {[&] { SAT.AssociarAssinatura("16.716.114/0001-72", vendateste::SignAC); }, "AssociarAssinatura",
       {"codigoDeAtivacao", "cnpjValue", "assinaturaCNPJs"}},
      {[&] { SAT.AtivarSAT(1, "11222333000181", 35); }, "AtivarMFe", {"subComando", "codigoDeAtivacao", "CNPJ", "cUF"}},
      {[&] { SAT.AtualizarSoftwareSAT(); }, "AtualizarSoftwareMFe", {"codigoDeAtivacao"}},
      {[&] { SAT.BloquearSAT(); }, "BloquearMFe", {"codigoDeAtivacao"}},
      {[&] { SAT.ComunicarCertificadoICPBRASIL("MIIB"); }, "ComunicarCertificadoICPBRASIL",
       {"codigoDeAtivacao", "certificado"}},
      {[&] { SAT.ConfigurarInterfaceDeRede(); }, "ConfigurarInterfaceDeRedeMFE", {"codigoDeAtivacao", "dadosConfiguracao"}},
      {[&] { SAT.ConsultarNumeroSessao(12); }, "ConsultarNumeroSessao", {"codigoDeAtivacao", "cNumeroDeSessao"}},
      {[&] { SAT.ConsultarSAT(); }, "ConsultarMFe", {}},
      {[&] { SAT.ConsultarStatusOperacional(); }, "ConsultarStatusOperacionalMFE", {"codigoDeAtivacao"}},
      {[&] { SAT.DesbloquearSAT(); }, "DesbloquearMFe", {"codigoDeAtivacao"}},
      {[&] {
         std::stringstream log;
         SAT.ExtrairLogs(log);
       },
       "ExtrairLogs", {"codigoDeAtivacao"}},
      {[&] { SAT.TesteFimAFim(SAT.CFe.GerarXML(true)); }, "TesteFimAFim", {"codigoDeAtivacao", "dadosVenda"}},
      {[&] { SAT.TrocarCodigoDeAtivacao("", 1, "12345678"); }, "TrocarCodigoDeAtivacao",
       {"codigoDeAtivacao", "opcao", "novoCodigo", "confNovoCodigo"}},
  };
  // Filled after the table is built but before the loop, in time for the TesteFimAFim case, which
  // generates its XML from SAT.CFe only when it is called.
  SAT.InicializaCFe();
  vendateste::PreencherVenda(SAT.CFe);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.Metodo);
    caso.Operacao();
    const IntegradorCommand c = Ultimo();
    EXPECT_EQ(c.Component, "MF-e");
    EXPECT_EQ(c.Method, caso.Metodo);
    // The session number leads every command, so the table leaves it out and it is put in front
    // here.
    std::vector<std::string> nomes = {"numeroSessao"};
    nomes.insert(nomes.end(), caso.Parametros.begin(), caso.Parametros.end());
    EXPECT_EQ(c.ParameterNames(), nomes);
    // Each operation draws its own session number, so the expected value is read again after every
    // call.
    EXPECT_EQ(c.Parameter("numeroSessao"), IntToStr(SAT.numeroSessao()));
    // The emulated device answered each under its own session.
    EXPECT_EQ(SAT.Resposta.numeroSessao, SAT.numeroSessao());
  }
}

TEST_F(MFeTeste, ArgumentsAsTheMFeTakesThem) {
  SAT.Inicializar();
  SAT.AssociarAssinatura("16.716.114/0001-72", "assinatura");
  // The punctuation is dropped on the way: 16.716.114/0001-72 goes out as the fourteen digits
  // 16716114000172.
  EXPECT_EQ(Ultimo().Parameter("cnpjValue"), "16716114000172");
  SAT.AtivarSAT(2, "11222333000181", 23);
  EXPECT_EQ(Ultimo().Parameter("subComando"), "2");
  EXPECT_EQ(Ultimo().Parameter("cUF"), "23");
  SAT.ConsultarNumeroSessao(4567);
  EXPECT_EQ(Ultimo().Parameter("cNumeroDeSessao"), "4567");

  // The network document with its own closing.
  SAT.Rede.tipoInter = infETHE;
  SAT.Rede.tipoLan = lanDHCP;
  SAT.ConfigurarInterfaceDeRede();
  EXPECT_NE(Ultimo().Text.find("<Valor><![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE"),
            std::string::npos)
      << Ultimo().Text;
  // The three bars follow the closing config tag and stay inside the CDATA section, so they are
  // part of the value sent.
  EXPECT_NE(Ultimo().Text.find("</config>|||]]></Valor>"), std::string::npos) << Ultimo().Text;

  // An empty code is the activation code; an emergency code goes as given,
  // with its option.
  SAT.TrocarCodigoDeAtivacao("", 1, "87654321");
  // The empty first argument was replaced by what the activation code handler gives, and the one
  // new code fills both novoCodigo and confNovoCodigo.
  EXPECT_EQ(Ultimo().Parameter("codigoDeAtivacao"), "12345678");
  EXPECT_EQ(Ultimo().Parameter("opcao"), "1");
  EXPECT_EQ(Ultimo().Parameter("novoCodigo"), "87654321");
  EXPECT_EQ(Ultimo().Parameter("confNovoCodigo"), "87654321");
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 18000);
  SAT.TrocarCodigoDeAtivacao("EMERGENCIA", 2, "11112222");
  // Only the command is checked here, not how the device answered the emergency code.
  EXPECT_EQ(Ultimo().Parameter("codigoDeAtivacao"), "EMERGENCIA");
  EXPECT_EQ(Ultimo().Parameter("opcao"), "2");
}

TEST_F(MFeTeste, AnswerTextKeepsItsAccentsInTheComponentsCodePage) {
  SAT.Inicializar();
  // A wrong code makes the device refuse the command, which brings back a message with accents to
  // compare.
  SAT.OnGetcodigoDeAtivacao = [](AnsiString& Chave) { Chave = "errado"; };
  for (uint16_t pagina : {0, 850, 65001}) {
    // The page is changed between commands without initialising again, and the same message must
    // come out under each setting.
    SAT.Config.PaginaDeCodigo = pagina;
    SAT.BloquearSAT();
    EXPECT_EQ(SAT.Resposta.mensagemRetorno, "Código de ativação inválido.") << pagina;
  }
}

TEST_F(MFeTeste, LogShowsTheCommandsWithoutTheirSecrets) {
  // The emulator and the component must be given the same code, or the sale below would be refused
  // for its activation code.
  Emulador.Configurar("codigoAtivacao", "Ativ#Secreta1");
  SAT.OnGetcodigoDeAtivacao = [](AnsiString& Chave) { Chave = "Ativ#Secreta1"; };
  // Naming a log file gives the Integrador somewhere to write, so that its absence at the end
  // proves the lines went elsewhere.
  Integrador.ArqLOG = Pasta.File("LogIntegrador.txt");
  SAT.Inicializar();
  Vender();
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 6000);
  SAT.TrocarCodigoDeAtivacao("", 1, "Nova#Secreta2");
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 18000);
  SAT.Rede.tipoInter = infWIFI;
  SAT.Rede.SSID = "loja";
  SAT.Rede.codigo = "senha-do-wifi";
  SAT.ConfigurarInterfaceDeRede();
  const std::string log = Log();
  // The session is that of the last command, the network configuration, so its line must carry the
  // whole Integrador document with the session in front.
  EXPECT_NE(log.find(" - Sessão: " + IntToStr(SAT.numeroSessao()) + ", Dados: <Integrador>"), std::string::npos);
  EXPECT_NE(log.find("<Nome>codigoDeAtivacao</Nome><Valor>********</Valor>"), std::string::npos);
  EXPECT_NE(log.find(" - RespostaIntegrador: "), std::string::npos);
  // One secret from each source: the current activation code, the new code and the wireless key.
  // Each is searched for in the whole log, so masking it in only one place would not pass.
  for (const char* segredo : {"Ativ#Secreta1", "Nova#Secreta2", "senha-do-wifi"})
    EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
  // The Integrador wrote no log of its own: its lines went to the SAT's.
  EXPECT_FALSE(FileExists(Integrador.ArqLOG));
}

TEST_F(MFeTeste, NoAnswerIsTheIntegradorsErrorAndNoSessionQuery) {
  SAT.Inicializar();
  for (auto modo : {IntegradorPeer::Mode::Silent, IntegradorPeer::Mode::Late}) {
    Peer.SetMode(modo);
    // The peer keeps its command count across both modes, so each round measures against the count
    // at its start.
    const size_t antes = Peer.Commands().size();
    RelogioVirtual relogio(Integrador.ComandoIntegrador());
    // Holds the virtual wait until the peer has seen the new command, so time cannot run out
    // before the command arrives. An ASSERT inside the lambda leaves only the lambda, not the
    // test.
    relogio.Antes = [&](double) { ASSERT_TRUE(Peer.WaitCommands(antes + 1, 5000)); };
    try {
      SAT.ConsultarSAT();
      // Reached only when ConsultarSAT returns normally. FAIL returns from the test rather than
      // throwing, so the catch below cannot hide it.
      FAIL() << "an answer came from nowhere";
    } catch (const EComandoIntegradorException& e) {
      EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
    }
    // The Integrador's wait (30 seconds unless set), then the error.
    EXPECT_NEAR(relogio.Segundos(), 30, 0.2);
    EXPECT_FALSE(SAT.AguardandoResposta());
    // With session validation on, still one command: nothing asked a
    // device that did not answer about its session.
    EXPECT_EQ(Peer.Commands().size(), antes + 1);
  }
  // Released only after both waits have ended, so that an answer to an abandoned command lies in
  // the folder when the next one is sent.
  Peer.ReleaseLate();
  const std::string log = Log();
  EXPECT_NE(log.find("EComandoIntegradorException: Sem Resposta do Integrador"), std::string::npos);
  EXPECT_EQ(log.find("Consultando Sessao"), std::string::npos);

  // The late answer lying in the folder answers no later command.
  Peer.SetMode(IntegradorPeer::Mode::Answer);
  SAT.ConsultarSAT();
  // The code and session must both belong to the new command; an answer picked up from the earlier
  // one would carry another session.
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 8000);
  EXPECT_EQ(SAT.Resposta.numeroSessao, SAT.numeroSessao());
}

TEST_F(MFeTeste, PaymentValidatorMessagesRunInsideTheCommandCycle) {
  SAT.Inicializar();
  // Replaces the handler set in SetUp for the rest of this test, so the emulated SAT answers none
  // of these messages.
  Peer.SetHandler([](const IntegradorCommand& c) {
    fake::IntegradorAnswer a;
    a.Body = "<Resposta><IdPagamento>88</IdPagamento><Mensagem>Pagamento registrado</Mensagem></Resposta>";
    // The whole answer is replaced by an error for this one method; the others receive the payment
    // body.
    if (c.Method == "VerificarStatusValidador") a = fake::IntegradorAnswer::Erro("Fila vazia");
    return a;
  });
  TEnviarPagamento pedido;
  pedido.ChaveAcessoValidador = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
  pedido.ValorTotalVenda = 27;
  const auto resposta = MFe().EnviarPagamento(pedido);
  EXPECT_EQ(resposta->IDPagamento, 88);
  // Numbered by the SAT command, and recorded as its answer; an XML answer
  // carries no session to check, so none was queried.
  EXPECT_EQ(pedido.Identificador, SAT.numeroSessao());
  EXPECT_EQ(Ultimo().Identifier, SAT.numeroSessao());
  EXPECT_EQ(SAT.RespostaComando(), resposta->XML);
  EXPECT_EQ(Peer.Commands().size(), 1u);
  EXPECT_FALSE(SAT.AguardandoResposta());
  const std::string log = Log();
  EXPECT_NE(log.find(" - EnviarPagamento\r\n"), std::string::npos);
  EXPECT_EQ(log.find("Consultando Sessao"), std::string::npos);

  TVerificarStatusValidador verificar;
  // An error sent by the Integrador comes back as an ordinary answer with the code ER. No
  // exception is raised, unlike when there is no answer at all.
  EXPECT_EQ(MFe().VerificarStatusValidador(verificar)->IntegradorResposta.Codigo, "ER");
  TStatusPagamento status;
  MFe().EnviarStatusPagamento(status);
  TRespostaFiscal fiscal;
  MFe().RespostaFiscal(fiscal);
  // Four messages and four commands: the payment, the validator status, the payment status and the
  // fiscal answer.
  EXPECT_EQ(Peer.Commands().size(), 4u);
  EXPECT_EQ(Ultimo().Method, "RespostaFiscal");
  EXPECT_EQ(Ultimo().Component, "VFP-e");

  // A message that gets no answer still ends the command.
  Peer.SetMode(IntegradorPeer::Mode::Silent);
  RelogioVirtual relogio(Integrador.ComandoIntegrador());
  // The exception must leave the component ready for another command; a flag left set would make
  // the next one be refused as busy.
  EXPECT_THROW(MFe().EnviarPagamento(pedido), EComandoIntegradorException);
  EXPECT_FALSE(SAT.AguardandoResposta());
}

TEST_F(MFeTeste, BindingGivesTheIntegradorItsHandlersBack) {
  int sessoes = 0, linhas = 0;
  // The model comes off first so that the test's own handlers are in place when the binding takes
  // over.
  SAT.SetModelo(satNenhum);
  Integrador.OnGetNumeroSessao = [&](int&) { ++sessoes; };
  Integrador.OnGravarLog = [&](const std::string&, bool&) { ++linhas; };
  SAT.SetModelo(mfe_Integrador_XML);
  Integrador.GerarNumeroSessao();
  Integrador.DoLog("linha");
  // While bound, neither of the test's handlers runs: the number and the log line are served by
  // the SAT component.
  EXPECT_EQ(sessoes + linhas, 0);
  EXPECT_NE(Log().find(" - linha\r\n"), std::string::npos);

  SAT.SetModelo(satNenhum);
  Integrador.GerarNumeroSessao();
  Integrador.DoLog("linha");
  // Exactly one call each after the release, so the earlier handlers are back and nothing from the
  // bound period is replayed.
  EXPECT_EQ(sessoes, 1);
  EXPECT_EQ(linhas, 1);
}

TEST_F(MFeTeste, ModelNeedsALinkedIntegrador) {
  SAT.SetModelo(satNenhum);
  // The model is already off at this point, so no binding is left holding the Integrador that is
  // unlinked.
  SAT.SetIntegrador(nullptr);
  try {
    SAT.SetModelo(mfe_Integrador_XML);
    FAIL() << "an MF-e without an Integrador";
  } catch (const EVexoSATErro& e) {
    EXPECT_STREQ(e.what(), "Componente VexoIntegrador não atribuido a VexoSAT");
  }
  // The constructor refuses by itself too, so a binding built without SetModelo meets the same
  // condition.
  EXPECT_THROW(TVexoSATMFe_integrador_XML{SAT}, EVexoSATErro);
}

}  // namespace
