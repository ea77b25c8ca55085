// The SOAP call template: the envelope, the steps and their failures, the
// replacement transport and the retry decision, the saved files; then the
// whole call over HTTPS with the shop's certificate to the fake tax
// authority, through each transport kind.
#include "fiscal/dfe/VexoDFeWebService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/tests/ComponenteTeste.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/SefazServer.h"
#include "testing/TestCertificates.h"
#include "testing/TestTools.h"

using namespace teste;
using fake::SefazAnswer;
using fake::SefazServer;
using fake::TestCertificates;
using std::chrono::steady_clock;

namespace {

// Whole milliseconds, rounded down, on the steady clock, which a change of the system time does
// not move.
long Milissegundos(steady_clock::time_point desde) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - desde).count());
}

// The expected texts are built from one another, and objects at namespace scope are initialised
// from top to bottom: CEnvelope must stay below the attributes and the request it joins.
const std::string CEnvelopeAtributos =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
const std::string CPedido =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";
// The header and the body element both carry the service's namespace, and the request stands
// unchanged inside nfeDadosMsg with its own namespace.
const std::string CEnvelope =
    "<soap12:Envelope " + CEnvelopeAtributos + "><soap12:Header><nfeCabecMsg xmlns=\"" + CWsdlStatus +
    "\"><cUF>35</cUF><versaoDados>4.00</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body><nfeDadosMsg xmlns=\"" +
    CWsdlStatus + "\">" + CPedido + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
// Expected before the envelope of an unsigned XML message, and at the top of the saved request and
// of the saved answer content.
const std::string CDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Opens the message of a failure raised while the call is under way. Failures of the definitions
// or of the signing, raised earlier, come without it.
const std::string CErroStatus = "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";

// The defaults give the answer of a working service. The content is wrapped in an envelope under
// the service's namespace, where the call looks for it.
std::string RespostaStatus(int cStat = 107, const std::string& xMotivo = "Servico em Operacao") {
  return SefazServer::Envelope(CWsdlStatus, "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                            "versao=\"4.00\"><tpAmb>2</tpAmb><cStat>" +
                                                std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
                                                "</xMotivo></retConsStatServ>");
}

// A component whose services table sends the state's NFC-e status service
// to a shared authority at `url`.
void ConfigurarTabela(TComponenteTeste& dfe, const std::string& url) {
  // The state's section holds nothing but a Usar line, so the lookup must follow it to the second
  // section, where the key joins the service's name and its version, 4.00.
  TStringList tabela;
  tabela.SetText("[NFCe_SP_H]\r\nUsar=NFCe_SVRS_H\r\n[NFCe_SVRS_H]\r\nNfeStatusServico_4.00=" + url + "\r\n");
  dfe.Configuracoes().WebServices().SetParams(tabela);
}

