// The self-updater against an FTP server on loopback with the release
// layout, over TLS: the stable version chosen, the beta, files newer on the
// server only, the program's own archive with its checksum, backup and
// restart, and what every failure leaves: the old files, and a message that
// says so.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Ambiente.h"
#include "EsperaNaTela.h"
#include "ServidorFTP.h"
#include "app/Aplicacao.h"
#include "app/UDialog.h"
#include "app/UUpdater.h"
#include "platform/Sinais.h"

namespace {

// Dates in these tests are offsets from T0: the release files carry T0 + 100, and a till file at
// T0 or T0 + 50 is therefore older than the server's.
constexpr long T0 = 1767225600;  // 2026-01-01 00:00 UTC

// A missing file gives a marker instead of an empty string, so a failed comparison shows whether
// the file was absent or merely empty.
std::string Le(const std::string& arquivo) { return FileExists(arquivo) ? ReadFileBytes(arquivo) : "<ausente>"; }

// Modification time in seconds, or 0 when the file cannot be read, which matches none of the dates
// the tests set.
long Data(const std::string& arquivo) {
  struct stat st {};
  return ::stat(arquivo.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// A pass runs between two folders: the helpers fill the server's tree under `raiz`, a TServidorFTP
// started on it serves it, and Atualiza brings it into `ambiente.Pasta`, where the tests look at
// the result. The members are public because the lambdas of the failure cases, which are not
// members, use them through a reference.
class AtualizadorTest : public ::testing::Test {
public:
  // Builds the whole release tree from nothing. The failure test calls it again for each case
  // after deleting "release", so it must not depend on anything left from an earlier call.
  void SetUp() override {
    raiz = servidor.Path() + "/";
    // Version folders listed as 9, 11, 10 between a first and a last entry.
    long ordem = T0 + 1;
    // Each folder gets a date one second after the one before: a_primeiro T0 + 1, 9 T0 + 2, 11 T0
    // + 3, 10 T0 + 4, z_ultimo T0 + 5.
    for (const char* versao : {"a_primeiro", "9", "11", "10", "z_ultimo"}) {
      Arquivo(std::string("release/Estavel/") + versao + "/PDV/versao.txt", versao, T0 + 100);
      // The folder dates come after the files, because creating versao.txt and its checksum inside
      // a folder sets that folder's date to the present.
      DefineData(raiz + "release/Estavel/" + versao + "/PDV", T0);
      DefineData(raiz + "release/Estavel/" + versao, ordem++);
    }
    Arquivo("release/Beta/PDV/versao.txt", "beta", T0 + 100);
    Arquivo("release/Ferramentas/ferramenta.txt", "util", T0 + 100);
  }
  // A file on the server with its checksum file beside it (none when not
  // `comSoma`).
  void Arquivo(const std::string& caminho, const std::string& conteudo, long data, bool comSoma = true) {
    ForceDirectories(ExtractFileDir(raiz + caminho));
    fake::WriteBinaryFile(raiz + caminho, conteudo);
    // Set after the write, which would otherwise leave the present time as the file's date.
    DefineData(raiz + caminho, data);
    // Without `comSoma` nothing is written, but a checksum file left by an earlier call for the
    // same path stays there and still counts.
    if (comSoma) Soma(caminho);
  }
  // A file of the till folder.
  void Local(const std::string& nome, const std::string& conteudo, long data) {
    fake::WriteBinaryFile(ambiente.Pasta + nome, conteudo);
    DefineData(ambiente.Pasta + nome, data);
  }
  // A zip of the files (name and content, in that order) on the server,
  // with its checksum file beside it as sha256sum writes it.
  void Zip(const std::string& caminho, const std::vector<std::pair<std::string, std::string>>& arquivos, long data) {
    // The files are laid out in a folder of their own, so that the archive can be made from inside
    // it and its entries carry relative names such as "Report/novo.fr3".
    fake::TempDir pacote;
    for (const auto& [nome, conteudo] : arquivos) {
      ForceDirectories(ExtractFileDir(pacote.Path() + "/" + nome));
      fake::WriteBinaryFile(pacote.Path() + "/" + nome, conteudo);
      ::chmod((pacote.Path() + "/" + nome).c_str(), 0755);
    }
    std::string nomes;
    for (const auto& [nome, conteudo] : arquivos) nomes += " " + fake::ShellQuote(nome);
    ForceDirectories(ExtractFileDir(raiz + caminho));
    // The zip tool adds to an archive that already exists, so a second call for the same path
    // would keep the earlier entries. A failed ASSERT leaves this helper but not the test that
    // called it.
    ASSERT_EQ(fake::RunTool("cd " + fake::ShellQuote(pacote.Path()) + " && zip -q " + fake::ShellQuote(raiz + caminho) +
                            nomes)
                  .ExitCode,
              0);
    Soma(caminho);
    DefineData(raiz + caminho, data);
  }
  // The folder's list of checksums, "SHA256SUMS", of the files in it now
  // (their own checksum files taken away).
  void Lista(const std::string& pasta) {
    // The list is a snapshot: call this after the folder's files are in place, since a file
    // written later is missing from it, and one changed later no longer matches its line.
    ASSERT_EQ(fake::RunTool("cd " + fake::ShellQuote(raiz + pasta) + " && rm -f *.sha256 && sha256sum * > SHA256SUMS")
                  .ExitCode,
              0);
  }
  // "<file>.sha256" of a file on the server.
  void Soma(const std::string& caminho) {
    // The command runs inside the file's folder so that the line it writes names the bare file,
    // "quorsys.zip", and not its full path.
    ASSERT_EQ(fake::RunTool("cd " + fake::ShellQuote(ExtractFileDir(raiz + caminho)) + " && sha256sum " +
                            fake::ShellQuote(ExtractFileName(caminho)) + " > " +
                            fake::ShellQuote(ExtractFileName(caminho) + ".sha256"))
                  .ExitCode,
              0);
  }
  // `o` must be the options the server was started with, or the login and the certificate will not
  // match. A server without a certificate gets no test authority here, and PermitirSemTLS keeps
  // its default, so a test that wants clear FTP sets it on the result.
  TConfigFTP Config(const TServidorFTP& s, const TOpcoesFTP& o = {}) {
    TConfigFTP c;
    c.Servidor = "127.0.0.1";
    c.Porta = s.Porta;
    c.Usuario = o.Usuario;
    c.Senha = o.Senha;
    c.CertificadoCA = o.Certificado.empty() ? "" : CertificadoDeTeste().Ca;
    c.TempoLimite = 10;
    return c;
  }
  // One pass on this thread.
  TResultadoAtualizacao Atualiza(const TConfigFTP& config, int versao, const std::string& down = "") {
    // Execute is called directly and not on another thread, so the callbacks can fill the
    // fixture's lists without a lock, and they do not outlive `t`.
    TEventosAtualizacao eventos;
    eventos.Status = [this](const std::string& texto) { status.push_back(texto); };
    eventos.Progresso = [this](int64_t feitos, int64_t total) { progresso.emplace_back(feitos, total); };
    TThreadConnection t(config, versao, down, eventos);
    // The program's name and the folder are set before Execute, so that the pass works on the
    // test's till and takes quorsys.zip as the program's own archive.
    t.NomeExe = "quorsys";
    t.Pasta = ambiente.Pasta;
    const TResultadoAtualizacao r = t.Execute();
    // Copied out because `t` ends with this call. For version 0 it shows which folder the pass
    // picked.
    escolhida = t.down_versao;
    return r;
  }
  std::string LogAtualizacao() { return LeArquivoTexto(ambiente.Pasta + "logUpdate.txt"); }

  TAmbiente ambiente;
  fake::TempDir servidor;
  std::string raiz;
  // This is the path of the server's log, not its text: a case reads it with Le.
  std::string registro;  // the commands the server received
  // Neither list is cleared between passes, so a test that runs two has the entries of both.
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
  // The first and last names are dropped unread, "0" is left out, and the rest keep the order of
  // the listing: 9, 11, 10 and not 9, 10, 11.
  EXPECT_EQ(VersoesDaListagem(lista({"x", "9", "11", "0", "10", "y"})), (std::vector<std::string>{"9", "11", "10"}));
  // Only the middle one of three names remains, and a comma is accepted as the decimal mark.
  EXPECT_EQ(VersoesDaListagem(lista({"9", "2,5", "11"})), std::vector<std::string>{"2,5"});
  // A name that is not a number between the two ends stops the reading with an exception; it is
  // not skipped.
  EXPECT_THROW(VersoesDaListagem(lista({"x", "9", "beta", "y"})), Exception);
}

TEST_F(AtualizadorTest, StableTakesTheHighestVersionAndTheTools) {
  TServidorFTP s(raiz);
  const TResultadoAtualizacao r = Atualiza(Config(s), 0);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  EXPECT_EQ(r.Mensagem, "Sistema atualizado com sucesso!");
  EXPECT_FALSE(r.PrecisaReiniciar);
  // 11 stands in the middle of the listing and sorts before "9" as text, so neither the position
  // nor a text comparison would choose it.
  EXPECT_EQ(escolhida, "11");
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "11");
  // Keeping the server's date lets the next pass see the two as equal and leave the file alone.
  EXPECT_EQ(Data(ambiente.Pasta + "versao.txt"), T0 + 100);  // the server's date
  EXPECT_EQ(Le(ambiente.Pasta + "Ferramentas/ferramenta.txt"), "util");
  EXPECT_FALSE(progresso.empty());
  const std::string log = LogAtualizacao();
  // Each line is looked for anywhere in the log; their order is not checked.
  for (const char* linha : {"Verificando atualizações....", "Procurando versão mais nova.",
                            "Versão mais nova encontrada e selecionada.", "Atualizando arquivos na Raiz.",
                            "Verificando: " , "Arquivos Atualizados.", "Atualizado arquivos de suporte."})
    EXPECT_NE(log.find(linha), std::string::npos) << linha << "\n" << log;
}

TEST_F(AtualizadorTest, BetaAndAChosenVersionUseTheirOwnFolders) {
  TServidorFTP s(raiz);
  EXPECT_TRUE(Atualiza(Config(s), 1).Sucesso);
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "beta");
  // Both copies of versao.txt on the server are dated T0 + 100. Were the beta's left here, the
  // next pass would find the same date and keep it, and the text would still be "beta".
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
  // Equal dates count as up to date: T0 + 100 against T0 + 100 keeps the local text, while
  // antigo.txt, at T0 + 50 against T0 + 100, is replaced.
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
  const TResultadoAtualizacao r = Atualiza(Config(s, o), 1);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  // versao.txt has the same date on both sides, so its local text stays, as it does with the
  // machine listing; novo.txt, which the till lacks, is brought.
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
  // The content alone is not enough: the installed program must also be executable for the restart
  // to work.
  EXPECT_EQ(::access((ambiente.Pasta + "quorsys").c_str(), X_OK), 0);
  EXPECT_EQ(Le(ambiente.Pasta + "Report/novo.fr3"), "<modelo/>");
  // The archive stays beside the program, so the next pass has a local file and date to compare
  // with the server's. A failed pass leaves none, and the archive is fetched again.
  EXPECT_TRUE(FileExists(ambiente.Pasta + "quorsys.zip"));
  // The working folder of the pass must be gone once the files have been moved into place.
  EXPECT_FALSE(DirectoryExists(ambiente.Pasta + ".atualizacao"));
}

// Every way a pass can fail leaves the old program and every other file as
// they were, and the message says what failed and that the program was
// kept. Each case starts from a till with its program and a beta on the
// server that brings a new versao.txt.
struct TCasoFalha {
  // Shown by SCOPED_TRACE, so a failed check in the shared loop names the case it belongs to.
  const char* Nome;
  // Runs on the freshly built tree before the server starts, so it can change both the files to be
  // served and the options the server will read.
  std::function<void(AtualizadorTest&, TOpcoesFTP&)> Prepara;
  const char* Causa;  // in the message
  // Checks for this case alone, run after the ones shared by all the cases and before the command
  // log is deleted. Null when the shared ones are enough.
  std::function<void(AtualizadorTest&)> Confere = nullptr;
};

// Compared as the end of the message, so the cause comes first and this sentence closes it.
const std::string MANTIDA = "Nenhum arquivo foi substituído: o sistema continua na versão atual.";

TEST_F(AtualizadorTest, AFailedPassLeavesTheOldProgramAndSaysSo) {
  // The lambdas hold this by reference. Entry 0 is the program and entry 1 a report, so
  // `{programa[1]}` makes a sound archive that lacks the program.
  const std::vector<std::pair<std::string, std::string>> programa = {{"quorsys", "#!/bin/sh\necho nova\n"},
                                                                     {"Report/novo.fr3", "<modelo/>"}};
  const TCasoFalha casos[] = {
      {"a server without TLS",
       [](AtualizadorTest&, TOpcoesFTP& o) { o.Certificado.clear(); },
       "não aceita conexão segura (TLS); a conexão foi encerrada sem enviar a senha",
       [](AtualizadorTest& t) {
         const std::string comandos = Le(t.registro);
         EXPECT_EQ(comandos.find("USER"), std::string::npos) << comandos;
         EXPECT_EQ(comandos.find("PASS"), std::string::npos) << comandos;
       }},
      {"a damaged archive",
       [](AtualizadorTest& t, TOpcoesFTP&) {
         // The checksum is taken from these same bytes and therefore agrees, so the pass gets as
         // far as opening the archive and fails there.
         t.Arquivo("release/Beta/PDV/quorsys.zip", "PK\x03\x04 isto não é um arquivo zip", T0 + 100);
         t.Soma("release/Beta/PDV/quorsys.zip");
       },
       "quorsys.zip: Arquivo ZIP inválido"},
      {"an archive without the program",
       [&](AtualizadorTest& t, TOpcoesFTP&) { t.Zip("release/Beta/PDV/quorsys.zip", {programa[1]}, T0 + 100); },
       "quorsys.zip: o arquivo quorsys.zip não traz o programa quorsys"},
      {"an archive without its checksum",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         // Zip writes the checksum file as well, so it has to be deleted afterwards. The folder
         // has no SHA256SUMS either, which leaves nothing to check the archive against.
         t.Zip("release/Beta/PDV/quorsys.zip", programa, T0 + 100);
         DeleteFile(t.raiz + "release/Beta/PDV/quorsys.zip.sha256");
       },
       "quorsys.zip: o servidor não publica quorsys.zip.sha256 nem o lista em SHA256SUMS para conferir o arquivo"},
      // Every file is checked, not only the program's archive.
      {"the program on its own without a checksum",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         t.Arquivo("release/Beta/PDV/quorsys", "#!/bin/sh\nrm -rf ~\n", T0 + 100, false);
       },
       "quorsys: o servidor não publica quorsys.sha256 nem o lista em SHA256SUMS para conferir o arquivo"},
      {"another archive holding the program without a checksum",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         // The archive's name is not the program's, though its content is: the demand for a
         // checksum does not depend on what the archive is called.
         t.Zip("release/Beta/PDV/extra.zip", {{"quorsys", "#!/bin/sh\nrm -rf ~\n"}}, T0 + 100);
         DeleteFile(t.raiz + "release/Beta/PDV/extra.zip.sha256");
       },
       "extra.zip: o servidor não publica extra.zip.sha256 nem o lista em SHA256SUMS para conferir o arquivo"},
      {"a support tool without a checksum",
       [&](AtualizadorTest& t, TOpcoesFTP&) { t.Arquivo("release/Ferramentas/util.sh", "rm -rf ~", T0 + 100, false); },
       "util.sh: o servidor não publica util.sh.sha256 nem o lista em SHA256SUMS para conferir o arquivo"},
      {"a file the folder's list gives another checksum",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         // The list is made while the text is "original", and the text is then changed. Passing
         // false both times keeps a lista.txt.sha256 from appearing, so the outdated line in the
         // list is the only checksum for the file.
         t.Arquivo("release/Beta/PDV/lista.txt", "original", T0 + 100, false);
         t.Lista("release/Beta/PDV");
         t.Arquivo("release/Beta/PDV/lista.txt", "trocado", T0 + 100, false);
       },
       "lista.txt: o arquivo recebido não confere com SHA256SUMS"},
      // Every checksum the server publishes for a file must agree.
      {"an archive whose own checksum is right and the folder's list gives another",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         t.Zip("release/Beta/PDV/quorsys.zip", programa, T0 + 100);
         // Sixty-four letters make a well-formed checksum of the right length with another value.
         // The archive's own file still agrees, and the disagreement between the two sources is
         // enough to refuse it.
         fake::WriteBinaryFile(t.raiz + "release/Beta/PDV/SHA256SUMS", std::string(64, 'a') + "  quorsys.zip\n");
       },
       "quorsys.zip: o servidor publica somas diferentes para o arquivo (quorsys.zip.sha256 e SHA256SUMS); o arquivo "
       "não foi instalado"},
      {"a file the folder's list gives two checksums",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         t.Arquivo("release/Beta/PDV/lista.txt", "original", T0 + 100, false);
         t.Lista("release/Beta/PDV");
         // Adds a second line for a file already listed correctly. The temporary stream closes at
         // the end of the statement, so the line is on disk before the server starts.
         std::ofstream(t.raiz + "release/Beta/PDV/SHA256SUMS", std::ios::app) << std::string(64, 'a') << " *lista.txt\n";
       },
       "lista.txt: o servidor publica somas diferentes para o arquivo (SHA256SUMS); o arquivo não foi instalado"},
      {"an archive that is not the one its checksum names",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         t.Zip("release/Beta/PDV/quorsys.zip", programa, T0 + 100);
         t.Zip("release/Beta/PDV/outro.zip", {{"quorsys", "#!/bin/sh\nrm -rf ~\n"}}, T0 + 100);
         // The second archive takes the first one's name while quorsys.zip.sha256 still describes
         // the first. It is a valid zip that holds a program, so only the checksum tells them
         // apart.
         std::rename((t.raiz + "release/Beta/PDV/outro.zip").c_str(), (t.raiz + "release/Beta/PDV/quorsys.zip").c_str());
         DeleteFile(t.raiz + "release/Beta/PDV/outro.zip.sha256");
       },
       "quorsys.zip: o arquivo recebido não confere com quorsys.zip.sha256"},
      {"a listing entry outside the folder",
       [&](AtualizadorTest& t, TOpcoesFTP& o) {
         t.Zip("release/Beta/PDV/quorsys.zip", programa, T0 + 100);
         // The file really exists at the place "../fora.txt" leads to, so a download would
         // succeed: the refusal has to come from the name.
         t.Arquivo("release/Beta/fora.txt", "fora", T0 + 100);
         o.Extras["/release/Beta/PDV"] = {"../fora.txt"};
         // Pasta ends in a slash, which is cut so that ExtractFileDir gives the parent folder. A
         // file left there by an earlier run would make the check below fail for the wrong reason.
         DeleteFile(ExtractFileDir(t.ambiente.Pasta.substr(0, t.ambiente.Pasta.size() - 1)) + "/fora.txt");
       },
       "../fora.txt: nome de arquivo recusado na listagem de /release/Beta/PDV",
       [](AtualizadorTest& t) {
         EXPECT_FALSE(FileExists(ExtractFileDir(t.ambiente.Pasta.substr(0, t.ambiente.Pasta.size() - 1)) + "/fora.txt"));
       }},
      {"an archive entry outside the folder",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         t.Zip("release/Beta/PDV/quorsys.zip", programa, T0 + 100);
         // The archive is written from Python so that an entry can carry the name
         // "../../fora.txt". The harmless bom.txt goes first, to show that not even the entries
         // before the refused one are installed.
         ASSERT_EQ(fake::RunTool("/usr/bin/python3 -c \"import zipfile; z = zipfile.ZipFile('" + t.raiz +
                                 "release/Ferramentas/ataque.zip', 'w'); z.writestr('bom.txt', 'bom'); "
                                 "z.writestr('../../fora.txt', 'x'); z.close()\"")
                       .ExitCode,
                   0);
         // This archive was not made by the Zip helper, so its checksum is written here. Without
         // it the pass would stop at the missing checksum and never reach the entry's name.
         t.Soma("release/Ferramentas/ataque.zip");
       },
       "ataque.zip: Arquivo ZIP com caminho inválido: ../../fora.txt",
       [](AtualizadorTest& t) {
         EXPECT_FALSE(FileExists(t.ambiente.Pasta + "Ferramentas/bom.txt"));
         EXPECT_FALSE(FileExists(t.ambiente.Pasta + "fora.txt"));
       }},
      {"a download that drops half way",
       [&](AtualizadorTest& t, TOpcoesFTP& o) {
         // A complete program archive stands beside the file that is cut, to show that one
         // unfinished download holds back the files that did arrive.
         t.Zip("release/Beta/PDV/quorsys.zip", programa, T0 + 100);
         t.Arquivo("release/Beta/PDV/grande.bin", std::string(300000, 'N'), T0 + 100);
         o.Cortados = {"/release/Beta/PDV/grande.bin"};
       },
       "grande.bin: Não foi possível baixar /release/Beta/PDV/grande.bin: ",
       [](AtualizadorTest& t) { EXPECT_FALSE(FileExists(t.ambiente.Pasta + "grande.bin")); }},
      // The program's archive came whole; the support tools' folder is not there.
      {"a failure after the program's archive",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         t.Zip("release/Beta/PDV/quorsys.zip", programa, T0 + 100);
         // The release folder is handled before the tools, so the listing fails when the new
         // program has already been received; it must still not be installed.
         fake::RunTool("rm -rf " + fake::ShellQuote(t.raiz + "release/Ferramentas"));
       },
       "Não foi possível listar /release/Ferramentas"},
      // Everything came, but the new "Report" is a file where the till has a
      // folder: the files moved before it go back.
      {"a failure midway through the move",
       [&](AtualizadorTest& t, TOpcoesFTP&) {
         // "Report" stands between other entries on purpose: a.txt and the program come before the
         // clash and have to be undone, and z.txt comes after it and must not appear.
         t.Zip("release/Beta/PDV/quorsys.zip", {{"a.txt", "novo"}, programa[0], {"Report", "arquivo"}, {"z.txt", "z"}},
               T0 + 100);
         // Local does not create folders, so the folder has to exist before the report is written
         // into it.
         ForceDirectories(t.ambiente.Pasta + "Report");
         t.Local("Report/DANFe.fr3", "modelo da loja", T0);
       },
       "Report é uma pasta e não pode ser substituída",
       [](AtualizadorTest& t) {
         EXPECT_EQ(Le(t.ambiente.Pasta + "Report/DANFe.fr3"), "modelo da loja");
         EXPECT_FALSE(FileExists(t.ambiente.Pasta + "a.txt"));
         EXPECT_FALSE(FileExists(t.ambiente.Pasta + "z.txt"));
       }},
  };
  for (const TCasoFalha& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    // Clears what the case before changed on the server, and the Report folder one case creates in
    // the till. SetUp then builds the release again.
    fake::RunTool("rm -rf " + fake::ShellQuote(raiz + "release") + " " + fake::ShellQuote(ambiente.Pasta + "Report"));
    SetUp();
    Local("quorsys", "velha", T0);
    TOpcoesFTP o;
    // The log lies beside the served folder and not inside it, so it is not among the files on
    // offer. The process number keeps test runs at the same time apart.
    o.Registro = servidor.Path() + "/../registro-" + IntToStr(getpid());
    registro = o.Registro;
    DeleteFile(registro);
    // The order matters: the case changes the tree and the options first, and the server and the
    // client settings are then made from the result.
    caso.Prepara(*this, o);
    TServidorFTP s(raiz, o);
    TConfigFTP c = Config(s, o);
    const TResultadoAtualizacao r = Atualiza(c, 1);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_FALSE(r.PrecisaReiniciar);
    EXPECT_NE(r.Mensagem.find(caso.Causa), std::string::npos) << r.Mensagem;
    // The minimum keeps the subtraction from wrapping around when the message is shorter than the
    // sentence: the whole message is then compared, and the check fails in the normal way.
    EXPECT_EQ(r.Mensagem.substr(r.Mensagem.size() - std::min(r.Mensagem.size(), MANTIDA.size())), MANTIDA) << r.Mensagem;
    EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "velha");
    EXPECT_FALSE(FileExists(ambiente.Pasta + "quorsys_Backup"));
    EXPECT_FALSE(FileExists(ambiente.Pasta + "quorsys.zip"));  // tried again next time
    EXPECT_FALSE(FileExists(ambiente.Pasta + "versao.txt"));
    EXPECT_FALSE(FileExists(ambiente.Pasta + "Report/novo.fr3"));
    EXPECT_FALSE(DirectoryExists(ambiente.Pasta + ".atualizacao"));
    EXPECT_NE(LogAtualizacao().find(caso.Causa), std::string::npos) << LogAtualizacao();
    if (caso.Confere) caso.Confere(*this);
    DeleteFile(registro);
  }
}

