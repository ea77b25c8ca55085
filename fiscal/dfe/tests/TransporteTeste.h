// A transport back-end for the facade's tests: it answers from a script the
// test fills (status, body, delay, failure) and journals every request. It
// stands for the HTTP engines the facade delegates to; the facade and its
// send thread under test are the real ones.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeSSL.h"

namespace teste {

struct TRespostaTeste {
  int Status = 200;
  AnsiString Corpo = "<ok/>";
  int AtrasoMs = 0;
  bool IgnorarAbortar = false;  // a send that does not notice Abortar
  bool Falha = false;           // a transport failure (no connection)
};

struct TPedidoTeste {
  std::string Method, URL, MimeType, SoapAction;
  AnsiString Corpo;
  std::string Cabecalhos;  // HeaderReq's text
};

class TRoteiroTeste {
public:
  static TRoteiroTeste& Global() {
    static TRoteiroTeste roteiro;
    return roteiro;
  }
  void Limpar() {
    std::lock_guard<std::mutex> t(M);
    Respostas.clear();
    Pedidos.clear();
  }
  void Responder(const TRespostaTeste& r) {
    std::lock_guard<std::mutex> t(M);
    Respostas.push_back(r);
  }
  std::vector<TPedidoTeste> PedidosFeitos() {
    std::lock_guard<std::mutex> t(M);
    return Pedidos;
  }
  TRespostaTeste Proxima(const TPedidoTeste& p) {
    std::lock_guard<std::mutex> t(M);
    Pedidos.push_back(p);
    if (Respostas.empty()) return TRespostaTeste{};
    TRespostaTeste r = Respostas.front();
    Respostas.pop_front();
    return r;
  }

private:
  std::mutex M;
  std::deque<TRespostaTeste> Respostas;
  std::vector<TPedidoTeste> Pedidos;
};

class TTransporteTeste : public TDFeSSLHttpClass {
public:
  using TDFeSSLHttpClass::TDFeSSLHttpClass;
  std::string ClassName() const override { return "TTransporteTeste"; }

  void Execute() override {
    TDFeSSLHttpClass::Execute();
    {
      std::lock_guard<std::mutex> t(FM);
      FFalhou = false;
    }
    TPedidoTeste pedido{Method, URL, MimeType, SoapAction, DataReq, HeaderReq.Text()};
    TRespostaTeste r = TRoteiroTeste::Global().Proxima(pedido);
    if (r.AtrasoMs > 0) {
      std::unique_lock<std::mutex> t(FM);
      FAbortado.wait_for(t, std::chrono::milliseconds(r.AtrasoMs), [&] { return FAbortar && !r.IgnorarAbortar; });
      if (FAbortar && !r.IgnorarAbortar) r.Falha = true;
    }
    if (r.Falha) {
      std::lock_guard<std::mutex> t(FM);
      FFalhou = true;
      InternalErrorCode = 12029;
      throw EVexoDFeException("sem conexão");
    }
    HTTPResultCode = r.Status;
    DataResp = r.Corpo;
  }
  void Abortar() override {
    std::lock_guard<std::mutex> t(FM);
    FAbortar = true;
    FAbortado.notify_all();
  }
  std::string GetLastErrorDesc() override {
    std::lock_guard<std::mutex> t(FM);
    return FFalhou ? "Erro: Conexão com o Servidor falhou" : "";
  }

private:
  std::mutex FM;
  std::condition_variable FAbortado;
  bool FAbortar = false;
  bool FFalhou = false;
};

// Makes the test transport the class of the HTTP kinds whose engines are
// built elsewhere.
inline void RegistrarTransporteTeste() {
  for (TSSLHttpLib tipo : {httpWinINet, httpWinHttp, httpOpenSSL})
    RegistrarSSLHttpClass(tipo, [](TDFeSSL& ssl) { return std::make_unique<TTransporteTeste>(ssl); });
}

}  // namespace teste
