/*
 * Tests the settings tree of a fiscal component: its defaults, what each setter accepts, the INI
 * round trip, copying, the service parameters and the document folders. Some tests use a settings
 * object without an owner, where values are only stored. Those on the fixture give it an owner,
 * and then also read the owner's TLS facade to see what the setters pushed there. Preencher and
 * ExpectIguais form a pair that the INI and Assign tests share: the first moves settings away from
 * their defaults, the second compares them between two objects. A new setting belongs in both, or
 * its loss on the way goes unnoticed.
 */
#include "fiscal/dfe/VexoDFeConfiguracoes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/tests/CertificadosTeste.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/dfe/tests/TransporteTeste.h"
#include "testing/TestTools.h"

using namespace teste;

namespace {

// A fiscal component as the configuration sees it.
class TDonoTeste : public TVexoComponent, public IVexoDFeOwner {
public:
  // Hands out the owner's one facade by reference, so what a setter pushes can be read back
  // through Dono.SSL().
  TDFeSSL& SSL() override { return FSSL; }
  // The folder tests rely on this name: it becomes the model folder when SepararPorModelo is on.
  std::string GetNomeModeloDFe() override { return "NFCe"; }

private:
  TDFeSSL FSSL;
};

// Dono is declared before Conf because Conf is built with its address; members are destroyed in
// reverse order, so the owner also outlives the settings.
class ConfigFixture : public ::testing::Test {
protected:
  // Runs after the members are built but before the test body, so the scripted transport is
  // registered by the time a test selects an HTTP kind.
  void SetUp() override { RegistrarTransporteTeste(); }
  TDonoTeste Dono;
  TConfiguracoes Conf{&Dono};
  fake::TempDir Temp;
};

}  // namespace

// There is no owner here, so these are the plain values of the classes, with no folder filled in
// from the application path.
TEST(Configuracoes, Padroes) {
  TConfiguracoes c;
  EXPECT_EQ(c.Geral().Name, "GeralConf");
  EXPECT_EQ(c.WebServices().Name, "WebServicesConf");
  EXPECT_EQ(c.Certificados().Name, "CertificadosConf");
  EXPECT_EQ(c.Arquivos().Name, "ArquivosConf");
  EXPECT_EQ(c.RespTec().Name, "RespTecConf");
  EXPECT_EQ(c.SessaoIni, "");
  EXPECT_EQ(c.ChaveCryptINI, "");

  const TGeralConf& g = c.Geral();
  EXPECT_FALSE(g.IdentarXML);
  EXPECT_EQ(g.SSLLib(), libNone);
  EXPECT_EQ(g.SSLCryptLib(), cryNone);
  EXPECT_EQ(g.SSLHttpLib(), httpNone);
  EXPECT_EQ(g.SSLXmlSignLib(), xsNone);
  EXPECT_EQ(g.FormaEmissao, teNormal);
  // The code is the number the layout uses, not the enum's ordinal: 1 for normal emission, and 9
  // for offline in a later test.
  EXPECT_EQ(g.FormaEmissaoCodigo(), 1);
  EXPECT_TRUE(g.Salvar);
  EXPECT_TRUE(g.ExibirErroSchema);
  EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  EXPECT_TRUE(g.RetirarAcentos);
  EXPECT_TRUE(g.RetirarEspacos);
  EXPECT_TRUE(g.ValidarDigest);

  TWebServicesConf& w = c.WebServices();
  EXPECT_EQ(w.ResourceName, "VexoServicos");
  EXPECT_EQ(w.SSLType(), LT_all);
  EXPECT_EQ(w.TimeOut(), 5000);
  EXPECT_FALSE(w.TimeOutPorThread());
  EXPECT_EQ(w.TimeZoneConf.ModoDeteccao(), tzSistema);
  EXPECT_FALSE(w.Visualizar);
  EXPECT_EQ(w.UF(), "SP");
  EXPECT_EQ(w.UFCodigo(), 35);
  EXPECT_EQ(w.Ambiente, taHomologacao);
  EXPECT_EQ(w.AmbienteCodigo(), 2);
  // The joined text is empty only if all four parts are, so one comparison covers them.
  EXPECT_EQ(w.ProxyHost() + w.ProxyPort() + w.ProxyUser() + w.ProxyPass(), "");
  EXPECT_EQ(w.AguardarConsultaRet, 0u);
  EXPECT_EQ(w.Tentativas(), 5);
  EXPECT_EQ(w.IntervaloTentativas(), 1000u);
  EXPECT_FALSE(w.AjustaAguardaConsultaRet);
  EXPECT_FALSE(w.Salvar);
  EXPECT_EQ(w.Params().Count(), 0);
  EXPECT_EQ(w.QuebradeLinha, "|");

  const TCertificadosConf& ce = c.Certificados();
  EXPECT_EQ(ce.DadosPFX() + ce.Senha() + ce.NumeroSerie() + ce.ArquivoPFX() + ce.URLPFX(), "");
  EXPECT_TRUE(ce.VerificarValidade);

  TArquivosConf& a = c.Arquivos();
  EXPECT_EQ(a.PathSalvar(), "");  // filled only for a component
  EXPECT_TRUE(a.Salvar);
  EXPECT_FALSE(a.AdicionarLiteral || a.SepararPorCNPJ || a.SepararPorIE || a.SepararPorModelo || a.SepararPorAno ||
               a.SepararPorMes() || a.SepararPorDia());
  EXPECT_EQ(a.OrdenacaoPath.Count(), 0);
  EXPECT_EQ(a.DownloadDFe.PathDownload, "");
  EXPECT_FALSE(a.DownloadDFe.SepararPorNome);
  EXPECT_EQ(c.RespTec().IdCSRT, 0);
  EXPECT_EQ(c.RespTec().CSRT, "");
}

