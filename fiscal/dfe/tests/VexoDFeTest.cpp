// The fiscal component base: the services table (built-in, given in
// Params or in a file), the "Usar" redirections and their loops, schema
// files by version, writing XML files, e-mail through the mail component,
// and the log and exception of the fiscal layer.
#include "fiscal/dfe/VexoDFe.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/tests/ComponenteTeste.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/SmtpServer.h"
#include "testing/TestTools.h"

using namespace teste;

namespace {

// Puts an ini text straight into Params, so the lookups of a test see just the sections written
// there. A second call on the same component replaces the earlier table.
void DefinirTabela(TVexoDFe& dfe, const std::string& texto) {
  TStringList linhas;
  linhas.SetText(texto);
  dfe.Configuracoes().WebServices().SetParams(linhas);
}

// What one lookup returns. Versao works both ways: it goes in as the requested version and comes
// back as the one the lookup settled on.
struct TEndereco {
  std::string URL, Servico, SoapAction;
  double Versao;
};

// LerServicoDeParams answers through reference parameters, so the struct is filled beforehand with
// empty texts and the requested version. Failures are raised as exceptions and pass through here,
// which is why the error tests wrap this call in Mensagem.
TEndereco Procurar(TVexoDFe& dfe, const std::string& modelo, const std::string& uf, TvuzTipoAmbiente ambiente,
                   const std::string& servico, double versao) {
  TEndereco e{"", "", "", versao};
  dfe.LerServicoDeParams(modelo, uf, ambiente, servico, e.Versao, e.URL, e.Servico, e.SoapAction);
  return e;
}

}  // namespace