// The authority counts a refused handshake on its own thread, maybe after
// the client has given up.
int RecusasDoServidor(const SefazServer& sefaz, int esperadas) {
  // Polls every 10 ms until the expected count is reached, for 5 s at most, and returns what was
  // counted. A refusal that does not come then fails the caller's comparison instead of hanging
  // the test.
  const auto limite = steady_clock::now() + std::chrono::seconds(5);
  while (sefaz.RefusedHandshakes() < esperadas && steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return sefaz.RefusedHandshakes();
}

// ============================================================ the template, with a replacement transport
class WebServiceFixture : public ::testing::Test {
protected:
  // Runs before each test on a fresh fixture. The callbacks capture this, so a test steers them by
  // changing the fixture's fields before it calls Executar, and afterwards reads what they
  // recorded.
  void SetUp() override {
    ConfigurarTabela(dfe, "https://sefaz.exemplo/ws/NFeStatusServico4.asmx");
    dfe.Configuracoes().Arquivos().SetPathSalvar(pasta.File("docs"));
    // Keeps every line, and marks an ERRO line as treated only while tratarErros is on. Executar
    // then returns false where it would otherwise raise.
    dfe.OnGerarLog = [this](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      tratado = tratarErros && linha.starts_with("ERRO: ");
    };
    // Takes the place of the network: records what would be sent and fills in the answer and both
    // result codes.
    dfe.OnTransmit = [this](const std::string& dados, const std::string& url, const std::string& acao,
                            const std::string& mime, std::string& resposta, int& http, int& interno) {
      enviados.push_back({dados, url, acao, mime});
      http = 200;
      // The counter is compared before it drops: set to 1, the first send fails and the second, at
      // 0, succeeds. HTTP stays 200 either way, so the nonzero internal code alone marks the
      // failure, and the answer is then empty.
      interno = falhasDeTransmissao-- > 0 ? 12029 : 0;
      resposta = interno == 0 ? respostaTransmitida : "";
    };
  }

  // One send as the transport received it; the number of entries tells how many attempts were
  // made.
  struct TEnvio {
    std::string Dados, URL, Acao, Mime;
  };
  // Declared before the component and so destroyed after it: the directory outlives the object
  // that saves into it.
  fake::TempDir pasta;
  TComponenteTeste dfe;
  std::vector<std::string> log;
  bool tratarErros = false;
  std::vector<TEnvio> enviados;
  // How many of the coming sends fail. It goes on below zero, so a test that wants another failure
  // must set it again.
  int falhasDeTransmissao = 0;
  std::string respostaTransmitida = RespostaStatus();
};

// The plain path from the definitions to the treated answer, compared with the whole expected
// envelope and not with parts of it.
TEST_F(WebServiceFixture, EnvelopeSoap12EPassos) {
  TStatusServicoTeste status(&dfe);
  EXPECT_TRUE(status.Executar());
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(enviados[0].Dados, CDeclaracao + CEnvelope);
  EXPECT_EQ(enviados[0].URL, "https://sefaz.exemplo/ws/NFeStatusServico4.asmx");
  EXPECT_EQ(enviados[0].Acao, CAcaoStatus);
  EXPECT_EQ(enviados[0].Mime, "");  // the facade's default
  EXPECT_EQ(status.cStat, 107);
  EXPECT_EQ(status.VersaoServico, "4.00");
  EXPECT_EQ(status.Servico, CWsdlStatus);
  EXPECT_EQ(status.EnvelopeSoap, CDeclaracao + CEnvelope);
  EXPECT_TRUE(status.Finalizado);
  // This is the entire log of a successful call, so an extra line, such as an error, would fail
  // the comparison.
  EXPECT_EQ(log, (std::vector<std::string>{"Inicio TStatusServicoTeste", "Status: 107 - Servico em Operacao"}));
}

// An asterisk passes the check for a missing SoapAction, which an empty text would not, and
// reaches the transport as an empty action. An empty HeaderElement takes the whole Header out of
// the envelope.
TEST_F(WebServiceFixture, SemCabecalhoEAcaoAsterisco) {
  struct TSemAcao : TStatusServicoTeste {
    using TStatusServicoTeste::TStatusServicoTeste;
    // The base version runs first because it also sets the service's namespace; only the action is
    // then replaced.
    void DefinirServicoEAction() override {
      TStatusServicoTeste::DefinirServicoEAction();
      SoapAction = "*";
    }
  } status(&dfe);
  status.HeaderElement = "";
  EXPECT_TRUE(status.Executar());
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(enviados[0].Acao, "");
  EXPECT_EQ(enviados[0].Dados, CDeclaracao + "<soap12:Envelope " + CEnvelopeAtributos +
                                   "><soap12:Body><nfeDadosMsg xmlns=\"" + CWsdlStatus + "\">" + CPedido +
                                   "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
}

// A signed message is UTF-8 already and goes as it is; a non-XML body too.
TEST_F(WebServiceFixture, MensagemAssinadaNaoGanhaDeclaracao) {
  struct TAssinado : TStatusServicoTeste {
    using TStatusServicoTeste::TStatusServicoTeste;
    // A Signature tag in the text is enough for the message to be taken as signed; the signature
    // itself is not real.
    void DefinirDadosMsg() override { DadosMsg = "<evento><Signature>x</Signature></evento>"; }
  } assinado(&dfe);
  assinado.Executar();
  ASSERT_EQ(enviados.size(), 1u);
  // The envelope must be at position 0, which leaves no room for a declaration in front.
  EXPECT_EQ(enviados[0].Dados.rfind("<soap12:Envelope ", 0), 0u);

  TStatusServicoTeste json(&dfe);
  // The body is still the XML envelope; the media type alone keeps the declaration away.
  json.MimeType = "application/json";
  json.Executar();
  ASSERT_EQ(enviados.size(), 2u);
  EXPECT_EQ(enviados[1].Dados.rfind("<soap12:Envelope ", 0), 0u);
  EXPECT_EQ(enviados[1].Mime, "application/json");
}

// A service that signs its message through the component's facade.
TEST_F(WebServiceFixture, AssinarXMLPeloFacade) {
  struct TEvento : TStatusServicoTeste {
    using TStatusServicoTeste::TStatusServicoTeste;
    void DefinirDadosMsg() override {
      // The signed text ends up in DadosMsg, where the checks below read it. The last argument
      // opens the message if signing fails.
      AssinarXML("<evento xmlns=\"" + CNameSpaceNFe + "\"><infEvento Id=\"ID110111\"><x>1</x></infEvento></evento>",
                 "evento", "infEvento", "Falha ao assinar Evento");
    }
  } evento(&dfe);
  // No signing library has been chosen yet, so the default signing class raises, and the call
  // stops before anything is transmitted.
  EXPECT_EQ(Mensagem([&] { evento.Executar(); }),
            "Falha ao assinar Evento\r\nTDFeSSLXmlSignClass.Assinar, não implementado");
  EXPECT_TRUE(enviados.empty());

  // Signing needs the crypto library, the XML signature library and the PFX with its password. The
  // same service object then runs again after its failure.
  TConfiguracoes& cfg = dfe.Configuracoes();
  cfg.Geral().SetSSLCryptLib(cryOpenSSL);
  cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
  cfg.Certificados().SetDadosPFX(TestCertificates::Get().Shop.Pkcs12("1234"));
  cfg.Certificados().SetSenha("1234");
  EXPECT_TRUE(evento.Executar());
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_NE(evento.DadosMsg.find("<Signature"), std::string::npos);
  // Signed: sent as it is, without a declaration in front.
  EXPECT_EQ(enviados[0].Dados.rfind("<soap12:Envelope ", 0), 0u);
  std::string erro;
  // Finding the tag does not prove the signature, so it is also verified over infEvento.
  EXPECT_TRUE(dfe.SSL().VerificarAssinatura(evento.DadosMsg, erro, "infEvento")) << erro;
}

// The first send fails and the handler asks for a retry; the second send succeeds. That makes two
// sends but one call of the handler.
TEST_F(WebServiceFixture, RetentarUmaVezEnviaDuasVezes) {
  falhasDeTransmissao = 1;
  std::vector<int> codigos;
  dfe.OnTransmitError = [&](int http, int interno, const std::string& url, const std::string& dados,
                            const std::string& acao, bool& retentar, bool&) {
    codigos.push_back(interno);
    EXPECT_EQ(http, 200);
    EXPECT_EQ(url, "https://sefaz.exemplo/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(dados, CDeclaracao + CEnvelope);
    EXPECT_EQ(acao, CAcaoStatus);
    // True on the first call only, so a second failure would end the attempts instead of repeating
    // them for ever.
    retentar = codigos.size() == 1;
  };
  TStatusServicoTeste status(&dfe);
  EXPECT_TRUE(status.Executar());
  EXPECT_EQ(enviados.size(), 2u);
  EXPECT_EQ(codigos, std::vector<int>{12029});
}

// With no handler to decide, the failure is raised. The answer is not treated, so TratouResposta
// stays 0, yet Finalizado is set: the closing step runs after a failure too.
TEST_F(WebServiceFixture, FalhaDeTransmissaoSemDecisao) {
  falhasDeTransmissao = 1;
  TStatusServicoTeste status(&dfe);
  EXPECT_EQ(Mensagem([&] { status.Executar(); }), CErroStatus + "\r\nErro ao Transmitir");
  EXPECT_EQ(status.TratouResposta, 0);
  EXPECT_TRUE(status.Finalizado);
  EXPECT_EQ(log.back(), "ERRO: " + CErroStatus + "\r\nErro ao Transmitir");
}

// Tratado alone: the answer is treated, empty, and found missing.
TEST_F(WebServiceFixture, FalhaTratadaSegueComRespostaVazia) {
  falhasDeTransmissao = 1;
  // Setting tratado and leaving the retry flag alone means going on without another send, so one
  // send is expected and the answer is treated once.
  dfe.OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&, bool&,
                           bool& tratado) { tratado = true; };
  TStatusServicoTeste status(&dfe);
  EXPECT_EQ(Mensagem([&] { status.Executar(); }), CErroStatus + "\r\nErro ao obter resposta do webservice.");
  EXPECT_EQ(enviados.size(), 1u);
  EXPECT_EQ(status.TratouResposta, 1);
  EXPECT_EQ(status.RetornoWS, "");
  // The log line and the saving of the answer come after the treatment.
  EXPECT_EQ(log[log.size() - 2], "Status: 0 - ");

  // With the error line treated, the same failure comes back as false. The first call used up the
  // failure counter, so it is set again.
  tratarErros = true;
  falhasDeTransmissao = 1;
  EXPECT_FALSE(status.Executar());
}

// An answer arrives but holds no content of the service. Its raw text is added to the message, so
// that what came back can be read there.
TEST_F(WebServiceFixture, RespostaSemConteudoDoServico) {
  respostaTransmitida = "<html>manutenção</html>";
  TStatusServicoTeste status(&dfe);
  EXPECT_EQ(Mensagem([&] { status.Executar(); }),
            CErroStatus + "\r\nErro ao obter resposta do webservice.\r\n<html>manutenção</html>");
}

TEST_F(WebServiceFixture, DefinicoesQueFaltam) {
  struct TSemDefinicao : TStatusServicoTeste {
    using TStatusServicoTeste::TStatusServicoTeste;
    std::string ClassName() const override { return "TSemDefinicao"; }
    // Chooses the definition that is emptied, 0 for URL, 1 for Servico and 2 for SoapAction, and
    // serves as the index of the expected message. The base versions fill the values first, so
    // just one is missing in each turn.
    int Qual = 0;
    void DefinirURL() override {
      TStatusServicoTeste::DefinirURL();
      if (Qual == 0) URL.clear();
    }
    void DefinirServicoEAction() override {
      TStatusServicoTeste::DefinirServicoEAction();
      if (Qual == 1) Servico.clear();
      if (Qual == 2) SoapAction.clear();
    }
  } servico(&dfe);
  const char* esperadas[] = {"URL não definida para: TSemDefinicao", "Servico não definido para: TSemDefinicao",
                             "SoapAction não definido para: TSemDefinicao"};
  for (servico.Qual = 0; servico.Qual < 3; ++servico.Qual) {
    EXPECT_EQ(Mensagem([&] { servico.Executar(); }), esperadas[servico.Qual]);
    EXPECT_FALSE(servico.Finalizado);  // before the protected part
  }
  EXPECT_TRUE(enviados.empty());

  // The template class used directly implements none of the steps. While errors are not treated,
  // the first step raises and the call ends there.
  TDFeWebService base(&dfe);
  EXPECT_EQ(Mensagem([&] { base.Executar(); }), "DefinirURL não implementado para: TDFeWebService");
  // Treated errors let the call go on past each step, so a single run logs all five. The URL is
  // filled in by hand because DefinirURL cannot do it here.
  tratarErros = true;
  base.URL = "x";
  EXPECT_FALSE(base.Executar());
  for (const char* passo : {"DefinirURL", "DefinirServicoEAction", "DefinirDadosMsg", "GerarVersaoDadosSoap",
                            "TratarResposta"})
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "ERRO: " + std::string(passo) + " não implementado para: TDFeWebService"),
              log.end())
        << passo;
}

