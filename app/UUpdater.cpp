/*
 * Downloads newer files from an FTP server, checks them and installs them, behind a form that
 * starts the pass and shows its progress. The form builds a worker whose thread lists the remote
 * folders, downloads what is newer into a staging folder and compares each file with its published
 * SHA-256. Destinations are replaced only after the whole pass has succeeded; then the staged
 * files are moved in one by one, and a failed move rolls back those before it. The worker speaks
 * through callbacks that the form queues onto the interface thread, where the final one joins the
 * worker, shows the result and restarts the program if it was replaced.
 */
#include "app/UUpdater.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/UDialog.h"
#include "app/UThreadUpdate.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/DateUtils.h"
#include "platform/Sinais.h"

namespace fs = std::filesystem;

// ============================================================ archive and restart

namespace {

// The entry's path inside the folder, or empty when it would leave it.
std::string CaminhoSeguro(const std::string& nome) {
  // Normalising first folds the inner steps, so the first component alone decides: "bin/../lib/x"
  // becomes "lib/x" and passes, while "a/../../x" becomes "../x" and is refused.
  const fs::path p = fs::path(nome).lexically_normal();
  if (nome.empty() || p.is_absolute() || p.empty() || *p.begin() == "..") return "";
  return p.string();
}

// Copies one entry of the archive to `destino` in blocks of 64 KB, and raises on a failed open,
// read or write. A partly written file is left behind for the staging folder's removal.
void Grava(zip_t* zip, zip_uint64_t indice, const std::string& destino) {
  zip_file_t* entrada = zip_fopen_index(zip, indice, 0);
  if (!entrada) throw Exception(std::string("Erro ao abrir a entrada do arquivo ZIP: ") + zip_strerror(zip));
  // Closes the file on every way out, the exceptions included; the archive entry has no such owner
  // and is closed by hand before each throw.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> saida(std::fopen(destino.c_str(), "wb"), std::fclose);
  if (!saida) {
    zip_fclose(entrada);
    throw Exception("Não foi possível criar " + destino + ": " + SysErrorMessage(errno));
  }
  char buffer[65536];
  zip_int64_t n;
  // After a failed write the loop still reads to the end but writes no more, so a read error found
  // later is the one reported.
  bool gravou = true;
  while ((n = zip_fread(entrada, buffer, sizeof buffer)) > 0)
    gravou = gravou && std::fwrite(buffer, 1, static_cast<size_t>(n), saida.get()) == static_cast<size_t>(n);
  // The message belongs to the open entry, so it is copied before zip_fclose releases it.
  const std::string erro = n < 0 ? zip_file_strerror(entrada) : "";
  zip_fclose(entrada);
  if (n < 0) throw Exception("Erro ao descompactar " + destino + ": " + erro);
  // The flush brings out errors still held in the buffer, such as a full disk; the close done by
  // the smart pointer would drop them.
  if (!gravou || std::fflush(saida.get()) != 0) throw Exception("Não foi possível gravar " + destino);
}

}  // namespace

// Extracts every file of the archive into the staging folder and registers each with the
// installation under `pasta`. Nothing under `pasta` changes here: that waits for Conclui. Returns
// the pairs of archive name and staged path, so that the caller can look for a given entry.
std::vector<TArquivoZip> DescompactaZip(const std::string& arquivo, const std::string& pasta, TInstalacao& instalacao) {
  int codigo = 0;
  zip_t* zip = zip_open(arquivo.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo);
  if (!zip) {
    zip_error_t erro;
    zip_error_init_with_code(&erro, codigo);
    const std::string texto = zip_error_strerror(&erro);
    zip_error_fini(&erro);
    throw Exception("Arquivo ZIP inválido: " + texto);
  }
  // The archive is only read, so it is discarded rather than closed: zip_discard writes nothing
  // back and cannot fail.
  std::unique_ptr<zip_t, decltype(&zip_discard)> fecha(zip, zip_discard);
  std::vector<TArquivoZip> arquivos;
  const zip_int64_t total = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < total; ++i) {
    const char* nomeZip = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
    const std::string nome = CaminhoSeguro(nomeZip ? nomeZip : "");
    if (nome.empty()) throw Exception("Arquivo ZIP com caminho inválido: " + std::string(nomeZip ? nomeZip : ""));
    // The test looks at the raw name as well as the normalised one, since folders are marked in an
    // archive only by the final slash.
    if (nome.back() == '/' || std::string(nomeZip).back() == '/') continue;  // a folder: made with its files
    const std::string novo = instalacao.Temporario();
    Grava(zip, static_cast<zip_uint64_t>(i), novo);
    // The permissions of an archive made on Unix (programs stay programs).
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    // Unix keeps the file mode in the upper 16 bits: 0100755 shifted back and masked with 0777
    // gives 0755. A mode of zero says nothing about permissions, so the file then keeps those it
    // was created with.
    if (zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &sistema, &atributos) == 0 &&
        sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & 0777) != 0)
      ::chmod(novo.c_str(), (atributos >> 16) & 0777);
    arquivos.push_back({nome, novo});
  }
  // Registered only after every entry has been extracted, so an archive that fails halfway adds
  // none of its files to the installation.
  for (const TArquivoZip& a : arquivos) instalacao.Adiciona(a.Arquivo, (fs::path(pasta) / a.Nome).string());
  return arquivos;
}

