// VexoTEFDClass: the TEF client base. One object per TEF system ("gerenciador
// padrão", GP), owned and driven by the TEF component (VexoTEFD.h). It holds
// the whole transaction cycle of the file-exchange managers (request file,
// status file, answer file), the TEF operations as virtual operations, and
// the rules that make card payments safe: every approved payment is saved to
// a backup file before anything else happens, pending transactions are
// confirmed or undone after a restart, and receipts of non-payment
// operations are printed before they are confirmed. Library clients override
// the transport and keep the rest. Also here: the request, the response
// bound to a client, the answer of the file-exchange managers and the
// component's list of pending responses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "tef/VexoTEFComum.h"

// The client kinds (ordinals 0..18).
enum TVexoTEFDTipo {
  gpNenhum, gpTefDial, gpTefDisc, gpHiperTef, gpCliSiTef, gpTefGpu, gpVeSPague, gpBanese, gpTefAuttar, gpGoodCard,
  gpFoxWin, gpCliDTEF, gpPetrocard, gpCrediShop, gpTicketCar, gpConvCard, gpCappta, gpPayGo, gpPayGoWeb
};

// An operation refused, and its kinds.
class EVexoTEFDErro : public EVexoTEFErro {
public:
  using EVexoTEFErro::EVexoTEFErro;
};
// The manager wrote no status file.
class EVexoTEFDGPNaoResponde : public EVexoTEFDErro {
public:
  using EVexoTEFDErro::EVexoTEFDErro;
};
class EVexoTEFDGPNaoInicializado : public EVexoTEFDErro {
public:
  using EVexoTEFDErro::EVexoTEFDErro;
};
// The status file does not match the request.
class EVexoTEFDSTSInvalido : public EVexoTEFDErro {
public:
  using EVexoTEFDErro::EVexoTEFDErro;
};
// The host's fiscal-printer commands failed.
class EVexoTEFDECF : public EVexoTEFDErro {
public:
  using EVexoTEFDErro::EVexoTEFDErro;
};
// The client cannot undo or cancel the transaction (its operator's program
// has no such operation): the transaction stays charged, so its record is
// kept among the unresolved ones.
class EVexoTEFDSemDesfazimento : public EVexoTEFDErro {
public:
  using EVexoTEFDErro::EVexoTEFDErro;
};

// The folder the operators' programs hang from by default: their Windows
// system drive ("C:\"). "/" unless the program says otherwise before it
// creates the TEF component.
inline std::string sRaizTEF = "/";
// A default path of an operator's program as written for its Windows
// machine ("C:\TEF_DIAL\req\intpos.001"): the same folders and names,
// letter case kept, under sRaizTEF.
std::string CaminhoTEF(const std::string& CaminhoWindows);

// ------------------------------------------------------------ request
// A request being built: each setter stores the field and writes its line.
class TVexoTEFDReq {
public:
  TVexoTEFDReq() { Clear(); }
  void Clear();

  const std::string& Header() const { return FHeader; }
  void SetHeader(const std::string& AValue);  // 000-000: ATV, ADM, CRT, CHQ, CNC, CNF, NCN, PRE, CDP
  int ID() const { return FID; }
  void SetID(int AValue);  // 001-000
  const std::string& DocumentoVinculado() const { return FDocumentoVinculado; }
  void SetDocumentoVinculado(const std::string& AValue);  // 002-000, digits only
  double ValorTotal() const { return FValorTotal; }
  void SetValorTotal(double AValue);  // 003-000, money
  int Moeda() const { return FMoeda; }
  void SetMoeda(int AValue);  // 004-000, "0" written as 0
  void SetCMC7(const std::string& AValue);             // 005-000
  void SetTipoPessoa(char AValue);                     // 006-000
  void SetDocumentoPessoa(const std::string& AValue);  // 007-000
  void SetDataCheque(TDateTime AValue);                // 008-000, date
  void SetRede(const std::string& AValue);             // 010-000
  void SetNSU(const std::string& AValue);              // 012-000, trimmed
  void SetCodigoAutorizacaoTransacao(const std::string& AValue);  // 013-000, trimmed
  TDateTime DataHoraTransacaoComprovante() const { return FDataHoraTransacaoComprovante; }
  void SetDataHoraTransacaoComprovante(TDateTime AValue);         // 022-000 date, 023-000 time
  void SetFinalizacao(const std::string& AValue);                 // 027-000
  void SetBanco(const std::string& AValue);                       // 033-000
  void SetAgencia(const std::string& AValue);                     // 034-000
  void SetAgenciaDC(const std::string& AValue);                   // 035-000
  void SetConta(const std::string& AValue);                       // 036-000
  void SetContaDC(const std::string& AValue);                     // 037-000
  void SetCheque(const std::string& AValue);                      // 038-000
  void SetChequeDC(const std::string& AValue);                    // 039-000
  // Any other field (hosts add theirs before the request is sent).
  void GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao) {
    Conteudo.GravaInformacao(Identificacao, Sequencia, Informacao);
  }

  TVexoTEFArquivo Conteudo;

