// The NF-e settings: model and code in step, the CSC and its id, the INI
// form, the copy, and the folders of documents, events and voidings.
#include "fiscal/nfe/VexoNFeConfiguracoes.h"

#include <gtest/gtest.h>

#include "testing/nfe/NFeComponenteTeste.h"

namespace {

// Checks the settings object that hangs from the NF-e component, using real components and no
// server. The model enum drives both the numeric code and the component's model name. What is set
// on one configuration must reach another through the INI file or through Assign. The folder
// getters join a base path with optional month and literal levels, and they also create the folder
// they return. The later tests start from a configured NFC-e environment, so model 65 is the one
// in force there.
TEST(ConfiguracoesNFe, PadroesDaRaiz) {
  TVexoNFe nfe;
  TConfiguracoesNFe& cfg = nfe.Configuracoes();
  EXPECT_EQ(cfg.SessaoIni, "NFe");
  EXPECT_EQ(cfg.WebServices().ResourceName, "VexoNFeServicos");
  EXPECT_EQ(cfg.Geral().ModeloDF(), moNFe);
  EXPECT_EQ(cfg.Geral().ModeloDFCodigo(), 55);
  EXPECT_EQ(cfg.Geral().VersaoDF(), ve400);
  EXPECT_EQ(cfg.Geral().VersaoQRCode, veqr200);
  EXPECT_TRUE(cfg.Geral().CamposFatObrigatorios);
  EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFe");
  cfg.Geral().SetModeloDF(moNFCe);
  EXPECT_EQ(cfg.Geral().ModeloDFCodigo(), 65);
  EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFCe");
}

TEST(ConfiguracoesNFe, IdCSCSeisDigitosECSCAparado) {
  TVexoNFe nfe;
  TGeralConfNFe& geral = nfe.Configuracoes().Geral();
  // The id keeps digits only, at most six, padded with zeros on the left. "12" becomes "000012",
  // "abc" has no digit and becomes "000000", and "1234567" loses its last digit, not its first.
  for (auto [informado, guardado] : {std::pair{"12", "000012"}, std::pair{"abc", "000000"},
                                     std::pair{"1234567", "123456"}, std::pair{" 7 ", "000007"}}) {
    geral.SetIdCSC(informado);
    EXPECT_EQ(geral.IdCSC(), guardado) << informado;
  }
  geral.SetCSC("  X  ");
  EXPECT_EQ(geral.CSC(), "X");
}

TEST(ConfiguracoesNFe, IniIdaEVoltaECopia) {
  nfeteste::TNFeConfigurada origem;
  TConfiguracoesNFe& cfg = origem.NFe.Configuracoes();
  // The values set from here on must differ from the defaults, or a field left out of the INI form
  // or of the copy would still pass.
  cfg.Geral().AtualizarXMLCancelado = true;
  cfg.Geral().VersaoQRCode = veqr100;
  cfg.Geral().ForcarGerarTagRejeicao938 = fgtSomenteProducao;
  cfg.Arquivos().SalvarApenasNFeProcessadas = true;
  cfg.Arquivos().EmissaoPathNFe = true;
  const std::string arquivo = origem.Pasta.File("nfe.ini");
  cfg.GravarIni(arquivo);

  TVexoNFe lida;
  lida.Configuracoes().LerIni(arquivo);
  TVexoNFe copia;
  copia.Configuracoes().Assign(cfg);
  // One set of checks serves both routes, so a new setting has to be handled by LerIni and
  // GravarIni as well as by Assign.
  for (TVexoNFe* destino : {&lida, &copia}) {
    TConfiguracoesNFe& c = destino->Configuracoes();
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(c.Geral().IdCSC(), nfeteste::CIdCSC);
    EXPECT_EQ(c.Geral().CSC(), nfeteste::CCSC);
    EXPECT_TRUE(c.Geral().AtualizarXMLCancelado);
    EXPECT_EQ(c.Geral().VersaoQRCode, veqr100);
    EXPECT_EQ(c.Geral().ForcarGerarTagRejeicao938, fgtSomenteProducao);
    EXPECT_TRUE(c.Arquivos().SalvarApenasNFeProcessadas);
    EXPECT_TRUE(c.Arquivos().EmissaoPathNFe);
    EXPECT_EQ(c.Arquivos().PathNFe, cfg.Arquivos().PathNFe);
    EXPECT_EQ(c.Arquivos().PathEvento, cfg.Arquivos().PathEvento);
  }
}

TEST(ConfiguracoesNFe, PastaDasNotasPorMes) {
  nfeteste::TNFeConfigurada ambiente;
  TArquivosConfNFe& arquivos = ambiente.NFe.Configuracoes().Arquivos();
  // Date 0 stands for today, so the month folder is the current one. The literal is not switched
  // on here, so model 65 adds no level of its own.
  const std::string pasta = arquivos.GetPathNFe(0, "", "", 65);
  EXPECT_EQ(pasta, arquivos.PathNFe + "/" + FormatDateTime("yyyymm", Now()));
  EXPECT_TRUE(DirectoryExists(pasta));
}

TEST(ConfiguracoesNFe, LiteralDoModeloEDoEvento) {
  nfeteste::TNFeConfigurada ambiente;
  TArquivosConfNFe& arquivos = ambiente.NFe.Configuracoes().Arquivos();
  // With the month level off, the expected paths no longer depend on the date passed in, and only
  // the literal follows the base folder.
  arquivos.SetSepararPorMes(false);
  arquivos.AdicionarLiteral = true;
  const TDateTime data = EncodeDate(2024, 5, 10);
  EXPECT_EQ(arquivos.GetPathNFe(data, "", "", 55), arquivos.PathNFe + "/NFe");
  EXPECT_EQ(arquivos.GetPathNFe(data, "", "", 0), arquivos.PathNFe + "/NFCe");  // the component's model
  // An event gets two levels, the fixed "Evento" and the name of its type. Voidings below get the
  // single level "Inu".
  EXPECT_EQ(arquivos.GetPathEvento(teCancelamento), arquivos.PathEvento + "/Evento/Cancelamento");
  EXPECT_TRUE(DirectoryExists(arquivos.PathEvento + "/Evento/Cancelamento"));
  EXPECT_EQ(arquivos.GetPathInu(), arquivos.PathInu + "/Inu");
}

}  // namespace
