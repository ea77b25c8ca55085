// Paths, files, logs, programs, libraries, INI as text or file, scrambling.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "fiscal/base/VexoUtil.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed afterwards.
class ArquivosTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string modelo = testing::TempDir() + "vexoarquivos_XXXXXX";
    ASSERT_NE(mkdtemp(modelo.data()), nullptr);
    Pasta = modelo + "/";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Pasta, ec);
  }
  static std::string Ler(const std::string& arquivo) { return ReadFileBytes(arquivo); }
  void Criar(const std::string& nome, const std::string& conteudo = "x") { WriteFileBytes(Pasta + nome, conteudo); }
  void DefinirData(const std::string& nome, int segundosAtras) {
    fs::last_write_time(Pasta + nome, fs::file_time_type::clock::now() - std::chrono::seconds(segundosAtras));
  }
  static std::vector<std::string> Lista(const TStringList& lista) { return lista.List(); }

  std::string Pasta;
};

// ------------------------------------------------------------ paths

TEST(VexoUtilCaminhos, PathWithDelimAddsOneSlashToTrimmedText) {
  struct Caso { std::string entrada, esperado; };
  for (const Caso& c : std::vector<Caso>{
           {"", ""}, {"   ", ""}, {"/tmp", "/tmp/"}, {" /tmp/ ", "/tmp/"}, {"dados", "dados/"}}) {
    EXPECT_EQ(PathWithDelim(c.entrada), c.esperado) << "[" << c.entrada << "]";
  }
}

TEST(VexoUtilCaminhos, PathWithoutDelimRemovesEveryTrailingDelimiter) {
  struct Caso { std::string entrada, esperado; };
  for (const Caso& c : std::vector<Caso>{{"/tmp//", "/tmp"},
                                         {"C:\\dados\\\\", "C:\\dados"},
                                         {" /a/\\/ ", "/a"},
                                         {"/tmp", "/tmp"},
                                         {"", ""}}) {
    EXPECT_EQ(PathWithoutDelim(c.entrada), c.esperado) << "[" << c.entrada << "]";
  }
}

TEST(VexoUtilCaminhos, ApplicationPathIsTheFolderOfThisProgram) {
  std::string pasta = ApplicationPath();
  ASSERT_FALSE(pasta.empty());
  EXPECT_EQ(pasta.front(), '/');
  EXPECT_EQ(pasta.back(), '/');
  EXPECT_TRUE(FileExists(pasta + "test_fiscal_base"));
}

// ------------------------------------------------------------ writing files

TEST_F(ArquivosTest, WriteToTXTAppendsBytesAndLineBreaks) {
  std::string arquivo = Pasta + "log.txt";
  WriteToTXT(arquivo, "abc");
  WriteToTXT(arquivo, "def");
  EXPECT_EQ(Ler(arquivo), "abc\r\ndef\r\n");
}

TEST_F(ArquivosTest, WriteToTXTWithoutAppendReplacesTheFile) {
  std::string arquivo = Pasta + "registro.txt";
  WriteToTXT(arquivo, "um conteúdo mais longo", false, false);
  WriteToTXT(arquivo, "curto", false, false);
  EXPECT_EQ(Ler(arquivo), "curto");
}

TEST_F(ArquivosTest, WriteToTXTWritesTheBytesWithoutConversion) {
  std::string arquivo = Pasta + "bytes.bin";
  std::string bytes("\xE1\x00\xFF\r\n", 5);
  WriteToFile(arquivo, bytes);
  EXPECT_EQ(Ler(arquivo), bytes);
}

TEST_F(ArquivosTest, EmptyDataNeverEmptiesAnExistingFile) {
  std::string arquivo = Pasta + "existente.txt";
  Criar("existente.txt", "guardado");
  WriteToTXT(arquivo, "", true, true);
  WriteToTXT(arquivo, "", false, false);
  WriteToFile(arquivo, "");
  EXPECT_EQ(Ler(arquivo), "guardado");
}

TEST_F(ArquivosTest, EmptyDataOnAMissingFileCreatesItWithTheLineBreakOnly) {
  WriteToTXT(Pasta + "novo.txt", "", true, true);
  EXPECT_EQ(Ler(Pasta + "novo.txt"), "\r\n");
  WriteToTXT(Pasta + "vazio.txt", "", true, false);
  EXPECT_EQ(Ler(Pasta + "vazio.txt"), "");
}

TEST_F(ArquivosTest, EmptyFileNameDoesNothing) {
  EXPECT_NO_THROW(WriteToTXT("", "abc"));
  EXPECT_NO_THROW(WriteToFile("", "abc"));
  EXPECT_NO_THROW(WriteLog("", "abc"));
}

