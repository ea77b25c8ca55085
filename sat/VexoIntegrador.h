// VexoIntegrador: the till's side of the Integrador, the state's fiscal
// program that runs beside the point of sale and is reached only through two
// folders. A command (a component of the Integrador, one of its methods and
// named parameters) is written whole into the input folder under a temporary
// name and renamed into place; the answer is the XML file of the output
// folder that carries the command's session number. The MF-e binding of the
// SAT component, the payment-validator messages and, when one is linked, the
// SOAP calls of the fiscal components go this way.
//
// A command blocks its caller until the answer comes or the wait ends; only
// one command is in flight per component.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "fiscal/base/VexoBase.h"
#include "fiscal/dfe/VexoDFe.h"
#include "fiscal/dfe/vuzGerador.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "platform/Classes.h"
#include "platform/DateUtils.h"

class TVexoIntegrador;
class TEnviarPagamento;
class TRespostaPagamento;
class TStatusPagamento;
class TRespostaStatusPagamento;
class TVerificarStatusValidador;
class TRespostaVerificarStatusValidador;
class TRespostaFiscal;
class TRetornoRespostaFiscal;

// Raised by the component.
class EIntegradorException : public EVexoException {
public:
  using EVexoException::EVexoException;
};

// Raised by the file exchange.
class EComandoIntegradorException : public EVexoException {
public:
  using EVexoException::EVexoException;
};

// Identifier and code of an answer of the Integrador.
class TIntegradorResposta {
public:
  TLeitor Leitor;
  int Identificador = 0;
  std::string Codigo;
  std::string Valor;

  void Clear();
  // Integrador/Identificador/Valor and Integrador/IntegradorResposta/Codigo
  // and Valor; what is missing keeps its value.
  void LerResposta(const std::string& XML);
};

// One exchange through the folders.
class TComandoIntegrador {
public:
  explicit TComandoIntegrador(TVexoIntegrador& AOwner);
  TComandoIntegrador(const TComandoIntegrador&) = delete;
  TComandoIntegrador& operator=(const TComandoIntegrador&) = delete;

  TLeitor Leitor;
  int Timeout = 30;          // seconds, when the command gives none; 25 at least
  std::string Erro;          // the Erro element of the last answer
  bool ErroTimeout = false;  // the last command got no answer
  std::string Resposta;      // the whole text of the last answer file
  TIntegradorResposta IntegradorResposta;
  std::string PastaBackup;   // copies of commands and answers; empty: none

  // The clock and the pause of the wait (a test gives its own).
  std::function<TDateTime()> Relogio;
  std::function<void(unsigned Milissegundos)> Pausa;

  const std::string& PastaInput() const { return FPastaInput; }
  const std::string& PastaOutput() const { return FPastaOutput; }
  // Stored trimmed, with a trailing delimiter.
  void SetPastaInput(std::string_view AValue);
  void SetPastaOutput(std::string_view AValue);

  void Clear();
  // Posts the command as Nome-session and waits for its answer (TimeOutComando
  // below 1: Timeout); the method's answer text, or the whole answer when its
  // code is "EE". Raises EComandoIntegradorException when the command cannot
  // be posted or no answer comes in time.
  std::string EnviaComando(int numeroSessao, const std::string& Nome, int TimeOutComando, const std::string& Comando);

private:
  // Writes the command under Base + ".tmp" and renames it to Base + ".xml",
  // the name it returns.
  std::string CriarArquivo(const std::string& Base, const std::string& Comando);
  // The answer of that session in the output folder, taken (deleted) when
  // found; empty when there is none yet.
  std::string AguardaArqResposta(int numeroSessao);
  // The text of an answer file, empty when it cannot be read.
  std::string LerArquivoResposta(const std::string& Arquivo);
  // The method's answer text out of the answer file.
  std::string ExtrairResposta(const std::string& Texto);
  void GravarBackup(const std::string& NomeArquivo, const std::string& Texto);
  TDateTime Agora() const;
  [[noreturn]] void Falhar(const std::string& Mensagem);

  TVexoIntegrador& FOwner;
  std::string FPastaInput;
  std::string FPastaOutput;
};

using TIntegradorGetNumeroSessao = std::function<void(int& NumeroSessao)>;

class TVexoIntegrador : public TVexoComponent, public IVexoIntegrador {
public:
  explicit TVexoIntegrador(TVexoComponent* AOwner = nullptr);
  ~TVexoIntegrador() override;

  TGerador Gerador;
  std::string NomeComponente;
  std::string NomeMetodo;
  std::string ArqLOG;  // empty: no log file
  TVexoGravarLog OnGravarLog;
  TIntegradorGetNumeroSessao OnGetNumeroSessao;

  TComandoIntegrador& ComandoIntegrador() { return FComandoIntegrador; }
  int NumeroSessao() const { return FNumeroSessao; }
  TStringList& Parametros() override { return FParametros; }
  const TStringList& Respostas() const override { return FRespostas; }

  const std::string& PastaInput() const { return FComandoIntegrador.PastaInput(); }
  void SetPastaInput(std::string_view AValue) { FComandoIntegrador.SetPastaInput(AValue); }
  const std::string& PastaOutput() const { return FComandoIntegrador.PastaOutput(); }
  void SetPastaOutput(std::string_view AValue) { FComandoIntegrador.SetPastaOutput(AValue); }
  const std::string& PastaBackup() const { return FComandoIntegrador.PastaBackup; }
  void SetPastaBackup(const std::string& AValue) { FComandoIntegrador.PastaBackup = AValue; }
  int Timeout() const { return FComandoIntegrador.Timeout; }
  void SetTimeout(int AValue) { FComandoIntegrador.Timeout = AValue; }
  bool ErroTimeout() const { return FComandoIntegrador.ErroTimeout; }
  const std::string& ErroResposta() const { return FComandoIntegrador.Erro; }
  const std::string& UltimaResposta() const { return FComandoIntegrador.Resposta; }

  void Clear() override;
  void SetNomeComponente(const std::string& AValue) override { NomeComponente = AValue; }
  void SetNomeMetodo(const std::string& ANomeMetodo, bool Homologacao) override;
  // Sends NomeComponente.NomeMetodo with Parametros (numeroSessao first when
  // asked) and returns the method's answer, also split on "|" into Respostas.
  std::string Enviar(bool AdicionarNumeroSessao) override;
  // Asks the Integrador about a session it was given.
  std::string ConsultarNumeroSessaoIntegrador(int ANumeroSessao);

  // The payment-validator messages; the caller owns the answer.
  std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
  std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
  std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(
      TVerificarStatusValidador& AVerificarStatusValidador);
  std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);

  // A session number in 0..999998, or the one OnGetNumeroSessao gives
  // (when above 0); kept in NumeroSessao.
  int GerarNumeroSessao();
  void DoLog(const std::string& AString);

private:
  // The command document of NomeComponente, NomeMetodo and Parametros.
  std::string GerarDocumento();
  // One payment-validator message: its document, the exchange, and the
  // whole answer file for the answer object to read.
  template <class TResposta, class TPedido>
  std::unique_ptr<TResposta> EnviarMensagemVFPe(TPedido& Pedido, const std::string& Metodo);
  [[noreturn]] void Falhar(const std::string& Mensagem);

  TComandoIntegrador FComandoIntegrador;
  int FNumeroSessao = 0;
  TStringList FParametros;
  TStringList FRespostas;
  std::mt19937 FAleatorio;
};
