// The self-updater against an FTP server on loopback with the release
// layout: the stable version chosen, the beta, files newer on the server
// only, the program's own archive with its backup and restart, and what a
// dropped transfer or a bad archive leaves (the old files).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Ambiente.h"
#include "ServidorFTP.h"
#include "app/Aplicacao.h"
#include "app/UDialog.h"
#include "app/UUpdater.h"

namespace {

constexpr long T0 = 1767225600;  // 2026-01-01 00:00 UTC

std::string Le(const std::string& arquivo) { return FileExists(arquivo) ? ReadFileBytes(arquivo) : "<ausente>"; }

long Data(const std::string& arquivo) {
  struct stat st {};
  return ::stat(arquivo.c_str(), &st) == 0 ? st.st_mtime : 0;
}

class AtualizadorTest : public ::testing::Test {
protected:
  void SetUp() override {
    raiz = servidor.Path() + "/";
    // Version folders listed as 9, 11, 10 between a first and a last entry.
    long ordem = T0 + 1;
    for (const char* versao : {"a_primeiro", "9", "11", "10", "z_ultimo"}) {
      Arquivo(std::string("release/Estavel/") + versao + "/PDV/versao.txt", versao, T0 + 100);
      DefineData(raiz + "release/Estavel/" + versao + "/PDV", T0);
      DefineData(raiz + "release/Estavel/" + versao, ordem++);
    }
    Arquivo("release/Beta/PDV/versao.txt", "beta", T0 + 100);
    Arquivo("release/Ferramentas/ferramenta.txt", "util", T0 + 100);
  }
  void Arquivo(const std::string& caminho, const std::string& conteudo, long data) {
    ForceDirectories(ExtractFileDir(raiz + caminho));
    fake::WriteBinaryFile(raiz + caminho, conteudo);
    DefineData(raiz + caminho, data);
  }
  // A file of the till folder.
  void Local(const std::string& nome, const std::string& conteudo, long data) {
    fake::WriteBinaryFile(ambiente.Pasta + nome, conteudo);
    DefineData(ambiente.Pasta + nome, data);
  }
  // A zip of the files (name and content) on the server.
  void Zip(const std::string& caminho, const std::vector<std::pair<std::string, std::string>>& arquivos, long data) {
    fake::TempDir pacote;
    for (const auto& [nome, conteudo] : arquivos) {
      ForceDirectories(ExtractFileDir(pacote.Path() + "/" + nome));
      fake::WriteBinaryFile(pacote.Path() + "/" + nome, conteudo);
      ::chmod((pacote.Path() + "/" + nome).c_str(), 0755);
    }
    ForceDirectories(ExtractFileDir(raiz + caminho));
    ASSERT_EQ(fake::RunTool("cd " + fake::ShellQuote(pacote.Path()) + " && zip -q -r " +
                            fake::ShellQuote(raiz + caminho) + " .")
                  .ExitCode,
              0);
    DefineData(raiz + caminho, data);
  }
  TConfigFTP Config(const TServidorFTP& s, const TOpcoesFTP& o = {}) {
    TConfigFTP c;
    c.Servidor = "127.0.0.1";
    c.Porta = s.Porta;
    c.Usuario = o.Usuario;
    c.Senha = o.Senha;
    c.TempoLimite = 10;
    return c;
  }
  // One pass on this thread.
  TResultadoAtualizacao Atualiza(const TConfigFTP& config, int versao, const std::string& down = "") {
    TEventosAtualizacao eventos;
    eventos.Status = [this](const std::string& texto) { status.push_back(texto); };
    eventos.Progresso = [this](int64_t feitos, int64_t total) { progresso.emplace_back(feitos, total); };
    TThreadConnection t(config, versao, down, eventos);
    t.NomeExe = "quorsys";
    t.Pasta = ambiente.Pasta;
    const TResultadoAtualizacao r = t.Execute();
    escolhida = t.down_versao;
    return r;
  }
  std::string LogAtualizacao() { return LeArquivoTexto(ambiente.Pasta + "logUpdate.txt"); }

