#include "testing/Proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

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
  int Numero = 0;  // in the order the connections were taken
  int Cliente = -1, Servidor = -1;
  std::unique_ptr<TConversa> Conversa;
  std::string DoCliente;  // the till's bytes not passed on yet
  bool ClienteFechou = false;
  bool Terminou = false;
  // A statement held while stopped whose answer the server has not given
  // whole yet (under lock_); whether it has been passed on since, and the
  // count of requests passed on up to it.
  bool Retido = false, RetidoRepassado = false;
  size_t RetidoNumero = 0;
  // The requests passed on so far.
  size_t Repassados = 0;
  // The held statement's text, the last statement passed on, and what of
  // the exchange cannot be read (under lock_): for Continua's failure.
  std::string ComandoRetido, UltimoComando, Ilegivel;
  // Cut now, or once the server answers what was passed on; or the till's
  // side only, the server's kept open.
  bool Corta = false, CortaNaResposta = false, CortaCaixa = false;
};

Proxy::Proxy(int escuta, std::function<int()> liga, TNovaConversa conversa)
    : escuta_(escuta), liga_(std::move(liga)), conversa_(std::move(conversa)) {
  aceita_ = std::thread([this] { Aceita(); });
}

Proxy::~Proxy() {
  {
    std::lock_guard<std::mutex> guarda(lock_);
    fim_ = true;
  }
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

void Proxy::Continua(std::chrono::milliseconds limite) {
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
  const auto prazo = std::chrono::steady_clock::now() + limite;
  const auto respondidas = [&] {
    return std::all_of(retidas.begin(), retidas.end(), [](const auto& l) { return l->Terminou || !l->Retido; });
  };
  const auto ilegivel = [&] {
    return std::any_of(retidas.begin(), retidas.end(), [](const auto& l) { return !l->Ilegivel.empty(); });
  };
  // What the server was given first is answered first, as a server that
  // comes back does: only then does what the till sent meanwhile go on. The
  // server answers within its own lock waits: the bound is only there so
  // that a fault ends the test with its cause instead of hanging it.
  mudou_.wait_until(guarda, prazo, [&] { return respondidas() || ilegivel(); });
  retidasPrimeiro_ = false;
  mudou_.notify_all();
  if (respondidas())
    mudou_.wait_until(guarda, prazo, [&] {
      return std::all_of(largadas.begin(), largadas.end(), [](const auto& l) { return l->Terminou; });
    });
  const std::string faltam = Faltam(retidas, largadas);
  if (faltam.empty()) return;
  if (ilegivel()) throw std::runtime_error("Proxy::Continua: não sabe ler a resposta do servidor:" + faltam);
  throw std::runtime_error("Proxy::Continua: esperou " + Duracao(limite) + ", em vão, pelo servidor:" + faltam);
}

std::string Proxy::Faltam(const std::vector<std::shared_ptr<Ligacao>>& retidas,
                          const std::vector<std::shared_ptr<Ligacao>>& largadas) const {
  std::string faltam;
  for (const auto& l : retidas) {
    if (l->Terminou || !l->Retido) continue;
    faltam += "\n- a resposta inteira ao que a sessão " + std::to_string(l->Numero) + " tinha retido: \"" +
              l->ComandoRetido + "\"";
    if (!l->RetidoRepassado) faltam += " (não repassado ao servidor)";
    if (!l->Ilegivel.empty()) faltam += " (resposta ilegível: " + l->Ilegivel + ")";
  }
  for (const auto& l : largadas)
    if (!l->Terminou)
      faltam += "\n- o fim da sessão " + std::to_string(l->Numero) + ", largada pelo caixa (último comando: \"" +
                l->UltimoComando + "\")";
  return faltam;
}

bool Proxy::Espera(const Ligacao& l) const { return parado_ || (retidasPrimeiro_ && !l.Retido); }

std::vector<std::string> Proxy::Comandos() const {
  std::lock_guard<std::mutex> guarda(lock_);
  return comandos_;
}

void Proxy::Aceita() {
  while (!fim_) {
    if (parado_) {
      // Stopped, it takes no connection until it goes on.
      std::unique_lock<std::mutex> guarda(lock_);
      mudou_.wait_for(guarda, std::chrono::milliseconds(50), [this] { return !parado_ || fim_; });
      continue;
    }
    pollfd p{escuta_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int cliente = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    if (cliente < 0) continue;
    auto ligacao = std::make_shared<Ligacao>();
    ligacao->Cliente = cliente;
    ligacao->Servidor = liga_();
    ligacao->Conversa = conversa_();
    std::lock_guard<std::mutex> guarda(lock_);
    ligacao->Numero = ++numeradas_;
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
    const size_t tamanho = l.Conversa->Pedido(std::string_view(l.DoCliente).substr(inicio), comando);
    if (tamanho == 0) break;
    if (l.CortaNaResposta) break;
    if (parado_) {
      Retem(l, comando);
      break;
    }
    if (!comando.empty()) {
      const Acao acao = Dispara(l, comando);
      if (acao == Acao::Para) {
        parado_ = true;
        Retem(l, comando);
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
      l.UltimoComando = comando;
      // Its answer held, as if the server had stopped once it got it.
      if (acao == Acao::ParaDepois) {
        l.Retido = parado_ = true;
        l.ComandoRetido = comando;
      }
    }
    const std::string_view pedido = std::string_view(l.DoCliente).substr(inicio, tamanho);
    Envia(l.Servidor, pedido.data(), tamanho);
    l.Conversa->Repassado(pedido);
    ++l.Repassados;
    if (l.Retido && !l.RetidoRepassado) {
      // Answered once the server has answered every request up to it whole.
      std::lock_guard<std::mutex> guarda(lock_);
      l.RetidoRepassado = true;
      l.RetidoNumero = l.Repassados;
    }
    Confere(l);
    inicio += tamanho;
    if (l.CortaNaResposta || l.CortaCaixa || parado_) break;
  }
  l.DoCliente.erase(0, inicio);
  return !parado_;
}

void Proxy::Retem(Ligacao& l, const std::string& comando) {
  std::lock_guard<std::mutex> guarda(lock_);
  if (l.Retido) return;
  l.Retido = true;
  l.ComandoRetido = comando.empty() ? "(um pedido que não é um comando)" : comando;
}

void Proxy::Confere(Ligacao& l) {
  std::string ilegivel = l.Conversa->Ilegivel();
  const bool respondido = l.RetidoRepassado && l.Conversa->Respondidos() >= l.RetidoNumero;
  if (ilegivel.empty() && !respondido) return;
  std::lock_guard<std::mutex> guarda(lock_);
  if (!l.Retido && ilegivel == l.Ilegivel) return;
  l.Ilegivel = std::move(ilegivel);
  if (respondido) l.Retido = l.RetidoRepassado = false;
  mudou_.notify_all();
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
      l.Conversa->Resposta(std::string_view(buffer, static_cast<size_t>(n)));
      Confere(l);
    }
  }
  std::lock_guard<std::mutex> guarda(lock_);
  if (l.Cliente >= 0) ::close(l.Cliente);
  if (l.Servidor >= 0) ::close(l.Servidor);
  l.Terminou = true;
  mudou_.notify_all();
}

}  // namespace fake