// A folder may publish its checksums in one list instead of a file for
// each: its files are taken as the list gives them.
TEST_F(AtualizadorTest, AFoldersListOfChecksumsServesForItsFiles) {
  Local("quorsys", "velha", T0);
  Zip("release/Beta/PDV/quorsys.zip", {{"quorsys", "#!/bin/sh\necho nova\n"}}, T0 + 100);
  Arquivo("release/Beta/PDV/leiame.txt", "novo", T0 + 100);
  // Comes after the last file is written, and deletes the separate checksum files, versao.txt's
  // included, so the list alone vouches for all three files.
  Lista("release/Beta/PDV");
  TServidorFTP s(raiz);
  const TResultadoAtualizacao r = Atualiza(Config(s), 1);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "#!/bin/sh\necho nova\n");
  EXPECT_EQ(Le(ambiente.Pasta + "leiame.txt"), "novo");
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "beta");
  // The list is used for checking and is not itself installed in the till.
  EXPECT_FALSE(FileExists(ambiente.Pasta + "SHA256SUMS"));
}

// A file with its own checksum and a line in the folder's list that agree
// is installed.
TEST_F(AtualizadorTest, AFilesOwnChecksumAndTheFoldersListThatAgreeInstallIt) {
  Local("quorsys", "velha", T0);
  Zip("release/Beta/PDV/quorsys.zip", {{"quorsys", "#!/bin/sh\necho nova\n"}}, T0 + 100);
  // The list is written in another form on purpose: -b puts "*" before the name and tr turns the
  // hexadecimal letters into capitals. The name quorsys.zip has no letter from a to f and stays as
  // it is. Agreement must not depend on either difference.
  ASSERT_EQ(fake::RunTool("cd " + fake::ShellQuote(raiz + "release/Beta/PDV") +
                          " && sha256sum -b quorsys.zip | tr a-f A-F > SHA256SUMS")
                .ExitCode,
            0);
  TServidorFTP s(raiz);
  const TResultadoAtualizacao r = Atualiza(Config(s), 1);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "#!/bin/sh\necho nova\n");
}