// Both Salvar switches stay on for the two calls; the difference is in ArqEnv and ArqResp. With
// both given, one call leaves four files: the request and the answer, each alone and in its
// envelope.
TEST_F(WebServiceFixture, ArquivosSalvos) {
  dfe.Configuracoes().Geral().Salvar = true;
  dfe.Configuracoes().WebServices().Salvar = true;
  TStatusServicoTeste status(&dfe);
  status.Executar();
  TStringList arquivos;
  FindFiles(pasta.File("docs/*.xml"), arquivos, false);
  EXPECT_EQ(arquivos.Count(), 0);  // no name parts, no files

  status.ArqEnv = "ped-sta";
  status.ArqResp = "sta";
  status.Executar();
  FindFiles(pasta.File("docs/*.xml"), arquivos, false, fstFileName, fsdAscending);
  ASSERT_EQ(arquivos.Count(), 4);
  // The names begin with 14 digits that the test cannot know in advance, so it checks only that
  // they are digits.
  const std::string prefixo = arquivos[0].substr(0, 14);
  EXPECT_TRUE(StrIsNumber(prefixo)) << arquivos[0];
  // Finds a file by what follows those 14 digits. A missing file gives a text with its suffix,
  // which then shows up in the failed comparison.
  auto conteudo = [&](const std::string& sufixo) {
    for (const std::string& nome : arquivos)
      if (nome.substr(14) == sufixo) return fake::ReadBinaryFile(pasta.File("docs/" + nome));
    return std::string("(ausente: " + sufixo + ")");
  };
  EXPECT_EQ(conteudo("-ped-sta.xml"), CDeclaracao + CPedido);
  EXPECT_EQ(conteudo("-ped-sta-soap.xml"), CDeclaracao + CEnvelope);
  // The content of nfeResultMsg alone, with a declaration added. The soap file checked next keeps
  // the answer just as it was received.
  EXPECT_EQ(conteudo("-sta.xml"), CDeclaracao + SeparaDados(RespostaStatus(), "nfeResultMsg"));
  EXPECT_EQ(conteudo("-sta-soap.xml"), RespostaStatus());
}