TEST_F(ArquivosTest, ForceDirectoryCreatesTheMissingFolders) {
  std::string arquivo = Pasta + "a/b/c/arquivo.txt";
  WriteToTXT(arquivo, "x", true, false, true);
  EXPECT_EQ(Ler(arquivo), "x");
}

TEST_F(ArquivosTest, WritingIntoAMissingFolderRaisesTheFileCreationError) {
  EXPECT_THROW(WriteToTXT(Pasta + "nao/existe.txt", "x"), EFCreateError);
  EXPECT_THROW(WriteToFile(Pasta + "nao/existe.txt", "x"), EFCreateError);
  fs::create_directory(Pasta + "pasta");
  EXPECT_THROW(WriteToFile(Pasta + "pasta", "x"), EFCreateError);
}

TEST_F(ArquivosTest, WriteLogIntoAMissingFolderWritesAndRaisesNothing) {
  EXPECT_NO_THROW(WriteLog(Pasta + "sem_pasta/log.txt", "linha"));
  EXPECT_FALSE(DirectoryExists(Pasta + "sem_pasta"));
}

TEST_F(ArquivosTest, WriteLogAppendsLinesAndTranslatesWhenAsked) {
  std::string arquivo = Pasta + "tef.log";
  WriteLog(arquivo, "\x02" "A\x03", true);
  WriteLog(arquivo, "sem traduzir");
  EXPECT_EQ(Ler(arquivo), "[STX]A[ETX]\r\nsem traduzir\r\n");
}

// The log lines of several threads all arrive, each one whole.
TEST_F(ArquivosTest, WriteLogFromSeveralThreadsKeepsEveryLineWhole) {
  std::string arquivo = Pasta + "concorrente.log";
  constexpr int threads = 8, linhas = 200;
  std::vector<std::thread> escritores;
  for (int t = 0; t < threads; ++t)
    escritores.emplace_back([&, t] {
      for (int i = 0; i < linhas; ++i) WriteLog(arquivo, "thread " + std::to_string(t) + " linha " + std::to_string(i));
    });
  for (std::thread& escritor : escritores) escritor.join();

  TStringList lido;
  lido.SetText(Ler(arquivo));
  std::set<std::string> esperadas;
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < linhas; ++i) esperadas.insert("thread " + std::to_string(t) + " linha " + std::to_string(i));
  EXPECT_EQ(std::set<std::string>(lido.begin(), lido.end()), esperadas);
  EXPECT_EQ(lido.Count(), threads * linhas);
}

TEST_F(ArquivosTest, FlushFileToDiskSucceedsOnlyForAnExistingFile) {
  Criar("req.001", "000-000 = CRT");
  EXPECT_TRUE(FlushFileToDisk(Pasta + "req.001"));
  EXPECT_FALSE(FlushFileToDisk(Pasta + "ausente.001"));
}

// ------------------------------------------------------------ finding files

TEST_F(ArquivosTest, FilesExistsMatchesFilesAndFoldersButNeverDotEntries) {
  EXPECT_FALSE(FilesExists(Pasta + "*"));
  fs::create_directory(Pasta + "rcv");
  EXPECT_TRUE(FilesExists(Pasta + "*"));
  EXPECT_TRUE(FilesExists(Pasta + "rc?"));
  EXPECT_FALSE(FilesExists(Pasta + "*.xml"));
  Criar("NOTA.XML");
  EXPECT_TRUE(FilesExists(Pasta + "*.xml"));
  EXPECT_FALSE(FilesExists(Pasta + "outra/*.xml"));
}

// Only "*" and "?" are wildcards: the other characters of a mask, brackets
// and backslashes included, stand for themselves.
TEST_F(ArquivosTest, MasksHaveNoWildcardsBesidesStarAndQuestionMark) {
  Criar("nota[1].xml");
  Criar("nota1.xml");
  Criar("a\\b.txt");
  struct {
    const char* mascara;
    std::vector<std::string> esperado;
  } casos[] = {
      {"nota[1].xml", {"nota[1].xml"}},
      {"NOTA[1].XML", {"nota[1].xml"}},
      {"nota[12].xml", {}},
      {"*[1]*", {"nota[1].xml"}},
      {"nota?.xml", {"nota1.xml"}},
      {"a\\b.txt", {"a\\b.txt"}},
      {"a\\?.txt", {"a\\b.txt"}},
  };
  for (const auto& c : casos) {
    TStringList lista;
    FindFiles(Pasta + c.mascara, lista, false, fstFileName, fsdAscending);
    EXPECT_EQ(Lista(lista), c.esperado) << c.mascara;
    EXPECT_EQ(FilesExists(Pasta + c.mascara), !c.esperado.empty()) << c.mascara;
  }
}

