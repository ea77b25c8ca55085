#include "sale/ImpressaoPendente.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "platform/DateUtils.h"

namespace {

namespace fs = std::filesystem;

// Held while the descriptor lives; false when another holds it.
bool Prende(int fd) {
  struct flock trava {};
  trava.l_type = F_WRLCK;
  trava.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &trava) == 0;
}

// The file held is still the one of that name: its holder may have deleted
// it, or moved it out of the spool, and let it go between the listing of the
// folder and the lock.
bool AindaNaPasta(int fd, const std::string& caminho) {
  struct stat aberto {}, nome {};
  return ::fstat(fd, &aberto) == 0 && aberto.st_nlink > 0 && ::stat(caminho.c_str(), &nome) == 0 &&
         nome.st_dev == aberto.st_dev && nome.st_ino == aberto.st_ino;
}

// `de` named `para`, unless a file has that name already; a filesystem
// that cannot tell (some network shares) gets a plain rename: the name is
// unique by itself (NomeUnico).
bool Renomeia(const std::string& de, const std::string& para) {
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return true;
  return errno == EINVAL && ::rename(de.c_str(), para.c_str()) == 0;
}

[[noreturn]] void Falha(const std::string& arquivo, int erro) {
  throw EInOutError("Erro de E/S no arquivo " + arquivo + ": " + std::strerror(erro));
}

// A name no file of this or another program takes: the moment, the
// process and a count.
std::string NomeUnico() {
  static std::atomic<unsigned> contador{0};
  char sufixo[64];
  std::snprintf(sufixo, sizeof sufixo, "-%d-%04u", static_cast<int>(::getpid()), ++contador % 10000);
  return FormatDateTime("yyyymmddhhnnsszzz", Now()) + sufixo;
}

// The files this program holds, whether each was written since its last
// sync, and whether the folder changed since: under one lock, which also
// keeps a descriptor open while it is synced.
struct TRegistro {
  std::mutex Trava;
  std::vector<TArquivoPendente*> Arquivos;
  bool PastaMudou = false;
};

TRegistro& Registro() {
  static TRegistro registro;
  return registro;
}

void PastaMudou() {
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  Registro().PastaMudou = true;
}

// The fixed fields of a device's printout's first line.
constexpr size_t kLarguraImpresso = 12;
constexpr size_t kLarguraDono = 24;
constexpr size_t kLarguraPonto = 16;
// The fields of the owner and of the point, from the first fixed one.
constexpr size_t kCampoDono = kLarguraImpresso + 1;
constexpr size_t kCampoPonto = kCampoDono + kLarguraDono + 1;

std::string Numero(size_t valor) {
  std::string texto = std::to_string(valor);
  return std::string(kLarguraImpresso - std::min(kLarguraImpresso, texto.size()), '0') + texto;
}

std::string Ajusta(const std::string& texto, size_t largura) {
  return texto.substr(0, largura) + std::string(largura - std::min(largura, texto.size()), ' ');
}

std::string TextoPonto(const std::string& ponto, size_t tamanho) {
  return Ajusta(ponto, kLarguraPonto) + "\t" + Numero(tamanho);
}

// A printout's lines from `de` hold no text: only what feeds the paper
// (blank lines, form feeds) and the printer's font bytes.
bool SoAvanco(const std::string& bytes, size_t de) {
  for (size_t i = de; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      // An escape takes the byte after it; justification one more.
      if (i + 1 < bytes.size() && bytes[i + 1] == 'a') ++i;
      ++i;
      continue;
    }
    if (c > ' ') return false;
  }
  return true;
}

}  // namespace

TArquivoPendente::TArquivoPendente(int fd, std::string caminho) : FFd(fd), FCaminho(std::move(caminho)) {
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  Registro().Arquivos.push_back(this);
}

void SincronizaImpressaoPendente() {
  TRegistro& r = Registro();
  const std::lock_guard<std::mutex> trava(r.Trava);
  for (TArquivoPendente* a : r.Arquivos) {
    if (!a->FSujo || a->FFd < 0) continue;
    if (::fdatasync(a->FFd) != 0) Falha(a->FCaminho, errno);
    a->FSujo = false;
  }
  if (!r.PastaMudou) return;
  const std::string pasta = PastaImpressaoPendente();
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    Falha(pasta, errno);
  }
  const int feito = ::fsync(fd);
  const int erro = errno;
  ::close(fd);
  if (feito != 0) Falha(pasta, erro);
  r.PastaMudou = false;
}

std::string PastaImpressaoPendente() { return Application::Folder() + "Impressao/"; }

std::string PastaImpressoesSeparadas() { return PastaImpressaoPendente() + "Separadas/"; }