TEST_F(WebServiceFixture, CertificadoVencidoNaoEnvia) {
  fake::CertificateRequest vencido;
  vencido.Subject = {{"C", "BR"}, {"CN", "LOJA VENCIDA:12345678000195"}};
  // Valid from 400 days ago until 2 days ago and issued by the test authority, so the date is the
  // only thing wrong with it.
  vencido.DaysBefore = 400;
  vencido.DaysAfter = -2;
  const fake::TestCertificate cert = fake::MakeCertificate(vencido, &TestCertificates::Get().CA);
  TConfiguracoes& cfg = dfe.Configuracoes();
  cfg.Geral().SetSSLCryptLib(cryOpenSSL);
  cfg.Certificados().SetDadosPFX(cert.Pkcs12("1234"));
  cfg.Certificados().SetSenha("1234");
  TStatusServicoTeste status(&dfe);
  // Read from the loaded certificate, because the date moves with the day the test runs.
  const std::string vencimento = FormatDateBr(dfe.SSL().CertDataVenc());
  EXPECT_EQ(Mensagem([&] { status.Executar(); }),
            CErroStatus + "\r\nData de Validade do Certificado já expirou: " + vencimento);
  EXPECT_TRUE(enviados.empty());
  // With the date check switched off the same certificate goes through, which shows that this
  // check alone stopped the first call.
  cfg.Certificados().VerificarValidade = false;
  EXPECT_TRUE(status.Executar());
}