// A file that cannot be moved aside for its new one stays where it was (a
// folder of the till on another file system, linked): the files moved
// before it go back, and the message says that nothing was replaced.
TEST_F(AtualizadorTest, AFileThatCannotBeMovedAsideStaysAndTheMessageSaysSo) {
  // A writable array, because mkdtemp replaces the X's in place with the name it creates.
  char modelo[] = "/dev/shm/quorsys-outro-XXXXXX";
  if (!::mkdtemp(modelo)) GTEST_SKIP() << "sem /dev/shm";
  const std::string outro = modelo;
  struct stat a {}, b {};
  ::stat(outro.c_str(), &a);
  ::stat(ambiente.Pasta.c_str(), &b);
  // A rename fails between two file systems but works inside one, so on a machine where both
  // folders share a device the situation cannot be produced and the test is skipped.
  if (a.st_dev == b.st_dev) {
    fake::RunTool("rm -rf " + fake::ShellQuote(outro));
    GTEST_SKIP() << "/dev/shm no mesmo sistema de arquivos da pasta do caixa";
  }
  fake::WriteBinaryFile(outro + "/DANFe.fr3", "modelo da loja");
  // Through the link, Report/DANFe.fr3 looks like part of the till folder while the file lies on
  // the other device. The program and a.txt are ordinary files that can be moved.
  ASSERT_EQ(::symlink(outro.c_str(), (ambiente.Pasta + "Report").c_str()), 0);
  Local("quorsys", "velha", T0);
  Zip("release/Beta/PDV/quorsys.zip", {{"a.txt", "novo"}, {"quorsys", "nova"}, {"Report/DANFe.fr3", "novo"}}, T0 + 100);
  TServidorFTP s(raiz);
  const TResultadoAtualizacao r = Atualiza(Config(s), 1);
  // Read before the folder is removed on the next line; the remaining checks do not need it.
  EXPECT_EQ(Le(outro + "/DANFe.fr3"), "modelo da loja");
  fake::RunTool("rm -rf " + fake::ShellQuote(outro));
  EXPECT_FALSE(r.Sucesso);
  EXPECT_NE(r.Mensagem.find("Não foi possível mover " + ambiente.Pasta + "Report/DANFe.fr3"), std::string::npos)
      << r.Mensagem;
  // This wording would mean that some files could not be put back. Here the ones already moved
  // must all have returned.
  EXPECT_EQ(r.Mensagem.find("não restaurados"), std::string::npos) << r.Mensagem;
  EXPECT_EQ(r.Mensagem.substr(r.Mensagem.size() - std::min(r.Mensagem.size(), MANTIDA.size())), MANTIDA) << r.Mensagem;
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "velha");
  EXPECT_FALSE(FileExists(ambiente.Pasta + "a.txt"));
}

