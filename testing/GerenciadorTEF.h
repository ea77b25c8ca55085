// A file-exchange TEF manager ("gerenciador padrão") for the tests of the
// file-exchange clients: a thread that watches the request folder, takes each
// complete request (the client renames it into place), answers with the
// status file echoing the request's header and identification, and, for the
// operations that have an answer, writes the answer file, in the numbered
// field-line format. The answers come from a queue the test fills; the
// default is an approval with a three-line receipt.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake {

class GerenciadorTEF {
public:
  // The client's files: request (ArqReq) and status and answer (ArqSTS, ArqResp).
  GerenciadorTEF(std::string ArqReq, std::string ArqSTS, std::string ArqResp);
  ~GerenciadorTEF();
  GerenciadorTEF(const GerenciadorTEF&) = delete;
  GerenciadorTEF& operator=(const GerenciadorTEF&) = delete;

  // The fields of an answer ("009-000" -> "0"), taken by the next request
  // that has an answer; the header, identification and trailer are added.
  using TCampos = std::map<std::string, std::string>;
  void Responder(const TCampos& Campos);
  // The next status file carries another identification.
  void StatusComOutroID() { FStatusOutroID = true; }
  // No status file at all (a manager that is not running).
  void SemStatus(bool Valor) { FSemStatus = Valor; }
  // Before the next answer, an answer left by an older request.
  void RespostaAntigaAntes() { FRespostaAntiga = true; }

  // The requests taken so far: header and identification ("CRT 123"), and
  // their full texts.
  std::vector<std::string> Requisicoes() const;
  std::vector<std::string> Textos() const;

private:
  void Executar();
  void Atender(const std::string& Texto);
  static void Gravar(const std::string& Arquivo, const std::string& Texto);

  std::string FArqReq, FArqSTS, FArqResp;
  std::atomic<bool> FParar{false};
  std::atomic<bool> FStatusOutroID{false}, FSemStatus{false}, FRespostaAntiga{false};
  mutable std::mutex FLock;
  std::deque<TCampos> FRespostas;
  std::vector<std::string> FRequisicoes, FTextos;
  std::thread FThread;
};

}  // namespace fake