// Visualizar is off unless set, and the handler then hears nothing. Once it is on, the message
// shown is the same text as the status line of the log.
TEST_F(WebServiceFixture, MensagemMostradaQuandoVisualizar) {
  std::vector<std::string> mostradas;
  dfe.OnExibirMensagem = [&](const std::string& m) { mostradas.push_back(m); };
  TStatusServicoTeste status(&dfe);
  status.Executar();
  EXPECT_TRUE(mostradas.empty());
  dfe.Configuracoes().WebServices().Visualizar = true;
  status.Executar();
  EXPECT_EQ(mostradas, std::vector<std::string>{"Status: 107 - Servico em Operacao"});
}

// The settings reach the generator in two ways: most through the options object passed in, the
// time zone through the program-wide TimeZoneConf().
TEST_F(WebServiceFixture, AjustarOpcoesDoGerador) {
  TConfiguracoes& cfg = dfe.Configuracoes();
  cfg.Geral().RetirarAcentos = false;
  cfg.Geral().IdentarXML = true;
  cfg.Geral().SetFormatoAlerta("%TAG% - %MSG%");
  cfg.WebServices().QuebradeLinha = ";";
  cfg.WebServices().TimeZoneConf.SetModoDeteccao(tzManual);
  cfg.WebServices().TimeZoneConf.SetTimeZoneStr("-04:00");
  TGeradorOpcoes opcoes;
  TStatusServicoTeste status(&dfe);
  // That object outlives the test, so its state is copied here and put back on the last line.
  // Without this, later tests in the same run would work at -04:00.
  const TTimeZoneConf antes = [] {
    TTimeZoneConf copia;
    copia.Assign(TimeZoneConf());
    return copia;
  }();
  status.AjustarOpcoes(opcoes);
  EXPECT_FALSE(opcoes.RetirarAcentos);
  // Not set above, so this is the default value coming through.
  EXPECT_TRUE(opcoes.RetirarEspacos);
  EXPECT_TRUE(opcoes.IdentarXML);
  EXPECT_EQ(opcoes.FormatoAlerta, "%TAG% - %MSG%");
  EXPECT_EQ(opcoes.QuebraLinha, ";");
  EXPECT_EQ(TimeZoneConf().TimeZoneStr(), "-04:00");
  TimeZoneConf().Assign(antes);
}

// ============================================================ over HTTPS to the fake tax authority
class SefazHTTPS : public ::testing::TestWithParam<TSSLHttpLib> {
protected:
  // No OnTransmit is set for these tests, so the calls go out through the transports registered
  // here. The bundle holds the root certificate that the server's own certificate is checked
  // against.
  void SetUp() override {
    RegistrarTransportesReais();
    arquivoCA = pasta.File("icp-brasil.pem");
    fake::WriteBinaryFile(arquivoCA, TestCertificates::Get().CA.CertificatePem);
  }

  // The component as the till sets it: the shop's PFX through the OpenSSL
  // certificate back-end, the transport under test, the CA bundle.
  void Configurar(TComponenteTeste& dfe, const SefazServer& sefaz) {
    TConfiguracoes& cfg = dfe.Configuracoes();
    cfg.Geral().SetSSLCryptLib(cryOpenSSL);
    // The transport of the current run, so one test body serves each of them.
    cfg.Geral().SetSSLHttpLib(GetParam());
    cfg.Certificados().SetDadosPFX(TestCertificates::Get().Shop.Pkcs12("1234"));
    cfg.Certificados().SetSenha("1234");
    cfg.WebServices().SetArquivoCA(arquivoCA);
    ConfigurarTabela(dfe, sefaz.Url("/ws/NFeStatusServico4.asmx"));
  }