private:
  void Grava(int Identificacao, const std::string& Valor) { Conteudo.GravaInformacao(Identificacao, 0, Valor); }
  TVexoInformacao FInformacao;
  std::string FHeader, FDocumentoVinculado;
  int FID = 0;
  int FMoeda = 0;
  double FValorTotal = 0;
  TDateTime FDataHoraTransacaoComprovante = 0;
};

// ------------------------------------------------------------ responses
// A response bound to the client that produced it: the objects of the
// component's pending list. IndiceFPG_ECF and OrdemPagamento are also
// written to the record (899-002, 899-003), so a backup carries them.
class TVexoTEFDResp : public TVexoTEFResp {
public:
  void Assign(const TVexoTEFResp& Source) override;
  void ProcessarTipoInterno(TVexoTEFLinha& ALinha) override;
  void Clear() override;

  const std::string& IndiceFPG_ECF() const { return FIndiceFPG_ECF; }
  void SetIndiceFPG_ECF(const std::string& AValue);
  int OrdemPagamento() const { return FOrdemPagamento; }
  void SetOrdemPagamento(int AValue);

  TVexoTEFDTipo TipoGP = gpNenhum;

private:
  std::string FIndiceFPG_ECF;
  int FOrdemPagamento = 0;
};

// The answer file of the file-exchange managers.
class TVexoTEFDRespTXT : public TVexoTEFDResp {
public:
  // Approved when the status reads as the integer 0, or is "P1".
  bool GetTransacaoAprovada() const override;
  void ConteudoToProperty() override;
  bool TrailerOk() const { return !Trailer.empty(); }
};

// The component's list of approved, unfinished responses.
class TVexoTEFDRespostasPendentes : public TVexoTEFRespostasPendentes {
public:
  // The amount the sale still owes as the component last computed it.
  double SaldoAPagar = 0;
  // SaldoAPagar less the responses not yet registered as payments
  // (OrdemPagamento 0), rounded to 2 decimals.
  double SaldoRestante() const;
  TVexoTEFDResp* Resposta(int Index) const;
};

// ------------------------------------------------------------ client
class TVexoTEFD;

class TVexoTEFDClass : public TVexoComponent {
public:
  // Raises EVexoTEFDErro "TVexoTEFDClass deve ser criado por TVexoTEFD"
  // without an owner.
  explicit TVexoTEFDClass(TVexoTEFD* AOwner);
  ~TVexoTEFDClass() override;

  TVexoTEFD& Dono() const { return *FDono; }

  std::string ArqLOG;
  bool AutoAtivarGP = true;
  int EsperaSTS = 7;
  bool Habilitado = false;
  bool LogDebug = false;

  const std::string& ArqReq() const { return FArqReq; }
  const std::string& ArqTemp() const { return FArqTemp; }
  const std::string& ArqResp() const { return FArqResp; }
  const std::string& ArqSTS() const { return FArqSTS; }
  const std::string& GPExeName() const { return FGPExeName; }
  void SetArqReq(const std::string& AValue) { FArqReq = Trim(AValue); }
  void SetArqTemp(const std::string& AValue) { FArqTemp = Trim(AValue); }
  void SetArqResp(const std::string& AValue) { FArqResp = Trim(AValue); }
  void SetArqSTS(const std::string& AValue) { FArqSTS = Trim(AValue); }
  void SetGPExeName(const std::string& AValue) { FGPExeName = Trim(AValue); }

  bool Inicializado() const { return FInicializado; }
  // True runs Inicializar, False DesInicializar.
  void SetInicializado(bool AValue);
  TVexoTEFDReq& Req() { return *FReq; }
  TVexoTEFDResp& Resp() { return *FResp; }
  TVexoTEFDTipo Tipo() const { return FTipo; }
  int NumVias() const { return FNumVias; }
  bool AguardandoResposta() const { return FAguardandoResposta; }
  // ImprimirRelatorio saves a backup file first.
  bool SalvarArquivoBackup = true;

