// VexoTEFDPayGoWeb: the TEF client of PayGo Web, the one the program
// initialises. Every TEF operation of the component becomes one PayGo Web
// transaction or confirmation call instead of a request file; the engine's
// result values are copied into the client's response, so that the payment,
// backup-file, receipt and confirmation rules of the client base apply
// unchanged; at initialisation the backup files left by an earlier run are
// confirmed or undone with the library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tef/VexoTEFDClass.h"
#include "tef/VexoTEFPayGoWebComum.h"

// The program's decision on a pending transaction: Status arrives with the
// default decision and may be changed to another PWCNF status.
using TVexoTEFDAvaliarTransacaoPendente =
    std::function<void(uint32_t& Status, const std::string& Mensagem, TVexoTEFDResp& Resp)>;

class TVexoTEFDPayGoWeb : public TVexoTEFDClass {
public:
  explicit TVexoTEFDPayGoWeb(TVexoTEFD* AOwner);
  ~TVexoTEFDPayGoWeb() override;

  TVexoTEFPGWebAPI& PGWebAPI() const { return *FPGWebAPI; }
  // The library's folder and file name, and the working folder.
  const std::string& PathDLL() const { return FPGWebAPI->PathLib(); }
  void SetPathDLL(const std::string& AValue) { FPGWebAPI->SetPathLib(AValue); }
  const std::string& NomeDLL() const { return FPGWebAPI->NomeLib(); }
  void SetNomeDLL(const std::string& AValue) { FPGWebAPI->SetNomeLib(AValue); }
  const std::string& DiretorioTrabalho() const { return FPGWebAPI->DiretorioTrabalho(); }
  void SetDiretorioTrabalho(const std::string& AValue) { FPGWebAPI->SetDiretorioTrabalho(AValue); }
  // Extra parameters of the next transaction (the sale puts the card type
  // under PWINFO_CARDTYPE, the digital wallet under PWINFO_PAYMNTTYPE).
  TVexoTEFParametros& ParametrosAdicionais() const { return FPGWebAPI->ParametrosAdicionais; }
  void SetCNPJEstabelecimento(const std::string& AValue) { FPGWebAPI->SetCNPJEstabelecimento(AValue); }
  void SetPontoCaptura(const std::string& AValue) { FPGWebAPI->SetPontoCaptura(AValue); }
  void SetPortaPinPad(int AValue) { FPGWebAPI->PortaPinPad = AValue; }
  void SetSuportaViasDiferenciadas(bool AValue) { FPGWebAPI->SuportaViasDiferenciadas = AValue; }
  void SetUtilizaSaldoTotalVoucher(bool AValue) { FPGWebAPI->UtilizaSaldoTotalVoucher = AValue; }
  bool ConfirmarTransacoesPendentes() const { return FPGWebAPI->ConfirmarTransacoesPendentesNoHost; }
  void SetConfirmarTransacoesPendentes(bool AValue) { FPGWebAPI->ConfirmarTransacoesPendentesNoHost = AValue; }
  void SetPerguntarCartaoDigitadoAposCancelarLeitura(bool AValue) {
    FPGWebAPI->PerguntarCartaoDigitadoAposCancelarLeitura = AValue;
  }
  void SetExibicaoQRCode(TVexoTEFPGWebAPIExibicaoQRCode AValue) { FPGWebAPI->ExibicaoQRCode = AValue; }

  uint16_t OperacaoATV = PWOPER_NULL;
  uint16_t OperacaoADM = PWOPER_ADMIN;
  uint16_t OperacaoCRT = PWOPER_SALE;
  uint16_t OperacaoCHQ = PWOPER_CHECKINQ;
  uint16_t OperacaoCNC = PWOPER_SALEVOID;
  uint16_t OperacaoPRE = PWOPER_PREPAID;

  // The screen events live on the engine.
  TVexoTEFPGWebAPIExibeMenu& OnExibeMenu() { return FPGWebAPI->OnExibeMenu; }
  TVexoTEFPGWebAPIObtemCampo& OnObtemCampo() { return FPGWebAPI->OnObtemCampo; }
  TVexoTEFPGWebAPIExibeMensagem& OnExibeMensagem() { return FPGWebAPI->OnExibeMensagem; }
  TVexoTEFPGWebAPIAguardaPinPad& OnAguardaPinPad() { return FPGWebAPI->OnAguardaPinPad; }
  TVexoTEFDAvaliarTransacaoPendente OnAvaliarTransacaoPendente;

  void LerRespostaRequisicao() override {}
  void FinalizarResposta(bool ApagarArqResp) override {}
  void Inicializar() override;
  void DesInicializar() override;
  void AtivarGP() override;
  void VerificaAtivo() override {}
  void VerificarTransacoesPendentesClass(bool aVerificarCupom) override;
  void ATV() override;
  bool ADM() override;
  bool CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           int Moeda = 0) override;
  bool CDP(const std::string& EntidadeCliente, std::string& Resposta) override;
  bool CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           const std::string& CMC7 = "", char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
           TDateTime DataCheque = 0, const std::string& Banco = "", const std::string& Agencia = "",
           const std::string& AgenciaDC = "", const std::string& Conta = "", const std::string& ContaDC = "",
           const std::string& Cheque = "", const std::string& ChequeDC = "",
           const std::string& Compensacao = "") override;
  void NCN() override;
  void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double Valor = 0,
           const std::string& DocumentoVinculado = "") override;
  void CNF() override;
  void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
           const std::string& DocumentoVinculado = "") override;
  void CNF(TVexoTEFDResp& Resposta) override;
  bool CNC() override;
  bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
           const std::string& CodigoAutorizacaoTransacao = "") override;
  bool PRE(double Valor, const std::string& DocumentoVinculado = "", int Moeda = 0) override;
  void ExibirMensagemPinPad(const std::string& MsgPinPad) override;

  void FinalizarTransacao(uint32_t Status, const std::string& pszReqNum, const std::string& pszLocRef,
                          const std::string& pszExtRef, const std::string& pszVirtMerch,
                          const std::string& pszAuthSyst) {
    FPGWebAPI->FinalizarTransacao(Status, pszReqNum, pszLocRef, pszExtRef, pszVirtMerch, pszAuthSyst);
  }
  // The request number a confirmation carries: the library's own text.
  static std::string ReqNum(const TVexoTEFResp& Resposta);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDPayGoWeb"; }

private:
  void FazerRequisicao(uint16_t PWOPER, const std::string& AHeader, double Valor, const std::string& Documento,
                       int Moeda, const TStringList* ParametrosAdicionaisTransacao = nullptr);
  bool ContinuarRequisicao();
  void ObterDadosTransacao();
  // The response a confirmation or undo settles: the pending one with these
  // identifiers, else the current one.
  const TVexoTEFResp& RespostaDe(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao);
  void AvaliarTransacaoPendenteAPI(uint32_t& Status, const std::string& pszReqNum, const std::string& pszLocRef,
                                   const std::string& pszExtRef, const std::string& pszVirtMerch,
                                   const std::string& pszAuthSyst);

  std::unique_ptr<TVexoTEFPGWebAPI> FPGWebAPI;
};
