#include "sale/UImpressao.h"

#include <QCoreApplication>
#include <QObject>

#include <fcntl.h>
#include <sys/stat.h>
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
#include "sale/BloqueioEntrada.h"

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

// A device (a port's character device), not a file (nor a folder, which
// fails as a file does).
bool Dispositivo(const std::string& arquivo) {
  struct stat st {};
  return !arquivo.empty() && ::stat(arquivo.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool EhFila(const std::string& destino) { return StartsStr("RAW:", destino); }

using TTela = std::shared_ptr<TTelaQueImprime::TDestino>;

// The screens that print, the last made on top.
std::vector<TTela>& Telas() {
  static std::vector<TTela> telas;
  return telas;
}

TTela TelaAtual() { return Telas().empty() ? nullptr : Telas().back(); }

}  // namespace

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
// jobs, in the order they were handed over, on a thread of its own. What
// fails is logged and kept for the screen that printed it (told through the
// screen's thread), unless a caller waiting for the answer takes it first;
// until a line goes again, the printer is failing.
class TImpressao::TEnvio {
public:
  // A line, or what a queue's printouts need (no destination).
  enum class TAcao {
    Linha,
    Conclui,      // the printout ends: its job goes, or waits while held
    Prontos,      // the printouts ended while held go now
    EnviaTudo,    // those and the lines not yet sent go now
    Comando,      // a command of the caller's, run here in its turn
  };
  struct TTarefa {
    TAcao Acao = TAcao::Linha;
    std::string Destino;  // a device's file, or "RAW:" and a queue
    std::string Porta;    // as the settings name it, for the messages
    AnsiString Bytes;
    int Pausa = 0;
    bool Fecha = false;  // the device is closed after the line
    TTela Tela;
    std::function<void()> Comando;
  };
  struct TFalha {
    std::string Mensagem;
    TTela Tela;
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
  void Poe(TAcao acao) {
    TTarefa tarefa;
    tarefa.Acao = acao;
    Poe(std::move(tarefa));
  }

  // While held a queue gets no job: the printouts ended meanwhile wait for
  // the release, and the lines for more than the quiet time.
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
  // caller waits for the printer's answer: it takes them.
  void Avisa() {
    if (Conferindo > 0) return;
    for (const TFalha& f : Falhas())
      if (f.Tela && f.Tela->Vivo) try {
          f.Tela->Avisa(f.Mensagem);
        } catch (const std::exception& e) {
          RegistraNoLog(std::string("Aviso de falha da impressora: ") + e.what());
        }
  }

private:
  // A queue's lines not yet sent (or of a job it did not take).
  struct TLote {
    AnsiString Bytes;
    std::string Fila, Porta;
    TTela Tela;
  };

  void Laco() {
    for (;;) {
      TTarefa tarefa;
      {
        std::unique_lock<std::mutex> trava(FTrava);
        const auto tem = [this] { return !FTarefas.empty() || FFim; };
        if (FSegura || FLote.Bytes.empty()) {
          FTem.wait(trava, [&] { return tem() || (!FSegura && (!FProntos.empty() || !FLote.Bytes.empty())); });
          if (!tem()) {
            // Released: what ended meanwhile goes; the rest waits for the
            // quiet time.
            trava.unlock();
            EnviaProntos();
            continue;
          }
        } else if (!FTem.wait_for(trava, std::chrono::milliseconds(kOcioFila), tem)) {
          // No line for a moment: the customer sees what was rung up.
          trava.unlock();
          EnviaLote();
          continue;
        }
        if (FTarefas.empty()) {
          trava.unlock();
          EnviaProntos();
          EnviaLote();
          return;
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

  void Executa(const TTarefa& t) {
    switch (t.Acao) {
      case TAcao::Linha: break;
      case TAcao::Conclui:
        if (Segura()) {
          if (!FLote.Bytes.empty()) FProntos.push_back(std::exchange(FLote, {}));
          return;
        }
        [[fallthrough]];
      case TAcao::EnviaTudo:
        EnviaProntos();
        EnviaLote();
        return;
      case TAcao::Prontos:
        EnviaProntos();
        return;
      case TAcao::Comando:
        try {
          t.Comando();
        } catch (const std::exception& e) {
          RegistraNoLog(std::string("Comando na impressora: ") + e.what());
        }
        return;
    }
    if (EhFila(t.Destino)) {
      PoeNoLote(t);
    } else {
      try {
        EscreveDispositivo(t);
        Foi();
      } catch (const std::exception& e) {
        Falha(e.what(), t.Tela);
      }
    }
  }

  void PoeNoLote(const TTarefa& t) {
    // Another queue's lines go first; lines kept from a job that failed go
    // before the first line of a new printout.
    if (!FLote.Bytes.empty() && FLote.Fila != t.Destino) EnviaLote();
    if (FLote.Bytes.empty()) EnviaRetido(t.Tela);
    FLote.Bytes += t.Bytes;
    FLote.Fila = t.Destino;
    FLote.Porta = t.Porta;
    FLote.Tela = t.Tela;
  }

  void EscreveDispositivo(const TTarefa& t) {
    if (FArquivo >= 0 && FAberto != t.Destino) FechaDispositivo();
    if (FArquivo < 0) {
      FArquivo = ::open(t.Destino.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (FArquivo < 0) throw EInOutError("Erro de E/S: não foi possível abrir a porta " + t.Porta);
      FAberto = t.Destino;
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
    if (t.Pausa > 0) Sleep(t.Pausa);
    if (t.Fecha) FechaDispositivo();
  }

  void FechaDispositivo() {
    if (FArquivo >= 0) ::close(FArquivo);
    FArquivo = -1;
  }

  // One job; raises EInOutError when the queue does not take it.
  void EnviaTrabalho(const TLote& lote) {
    try {
      if (!FFila) FFila = std::make_unique<TVexoDevice>();
      if (FFila->Porta() != lote.Fila) {
        FFila->Desativar();
        FFila->SetPorta(lote.Fila);
      }
      // The queue is looked up once: the device keeps it (and looks it up
      // again after a job it did not take).
      FFila->Ativar();
      FFila->EnviaString(lote.Bytes);
    } catch (const std::exception& e) {
      throw EInOutError(std::string("Erro de E/S na porta ") + lote.Porta + ": " + e.what());
    }
  }

  // The lines a job that failed left, sent again; false when they still
  // fail (told to the screen given).
  bool EnviaRetido(const TTela& tela) {
    if (FRetido.Bytes.empty()) return true;
    try {
      EnviaTrabalho(FRetido);
      FRetido = {};
      Foi();
      return true;
    } catch (const std::exception& e) {
      Falha(e.what(), tela);
      return false;
    }
  }

  bool Segura() {
    const std::lock_guard<std::mutex> trava(FTrava);
    return FSegura;
  }

  void EnviaProntos() {
    while (!FProntos.empty()) {
      TLote lote = std::move(FProntos.front());
      FProntos.pop_front();
      Envia(std::move(lote));
    }
  }

  void EnviaLote() {
    if (!FLote.Bytes.empty()) Envia(std::exchange(FLote, {}));
  }

  void Envia(TLote lote) {
    // What a job that failed left goes first: no line passes it.
    if (!EnviaRetido(lote.Tela)) {
      if (FRetido.Fila == lote.Fila) {
        FRetido.Bytes += lote.Bytes;
        return;
      }
      RegistraNoLog("Impressão na porta " + FRetido.Porta + ": linhas descartadas, a impressora mudou");
      FRetido = {};
    }
    try {
      EnviaTrabalho(lote);
      Foi();
    } catch (const std::exception& e) {
      Falha(e.what(), lote.Tela);
      FRetido = std::move(lote);
    }
  }

  // A line or a job went: the printer prints.
  void Foi() {
    const std::lock_guard<std::mutex> trava(FTrava);
    FFalhando = false;
  }

  void Falha(const std::string& mensagem, const TTela& tela) {
    RegistraNoLog(mensagem);
    {
      const std::lock_guard<std::mutex> trava(FTrava);
      FFalhas.push_back({mensagem, tela});
      FFalhando = true;
    }
    QMetaObject::invokeMethod(FContexto.get(), [this] { Avisa(); }, Qt::QueuedConnection);
  }

  // The worker's own.
  int FArquivo = -1;
  std::string FAberto;
  std::unique_ptr<TVexoDevice> FFila;
  TLote FLote, FRetido;
  std::deque<TLote> FProntos;  // ended while held, in order
  // Shared, under FTrava.
  std::mutex FTrava;
  std::condition_variable FTem, FFeito;
  std::deque<TTarefa> FTarefas;
  uint64_t FPostas = 0, FFeitas = 0;
  bool FFim = false;
  bool FSegura = false;
  bool FFalhando = false;
  std::vector<TFalha> FFalhas;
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

int TImpressao::PausaPorLinha() const { return Dispositivo(Arquivo(FPorta)) ? iPausaLinhaImpressao : 0; }

bool TImpressao::AbreImpressao() {
  FechaImpressao();
  FDispositivo = false;
  const std::string arquivo = Arquivo(FPorta);
  if (arquivo.empty()) {
    FDestino = StartsStr("RAW:", UpperCase(FPorta)) ? "RAW:" + FPorta.substr(4) : "RAW:" + FPorta;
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
  if (FArquivo < 0) {
    Envio().Poe({TEnvio::TAcao::Linha, FDestino, FPorta, bytes, FDispositivo ? iPausaLinhaImpressao : 0,
                 FConcomitante, TelaAtual(), {}});
    return;
  }
  size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t n = ::write(FArquivo, bytes.data() + feito, bytes.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError("Erro de E/S na porta " + FPorta + ": " + std::strerror(errno));
    feito += static_cast<size_t>(n);
  }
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
  if (FEnvio) FEnvio->Poe(TEnvio::TAcao::Conclui);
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
