/*
 * Plays a payment service over TCP: each request frame is decoded into a map of fields, journaled
 * and answered with one frame. Serve holds the transaction under way in local variables, so it
 * lives and dies with its connection, while the scripts, journals, one-shot flags and NSU counter
 * belong to the server and are guarded by lock_. A transaction starts with an executar request,
 * goes through its collection steps one answer at a time and ends in a result. A script must be
 * queued before the request that is to use it.
 */
#include "testing/VeSPagueServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>

#include "platform/CodePages.h"

namespace fake {

namespace {

std::string Q(const std::string& v) { return "\"" + v + "\""; }

// Quotes each item and joins them with a semicolon: A and B give "A";"B". An empty list gives an
// empty string, without quotes.
std::string Lista(const std::vector<std::string>& itens) {
  std::string r;
  for (const std::string& i : itens) r += (r.empty() ? "" : ";") + Q(i);
  return r;
}

}  // namespace

const std::string VeSPagueServer::Terminador = "\r\n\t\t\r\n\t\t\t\r\n\t\t\r\n\t";

VeSPagueServer::VeSPagueServer(bool iniciar) {
  if (iniciar) Start();
}

// Stops while this class's members still exist, since Serve uses them and the base destructor runs
// only after they are gone.
VeSPagueServer::~VeSPagueServer() { Stop(); }

std::unique_ptr<Connection> VeSPagueServer::MakeConnection(int fd) {
  // A till may keep its connection quiet between a payment and its confirmation.
  return std::make_unique<Connection>(fd, 600000);
}

void VeSPagueServer::Programar(const std::string& nome, Transacao t) {
  std::lock_guard<std::mutex> l(lock_);
  programadas_[nome].push_back(std::move(t));
}

std::vector<std::string> VeSPagueServer::Diario() const {
  std::lock_guard<std::mutex> l(lock_);
  return diario_;
}

// Filters a copy made by Diario, so lock_ is not held meanwhile; the prefix must match from the
// first character, and an empty one matches every line.
std::vector<std::string> VeSPagueServer::Chamadas(const std::string& prefixo) const {
  std::vector<std::string> r;
  for (const std::string& d : Diario())
    if (d.rfind(prefixo, 0) == 0) r.push_back(d);
  return r;
}

std::vector<std::string> VeSPagueServer::Quadros() const {
  std::lock_guard<std::mutex> l(lock_);
  return quadros_;
}

void VeSPagueServer::Anotar(const std::string& linha) {
  std::lock_guard<std::mutex> l(lock_);
  diario_.push_back(linha);
}

// Splits at the first '=' and drops one pair of enclosing quotes, so a="b=c" gives a the value
// b=c. Lines without '=' are skipped, blank ones among them, and a repeated name keeps its last
// value.
std::map<std::string, std::string> VeSPagueServer::Ler(const std::string& texto) {
  std::map<std::string, std::string> campos;
  size_t inicio = 0;
  while (inicio < texto.size()) {
    size_t fim = texto.find("\r\n", inicio);
    if (fim == std::string::npos) fim = texto.size();
    const std::string linha = texto.substr(inicio, fim - inicio);
    inicio = fim + 2;
    const size_t igual = linha.find('=');
    if (igual == std::string::npos) continue;
    std::string valor = linha.substr(igual + 1);
    if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"') valor = valor.substr(1, valor.size() - 2);
    campos[linha.substr(0, igual)] = valor;
  }
  return campos;
}

// Values must come already quoted, from Q or Lista, since they are written as they are. Fields
// keep the vector's order, and the terminator's first CR LF ends the last line.
std::string VeSPagueServer::Escrever(const Quadro& quadro) {
  std::string texto;
  for (const auto& [nome, valor] : quadro) texto += (texto.empty() ? "" : "\r\n") + nome + "=" + valor;
  // The service writes in the ANSI code page.
  return Utf8ToAnsi(texto) + Terminador;
}

void VeSPagueServer::Serve(Connection& connection) {
  std::string recebido;
  // The transaction under way on this connection.
  Transacao atual;
  bool ativa = false;
  size_t passo = 0;
  int sequencialTransacao = 0, sequencialColeta = 0;
  std::string nome, valor;

  // Callers must first check that a step is left, as passo indexes Coletas unchecked.
  const auto coleta = [&]() -> Quadro {
    const Coleta& c = atual.Coletas[passo++];
    Quadro q = {{"automacao_coleta_sequencial", Q(std::to_string(++sequencialColeta))},
                {"automacao_coleta_retorno", Q("0")},
                {"automacao_coleta_mensagem", Q(c.Mensagem)}};
    if (c.Opcoes.empty()) {
      q.push_back({"automacao_coleta_tipo", Q(c.Tipo)});
      q.push_back({"automacao_coleta_mascara", Q(c.Mascara)});
    } else {
      q.push_back({"automacao_coleta_opcao", Lista(c.Opcoes)});
    }
    return q;
  };
  const auto resultado = [&]() -> Quadro {
    ativa = false;
    Quadro q = {{"sequencial", Q(std::to_string(sequencialTransacao))},
                {"retorno", Q(std::to_string(atual.Retorno))},
                {"servico", Q("executar")}};
    if (!atual.Mensagem.empty()) q.push_back({"mensagem", Q(atual.Mensagem)});
    std::map<std::string, std::string> campos;
    // Aprovacao alone decides on the default keys, whatever Retorno is: a scripted refusal still
    // carries them unless it is false.
    if (atual.Aprovacao) {
      std::string nsu;
      {
        std::lock_guard<std::mutex> l(lock_);
        nsu = std::to_string(++nsu_);
      }
      campos = {{"transacao_nsu", nsu},
                {"transacao_autorizacao", "A" + nsu},
                {"transacao_rede", "REDECARD"},
                {"transacao_administradora", "VISA"},
                {"transacao_valor", valor},
                {"transacao_tipo_cartao", "credito"},
                {"transacao_data", "2024-05-10 14:30:15.000"},
                {"transacao_comprovante_1via", "VIA CLIENTE\r\n" + nome + " " + valor + "\r\nNSU " + nsu},
                {"transacao_comprovante_2via", "VIA LOJA\r\n" + nome + " " + valor + "\r\nNSU " + nsu}};
    }
    // Laid over the defaults, so a scripted key replaces its default and a new one is added; the
    // map then sends the keys in alphabetical order.
    for (const auto& [chave, v] : atual.Campos) campos[chave] = v;
    for (const auto& [chave, v] : campos) q.push_back({chave, Q(v)});
    return q;
  };

  for (;;) {
    std::string parte;
    if (!connection.ReadSome(parte)) return;
    recebido += parte;
    // The automation sends each frame whole, its last line ended by CR LF.
    if (recebido.size() < 2 || recebido.compare(recebido.size() - 2, 2, "\r\n") != 0) continue;
    std::string texto;
    // Empties recebido for the next frame while keeping the raw bytes, which are stored undecoded
    // in quadros_.
    texto.swap(recebido);
    std::map<std::string, std::string> pedido = Ler(AnsiToUtf8(texto));
    bool invalido, fechar;
    {
      std::lock_guard<std::mutex> l(lock_);
      quadros_.push_back(texto);
      // Each flag is read and cleared under one lock, so it affects a single request, the first to
      // arrive on any connection.
      invalido = sequencialInvalido_;
      sequencialInvalido_ = false;
      fechar = fechar_;
      fechar_ = false;
    }
    const bool ehColeta = pedido.count("automacao_coleta_sequencial") > 0;
    const std::string servico = pedido["servico"];
    const std::string sequencial = ehColeta ? pedido["automacao_coleta_sequencial"] : pedido["sequencial"];
    Quadro resposta;
    // The transaction under way is left as it was, so the client can repeat its request. Sequence
    // 7 is answered with 17.
    if (invalido) {
      Anotar("sequencial_invalido|" + sequencial);
      resposta = {{"sequencial", Q(std::to_string(std::atoi(sequencial.c_str()) + 10))},
                  {"retorno", Q("2")},
                  {"servico", Q(servico)}};
    } else if (ehColeta) {
      const std::string retorno = pedido["automacao_coleta_retorno"];
      Anotar("coleta|" + sequencial + "|" + retorno + "|" + pedido["automacao_coleta_informacao"]);
      if (!ativa) {
        resposta = {{"sequencial", Q(sequencial)}, {"retorno", Q("5")}};
      } else if (retorno == "9") {
        ativa = false;
        resposta = {{"sequencial", Q(std::to_string(sequencialTransacao))},
                    {"retorno", Q("3")},
                    {"servico", Q("executar")},
                    {"mensagem", Q("OPERACAO CANCELADA")}};
      } else {
        // Any retorno but 9 moves on: with two steps, the first answer brings step two and the
        // second brings the result.
        resposta = passo < atual.Coletas.size() ? coleta() : resultado();
      }
    } else if (servico == "iniciar" || servico == "finalizar") {
      Anotar(servico + "|" + sequencial);
      resposta = {{"sequencial", Q(sequencial)}, {"retorno", Q("1")}, {"servico", Q(servico)}};
    } else if (servico == "consultar") {
      Anotar("consultar");
      resposta = {{"sequencial", Q(sequencial)},
                  {"retorno", Q("1")},
                  {"servico", Q("consultar")},
                  {"mensagem", Lista({"Administracao Reimprimir", "Cartao Vender", "Administracao Cancelar",
                                      "Cheque Consultar"})}};
    } else if (servico == "executar") {
      const std::string retorno = pedido["retorno"];
      const std::string transacao = pedido["transacao"];
      // Confirmation or undo of an earlier result, told from a new transaction by retorno alone;
      // the connection's own state is not touched.
      if (retorno == "0" || retorno == "9") {
        Anotar(std::string(retorno == "0" ? "Confirmar" : "Desfazer") + "|" + transacao + "|" + sequencial);
        resposta = {{"sequencial", Q(sequencial)}, {"retorno", Q("1")}, {"servico", Q("executar")}};
      } else {
        Anotar("executar|" + transacao + "|" + retorno + "|" + sequencial + "|valor=" + pedido["transacao_valor"] +
               "|nsu=" + pedido["transacao_nsu"] + "|opcao=" + pedido["transacao_opcao"]);
        {
          std::lock_guard<std::mutex> l(lock_);
          // operator[] creates an empty queue for a name never scripted, which leads to the
          // default Transacao: an approval without steps.
          std::deque<Transacao>& fila = programadas_[transacao];
          atual = fila.empty() ? Transacao() : fila.front();
          if (!fila.empty()) fila.pop_front();
        }
        ativa = true;
        passo = 0;
        nome = transacao;
        valor = pedido["transacao_valor"];
        // Set before the lambdas are called below, since they read it. Transaction 12 numbers its
        // steps from 1201.
        sequencialTransacao = std::atoi(sequencial.c_str());
        sequencialColeta = sequencialTransacao * 100;
        resposta = atual.Coletas.empty() ? resultado() : coleta();
      }
    } else {
      resposta = {{"sequencial", Q(sequencial)}, {"retorno", Q("5")}};
    }
    if (fechar) {
      // The answer and the end of the connection reach the client in one
      // segment, as from a service that closes as it answers: the client's
      // next request always finds the connection closed.
      const int sim = 1;
      ::setsockopt(connection.Fd(), IPPROTO_TCP, TCP_CORK, &sim, sizeof sim);
      connection.Write(Escrever(resposta));
      ::shutdown(connection.Fd(), SHUT_WR);
      return;
    }
    connection.Write(Escrever(resposta));
  }
}

}  // namespace fake