TEST_F(ArquivosTest, FindFilesListsTheMatchesWithOrWithoutTheFolder) {
  Criar("b.tef");
  Criar("a.tef");
  Criar("c.xml");
  fs::create_directory(Pasta + "d.tef");
  TStringList lista;
  lista.Add("antigo");
  FindFiles(Pasta + "*.tef", lista, true, fstFileName, fsdAscending);
  EXPECT_EQ(Lista(lista), (std::vector<std::string>{Pasta + "a.tef", Pasta + "b.tef", Pasta + "d.tef"}));

  FindFiles(Pasta + "*.tef", lista, false, fstFileName, fsdDescending);
  EXPECT_EQ(Lista(lista), (std::vector<std::string>{"d.tef", "b.tef", "a.tef"}));

  FindFiles(Pasta + "*", lista, false, fstNone);
  std::set<std::string> todos(lista.begin(), lista.end());
  EXPECT_EQ(todos, (std::set<std::string>{"a.tef", "b.tef", "c.xml", "d.tef"}));
}

TEST_F(ArquivosTest, FindFilesByDateListsTheNewestFirstWhenDescending) {
  Criar("Vexo_TEF_1.tef");
  Criar("Vexo_TEF_2.tef");
  Criar("Vexo_TEF_3.tef");
  DefinirData("Vexo_TEF_1.tef", 100);
  DefinirData("Vexo_TEF_2.tef", 10);
  DefinirData("Vexo_TEF_3.tef", 1000);
  TStringList lista;
  FindFiles(Pasta + "Vexo_TEF_*.tef", lista, true, fstDateTime, fsdDescending);
  EXPECT_EQ(Lista(lista),
            (std::vector<std::string>{Pasta + "Vexo_TEF_2.tef", Pasta + "Vexo_TEF_1.tef", Pasta + "Vexo_TEF_3.tef"}));

  FindFiles(Pasta + "Vexo_TEF_*.tef", lista, false, fstDateTime, fsdAscending);
  EXPECT_EQ(Lista(lista), (std::vector<std::string>{"Vexo_TEF_3.tef", "Vexo_TEF_1.tef", "Vexo_TEF_2.tef"}));
}

// ------------------------------------------------------------ programs

TEST_F(ArquivosTest, RunCommandWithWaitReturnsAfterTheProgramEnded) {
  RunCommand(" touch ", " " + Pasta + "feito ", true);
  EXPECT_TRUE(FileExists(Pasta + "feito"));
}

TEST_F(ArquivosTest, RunCommandWithoutWaitReturnsWhileTheProgramRuns) {
  // The program waits for a file that only this test creates, after the call.
  std::string script = "while [ ! -e " + Pasta + "siga ]; do sleep 0.02; done; touch " + Pasta + "feito";
  RunCommand("sh", "-c '" + script + "'", false);
  EXPECT_FALSE(FileExists(Pasta + "feito"));
  Criar("siga");
  for (int i = 0; i < 1000 && !FileExists(Pasta + "feito"); ++i) Sleep(10);
  EXPECT_TRUE(FileExists(Pasta + "feito"));
}

// The command names one program: a folder with blanks in its name, or a
// character the shell would read, is part of its path.
TEST_F(ArquivosTest, RunCommandStartsTheProgramWhateverItsPathHolds) {
  for (const std::string pasta : {"Gerenciador Padrao/", "a;b/", "it's $HOME/"}) {
    fs::create_directories(Pasta + pasta);
    WriteFileBytes(Pasta + pasta + "gp", "#!/bin/sh\ntouch \"$1\"\n", 0755);
    for (bool esperar : {true, false}) {
      const std::string feito = Pasta + "feito" + (esperar ? "1" : "2");
      RunCommand(" " + Pasta + pasta + "gp ", " " + feito + " ", esperar);
      for (int i = 0; i < 1000 && !FileExists(feito); ++i) Sleep(10);
      EXPECT_TRUE(FileExists(feito)) << pasta << (esperar ? " waiting" : "");
      DeleteFile(feito);
    }
  }
}

TEST_F(ArquivosTest, RunCommandWithoutACommandRunsNothing) {
  RunCommand("  ", "touch " + Pasta + "feito", true);
  EXPECT_FALSE(FileExists(Pasta + "feito"));
}

