// VexoTEFD: the TEF component. It owns one client of every TEF system it
// knows, keeps one current (GPAtual), forwards the TEF operations to it,
// holds the approved but unfinished responses of the sale and, when the sale
// ends, prints every receipt and confirms or undoes the transactions. It
// knows nothing of the sale: it asks the host through events, treating it as
// a fiscal printer ("ECF") that reports its state, subtotal and amount paid,
// registers payments, opens and closes reports and prints receipt copies.
//
// Host state letters (the answer to ineEstadoECF): L free, V selling items,
// P paying, C or R a linked receipt open, G or R a report open, N non-fiscal
// sale, O other.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fiscal/base/VexoBase.h"
#include "tef/VexoTEFDClass.h"
#include "tef/VexoTEFDPayGo.h"

class TVexoTEFDAuttar;
class TVexoTEFDBanese;
class TVexoTEFDCappta;
class TVexoTEFDCliDTEF;
class TVexoTEFDCliSiTef;
class TVexoTEFDConvCard;
class TVexoTEFDCrediShop;
class TVexoTEFDDial;
class TVexoTEFDDisc;
class TVexoTEFDFoxWin;
class TVexoTEFDGoodCard;
class TVexoTEFDGpu;
class TVexoTEFDHiper;
class TVexoTEFDPayGoWeb;
class TVexoTEFDPetroCard;
class TVexoTEFDTicketCar;
class TVexoTEFDVeSPague;

// Results of the message event (the modal results of a dialog).
enum TVexoTEFDModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                            mrNo = 7 };

enum TVexoTEFDOperacaoECF {
  opeAbreGerencial, opeFechaGerencial, opePulaLinhas, opeSubTotalizaCupom, opeFechaCupom, opeFechaVinculado,
  opeCancelaCupom, opeImprimePagamentos
};
enum TVexoTEFDInfoECF { ineSubTotal, ineEstadoECF, ineTotalAPagar };
enum TVexoTEFDOperacaoMensagem {
  opmOK, opmYesNo, opmExibirMsgOperador, opmRemoverMsgOperador, opmExibirMsgCliente, opmRemoverMsgCliente,
  opmDestaqueVia
};
enum TVexoTEFDTipoRelatorio { trGerencial, trVinculado };
enum TVexoTEFDReqEstado {
  reqNenhum, reqIniciando, reqCriandoArquivo, reqAguardandoResposta, reqConferindoResposta, reqFinalizada
};
enum TVexoTEFDRespEstado { respNenhum, respAguardandoResposta, respProcessando, respConcluida };

// The enumerator names, as the log lines give them.
std::string NomeOperacaoECF(TVexoTEFDOperacaoECF AValue);
std::string NomeInfoECF(TVexoTEFDInfoECF AValue);
std::string NomeOperacaoMensagem(TVexoTEFDOperacaoMensagem AValue);
std::string NomeTipoRelatorio(TVexoTEFDTipoRelatorio AValue);

// One group of pending responses: one payment form and order.
struct TVexoTEFDGrupoRespostasPendentes {
  std::string IndiceFPG_ECF;
  int OrdemPagamento = 0;
  double Total = 0;
};
using TVexoTEFDArrayGrupoRespostasPendentes = std::vector<TVexoTEFDGrupoRespostasPendentes>;

// The application's identification the library clients send to their
// managers; each text stored trimmed.
class TVexoTEFDIdentificacao {
public:
  const std::string& NomeAplicacao() const { return FNomeAplicacao; }
  const std::string& VersaoAplicacao() const { return FVersaoAplicacao; }
  const std::string& SoftwareHouse() const { return FSoftwareHouse; }
  const std::string& RazaoSocial() const { return FRazaoSocial; }
  const std::string& RegistroCertificacao() const { return FRegistroCertificacao; }
  void SetNomeAplicacao(const std::string& AValue) { FNomeAplicacao = Trim(AValue); }
  void SetVersaoAplicacao(const std::string& AValue) { FVersaoAplicacao = Trim(AValue); }
  void SetSoftwareHouse(const std::string& AValue) { FSoftwareHouse = Trim(AValue); }
  void SetRazaoSocial(const std::string& AValue) { FRazaoSocial = Trim(AValue); }
  void SetRegistroCertificacao(const std::string& AValue) { FRegistroCertificacao = Trim(AValue); }

private:
  std::string FNomeAplicacao, FVersaoAplicacao, FSoftwareHouse, FRazaoSocial, FRegistroCertificacao;
};

