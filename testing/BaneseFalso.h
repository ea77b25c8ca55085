// The Banese card operator's program, for the tests of the Banese TEF
// client: a thread that watches the question file (req/pergunta.txt of its
// folder), takes each question and, for a sale, cancellation or closing,
// writes the status file and then the one-line answer file (resp/): the
// status at characters 19-20 ("00" approved) and, from character 25, the
// receipt in rows of 40 characters (or the message of a refusal). A
// confirmation question is only taken.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fake {

class BaneseFalso {
public:
  // `Pasta`: the program's folder (the client's "bcard" folder), with its
  // req and resp folders made here.
  explicit BaneseFalso(std::string Pasta);
  ~BaneseFalso();
  BaneseFalso(const BaneseFalso&) = delete;
  BaneseFalso& operator=(const BaneseFalso&) = delete;

  // The next answer: its status and its rows (receipt) or message. Without
  // one, an approval with a three-row receipt.
  void Responder(const std::string& Status, const std::vector<std::string>& Linhas);
  // The questions taken so far, in order.
  std::vector<std::string> Perguntas() const;
  // Waits (up to `Segundos`) for the count of questions taken; true when reached.
  bool Aguardar(size_t Quantidade, int Segundos = 60) const;

  // The answer line of a status and rows.
  static std::string Linha(const std::string& Status, const std::vector<std::string>& Linhas);

private:
  void Executar();
  std::string FPasta;
  std::atomic<bool> FParar{false};
  mutable std::mutex FLock;
  std::deque<std::pair<std::string, std::vector<std::string>>> FRespostas;
  std::vector<std::string> FPerguntas;
  std::thread FThread;
};

}  // namespace fake