// With an owner the folders start beside the application, and the services file carries the
// default ResourceName plus ".ini".
TEST_F(ConfigFixture, PastasPadraoDoComponente) {
  EXPECT_EQ(Conf.Arquivos().PathSalvar(), ApplicationPath() + "Docs/");
  EXPECT_EQ(Conf.Arquivos().PathSchemas(), ApplicationPath() + "Schemas/");
  EXPECT_EQ(Conf.Arquivos().IniServicos(), ApplicationPath() + "VexoServicos.ini");
  // The setter trims the blanks around the path and adds the closing slash, which code joining
  // file names to it can count on.
  Conf.Arquivos().SetPathSalvar("  /dados/docs ");
  EXPECT_EQ(Conf.Arquivos().PathSalvar(), "/dados/docs/");
}

// A bare TVexoComponent is refused in the constructor. TDonoTeste is accepted although it is not a
// TVexoDFe, because it also implements IVexoDFeOwner.
TEST(Configuracoes, DonoDeveSerComponenteFiscal) {
  TVexoComponent outro;
  EXPECT_EQ(Mensagem([&] { TConfiguracoes c(&outro); }), "Owner de TConfiguracoes deve ser do tipo TVexoDFe");
}

// Unacceptable values are dropped without an exception, so a caller has to read the property back
// to know whether its value was taken.
TEST(Configuracoes, UFTentativasEFormato) {
  TConfiguracoes c;
  TWebServicesConf& w = c.WebServices();
  // SP is in force from the start; after both calls it must still be there, in upper case, so
  // neither the typed form "sp" nor the unknown "XX" may be stored.
  w.SetUF("sp");
  w.SetUF("XX");
  EXPECT_EQ(w.UF(), "SP");
  EXPECT_EQ(w.UFCodigo(), 35);
  w.SetUF("RS");
  EXPECT_EQ(w.UFCodigo(), 43);
  // Zero attempts leave 5 in place, and below an interval of 10 leaves 1000, while 3 and 2500 are
  // taken as given.
  w.SetTentativas(0);
  EXPECT_EQ(w.Tentativas(), 5);
  w.SetTentativas(3);
  EXPECT_EQ(w.Tentativas(), 3);
  w.SetIntervaloTentativas(10);
  EXPECT_EQ(w.IntervaloTentativas(), 1000u);
  w.SetIntervaloTentativas(2500);
  EXPECT_EQ(w.IntervaloTentativas(), 2500u);
  // A text without any marker is refused; %MSG% alone is enough.
  c.Geral().SetFormatoAlerta("sem marcador");
  EXPECT_EQ(c.Geral().FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  c.Geral().SetFormatoAlerta("%MSG%");
  EXPECT_EQ(c.Geral().FormatoAlerta(), "%MSG%");
  c.Geral().FormaEmissao = teOffLine;
  EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 9);
}