// ============================================================ services table
TEST(VexoDFeServicos, TabelaEmbutidaSegueUsarAteAAutoridadeCompartilhada) {
  TComponenteTeste dfe;
  struct Caso {
    const char* Modelo;
    const char* UF;
    TvuzTipoAmbiente Ambiente;
    const char* URL;
  } casos[] = {
      {"NFCe", "AC", taProducao, "https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
      {"NFCe", "AC", taHomologacao,
       "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
      {"NFe", "RJ", taProducao, "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
      {"NFCe", "SP", taProducao, "https://nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx"},
  };
  // Acre and Rio resolve to svrs.rs.gov.br hosts, while São Paulo answers with its own. Production
  // and homologation are separate sections, so a wrong environment would show up as a wrong host.
  for (const Caso& c : casos) {
    TEndereco e = Procurar(dfe, c.Modelo, c.UF, c.Ambiente, "NFeStatusServico", 4.00);
    EXPECT_EQ(e.URL, c.URL) << c.Modelo << " " << c.UF;
    EXPECT_DOUBLE_EQ(e.Versao, 4.00);
    EXPECT_EQ(e.Servico, "");  // no section names a namespace section
    EXPECT_EQ(e.SoapAction, "");
  }
  // The state's own keys come first: the QR-Code address of Acre, not SVRS's.
  double versao = 2.00;
  // The section name is built as model, state and environment, with P for production and H for
  // homologation. The version goes in as 2.00 and must be overwritten, because the key that
  // matches carries no version suffix.
  EXPECT_EQ(dfe.LerServicoChaveDeParams("NFCe_AC_P", "URL-QRCode", versao),
            "http://www.sefaznet.ac.gov.br/nfce/qrcode");
  EXPECT_DOUBLE_EQ(versao, 0);  // the key without version
}

TEST(VexoDFeServicos, AcaoSoapDaBahiaDaSecaoDeAcoes) {
  TComponenteTeste dfe;
  dfe.Modelo = "NFe";
  // Bahia yields both an address and a SOAP action, unlike the cases of the previous test, where
  // the action stays empty.
  TEndereco e = Procurar(dfe, "NFe", "BA", taProducao, "NfeStatusServico", 4.00);
  EXPECT_EQ(e.URL, "https://nfe.sefaz.ba.gov.br/webservices/NFeStatusServico4/NFeStatusServico4.asmx");
  EXPECT_EQ(e.SoapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
}

TEST(VexoDFeServicos, VersaoMaisAltaQueNaoPassaDaPedida) {
  TVexoDFe dfe;
  // One service with three versioned keys and a plain one. The 4.00 key is in capitals and the
  // lookup below asks in lower case, so key names have to match without regard to case.
  DefinirTabela(dfe,
                "[NFe_SP_H]\r\n"
                "NfeConsultaCadastro_2.0=https://v2\r\n"
                "NfeConsultaCadastro_3.10=https://v310\r\n"
                "NFECONSULTACADASTRO_4.00=https://v400\r\n"
                "NfeConsultaCadastro=https://sem-versao\r\n");
  // For 3.50, the 4.00 key is too high and 3.10 is the highest that fits, so Versao changes from
  // 3.50 to 3.10. For 1.00 no versioned key fits: the plain key answers and Versao keeps the
  // requested 1.00.
  struct Caso {
    double Pedida, Usada;
    const char* URL;
  } casos[] = {
      {4.00, 4.00, "https://v400"}, {3.50, 3.10, "https://v310"}, {3.10, 3.10, "https://v310"},
      {2.50, 2.00, "https://v2"},   {1.00, 1.00, "https://sem-versao"},
  };
  for (const Caso& c : casos) {
    TEndereco e = Procurar(dfe, "NFe", "SP", taHomologacao, "nfeconsultacadastro", c.Pedida);
    EXPECT_EQ(e.URL, c.URL) << c.Pedida;
    EXPECT_DOUBLE_EQ(e.Versao, c.Usada) << c.Pedida;
  }
  // The two shortcuts return one part of the result each and must choose the same key as the full
  // lookup: 3.50 again gives 3.10 and its address.
  EXPECT_DOUBLE_EQ(dfe.LerVersaoDeParams("NFe", "SP", taHomologacao, "NfeConsultaCadastro", 3.50), 3.10);
  EXPECT_EQ(dfe.LerURLDeParams("NFe", "SP", taHomologacao, "NfeConsultaCadastro", 3.50), "https://v310");
}

TEST(VexoDFeServicos, RedirecionamentoCircularERecusado) {
  TVexoDFe dfe;
  // The path is NFCe_SP_H, NFCe_SVSP_H, then nfce_sp_h, which counts as already visited although
  // its case differs. The message quotes the name as spelled in the Usar that closes the loop. The
  // URL-QRCode key does not stop the search, since it is not the requested service.
  DefinirTabela(dfe,
                "[NFCe_SP_H]\r\nUsar=NFCe_SVSP_H\r\n"
                "[NFCe_SVSP_H]\r\nUsar=nfce_sp_h\r\nURL-QRCode=https://qr\r\n");
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "NFCe", "SP", taHomologacao, "NfeStatusServico", 4.00); }),
            "Redirecionamento circular detectado: Sessão \"nfce_sp_h\" no arquivo \"VexoServicos\"");
  // A section that redirects to itself.
  DefinirTabela(dfe, "[NFe_SP_P]\r\nUsar=NFe_SP_P\r\n");
  // Called without an argument, LerParamsIni leaves the table just set in Params in place: the
  // loop reported below exists only in that table.
  dfe.LerParamsIni();
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "NFe", "SP", taProducao, "NfeStatusServico", 4.00); }),
            "Redirecionamento circular detectado: Sessão \"NFe_SP_P\" no arquivo \"VexoServicos\"");
}

TEST(VexoDFeServicos, SecaoOuServicoAusente) {
  TVexoDFe dfe;
  // Two different failures: the first section redirects to one that does not exist, and the second
  // exists but lacks the requested service. The first message names the target of the redirection,
  // not the section where the search began.
  DefinirTabela(dfe, "[NFCe_SP_H]\r\nUsar=NFCe_XX_H\r\n[NFe_SP_H]\r\nNfeStatusServico_4.00=https://sp\r\n");
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "NFCe", "SP", taHomologacao, "NfeStatusServico", 4.00); }),
            "Sessão \"NFCe_XX_H\", não encontrada no arquivo \"VexoServicos\"");
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "NFe", "SP", taHomologacao, "RecepcaoEvento", 4.00); }),
            "URL para o serviço \"RecepcaoEvento\" não encontrada na sessão \"NFe_SP_H\" no arquivo \"VexoServicos\"");
  // An empty model or state is refused with its own message before any section name is reported as
  // missing.
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "", "SP", taHomologacao, "NfeStatusServico", 4.00); }),
            "ModeloDFe não pode ser vazio");
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "NFe", "", taHomologacao, "NfeStatusServico", 4.00); }),
            "UF não pode ser vazia");
}