std::unique_ptr<TArquivoPendente> TArquivoPendente::Novo(const std::string& extensao) {
  const std::string pasta = PastaImpressaoPendente();
  std::error_code erro;
  fs::create_directories(pasta, erro);
  if (erro) throw EInOutError("Erro de E/S na pasta " + pasta + ": " + erro.message());
  // Made under a name no start takes over, and given its own once held: a
  // start that looks at the folder meanwhile never finds it free.
  const std::string caminho = pasta + NomeUnico() + extensao;
  const std::string feito = caminho + "~";
  const int fd = ::open(feito.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Falha(feito, errno);
  if (!Prende(fd) || !Renomeia(feito, caminho)) {
    const int erro = errno;
    ::close(fd);
    ::unlink(feito.c_str());
    Falha(caminho, erro);
  }
  PastaMudou();
  return std::unique_ptr<TArquivoPendente>(new TArquivoPendente(fd, caminho));
}

std::vector<std::unique_ptr<TArquivoPendente>> TArquivoPendente::Abandonados(const std::string& extensao) {
  std::vector<std::string> caminhos;
  std::error_code erro;
  for (const fs::directory_entry& e : fs::directory_iterator(PastaImpressaoPendente(), erro))
    if (e.path().extension() == extensao) caminhos.push_back(e.path().string());
  // The names begin with their moment.
  std::sort(caminhos.begin(), caminhos.end());
  std::vector<std::unique_ptr<TArquivoPendente>> abandonados;
  for (const std::string& caminho : caminhos) {
    const int fd = ::open(caminho.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    if (!Prende(fd) || !AindaNaPasta(fd, caminho)) {
      ::close(fd);
      continue;
    }
    abandonados.push_back(std::unique_ptr<TArquivoPendente>(new TArquivoPendente(fd, caminho)));
  }
  return abandonados;
}

TArquivoPendente::~TArquivoPendente() {
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  std::erase(Registro().Arquivos, this);
  if (FFd >= 0) ::close(FFd);
}

std::string TArquivoPendente::Nome() const { return fs::path(FCaminho).stem().string(); }

void TArquivoPendente::Acrescenta(const std::string& bytes) {
  const off_t fim = ::lseek(FFd, 0, SEEK_END);
  if (fim < 0) Falha(FCaminho, errno);
  size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t n = ::write(FFd, bytes.data() + feito, bytes.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int causa = n < 0 ? errno : ENOSPC;
      // Nothing of a line the disk did not take stays (a file that cannot
      // be cut back keeps the first cause).
      const int cortado = ::ftruncate(FFd, fim);
      (void)cortado;
      Falha(FCaminho, causa);
    }
    feito += static_cast<size_t>(n);
  }
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  FSujo = true;
}

void TArquivoPendente::Escreve(size_t posicao, const std::string& bytes) {
  size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t n = ::pwrite(FFd, bytes.data() + feito, bytes.size() - feito, static_cast<off_t>(posicao + feito));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Falha(FCaminho, n < 0 ? errno : ENOSPC);
    feito += static_cast<size_t>(n);
  }
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  FSujo = true;
}

void TArquivoPendente::Regrava(const std::string& conteudo) {
  Corta(0);
  Acrescenta(conteudo);
}

void TArquivoPendente::Corta(size_t tamanho) {
  if (::ftruncate(FFd, static_cast<off_t>(tamanho)) != 0) Falha(FCaminho, errno);
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  FSujo = true;
}