  TAmbiente ambiente;
  fake::TempDir servidor;
  std::string raiz;
  std::vector<std::string> status;
  std::vector<std::pair<int64_t, int64_t>> progresso;
  std::string escolhida;
};

TEST(Versoes, TheFirstAndLastEntriesAreNotReadAndEveryOtherMustBeANumber) {
  auto lista = [](std::vector<std::string> nomes) {
    std::vector<TEntradaFTP> entradas;
    for (const std::string& n : nomes) entradas.push_back(TEntradaFTP{n, true});
    return entradas;
  };
  EXPECT_EQ(VersoesDaListagem(lista({"x", "9", "11", "0", "10", "y"})), (std::vector<std::string>{"9", "11", "10"}));
  EXPECT_EQ(VersoesDaListagem(lista({"9", "2,5", "11"})), std::vector<std::string>{"2,5"});
  EXPECT_THROW(VersoesDaListagem(lista({"x", "9", "beta", "y"})), Exception);
}

TEST_F(AtualizadorTest, StableTakesTheHighestVersionAndTheTools) {
  TServidorFTP s(raiz);
  const TResultadoAtualizacao r = Atualiza(Config(s), 0);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  EXPECT_EQ(r.Mensagem, "Sistema atualizado com sucesso!");
  EXPECT_FALSE(r.PrecisaReiniciar);
  EXPECT_EQ(escolhida, "11");
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "11");
  EXPECT_EQ(Data(ambiente.Pasta + "versao.txt"), T0 + 100);  // the server's date
  EXPECT_EQ(Le(ambiente.Pasta + "Ferramentas/ferramenta.txt"), "util");
  EXPECT_FALSE(progresso.empty());
  const std::string log = LogAtualizacao();
  for (const char* linha : {"Verificando atualizações....", "Procurando versão mais nova.",
                            "Versão mais nova encontrada e selecionada.", "Atualizando arquivos na Raiz.",
                            "Verificando: " , "Arquivos Atualizados.", "Atualizado arquivos de suporte."})
    EXPECT_NE(log.find(linha), std::string::npos) << linha << "\n" << log;
}

TEST_F(AtualizadorTest, BetaAndAChosenVersionUseTheirOwnFolders) {
  TServidorFTP s(raiz);
  EXPECT_TRUE(Atualiza(Config(s), 1).Sucesso);
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "beta");
  DeleteFile(ambiente.Pasta + "versao.txt");
  EXPECT_TRUE(Atualiza(Config(s), 2, "10").Sucesso);
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "10");
}

TEST_F(AtualizadorTest, OnlyFilesNewerOnTheServerAreDownloaded) {
  Arquivo("release/Beta/PDV/antigo.txt", "servidor", T0 + 100);
  Local("versao.txt", "local", T0 + 100);    // the same date
  Local("antigo.txt", "local", T0 + 50);     // older here
  TServidorFTP s(raiz);
  EXPECT_TRUE(Atualiza(Config(s), 1).Sucesso);
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "local");
  EXPECT_EQ(Le(ambiente.Pasta + "antigo.txt"), "servidor");
}

// A server without the machine listing: names, then each file's date and size.
TEST_F(AtualizadorTest, AServerWithoutTheMachineListingStillServes) {
  TOpcoesFTP o;
  o.Mlsd = false;
  Local("versao.txt", "local", T0 + 100);
  Arquivo("release/Beta/PDV/novo.txt", "novo", T0 + 100);
  TServidorFTP s(raiz, o);
  EXPECT_TRUE(Atualiza(Config(s, o), 1).Sucesso);
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "local");
  EXPECT_EQ(Le(ambiente.Pasta + "novo.txt"), "novo");
}

TEST_F(AtualizadorTest, TheProgramsOwnArchiveKeepsTheOldOneAsBackupAndAsksForARestart) {
  Local("quorsys", "velha", T0);
  Zip("release/Beta/PDV/quorsys.zip", {{"quorsys", "#!/bin/sh\necho nova\n"}, {"Report/novo.fr3", "<modelo/>"}},
      T0 + 100);
  TServidorFTP s(raiz);
  const TResultadoAtualizacao r = Atualiza(Config(s), 1);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  EXPECT_TRUE(r.PrecisaReiniciar);
  EXPECT_EQ(r.Mensagem, "Sistema atualizado com sucesso, e irá reiniciar.");
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys_Backup"), "velha");
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "#!/bin/sh\necho nova\n");
  EXPECT_EQ(::access((ambiente.Pasta + "quorsys").c_str(), X_OK), 0);
  EXPECT_EQ(Le(ambiente.Pasta + "Report/novo.fr3"), "<modelo/>");
  EXPECT_TRUE(FileExists(ambiente.Pasta + "quorsys.zip"));
  EXPECT_FALSE(DirectoryExists(ambiente.Pasta + ".atualizacao"));
}

// A transfer that drops half way leaves the old file and no partial one;
// the pass goes on.
TEST_F(AtualizadorTest, AnInterruptedDownloadLeavesTheOldFile) {
  Arquivo("release/Beta/PDV/grande.bin", std::string(300000, 'N'), T0 + 100);
  Local("grande.bin", "antigo", T0);
  TOpcoesFTP o;
  o.Cortados = {"/release/Beta/PDV/grande.bin"};
  TServidorFTP s(raiz, o);
  const TResultadoAtualizacao r = Atualiza(Config(s, o), 1);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  EXPECT_EQ(Le(ambiente.Pasta + "grande.bin"), "antigo");
  EXPECT_FALSE(FileExists(ambiente.Pasta + "grande.bin.baixando"));
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "beta");
  EXPECT_NE(LogAtualizacao().find("Não foi possível baixar grande.bin | Motivo: "), std::string::npos)
      << LogAtualizacao();
}