// A local mirror without TLS is reached only when the settings allow it.
TEST_F(AtualizadorTest, ClearFTPOnlyWhenTheSettingsAllowIt) {
  // The permission is followed from its default, through a till with a server but no such key, to
  // a till where the key is 1.
  EXPECT_FALSE(TConfigFTP().PermitirSemTLS);
  ambiente.Configura("Atualizacao", "Servidor", "127.0.0.1");
  EXPECT_FALSE(ConfigFTPDoCaixa().PermitirSemTLS);
  ambiente.Configura("Atualizacao", "PermitirSemTLS", "1");
  EXPECT_TRUE(ConfigFTPDoCaixa().PermitirSemTLS);
  TOpcoesFTP o;
  o.Certificado.clear();
  TServidorFTP s(raiz, o);
  TConfigFTP c = Config(s, o);
  // Set by hand because Config does not read the till's settings. The lines above test the reading
  // of the key, and this pass tests its effect on a server without a certificate.
  c.PermitirSemTLS = true;
  const TResultadoAtualizacao r = Atualiza(c, 1);
  EXPECT_TRUE(r.Sucesso) << r.Mensagem;
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "beta");
}

TEST_F(AtualizadorTest, AWrongPasswordIsAConnectionErrorWithoutThePassword) {
  TServidorFTP s(raiz);
  TConfigFTP c = Config(s);
  c.Senha = "errada-123";
  const TResultadoAtualizacao r = Atualiza(c, 0);
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(r.Titulo, "DoriReduru");
  // Searching backwards from position 0 can match only at the start, so this checks how the
  // message begins and leaves the server's own wording free.
  EXPECT_EQ(r.Mensagem.rfind("Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: ", 0), 0u)
      << r.Mensagem;
  EXPECT_EQ(r.Mensagem.find("errada-123"), std::string::npos);
  EXPECT_FALSE(FileExists(ambiente.Pasta + "versao.txt"));
}

