/*
 * Plays the manager's side of a file exchange on its own thread: the constructor starts a polling
 * loop that takes one request file at a time, deletes it, logs it and answers it through files.
 * The test's thread meanwhile queues answers, sets switches and reads copies of the logs. The
 * queue and both logs are shared under one mutex, while the switches and the stop flag are
 * atomics.
 */
#include "testing/GerenciadorTEF.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace fake {

namespace {

// The three added to the key's size skip the " = " separator: "001-000 = 123" gives "123". An
// absent key and an empty value both give "".
std::string Campo(const std::string& Texto, const std::string& Chave) {
  std::istringstream linhas(Texto);
  std::string linha;
  while (std::getline(linhas, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.rfind(Chave + " = ", 0) == 0) return linha.substr(Chave.size() + 3);
  }
  return "";
}

std::string Ler(const std::string& Arquivo) {
  std::ifstream f(Arquivo, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

GerenciadorTEF::GerenciadorTEF(std::string ArqReq, std::string ArqSTS, std::string ArqResp)
    : FArqReq(std::move(ArqReq)), FArqSTS(std::move(ArqSTS)), FArqResp(std::move(ArqResp)) {
  // Started in the body, once every member the loop uses is built.
  FThread = std::thread([this] { Executar(); });
}

GerenciadorTEF::~GerenciadorTEF() {
  // The loop checks this flag each turn, and so does the wait inside Atender, so the join lasts no
  // longer than the request in hand.
  FParar = true;
  FThread.join();
}

void GerenciadorTEF::Responder(const TCampos& Campos) {
  std::lock_guard<std::mutex> lock(FLock);
  FRespostas.push_back(Campos);
}

std::vector<std::string> GerenciadorTEF::Requisicoes() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FRequisicoes;
}

std::vector<std::string> GerenciadorTEF::Textos() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FTextos;
}

void GerenciadorTEF::Gravar(const std::string& Arquivo, const std::string& Texto) {
  const std::string temporario = Arquivo + ".tmp";
  {
    // The inner block closes and flushes the stream before the rename, which then shows the client
    // the whole text at once.
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f << Texto;
  }
  std::rename(temporario.c_str(), Arquivo.c_str());
}

void GerenciadorTEF::Executar() {
  while (!FParar) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream existe(FArqReq);
    if (!existe) continue;
    existe.close();
    const std::string texto = Ler(FArqReq);
    // Removed before it is answered, so the next turn doesn't take the same request again.
    std::remove(FArqReq.c_str());
    Atender(texto);
  }
}

void GerenciadorTEF::Atender(const std::string& Texto) {
  const std::string header = Campo(Texto, "000-000"), id = Campo(Texto, "001-000");
  {
    std::lock_guard<std::mutex> lock(FLock);
    FRequisicoes.push_back(header + " " + id);
    FTextos.push_back(Texto);
  }
  // The request is already logged here, so a test can still see what was sent to a manager that
  // stays mute.
  if (FSemStatus) return;
  // The exchange clears the switch, so one status file is affected. The leading "0" lets an empty
  // identification convert: "" becomes 1, "123" becomes 124.
  const std::string idStatus = FStatusOutroID.exchange(false) ? std::to_string(std::stol("0" + id) + 1) : id;
  Gravar(FArqSTS, "000-000 = " + header + "\r\n001-000 = " + idStatus + "\r\n999-999 = 0\r\n");
  // These operations end with the status file and take nothing from the queue.
  if (header == "CNF" || header == "NCN" || header == "ATV") return;

  TCampos campos = {{"009-000", "0"},
                    {"010-000", "REDECARD"},
                    {"012-000", "12345"},
                    {"027-000", "FIN" + id},
                    {"028-000", "3"},
                    {"029-001", "\"COMPROVANTE " + header + "\""},
                    {"029-002", "\"VALOR " + Campo(Texto, "003-000") + "\""},
                    {"029-003", "\"ID " + id + "\""},
                    {"030-000", "TRANSACAO APROVADA"}};
  {
    std::lock_guard<std::mutex> lock(FLock);
    // A queued answer replaces the default fields entirely; the two are not merged.
    if (!FRespostas.empty()) {
      campos = FRespostas.front();
      FRespostas.pop_front();
    }
  }
  const std::string valor = Campo(Texto, "003-000");
  std::string resposta = "000-000 = " + header + "\r\n001-000 = " + id + "\r\n";
  // The amount is echoed unless the answer sets its own, so the field never appears twice.
  if (!valor.empty() && !campos.count("003-000")) resposta += "003-000 = " + valor + "\r\n";
  for (const auto& [chave, v] : campos) resposta += chave + " = " + v + "\r\n";
  resposta += "999-999 = 0\r\n";
  if (FRespostaAntiga.exchange(false)) {
    Gravar(FArqResp, "000-000 = " + header + "\r\n001-000 = 1\r\n009-000 = 0\r\n999-999 = 0\r\n");
    // The client throws it away (deleting it) before the right one comes.
    for (int i = 0; i < 500 && !FParar; ++i) {
      // After 500 turns of 10 ms, about five seconds, the right answer is written even if the old
      // one is still there.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream ainda(FArqResp);
      if (!ainda) break;
    }
    // As a manager takes its time: the client checks that its deletion took
    // before the next answer may come.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  Gravar(FArqResp, resposta);
}

}  // namespace fake