// The table in a file of the program's folder replaces the built-in one;
// it is read once, until LerParamsIni(false).
TEST(VexoDFeServicos, TabelaDeArquivo) {
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("VexoNFeServicos.ini");
  fake::WriteBinaryFile(arquivo,
                        "[NFCe_AC_H]\r\nUsar=NFCe_SVRS_H\r\n"
                        "[NFCe_SVRS_H]\r\nNfeStatusServico_4.00=https://arquivo/status\r\n");
  TComponenteTeste dfe;
  dfe.Configuracoes().Arquivos().SetIniServicos(arquivo);
  EXPECT_EQ(Procurar(dfe, "NFCe", "AC", taHomologacao, "NfeStatusServico", 4.00).URL, "https://arquivo/status");

  // The new content redirects to itself and would raise an error if it were read. Getting the old
  // address again shows that the table already loaded is the one answering.
  fake::WriteBinaryFile(arquivo, "[NFCe_AC_H]\r\nUsar=NFCe_AC_H\r\n");
  EXPECT_EQ(Procurar(dfe, "NFCe", "AC", taHomologacao, "NfeStatusServico", 4.00).URL, "https://arquivo/status");
  // Params is emptied and then loaded again from disk, so the loop in the rewritten file now comes
  // to light. The message names the table by its file name, without folder or extension.
  dfe.Configuracoes().WebServices().Params().Clear();
  dfe.LerParamsIni(false);
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "NFCe", "AC", taHomologacao, "NfeStatusServico", 4.00); }),
            "Redirecionamento circular detectado: Sessão \"NFCe_AC_H\" no arquivo \"VexoNFeServicos\"");
}

TEST(VexoDFeServicos, SemTabelaEmbutidaComEsseNome) {
  TVexoDFe dfe;
  // With no file at this path, the search falls back to a built-in table called after the file
  // name without folder and extension. None exists under that name for the base component, so the
  // lookup raises an error instead of returning an empty address.
  dfe.Configuracoes().Arquivos().SetIniServicos("/nao/existe/VexoServicos.ini");
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "NFe", "SP", taProducao, "NfeStatusServico", 4.00); }),
            "Resource VexoServicos not found");
}

// ============================================================ settings pushed to the facade
TEST(VexoDFeConfiguracao, VerificacaoDoServidorPorPadraoENoINI) {
  TComponenteTeste dfe;
  TWebServicesConf& ws = dfe.Configuracoes().WebServices();
  EXPECT_TRUE(ws.VerificarCertificadoServidor());
  EXPECT_TRUE(dfe.SSL().VerificarCertificadoServidor);
  EXPECT_EQ(dfe.SSL().ArquivoCA, "");
  EXPECT_EQ(dfe.SSL().NameSpaceURI, CNameSpaceNFe);

  // Each setter passes its value on to the SSL facade at once; no separate step is needed before
  // the facade is read.
  ws.SetArquivoCA("/pdv/cfg/icp-brasil.pem");
  ws.SetVerificarCertificadoServidor(false);
  EXPECT_EQ(dfe.SSL().ArquivoCA, "/pdv/cfg/icp-brasil.pem");
  EXPECT_FALSE(dfe.SSL().VerificarCertificadoServidor);

  // A round trip through an ini in memory: the boolean is stored as "0", and LerIni on another
  // component must reach that component's SSL facade, not just its settings.
  TMemIniFile ini;
  dfe.Configuracoes().GravarIni(ini);
  EXPECT_EQ(ini.ReadString("NFe", "ArquivoCA", ""), "/pdv/cfg/icp-brasil.pem");
  EXPECT_EQ(ini.ReadString("NFe", "VerificarCertificadoServidor", ""), "0");
  TComponenteTeste outro;
  outro.Configuracoes().LerIni(ini);
  EXPECT_EQ(outro.SSL().ArquivoCA, "/pdv/cfg/icp-brasil.pem");
  EXPECT_FALSE(outro.SSL().VerificarCertificadoServidor);

  // Assign has to push the copied values to the facade of the component that receives them,
  // otherwise the copy would go on verifying with its default.
  TComponenteTeste copia;
  copia.Configuracoes().Assign(dfe.Configuracoes());
  EXPECT_FALSE(copia.SSL().VerificarCertificadoServidor);
  // A key missing from the file keeps the verification on.
  TComponenteTeste novo;
  TMemIniFile vazio;
  novo.Configuracoes().LerIni(vazio);
  EXPECT_TRUE(novo.SSL().VerificarCertificadoServidor);
}