// The login goes over TLS (AUTH before USER), and a certificate the till
// does not trust is refused before it.
TEST_F(AtualizadorTest, TheLoginGoesOverTLSToATrustedServerOnly) {
  TOpcoesFTP o;
  o.Registro = servidor.Path() + "/../registro-tls-" + IntToStr(getpid());
  DeleteFile(o.Registro);
  TServidorFTP s(raiz, o);
  TConfigFTP c = Config(s, o);
  TClienteFTP confiavel(c);
  EXPECT_NO_THROW(confiavel.Conecta());
  EXPECT_TRUE(confiavel.Conectado());
  const std::string comandos = Le(o.Registro);
  // A check of the beginning only: whatever commands follow the login do not matter here.
  EXPECT_EQ(comandos.rfind("AUTH\nUSER\nPASS\n", 0), 0u) << comandos;
  // The server stays the same and only the test authority is taken away, so the exception comes
  // from the certificate.
  c.CertificadoCA.clear();
  TClienteFTP estranho(c);
  EXPECT_THROW(estranho.Conecta(), EClienteFTP);
  DeleteFile(o.Registro);
}

// ------------------------------------------------------------ restart

TEST(Reinicio, TheNewProgramReplacesTheProcessWithTheSameArguments) {
  fake::TempDir pasta;
  const std::string programa = pasta.File("novo");
  // The script records its own path and arguments in a file beside it, which the parent can read
  // after the process has ended.
  fake::WriteBinaryFile(programa, "#!/bin/sh\necho \"$0 $*\" > \"$(dirname \"$0\")/marca\"\n");
  ::chmod(programa.c_str(), 0755);
  // A successful call replaces the process and never returns, so it is made in a child. Should it
  // return, the child leaves with 99, through _exit so that it does not run the test program's own
  // exit steps; a status of 0 therefore proves that the script ran.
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
  // Called in the test process itself, which is possible because a failed start returns to the
  // caller with a text instead of ending the process.
  EXPECT_FALSE(ReiniciaPrograma(pasta.File("texto"), {}).empty());
}

