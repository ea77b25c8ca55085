#include "sale/UImpressao.h"

#include <QCoreApplication>
#include <QObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "app/ArquivoLog.h"
#include "app/funcoes.h"
#include "devices/VexoDevice.h"
#include "devices/VexoDeviceRaw.h"
#include "sale/BloqueioEntrada.h"
#include "sale/ImpressaoPendente.h"

struct TTelaQueImprime::TDestino {
  TAviso Avisa;
  TEspera Espera;
  bool Vivo = true;  // read and written on the screen's thread only
};

namespace {

// The file or device of a port, or empty for a print queue.
std::string Arquivo(const std::string& porta) {
  const std::string u = UpperCase(porta);
  if (StartsStr("FILE:", u)) return porta.substr(5);
  if (StartsStr("RAW:", u) || porta == "*") return "";
  if (StartsStr("LPT", u)) return DispositivoParalelo(u);
  if (StartsStr("COM", u)) return DispositivoSerial(u);
  return porta.find('/') != std::string::npos ? porta : "";
}

// Where a port's printouts go: "RAW:" and the queue, or the file or device.
std::string DestinoDaPorta(const std::string& porta) {
  if (const std::string arquivo = Arquivo(porta); !arquivo.empty()) return arquivo;
  return StartsStr("RAW:", UpperCase(porta)) ? "RAW:" + porta.substr(4) : "RAW:" + porta;
}

// What a printout set aside says to the cashier and the log: where it was
// meant to go, why it did not, and where it is now.
std::string AvisoDeSeparada(const std::string& porta, const std::string& motivo, const std::string& onde) {
  return "Uma impressão para a porta " + porta + " não foi impressa: " + motivo + ". Ela foi separada em " + onde +
         ", para ser impressa ou apagada.";
}

// A device (a port's character device, or a FIFO a spooler reads; a link
// is taken for where it leads), not a file (nor a folder, which fails as a
// file does). A port of /dev/ is a device whatever is there: one unplugged
// fails as a device does, and no file is ever made in its place.
bool Dispositivo(const std::string& arquivo) {
  if (StartsStr("/dev/", arquivo)) return true;
  struct stat st {};
  return !arquivo.empty() && ::stat(arquivo.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

using TTela = std::shared_ptr<TTelaQueImprime::TDestino>;

// The screens that print, the last made on top.
std::vector<TTela>& Telas() {
  static std::vector<TTela> telas;
  return telas;
}

TTela TelaAtual() { return Telas().empty() ? nullptr : Telas().back(); }

}  // namespace

// A device's printout in the spool: its file, where its content begins and
// how much of it was handed over (the screen's thread), and whether a line
// of it failed (the worker's).
struct TImpressao::TNoDispositivo {
  std::shared_ptr<TArquivoPendente> Arquivo;
  std::string Destino;
  std::string Dono;
  size_t Conteudo = 0;  // the first line's size
  size_t Campos = 0;    // where its fixed fields begin
  bool TemPonto = false;  // an older till's has no owner nor point
  size_t Tamanho = 0;
  bool Falhou = false;
  // How much of it the printer has, noted in its first line.
  void Anota(size_t impresso) { AnotaImpresso(*Arquivo, Campos, impresso); }
};

TTelaQueImprime::TTelaQueImprime(TAviso avisa, TEspera espera) : FDestino(std::make_shared<TDestino>()) {
  FDestino->Avisa = std::move(avisa);
  FDestino->Espera = std::move(espera);
  Telas().push_back(FDestino);
}

TTelaQueImprime::~TTelaQueImprime() {
  FDestino->Vivo = false;
  std::erase(Telas(), FDestino);
}

// ============================================================ the worker

// The printer's worker: writes a device's lines, paced, and sends a queue's
// printouts, in the order they were handed over, on a thread of its own.
// What fails is logged and kept for the screen that printed it (told
// through the screen's thread), unless a caller waiting for the answer
// takes it first; until a line or a job goes again, the printer is failing,
// and what fails meanwhile is only logged: a printer that fails is told
// once, however many lines and printouts fail after. A printout that cannot
// go where it was meant to (a port that is no longer the till's, or that
// fails for good at the start that found it left) is set aside and told.
class TImpressao::TEnvio {
public:
  enum class TAcao {
    Linha,      // a device's line
    Conclui,    // a queue's printout ended: its job goes, or waits while held
    Prontos,    // the printouts ended while held go now
    EnviaTudo,  // those and the jobs that failed go now
    Reenvia,    // a printout begins: the jobs that failed go first (unless held)
    Retoma,     // the spool a till that stopped left
    Comando,    // a command of the caller's, run here in its turn
    Fim,        // a device's printout ended: the spool lets it go once printed
  };
  struct TTarefa {
    TAcao Acao = TAcao::Linha;
    std::string Destino;  // a device's file, or "RAW:" and a queue
    std::string Porta;    // as the settings name it, for the messages
    AnsiString Bytes;
    int Pausa = 0;
    bool Fecha = false;  // the device is closed after the line
    TParametrosSerial Serial;
    std::shared_ptr<TArquivoPendente> Arquivo;  // the printout's, for a queue
    // A device's: its printout, and its size with the line.
    std::shared_ptr<TNoDispositivo> Impressao;
    size_t Fim = 0;
    TTela Tela;
    std::function<void()> Comando;
  };
  struct TFalha {
    std::string Mensagem;
    TTela Tela;
    bool Avisar = true;  // false: the printer was failing already
  };

  TEnvio() : FContexto(std::make_unique<QObject>()), FThread([this] { Laco(); }) {}
  // What is handed over is written and sent first.
  ~TEnvio() {
    {
      const std::lock_guard<std::mutex> trava(FTrava);
      FFim = true;
    }
    FTem.notify_one();
    FThread.join();
  }

  QObject* Contexto() const { return FContexto.get(); }

  // Callers waiting for the printer's answer (the screen's thread only).
  int Conferindo = 0;

  void Poe(TTarefa tarefa) {
    {
      const std::lock_guard<std::mutex> trava(FTrava);
      FTarefas.push_back(std::move(tarefa));
      ++FPostas;
    }
    FTem.notify_one();
  }
  void Poe(TAcao acao, TTela tela = nullptr) {
    TTarefa tarefa;
    tarefa.Acao = acao;
    tarefa.Tela = std::move(tela);
    Poe(std::move(tarefa));
  }

  // While held a queue gets no job: the printouts ended meanwhile wait for
  // the release.
  void Segura(bool segura) {
    {
      const std::lock_guard<std::mutex> trava(FTrava);
      FSegura = segura;
    }
    FTem.notify_one();
  }

  // Until every task handed over is done.
  void Espera() {
    std::unique_lock<std::mutex> trava(FTrava);
    FFeito.wait(trava, [this] { return FFeitas == FPostas; });
  }
  // The same for `ms` at most: true when done.
  bool Espera(int ms) {
    std::unique_lock<std::mutex> trava(FTrava);
    return FFeito.wait_for(trava, std::chrono::milliseconds(ms), [this] { return FFeitas == FPostas; });
  }

  // The last line or job failed, and none has gone since.
  bool Falhando() {
    const std::lock_guard<std::mutex> trava(FTrava);
    return FFalhando;
  }

  // The failures not yet told, taken.
  std::vector<TFalha> Falhas() {
    const std::lock_guard<std::mutex> trava(FTrava);
    return std::exchange(FFalhas, {});
  }

  // Tells each screen its failures (on the screens' thread), unless a
  // caller waits for the printer's answer: it takes them. The printouts set
  // aside are no failure of the printer: told whatever waits.
  void Avisa() {
    std::vector<TFalha> avisos;
    {
      const std::lock_guard<std::mutex> trava(FTrava);
      avisos = std::exchange(FSeparadas, {});
    }
    if (Conferindo == 0)
      for (TFalha& f : Falhas()) avisos.push_back(std::move(f));
    for (const TFalha& f : avisos)
      if (f.Avisar && f.Tela && f.Tela->Vivo) try {
          f.Tela->Avisa(f.Mensagem);
        } catch (const std::exception& e) {
          RegistraNoLog(std::string("Aviso de falha da impressora: ") + e.what());
        }
  }

  // A printout that cannot go where it was meant to, set aside for the shop
  // and told once (from any thread).
  void Separa(TArquivoPendente& arquivo, const std::string& porta, const std::string& motivo, const TTela& tela) {
    std::string onde;
    try {
      onde = arquivo.Separa();
    } catch (const std::exception& e) {
      RegistraNoLog(std::string("Impressão não separada: ") + e.what());
      onde = arquivo.Caminho();
    }
    const std::string aviso = AvisoDeSeparada(porta, motivo, onde);
    RegistraNoLog(aviso);
    {
      const std::lock_guard<std::mutex> trava(FTrava);
      FSeparadas.push_back({aviso, tela});
    }
    QMetaObject::invokeMethod(FContexto.get(), [this] { Avisa(); }, Qt::QueuedConnection);
  }

private:
  // A queue's printout that ended: its spool file (its first line names the
  // queue and the port), sent as one job titled after the file. Or, among
  // those held, a command that comes after them (no file).
  struct TTrabalho {
    std::shared_ptr<TArquivoPendente> Arquivo;
    std::string Fila, Porta;
    TTela Tela;
    // Its job may have reached the queue (a send whose answer was lost, a
    // till that stopped): the queue is asked first.
    bool Perguntar = false;
    std::function<void()> Comando = {};
    // Left by a till that stopped, not tried yet: a queue that does not
    // exist then sets it aside.
    bool Deixada = false;
  };

  void Laco() {
    for (;;) {
      TTarefa tarefa;
      {
        std::unique_lock<std::mutex> trava(FTrava);
        FTem.wait(trava, [this] { return !FTarefas.empty() || FFim || (!FSegura && !FProntos.empty()); });
        if (FTarefas.empty()) {
          const bool fim = FFim;
          trava.unlock();
          // Released: what ended meanwhile goes.
          EnviaProntos();
          if (fim) return;
          continue;
        }
        tarefa = std::move(FTarefas.front());
        FTarefas.pop_front();
      }
      Executa(tarefa);
      {
        const std::lock_guard<std::mutex> trava(FTrava);
        ++FFeitas;
      }
      FFeito.notify_all();
    }
  }

  void Executa(TTarefa& t) {
    switch (t.Acao) {
      case TAcao::Linha:
        try {
          EscreveDispositivo(t);
        } catch (const std::exception& e) {
          if (t.Impressao) t.Impressao->Falhou = true;
          Falha(e.what(), t.Tela);
          return;
        }
        Foi();
        // Noted as soon as the printer has it, before the pause after it: a
        // till stopped during that pause does not send it again. Not after
        // a line of it failed: the paper lacks that line, and the printout
        // goes again from what the printer had before it.
        if (t.Impressao && !t.Impressao->Falhou) try {
            t.Impressao->Anota(t.Fim);
          } catch (const std::exception& e) {
            RegistraNoLog(std::string("Impressão na porta ") + t.Porta + ": " + e.what());
          }
        if (t.Pausa > 0) Sleep(t.Pausa);
        if (t.Fecha) FechaDispositivo();
        Observa();
        return;
      case TAcao::Fim:
        // Printed whole: the spool lets it go. One a line of which failed
        // stays for the next start, named so that the start says why it
        // prints it again: the printer, not a till that stopped.
        try {
          if (t.Impressao->Falhou)
            t.Impressao->Arquivo->MudaExtensao(".falha");
          else
            t.Impressao->Arquivo->Apaga();
        } catch (const std::exception& e) {
          RegistraNoLog(std::string("Impressão concluída na porta ") + t.Porta + ": " + e.what());
        }
        return;
      case TAcao::Conclui: {
        TTrabalho trabalho{std::move(t.Arquivo), t.Destino, t.Porta, t.Tela};
        if (Segura())
          FProntos.push_back(std::move(trabalho));
        else
          Envia(std::move(trabalho));
        return;
      }
      case TAcao::Prontos: EnviaProntos(); return;
      case TAcao::EnviaTudo:
        EnviaProntos();
        EnviaFalhados();
        return;
      case TAcao::Reenvia:
        if (!Segura()) EnviaFalhados();
        return;
      case TAcao::Retoma: Retoma(t.Destino, t.Tela); return;
      case TAcao::Comando:
        // After the printouts held before it.
        if (!FProntos.empty()) {
          TTrabalho depois;
          depois.Comando = std::move(t.Comando);
          FProntos.push_back(std::move(depois));
        } else {
          Roda(t.Comando);
        }
        return;
    }
  }

  void EscreveDispositivo(const TTarefa& t) {
    if (FArquivo >= 0 && FAberto != t.Destino) FechaDispositivo();
    if (FArquivo < 0) {
      // Not held by a serial port's modem lines while it opens.
      FArquivo = ::open(t.Destino.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (FArquivo < 0) throw EInOutError("Erro de E/S: não foi possível abrir a porta " + t.Porta);
      FAberto = t.Destino;
      if (::isatty(FArquivo) && !ConfiguraPortaSerial(FArquivo, t.Serial)) {
        const std::string causa = std::strerror(errno);
        FechaDispositivo();
        throw EInOutError("Erro de E/S na porta " + t.Porta + ": " + causa);
      }
      ::fcntl(FArquivo, F_SETFL, ::fcntl(FArquivo, F_GETFL) & ~O_NONBLOCK);
    }
    size_t feito = 0;
    while (feito < t.Bytes.size()) {
      const ssize_t n = ::write(FArquivo, t.Bytes.data() + feito, t.Bytes.size() - feito);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string causa = std::strerror(errno);
        FechaDispositivo();
        throw EInOutError("Erro de E/S na porta " + t.Porta + ": " + causa);
      }
      feito += static_cast<size_t>(n);
    }
    // On the line, not only in the port's buffer.
    if (::isatty(FArquivo)) ::tcdrain(FArquivo);
  }

  void FechaDispositivo() {
    if (FArquivo >= 0) ::close(FArquivo);
    FArquivo = -1;
  }

  // The printout as one job, once; false when the queue did not take it
  // (told to its screen).
  bool EnviaTrabalho(TTrabalho& t) {
    try {
      const std::string conteudo = t.Arquivo->Conteudo();
      const std::string titulo = "Impressão " + t.Arquivo->Nome();
      if (!FFila) FFila = std::make_unique<TVexoDevice>();
      if (FFila->Porta() != t.Fila) {
        FFila->Desativar();
        FFila->SetPorta(t.Fila);
      }
      FFila->SetNomeDocumento(titulo);
      // The queue is looked up once: the device keeps it (and looks it up
      // again after a job it did not take).
      FFila->Ativar();
      if (!t.Perguntar || FFila->TrabalhosRecebidos(titulo, 0) == 0)
        FFila->EnviaString(conteudo.substr(conteudo.find('\n') + 1));
      Foi();
      Observa();
    } catch (const std::exception& e) {
      const std::string falha = std::string("Erro de E/S na porta ") + t.Porta + ": " + e.what();
      if (std::exchange(t.Deixada, false) && FilaInexistente(t.Fila)) {
        Separa(*t.Arquivo, t.Porta, falha, t.Tela);
        return true;
      }
      t.Perguntar = true;
      Falha(falha, t.Tela);
      return false;
    }
    try {
      t.Arquivo->Apaga();
    } catch (const std::exception& e) {
      RegistraNoLog(std::string("Impressão enviada: ") + e.what());
    }
    return true;
  }

  // After the jobs that failed before it: no printout passes one of its
  // queue.
  void Envia(TTrabalho t) {
    FFalhados.push_back(std::move(t));
    EnviaFalhados();
  }

  // The jobs that failed, again, in order; a queue that fails keeps its
  // later ones. One whose file the shop took out of the spool is let go.
  void EnviaFalhados() {
    std::deque<TTrabalho> restam;
    std::vector<std::string> falharam;
    for (TTrabalho& t : FFalhados) {
      if (!FileExists(t.Arquivo->Caminho())) {
        RegistraNoLog("Impressão tirada da pasta, não enviada: " + t.Arquivo->Caminho());
        continue;
      }
      if (std::find(falharam.begin(), falharam.end(), t.Fila) == falharam.end() && EnviaTrabalho(t)) continue;
      falharam.push_back(t.Fila);
      restam.push_back(std::move(t));
    }
    FFalhados = std::move(restam);
  }

  bool Segura() {
    const std::lock_guard<std::mutex> trava(FTrava);
    return FSegura;
  }

  void EnviaProntos() {
    while (!FProntos.empty()) {
      TTrabalho t = std::move(FProntos.front());
      FProntos.pop_front();
      if (t.Comando)
        Roda(t.Comando);
      else
        Envia(std::move(t));
    }
  }

  static void Observa() {
    if (ObservadorImpressora) ObservadorImpressora();
  }

  static void Roda(const std::function<void()>& comando) {
    try {
      comando();
    } catch (const std::exception& e) {
      RegistraNoLog(std::string("Comando na impressora: ") + e.what());
    }
  }

  // What a till that stopped left: a printout it had not ended goes as it
  // stands; one for a queue that is not the till's port (`destino`) now is
  // set aside.
  void Retoma(const std::string& destino, const TTela& tela) {
    for (std::unique_ptr<TArquivoPendente>& aberto : TArquivoPendente::Abandonados(".aberta")) try {
        aberto->MudaExtensao(".prn");
      } catch (const std::exception& e) {
        RegistraNoLog(std::string("Impressão deixada aberta: ") + e.what());
      }
    for (std::unique_ptr<TArquivoPendente>& arquivo : TArquivoPendente::Abandonados(".prn")) {
      std::vector<std::string> cabecalho;
      try {
        const std::string conteudo = arquivo->Conteudo();
        cabecalho = CamposDoCabecalho(conteudo.substr(0, conteudo.find('\n')));
      } catch (const std::exception& e) {
        RegistraNoLog(std::string("Impressão deixada: ") + e.what());
        continue;
      }
      // A device's, left again by this run (a line failed): for the next start.
      if (cabecalho.size() >= 5) continue;
      TTrabalho t{std::move(arquivo), cabecalho[0], cabecalho.size() > 1 ? cabecalho[1] : "", tela, true};
      RegistraNoLog("Impressão deixada por um caixa parado: " + t.Arquivo->Caminho());
      if (t.Fila != destino) {
        Separa(*t.Arquivo, t.Porta, "ela não é mais a porta deste caixa", tela);
        continue;
      }
      t.Deixada = true;
      if (Segura())
        FProntos.push_back(std::move(t));
      else
        Envia(std::move(t));
    }
  }

  // A line or a job went: the printer prints.
  void Foi() {
    const std::lock_guard<std::mutex> trava(FTrava);
    FFalhando = false;
  }

  void Falha(const std::string& mensagem, const TTela& tela) {
    bool primeira = false;
    {
      const std::lock_guard<std::mutex> trava(FTrava);
      primeira = !FFalhando;
      FFalhas.push_back({mensagem, tela, primeira});
      FFalhando = true;
    }
    // Logged once per failure, as it is told: a printer that fails fails
    // every line it is given until it prints again.
    if (primeira) RegistraNoLog(mensagem);
    QMetaObject::invokeMethod(FContexto.get(), [this] { Avisa(); }, Qt::QueuedConnection);
  }

  // The worker's own.
  int FArquivo = -1;
  std::string FAberto;
  std::unique_ptr<TVexoDevice> FFila;
  std::deque<TTrabalho> FFalhados;  // in order, each sent again after a failure
  // Shared, under FTrava.
  std::mutex FTrava;
  std::condition_variable FTem, FFeito;
  std::deque<TTarefa> FTarefas;
  // Ended while held, and the commands after them, in order (read by the
  // wait).
  std::deque<TTrabalho> FProntos;
  uint64_t FPostas = 0, FFeitas = 0;
  bool FFim = false;
  bool FSegura = false;
  bool FFalhando = false;
  std::vector<TFalha> FFalhas;
  std::vector<TFalha> FSeparadas;  // the printouts set aside, to be told
  // Failures are told through it, on the thread that made the worker.
  std::unique_ptr<QObject> FContexto;
  std::thread FThread;
};

// ============================================================ the printer

TImpressao::TImpressao() = default;

TImpressao::~TImpressao() {
  if (FArquivo >= 0) ::close(FArquivo);
  Esvazia();
}

TImpressao::TEnvio& TImpressao::Envio() {
  if (!FEnvio) {
    FEnvio = std::make_unique<TEnvio>();
    FEnvio->Segura(FRetida);
    // A program that ends prints (or tells) what waits.
    if (QCoreApplication* aplicacao = QCoreApplication::instance())
      QObject::connect(aplicacao, &QCoreApplication::aboutToQuit, FEnvio->Contexto(), [this] { Esvazia(); });
  }
  return *FEnvio;
}

int TImpressao::PausaPorLinha() const { return Dispositivo(Arquivo(FPorta)) ? FPausa : 0; }

bool TImpressao::AbreImpressao() {
  FechaImpressao();
  FDispositivo = false;
  const std::string arquivo = Arquivo(FPorta);
  if (arquivo.empty()) {
    FDestino = DestinoDaPorta(FPorta);
  } else if (Dispositivo(arquivo)) {
    FDestino = arquivo;
    FDispositivo = true;
  } else {
    // A regular file grows.
    FDestino.clear();
    FArquivo = ::open(arquivo.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_APPEND | O_CREAT, 0644);
    if (FArquivo < 0) return FImpressaoAberta = false;
  }
  return FImpressaoAberta = true;
}

void TImpressao::FechaImpressao() {
  FImpressaoAberta = false;
  if (FArquivo >= 0) ::close(FArquivo);
  FArquivo = -1;
}

void TImpressao::Escreve(const AnsiString& bytes) {
  if (!FImpressaoAberta) throw EInOutError("Erro de E/S: não foi possível abrir a porta " + FPorta);
  if (FArquivo < 0 && !FDispositivo) {
    FDono.clear();
    EscreveNaFila(bytes);
    return;
  }
  if (FArquivo < 0) {
    TNoDispositivo& impressao = NoDispositivo(std::exchange(FDono, {}));
    impressao.Arquivo->Acrescenta(bytes);
    impressao.Tamanho += bytes.size();
    TEnvio::TTarefa linha;
    linha.Impressao = FNoDispositivo;
    linha.Fim = impressao.Tamanho;
    linha.Destino = FDestino;
    linha.Porta = FPorta;
    linha.Bytes = bytes;
    linha.Pausa = FPausa;
    linha.Fecha = FConcomitante;
    linha.Serial = FSerial;
    linha.Tela = TelaAtual();
    Envio().Poe(std::move(linha));
    return;
  }
  size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t n = ::write(FArquivo, bytes.data() + feito, bytes.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError("Erro de E/S na porta " + FPorta + ": " + std::strerror(errno));
    feito += static_cast<size_t>(n);
  }
  FDono.clear();
}

TImpressao::TNoDispositivo& TImpressao::NoDispositivo(const std::string& dono) {
  // A printout for another device ends the one open.
  if (FNoDispositivo && FNoDispositivo->Destino != FDestino) Conclui();
  if (!FNoDispositivo) {
    auto impressao = std::make_shared<TNoDispositivo>();
    const std::string cabecalho = CabecalhoDispositivo(FDestino, FPorta, FSerialTexto, FPausa, dono, impressao->Campos);
    impressao->Arquivo = TArquivoPendente::Novo(".aberta");
    impressao->Arquivo->Acrescenta(cabecalho);
    impressao->Destino = FDestino;
    impressao->Dono = dono;
    impressao->Conteudo = cabecalho.size();
    impressao->TemPonto = true;
    FNoDispositivo = std::move(impressao);
  }
  return *FNoDispositivo;
}

void TImpressao::Identifica(const std::string& dono) {
  if (FNoDispositivo && FNoDispositivo->Dono != dono) Conclui();
  FDono = dono;
}

void TImpressao::Marca(const std::string& ponto) {
  if (!FNoDispositivo || !FNoDispositivo->TemPonto) return;
  AnotaPonto(*FNoDispositivo->Arquivo, FNoDispositivo->Campos, ponto, FNoDispositivo->Tamanho);
  SincronizaImpressaoPendente();
}

void TImpressao::EscreveNaFila(const AnsiString& bytes) {
  // A printout for another queue ends the one open.
  if (FAberta && FAbertaDestino != FDestino) Conclui();
  if (!FAberta) {
    std::unique_ptr<TArquivoPendente> aberta = TArquivoPendente::Novo(".aberta");
    // The queue and the port, for a start that finds it left.
    aberta->Acrescenta(FDestino + "\t" + FPorta + "\n");
    FAberta = std::move(aberta);
    FAbertaDestino = FDestino;
    FAbertaPorta = FPorta;
    // What failed before goes first.
    Envio().Poe(TEnvio::TAcao::Reenvia);
  }
  FAberta->Acrescenta(bytes);
}

bool TImpressao::Imprime(const std::string& sTexto, const TFonte& Fonte) {
  if (!FImpressaoAberta) AbreImpressao();
  AnsiString sFonte;
  if (Fonte.Tem(fNegrito)) sFonte += cINegrito;
  if (Fonte.Tem(fItalico)) sFonte += cIItalico;
  if (Fonte.Tem(tExp)) sFonte += cIExpandido;
  if (Fonte.Tem(t10cpi)) sFonte += c10cpi;
  if (Fonte.Tem(t12cpi)) sFonte += c12cpi;
  if (Fonte.Tem(t17cpi)) sFonte += c17cpi;
  if (Fonte.Tem(Justif)) sFonte += cJustif;
  const AnsiString sFonteDeslig = cFNegrito + cFExpandido + cFItalico;
  // Every line in the printer's code page (aligned lines are converted as
  // they are filled).
  AnsiString texto = tiraacento(sTexto);
  for (TFonteItem alinhamento : {Esquerda, Centraliza, Direita})
    if (Fonte.Tem(alinhamento)) texto = JustificaTexto(sTexto, 48, TFonte{alinhamento}, " ");
  try {
    if (Fonte.Tem(Justif))
      Escreve(sFonte + cJustif + texto + sFonteDeslig + "\r\n");
    else
      Escreve(sFonte + texto + sFonteDeslig + "\r\n");
  } catch (const EInOutError&) {
    throw;
  } catch (const std::exception& e) {
    throw EInOutError(std::string("Erro de E/S na porta ") + FPorta + ": " + e.what());
  }
  if (FConcomitante) FechaImpressao();
  return true;
}

void TImpressao::Conclui() {
  if (FNoDispositivo) {
    // Ended: a start that finds it left knows its owner handed it all over.
    try {
      FNoDispositivo->Arquivo->MudaExtensao(".prn");
    } catch (const std::exception& e) {
      RegistraNoLog(e.what());
    }
    TEnvio::TTarefa fim;
    fim.Acao = TEnvio::TAcao::Fim;
    fim.Porta = FPorta;
    fim.Impressao = std::move(FNoDispositivo);
    FNoDispositivo.reset();
    Envio().Poe(std::move(fim));
  }
  if (!FAberta) return;
  TEnvio::TTarefa fim;
  fim.Acao = TEnvio::TAcao::Conclui;
  fim.Destino = FAbertaDestino;
  fim.Porta = FAbertaPorta;
  fim.Tela = TelaAtual();
  std::shared_ptr<TArquivoPendente> aberta = std::move(FAberta);
  try {
    aberta->MudaExtensao(".prn");
  } catch (const std::exception& e) {
    // Sent all the same: a start that found it left would send it too.
    RegistraNoLog(e.what());
  }
  fim.Arquivo = std::move(aberta);
  Envio().Poe(std::move(fim));
}

void TImpressao::SetSerial(const std::string& parametros) {
  if (parametros == FSerialTexto) return;
  FSerial = LeParametrosSerial(parametros);
  FSerialTexto = parametros;
}

TImpressao::TRetomada TImpressao::Retoma(const std::string& dono) {
  TRetomada retomada;
  if (!DirectoryExists(PastaImpressaoPendente())) return retomada;
  // A device's printouts are taken here; a queue's are let go, for the
  // worker, which looks for them before the devices' go again.
  std::vector<TImpressaoDeixada> deixadas = ImpressoesDeixadas();
  // Only what was meant for the printer's port goes, on a device that is
  // there: the rest is set aside.
  const std::string destino = DestinoDaPorta(FPorta);
  TEnvio::TTarefa retoma;
  retoma.Acao = TEnvio::TAcao::Retoma;
  retoma.Destino = destino;
  retoma.Tela = TelaAtual();
  Envio().Poe(std::move(retoma));
  for (TImpressaoDeixada& d : deixadas) try {
      const bool nestaPorta = d.Destino() == destino && ::access(destino.c_str(), F_OK) == 0;
      if (nestaPorta && d.DoDono(dono) && !d.Concluida && !retomada.Continua) {
        // The owner's, which goes on with its next lines.
        const TImpressaoDeixada::TReenvio reenvio = d.Continuacao();
        retomada.Continua = true;
        retomada.Ponto = d.Ponto();
        FNoDispositivo = TomaDeixada(d);
        ReenviaLinhas(FNoDispositivo, d, reenvio.De, false);
        retomada.Reimpressas += reenvio.Inteira ? 1 : 0;
      } else if (nestaPorta || d.Impresso() >= d.Conteudo.size()) {
        if (const auto reenvio = d.Reimpressao()) {
          ReenviaLinhas(TomaDeixada(d), d, reenvio->De, true);
          (d.Falhou ? retomada.ReimpressasDaImpressora : retomada.Reimpressas) += reenvio->Inteira ? 1 : 0;
        }
      } else {
        Envio().Separa(*d.Arquivo, d.Porta(),
                       d.Destino() != destino ? "ela não é mais a porta deste caixa"
                                              : "Erro de E/S: não foi possível abrir a porta " + d.Porta(),
                       TelaAtual());
      }
    } catch (const std::exception& e) {
      RegistraNoLog(std::string("Impressão deixada: ") + e.what());
    }
  return retomada;
}

std::shared_ptr<TImpressao::TNoDispositivo> TImpressao::TomaDeixada(TImpressaoDeixada& deixada) {
  auto impressao = std::make_shared<TNoDispositivo>();
  impressao->Destino = deixada.Destino();
  impressao->Dono = deixada.Dono();
  impressao->Conteudo = deixada.Inicio;
  impressao->Campos = deixada.Campos;
  impressao->TemPonto = deixada.TemPonto();
  impressao->Tamanho = deixada.Conteudo.size();
  impressao->Arquivo = std::move(deixada.Arquivo);
  return impressao;
}

void TImpressao::ReenviaLinhas(const std::shared_ptr<TNoDispositivo>& impressao, const TImpressaoDeixada& deixada,
                               size_t de, bool conclui) {
  const std::string& porta = deixada.Porta();
  TParametrosSerial serial;
  try {
    serial = LeParametrosSerial(deixada.Serial());
  } catch (const std::exception& e) {
    RegistraNoLog("Impressão na porta " + porta + ": " + e.what());
  }
  int pausa = kPausaImpressoraPadrao;
  TryStrToInt(deixada.Pausa(), pausa);
  // Line by line, as it was first written.
  const std::string& conteudo = deixada.Conteudo;
  while (de < conteudo.size()) {
    const size_t quebra = conteudo.find('\n', de);
    const size_t ate = quebra == std::string::npos ? conteudo.size() : quebra + 1;
    TEnvio::TTarefa linha;
    linha.Impressao = impressao;
    linha.Fim = ate;
    linha.Destino = impressao->Destino;
    linha.Porta = porta;
    linha.Bytes = conteudo.substr(de, ate - de);
    linha.Pausa = pausa;
    linha.Fecha = true;
    linha.Serial = serial;
    linha.Tela = TelaAtual();
    Envio().Poe(std::move(linha));
    de = ate;
  }
  if (!conclui) return;
  TEnvio::TTarefa fim;
  fim.Acao = TEnvio::TAcao::Fim;
  fim.Porta = porta;
  fim.Impressao = impressao;
  Envio().Poe(std::move(fim));
}

void TImpressao::Retem() {
  FRetida = true;
  if (FEnvio) FEnvio->Segura(true);
}

void TImpressao::Libera() {
  FRetida = false;
  // Once the screen's thread is back in its event loop, unless held again.
  if (FEnvio)
    QMetaObject::invokeMethod(
        FEnvio->Contexto(), [this] { if (!FRetida) FEnvio->Segura(false); }, Qt::QueuedConnection);
}

void TImpressao::Confere() {
  if (FEnvio && FEnvio->Falhando()) Aguarda();
}

void TImpressao::Aguarda() {
  if (!FEnvio) return;
  FEnvio->Poe(TEnvio::TAcao::Prontos);
  {
    // Keys typed meanwhile wait for the answer; the failures are this
    // caller's, not the screen's to be told.
    const TTrabalhoCaixa trabalho;
    struct TConferindo {
      explicit TConferindo(TEnvio& e) : Envio(e) { ++Envio.Conferindo; }
      ~TConferindo() { --Envio.Conferindo; }
      TEnvio& Envio;
    } conferindo(*FEnvio);
    const TTela tela = TelaAtual();
    const auto inicio = std::chrono::steady_clock::now();
    bool avisada = false;
    while (!FEnvio->Espera(10)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (!avisada && tela && tela->Vivo && tela->Espera &&
          std::chrono::steady_clock::now() - inicio >= std::chrono::milliseconds(kAntesDoAviso)) {
        avisada = true;
        tela->Espera(true);
      }
    }
    if (avisada && tela->Vivo) tela->Espera(false);
  }
  const std::vector<TEnvio::TFalha> falhas = FEnvio->Falhas();
  if (!falhas.empty()) throw EInOutError(falhas.front().Mensagem);
}

void TImpressao::EmOrdem(std::function<void()> comando) {
  TEnvio::TTarefa tarefa;
  tarefa.Acao = TEnvio::TAcao::Comando;
  tarefa.Comando = std::move(comando);
  Envio().Poe(std::move(tarefa));
}

void TImpressao::Esvazia() {
  if (!FEnvio) return;
  FEnvio->Poe(TEnvio::TAcao::EnviaTudo);
  FEnvio->Espera();
  FEnvio->Avisa();
}

std::string TImpressao::JustificaTexto(const std::string& texto, int qtde_caracteres, const TFonte& tipo,
                                       const std::string& caracter) {
  if (tipo.Tem(Direita)) return texto_justifica(texto, qtde_caracteres, caracter, taDireita);
  if (tipo.Tem(Esquerda)) return texto_justifica(texto, qtde_caracteres, caracter, taEsquerda);
  if (tipo.Tem(Centraliza)) return texto_justifica(texto, qtde_caracteres, caracter, taCentralizado);
  return tiraacento(texto);
}

std::string TImpressao::tiraacento(const std::string& texto) { return ::tiraacento(texto); }

void TImpressao::Expulsa() {
  if (FLinhasFinal < 0) return;
  if (!FImpressaoAberta) AbreImpressao();
  for (int i = 0; i <= FLinhasFinal; ++i) Escreve("\x0C");
  if (FConcomitante) FechaImpressao();
}