// ============================================================ schemas
class VexoDFeSchemas : public ::testing::Test {
protected:
  // The set has two versions of consStatServ, a file whose name merely contains that name, and one
  // with no version at all, so a search by loose match or one that requires a suffix would fail.
  void SetUp() override {
    for (const char* nome : {"consStatServ_v3.10.xsd", "consStatServ_v4.00.xsd", "leiauteConsStatServ_v4.00.xsd",
                             "nfe_v4.00.xsd", "tiposBasico.xsd"})
      fake::WriteBinaryFile(pasta.File(nome), "<xs:schema/>");
    dfe.Configuracoes().Arquivos().SetPathSchemas(pasta.Path());
  }
  // Declared before the component, so it is destroyed after it and the folder exists for the
  // component's whole life.
  fake::TempDir pasta;
  TComponenteTeste dfe;
};

TEST_F(VexoDFeSchemas, ArquivoDaVersaoOuDaMaisAltaAbaixoDela) {
  // For 3.50 the 4.00 file is too high and 3.10 is taken. For 3.00 even the lowest file, 3.10, is
  // above the request, so the result is version 0 and no file. tiposBasico also gives 0 but with a
  // file, so callers must test the file name, not the version, to know whether a schema was found.
  struct Caso {
    const char* Schema;
    double Pedida, Achada;
    const char* Arquivo;
  } casos[] = {
      {"consStatServ", 4.00, 4.00, "consStatServ_v4.00.xsd"},
      {"consStatServ", 3.50, 3.10, "consStatServ_v3.10.xsd"},
      {"CONSSTATSERV", 4.00, 4.00, "consStatServ_v4.00.xsd"},  // the exact name compares without case
      {"consStatServ", 3.00, 0, ""},
      {"tiposBasico", 0, 0, "tiposBasico.xsd"},
      {"consSitNFe", 4.00, 0, ""},
  };
  for (const Caso& c : casos) {
    double versao = c.Pedida;
    // The starting text makes sure a failed search clears the output instead of leaving the
    // caller's old value.
    std::string arquivo = "antes";
    dfe.AchaArquivoSchema(c.Schema, versao, arquivo);
    EXPECT_DOUBLE_EQ(versao, c.Achada) << c.Schema << " " << c.Pedida;
    EXPECT_EQ(arquivo, *c.Arquivo ? pasta.Path() + "/" + c.Arquivo : "") << c.Schema << " " << c.Pedida;
  }
}

// The schema decides the version of a service before the table does.
TEST_F(VexoDFeSchemas, VersaoDoServicoPeloSchema) {
  // With 4.00 gone, the highest schema not above the request is 3.10. The deletion comes after
  // SetPathSchemas and still counts, so the folder is listed later than the moment its path is
  // set.
  DeleteFile(pasta.File("consStatServ_v4.00.xsd"));
  DefinirTabela(dfe, "[NFCe_SP_H]\r\nNfeStatusServico_3.10=https://v310\r\nNfeStatusServico_4.00=https://v400\r\n");
  TEndereco e = Procurar(dfe, "NFCe", "SP", taHomologacao, "NfeStatusServico", 4.00);
  // The two results part here: the address is still the one for the requested 4.00, while Versao
  // carries the 3.10 found among the schemas.
  EXPECT_EQ(e.URL, "https://v400");
  EXPECT_DOUBLE_EQ(e.Versao, 3.10);
}

TEST_F(VexoDFeSchemas, PastaSemSchemas) {
  fake::TempDir vazia;
  dfe.Configuracoes().Arquivos().SetPathSchemas(vazia.Path());
  DefinirTabela(dfe, "[NFCe_SP_H]\r\nNfeStatusServico_4.00=https://v400\r\n");
  // An empty schema folder stops the lookup even though the table has the address. The message
  // shows the folder with a slash added at the end.
  EXPECT_EQ(Mensagem([&] { Procurar(dfe, "NFCe", "SP", taHomologacao, "NfeStatusServico", 4.00); }),
            "Nenhum arquivo de Schema encontrado na pasta: \r\n" + vazia.Path() + "/");
  // The list follows the folder setting.
  dfe.Configuracoes().Arquivos().SetPathSchemas(pasta.Path());
  EXPECT_DOUBLE_EQ(Procurar(dfe, "NFCe", "SP", taHomologacao, "NfeStatusServico", 4.00).Versao, 4.00);
}

