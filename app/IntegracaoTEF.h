// The sale's side of the card payments: the TEF component VexoTEFD1 with its
// settings and the handlers of all its events, in which the sale object plays
// the fiscal printer (its status is the host state, its totals the subtotal
// and the amount paid), and the three routines the sale screen calls:
// ConfigurarTEF when it opens, FinalizarVendaTef after the sale's document,
// CancelarVendaTef when the sale fails. Card payments themselves are asked by
// the sale screen of VexoTEFD1 (CRT, CHQ, ADM).
//
// The unit sits below the sale screen: the sale object reaches it through
// TVendaTEF, and the sale screen's message line and picture through hooks.
// Settings of the till folder's cfg/cfg.ini, section [TEF]: Biblioteca (the
// PayGo Web library file, "PGWebLib.so" by default, looked for in the till
// folder first), DiretorioTrabalho (default "TEF/PGWeb"), Impressora (the
// CUPS queue of the TEF receipts; empty: the default queue), and the other
// library clients' files BibliotecaCliSiTef, BibliotecaDTEF, BibliotecaCappta.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Estado.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "tef/VexoTEFD.h"
#include "tef/VexoTEFDPayGoWeb.h"

class QObject;

// One payment of the sale, as the operation summary lists it.
struct TPagamentoTEF {
  std::string TipoPagamento;  // "01" cash ... "99" others
  Currency ValorPago = 0;
  std::string Rede;
  bool Cancelada = false;
};

// What the TEF routines need of the sale object (TVenda of the sale screen).
class TVendaTEF {
public:
  virtual ~TVendaTEF() = default;
  virtual TStatusVenda GetStatusVenda() const = 0;
  // Stores the status and, unless it is stsLivre, saves the sale object; the
  // new status is seen at once.
  virtual void SetStatusVenda(TStatusVenda AValue) = 0;
  virtual int NumOperacao() const = 0;
  virtual TDateTime DHInicio() const = 0;
  virtual Currency ValorInicial() const = 0;
  virtual Currency TotalDesconto() const = 0;
  virtual Currency TotalAcrescimo() const = 0;
  virtual Currency TotalVenda() const = 0;
  virtual Currency TotalPago() const = 0;
  virtual Currency Troco() const = 0;
  virtual std::vector<TPagamentoTEF> Pagamentos() const = 0;
  // The first payment with that network, NSU and value marked confirmed
  // (cancelled); false when none.
  virtual bool ConfirmarPagamento(const std::string& Rede, const std::string& NSU, Currency Valor) = 0;
  virtual bool CancelarPagamento(const std::string& Rede, const std::string& NSU, Currency Valor) = 0;
  // The payment type's text; empty for an unknown code.
  virtual std::string DescricaoTipoPagamento(const std::string& Codigo) const = 0;
};

class TIntegracaoTEF {
public:
  TIntegracaoTEF();
  ~TIntegracaoTEF();
  TIntegracaoTEF(const TIntegracaoTEF&) = delete;
  TIntegracaoTEF& operator=(const TIntegracaoTEF&) = delete;

  // The sale object the handlers answer from (not owned; none: a free host).
  void SetVenda(TVendaTEF* AVenda) { FVenda = AVenda; }
  TVendaTEF* Venda() const { return FVenda; }

  // Once when the sale screen opens with TEF enabled: the component's
  // settings, then the PayGo Web client initialised as the current one
  // (which settles what an earlier run left pending) and its idle message.
  void ConfigurarTEF();
  // After the sale's document: the operation summary, the sale finished,
  // the card transactions confirmed and their receipts printed; any error
  // undoes them. Never raises.
  void FinalizarVendaTef();
  // Undoes every pending card transaction of the sale; the sale cancelled.
  void CancelarVendaTef();

  TVexoTEFD VexoTEFD1;
  bool FCanceladoPeloOperador = false;  // the operator asked to stop a TEF wait
  int FTestePayGo = 0;                  // PayGo certification script for the next request
  std::string FIndicePagto;             // payment type of the payment being taken: "03", "04"
  double FTempoDeEspera = 0;
  // Milliseconds the operator is given to detach a receipt copy.
  int PausaDestaqueVia = 3000;
  // Where the till's documents print (its receipt printer's port), where
  // the copies go when the TEF settings name no queue of their own; the
  // program's is its data module's setting.
  std::function<std::string()> PortaDoCaixa;

  // The sale screen: its operator message line (white text), and its
  // product picture showing the QR code bitmap (an empty file name hides
  // it). Unset, the step is skipped and logged.
  std::function<void(const std::string& Texto)> ImprimeDisplay;
  std::function<void(const std::string& ArquivoBMP)> ExibirQRCode;

  // ------------------------------------------------------------ handlers
  void VexoTEFD1InfoECF(TVexoTEFDInfoECF Operacao, std::string& Retorno);
  void VexoTEFD1ComandaECF(TVexoTEFDOperacaoECF Operacao, TVexoTEFDResp& Resp, int& RetornoECF);
  void VexoTEFD1ComandaECFImprimeVia(TVexoTEFDTipoRelatorio TipoRelatorio, int Via, const TStringList& Imagem,
                                     int& RetornoECF);
  void VexoTEFD1ExibeMsg(TVexoTEFDOperacaoMensagem Operacao, const std::string& Mensagem, int& AModalResult);
  void VexoTEFD1ExibeQRCode(const std::string& Dados);
  void VexoTEFD1AguardaResp(const std::string& Arquivo, int SegundosTimeOut, bool& Interromper);
  void VexoTEFD1AntesFinalizarRequisicao(TVexoTEFDReq& Req);
  void VexoTEFD1DepoisConfirmarTransacoes(TVexoTEFDRespostasPendentes& RespostasPendentes);
  void VexoTEFD1DepoisCancelarTransacoes(TVexoTEFDRespostasPendentes& RespostasPendentes);
  void VexoTEFD1PayGoWebExibeMenu(const std::string& Titulo, const TStringList& Opcoes, int& ItemSelecionado,
                                  bool& Cancelado);
  void VexoTEFD1PayGoWebObtemCampo(const TVexoTEFPGWebAPIDefinicaoCampo& DefinicaoCampo, std::string& Resposta,
                                   bool& Validado, bool& Cancelado);
  void VexoTEFD1PayGoWebExibeMensagem(const std::string& Mensagem, TVexoTEFPGWebAPITerminalMensagem Terminal,
                                      int MilissegundosExibicao);
  void VexoTEFD1PayGoWebAguardaPinPad(TVexoTEFPGWebAPIOperacaoPinPad OperacaoPinPad, bool& Cancelar);
  // The decision on a pending transaction: confirmed only for a finished
  // sale and only on an explicit "Sim"; otherwise undone.
  void VexoTEFD1PayGoWebAvaliarTransacaoPendente(uint32_t& Status, const std::string& Mensagem, TVexoTEFDResp& Resp);

  // The operator and customer message lines of the sale screen.
  void MensagemTEF(const std::string& MsgOperador, const std::string& MsgCliente);

private:
  // The main window's log (logPDV.txt); never raises.
  void Log(const std::string& Texto) const;
  TStatusVenda StatusVenda() const;
  void SetStatusVenda(TStatusVenda AValue);
  void GravarResumo() const;

  TVendaTEF* FVenda = nullptr;
  bool FCancelando = false;
  std::unique_ptr<QObject> FBloqueio;
};

// The till's TEF, for the sale screen and the confirmation of the sale.
TIntegracaoTEF& IntegracaoTEF();