// Accepts a name that can be joined to a local folder without leaving it: no separator of either
// style, no control character, not "." or "..". The cast to unsigned keeps accented UTF-8 letters,
// whose bytes are negative in a signed char, from counting as control characters.
bool NomeDeArquivoSimples(const std::string& nome) {
  if (nome.empty() || nome == "." || nome == "..") return false;
  return std::none_of(nome.begin(), nome.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

// ============================================================ installation

TInstalacao::TInstalacao(std::string preparo) : FPreparo(IncludeTrailingPathDelimiter(preparo)) {
  // Starts from an empty folder, since leftovers of an interrupted pass would share the numbered
  // names given out by Temporario.
  fs::remove_all(FPreparo);
  fs::create_directories(FPreparo);
}

// Uses the form of remove_all that reports through an error code, because an exception leaving a
// destructor would end the program.
TInstalacao::~TInstalacao() {
  std::error_code erro;
  fs::remove_all(FPreparo, erro);
}

// Gives a new numbered path, "1", "2" and so on, unique within this installation. The file itself
// is not created.
std::string TInstalacao::Temporario() { return FPreparo + IntToStr(++FSequencia); }

// Registers a staged file for its destination. For a destination given twice the last one wins:
// the earlier staged file is deleted and its record dropped, so Conclui never moves two files to
// the same place.
void TInstalacao::Adiciona(const std::string& novo, const std::string& destino) {
  for (auto a = FArquivos.begin(); a != FArquivos.end(); ++a)
    if (a->Destino == destino) {
      DeleteFile(a->Novo);
      FArquivos.erase(a);
      break;
    }
  FArquivos.push_back({novo, destino});
}

// Asks for the file replaced at `destino` to be kept as `copia`. Conclui finds the request by
// comparing strings, so `destino` must be spelled exactly as in Adiciona.
void TInstalacao::GuardaAnterior(const std::string& destino, const std::string& copia) {
  FCopias.emplace_back(destino, copia);
}

namespace {

// A rename replaces its target in one step but works only within one filesystem, so the staging
// folder has to share the filesystem of the destinations.
void Move(const std::string& de, const std::string& para) {
  std::error_code erro;
  fs::rename(de, para, erro);
  if (erro) throw Exception("Não foi possível mover " + de + " para " + para + ": " + erro.message());
}

}  // namespace

// Puts all registered files in place or, at the first failure, undoes what was done and raises.
// Each destination takes two moves: the present file goes to "antigos/", then the staged one takes
// its place. `feitos` records how far each got, which is what the rollback reads.
void TInstalacao::Conclui() {
  struct TFeito {
    std::string Destino, Anterior;  // Anterior: where the replaced file waits; empty when there was none
    bool Colocado = false;
  };
  std::vector<TFeito> feitos;
  const std::string antigos = FPreparo + "antigos/";
  fs::create_directories(antigos);
  try {
    for (const TArquivo& a : FArquivos) {
      std::error_code erro;
      if (fs::is_directory(a.Destino, erro)) throw Exception(a.Destino + " é uma pasta e não pode ser substituída");
      fs::create_directories(fs::path(a.Destino).parent_path(), erro);
      if (erro) throw Exception("Não foi possível criar a pasta de " + a.Destino + ": " + erro.message());
      // Recorded before the first move, so that a failure between the two moves still finds the
      // file put aside and brings it back.
      TFeito& f = feitos.emplace_back(TFeito{a.Destino, ""});
      // Looks at the link itself, not at its target, so a symbolic link that points nowhere is
      // also put aside.
      if (fs::exists(fs::symlink_status(a.Destino, erro))) {
        // Known as put aside only once it was: a move that failed left it in place.
        const std::string anterior = antigos + IntToStr(static_cast<int64_t>(feitos.size()));
        Move(a.Destino, anterior);
        f.Anterior = anterior;
        FIntacta = false;
      }
      Move(a.Novo, a.Destino);
      f.Colocado = true;
      FIntacta = false;
    }
  } catch (const std::exception& e) {
    std::string restauracao;
    // Undoes in reverse order, the latest file first. With three files and a failure in placing
    // the third, the third gets its old file back, then the second and the first lose the new file
    // and regain the old one. A step that fails is noted and the others are still tried.
    for (auto f = feitos.rbegin(); f != feitos.rend(); ++f) {
      try {
        if (f->Colocado) DeleteFile(f->Destino);
        if (!f->Anterior.empty()) Move(f->Anterior, f->Destino);
      } catch (const std::exception& falha) {
        restauracao += std::string(restauracao.empty() ? "" : "; ") + falha.what();
      }
    }
    // Intact again only when every restoration worked; Execute reads this to decide whether it may
    // say that nothing was replaced.
    FIntacta = restauracao.empty();
    throw Exception(e.what() + (restauracao.empty() ? "" : ". Arquivos anteriores não restaurados: " + restauracao));
  }
  // All in place: the replaced files go, but the copies asked for.
  for (const TFeito& f : feitos) {
    if (f.Anterior.empty()) continue;
    const auto copia = std::find_if(FCopias.begin(), FCopias.end(), [&](const auto& c) { return c.first == f.Destino; });
    // Errors from here on are ignored: the new files are already in place, and a leftover old file
    // does not undo the installation.
    std::error_code erro;
    if (copia == FCopias.end()) {
      fs::remove(f.Anterior, erro);
      continue;
    }
    // An earlier copy is removed first, so only the version just replaced is kept.
    fs::remove(copia->second, erro);
    fs::rename(f.Anterior, copia->second, erro);
  }
}

// Replaces this process with `programa`, under the same process id. It returns only when that
// fails, with the system's reason.
std::string ReiniciaPrograma(const std::string& programa, const std::vector<std::string>& args) {
  std::vector<std::string> texto = {programa};
  texto.insert(texto.end(), args.begin(), args.end());
  // Filled in a second loop because the pointers lead into the strings of `texto`: adding strings
  // after taking them could move the text. execv needs the closing null pointer.
  std::vector<char*> argv;
  for (std::string& a : texto) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The mask outlives execv: the program that takes this one's place starts
  // with the end signals as this one did, not blocked with no reader.
  const sigset_t fim = SinaisDeFim();
  sigset_t anterior;
  pthread_sigmask(SIG_UNBLOCK, &fim, &anterior);
  ::execv(programa.c_str(), argv.data());
  // Saved at once, before the calls that follow can change errno.
  const int erro = errno;
  // The start failed and this process goes on, so its end signals return to the mask they had.
  pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
  return SysErrorMessage(erro);
}

// Returns the names that read as numbers above zero, in the server's order and as text, since the
// name is also the folder's name. The first and last entries are not read: a listing of five gives
// at most three versions. Among the others, one name that is not a number stops the search with an
// exception.
std::vector<std::string> VersoesDaListagem(const std::vector<TEntradaFTP>& entradas) {
  std::vector<std::string> versoes;
  // Written as i + 1 < size, because size - 1 would wrap round to a huge number on an empty
  // listing.
  for (size_t i = 1; i + 1 < entradas.size(); ++i) {
    double numero = 0;
    if (!TryStrToFloat(entradas[i].Nome, numero, TFormatSettings::Brazilian()))
      throw Exception("'" + entradas[i].Nome + "' is not a valid floating point value");
    if (numero > 0) versoes.push_back(entradas[i].Nome);
  }
  return versoes;
}

// ============================================================ worker

namespace {

// Name of the running program, without folder or extension. The constructors read it before any
// installation, because once the running file is renamed the link follows it to the new name.
std::string NomeDoExecutavel() {
  char caminho[4096];
  // readlink adds no terminator, so the text is built from the length it returns; zero or less
  // gives the fixed name.
  const ssize_t n = ::readlink("/proc/self/exe", caminho, sizeof caminho - 1);
  return TThreadConnection::ExtractName(n > 0 ? std::string(caminho, static_cast<size_t>(n)) : "quorsys");
}

}  // namespace

TThreadConnection::TThreadConnection(TConfigFTP config, int versao, std::string down, TEventosAtualizacao eventos)
    : NomeExe(NomeDoExecutavel()),
      Pasta(Application::Folder()),
      down_versao(std::move(down)),
      FFtp(std::move(config)),
      FVersao(versao),
      FEventos(std::move(eventos)) {}

// Waits for the worker, because a std::thread destroyed while still joinable ends the program.
TThreadConnection::~TThreadConnection() { Terminate(); }

std::string TThreadConnection::ExtractName(const std::string& path) {
  const std::string nome = ExtractFileName(path);
  return ChangeFileExt(nome, "");
}

// Chooses the server's subfolder by exact program name; any other name takes the second one.
std::string TThreadConnection::Raiz() const { return NomeExe == "QuorManager" ? "/SERVER/" : "/PDV/"; }

// A log that cannot be written does not stop the pass.
void TThreadConnection::Log(const std::string& texto) {
  try {
    UThreadUpdate::Log(texto);
  } catch (const std::exception&) {
  }
}

void TThreadConnection::Status(const std::string& texto) {
  if (FEventos.Status) FEventos.Status(texto);
}

// Runs Execute on a new thread and passes its result to `fim`, which is called on that same
// thread. `fim` must therefore not call Terminate directly, or the thread would wait for itself.
// An earlier run has to be joined before another Start.
void TThreadConnection::Start(std::function<void(const TResultadoAtualizacao&)> fim) {
  vKill = false;
  FThread = std::thread([this, fim] {
    // On Linux this lowers the priority of the calling thread alone, so the interface keeps its
    // own.
    setpriority(PRIO_PROCESS, 0, 19);
    const TResultadoAtualizacao resultado = Execute();
    if (fim) fim(resultado);
  });
}

// Asks the worker to stop and waits for it. The flag is read between files and at each progress
// call of a download, so the wait can last until the next of these. A second call finds nothing to
// join and returns.
void TThreadConnection::Terminate() {
  vKill = true;
  if (FThread.joinable()) FThread.join();
}

bool TThreadConnection::ConectarAoServidorFTP(std::string& erro) {
  try {
    FFtp.Conecta();
    return true;
  } catch (const std::exception& e) {
    erro = e.what();
    return false;
  }
}

namespace {

constexpr const char* VERSAO_MANTIDA = "Nenhum arquivo foi substituído: o sistema continua na versão atual.";

std::string Junta(const std::vector<std::string>& partes) {
  std::string texto;
  for (const std::string& p : partes) texto += (texto.empty() ? "" : "; ") + p;
  return texto;
}

}  // namespace

// The whole pass, on the worker's thread: connect, stage the program's files and the support
// files, then install. Its failures come back as a result with a message rather than as an
// exception. Files that fail are gathered in FFalhas, so that one message can name them all.
TResultadoAtualizacao TThreadConnection::Execute() {
  TResultadoAtualizacao r;
  r.Titulo = "DoriReduru";
  PrecisaReiniciar = false;
  FFalhas.clear();
  Status("Verificando atualizações....");
  Log("Verificando atualizações....");
  std::string erro;
  if (!ConectarAoServidorFTP(erro)) {
    Log("Erro ao acessar o servidor de atualização: " + erro);
    r.Mensagem = "Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: " + erro + ".\r\n" + VERSAO_MANTIDA;
    return r;
  }
  // Declared outside the try so that the handler can still ask whether the files are intact; its
  // destruction at return empties the staging folder.
  std::unique_ptr<TInstalacao> instalacao;
  try {
    instalacao = std::make_unique<TInstalacao>(Pasta + ".atualizacao");
    FInstalacao = instalacao.get();
    // Only 0 searches for the newest version: 1 takes the Beta folder, and any other value uses
    // the version already in `down_versao`.
    if (FVersao == 0) {
      Log("Procurando versão mais nova.");
      Getversoes();
      Log("Versão mais nova encontrada e selecionada.");
    }
    Log("Atualizando arquivos na Raiz.");
    GetRaiz();
    Log("Atualizado arquivos na Raiz.");
    Log("Atualizando arquivos de suporte.");
    GetFerramentas();
    Log("Atualizado arquivos de suporte.");
    // GetFileFTP returns quietly when told to stop, so without this test a half-finished pass
    // would go on to install.
    if (vKill) throw Exception("Atualização interrompida");
    // One failed file is enough to install none, which keeps files of different versions from
    // being mixed.
    if (!FFalhas.empty()) throw Exception(Junta(FFalhas));
    FFtp.Desconecta();
    Status("Instalando os arquivos....");
    Log("Instalando os arquivos.");
    // Built from the same folder and name that GetRaiz gives to the extracted program, so the two
    // strings match in Conclui. The form puts this copy back if the new program does not start.
    instalacao->GuardaAnterior(Pasta + NomeExe, Pasta + NomeExe + "_Backup");
    instalacao->Conclui();
    Status("");
  } catch (const std::exception& e) {
    FFtp.Desconecta();
    // A failure before the installation object exists has touched nothing, so it counts as intact.
    const bool intacta = !instalacao || instalacao->Intacta();
    // `instalacao` dies with this call, and the member would be left pointing at it.
    FInstalacao = nullptr;
    PrecisaReiniciar = false;
    r.Mensagem = std::string("Erro na Atualização: ") + e.what() + (intacta ? std::string(". ") + VERSAO_MANTIDA : "");
    r.Titulo = "Dorireduru";
    Log(r.Mensagem);
    return r;
  }
  FInstalacao = nullptr;
  r.Sucesso = true;
  r.PrecisaReiniciar = PrecisaReiniciar;
  r.Mensagem = PrecisaReiniciar ? "Sistema atualizado com sucesso, e irá reiniciar." : "Sistema atualizado com sucesso!";
  Log(r.Mensagem);
  return r;
}

void TThreadConnection::Getversoes() {
  const std::vector<std::string> versoes = VersoesDaListagem(FFtp.Lista("/release/Estavel"));
  if (versoes.empty()) throw Exception("Nenhuma versão encontrada em /release/Estavel");
  TFormatSettings br = TFormatSettings::Brazilian();
  // Compared as numbers, since as text "9" would come after "10".
  down_versao = *std::max_element(versoes.begin(), versoes.end(), [&br](const std::string& a, const std::string& b) {
    return StrToFloat(a, br) < StrToFloat(b, br);
  });
}

void TThreadConnection::GetRaiz() {
  const std::string raiz = Raiz();
  // With `down_versao` "12" and the subfolder "/PDV/", this gives "/release/Estavel/12/PDV/"; for
  // Beta it gives "/release/Beta/PDV/", with no version in the path.
  const std::string pasta = FVersao == 1 ? "/release/Beta" + raiz : "/release/Estavel/" + down_versao + raiz;
  GetFileFTP(pasta, Pasta, true);
}

// Stages the support files, which are the same for every version. With `raiz` false, no archive
// here has to contain the program.
void TThreadConnection::GetFerramentas() {
  const std::string pasta = Pasta + "Ferramentas/";
  ForceDirectories(pasta);
  GetFileFTP("/release/Ferramentas", pasta, false);
}

namespace {

// A missing file gives 0, so any later date on the server makes it due for download.
std::time_t DataLocal(const std::string& arquivo) {
  struct stat st {};
  return ::stat(arquivo.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Gives the file the server's date, which the next pass compares with the server again. With no
// known date the file keeps its own.
void AcertaData(const std::string& arquivo, std::time_t data) {
  if (data <= 0) return;
  const struct timespec tempos[2] = {{data, 0}, {data, 0}};
  ::utimensat(AT_FDCWD, arquivo.c_str(), tempos, 0);
}

}  // namespace

// Downloads one file into the staging folder and returns its path once size and checksum agree. On
// any failure the partial file is deleted and the exception passed on, and the end of the transfer
// is announced in both cases.
std::string TThreadConnection::BaixaTemporario(const std::string& remoto, const TEntradaFTP& entrada,
                                               const TSomaPublicada& soma) {
  const std::string temporario = FInstalacao->Temporario();
  if (FEventos.InicioTransferencia) FEventos.InicioTransferencia(entrada.Nome, entrada.Tamanho);
  try {
    FFtp.Baixa(remoto, temporario, [this, &entrada](int64_t feitos) {
      if (FEventos.Progresso) FEventos.Progresso(feitos, entrada.Tamanho);
      // The progress call also carries the stop request: false once Terminate has been called.
      return !vKill.load();
    });
    // Zeroed so that a file that cannot be examined is reported as 0 bytes received.
    struct stat st {};
    if (::stat(temporario.c_str(), &st) != 0 || st.st_size != entrada.Tamanho)
      throw EClienteFTP("transferência incompleta (" + IntToStr(static_cast<int64_t>(st.st_size)) + " de " +
                        IntToStr(entrada.Tamanho) + " bytes)");
    // A SHA-256 in hexadecimal has 64 digits, so an empty or cut checksum is refused before the
    // file is hashed.
    if (soma.Valor.size() != 64 || !SameText(soma.Valor, Sha256Arquivo(temporario)))
      throw Exception("o arquivo recebido não confere com " + soma.Origem);
  } catch (...) {
    DeleteFile(temporario);
    if (FEventos.FimTransferencia) FEventos.FimTransferencia();
    throw;
  }
  if (FEventos.FimTransferencia) FEventos.FimTransferencia();
  return temporario;
}

// A small file of the server (a checksum or a list of them), read whole.
std::string TThreadConnection::LeArquivoRemoto(const std::string& remoto) {
  const std::string texto = FInstalacao->Temporario();
  try {
    FFtp.Baixa(remoto, texto);
    const std::string conteudo = ReadFileBytes(texto);
    DeleteFile(texto);
    return conteudo;
  } catch (...) {
    DeleteFile(texto);
    throw;
  }
}

// The program's archive gives the new program; it replaces the running one
// only with the rest of the pass.
void TThreadConnection::InstalaZip(const std::string& temporario, const std::string& local, const std::string& nome,
                                   bool raiz) {
  const std::vector<TArquivoZip> entradas = DescompactaZip(temporario, local, *FInstalacao);
  if (raiz && nome == NomeExe + ".zip") {
    // The name must match exactly and at the root of the archive; "bin/" before it would not
    // count.
    const auto programa =
        std::find_if(entradas.begin(), entradas.end(), [this](const TArquivoZip& a) { return a.Nome == NomeExe; });
    // The entries are already registered by now, but GetFileFTP turns this into a failure and
    // Execute then installs none of them.
    if (programa == entradas.end()) throw Exception("o arquivo " + nome + " não traz o programa " + NomeExe);
    // An archive made without Unix permissions still gives a program.
    if (::access(programa->Arquivo.c_str(), X_OK) != 0) ::chmod(programa->Arquivo.c_str(), 0755);
  }
  // Set while the file is still only staged; Execute clears it if the pass fails afterwards.
  if (UpperCase(nome) == UpperCase(NomeExe + ".zip")) PrecisaReiniciar = true;
}

// Records the failure and returns, so the pass goes on to the next file.
void TThreadConnection::Falha(const std::string& nome, const std::string& causa) {
  Log("Não foi possível baixar " + nome + " | Motivo: " + causa);
  FFalhas.push_back(nome + ": " + causa);
}

namespace {

constexpr const char* EXTENSAO_SOMA = ".sha256";
constexpr const char* LISTA_SOMAS = "SHA256SUMS";

bool EhSoma(const std::string& nome) { return SameText(ExtractFileExt(nome), EXTENSAO_SOMA); }

// The first word of a line, as sha256sum writes it: the SHA-256 in
// hexadecimal.
std::string PrimeiraPalavra(const std::string& texto) {
  const size_t inicio = texto.find_first_not_of(" \t\r\n");
  if (inicio == std::string::npos) return "";
  // With no blank after the word the search gives npos, and the length, still larger than the
  // text, takes all that is left.
  return texto.substr(inicio, texto.find_first_of(" \t\r\n", inicio) - inicio);
}

// A list as "sha256sum * > SHA256SUMS" writes it: each line the checksum,
// a blank, and the file's name (after "*" when read as binary). A name
// listed twice keeps both lines.
std::multimap<std::string, std::string> LeListaSomas(const std::string& texto) {
  std::multimap<std::string, std::string> somas;
  std::istringstream linhas(texto);
  for (std::string linha; std::getline(linhas, linha);) {
    // getline splits at the line feed alone, so a list written with CR LF would leave the CR in
    // the name.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    // 66 is the shortest useful line: 64 digits, one blank and a name of one character. Other
    // lines are skipped without an error.
    if (linha.size() < 66 || (linha[64] != ' ' && linha[64] != '\t')) continue;
    std::string nome = linha.substr(65);
    // sha256sum puts a second character before the name: in "<64 digits>  a.zip" the blank at 64
    // is the separator, and the one still at the front of " a.zip" is dropped here.
    if (!nome.empty() && (nome[0] == '*' || nome[0] == ' ')) nome.erase(0, 1);
    somas.emplace(nome, linha.substr(0, 64));
  }
  return somas;
}

}  // namespace

// A file is installed only when every checksum published for it is the
// same: one right checksum beside a wrong one says that one of them, or the
// file, is not what was released.
std::optional<TSomaPublicada> TThreadConnection::SomaPublicada(
    const std::string& pastaRemota, const std::string& nome, const std::vector<std::string>& somas,
    std::optional<std::multimap<std::string, std::string>>& lista, bool temLista) {
  // Gathers the file's own checksum and its lines in the list, each with its origin for the
  // messages. No checksum at all gives nullopt, which the caller records as a failure.
  std::vector<TSomaPublicada> publicadas;
  if (std::find(somas.begin(), somas.end(), nome) != somas.end())
    publicadas.push_back({PrimeiraPalavra(LeArquivoRemoto(pastaRemota + nome + EXTENSAO_SOMA)), nome + EXTENSAO_SOMA});
  if (temLista) {
    // Read for the first file that needs it and kept by the caller for the rest of the folder. If
    // the reading fails, `lista` stays empty and the next file tries again.
    if (!lista) lista = LeListaSomas(LeArquivoRemoto(pastaRemota + LISTA_SOMAS));
    const auto [primeira, fim] = lista->equal_range(nome);
    for (auto s = primeira; s != fim; ++s) publicadas.push_back({s->second, LISTA_SOMAS});
  }
  if (publicadas.empty()) return std::nullopt;
  // Comparing each with the first is enough to know that all agree; the case of the digits does
  // not matter.
  for (const TSomaPublicada& s : publicadas)
    if (!SameText(s.Valor, publicadas.front().Valor))
      throw Exception("o servidor publica somas diferentes para o arquivo (" +
                      (s.Origem == publicadas.front().Origem ? s.Origem : publicadas.front().Origem + " e " + s.Origem) +
                      "); o arquivo não foi instalado");
  return publicadas.front();
}

// Stages the files of one remote folder that are newer than their local ones. The listing is
// sorted out completely before any download, because a checksum may be listed after the file it
// belongs to. A failed listing ends the pass; a failed file is only recorded.
void TThreadConnection::GetFileFTP(const std::string& remote, const std::string& local, bool raiz) {
  std::vector<TEntradaFTP> entradas = FFtp.Lista(remote);
  if (FEventos.FimTransferencia) FEventos.FimTransferencia();
  const std::string pastaRemota = remote.back() == '/' ? remote : remote + "/";
  std::vector<TEntradaFTP> baixar;
  std::vector<std::string> somas;  // the files with a checksum file of their own
  bool temLista = false;           // the folder's list of checksums
  for (TEntradaFTP& e : entradas) {
    if (vKill) return;
    if (e.Pasta) continue;
    // The name comes from the server and is about to be joined to a local path.
    if (!NomeDeArquivoSimples(e.Nome)) {
      Falha(e.Nome, "nome de arquivo recusado na listagem de " + remote);
      continue;
    }
    if (EhSoma(e.Nome)) {
      // Removes only the last extension: "a.zip.sha256" is kept as "a.zip", the name that
      // SomaPublicada looks for.
      somas.push_back(ChangeFileExt(e.Nome, ""));
      continue;
    }
    if (e.Nome == LISTA_SOMAS) {
      temLista = true;
      continue;
    }
    const std::string caminho = local + e.Nome;
    Status("Verificando: " + caminho);
    Log("Verificando: " + caminho);
    // The listing alone did not give this entry's details, so they are asked for one file at a
    // time.
    if (!e.Conhecida) {
      try {
        e = FFtp.Informacao(pastaRemota + e.Nome);
      } catch (const std::exception&) {
        continue;  // a folder, or nothing the server gives
      }
    }
    // Strictly newer: an installed file carries the server's date, so an unchanged one is not
    // downloaded again.
    if (e.Data > DataLocal(caminho)) baixar.push_back(e);
  }
  // Every file is installed only as its checksum publishes it.
  std::optional<std::multimap<std::string, std::string>> lista;
  for (const TEntradaFTP& e : baixar) {
    if (vKill) return;
    try {
      const std::optional<TSomaPublicada> soma = SomaPublicada(pastaRemota, e.Nome, somas, lista, temLista);
      if (!soma) {
        Falha(e.Nome, std::string("o servidor não publica ") + e.Nome + EXTENSAO_SOMA + " nem o lista em " +
                          LISTA_SOMAS + " para conferir o arquivo");
        continue;
      }
      const std::string temporario = BaixaTemporario(pastaRemota + e.Nome, e, *soma);
      if (SameText(ExtractFileExt(e.Nome), ".zip")) InstalaZip(temporario, local, e.Nome, raiz);
      // Dated while still staged, since the later rename keeps the date.
      AcertaData(temporario, e.Data);
      // An archive is installed too, beside its contents: its local date is what tells the next
      // pass that it is up to date.
      FInstalacao->Adiciona(temporario, local + e.Nome);
    } catch (const std::exception& erro) {
      Falha(e.Nome, erro.what());
    }
  }
  Status("Arquivos Atualizados.");
  Log("Arquivos Atualizados.");
}

// ============================================================ form

TFrmUpdater::TFrmUpdater(QWidget* parent) : QDialog(parent) {
  setObjectName("FrmUpdater");
  setWindowTitle("Atualização DoriReduru");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);

  auto* cabecalho = new QHBoxLayout;
  auto* titulo = new QLabel("Atualização DoriReduru", this);
  QFont fonte = titulo->font();
  fonte.setPointSize(14);
  fonte.setBold(true);
  titulo->setFont(fonte);
  Image2 = new QPushButton("X", this);
  Image2->setObjectName("Image2");
  Image2->setFlat(true);
  Image2->setFixedWidth(32);
  cabecalho->addWidget(titulo, 1);
  cabecalho->addWidget(Image2);
  layout->addLayout(cabecalho);
  layout->addWidget(new QLabel("\nProcedimento de atualização do sistema", this));
  auto* atencao = new QLabel(
      " Atenção: Não interrompa esta operação para não causar danos em  sua base de dados e garantir a perfeita "
      "atualização do aplicativo.",
      this);
  atencao->setWordWrap(true);
  layout->addWidget(atencao);

  rg_versao = new QGroupBox("Versão", this);
  rg_versao->setObjectName("rg_versao");
  rg_versaoBotoes = new QButtonGroup(this);
  auto* versoes = new QVBoxLayout(rg_versao);
  // The ids 0, 1 and 2 become `versao` and reach the worker unchanged, so the order of these texts
  // decides which folder is read.
  int indice = 0;
  for (const char* texto : {"Estável", "Beta", "Escolher Versão"}) {
    auto* botao = new QRadioButton(texto, rg_versao);
    rg_versaoBotoes->addButton(botao, indice++);
    versoes->addWidget(botao);
  }
  rg_versaoBotoes->button(0)->setChecked(true);
  layout->addWidget(rg_versao);

  rg_select = new QGroupBox("Selecionar Versão", this);
  rg_select->setObjectName("rg_select");
  rg_selectBotoes = new QButtonGroup(this);
  FLayoutVersoes = new QVBoxLayout(rg_select);
  btn_buscar = new QPushButton("Buscar Versões", this);
  btn_buscar->setObjectName("btn_buscar");
  layout->addWidget(rg_select);
  layout->addWidget(btn_buscar);
  rg_select->hide();
  btn_buscar->hide();

  btnVerifica = new QPushButton("Baixar Atualizações", this);
  btnVerifica->setObjectName("btnVerifica");
  layout->addWidget(btnVerifica);

  // Adds a row with a fixed caption and an empty value label, and stores the label in the member
  // passed by reference.
  auto linha = [&](const char* rotulo, QLabel*& valor, const char* nome) {
    auto* l = new QHBoxLayout;
    l->addWidget(new QLabel(rotulo, this));
    valor = new QLabel(this);
    valor->setObjectName(nome);
    l->addWidget(valor, 1);
    layout->addLayout(l);
  };
  linha("Bytes Transferidos: ", lbKbTrans, "lbKbTrans");
  linha("Porcentagem: ", Label1, "Label1");
  linha("Velocidade: ", MediaLabel, "MediaLabel");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);
  SB = new QStatusBar(this);
  SB->setObjectName("SB");
  SB->setSizeGripEnabled(false);
  layout->addWidget(SB);
  resize(520, 420);

  connect(Image2, &QPushButton::clicked, this, Application::Protegido(this, &TFrmUpdater::Image2Click));
  connect(btnVerifica, &QPushButton::clicked, this, Application::Protegido(this, &TFrmUpdater::btnVerificaClick));
  connect(btn_buscar, &QPushButton::clicked, this, Application::Protegido(this, &TFrmUpdater::btn_buscarClick));
  connect(rg_versaoBotoes, &QButtonGroup::idClicked, this, Application::Protegido(this, &TFrmUpdater::rg_versaoClick));
  connect(rg_selectBotoes, &QButtonGroup::idClicked, this, Application::Protegido(this, &TFrmUpdater::rg_selectClick));

  NomeExe = NomeDoExecutavel();
  Pasta = Application::Folder();
  // Held in a member, so the restart can be exchanged. Arguments start at 1 because
  // ReiniciaPrograma puts the program's path first itself.
  Reiniciar = [](const std::string& programa) {
    std::vector<std::string> args;
    for (int i = 1; i <= Application::ParamCount(); ++i) args.push_back(Application::ParamStr(i));
    return ReiniciaPrograma(programa, args);
  };
}

// The worker's callbacks use this form, so its thread is joined before the members go.
TFrmUpdater::~TFrmUpdater() {
  if (FThread) FThread->Terminate();
}

void TFrmUpdater::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmUpdater::FormShow() { versao = 0; }

// The pass under way cannot be left (nor by Escape).
void TFrmUpdater::reject() {
  if (!Atualizando()) QDialog::reject();
}

// Choosing a version by hand clears the old list and disables the download until rg_selectClick
// sees a choice; the other two options enable it at once.
void TFrmUpdater::rg_versaoClick() {
  versao = rg_versaoBotoes->checkedId();
  const bool escolher = versao == 2;
  if (escolher) {
    // buttons() returns a list of its own, so deleting a button, which also leaves the group, does
    // not disturb the loop.
    for (QAbstractButton* b : rg_selectBotoes->buttons()) delete b;
  }
  rg_select->setVisible(escolher);
  btn_buscar->setVisible(escolher);
  btnVerifica->setEnabled(!escolher);
}

// Fills the version list over a connection of its own, on the interface thread, so the form waits
// meanwhile. The old buttons go only after the listing has arrived: a failed search leaves them
// there.
void TFrmUpdater::btn_buscarClick() {
  try {
    TClienteFTP ftp(Configuracao());
    ftp.Conecta();
    const std::vector<std::string> versoes = VersoesDaListagem(ftp.Lista("/release/Estavel"));
    ftp.Desconecta();
    for (QAbstractButton* b : rg_selectBotoes->buttons()) delete b;
    for (const std::string& v : versoes) {
      auto* botao = new QRadioButton(QString::fromStdString(v), rg_select);
      rg_selectBotoes->addButton(botao);
      FLayoutVersoes->addWidget(botao);
      botao->show();
    }
  } catch (const std::exception& e) {
    KDialog(std::string("Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: ") + e.what(), "DoriReduru",
            tdtErro, false, 0);
  }
}

void TFrmUpdater::rg_selectClick() {
  btnVerifica->setEnabled(true);
  // The button's text is the folder name on the server, so it is used as it stands.
  if (QAbstractButton* b = rg_selectBotoes->checkedButton()) down_versao = b->text().toStdString();
}

// Starts the pass and returns at once; Fim ends it. The settings are read before input is blocked,
// so an error in them leaves the form usable.
void TFrmUpdater::btnVerificaClick() {
  if (Atualizando()) return;
  TConfigFTP config;
  try {
    config = Configuracao();
  } catch (const std::exception& e) {
    KDialog(std::string("Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: ") + e.what(), "DoriReduru",
            tdtErro, false, 0);
    return;
  }
  if (xBlockInput) xBlockInput(true);
  Image2->hide();
  btnVerifica->setEnabled(false);
  SB->showMessage("Verificando atualizações....");
  repaint();

  // Everything the worker says reaches the form on the interface thread.
  auto naTela = [this](std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); };
  TEventosAtualizacao eventos;
  // Each callback captures by value, because it runs after this method has returned and its locals
  // are gone.
  eventos.Status = [naTela, this](const std::string& texto) {
    naTela([this, texto] { SB->showMessage(QString::fromStdString(texto)); });
  };
  eventos.InicioTransferencia = [naTela, this](const std::string& arquivo, int64_t total) {
    naTela([this, arquivo, total] {
      ArqAtualFTP = arquivo;
      nTamanhoTotal = total;
      STime = Now();
      SB->showMessage(QString::fromStdString("Transferindo.." + ArqAtualFTP));
      // Counted in KB so that large files fit in an int. At least 1, because a 500-byte file would
      // give 0, and a bar from 0 to 0 shows a busy animation instead of progress.
      ProgressBar1->setMaximum(static_cast<int>(std::max<int64_t>(total / 1024, 1)));
      ProgressBar1->setValue(0);
    });
  };
  eventos.Progresso = [naTela, this](int64_t feitos, int64_t total) {
    naTela([this, feitos, total] { Progresso(feitos, total); });
  };
  eventos.FimTransferencia = [naTela, this] { naTela([this] { ProgressBar1->setValue(0); }); };

  FThread = std::make_unique<TThreadConnection>(config, versao, down_versao, eventos);
  // Set before Start, since the thread reads both from its first steps.
  FThread->NomeExe = NomeExe;
  FThread->Pasta = Pasta;
  // Queued because Fim joins the worker, which that thread cannot do to itself.
  FThread->Start([naTela, this](const TResultadoAtualizacao& r) { naTela([this, r] { Fim(r); }); });
}

// Shows percentage, amount and average speed since the transfer began. An unknown or empty size
// shows nothing, which also avoids a division by zero.
void TFrmUpdater::Progresso(int64_t feitos, int64_t total) {
  if (total <= 0) return;
  const int64_t kbTotal = total / 1024, kbFeitos = feitos / 1024;
  // Files under 1 KB are measured in bytes: 512 of 1000 gives 51.2, while 3072 KB of 12288 KB
  // gives 25.
  const double porcentagem = kbTotal > 0 ? kbFeitos * 100.0 / kbTotal : feitos * 100.0 / total;
  Label1->setText(QString::fromStdString(FormatFloat("##0", porcentagem) + "%"));
  lbKbTrans->setText(QString::fromStdString(FormatFloat("##,###,##0", kbFeitos) + " KB de " +
                                            FormatFloat("##,###,##0", kbTotal) + " KB"));
  // The difference of two dates is in days, and a day has 86400 seconds. Right after the start it
  // can be zero, and then no speed is shown.
  const double segundos = (Now() - STime) * 86400.0;
  if (segundos > 0) MediaLabel->setText(QString::fromStdString(FormatFloat("##,###,##0", kbFeitos / segundos) + " KB/s"));
  ProgressBar1->setValue(static_cast<int>(kbFeitos));
}

// Ends the pass on the interface thread: releases the worker and the input, shows the result and
// restarts if the program was replaced. `r` is the copy held by the queued call, so it outlives
// the worker deleted here.
void TFrmUpdater::Fim(const TResultadoAtualizacao& r) {
  if (FThread) FThread->Terminate();
  FThread.reset();
  if (xBlockInput) xBlockInput(false);
  SB->clearMessage();
  lbKbTrans->clear();
  Label1->clear();
  MediaLabel->clear();
  btnVerifica->setEnabled(true);
  repaint();
  KDialog(r.Mensagem, r.Titulo, r.Sucesso ? tdtInfo : tdtErro, false, 0);
  Image2->show();
  if (!r.Sucesso || !r.PrecisaReiniciar) return;
  const std::string programa = Pasta + NomeExe, backup = Pasta + NomeExe + "_Backup";
  UThreadUpdate::Log("Reiniciando " + programa);
  const std::string causa = Reiniciar(programa);
  // ReiniciaPrograma does not come back from a successful start, so this branch serves another
  // function in Reiniciar that starts the program and returns; this process then has to end
  // itself.
  if (causa.empty()) {
    Application::Terminate();
    return;
  }
  // The new program cannot start: the old one goes back in its place.
  try {
    // The rename puts the old program over the new one in a single step. The copy is missing when
    // there was no earlier program to keep.
    if (FileExists(backup)) fs::rename(backup, programa);
  } catch (const std::exception& e) {
    UThreadUpdate::Log(std::string("Não foi possível restaurar ") + backup + ": " + e.what());
  }
  UThreadUpdate::Log("Não foi possível iniciar a nova versão: " + causa);
  KDialog("Não foi possível iniciar a nova versão do sistema (" + causa +
              "). A versão anterior foi restaurada e será usada no próximo início.",
          "DoriReduru", tdtErro, false, 0);
}

// Follows the same rule as reject: no closing while a pass runs.
void TFrmUpdater::Image2Click() {
  if (!Atualizando()) close();
}