TEST_F(VexoDFeSchemas, SchemasOficiaisDaNFe) {
  // The macro must expand to a string literal, since it is joined to the text beside it at compile
  // time. This test needs the shared schema folder to be present on disk.
  dfe.Configuracoes().Arquivos().SetPathSchemas(QUORSYS_SHARED_DIR "/schemas/nfe-4.00");
  double versao = 4.00;
  std::string arquivo;
  dfe.AchaArquivoSchema("procNFe", versao, arquivo);
  EXPECT_EQ(ExtractFileName(arquivo), "procNFe_v4.00.xsd");
  EXPECT_TRUE(FileExists(arquivo));
}

TEST(VexoDFeVersoes, TextoENumero) {
  TVexoDFe dfe;
  // The version is the text after "_v", with or without a file extension; a name without that mark
  // gives an empty text.
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("nfe_v4.00.xsd"), "4.00");
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("envEvento_v1.00"), "1.00");
  EXPECT_EQ(dfe.ExtrairVersaoNomeArquivoSchema("tiposBasico.xsd"), "");
  // The text always has two decimals, so 3.1 becomes "3.10" and matches the file names. Zero and
  // negative numbers mean no version and become empty.
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(4), "4.00");
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(3.1), "3.10");
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(0), "");
  EXPECT_EQ(dfe.VersaoSchemaDoubleToString(-1), "");
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("3.10"), 3.10);
  // Either a comma or a point is accepted as decimal separator, and text that is not a number
  // gives 0 rather than an exception.
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("4,00"), 4.00);
  EXPECT_DOUBLE_EQ(dfe.VersaoSchemaStringToDouble("v4"), 0);
}