// A damaged archive of the program, or one whose entries leave the folder,
// replaces nothing: the old program stays, with no backup and no restart.
TEST_F(AtualizadorTest, ABadArchiveLeavesTheOldProgram) {
  Local("quorsys", "velha", T0);
  Arquivo("release/Beta/PDV/quorsys.zip", "PK\x03\x04 isto não é um arquivo zip", T0 + 100);
  ForceDirectories(raiz + "release/Ferramentas");
  ASSERT_EQ(fake::RunTool("/usr/bin/python3 -c \"import zipfile; z = zipfile.ZipFile('" + raiz +
                          "release/Ferramentas/ataque.zip', 'w'); z.writestr('bom.txt', 'bom'); "
                          "z.writestr('../../fora.txt', 'x'); z.close()\"")
                .ExitCode,
            0);
  TServidorFTP s(raiz);
  const TResultadoAtualizacao r = Atualiza(Config(s), 1);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  EXPECT_FALSE(r.PrecisaReiniciar);
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "velha");
  EXPECT_FALSE(FileExists(ambiente.Pasta + "quorsys_Backup"));
  EXPECT_FALSE(FileExists(ambiente.Pasta + "quorsys.zip"));  // tried again next time
  EXPECT_FALSE(FileExists(ambiente.Pasta + "Ferramentas/bom.txt"));
  EXPECT_FALSE(FileExists(ambiente.Pasta + "fora.txt"));
  EXPECT_FALSE(FileExists(ExtractFileDir(ambiente.Pasta.substr(0, ambiente.Pasta.size() - 1)) + "/fora.txt"));
  const std::string log = LogAtualizacao();
  EXPECT_NE(log.find("Não foi possível baixar quorsys.zip | Motivo: Arquivo ZIP inválido"), std::string::npos) << log;
  EXPECT_NE(log.find("Não foi possível baixar ataque.zip | Motivo: Arquivo ZIP com caminho inválido: ../../fora.txt"),
            std::string::npos)
      << log;
}

TEST_F(AtualizadorTest, AWrongPasswordIsAConnectionErrorWithoutThePassword) {
  TServidorFTP s(raiz);
  TConfigFTP c = Config(s);
  c.Senha = "errada-123";
  const TResultadoAtualizacao r = Atualiza(c, 0);
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(r.Titulo, "DoriReduru");
  EXPECT_EQ(r.Mensagem.rfind("Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: ", 0), 0u)
      << r.Mensagem;
  EXPECT_EQ(r.Mensagem.find("errada-123"), std::string::npos);
  EXPECT_FALSE(FileExists(ambiente.Pasta + "versao.txt"));
}

// A server that requires TLS: the login goes over it (the account never in
// clear), and a certificate the till does not trust is refused. (The test
// server cannot take libcurl's encrypted data connections, so no transfer.)
TEST_F(AtualizadorTest, TheLoginGoesOverTLSWhenTheServerOffersIt) {
  const std::string pem = servidor.Path() + "/../servidor-" + IntToStr(getpid()) + ".pem";
  ASSERT_EQ(fake::RunTool("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                          "subjectAltName=IP:127.0.0.1 -keyout " + fake::ShellQuote(pem) + " -out " +
                          fake::ShellQuote(pem + ".crt") + " && cat " + fake::ShellQuote(pem + ".crt") + " >> " +
                          fake::ShellQuote(pem))
                .ExitCode,
            0);
  TOpcoesFTP o;
  o.Certificado = pem;
  TServidorFTP s(raiz, o);
  TConfigFTP c = Config(s, o);
  c.CertificadoCA = pem + ".crt";
  TClienteFTP confiavel(c);
  EXPECT_NO_THROW(confiavel.Conecta());
  EXPECT_TRUE(confiavel.Conectado());
  c.CertificadoCA.clear();
  TClienteFTP estranho(c);
  EXPECT_THROW(estranho.Conecta(), EClienteFTP);
  DeleteFile(pem);
  DeleteFile(pem + ".crt");
}

// ------------------------------------------------------------ restart