  // ---------------------------------------------------------- operations
  virtual void SetNumVias(int AValue) { FNumVias = AValue; }
  virtual void IniciarRequisicao(const std::string& AHeader, int AID = 0);
  virtual void AdicionarIdentificacao() {}
  virtual void FinalizarRequisicao();
  virtual bool VerificarRespostaRequisicao();
  virtual void LerRespostaRequisicao();
  virtual void FinalizarResposta(bool ApagarArqResp);
  virtual void CopiarResposta();
  virtual void ProcessarResposta();
  virtual bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor);
  virtual void VerificarIniciouRequisicao();
  virtual void ImprimirRelatorio();
  virtual void ConfirmarESolicitarImpressaoTransacoesPendentes();
  virtual void VerificarTransacaoPagamento(double Valor);
  virtual void Inicializar();
  virtual void DesInicializar();
  virtual void AtivarGP();
  virtual void VerificaAtivo();
  virtual void VerificarTransacoesPendentesClass(bool aVerificarCupom);
  virtual void CancelarTransacoesPendentesClass();
  virtual void ConfirmarTransacoesAnteriores();
  virtual void ATV();
  virtual bool ADM();
  virtual bool CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
                   int Moeda = 0);
  virtual bool CDP(const std::string& EntidadeCliente, std::string& Resposta);
  virtual bool CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
                   const std::string& CMC7 = "", char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
                   TDateTime DataCheque = 0, const std::string& Banco = "", const std::string& Agencia = "",
                   const std::string& AgenciaDC = "", const std::string& Conta = "", const std::string& ContaDC = "",
                   const std::string& Cheque = "", const std::string& ChequeDC = "",
                   const std::string& Compensacao = "");
  virtual void NCN();
  virtual void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                   double Valor = 0, const std::string& DocumentoVinculado = "");
  virtual void CNF();
  virtual void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                   const std::string& DocumentoVinculado = "");
  // The confirmation of one pending response, with the identifiers it
  // carries (never those of the client's current response).
  virtual void CNF(TVexoTEFDResp& Resposta);
  virtual bool CNC();
  virtual bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
                   const std::string& CodigoAutorizacaoTransacao = "");
  virtual bool PRE(double Valor, const std::string& DocumentoVinculado = "", int Moeda = 0);
  virtual void ExibirMensagemPinPad(const std::string& MsgPinPad);

  // ---------------------------------------------------------- helpers
  // The log line: to the component's event, then, unless the event took it,
  // appended to ArqLOG as "-- dd/mm hh:nn:ss:zzz - " + text.
  void GravaLog(const std::string& AString, bool Traduz = false);
  // A new response of the class of that client kind.
  static std::unique_ptr<TVexoTEFDResp> CriarResposta(TVexoTEFDTipo ATipo);
  static bool TransacaoEPagamento(const std::string& AHeader);
  void VerificaInicializado() const;
  // The backup files of this client, <PathBackup>/Vexo_<Name>_*.tef.
  std::string MascaraBackup() const;
  // Moves a transaction that could not be settled to the folder of
  // unresolved transactions (logged; its NSU shown to the operator).
  void MoverParaNaoResolvidas(const std::string& Arquivo, const TVexoTEFResp& Resposta);

  // After a failure (logged): whether to try again. The operator is asked;
  // a try past the component's limit, or any answer but Yes, gives up.
  bool TentarNovamente(const std::string& Erro, int& Tentativas);

protected:
  // The class name, as messages name it.
  virtual std::string NomeClasse() const { return "TVexoTEFDClass"; }

  // The payment rule of the clients that build their response themselves
  // (libraries, their own files): the backup first, the response pending,
  // then, as the component asks, the payment registered on the host (a
  // failure asks `PerguntaImpressora`, bounded) and the sale closed.
  // Always true.
  bool RegistrarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor,
                                  const std::string& PerguntaImpressora);
  // An administrative receipt printed at once in a non-fiscal report, after
  // a backup of the current response; with `MensagemImprimindo` the
  // operator sees "IMPRIMINDO..." (kept a while after a good print) and the
  // input is blocked meanwhile. Failures ask whether to print again
  // (bounded); the input is always released. True when it printed.
  bool ImprimirComprovanteGerencial(const TStringList& Linhas, bool MensagemImprimindo);
  // The backups of this client after a restart, each confirmed by
  // `Confirmar` (given the response and how many files are left, itself
  // included) and deleted; the operator is then asked to reprint the last
  // receipt. A file that keeps failing is left for the next start.
  void ConfirmarEReimprimirBackups(const std::function<void(TVexoTEFDResp& Resposta, int Restantes)>& Confirmar);

  std::unique_ptr<TVexoTEFDReq> FReq;
  std::unique_ptr<TVexoTEFDResp> FResp;
  TVexoTEFDTipo FTipo = gpNenhum;
  int FIDSeq;
  bool FInicializado = false;
  bool FAguardandoResposta = false;

private:
  TVexoTEFD* FDono;
  std::string FArqReq, FArqTemp, FArqResp, FArqSTS, FGPExeName;
  int FNumVias = 2;
};

// The common base of the pure file-exchange clients: the answer is read as
// a TVexoTEFDRespTXT.
class TVexoTEFDClassTXT : public TVexoTEFDClass {
public:
  TVexoTEFDClassTXT(TVexoTEFD* AOwner, TVexoTEFDTipo ATipo, const std::string& AName);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDClassTXT"; }
};

// Deletes the file (nothing for an empty name); raises EVexoTEFArquivo
// "Erro ao apagar o arquivo:" + CR LF + name when it is still there.
void ApagaEVerifica(const std::string& Arquivo);