// Events. RetornoECF of the command events starts at -1: 1 or more means
// done, 0 failed, a negative value not handled.
using TVexoTEFDAguardaRespEvent = std::function<void(const std::string& Arquivo, int SegundosTimeOut, bool& Interromper)>;
using TVexoTEFDExibeMsg = std::function<void(TVexoTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                                             int& AModalResult)>;
using TVexoTEFDExibeQRCode = std::function<void(const std::string& Dados)>;
using TVexoTEFDBloqueiaMouseTeclado = std::function<void(bool Bloqueia, bool& Tratado)>;
using TVexoTEFDExecutaAcao = std::function<void(bool& Tratado)>;
using TVexoTEFDComandaECF = std::function<void(TVexoTEFDOperacaoECF Operacao, TVexoTEFDResp& Resp, int& RetornoECF)>;
using TVexoTEFDComandaECFSubtotaliza = std::function<void(double DescAcre, int& RetornoECF)>;
using TVexoTEFDComandaECFPagamento = std::function<void(const std::string& IndiceECF, double Valor, int& RetornoECF)>;
using TVexoTEFDComandaECFAbreVinculado = std::function<void(const std::string& COO, const std::string& IndiceECF,
                                                            double Valor, int& RetornoECF)>;
using TVexoTEFDComandaECFImprimeVia = std::function<void(TVexoTEFDTipoRelatorio TipoRelatorio, int Via,
                                                         const TStringList& ImagemComprovante, int& RetornoECF)>;
using TVexoTEFDObterInfoECF = std::function<void(TVexoTEFDInfoECF Operacao, std::string& RetornoECF)>;
using TVexoTEFDAntesFinalizarReq = std::function<void(TVexoTEFDReq& Req)>;
using TVexoTEFDProcessarTransacoesPendentes = std::function<void(TVexoTEFDRespostasPendentes& RespostasPendentes)>;
using TVexoTEFDAntesCancelarTransacao = std::function<void(TVexoTEFDResp& RespostaPendente)>;
using TVexoTEFDMudaEstadoReq = std::function<void(TVexoTEFDReqEstado EstadoReq)>;
using TVexoTEFDMudaEstadoResp = std::function<void(TVexoTEFDRespEstado EstadoResp)>;
using TVexoTEFDGravarLog = std::function<void(TVexoTEFDTipo GP, const std::string& ALogLine, bool& Tratado)>;

// The subtotal's default that makes a text that is not a number an error.
inline constexpr int CValorInvalidoInfoECF = -98787158;

class TVexoTEFD : public TVexoComponent {
public:
  explicit TVexoTEFD(TVexoComponent* AOwner = nullptr);
  ~TVexoTEFD() override;

  // ---------------------------------------------------------- settings
  bool AutoAtivarGP = true;
  bool CHQEmGerencial = false;
  bool ConfirmarAntesDosComprovantes = false;
  double TrocoMaximo = 0;
  int EsperaMinimaMensagemFinal = 5;
  // Whole seconds a non-payment receipt's messages stay after it printed.
  int EsperaMensagemRelatorio = 4;
  bool ExibirMsgAutenticacao = true;
  bool ImprimirViaClienteReduzida = false;
  bool SuportaSaque = true;
  bool SuportaDesconto = true;
  TVexoTEFDIdentificacao Identificacao;

  // The three below cannot change while responses are pending.
  bool AutoFinalizarCupom() const { return FAutoFinalizarCupom; }
  void SetAutoFinalizarCupom(bool AValue);
  bool AutoEfetuarPagamento() const { return FAutoEfetuarPagamento; }
  void SetAutoEfetuarPagamento(bool AValue);
  bool MultiplosCartoes() const { return FMultiplosCartoes; }
  void SetMultiplosCartoes(bool AValue);
  int NumeroMaximoCartoes() const { return FNumeroMaximoCartoes; }
  void SetNumeroMaximoCartoes(int AValue) { FNumeroMaximoCartoes = AValue < 0 ? 0 : AValue; }
  // Milliseconds between polls, 10..500.
  int EsperaSleep() const { return FEsperaSleep; }
  void SetEsperaSleep(int AValue);
  // Passed on to the clients still holding the component's old value.
  int EsperaSTS() const { return FEsperaSTS; }
  void SetEsperaSTS(int AValue);
  int NumVias() const { return FNumVias; }
  void SetNumVias(int AValue);
  const std::string& ArqLOG() const { return FArqLOG; }
  void SetArqLOG(const std::string& AValue);
  // Empty reads as the program's folder + "TEF"; a final delimiter is
  // dropped; refused while the current client is initialised.
  std::string PathBackup();
  void SetPathBackup(const std::string& AValue);