TEST(Reinicio, TheNewProgramReplacesTheProcessWithTheSameArguments) {
  fake::TempDir pasta;
  const std::string programa = pasta.File("novo");
  fake::WriteBinaryFile(programa, "#!/bin/sh\necho \"$0 $*\" > \"$(dirname \"$0\")/marca\"\n");
  ::chmod(programa.c_str(), 0755);
  const pid_t filho = ::fork();
  if (filho == 0) {
    ReiniciaPrograma(programa, {"-firebird"});
    ::_exit(99);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
  EXPECT_EQ(WEXITSTATUS(estado), 0);
  EXPECT_EQ(Le(pasta.File("marca")), programa + " -firebird\n");
  // Not a program: the call returns with the cause.
  fake::WriteBinaryFile(pasta.File("texto"), "nada");
  EXPECT_FALSE(ReiniciaPrograma(pasta.File("texto"), {}).empty());
}

// ------------------------------------------------------------ the form

bool Aguarda(const std::function<bool()>& condicao, int ms) {
  QElapsedTimer relogio;
  relogio.start();
  while (!condicao()) {
    if (relogio.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    usleep(10000);
  }
  return true;
}

class FormAtualizadorTest : public AtualizadorTest {
protected:
  void Prepara(TFrmUpdater& form, const TServidorFTP& s) {
    const TConfigFTP c = Config(s);
    form.Configuracao = [c] { return c; };
    form.NomeExe = "quorsys";
    form.Pasta = ambiente.Pasta;
    form.Reiniciar = [this](const std::string& programa) {
      reinicios.push_back(programa);
      return causa;
    };
    ambiente.Formulario = [this](QDialog& d) {
      if (auto* k = dynamic_cast<TfrmDialog*>(&d)) avisos.push_back(k->lblmen->text().toStdString());
    };
  }
  void Baixa(TFrmUpdater& form) {
    form.btnVerifica->click();
    EXPECT_TRUE(form.Atualizando());
    EXPECT_FALSE(form.Image2->isVisible());
    EXPECT_TRUE(Aguarda([&] { return !form.Atualizando(); }, 60000));
  }
  std::vector<std::string> reinicios, avisos;
  std::string causa;
};

TEST_F(FormAtualizadorTest, ChoosingAVersionListsThemInTheServersOrder) {
  TServidorFTP s(raiz);
  TFrmUpdater form;
  Prepara(form, s);
  form.show();
  form.rg_versaoBotoes->button(2)->click();
  EXPECT_TRUE(form.rg_select->isVisible());
  EXPECT_FALSE(form.btnVerifica->isEnabled());
  form.btn_buscar->click();
  std::vector<std::string> versoes;
  for (QAbstractButton* b : form.rg_selectBotoes->buttons()) versoes.push_back(b->text().toStdString());
  EXPECT_EQ(versoes, (std::vector<std::string>{"9", "11", "10"}));
  form.rg_selectBotoes->buttons()[2]->click();
  EXPECT_TRUE(form.btnVerifica->isEnabled());
  EXPECT_EQ(form.down_versao, "10");
  if (const char* pasta = std::getenv("QUORSYS_CAPTURAS")) form.grab().save(QString(pasta) + "/atualizador.png");
  Baixa(form);
  EXPECT_EQ(avisos, std::vector<std::string>{"Sistema atualizado com sucesso!"});
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "10");
  EXPECT_TRUE(form.Image2->isVisible());
  EXPECT_TRUE(reinicios.empty());
}

TEST_F(FormAtualizadorTest, TheProgramsArchiveRestartsIntoTheNewProgram) {
  Local("quorsys", "velha", T0);
  Zip("release/Beta/PDV/quorsys.zip", {{"quorsys", "#!/bin/sh\n"}}, T0 + 100);
  TServidorFTP s(raiz);
  TFrmUpdater form;
  Prepara(form, s);
  form.show();
  form.rg_versaoBotoes->button(1)->click();
  Baixa(form);
  EXPECT_EQ(avisos, std::vector<std::string>{"Sistema atualizado com sucesso, e irá reiniciar."});
  EXPECT_EQ(reinicios, std::vector<std::string>{ambiente.Pasta + "quorsys"});
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys_Backup"), "velha");
}

// The new program cannot start: the old one is put back.
TEST_F(FormAtualizadorTest, ANewProgramThatCannotStartIsReplacedByTheBackup) {
  Local("quorsys", "velha", T0);
  Zip("release/Beta/PDV/quorsys.zip", {{"quorsys", "quebrado"}}, T0 + 100);
  TServidorFTP s(raiz);
  TFrmUpdater form;
  Prepara(form, s);
  causa = "Exec format error";
  form.show();
  form.rg_versaoBotoes->button(1)->click();
  Baixa(form);
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[1], "Não foi possível iniciar a nova versão do sistema (Exec format error). A versão anterior foi "
                       "restaurada e será usada no próximo início.");
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "velha");
  EXPECT_FALSE(FileExists(ambiente.Pasta + "quorsys_Backup"));
}

}  // namespace