TEST_F(ArquivosTest, GetFileVersionReadsTheVersionOfALibraryFileName) {
  Criar("libvendor.so.1.2.3");
  fs::create_symlink(Pasta + "libvendor.so.1.2.3", Pasta + "libvendor.so");
  struct Caso { std::string arquivo, esperado; };
  for (const Caso& c : std::vector<Caso>{{Pasta + "libvendor.so.1.2.3", "1.2.3"},
                                         {Pasta + "libvendor.so", "1.2.3"},
                                         {"/nao/existe/libssl.so.3", "3"},
                                         {"libsem.so", ""},
                                         {"libletra.so.1a", ""},
                                         {"libponto.so.1.", ""},
                                         {"programa.exe", ""},
                                         {"", ""}}) {
    EXPECT_EQ(GetFileVersion(c.arquivo), c.esperado) << c.arquivo;
  }
}

// ------------------------------------------------------------ libraries and system

// zlib: present on every Debian machine and not loaded by this program.
constexpr const char* CBiblioteca = QUORSYS_BIBLIOTECA_TESTE;

bool BibliotecaCarregada() {
  void* handle = dlopen(CBiblioteca, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(VexoUtilBibliotecas, FunctionDetectFindsTheFunctionAndCountsEveryLoad) {
  ASSERT_FALSE(BibliotecaCarregada()) << CBiblioteca << " must not be loaded before the test";
  void* funcao = nullptr;
  TLibHandle handle = nullptr;
  ASSERT_TRUE(FunctionDetect(CBiblioteca, "VersaoBibliotecaTeste", funcao, handle));
  ASSERT_NE(funcao, nullptr);
  EXPECT_NE(handle, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char* (*)()>(funcao)(), "1.0");
  void* outra = &funcao;
  EXPECT_FALSE(FunctionDetect(CBiblioteca, "FuncaoQueNaoExiste", outra));
  EXPECT_EQ(outra, nullptr);

  // Two loads, two releases: loaded until the last one.
  EXPECT_TRUE(UnLoadLibrary(CBiblioteca));
  EXPECT_TRUE(BibliotecaCarregada());
  EXPECT_TRUE(UnLoadLibrary(CBiblioteca));
  EXPECT_FALSE(BibliotecaCarregada());
  EXPECT_TRUE(UnLoadLibrary(CBiblioteca)) << "no longer loaded: nothing to do";
}

TEST(VexoUtilBibliotecas, MissingLibraryIsReportedByTheResultOnly) {
  void* funcao = &funcao;
  EXPECT_FALSE(FunctionDetect("libquorsys_inexistente.so", "Funcao", funcao));
  EXPECT_EQ(funcao, nullptr);
  EXPECT_TRUE(UnLoadLibrary("libquorsys_inexistente.so"));
  EXPECT_TRUE(UnLoadLibrary(""));
}

TEST(VexoUtilSistema, GetLastErrorAsHexaStrGivesEightUpperCaseDigits) {
  EXPECT_EQ(GetLastErrorAsHexaStr(5), "00000005");
  EXPECT_EQ(GetLastErrorAsHexaStr(0x1A2B), "00001A2B");
  EXPECT_EQ(GetLastErrorAsHexaStr(-1), "FFFFFFFF");
  errno = ENOENT;
  EXPECT_EQ(GetLastErrorAsHexaStr(), "00000002");
}

class TPortaSerial : public IVexoPropriedades {
public:
  bool SetPropriedade(const std::string& AProp, const std::string& AValue) override {
    if (AProp != "Baud") return false;
    Baud = StrToInt(AValue);
    return true;
  }
  int Baud = 9600;
};

TEST(VexoUtilSistema, RttiSetPropSetsOnlyAPropertyTheObjectHas) {
  TPortaSerial porta;
  RttiSetProp(&porta, "Baud", "115200");
  EXPECT_EQ(porta.Baud, 115200);
  RttiSetProp(&porta, "Paridade", "N");
  EXPECT_EQ(porta.Baud, 115200);
  EXPECT_NO_THROW(RttiSetProp(nullptr, "Baud", "1"));
}

TEST(VexoUtilSistema, TranslateUnprintableNamesTheControlBytes) {
  struct Caso { std::string bytes, esperado; };
  for (const Caso& c : std::vector<Caso>{
           {"\x02" "A\x03", "[STX]A[ETX]"},
           {std::string("\x00\x01\x05\x06\x08\x09\x0A\x0C\x0D", 9), "[NUL][SOH][ENQ][ACK][BS][TAB][LF][FF][CR]"},
           {"\x11\x15\x1B\x1C\x1D", "[WAK][NAK][ESC][FS][GS]"},
           {"\x04", "[4]"},
           {"\xC8", "[200]"},
           {"\x7F", "[127]"},
           {" ~", " ~"},
       }) {
    EXPECT_EQ(TranslateUnprintable(c.bytes), c.esperado);
  }
}

// ------------------------------------------------------------ INI as text or file

TEST_F(ArquivosTest, LerIniArquivoOuStringLoadsIniTextReplacingTheContent) {
  TMemIniFile ini;
  ini.WriteString("Antiga", "Chave", "some");
  LerIniArquivoOuString("[Certificado]\r\nSenha=ação\r\nBytes=\\x41\\x42C\r\nAnsi=Jos\\xE9\r\n", ini);
  EXPECT_EQ(ini.ReadString("Certificado", "Senha", ""), "ação");
  EXPECT_EQ(ini.ReadString("certificado", "bytes", ""), "ABC");
  EXPECT_EQ(ini.ReadString("Certificado", "Ansi", ""), "José");  // a byte of the Windows code page
  EXPECT_FALSE(ini.SectionExists("Antiga"));
}

TEST_F(ArquivosTest, LerIniArquivoOuStringLoadsAFile) {
  Criar("config.ini", "[Geral]\nPorta=8080\n");
  TMemIniFile ini;
  LerIniArquivoOuString(Pasta + "config.ini", ini);
  EXPECT_EQ(ini.ReadInteger("Geral", "Porta", 0), 8080);
}

TEST_F(ArquivosTest, LerIniArquivoOuStringRejectsWhatIsNeitherIniNorAnExistingFile) {
  TMemIniFile ini;
  struct Caso { std::string entrada, mensagem; };
  for (const Caso& c : std::vector<Caso>{
           {"", "String INI informada não é válida."},
           {"<xml>sem ini</xml>", "String INI informada não é válida."},
           {std::string(255, 'a'), "String INI informada não é válida."},
           {Pasta + "nao_existe.ini", "Arquivo: " + Pasta + "nao_existe.ini não encontrado."},
       }) {
    try {
      LerIniArquivoOuString(c.entrada, ini);
      ADD_FAILURE() << "no exception for [" << c.entrada << "]";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.mensagem);
    }
  }
}

TEST(VexoUtilIni, StringKindsAreToldApartByTheirCharacters) {
  struct Caso { std::string texto; bool ini, xml, arquivo; };
  for (const Caso& c : std::vector<Caso>{
           {"[a]\nb=c", true, false, false},
           {"=]x[", true, false, false},
           {"[a]", false, false, true},
           {"<a>b</a>", false, true, false},
           {"a > b", false, false, true},
           {"/tmp/config.ini", false, false, true},
           {"", false, false, false},
           {std::string(254, 'a'), false, false, true},
           {std::string(255, 'a'), false, false, false},
       }) {
    EXPECT_EQ(StringIsINI(c.texto), c.ini) << c.texto;
    EXPECT_EQ(StringIsXML(c.texto), c.xml) << c.texto;
    EXPECT_EQ(StringIsAFile(c.texto), c.arquivo) << c.texto;
  }
  // Characters, not bytes, are counted: 254 accented letters are 508 bytes.
  std::string acentos;
  for (int i = 0; i < 254; ++i) acentos += "é";
  EXPECT_TRUE(StringIsAFile(acentos));
  EXPECT_FALSE(StringIsAFile(acentos + "é"));
}

// ------------------------------------------------------------ scrambling

TEST(VexoUtilStrCrypt, TwiceWithTheSameKeyGivesTheTextBack) {
  for (const std::string& texto : {std::string("senha123"), std::string("ação!"), std::string("K"),
                                   std::string("\x01\xFF\x7F", 3)}) {
    AnsiString embaralhado = StrCrypt(texto, "chave");
    EXPECT_EQ(embaralhado.size(), texto.size());
    EXPECT_EQ(StrCrypt(embaralhado, "chave"), texto);
  }
  EXPECT_NE(StrCrypt("senha123", "chave"), "senha123");
}

TEST(VexoUtilStrCrypt, KeyBytesCycleAndEqualBytesStay) {
  EXPECT_EQ(StrCrypt("ab", "\x01"), "`c");
  EXPECT_EQ(StrCrypt("aaaa", "\x01\x02"), "`c`c");
  EXPECT_EQ(StrCrypt("AXA", "X"), std::string("\x19X\x19"));  // no zero byte from text
  EXPECT_EQ(StrCrypt("texto", ""), "texto");
  EXPECT_EQ(StrCrypt("", "chave"), "");
}

}  // namespace