  // Makes one status call and returns the message it raised. When nothing is raised the result is
  // "(nada levantado)", which the test on the certificate chain compares against.
  std::string Falha(TComponenteTeste& dfe) {
    TStatusServicoTeste status(&dfe);
    return Mensagem([&] { status.Executar(); });
  }

  fake::TempDir pasta;
  // Read by path when a call is made, so a test can rewrite the file between two calls.
  std::string arquivoCA;
};

// Each TEST_P below runs once for each of the three transports, and the transport's name ends the
// test's name, so a failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Transportes, SefazHTTPS, ::testing::Values(httpWinINet, httpWinHttp, httpOpenSSL),
                         [](const ::testing::TestParamInfo<TSSLHttpLib>& info) { return NomeSSLHttpLib(info.param); });

// Checks both ends of one call: what the component read from the answer, and what the server wrote
// in its journal about the request as it arrived.
TEST_P(SefazHTTPS, ConsultaStatusComOCertificadoDaLoja) {
  SefazServer sefaz;
  sefaz.Queue(CWsdlStatus, SefazAnswer::Soap(RespostaStatus()));
  TComponenteTeste dfe;
  Configurar(dfe, sefaz);
  TStatusServicoTeste status(&dfe);
  ASSERT_TRUE(status.Executar());
  EXPECT_EQ(status.cStat, 107);
  EXPECT_EQ(status.xMotivo, "Servico em Operacao");
  EXPECT_EQ(status.RetornoWS, RespostaStatus());

  auto pedidos = sefaz.Journal();
  ASSERT_EQ(pedidos.size(), 1u);
  const fake::SefazRequest& pedido = pedidos[0];
  EXPECT_EQ(pedido.Method, "POST");
  EXPECT_EQ(pedido.Target, "/ws/NFeStatusServico4.asmx");
  EXPECT_EQ(pedido.Body, CDeclaracao + CEnvelope);
  // SOAP 1.2: the action in the media type; the SOAPAction header as well.
  EXPECT_EQ(pedido.Header("Content-Type"), "application/soap+xml; charset=utf-8; action=\"" + CAcaoStatus + "\"");
  EXPECT_EQ(pedido.Action, CAcaoStatus);
  EXPECT_EQ(pedido.Header("SOAPAction"), "\"" + CAcaoStatus + "\"");
  EXPECT_EQ(pedido.Namespace, CWsdlStatus);
  // The subject comes from the certificate the server received in the handshake, which proves that
  // the shop's certificate was presented.
  EXPECT_EQ(pedido.ClientSubject, TestCertificates::Get().Shop.Subject);
  // The OpenSSL transport names the host alone.
  EXPECT_EQ(pedido.Header("Host"),
            GetParam() == httpOpenSSL ? "127.0.0.1" : "127.0.0.1:" + std::to_string(sefaz.Port()));

  // The message itself follows the official schema.
  std::string erro;
  // A separate instance with nothing but the XML library set, as validating against a schema needs
  // no certificate.
  TDFeSSL validador;
  validador.SetSSLXmlSignLib(xsLibXml2);
  EXPECT_TRUE(validador.Validar(SeparaDados(pedido.Body, "nfeDadosMsg"),
                                QUORSYS_SHARED_DIR "/schemas/nfe-4.00/consStatServ_v4.00.xsd", erro))
      << erro;
}

TEST_P(SefazHTTPS, ServidorDeAutoridadeDesconhecidaERecusado) {
  SefazServer::Options opcoes;
  // The server's certificate comes from an authority that is not in the bundle.
  opcoes.Server = TestCertificates::Get().Unknown;
  SefazServer sefaz(opcoes);
  // One answer serves three calls: the first two end in the handshake and leave it in the queue
  // for the last.
  sefaz.Queue(CWsdlStatus, SefazAnswer::Soap(RespostaStatus()));
  TComponenteTeste dfe;
  Configurar(dfe, sefaz);
  const std::string erro = Falha(dfe);
  // Only the start is compared, up to the URL; the text after it is left open because the
  // transports need not word it alike.
  EXPECT_EQ(erro.rfind(CErroStatus + "\r\nErro Interno: 60\r\nErro HTTP: 0\r\nURL: " +
                           sefaz.Url("/ws/NFeStatusServico4.asmx") + "\r\n",
                       0),
            0u)
      << erro;
  // The request must not go out before the server's certificate has been accepted.
  EXPECT_TRUE(sefaz.Journal().empty());

  // Without a CA bundle the system's store decides: the test CA is not in it.
  // Reading the whole store is slow under the sanitizers on a busy machine:
  // a generous time-out keeps a refusal from turning into a time-out.
  dfe.Configuracoes().WebServices().SetArquivoCA("");
  dfe.Configuracoes().WebServices().SetTimeOut(60000);
  const std::string semArquivo = Falha(dfe);
  EXPECT_NE(semArquivo.find("Erro Interno: 60\r\n"), std::string::npos) << semArquivo;

  // Only an explicit setting turns the verification off.
  dfe.Configuracoes().WebServices().SetVerificarCertificadoServidor(false);
  TStatusServicoTeste status(&dfe);
  EXPECT_TRUE(status.Executar());
  EXPECT_EQ(sefaz.Journal().size(), 1u);
}

