// VexoSATMFe_integrador: the SAT binding of the MF-e, the fiscal device that
// is reached through the Integrador rather than through a library. Each of
// the fifteen SAT operations is one command to the Integrador's "MF-e"
// component, and the answer line it returns is parsed by the SAT component
// as a library's would be. It also carries the payment-validator messages
// inside the SAT command cycle.
//
// While it lives, the Integrador numbers its commands with the SAT
// component's session and logs into the SAT component's log; the Integrador
// must outlive it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sat/VexoIntegrador.h"
#include "sat/VexoSATClass.h"
#include "sat/vuzVFPe.h"

class TVexoSATMFe_integrador_XML : public TVexoSATClass {
public:
  // Raises EVexoSATErro when the SAT component has no Integrador linked.
  explicit TVexoSATMFe_integrador_XML(TVexoSAT& AOwner);
  // Gives the Integrador its own session and log handlers back.
  ~TVexoSATMFe_integrador_XML() override;

  TVexoIntegrador& Integrador() const { return FIntegrador; }

  // No library to load.
  void LoadDLLFunctions() override {}
  void UnLoadDLLFunctions() override {}

  AnsiString AssociarAssinatura(const AnsiString& CNPJvalue, const AnsiString& assinaturaCNPJs) override;
  AnsiString AtivarSAT(int subComando, const AnsiString& CNPJ, int cUF) override;
  AnsiString AtualizarSoftwareSAT() override;
  AnsiString BloquearSAT() override;
  AnsiString CancelarUltimaVenda(const AnsiString& chave, const AnsiString& dadosCancelamento) override;
  AnsiString ComunicarCertificadoICPBRASIL(const AnsiString& certificado) override;
  AnsiString ConfigurarInterfaceDeRede(const AnsiString& dadosConfiguracao) override;
  AnsiString ConsultarNumeroSessao(int cNumeroDeSessao) override;
  AnsiString ConsultarSAT() override;
  AnsiString ConsultarStatusOperacional() override;
  AnsiString DesbloquearSAT() override;
  AnsiString EnviarDadosVenda(const AnsiString& dadosVenda) override;
  AnsiString ExtrairLogs() override;
  AnsiString TesteFimAFim(const AnsiString& dadosVenda) override;
  AnsiString TrocarCodigoDeAtivacao(const AnsiString& codigoDeAtivacaoOuEmergencia, int opcao,
                                    const AnsiString& novoCodigo) override;

  // The payment-validator messages as SAT commands; the caller owns the
  // answer.
  std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
  std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
  std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(
      TVerificarStatusValidador& AVerificarStatusValidador);
  std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);

private:
  using TParametros = std::vector<std::pair<std::string, std::string>>;

  // One operation: the method of the "MF-e" component with numeroSessao and
  // these parameters, in order.
  AnsiString Comando(const std::string& Metodo, const TParametros& Parametros);
  // One payment-validator message between the start and the finish of a
  // SAT command.
  template <class TResposta, class TPedido>
  std::unique_ptr<TResposta> MensagemVFPe(
      const std::string& Nome, TPedido& Pedido,
      std::unique_ptr<TResposta> (TVexoIntegrador::*Operacao)(TPedido&));

  TVexoIntegrador& FIntegrador;
  TIntegradorGetNumeroSessao FOnGetNumeroSessaoAnterior;
  TVexoGravarLog FOnGravarLogAnterior;
};