std::string TArquivoPendente::Conteudo() const {
  std::string conteudo;
  char bloco[65536];
  for (off_t pos = 0;;) {
    const ssize_t n = ::pread(FFd, bloco, sizeof bloco, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Falha(FCaminho, errno);
    if (n == 0) return conteudo;
    conteudo.append(bloco, static_cast<size_t>(n));
    pos += n;
  }
}

void TArquivoPendente::MudaExtensao(const std::string& extensao) {
  const std::string novo = fs::path(FCaminho).replace_extension(extensao).string();
  if (::rename(FCaminho.c_str(), novo.c_str()) != 0) Falha(FCaminho, errno);
  PastaMudou();
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  FCaminho = novo;
}

void TArquivoPendente::Apaga() {
  if (::unlink(FCaminho.c_str()) != 0 && errno != ENOENT) Falha(FCaminho, errno);
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  ::close(FFd);
  FFd = -1;
}

std::string TArquivoPendente::Separa() {
  const std::string pasta = PastaImpressoesSeparadas();
  std::error_code erro;
  fs::create_directories(pasta, erro);
  if (erro) throw EInOutError("Erro de E/S na pasta " + pasta + ": " + erro.message());
  const std::string novo = pasta + fs::path(FCaminho).filename().string();
  if (::rename(FCaminho.c_str(), novo.c_str()) != 0) Falha(FCaminho, errno);
  PastaMudou();
  const std::lock_guard<std::mutex> trava(Registro().Trava);
  ::close(FFd);
  FFd = -1;
  FCaminho = novo;
  return novo;
}

// ============================================================ a device's printout

std::string CabecalhoDispositivo(const std::string& destino, const std::string& porta, const std::string& serial,
                                 int pausa, const std::string& dono, size_t& campos) {
  const std::string inicio = destino + "\t" + porta + "\t" + serial + "\t" + std::to_string(pausa) + "\t";
  campos = inicio.size();
  return inicio + Numero(0) + "\t" + Ajusta(dono, kLarguraDono) + "\t" + TextoPonto("", 0) + "\n";
}

std::vector<std::string> CamposDoCabecalho(const std::string& cabecalho) {
  std::vector<std::string> campos;
  for (size_t inicio = 0;;) {
    const size_t tab = cabecalho.find('\t', inicio);
    campos.push_back(cabecalho.substr(inicio, tab == std::string::npos ? std::string::npos : tab - inicio));
    if (tab == std::string::npos) return campos;
    inicio = tab + 1;
  }
}

void AnotaImpresso(TArquivoPendente& arquivo, size_t campos, size_t impresso) {
  arquivo.Escreve(campos, Numero(impresso));
}

void AnotaPonto(TArquivoPendente& arquivo, size_t campos, const std::string& ponto, size_t tamanho) {
  arquivo.Escreve(campos + kCampoPonto, TextoPonto(ponto, tamanho));
}

size_t TImpressaoDeixada::Campo(size_t i) const {
  int64_t valor = 0;
  TryStrToInt64(Cabecalho[i], valor);
  return valor > 0 ? static_cast<size_t>(valor) : 0;
}

std::string TImpressaoDeixada::Dono() const { return TemPonto() ? Trim(Cabecalho[5]) : ""; }

std::string TImpressaoDeixada::Ponto() const { return TemPonto() ? Trim(Cabecalho[6]) : ""; }

bool TImpressaoDeixada::DoDono(const std::string& dono) const {
  return !dono.empty() && Dono() == Trim(dono.substr(0, kLarguraDono));
}

std::string TImpressaoDeixada::Causa() const {
  return Falhou ? "em que a impressora não recebeu uma linha" : "interrompida por um caixa parado";
}

size_t TImpressaoDeixada::AtePonto() const {
  return Ponto().empty() ? Conteudo.size() : std::min(Campo(7), Conteudo.size());
}

std::optional<TImpressaoDeixada::TReenvio> TImpressaoDeixada::Reimpressao() {
  const size_t impresso = Impresso();
  if (impresso >= Conteudo.size()) {
    // The printer had it all: only its note was left.
    Arquivo->Apaga();
    return std::nullopt;
  }
  if (SoAvanco(Conteudo, impresso)) {
    // Its text is on the paper: what feeds it out is all it lacks.
    RegistraNoLog("Impressão " + Causa() + ", com todo o texto impresso, na porta " + Porta() +
                  ": enviado só o avanço do papel que faltava (" + Arquivo->Caminho() + ")");
    return TReenvio{impresso, false};
  }
  RegistraNoLog("Impressão " + Causa() + ", impressa de novo na porta " + Porta() + ": " + Arquivo->Caminho());
  AnotaImpresso(*Arquivo, Campos, 0);
  return TReenvio{0, true};
}

TImpressaoDeixada::TReenvio TImpressaoDeixada::Continuacao() {
  const size_t ate = AtePonto();
  Arquivo->Corta(Inicio + ate);
  Conteudo.resize(ate);
  const size_t impresso = Impresso();
  if (impresso <= ate && SoAvanco(Conteudo, impresso)) {
    // Its text up to there is on the paper, whose feed may lack.
    RegistraNoLog("Impressão de " + Dono() + " deixada por um caixa parado continua na porta " + Porta() + ": " +
                  Arquivo->Caminho());
    return {impresso, false};
  }
  // The paper lacks some of it, or holds what is handed over again: it
  // goes again from its first line.
  RegistraNoLog("Impressão de " + Dono() + " interrompida por um caixa parado, impressa de novo na porta " + Porta() +
                ": " + Arquivo->Caminho());
  AnotaImpresso(*Arquivo, Campos, 0);
  return {0, true};
}

std::vector<TImpressaoDeixada> ImpressoesDeixadas() {
  std::vector<TImpressaoDeixada> deixadas;
  for (const std::string extensao : {".aberta", ".prn", ".falha"})
    for (std::unique_ptr<TArquivoPendente>& arquivo : TArquivoPendente::Abandonados(extensao)) try {
        std::string conteudo = arquivo->Conteudo();
        const size_t quebra = conteudo.find('\n');
        std::vector<std::string> cabecalho = CamposDoCabecalho(conteudo.substr(0, quebra));
        // A queue's is its worker's.
        if (cabecalho.size() < 5 || quebra == std::string::npos) continue;
        const size_t campos = cabecalho[0].size() + cabecalho[1].size() + cabecalho[2].size() + cabecalho[3].size() + 4;
        deixadas.push_back({std::move(arquivo), std::move(cabecalho), campos, quebra + 1, conteudo.substr(quebra + 1),
                            extensao != ".aberta", extensao == ".falha"});
      } catch (const std::exception& e) {
        RegistraNoLog(std::string("Impressão deixada: ") + e.what());
      }
  return deixadas;
}