  TVexoTEFDTipo GPAtual() const { return FGPAtual; }
  void SetGPAtual(TVexoTEFDTipo AValue);
  bool TecladoBloqueado() const { return FTecladoBloqueado; }
  TVexoTEFDReqEstado EstadoReq() const { return FEstadoReq; }
  void SetEstadoReq(TVexoTEFDReqEstado AValue);
  TVexoTEFDRespEstado EstadoResp() const { return FEstadoResp; }
  void SetEstadoResp(TVexoTEFDRespEstado AValue);

  // The current client and the clients by kind (nullptr for gpNenhum).
  TVexoTEFDClass& TEF() const { return *FTEF; }
  TVexoTEFDClass* Cliente(TVexoTEFDTipo ATipo) const;
  TVexoTEFDPayGo& TEFPayGo() const { return *FTEFPayGo; }
  TVexoTEFDPayGoWeb& TEFPayGoWeb() const { return *FTEFPayGoWeb; }
  TVexoTEFDDial& TEFDial() const;
  TVexoTEFDAuttar& TEFAuttar() const;
  TVexoTEFDDisc& TEFDisc() const;
  TVexoTEFDHiper& TEFHiper() const;
  TVexoTEFDCliSiTef& TEFCliSiTef() const;
  TVexoTEFDVeSPague& TEFVeSPague() const;
  TVexoTEFDGpu& TEFGPU() const;
  TVexoTEFDBanese& TEFBanese() const;
  TVexoTEFDGoodCard& TEFGood() const;
  TVexoTEFDFoxWin& TEFFoxWin() const;
  TVexoTEFDCliDTEF& TEFCliDTEF() const;
  TVexoTEFDPetroCard& TEFPetrocard() const;
  TVexoTEFDCrediShop& TEFCrediShop() const;
  TVexoTEFDTicketCar& TEFTicketCar() const;
  TVexoTEFDConvCard& TEFConvCard() const;
  TVexoTEFDCappta& TEFCappta() const;
  TVexoTEFDRespostasPendentes& RespostasPendentes() { return FRespostasPendentes; }
  TVexoTEFDReq& Req() const { return FTEF->Req(); }
  TVexoTEFDResp& Resp() const { return FTEF->Resp(); }
  bool AguardandoResposta() const { return FTEF->AguardandoResposta(); }
  // The current client's files when it is a file-exchange client, else empty.
  std::string ArqTemp() const;
  std::string ArqReq() const;
  std::string ArqSTS() const;
  std::string ArqResp() const;
  std::string GPExeName() const;