// The group and the three kinds are kept in step both ways: choosing a group sets the kinds, and
// changing one kind works the group out again. WinCrypt with WinHttp and LibXml2 is libWinCrypt;
// with WinINet instead it is libCustom, and putting WinHttp back restores libWinCrypt.
TEST_F(ConfigFixture, SSLLibEOsTresTipos) {
  TGeralConf& g = Conf.Geral();
  g.SetSSLLib(libWinCrypt);
  EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);
  EXPECT_EQ(g.SSLHttpLib(), httpWinHttp);
  EXPECT_EQ(g.SSLXmlSignLib(), xsLibXml2);
  EXPECT_EQ(Dono.SSL().SSLCryptLib(), cryWinCrypt);
  EXPECT_EQ(Dono.SSL().SSLHttpLib(), httpWinHttp);
  EXPECT_EQ(Dono.SSL().SSLXmlSignLib(), xsLibXml2);
  g.SetSSLHttpLib(httpWinINet);
  EXPECT_EQ(g.SSLLib(), libCustom);
  g.SetSSLHttpLib(httpWinHttp);
  EXPECT_EQ(g.SSLLib(), libWinCrypt);
  g.SetSSLLib(libOpenSSL);
  EXPECT_EQ(Dono.SSL().SSLCryptClass().ClassName(), "TDFeOpenSSL");
  // libCustom stands for no particular set of kinds, so choosing it keeps those that libOpenSSL
  // had put in place.
  g.SetSSLLib(libCustom);
  EXPECT_EQ(g.SSLLib(), libCustom);
  EXPECT_EQ(g.SSLCryptLib(), cryOpenSSL);

  // A kind the facade refuses leaves the configuration as it was.
  EXPECT_EQ(Mensagem([&] { g.SetSSLCryptLib(cryCapicom); }), "Suporte a libCapicom foi desativado nesta compilação");
  EXPECT_EQ(g.SSLCryptLib(), cryOpenSSL);
  // The same holds for a whole group: the exception must leave the earlier group, libCustom, in
  // place.
  EXPECT_THROW(g.SetSSLLib(libCapicom), EVexoDFeException);
  EXPECT_EQ(g.SSLLib(), libCustom);
}

// With no owner there is no facade to refuse a kind, so cryCapicom, rejected in the test above, is
// simply stored.
TEST(Configuracoes, SSLLibSemComponente) {
  TConfiguracoes c;
  c.Geral().SetSSLLib(libCapicomDelphiSoap);
  EXPECT_EQ(c.Geral().SSLCryptLib(), cryCapicom);
  EXPECT_EQ(c.Geral().SSLHttpLib(), httpIndy);
  EXPECT_EQ(c.Geral().SSLXmlSignLib(), xsMsXmlCapicom);
  EXPECT_EQ(c.Geral().SSLLib(), libCapicomDelphiSoap);
}

// Each setter both stores its value and passes it on to the owner's facade at once; no separate
// step applies the settings.
TEST_F(ConfigFixture, ValoresChegamAFacade) {
  TWebServicesConf& w = Conf.WebServices();
  w.SetProxyHost("proxy.loja");
  w.SetProxyPort("3128");
  w.SetProxyUser("caixa");
  w.SetProxyPass("segredo");
  w.SetSSLType(LT_TLSv1_2);
  w.SetTimeOut(800);
  w.SetTimeOutPorThread(true);
  TDFeSSL& ssl = Dono.SSL();
  EXPECT_EQ(ssl.ProxyHost + ssl.ProxyPort + ssl.ProxyUser + ssl.ProxyPass, "proxy.loja3128caixasegredo");
  EXPECT_EQ(ssl.SSLType, LT_TLSv1_2);
  EXPECT_EQ(ssl.TimeOut, 800);
  EXPECT_TRUE(ssl.TimeOutPorThread);

  TCertificadosConf& c = Conf.Certificados();
  // The order counts: the facade holds one certificate source, so the serial number, given last,
  // displaces the file path there.
  c.SetArquivoPFX("/tmp/loja.pfx");
  // Blanks are removed and letters put in upper case, so " 5a 3c " is kept and pushed as "5A3C".
  c.SetNumeroSerie(" 5a 3c ");
  EXPECT_EQ(c.NumeroSerie(), "5A3C");
  EXPECT_EQ(c.ArquivoPFX(), "/tmp/loja.pfx");  // the configuration keeps every source
  EXPECT_EQ(ssl.NumeroSerie(), "5A3C");
  EXPECT_EQ(ssl.ArquivoPFX(), "");  // the facade keeps one
  c.SetSenha("1234");
  EXPECT_EQ(ssl.Senha(), "1234");
  c.SetStorePath("/srv/certificados");
  EXPECT_EQ(ssl.StorePath, "/srv/certificados");
}