// ============================================================ files
TEST(VexoDFeGravar, PastaDoNomeDoParametroOuDaConfiguracao) {
  fake::TempDir pasta;
  TVexoDFe dfe;
  // Neither docs nor sub exists yet; Gravar has to create the whole path.
  const std::string salvar = pasta.File("docs/sub");
  dfe.Configuracoes().Arquivos().SetPathSalvar(salvar);

  // A bare name goes to the configured folder. The XML declaration is put in front because the
  // content lacks one, and the accented letter must come out with its bytes unchanged.
  ASSERT_TRUE(dfe.Gravar("a.xml", "<a>ç</a>"));
  EXPECT_EQ(fake::ReadBinaryFile(salvar + "/a.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ç</a>");
  // The folder given as parameter wins over the configured one, and the "<->" marks are removed
  // from the content, leaving an empty element.
  ASSERT_TRUE(dfe.Gravar("b.xml", "<b><-><-></b>", pasta.Path()));
  EXPECT_EQ(fake::ReadBinaryFile(pasta.File("b.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><b></b>");
  // A name that already has a folder wins over the folder parameter, which here does not even
  // exist. The content has its own declaration, so no second one is added and its lower-case
  // encoding stays as written.
  ASSERT_TRUE(dfe.Gravar(pasta.File("c.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?><c/>", "/nao/usada", false));
  EXPECT_EQ(fake::ReadBinaryFile(pasta.File("c.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?><c/>");
  // An existing file is replaced.
  ASSERT_TRUE(dfe.Gravar("a.xml", "<a/>"));
  EXPECT_EQ(fake::ReadBinaryFile(salvar + "/a.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
}

TEST(VexoDFeGravar, FalhaPeloLog) {
  fake::TempDir pasta;
  TVexoDFe dfe;
  dfe.Configuracoes().Arquivos().SetPathSalvar(pasta.Path());
  // With no OnGerarLog assigned, the failure leaves Gravar as an exception.
  EXPECT_EQ(Mensagem([&] { dfe.Gravar("", "<a/>"); }), "Erro ao salvar.\r\nNome de arquivo não informado");

  std::vector<std::string> log;
  // Setting tratado tells the component that the error has been dealt with, so the next failure
  // returns false instead of raising.
  dfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
    log.push_back(linha);
    tratado = true;
  };
  // A plain file stands where the path needs a folder, so the folder cannot be created and saving
  // fails on any platform.
  fake::WriteBinaryFile(pasta.File("arquivo"), "");
  EXPECT_FALSE(dfe.Gravar(pasta.File("arquivo/x.xml"), "<a/>"));
  ASSERT_EQ(log.size(), 1u);
  // Searching backwards from position 0 tests for a prefix. Only the fixed start is compared,
  // since the cause that follows may vary.
  EXPECT_EQ(log[0].rfind("ERRO: Erro ao salvar.\r\n", 0), 0u) << log[0];
}

// ============================================================ log and errors
TEST(VexoDFeLog, GerarExceptionPassaPeloLog) {
  TVexoDFe dfe;
  std::vector<std::string> log;
  bool tratar = false;
  // The handler reads tratar by reference, so changing the variable later switches the same
  // handler from letting the exception through to suppressing it.
  dfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
    log.push_back(linha);
    tratado = tratar;
  };
  // The message of the cause is joined to the main one by a line break, and the same joined text
  // goes to both the log and the exception.
  const EVexoDFeException causa("causa");
  EXPECT_EQ(Mensagem([&] { dfe.GerarException("falhou", &causa); }), "falhou\r\ncausa");
  tratar = true;
  EXPECT_NO_THROW(dfe.GerarException("falhou de novo"));
  EXPECT_EQ(log, (std::vector<std::string>{"ERRO: falhou\r\ncausa", "ERRO: falhou de novo"}));

  // Starts as true so that the check sees FazerLog reset it: an unlogged line must not look
  // handled.
  bool tratado = true;
  dfe.FazerLog("", tratado);
  EXPECT_FALSE(tratado);
  EXPECT_EQ(log.size(), 2u);  // an empty line reaches no handler
}

// ============================================================ e-mail
TEST(VexoDFeEmail, SemComponenteDeEmail) {
  TVexoDFe dfe;
  EXPECT_EQ(Mensagem([&] { dfe.EnviarEmail("cliente@a.test", "NFC-e"); }), "Componente VexoMail não associado");
}

TEST(VexoDFeEmail, DocumentoPeloComponenteDeEmail) {
  fake::SmtpServer servidor;
  fake::TempDir pasta;
  // SetMAIL receives a pointer, so the mail component is declared before the fiscal one and
  // outlives it.
  TVexoMail mail;
  mail.Host = "127.0.0.1";
  mail.Port = std::to_string(servidor.Port());
  mail.From = "loja@quorsys.test";
  mail.TimeOut = 10000;
  TVexoDFe dfe;
  dfe.SetMAIL(&mail);

  const std::string anexo = pasta.File("danfe.pdf");
  fake::WriteBinaryFile(anexo, "%PDF-1.4");
  TStringList mensagem, copias, anexos, responder;
  mensagem.Add("<p>Segue a <b>NFC-e</b>.</p>");
  copias.Add("contador@b.test");
  anexos.Add(anexo);
  responder.Add("fiscal@quorsys.test");
  // The XML is attached from a stream under the name passed in the call, so it needs no file on
  // disk, unlike the PDF.
  std::istringstream xml("<nfeProc/>");
  dfe.EnviarEmail("cliente@a.test", "NFC-e 123", &mensagem, &copias, &anexos, &xml, "123-nfe.xml", &responder);

  auto mensagens = servidor.Messages();
  ASSERT_EQ(mensagens.size(), 1u);
  const std::string& dados = mensagens[0].Data;
  // Two recipients are the customer and the copy. The reply address appears in a header but
  // receives no message.
  EXPECT_EQ(mensagens[0].Recipients.size(), 2u);
  EXPECT_NE(dados.find("Subject: NFC-e 123"), std::string::npos);
  EXPECT_NE(dados.find("Reply-To: "), std::string::npos);
  EXPECT_NE(dados.find("fiscal@quorsys.test"), std::string::npos);
  EXPECT_NE(dados.find("123-nfe.xml"), std::string::npos);
  EXPECT_NE(dados.find("danfe.pdf"), std::string::npos);
  // The HTML body loses its tags and ends with a line break to form the plain text. Its 16 bytes
  // encode to 24 characters, short enough to stay on one line, so a direct search finds them.
  EXPECT_NE(dados.find(EncodeBase64("Segue a NFC-e.\r\n")), std::string::npos);  // the plain alternative
}