TEST_P(SefazHTTPS, SemCertificadoDoClienteOServidorRecusa) {
  SefazServer sefaz;
  TComponenteTeste dfe;
  Configurar(dfe, sefaz);
  // The certificate stays configured but is not offered to the server.
  dfe.SSL().UseCertificateHTTP = false;
  const std::string erro = Falha(dfe);
  // The message stops at the internal code here, so its value may differ between transports.
  EXPECT_EQ(erro.rfind(CErroStatus + "\r\nErro Interno: ", 0), 0u) << erro;
  EXPECT_TRUE(sefaz.Journal().empty());
  EXPECT_EQ(RecusasDoServidor(sefaz, 1), 1);
}

TEST_P(SefazHTTPS, Http500ComOTextoDoErro) {
  SefazServer sefaz;
  sefaz.Queue(CWsdlStatus, SefazAnswer::HttpError(500, "<erro>falha interna</erro>"));
  TComponenteTeste dfe;
  Configurar(dfe, sefaz);
  // An HTTP error is no transport failure: the internal code is 0, the status is 500 and the
  // server's text follows an empty line.
  EXPECT_EQ(Falha(dfe), CErroStatus + "\r\nErro Interno: 0\r\nErro HTTP: 500\r\nURL: " +
                            sefaz.Url("/ws/NFeStatusServico4.asmx") + "\r\n\r\n<erro>falha interna</erro>");
}

// A service's SOAP fault reaches the operator as its status and its text,
// through every transport.
TEST_P(SefazHTTPS, FalhaSoapDescritaComStatusETexto) {
  SefazServer sefaz;
  fake::HttpResponse falha = fake::HttpResponse::Text(
      500, "application/soap+xml; charset=utf-8",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
      "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
      "<soap:Text xml:lang=\"pt\">Servi&#231;o indispon&#237;vel &amp; em manuten&#231;&#227;o</soap:Text></soap:Reason>"
      "</soap:Fault></soap:Body></soap:Envelope>");
  sefaz.Queue(CWsdlStatus, SefazAnswer::Reply(falha));
  TComponenteTeste dfe;
  Configurar(dfe, sefaz);
  // The description is made from the whole raised message: it takes the status and the fault's
  // Text and drops the rest. The entities are decoded on the way, so &#231; becomes ç and &amp;
  // becomes &.
  EXPECT_EQ(DescricaoFalhaHTTP(Falha(dfe)), "HTTP 500: Serviço indisponível & em manutenção");
}

// The Windows engines follow a redirection (a POST becomes a GET without
// body, which the authority refuses); the OpenSSL transport returns it.
TEST_P(SefazHTTPS, Redirecionamento) {
  SefazServer sefaz;
  sefaz.Queue(CWsdlStatus, SefazAnswer::Reply(fake::HttpResponse::Redirect(302, "/ws/novo.asmx")));
  TComponenteTeste dfe;
  Configurar(dfe, sefaz);
  // Both messages name the address first called, even when the redirection was followed to another
  // one.
  const std::string url = sefaz.Url("/ws/NFeStatusServico4.asmx");
  const std::string erro = Falha(dfe);
  auto pedidos = sefaz.Journal();
  if (GetParam() == httpOpenSSL) {
    EXPECT_EQ(erro, CErroStatus + "\r\nErro Interno: 0\r\nErro HTTP: 302\r\nURL: " + url + "\r\n\r\nmoved");
    EXPECT_EQ(pedidos.size(), 1u);
  } else {
    // The 405 is the server's refusal of the GET, not the redirection itself, which the caller
    // does not get to see.
    EXPECT_EQ(erro, CErroStatus + "\r\nErro Interno: 0\r\nErro HTTP: 405\r\nURL: " + url + "\r\n\r\nonly POST");
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].Method, "GET");
    EXPECT_EQ(pedidos[1].Target, "/ws/novo.asmx");
    EXPECT_EQ(pedidos[1].Body, "");
    // The action header and the client certificate go along to the new address, though the body
    // does not.
    EXPECT_EQ(pedidos[1].Header("SOAPAction"), "\"" + CAcaoStatus + "\"");
    EXPECT_EQ(pedidos[1].ClientSubject, TestCertificates::Get().Shop.Subject);
  }
}

