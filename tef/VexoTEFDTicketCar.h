// VexoTEFDTicketCar: the TEF client of the TicketCar fleet-card program
// ("tcs"). Its numbered field files have a layout of their own (fields 500
// to 522): for a card sale the client asks the host for the item bought,
// writes the request, starts the program, waits for its status file, reads
// the answer and rebuilds from it a standard response; the administrative
// function (or, in price-update mode, a request the host composes) prints
// the receipt lines of the answer.
#pragma once

#include <functional>
#include <string>

#include "tef/VexoTEFDClass.h"

// The item the card pays for; every value starts at 0 or empty.
using TVexoTEFDTicketCarObtemDadosVenda =
    std::function<void(int& NumGNF, int& NumCOO, int& NumCNF, int& CodProduto, int& IndProdServ, int& IndISS,
                       int& PosTotalizador, std::string& CodTCS, std::string& DescricaoProduto, double& QuantProduto,
                       double& VlrDesconto, double& VlrUnitario)>;
// The lines of the price-update request.
using TVexoTEFDTicketCarObtemListaProdutos = std::function<void(TStringList& ListaProdutos)>;

class TVexoTEFDRespTicketCar : public TVexoTEFDResp {
public:
  TVexoTEFDRespTicketCar() { TipoGP = gpTicketCar; }
  bool GetTransacaoAprovada() const override { return true; }
  void ConteudoToProperty() override;
};

class TVexoTEFDTicketCar : public TVexoTEFDClass {
public:
  explicit TVexoTEFDTicketCar(TVexoTEFD* AOwner);

  int NumLoja = 0;
  int NumCaixa = 0;
  bool AtualizaPrecos = false;
  TVexoTEFDTicketCarObtemDadosVenda OnObtemDadosVenda;
  TVexoTEFDTicketCarObtemListaProdutos OnObtemListaProdutos;
  // The fields of the last status file and answer.
  TVexoTEFArquivo ConteudoRet;
  TVexoTEFArquivo ConteudoResp;

  bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) override;
  void AtivarGP() override;
  void VerificaAtivo() override {}
  bool ADM() override;
  bool CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           int Moeda = 0) override;
  bool CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           const std::string& CMC7 = "", char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
           TDateTime DataCheque = 0, const std::string& Banco = "", const std::string& Agencia = "",
           const std::string& AgenciaDC = "", const std::string& Conta = "", const std::string& ContaDC = "",
           const std::string& Cheque = "", const std::string& ChequeDC = "",
           const std::string& Compensacao = "") override;
  // The program has no confirmation: nothing to send.
  void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
           const std::string& DocumentoVinculado = "") override {}
  // Nor an undo or a cancellation: EVexoTEFDSemDesfazimento, so that the
  // charged transaction is kept.
  void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double Valor = 0,
           const std::string& DocumentoVinculado = "") override;
  bool CNC() override;
  bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
           const std::string& CodigoAutorizacaoTransacao = "") override;
  using TVexoTEFDClass::CNF;
  using TVexoTEFDClass::NCN;

  // The backups after a restart, deleted, and the operator asked to reprint
  // the last receipt.
  void ConfirmarEReimprimirTransacoesPendentes();

  // Raises EVexoTEFDErro (empty message) when the exchange failed. The
  // third argument: the sale's document (899-102 of the response).
  bool FazerRequisicao(const std::string& AHeader, double Valor, const std::string& Documento);
  bool RealizaTransacao(const std::string& operacao, double Valor);
  bool ProcessaRespostaRequisicao(const std::string& operacao);
  void ImprimirComprovantes(const TStringList& imgCupom);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDTicketCar"; }
};
