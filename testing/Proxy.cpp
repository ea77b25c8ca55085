#include "testing/Proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace fake {

namespace {

void Envia(int fd, const char* dados, size_t n) {
  while (n > 0) {
    const ssize_t feitos = ::send(fd, dados, n, MSG_NOSIGNAL);
    if (feitos <= 0) return;  // the other side went away
    dados += feitos;
    n -= static_cast<size_t>(feitos);
  }
}

std::string Maiusculas(std::string texto) {
  for (char& c : texto) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return texto;
}

bool Contem(const std::string& texto, const std::string& trecho) {
  return Maiusculas(texto).find(Maiusculas(trecho)) != std::string::npos;
}

}  // namespace

struct Proxy::Ligacao {
  int Cliente = -1, Servidor = -1;
  std::string DoCliente;  // the till's bytes not passed on yet
  bool ClienteFechou = false;
  bool Terminou = false;
  // A statement held while stopped that the server has not answered yet
  // (under lock_), and whether it has been passed on since.
  bool Retido = false, RetidoRepassado = false;
  // Cut now, or once the server answers what was passed on; or the till's
  // side only, the server's kept open.
  bool Corta = false, CortaNaResposta = false, CortaCaixa = false;
};

Proxy::Proxy(int escuta, std::function<int()> liga, TPacote pacote)
    : escuta_(escuta), liga_(std::move(liga)), pacote_(std::move(pacote)) {
  aceita_ = std::thread([this] { Aceita(); });
}

Proxy::~Proxy() {
  fim_ = true;
  mudou_.notify_all();
  if (aceita_.joinable()) aceita_.join();
  for (std::thread& t : threads_) t.join();
  ::close(escuta_);
}

void Proxy::Para() {
  parado_ = true;
}

void Proxy::Arma(const std::string& trecho, const std::string& depoisDe, Acao acao) {
  std::lock_guard<std::mutex> guarda(lock_);
  trecho_ = trecho;
  depoisDe_ = depoisDe;
  anterior_ = nullptr;
  acao_ = acao;
}

void Proxy::ParaEm(const std::string& trecho, const std::string& depoisDe, bool depoisDoServidor) {
  Arma(trecho, depoisDe, depoisDoServidor ? Acao::ParaDepois : Acao::Para);
}

void Proxy::CortaEm(const std::string& trecho, Corte quando, const std::string& depoisDe) {
  switch (quando) {
    case Corte::AntesDoServidor: Arma(trecho, depoisDe, Acao::CortaAntes); break;
    case Corte::DepoisDoServidor: Arma(trecho, depoisDe, Acao::CortaDepois); break;
    case Corte::SoDoCaixa: Arma(trecho, depoisDe, Acao::CortaCaixa); break;
    case Corte::SoDoCaixaDepoisDoServidor: Arma(trecho, depoisDe, Acao::CortaCaixaDepois); break;
  }
  cortou_ = false;
}

void Proxy::Desarma() {
  std::lock_guard<std::mutex> guarda(lock_);
  trecho_.clear();
}

void Proxy::Continua() {
  // The sessions holding a statement (the till may still wait for its
  // answer), and those whose till hung up while it waited.
  std::vector<std::shared_ptr<Ligacao>> retidas, largadas;
  {
    std::lock_guard<std::mutex> guarda(lock_);
    for (const auto& l : ligacoes_) {
      if (l->Terminou) continue;
      if (l->Retido) retidas.push_back(l);
      pollfd p{l->Cliente, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP))) largadas.push_back(l);
    }
    retidasPrimeiro_ = !retidas.empty();
    parado_ = false;
  }
  mudou_.notify_all();
  std::unique_lock<std::mutex> guarda(lock_);
  // The server answers within its own lock waits: the bound below is only
  // there so that a fault of ours ends the test instead of hanging it, and
  // a loaded machine never meets it.
  constexpr auto kNuncaAlcancado = std::chrono::seconds(60);
  // What the server was given first is answered first, as a server that
  // comes back does: only then does what the till sent meanwhile go on.
  mudou_.wait_for(guarda, kNuncaAlcancado, [&] {
    return std::all_of(retidas.begin(), retidas.end(), [](const auto& l) { return l->Terminou || !l->Retido; });
  });
  retidasPrimeiro_ = false;
  mudou_.notify_all();
  mudou_.wait_for(guarda, kNuncaAlcancado, [&] {
    return std::all_of(largadas.begin(), largadas.end(), [](const auto& l) { return l->Terminou; });
  });
}

bool Proxy::Espera(const Ligacao& l) const { return parado_ || (retidasPrimeiro_ && !l.Retido); }

std::vector<std::string> Proxy::Comandos() const {
  std::lock_guard<std::mutex> guarda(lock_);
  return comandos_;
}

void Proxy::Aceita() {
  while (!fim_) {
    pollfd p{escuta_, POLLIN, 0};
    if (parado_ || ::poll(&p, 1, 20) <= 0) {
      if (parado_) ::usleep(20000);
      continue;
    }
    const int cliente = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    if (cliente < 0) continue;
    auto ligacao = std::make_shared<Ligacao>();
    ligacao->Cliente = cliente;
    ligacao->Servidor = liga_();
    std::lock_guard<std::mutex> guarda(lock_);
    ligacoes_.push_back(ligacao);
    threads_.emplace_back([this, ligacao] { Serve(ligacao); });
  }
}