TEST_P(SefazHTTPS, TimeOutAbaixoDeUmSegundo) {
  SefazServer sefaz;
  // The answer is held back for 3 s against a limit of 400 ms, so a call that ignored the limit
  // would succeed instead of failing.
  sefaz.Queue(CWsdlStatus, SefazAnswer::Soap(RespostaStatus()).After(std::chrono::milliseconds(3000)));
  TComponenteTeste dfe;
  Configurar(dfe, sefaz);
  dfe.Configuracoes().WebServices().SetTimeOut(400);
  dfe.SSL().CarregarCertificado();  // the key is read before the clock starts
  const auto inicio = steady_clock::now();
  const std::string erro = Falha(dfe);
  const long esperou = Milissegundos(inicio);
  // Given up near the 400 ms asked, well before the answer's 3 s: the bound
  // leaves room for a loaded machine or the sanitizers.
  EXPECT_GE(esperou, 350);
  EXPECT_LT(esperou, 2500);
  EXPECT_EQ(erro.rfind(CErroStatus + "\r\nErro Interno: 28\r\nErro HTTP: 0\r\n", 0), 0u) << erro;
  // The Windows transports add a text of their own to the codes; for the OpenSSL one the codes
  // alone are checked.
  if (GetParam() != httpOpenSSL) {
    EXPECT_NE(erro.find("Erro: 28 - TimeOut de Requisição"), std::string::npos) << erro;
  }
}

// An answer without body is not a time-out: the service finds no answer.
TEST_P(SefazHTTPS, RespostaVaziaEErroProprio) {
  // The time-out can be kept by the transport or by a thread, and neither way may report code 28
  // for an empty body. Each turn starts its own server and so has its own queue.
  for (bool porThread : {false, true}) {
    SefazServer sefaz;
    sefaz.Queue(CWsdlStatus, SefazAnswer::Empty());
    TComponenteTeste dfe;
    Configurar(dfe, sefaz);
    dfe.Configuracoes().WebServices().SetTimeOutPorThread(porThread);
    EXPECT_EQ(Falha(dfe), CErroStatus + "\r\nErro ao obter resposta do webservice.") << porThread;
  }
}

// A client certificate issued by an intermediate authority goes with the
// intermediate found in the CA bundle: the authority knows only the root.
TEST_P(SefazHTTPS, CadeiaDoCertificadoDoClientePeloArquivoDeCAs) {
  // Builds a chain of three: the test root signs this intermediate, and the intermediate signs the
  // shop's certificate. The PFX carries the last one into the component.
  fake::CertificateRequest intermediaria;
  intermediaria.Key = fake::CertificateRequest::KeyKind::EcP256;
  intermediaria.Subject = {{"C", "BR"}, {"O", "Quorsys"}, {"CN", "Quorsys AC Intermediaria"}};
  intermediaria.IsCA = true;
  const fake::TestCertificate ac = fake::MakeCertificate(intermediaria, &TestCertificates::Get().CA);
  fake::CertificateRequest loja;
  loja.Subject = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"CN", "OUTRA LOJA LTDA:11222333000181"}};
  loja.Cnpj = "11222333000181";
  const fake::TestCertificate cert = fake::MakeCertificate(loja, &ac);

  SefazServer sefaz;
  sefaz.Queue(CWsdlStatus, SefazAnswer::Soap(RespostaStatus()));
  TComponenteTeste dfe;
  Configurar(dfe, sefaz);
  // Replaces the certificate that Configurar loaded; the password is the same, so it is not set
  // again.
  dfe.Configuracoes().Certificados().SetDadosPFX(cert.Pkcs12("1234"));
  EXPECT_NE(Falha(dfe), "(nada levantado)");  // the root alone: no chain
  // The client had no intermediate to send, so the server could not link the certificate to the
  // root and refused the handshake.
  EXPECT_EQ(RecusasDoServidor(sefaz, 1), 1);

  // The path stays the same and the content now holds both authorities. The next call of the same
  // component must read the file again for the chain to be complete.
  fake::WriteBinaryFile(arquivoCA, TestCertificates::Get().CA.CertificatePem + ac.CertificatePem);
  TStatusServicoTeste status(&dfe);
  EXPECT_TRUE(status.Executar());
  // The refused call left no entry and did not use up the queued answer, so the one entry belongs
  // to the second call.
  ASSERT_EQ(sefaz.Journal().size(), 1u);
  EXPECT_EQ(sefaz.Journal()[0].ClientSubject, cert.Subject);
}

}  // namespace
