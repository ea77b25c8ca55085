// VexoTEFDBanese: the TEF client of the Banese card operator's program. It
// does not speak the numbered-field protocol: it takes a one-line question
// file and answers with a one-line answer file after a status file. The
// client writes the question, waits for the status and the answer, keeps a
// copy of the answer, confirms the transaction at once, and rebuilds from
// the answer a standard response, so that the pending-response, backup and
// printing rules work as for every other client. It also offers three
// administrative functions (reprint, cancellation, closing) chosen by the
// host. The operator's program runs on its own.
#pragma once

#include <functional>
#include <string>

#include "tef/VexoTEFDClass.h"

enum TOperacaoTEFBanese { operCRT, operReimpressao, operCancelamento, operFechamento };

// The host's choice of the administrative function: 1 reprint, 2
// cancellation, 3 closing (-1 coming in).
using TVexoTEFDBaneseObtemInformacao = std::function<void(int& ItemSelecionado)>;

// The lines the Banese and TicketCar clients rebuild, mapped by field
// number alone; the first copy of the receipt is appended to the second.
// Without `ComParcelas` the fields 505 and 506 are not read.
void ConteudoToPropertyBanese(TVexoTEFDResp& AResp, bool ComParcelas);

class TVexoTEFDRespBanese : public TVexoTEFDResp {
public:
  TVexoTEFDRespBanese() { TipoGP = gpBanese; }
  bool GetTransacaoAprovada() const override { return true; }
  void ProcessarTipoInterno(TVexoTEFLinha& ALinha) override;
  void ConteudoToProperty() override { ConteudoToPropertyBanese(*this, true); }
};

class TVexoTEFDBanese : public TVexoTEFDClass {
public:
  explicit TVexoTEFDBanese(TVexoTEFD* AOwner);

  // The copy of the last answer, and of the last closing's answer.
  const std::string& ArqRespBkp() const { return FArqRespBkp; }
  void SetArqRespBkp(const std::string& AValue) { FArqRespBkp = Trim(AValue); }
  std::string ArqRespMovBkp;
  TVexoTEFDBaneseObtemInformacao OnObtemInformacao;

  bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) override;
  void AtivarGP() override;
  void VerificaAtivo() override {}
  bool ADM() override;
  bool CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           int Moeda = 0) override;
  // No cheques.
  bool CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           const std::string& CMC7 = "", char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
           TDateTime DataCheque = 0, const std::string& Banco = "", const std::string& Agencia = "",
           const std::string& AgenciaDC = "", const std::string& Conta = "", const std::string& ContaDC = "",
           const std::string& Cheque = "", const std::string& ChequeDC = "",
           const std::string& Compensacao = "") override;
  // The program confirms each sale as soon as it answers: it cannot be
  // undone or cancelled from here (EVexoTEFDSemDesfazimento; the operator
  // cancels it through the administrative function).
  void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double Valor = 0,
           const std::string& DocumentoVinculado = "") override;
  bool CNC() override;
  bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
           const std::string& CodigoAutorizacaoTransacao = "") override;
  // The confirmation question, whatever the arguments.
  void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
           const std::string& DocumentoVinculado = "") override;
  using TVexoTEFDClass::CNF;
  using TVexoTEFDClass::NCN;

  // The backups after a restart, confirmed, deleted, and the operator asked
  // to reprint the last receipt.
  void ConfirmarEReimprimirTransacoesPendentes();

  // The third argument: the sale's document (899-102 of the response).
  bool FazerRequisicao(const std::string& AHeader, double Valor, const std::string& Documento);
  bool RealizaTransacao(TOperacaoTEFBanese operacao, double Valor);
  bool ProcessaRespostaRequisicao(TOperacaoTEFBanese operacao);
  void MontaArquivoResposta(const std::string& aNSU, TStringList& aRetorno, TOperacaoTEFBanese operacao);
  void ImprimirComprovantes(const TStringList& SL);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDBanese"; }

private:
  // Waits for the file, the host's waiting event called on every pass; false
  // when the host stopped the wait first.
  bool Aguardar(const std::string& Arquivo);
  TVexoTEFDRespBanese& RespBanese() { return static_cast<TVexoTEFDRespBanese&>(*FResp); }
  std::string FArqRespBkp;
};