Proxy::Acao Proxy::Dispara(const Ligacao& ligacao, const std::string& comando) {
  std::lock_guard<std::mutex> guarda(lock_);
  if (trecho_.empty()) return Acao::Nada;
  if (!depoisDe_.empty()) {
    // Sent again (on another connection: the change tried anew), aimed there.
    if (Contem(comando, depoisDe_)) {
      anterior_ = &ligacao;
      return Acao::Nada;
    }
    if (anterior_ != &ligacao) return Acao::Nada;
  }
  if (!Contem(comando, trecho_)) return Acao::Nada;
  trecho_.clear();
  if (acao_ != Acao::Para && acao_ != Acao::ParaDepois) cortou_ = true;
  return acao_;
}

bool Proxy::Repassa(Ligacao& l) {
  size_t inicio = 0;
  while (inicio < l.DoCliente.size()) {
    std::string comando;
    const size_t tamanho = pacote_(std::string_view(l.DoCliente).substr(inicio), comando);
    if (tamanho == 0) break;
    if (l.CortaNaResposta) break;
    if (parado_) {
      Retem(l);
      break;
    }
    if (!comando.empty()) {
      const Acao acao = Dispara(l, comando);
      if (acao == Acao::Para) {
        parado_ = true;
        Retem(l);
        break;
      }
      if (acao == Acao::CortaAntes) {
        l.Corta = true;
        break;
      }
      if (acao == Acao::CortaCaixa) {
        l.CortaCaixa = true;
        break;
      }
      l.CortaNaResposta = acao == Acao::CortaDepois;
      l.CortaCaixa = acao == Acao::CortaCaixaDepois;
      std::lock_guard<std::mutex> guarda(lock_);
      comandos_.push_back(comando);
      // Its answer held, as if the server had stopped once it got it.
      if (acao == Acao::ParaDepois) l.Retido = parado_ = true;
    }
    Envia(l.Servidor, l.DoCliente.data() + inicio, tamanho);
    l.RetidoRepassado = l.Retido;
    inicio += tamanho;
    if (l.CortaNaResposta || l.CortaCaixa || parado_) break;
  }
  l.DoCliente.erase(0, inicio);
  return !parado_;
}

void Proxy::Retem(Ligacao& l) {
  std::lock_guard<std::mutex> guarda(lock_);
  l.Retido = true;
}

void Proxy::Serve(std::shared_ptr<Ligacao> ligacao) {
  Ligacao& l = *ligacao;
  bool meioFechado = false;
  char buffer[16384];
  while (!fim_ && l.Servidor >= 0) {
    {
      std::unique_lock<std::mutex> guarda(lock_);
      if (Espera(l)) {
        mudou_.wait_for(guarda, std::chrono::milliseconds(50), [&] { return !Espera(l) || fim_; });
        continue;
      }
    }
    if (!Repassa(l)) continue;
    if (l.Corta) break;
    if (l.CortaCaixa && !l.ClienteFechou) {
      // The server's side waits, never told, until the server ends it.
      std::lock_guard<std::mutex> guarda(lock_);
      ::close(l.Cliente);
      l.Cliente = -1;
      l.ClienteFechou = true;
      l.DoCliente.clear();
    }
    // The till went away: the server gets the end after what it sent.
    if (l.ClienteFechou && !l.CortaCaixa && l.DoCliente.empty() && !meioFechado) {
      ::shutdown(l.Servidor, SHUT_WR);
      meioFechado = true;
    }
    pollfd p[2] = {{l.Servidor, POLLIN, 0}, {l.ClienteFechou ? -1 : l.Cliente, POLLIN, 0}};
    if (::poll(p, 2, 20) <= 0 || parado_) continue;
    if (p[1].revents) {
      const ssize_t n = ::recv(l.Cliente, buffer, sizeof buffer, 0);
      if (n <= 0)
        l.ClienteFechou = true;
      else
        l.DoCliente.append(buffer, static_cast<size_t>(n));
    }
    if (p[0].revents) {
      const ssize_t n = ::recv(l.Servidor, buffer, sizeof buffer, 0);
      // The server answered the statement of a cut: the answer is dropped.
      if (n <= 0 || l.CortaNaResposta) break;
      if (!l.ClienteFechou) Envia(l.Cliente, buffer, static_cast<size_t>(n));
      if (l.RetidoRepassado) {
        std::lock_guard<std::mutex> guarda(lock_);
        l.Retido = l.RetidoRepassado = false;
        mudou_.notify_all();
      }
    }
  }
  std::lock_guard<std::mutex> guarda(lock_);
  if (l.Cliente >= 0) ::close(l.Cliente);
  if (l.Servidor >= 0) ::close(l.Servidor);
  l.Terminou = true;
  mudou_.notify_all();
}

}  // namespace fake