// A serial number given again in another form is pushed again: the facade,
// which had gone over to PFX bytes, takes it back.
TEST_F(ConfigFixture, NumeroSerieDadoDeNovoVoltaAFacade) {
  TCertificadosConf& c = Conf.Certificados();
  TDFeSSL& ssl = Dono.SSL();
  c.SetNumeroSerie("5A3C");
  // The bytes displace the serial number in the facade only; the configuration still holds "5A3C",
  // and the next call is compared with that.
  c.SetDadosPFX("bytes");
  EXPECT_EQ(ssl.NumeroSerie(), "");
  c.SetNumeroSerie("5A3C");  // the same text: nothing happens
  EXPECT_EQ(ssl.NumeroSerie(), "");
  // The comparison uses the text as given, before it is normalized: "5a 3c" differs from the
  // stored "5A3C" and is pushed, though the stored value ends up the same.
  c.SetNumeroSerie("5a 3c");
  EXPECT_EQ(c.NumeroSerie(), "5A3C");
  EXPECT_EQ(ssl.NumeroSerie(), "5A3C");
  EXPECT_EQ(ssl.DadosPFX(), "");
}

namespace {
// Every setting away from its default.
void Preencher(TConfiguracoes& c) {
  c.Geral().SetSSLLib(libWinCrypt);
  c.Geral().FormaEmissao = teOffLine;
  c.Geral().Salvar = false;
  c.Geral().ExibirErroSchema = false;
  c.Geral().SetFormatoAlerta("%ID% - %MSG%");
  c.Geral().RetirarAcentos = false;
  c.Geral().RetirarEspacos = false;
  c.Geral().IdentarXML = true;
  c.Geral().ValidarDigest = false;
  TWebServicesConf& w = c.WebServices();
  w.SetUF("RS");
  w.TimeZoneConf.SetModoDeteccao(tzManual);
  w.TimeZoneConf.SetTimeZoneStr("-04:00");
  w.SetProxyHost("proxy.loja");
  w.SetProxyPort("3128");
  w.SetProxyUser("caixa");
  w.SetProxyPass("senha do proxy");
  w.Ambiente = taProducao;
  w.Salvar = true;
  w.SetTimeOut(15000);
  w.SetTimeOutPorThread(true);
  w.Visualizar = true;
  w.AjustaAguardaConsultaRet = true;
  w.AguardarConsultaRet = 3000;
  w.SetIntervaloTentativas(4000);
  w.SetTentativas(9);
  w.SetSSLType(LT_TLSv1_2);
  w.QuebradeLinha = ";";
  TCertificadosConf& ce = c.Certificados();
  // All four certificate sources are filled so that the round trip covers each of them. The
  // configuration keeps them all, while the facade moves on with each call and ends with the
  // serial number.
  ce.SetURLPFX("https://certificados.loja/a1.pfx");
  ce.SetArquivoPFX("/srv/a1.pfx");
  // The length is explicit because the third byte is zero: built from the literal alone, the
  // string would stop after two bytes. The zero and the 0xFF also show that binary content
  // survives the INI file.
  ce.SetDadosPFX(std::string("\x30\x82\x00\xFFpfx", 7));
  ce.SetSenha("senha do certificado");
  ce.SetNumeroSerie("5A3C");
  ce.VerificarValidade = false;
  ce.SetStorePath("/srv/certificados");
  TArquivosConf& a = c.Arquivos();
  a.SetPathSalvar("/srv/docs");
  a.SetPathSchemas("/srv/schemas");
  a.SetIniServicos("/srv/servicos.ini");
  a.Salvar = false;
  a.AdicionarLiteral = true;
  a.SepararPorCNPJ = true;
  a.SepararPorIE = true;
  a.SepararPorModelo = true;
  a.SepararPorAno = true;
  // Setting the day also sets the month, so SepararPorMes leaves its default here too.
  a.SetSepararPorDia(true);
  a.DownloadDFe.PathDownload = "/srv/down";
  a.DownloadDFe.SepararPorNome = true;
  c.RespTec().IdCSRT = 7;
  c.RespTec().CSRT = "CSRT-123";
}

// Uses EXPECT rather than ASSERT, so one run reports every setting that differs. OrdenacaoPath is
// not compared; AssignCopiaTudo checks it on its own.
void ExpectIguais(TConfiguracoes& a, TConfiguracoes& b) {
  EXPECT_EQ(a.Geral().SSLLib(), b.Geral().SSLLib());
  EXPECT_EQ(a.Geral().SSLCryptLib(), b.Geral().SSLCryptLib());
  EXPECT_EQ(a.Geral().SSLHttpLib(), b.Geral().SSLHttpLib());
  EXPECT_EQ(a.Geral().SSLXmlSignLib(), b.Geral().SSLXmlSignLib());
  EXPECT_EQ(a.Geral().FormaEmissao, b.Geral().FormaEmissao);
  EXPECT_EQ(a.Geral().Salvar, b.Geral().Salvar);
  EXPECT_EQ(a.Geral().ExibirErroSchema, b.Geral().ExibirErroSchema);
  EXPECT_EQ(a.Geral().FormatoAlerta(), b.Geral().FormatoAlerta());
  EXPECT_EQ(a.Geral().RetirarAcentos, b.Geral().RetirarAcentos);
  EXPECT_EQ(a.Geral().RetirarEspacos, b.Geral().RetirarEspacos);
  EXPECT_EQ(a.Geral().IdentarXML, b.Geral().IdentarXML);
  EXPECT_EQ(a.Geral().ValidarDigest, b.Geral().ValidarDigest);
  TWebServicesConf &wa = a.WebServices(), &wb = b.WebServices();
  EXPECT_EQ(wa.UF(), wb.UF());
  EXPECT_EQ(wa.UFCodigo(), wb.UFCodigo());
  EXPECT_EQ(wa.TimeZoneConf.ModoDeteccao(), wb.TimeZoneConf.ModoDeteccao());
  EXPECT_EQ(wa.TimeZoneConf.TimeZoneStr(), wb.TimeZoneConf.TimeZoneStr());
  EXPECT_EQ(wa.ProxyHost(), wb.ProxyHost());
  EXPECT_EQ(wa.ProxyPort(), wb.ProxyPort());
  EXPECT_EQ(wa.ProxyUser(), wb.ProxyUser());
  EXPECT_EQ(wa.ProxyPass(), wb.ProxyPass());
  EXPECT_EQ(wa.Ambiente, wb.Ambiente);
  EXPECT_EQ(wa.Salvar, wb.Salvar);
  EXPECT_EQ(wa.TimeOut(), wb.TimeOut());
  EXPECT_EQ(wa.TimeOutPorThread(), wb.TimeOutPorThread());
  EXPECT_EQ(wa.Visualizar, wb.Visualizar);
  EXPECT_EQ(wa.AjustaAguardaConsultaRet, wb.AjustaAguardaConsultaRet);
  EXPECT_EQ(wa.AguardarConsultaRet, wb.AguardarConsultaRet);
  EXPECT_EQ(wa.IntervaloTentativas(), wb.IntervaloTentativas());
  EXPECT_EQ(wa.Tentativas(), wb.Tentativas());
  EXPECT_EQ(wa.SSLType(), wb.SSLType());
  EXPECT_EQ(wa.QuebradeLinha, wb.QuebradeLinha);
  TCertificadosConf &ca = a.Certificados(), &cb = b.Certificados();
  EXPECT_EQ(ca.URLPFX(), cb.URLPFX());
  EXPECT_EQ(ca.ArquivoPFX(), cb.ArquivoPFX());
  EXPECT_EQ(ca.DadosPFX(), cb.DadosPFX());
  EXPECT_EQ(ca.Senha(), cb.Senha());
  EXPECT_EQ(ca.NumeroSerie(), cb.NumeroSerie());
  EXPECT_EQ(ca.VerificarValidade, cb.VerificarValidade);
  EXPECT_EQ(ca.StorePath(), cb.StorePath());
  TArquivosConf &aa = a.Arquivos(), &ab = b.Arquivos();
  EXPECT_EQ(aa.PathSalvar(), ab.PathSalvar());
  EXPECT_EQ(aa.PathSchemas(), ab.PathSchemas());
  EXPECT_EQ(aa.IniServicos(), ab.IniServicos());
  EXPECT_EQ(aa.Salvar, ab.Salvar);
  EXPECT_EQ(aa.AdicionarLiteral, ab.AdicionarLiteral);
  EXPECT_EQ(aa.SepararPorCNPJ, ab.SepararPorCNPJ);
  EXPECT_EQ(aa.SepararPorIE, ab.SepararPorIE);
  EXPECT_EQ(aa.SepararPorModelo, ab.SepararPorModelo);
  EXPECT_EQ(aa.SepararPorAno, ab.SepararPorAno);
  EXPECT_EQ(aa.SepararPorMes(), ab.SepararPorMes());
  EXPECT_EQ(aa.SepararPorDia(), ab.SepararPorDia());
  EXPECT_EQ(aa.DownloadDFe.PathDownload, ab.DownloadDFe.PathDownload);
  EXPECT_EQ(aa.DownloadDFe.SepararPorNome, ab.DownloadDFe.SepararPorNome);
  EXPECT_EQ(a.RespTec().IdCSRT, b.RespTec().IdCSRT);
  EXPECT_EQ(a.RespTec().CSRT, b.RespTec().CSRT);
}
}  // namespace