  // ---------------------------------------------------------- operations
  bool CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "", int Moeda = 0);
  bool CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           const std::string& CMC7 = "", char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
           TDateTime DataCheque = 0, const std::string& Banco = "", const std::string& Agencia = "",
           const std::string& AgenciaDC = "", const std::string& Conta = "", const std::string& ContaDC = "",
           const std::string& Cheque = "", const std::string& ChequeDC = "", const std::string& Compensacao = "");
  bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
           const std::string& CodigoAutorizacaoTransacao = "");
  void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
           const std::string& DocumentoVinculado = "");
  void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double Valor = 0,
           const std::string& DocumentoVinculado = "");
  virtual bool PRE(double Valor, const std::string& DocumentoVinculado = "", int Moeda = 0);
  bool CDP(const std::string& EntidadeCliente, std::string& Resposta);
  void ExibirMensagemPinPad(const std::string& MsgPinPad);
  // gpNenhum keeps the current client; any other kind first becomes current.
  void ATV(TVexoTEFDTipo GP = gpNenhum);
  bool ADM(TVexoTEFDTipo GP = gpNenhum);
  bool Inicializado(TVexoTEFDTipo GP = gpNenhum);
  // That client, or with gpNenhum every Habilitado client.
  void Inicializar(TVexoTEFDTipo GP = gpNenhum);
  void DesInicializar(TVexoTEFDTipo GP = gpNenhum);
  void AtivarGP(TVexoTEFDTipo GP = gpNenhum);

  // End of sale and pending list.
  void ImprimirTransacoesPendentes();
  void FinalizarCupom(bool DesbloquearMouseTecladoNoTermino = true);
  void ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes = true);
  void CancelarTransacoesPendentes();
  void ApagarRespostasPendentes();
  void AgruparRespostasPendentes(TVexoTEFDArrayGrupoRespostasPendentes& Grupo);

  // Services for the clients.
  char EstadoECF();
  std::string InfoECFAsString(TVexoTEFDInfoECF Operacao);
  double InfoECFAsDouble(TVexoTEFDInfoECF Operacao, int DefaultValue = CValorInvalidoInfoECF);
  int DoExibeMsg(TVexoTEFDOperacaoMensagem Operacao, const std::string& Mensagem, bool ManterTempoMinimo = false);
  void DoExibeQRCode(const std::string& Dados);
  int ComandarECF(TVexoTEFDOperacaoECF Operacao);
  int ECFSubtotaliza(double DescAcres);
  int ECFPagamento(const std::string& Indice, double Valor);
  int ECFAbreVinculado(const std::string& COO, const std::string& Indice, double Valor);
  int ECFImprimeVia(TVexoTEFDTipoRelatorio TipoRelatorio, int Via, const TStringList& ImagemComprovante);
  void BloquearMouseTeclado(bool Bloqueia = true);
  void LimparTeclado();
  void RestaurarFocoAplicacao();
  void AguardarTempoMinimoDeExibicao(TDateTime TempoInicial);
  // Sleeps EsperaSleep and lets the screen live (OnProcessaMensagens, or
  // the work other threads queued for this one).
  void Aguardar();
  void ProcessarMensagens();

  // ---------------------------------------------------------- events
  TVexoTEFDAguardaRespEvent OnAguardaResp;
  TVexoTEFDExibeMsg OnExibeMsg;
  TVexoTEFDExibeQRCode OnExibeQRCode;
  TVexoTEFDBloqueiaMouseTeclado OnBloqueiaMouseTeclado;
  TVexoTEFDExecutaAcao OnRestauraFocoAplicacao;
  TVexoTEFDExecutaAcao OnLimpaTeclado;
  TVexoTEFDComandaECF OnComandaECF;
  TVexoTEFDComandaECFSubtotaliza OnComandaECFSubtotaliza;
  TVexoTEFDComandaECFPagamento OnComandaECFPagamento;
  TVexoTEFDComandaECFAbreVinculado OnComandaECFAbreVinculado;
  TVexoTEFDComandaECFImprimeVia OnComandaECFImprimeVia;
  TVexoTEFDObterInfoECF OnInfoECF;
  TVexoTEFDAntesFinalizarReq OnAntesFinalizarRequisicao;
  TVexoTEFDProcessarTransacoesPendentes OnDepoisConfirmarTransacoes;
  TVexoTEFDProcessarTransacoesPendentes OnDepoisCancelarTransacoes;
  TVexoTEFDAntesCancelarTransacao OnAntesCancelarTransacao;
  TVexoTEFDMudaEstadoReq OnMudaEstadoReq;
  TVexoTEFDMudaEstadoResp OnMudaEstadoResp;
  TVexoTEFDGravarLog OnGravarLog;
  // The host's window messages, run while the component waits (a Qt
  // program processes its events here).
  std::function<void()> OnProcessaMensagens;

  // How many times a host answer, a confirmation or an undo is tried before
  // the component gives up (each failure asks the operator first).
  int MaximoTentativas = 5;

private:
  // Runs `Acao` on every pending response; a failure asks the operator
  // whether to try again (a bounded number of times).
  void ParaCadaPendente(const std::string& Nome, const std::function<void(TVexoTEFDResp&)>& Acao);
  void RaiseSePendentes(const std::string& Propriedade) const;
  int ComandoEvento(const std::string& Nome, const std::string& NaoTratado, const std::string& Erro,
                    const std::function<void(int&)>& Evento);
  // One attempt at printing every pending receipt (a retry: all in one
  // non-fiscal report).
  void ImprimirTentativa(const TVexoTEFDArrayGrupoRespostasPendentes& Grupos, bool& Gerencial,
                         std::string& MsgAutenticacao);

  std::vector<std::unique_ptr<TVexoTEFDClass>> FClientes;
  TVexoTEFDClass* FTEF = nullptr;
  TVexoTEFDPayGo* FTEFPayGo = nullptr;
  TVexoTEFDPayGoWeb* FTEFPayGoWeb = nullptr;
  TVexoTEFDRespostasPendentes FRespostasPendentes;
  TVexoTEFDTipo FGPAtual = gpPayGo;
  bool FAutoFinalizarCupom = true;
  bool FAutoEfetuarPagamento = false;
  bool FMultiplosCartoes = false;
  int FNumeroMaximoCartoes = 0;
  int FEsperaSleep = 250;
  int FEsperaSTS = 7;
  int FNumVias = 2;
  std::string FArqLOG;
  std::string FPathBackup;
  bool FTecladoBloqueado = false;
  TVexoTEFDReqEstado FEstadoReq = reqNenhum;
  TVexoTEFDRespEstado FEstadoResp = respNenhum;
  TDateTime FTempoInicioMsgOperador = 0;
  TDateTime FTempoInicioMsgCliente = 0;
};
