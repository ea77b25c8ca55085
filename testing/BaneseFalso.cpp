/*
 * Plays the far side of an exchange made through files. A worker thread polls for a question file,
 * reads and deletes it, records its text and, when it starts with "SP", writes a status file
 * followed by an answer file. Tests queue answers with Responder and follow the questions with
 * Perguntas and Aguardar; one mutex guards both lists, which the two threads share. An answer must
 * be queued before its question is taken, or the built-in approval goes out instead.
 */
#include "testing/BaneseFalso.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fake {

namespace {

// Writes beside the target and renames, so a reader polling for the file finds it complete or not
// at all.
void Gravar(const std::string& Arquivo, const std::string& Texto) {
  const std::string temporario = Arquivo + ".tmp";
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f << Texto;
  }
  std::rename(temporario.c_str(), Arquivo.c_str());
}

}  // namespace

BaneseFalso::BaneseFalso(std::string Pasta) : FPasta(std::move(Pasta)) {
  std::filesystem::create_directories(FPasta + "/req");
  std::filesystem::create_directories(FPasta + "/resp");
  // Started last, because the thread uses the folders at once.
  FThread = std::thread([this] { Executar(); });
}

BaneseFalso::~BaneseFalso() {
  // Must come before the join: the loop ends only when it sees this flag.
  FParar = true;
  FThread.join();
}

void BaneseFalso::Responder(const std::string& Status, const std::vector<std::string>& Linhas) {
  std::lock_guard<std::mutex> l(FLock);
  FRespostas.emplace_back(Status, Linhas);
}

std::vector<std::string> BaneseFalso::Perguntas() const {
  std::lock_guard<std::mutex> l(FLock);
  return FPerguntas;
}

bool BaneseFalso::Aguardar(size_t Quantidade, int Segundos) const {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(Segundos);
  while (Perguntas().size() < Quantidade) {
    if (std::chrono::steady_clock::now() > limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string BaneseFalso::Linha(const std::string& Status, const std::vector<std::string>& Linhas) {
  // The fixed part has 18 characters, so the status falls on 19-20 and the four zeros on 21-24.
  std::string linha = "RP0001TTTT00000000" + Status + "0000";
  // Adding 40 blanks and cutting at 40 pads short rows and trims long ones.
  for (const std::string& l : Linhas) linha += (l + std::string(40, ' ')).substr(0, 40);
  return linha;
}

void BaneseFalso::Executar() {
  const std::string pergunta = FPasta + "/req/pergunta.txt";
  while (!FParar) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream f(pergunta, std::ios::binary);
    if (!f) continue;
    std::stringstream ss;
    ss << f.rdbuf();
    f.close();
    // Deleted before answering, so the next pass does not take the same question again.
    std::remove(pergunta.c_str());
    std::string texto = ss.str();
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
    std::pair<std::string, std::vector<std::string>> resposta = {
        "00", {"BANESE CARD - VIA CLIENTE", "VALOR " + (texto.size() > 11 ? texto.substr(11) : std::string()),
               "TRANSACAO AUTORIZADA"}};
    {
      std::lock_guard<std::mutex> l(FLock);
      FPerguntas.push_back(texto);
      // Leaves before the queue is touched, so a queued answer waits for the next "SP" question.
      if (texto.rfind("SP", 0) != 0) continue;  // a confirmation has no answer
      if (!FRespostas.empty()) {
        resposta = FRespostas.front();
        FRespostas.pop_front();
      }
    }
    Gravar(FPasta + "/resp/status.txt", "OK\r\n");
    Gravar(FPasta + "/resp/resposta.txt", Linha(resposta.first, resposta.second) + "\r\n");
  }
}

}  // namespace fake