TEST_F(ConfigFixture, IniIdaEVolta) {
  for (const std::string chave : {"chave-do-ini", ""}) {
    // A new reader for each round, so nothing read with the first key can satisfy the checks of
    // the second.
    TDonoTeste outroDono;
    TConfiguracoes lida(&outroDono);
    // Both sides need the same section name and the same key: part of the settings is stored under
    // the section, and the passwords are unscrambled with the key.
    Conf.SessaoIni = lida.SessaoIni = "NFe";
    Conf.ChaveCryptINI = lida.ChaveCryptINI = chave;
    Preencher(Conf);
    TMemIniFile ini;
    Conf.GravarIni(ini);
    lida.LerIni(ini);
    ExpectIguais(Conf, lida);
    // Reading an INI pushes the values to the facade as well, just as the setters do.
    EXPECT_EQ(outroDono.SSL().SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(outroDono.SSL().Senha(), "senha do certificado");

    // Both passwords from Preencher begin with "senha do", so a single search covers the proxy's
    // and the certificate's.
    TStringList linhas;
    ini.GetStrings(linhas);
    EXPECT_EQ(linhas.Text().find("senha do"), std::string::npos) << chave;  // scrambled, also with no key
  }
}

// With SessaoIni empty, the settings that belong to a component's own section are not written;
// only the shared DFe and Proxy sections are.
TEST_F(ConfigFixture, IniSemSessaoGravaSoAsChavesComuns) {
  Preencher(Conf);
  TMemIniFile ini;
  Conf.GravarIni(ini);
  TStringList secoes;
  ini.ReadSections(secoes);
  EXPECT_EQ(secoes.CommaText(), "DFe,Proxy");
  TConfiguracoes padrao;
  padrao.LerIni(ini);
  // Preencher chose teOffLine, but that setting lives in the component's section, so the reader
  // keeps its default. The state and the proxy password are shared and do arrive.
  EXPECT_EQ(padrao.Geral().FormaEmissao, teNormal);
  EXPECT_EQ(padrao.WebServices().UF(), "RS");
  EXPECT_EQ(padrao.WebServices().ProxyPass(), "senha do proxy");
  EXPECT_EQ(padrao.Arquivos().PathSalvar(), "");
}

// The scrambled texts of existing files: Base64 of each byte XORed with the
// key's byte (a byte equal to the key byte stays).
TEST(Configuracoes, SenhasEmbaralhadasDosArquivosExistentes) {
  // Builds the expected text apart from the code under test, which pins the stored format. The key
  // must not be empty, since the index is taken modulo its length. With "K3y", the 's' of
  // "segredo" (0x73) meets 'K' (0x4B) and gives 0x38; the fourth letter meets 'K' again.
  auto embaralhar = [](const std::string& texto, const std::string& chave) {
    std::string r = texto;
    for (size_t i = 0; i < r.size(); ++i) {
      char k = chave[i % chave.size()];
      // XOR with an equal byte would give zero, so such a byte is left alone. The same step then
      // undoes the scrambling for any text without zero bytes.
      if (r[i] != k) r[i] = static_cast<char>(r[i] ^ k);
    }
    return EncodeBase64(r);
  };
  TMemIniFile ini;
  ini.WriteString("DFe", "Senha", embaralhar("segredo", "K3y"));
  ini.WriteString("Proxy", "Servidor", "proxy.loja");
  ini.WriteString("Proxy", "Senha", embaralhar("do proxy", "K3y"));
  TConfiguracoes c;
  c.ChaveCryptINI = "K3y";
  c.LerIni(ini);
  EXPECT_EQ(c.Certificados().Senha(), "segredo");
  EXPECT_EQ(c.WebServices().ProxyPass(), "do proxy");
  // Without a key the proxy password is scrambled with the host, the
  // certificate password not at all.
  TMemIniFile gravado;
  // The passwords are already in memory as plain text, so clearing the key affects only how they
  // are written next.
  c.ChaveCryptINI.clear();
  c.GravarIni(gravado);
  EXPECT_EQ(gravado.ReadString("Proxy", "Senha", ""), embaralhar("do proxy", "proxy.loja"));
  EXPECT_EQ(gravado.ReadString("DFe", "Senha", ""), EncodeBase64("segredo"));
}

// The file exists beforehand with mode 0644 and a foreign section, to show that writing narrows
// the permissions and keeps what other programs stored there.
TEST_F(ConfigFixture, ArquivoIniComModo0600) {
  const std::string arquivo = Temp.File("nfe.ini");
  WriteFileBytes(arquivo, "[Outro]\r\nchave=valor\r\n", 0644);
  Conf.SessaoIni = "NFe";
  Preencher(Conf);
  Conf.GravarIni(arquivo);
  struct stat st {};
  ASSERT_EQ(stat(arquivo.c_str(), &st), 0);
  // Only the owner may read the file, because it holds passwords that are merely scrambled.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(ReadFileBytes(arquivo).find("[Outro]"), std::string::npos);
  TDonoTeste outroDono;
  TConfiguracoes lida(&outroDono);
  lida.SessaoIni = "NFe";
  lida.LerParams(arquivo);
  ExpectIguais(Conf, lida);
  EXPECT_EQ(Mensagem([&] { lida.LerParams(Temp.File("nao.ini")); }),
            "Arquivo de Parâmetro não encontrado: " + Temp.File("nao.ini"));
}

// Ordinals outside an enum, above or below it, are ignored on reading instead of being cast.
// SessaoIni must be set, or the values under "NFe" would not be looked at and the test would prove
// nothing about them.
TEST(Configuracoes, OrdinalForaDaFaixaMantemOAtual) {
  TMemIniFile ini;
  ini.WriteInteger("NFe", "FormaEmissao", 42);
  ini.WriteInteger("NFe", "SSLType", -1);
  ini.WriteInteger("DFe", "TimeZone.Modo", 9);
  TConfiguracoes c;
  c.SessaoIni = "NFe";
  c.LerIni(ini);
  EXPECT_EQ(c.Geral().FormaEmissao, teNormal);
  EXPECT_EQ(c.WebServices().SSLType(), LT_all);
  EXPECT_EQ(c.WebServices().TimeZoneConf.ModoDeteccao(), tzSistema);
}

TEST_F(ConfigFixture, AssignCopiaTudo) {
  Preencher(Conf);
  // Added by hand because Preencher leaves the folder order list alone; the copy must receive the
  // entry too.
  Conf.Arquivos().OrdenacaoPath.Add()->Item = opIE;
  TDonoTeste outroDono;
  TConfiguracoes copia(&outroDono);
  copia.Assign(Conf);
  ExpectIguais(Conf, copia);
  ASSERT_EQ(copia.Arquivos().OrdenacaoPath.Count(), 1);
  EXPECT_EQ(copia.Arquivos().OrdenacaoPath[0]->GetDisplayName(), "IE");
  // The facade keeps one source: the last one set (the address, with its
  // local copy).
  EXPECT_EQ(outroDono.SSL().URLPFX(), "https://certificados.loja/a1.pfx");
  EXPECT_EQ(outroDono.SSL().ArquivoPFX(), "/srv/a1.pfx");
  EXPECT_EQ(outroDono.SSL().NumeroSerie(), "");
}

// The file named by IniServicos wins over the built-in resource; the resource is used when the
// file is missing, and EResNotFound is raised when neither exists.
TEST(Configuracoes, LerParamsDoArquivoOuDoRecurso) {
  fake::TempDir temp;
  TConfiguracoes c;
  c.WebServices().ResourceName = "ServicosTeste";
  c.Arquivos().SetIniServicos(temp.File("ServicosTeste.ini"));
  EXPECT_THROW(c.WebServices().LerParams(), EResNotFound);
  EXPECT_EQ(Mensagem([&] { c.WebServices().LerParams(); }), "Resource ServicosTeste not found");
  c.WebServices().ResourceName = "VexoNFeServicos";  // the built-in table
  c.WebServices().LerParams();
  // Greater than zero means found, and not at the top: an absent line gives -1, and the table
  // opens with another section.
  EXPECT_GT(c.WebServices().Params().IndexOf("[NFCe_SP_H]"), 0);
  // ResourceName still points to the built-in table, so finding this address afterwards shows that
  // the file takes precedence.
  fake::WriteBinaryFile(temp.File("ServicosTeste.ini"), "[NFCe_SP_H]\nNfeStatusServico_4.00=https://arquivo\n");
  c.WebServices().LerParams();
  // Index 0 is the section header, so the key at index 1 also shows that the new lines replaced
  // the earlier ones.
  EXPECT_EQ(c.WebServices().Params()[1], "NfeStatusServico_4.00=https://arquivo");
}

// ============================================================ document folders
TEST_F(ConfigFixture, PastaPorData) {
  TArquivosConf& a = Conf.Arquivos();
  // A fixed date keeps the expected folder names independent of the day the tests run.
  const TDateTime maio = EncodeDate(2022, 5, 17);
  const std::string base = Temp.Path();
  a.SetSepararPorMes(true);
  EXPECT_EQ(a.GetPath(base, "", "", "", maio), base + "/202205");
  // GetPath creates the folder besides returning its name.
  EXPECT_TRUE(DirectoryExists(base + "/202205"));
  a.SepararPorAno = true;
  // With the year on its own, the month shrinks to two digits below it: 2022/05 instead of 202205.
  EXPECT_EQ(a.GetPath(base, "", "", "", maio), base + "/2022/05");
  a.SepararPorAno = false;
  a.SetSepararPorMes(false);
  a.SetSepararPorDia(true);  // also sets SepararPorMes
  EXPECT_TRUE(a.SepararPorMes());
  EXPECT_EQ(a.GetPath(base, "", "", "", maio), base + "/202205/17");
  // A day folder exists only below a month folder, so switching the month off switches the day off
  // too.
  a.SetSepararPorMes(false);
  EXPECT_FALSE(a.SepararPorDia());
}

TEST_F(ConfigFixture, PastaComLiteralModeloEIE) {
  TArquivosConf& a = Conf.Arquivos();
  a.AdicionarLiteral = true;
  a.SepararPorModelo = true;
  a.SepararPorIE = true;
  const std::string base = Temp.Path();
  EXPECT_EQ(a.GetPath(base, "Evento", "", "111.222.333.444"), base + "/111222333444/NFCe/Evento");
  // An empty registration number adds no folder. The literal is compared with the end of the
  // finished path, so "Evento" in the base does not stop it from being added after the model.
  EXPECT_EQ(a.GetPath(base + "/Evento", "Evento", "", ""), base + "/Evento/NFCe/Evento");
  // The last argument replaces the owner's model name, so the path ends in NFe and the literal
  // NFCe is still added.
  EXPECT_EQ(a.GetPath(base + "/NFCe", "NFCe", "", "", 0, "NFe"), base + "/NFCe/NFe/NFCe");
  // The order list is emptied along with the flags, so only the literal is left to shape the path.
  a.OrdenacaoPath.Clear();
  a.SepararPorModelo = a.SepararPorIE = false;
  EXPECT_EQ(a.GetPath(base + "/NFCe", "NFCe"), base + "/NFCe");  // already ends with the literal
  // rfind from position 0 is a "starts with" check. Neither the download nor the save folder was
  // set in this test, so the path falls under the application's folder.
  EXPECT_EQ(a.GetPathDownloadEvento(teCancelamento, "", "", "", 0).rfind(ApplicationPath(), 0), 0u);
}

TEST_F(ConfigFixture, PastaComCNPJDoCertificado) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  // The CNPJ is read from the certificate itself, so a cryptographic kind able to open the PFX has
  // to be chosen, and the password must be the one it was made with.
  Conf.Geral().SetSSLCryptLib(cryOpenSSL);
  Conf.Certificados().SetDadosPFX(cert.PFX("1"));
  Conf.Certificados().SetSenha("1");
  Conf.Arquivos().SepararPorCNPJ = true;
  // No CNPJ is passed, so the certificate's is used. Below, a CNPJ given by the caller takes its
  // place and loses its punctuation.
  EXPECT_EQ(Conf.Arquivos().GetPath(Temp.Path(), ""), Temp.Path() + "/11222333000181");
  Conf.Arquivos().OrdenacaoPath.Clear();
  EXPECT_EQ(Conf.Arquivos().GetPath(Temp.Path(), "", "45.997.418/0001-53"), Temp.Path() + "/45997418000153");
}

TEST_F(ConfigFixture, PastaDeDownload) {
  TArquivosConf& a = Conf.Arquivos();
  a.SetPathSalvar(Temp.Path());
  a.DownloadDFe.SepararPorNome = true;
  a.AdicionarLiteral = true;
  // Blanks and accented letters are dropped from the name, not replaced by plain ones: "Padaria
  // São José" becomes PadariaSoJos.
  EXPECT_EQ(a.GetPathDownload("Padaria São José", "", "", 0), Temp.Path() + "/PadariaSoJos/Down");
  // The download folder was empty, so the call took over the save folder and also left it stored
  // in the setting.
  EXPECT_EQ(a.DownloadDFe.PathDownload, Temp.Path() + "/");
  // An event download goes under Evento and then a folder for the event's type, in place of Down.
  EXPECT_EQ(a.GetPathDownloadEvento(teCancelamento, "Loja"), Temp.Path() + "/Loja/Evento/Cancelamento");
  EXPECT_TRUE(DirectoryExists(Temp.Path() + "/Loja/Evento/Cancelamento"));
}