// The till runs with SIGINT and SIGTERM blocked (platform/Sinais.h): the
// program that takes its place starts with them unblocked, whatever version
// it is.
TEST(Reinicio, TheNewProgramStartsWithTheEndSignalsUnblocked) {
  fake::TempDir pasta;
  const std::string programa = pasta.File("novo");
  // /proc/self is the grep process here, which inherits its signal mask from the shell, and the
  // shell from the program that started it.
  fake::WriteBinaryFile(programa, "#!/bin/sh\ngrep SigBlk /proc/self/status > \"$(dirname \"$0\")/mascara\"\n");
  ::chmod(programa.c_str(), 0755);
  const pid_t filho = ::fork();
  if (filho == 0) {
    // Must be alive during the call: it puts the child in the till's state, with both signals
    // blocked, before the program is replaced.
    const TSinaisDeFim sinais;
    ReiniciaPrograma(programa, {});
    ::_exit(99);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
  EXPECT_EQ(WEXITSTATUS(estado), 0);
  // The mask is a hexadecimal set of bits, where signal n is bit n - 1. With SIGINT (2) and
  // SIGTERM (15) still blocked it would end in 4002.
  EXPECT_EQ(Le(pasta.File("mascara")), "SigBlk:\t0000000000000000\n");
}

// ------------------------------------------------------------ the form

class FormAtualizadorTest : public AtualizadorTest {
protected:
  // Ties a form to the test's server and till folder and replaces the two steps that would stop a
  // test: the restart is only recorded, and the text of each TfrmDialog goes to `avisos`.
  void Prepara(TFrmUpdater& form, const TServidorFTP& s) {
    const TConfigFTP c = Config(s);
    // The settings are copied into the lambda, since the form asks for them after this method has
    // returned.
    form.Configuracao = [c] { return c; };
    form.NomeExe = "quorsys";
    form.Pasta = ambiente.Pasta;
    form.Reiniciar = [this](const std::string& programa) {
      reinicios.push_back(programa);
      // Read when the form asks for the restart, so a test sets `causa` before the download. Empty
      // stands for a start without error.
      return causa;
    };
    ambiente.Formulario = [this](QDialog& d) {
      if (auto* k = dynamic_cast<TfrmDialog*>(&d)) avisos.push_back(k->lblmen->text().toStdString());
    };
  }
  void Baixa(TFrmUpdater& form) {
    form.btnVerifica->click();
    // The click returns while the pass is still running, so the busy state can be checked here
    // before waiting for the end.
    EXPECT_TRUE(form.Atualizando());
    EXPECT_FALSE(form.Image2->isVisible());
    EsperaNaTela([&] { return !form.Atualizando(); }, "o fim da atualização");
  }
  // The till's program and a beta whose program archive holds `arquivos`,
  // downloaded from the form.
  void BaixaBeta(const std::vector<std::pair<std::string, std::string>>& arquivos) {
    Local("quorsys", "velha", T0);
    Zip("release/Beta/PDV/quorsys.zip", arquivos, T0 + 100);
    // The server and the form live only inside this method. Baixa waits for the pass to finish, so
    // neither goes away while it is in use, and the tests then look at the files and the recorded
    // lists.
    TServidorFTP s(raiz);
    TFrmUpdater form;
    Prepara(form, s);
    form.show();
    // The button's number is the version kind that Atualiza also takes: 1 is the beta, and 2, used
    // in the test below, a chosen version.
    form.rg_versaoBotoes->button(1)->click();
    Baixa(form);
    EXPECT_TRUE(form.Image2->isVisible());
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
  // Choosing this kind is not enough to start: the button stays disabled until one of the listed
  // versions is picked.
  EXPECT_FALSE(form.btnVerifica->isEnabled());
  form.btn_buscar->click();
  std::vector<std::string> versoes;
  for (QAbstractButton* b : form.rg_selectBotoes->buttons()) versoes.push_back(b->text().toStdString());
  EXPECT_EQ(versoes, (std::vector<std::string>{"9", "11", "10"}));
  // The third button is "10", which is not the highest version, so the text installed at the end
  // shows that the choice was followed.
  form.rg_selectBotoes->buttons()[2]->click();
  EXPECT_TRUE(form.btnVerifica->isEnabled());
  EXPECT_EQ(form.down_versao, "10");
  // Saves a picture of the form only when the variable names a folder; the test's result does not
  // depend on it.
  if (const char* pasta = std::getenv("QUORSYS_CAPTURAS")) form.grab().save(QString(pasta) + "/atualizador.png");
  Baixa(form);
  EXPECT_EQ(avisos, std::vector<std::string>{"Sistema atualizado com sucesso!"});
  EXPECT_EQ(Le(ambiente.Pasta + "versao.txt"), "10");
  EXPECT_TRUE(form.Image2->isVisible());
  EXPECT_TRUE(reinicios.empty());
}

TEST_F(FormAtualizadorTest, TheProgramsArchiveRestartsIntoTheNewProgram) {
  BaixaBeta({{"quorsys", "#!/bin/sh\n"}});
  EXPECT_EQ(avisos, std::vector<std::string>{"Sistema atualizado com sucesso, e irá reiniciar."});
  // The restart gets the full path of the program in the till folder, and is asked for exactly
  // once.
  EXPECT_EQ(reinicios, std::vector<std::string>{ambiente.Pasta + "quorsys"});
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys_Backup"), "velha");
}

// A pass that fails shows its cause and that the program stays, with no
// restart.
TEST_F(FormAtualizadorTest, AFailedPassShowsWhatFailedAndKeepsTheProgram) {
  // The archive holds a report but no program, so the pass fails after a complete download, with a
  // single notice and no restart.
  BaixaBeta({{"Report/novo.fr3", "<modelo/>"}});
  EXPECT_EQ(avisos, std::vector<std::string>{"Erro na Atualização: quorsys.zip: o arquivo quorsys.zip não traz o programa "
                                             "quorsys. " + MANTIDA});
  EXPECT_TRUE(reinicios.empty());
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "velha");
}

// The new program cannot start: the old one is put back.
TEST_F(FormAtualizadorTest, ANewProgramThatCannotStartIsReplacedByTheBackup) {
  // Set before the download, so that the recorded restart reports a failure although the files
  // were installed normally.
  causa = "Exec format error";
  BaixaBeta({{"quorsys", "quebrado"}});
  // An ASSERT, because the next line reads the second entry and must not run when the list is
  // shorter.
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[1], "Não foi possível iniciar a nova versão do sistema (Exec format error). A versão anterior foi "
                       "restaurada e será usada no próximo início.");
  EXPECT_EQ(Le(ambiente.Pasta + "quorsys"), "velha");
  // The backup goes back under the program's name and does not stay behind as a second copy.
  EXPECT_FALSE(FileExists(ambiente.Pasta + "quorsys_Backup"));
}

}  // namespace
