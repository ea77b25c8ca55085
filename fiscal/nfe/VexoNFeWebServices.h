// VexoNFeWebServices: the tax authority's NF-e / NFC-e services over the
// SOAP call template: the NF-e layer every service shares
// (TNFeWebService), the service status, the batch authorisation with its
// receipt query and protocol merge, the protocol query, events, voiding,
// the taxpayer register query, the CSC administration, the DF-e
// distribution, the send of a caller's own message, and the container of
// the services that the component exposes (TWebServices).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fiscal/dfe/VexoDFeWebService.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "fiscal/nfe/vuzConsReciDFe.h"
#include "fiscal/nfe/vuzConsSitNFe.h"
#include "fiscal/nfe/vuzEnvEventoNFe.h"
#include "fiscal/nfe/vuzInutNFe.h"
#include "fiscal/nfe/vuzRetAdmCSCNFCe.h"
#include "fiscal/nfe/vuzRetConsCad.h"
#include "fiscal/nfe/vuzRetDistDFeInt.h"
#include "fiscal/nfe/vuzRetEnvNFe.h"

class TVexoNFe;
class TConfiguracoesNFe;
class TNotasFiscais;
class NotaFiscal;

// The component's current activity.
enum TStatusVexoNFe : uint8_t {
  stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
  stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento, stConsNFeDest,
  stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};

class TNFeWebService : public TDFeWebService {
public:
  explicit TNFeWebService(TVexoNFe& AOwner);

  std::string ClassName() const override { return "TNFeWebService"; }
  void Clear() override;

  TStatusVexoNFe Status = stIdle;  // the component's status while the service runs
  TLayOut Layout = LayNfeStatusServico;

  // The last run's request may have reached the authority.
  bool PedidoEnviado() const { return FPedidoEnviado; }
  // The last run read the authority's answer (a status came back).
  bool RespostaLida() const { return FRespostaLida; }

protected:
  void InicializarServico() override;
  void DefinirURL() override;
  std::string GerarVersaoDadosSoap() override;
  void EnviarDados() override;
  void FinalizarServico() override;
  // The transport's TLS choice and the header element as they were.
  void RestaurarTransporte();
  // The layout version the request follows (the configured one here).
  virtual TvuzVersaoDF VersaoDoLayout() const;
  // The model written in the key, else the configured one.
  TvuzModeloDF ModeloDFe(const std::string& AChave) const;
  // The layout's address, namespace, action and version from the services
  // table; VersaoServico becomes the version with two decimals.
  void LerServico(const std::string& ModeloDF, const std::string& UF, TvuzTipoAmbiente Ambiente,
                  double Versao);
  // The UF section of the table: the contingency authorities for those
  // emission types, else the state's letters.
  std::string SecaoUF(int CUF) const;
  // The entity-decoded body of the first of the answer elements present.
  std::string CorpoDaResposta(const std::vector<std::string>& Elementos);
  // The layout 4.00 service (WSDL base + Nome) and action (service +
  // Acao) when the table gave none.
  void ServicoPadrao400(const std::string& Nome, const std::string& Acao);
  bool Layout400() const;
  // Bahia's own NF-e services of layout 3.10 in normal emission, whose
  // names differ from the other states'.
  bool ServicosDaBahia310() const;

  // ---- batches of documents
  // The version of the first document, else the configured one.
  TvuzVersaoDF VersaoDoLote(const TNotasFiscais& Notas) const;
  // The address of a batch service: model and state of the first document
  // (whose environment must be the configured one), the authorisation
  // layout or the older one as the layout version asks.
  void DefinirURLDoLote(TNotasFiscais& Notas, TvuzVersaoDF AVersaoDF, TLayOut LayoutAutorizacao,
                        TLayOut LayoutRecepcao);
  // Raises EVexoNFeException when ValidarDigest is on and the protocol's
  // digest is not the document's.
  void ConferirDigestValue(const NotaFiscal& Nota, const std::string& digVal, bool IgnorarCaixa = false);
  // The document's XMLOriginal becomes its nfeProc: TextoNFe (the signed
  // document) followed by the protocol element.
  void MontarNFeProc(NotaFiscal& Nota, const std::string& TextoNFe, const std::string& ProtocoloXML,
                     const std::string& Versao);
  // Saves an authorised document over its own file and under its computed
  // name, as the configuration asks.
  void GravarNFeProcessada(NotaFiscal& Nota);
  // The document's text over its own file (when it has one that exists)
  // and under its computed name when that is another.
  void GravarNota(NotaFiscal& Nota);

  // "dd/mm/yyyy hh:nn:ss" of the logs; "" for no date.
  static std::string DataHoraLog(TDateTime Valor);
  // xmlns="<the NF-e namespace>".
  static std::string AtributoNameSpace();

  TVexoNFe& FPNFe;
  TConfiguracoesNFe& FPConfiguracoesNFe;
  bool FPedidoEnviado = false;
  bool FRespostaLida = false;

private:
  TSSLType FOldSSLType = LT_all;
  std::string FOldHeaderElement;
};

// ============================================================ service status
class TNFeStatusServico : public TNFeWebService {
public:
  explicit TNFeStatusServico(TVexoNFe& AOwner);
  std::string ClassName() const override { return "TNFeStatusServico"; }
  void Clear() override;

  std::string versao;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  int TMed = 0;  // seconds
  TDateTime dhRetorno = 0;
  std::string xObs;

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
};

// ============================================================ batch authorisation
class TNFeRecepcao : public TNFeWebService {
public:
  TNFeRecepcao(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais);
  std::string ClassName() const override { return "TNFeRecepcao"; }
  void Clear() override;

  std::string Lote() const { return Trim(FLote); }
  void SetLote(const std::string& AValue) { FLote = AValue; }
  std::string Recibo() const { return Trim(FRecibo); }
  bool Sincrono = false;
  bool Zipado = false;

  std::string versao;
  TvuzTipoAmbiente TpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;  // synchronous: the document's protocol status when there is one
  int cUF = 0;
  std::string xMotivo;
  TDateTime dhRecbto = 0;
  int TMed = 0;
  std::string Protocolo;
  TvuzVersaoDF VersaoDF = ve400;

  TRetConsSitNFe& NFeRetornoSincrono() { return *FNFeRetornoSincrono; }
  TretEnvNFe& NFeRetorno() { return *FNFeRetorno; }
  // The request went out and no answer was read from it: the authority may
  // hold the batch.
  bool SemDecisao() const { return FPedidoEnviado && !FRespostaLida; }

protected:
  TvuzVersaoDF VersaoDoLayout() const override { return VersaoDF; }
  void InicializarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarPrefixoArquivo() override;

private:
  bool TratarRespostaAssincrona(const std::string& Corpo);
  bool TratarRespostaSincrona(const std::string& Corpo);
  // The asynchronous answer applies also to a synchronous request of an
  // NF-e layout below 3.10.
  bool Assincrono() const;

  TNotasFiscais& FNotasFiscais;
  std::string FLote;
  std::string FRecibo;
  std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
  std::unique_ptr<TretEnvNFe> FNFeRetorno;
};

// ============================================================ receipt query
// The shared part of the two receipt queries.
class TNFeConsultaRecibo : public TNFeWebService {
public:
  TNFeConsultaRecibo(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais);

  std::string Recibo() const { return Trim(FRecibo); }
  void SetRecibo(const std::string& AValue) { FRecibo = AValue; }

  std::string versao;
  TvuzTipoAmbiente TpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;
  int cUF = 0;
  std::string xMotivo;
  int cMsg = 0;
  std::string xMsg;
  TvuzVersaoDF VersaoDF = ve400;

  TRetConsReciDFe& NFeRetorno() { return *FNFeRetorno; }

protected:
  void Limpar();
  TvuzVersaoDF VersaoDoLayout() const override { return VersaoDF; }
  void InicializarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // Reads and copies the answer.
  void LerResposta();

  TNotasFiscais& FNotasFiscais;
  std::string FRecibo;
  std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

// Polls the receipt while the batch is in processing, then merges each
// protocol into its loaded document and saves the authorised ones.
class TNFeRetRecepcao : public TNFeConsultaRecibo {
public:
  TNFeRetRecepcao(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais);
  std::string ClassName() const override { return "TNFeRetRecepcao"; }
  void Clear() override;
  bool Executar() override;

  std::string Protocolo;
  std::string ChaveNFe;
  // The last query still found the batch in processing.
  bool EmProcessamento() const { return cStat == 105; }

protected:
  bool TratarResposta() override;
  void FinalizarServico() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarPrefixoArquivo() override { return Recibo(); }

private:
  bool TratarRespostaFinal();
};

// One receipt query, without touching the documents.
class TNFeRecibo : public TNFeConsultaRecibo {
public:
  TNFeRecibo(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais);
  std::string ClassName() const override { return "TNFeRecibo"; }
  void Clear() override;

protected:
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
};

// ============================================================ protocol query
// The authority's word on one document by its access key: its protocol, an
// old-style cancellation and its events; merged into the document when it
// is loaded.
class TNFeConsulta : public TNFeWebService {
public:
  TNFeConsulta(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais);
  std::string ClassName() const override { return "TNFeConsulta"; }
  void Clear() override;

  const std::string& NFeChave() const { return FNFeChave; }
  // The digits of a valid access key; EVexoNFeException "Chave "..."
  // inválida." otherwise.
  void SetNFeChave(const std::string& AValue);
  // Save each event of the answer as a file of its own.
  bool ExtrairEventos = false;

  std::string Protocolo;  // of the document's current state
  TDateTime DhRecbto = 0;
  std::string DhRecbtoUTC;  // the UTC offset the authority gave DhRecbto
  std::string XMotivo;
  std::string versao;
  TvuzTipoAmbiente TpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;
  int cUF = 0;
  std::string RetNFeDFe;  // the document and its events in one text, or ""

  TProcNFe& protNFe() { return *FprotNFe; }
  TRetCancNFe& retCancNFe() { return *FretCancNFe; }
  TRetEventoNFeCollection& procEventoNFe() { return *FprocEventoNFe; }

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string GerarUFSoap() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarPrefixoArquivo() override { return Trim(FNFeChave); }

private:
  void AtualizarNota(NotaFiscal& Nota, const TRetConsSitNFe& Retorno, bool Cancelada, const std::string& Eventos);
  // Each procEventoNFe of the text into a file of its own, in the event
  // folder of its kind and author.
  void SalvarEventos(const std::string& Eventos);

  TNotasFiscais& FNotasFiscais;
  std::string FNFeChave;
  std::unique_ptr<TProcNFe> FprotNFe;
  std::unique_ptr<TRetCancNFe> FretCancNFe;
  std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

// ============================================================ event reception
class TNFeEnvEvento : public TNFeWebService {
public:
  TNFeEnvEvento(TVexoNFe& AOwner, TEventoNFe& AEvento);
  std::string ClassName() const override { return "TNFeEnvEvento"; }
  void Clear() override;

  int64_t idLote = 0;
  int cStat = 0;
  std::string xMotivo;
  TvuzTipoAmbiente TpAmb = taHomologacao;

  TRetEventoNFe& EventoRetorno() { return *FEventoRetorno; }
  // The event folder of the first event's kind.
  std::string GerarPathEvento(const std::string& CNPJ = "", const std::string& IE = "");

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarPrefixoArquivo() override { return IntToStr(idLote); }

private:
  // The answer of an event: same key, kind and sequence; each answer used
  // once. Null when none.
  TRetInfEvento* RespostaDoEvento(const TInfEvento& Evento, std::vector<bool>& Usadas, int& Posicao);
  // The processed event of the i-th event sent and the j-th answer (1-based).
  std::string ProcEvento(int i, int j);

  TEventoNFe& FEvento;
  std::unique_ptr<TRetEventoNFe> FEventoRetorno;
  std::string FCNPJ;
  std::string FIE;
  TSchemaNFe FSchemaEvento = schErro;
};

// ============================================================ number voiding
class TNFeInutilizacao : public TNFeWebService {
public:
  explicit TNFeInutilizacao(TVexoNFe& AOwner);
  std::string ClassName() const override { return "TNFeInutilizacao"; }
  void Clear() override;

  std::string ID;  // of the request sent
  std::string Protocolo;
  int Modelo = 0;
  int Serie = 0;
  std::string CNPJ;
  int Ano = 0;
  int NumeroInicial = 0;
  int NumeroFinal = 0;
  const std::string& Justificativa() const { return FJustificativa; }
  // Trimmed; empty or shorter than 15 characters is refused.
  void SetJustificativa(const std::string& AValue);

  std::string versao;
  TvuzTipoAmbiente TpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  std::string NomeArquivo;  // the processed voiding's file
  std::string XML_ProcInutNFe;

  // The voiding folder (by the CNPJ when the files are separated by it).
  std::string GerarPathPorCNPJ();

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarPrefixoArquivo() override;

private:
  std::string FJustificativa;
};

// ============================================================ taxpayer register
// A state's registration records of a taxpayer, by state registration, CNPJ
// or CPF.
class TNFeConsultaCadastro : public TNFeWebService {
public:
  explicit TNFeConsultaCadastro(TVexoNFe& AOwner);
  std::string ClassName() const override { return "TNFeConsultaCadastro"; }
  void Clear() override;

  std::string versao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string UF;  // the state asked; the configured one when empty
  // One identifier is asked: setting one to a non-empty value clears the
  // other two.
  const std::string& IE() const { return FIE; }
  void SetIE(const std::string& AValue);
  const std::string& CNPJ() const { return FCNPJ; }
  void SetCNPJ(const std::string& AValue);
  const std::string& CPF() const { return FCPF; }
  void SetCPF(const std::string& AValue);
  int cUF = 0;
  TDateTime DhCons = 0;

  TRetConsCad& RetConsCad() { return *FRetConsCad; }

protected:
  void InicializarServico() override;
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  void FinalizarServico() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarUFSoap() override;

private:
  // Mato Grosso's service of layout 4.00 names its body element and wraps
  // the message its own way.
  bool MatoGrosso400() const;

  std::string FIE;
  std::string FCNPJ;
  std::string FCPF;
  std::string FBodyElementOriginal;
  std::unique_ptr<TRetConsCad> FRetConsCad;
};

// ============================================================ CSC administration
// The taxpayer's NFC-e QR-code secrets (CSC): query the active ones, ask
// for a new one, revoke one. The codes never reach a saved file or a log.
class TAdministrarCSCNFCe : public TNFeWebService {
public:
  explicit TAdministrarCSCNFCe(TVexoNFe& AOwner);
  std::string ClassName() const override { return "TAdministrarCSCNFCe"; }
  void Clear() override;

  std::string RaizCNPJ;  // the first 8 digits of the CNPJ
  TvuzIndOperacao indOP = ioConsultaCSC;
  int idCsc = 0;          // the code to revoke
  std::string codigoCsc;

  TRetAdmCSCNFCe& retAdmCSCNFCe() { return *FretAdmCSCNFCe; }

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  void SalvarEnvio() override;
  void SalvarResposta() override;
  void GerarException(const std::string& AMsg, const std::exception* E = nullptr) override;

private:
  std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

// ============================================================ DF-e distribution
// The documents and events of interest to a CNPJ or CPF from the national
// environment, one call per request: each is named, saved as the
// configuration asks and listed in ListaArqs.
class TDistribuicaoDFe : public TNFeWebService {
public:
  explicit TDistribuicaoDFe(TVexoNFe& AOwner);
  std::string ClassName() const override { return "TDistribuicaoDFe"; }
  void Clear() override;

  int cUFAutor = 0;
  std::string CNPJCPF;
  std::string ultNSU;
  std::string NSU;
  std::string chNFe;

  std::string NomeArq;  // the last document's file
  // The names of the files of the last answer's documents.
  TStringList& ListaArqs() { return *FListaArqs; }
  TRetDistDFeInt& retDistDFeInt() { return *FretDistDFeInt; }

  // The folder of a distributed document (by its emission or event date
  // when the configuration asks); "" for a schema that is not saved.
  std::string GerarPathDistribuicao(const TdocZipCollectionItem& AItem);

protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;

private:
  // The file name of a document; "" for a schema that is not saved. Names
  // come from the answer: a key that is not 44 digits raises.
  std::string NomeDoArquivo(const TdocZipCollectionItem& AItem) const;

  std::unique_ptr<TStringList> FListaArqs;
  std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

// ============================================================ a caller's own message
// Sends the caller's XML to the caller's address and SOAP action (SoapAction;
// "*" sends none) and hands back the answer's body in RetWS.
class TNFeEnvioWebService : public TNFeWebService {
public:
  explicit TNFeEnvioWebService(TVexoNFe& AOwner);
  std::string ClassName() const override { return "TNFeEnvioWebService"; }
  void Clear() override;

  std::string XMLEnvio;  // already signed when the operation asks for it
  std::string URLEnvio;
  std::string SoapActionEnvio;  // kept for the caller; the send uses SoapAction
  // The first versao attribute of the message sent.
  const std::string& Versao() const { return FVersao; }

protected:
  void InicializarServico() override;
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  void FinalizarServico() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarVersaoDadosSoap() override;

private:
  std::string FVersao;
  std::string FSoapActionChamador;
};

// ============================================================ the services
class TWebServices {
public:
  explicit TWebServices(TVexoNFe& AOwner);
  TWebServices(const TWebServices&) = delete;
  TWebServices& operator=(const TWebServices&) = delete;

  TNFeStatusServico StatusServico;
  TNFeRecepcao Enviar;
  TNFeRetRecepcao Retorno;
  TNFeRecibo Recibo;
  TNFeConsulta Consulta;
  TNFeInutilizacao Inutilizacao;
  TNFeConsultaCadastro ConsultaCadastro;
  TNFeEnvEvento EnvEvento;
  TAdministrarCSCNFCe AdministrarCSCNFCe;
  TDistribuicaoDFe DistribuicaoDFe;
  TNFeEnvioWebService EnvioWebService;

  // Sends the batch and, when the authority answers with a receipt,
  // queries it. True when done; a refusal raises the service's message; an
  // outcome the authority has not decided raises
  // EVexoNFeSituacaoIndefinida with the keys of the batch.
  bool Envia(const std::string& ALote, bool ASincrono = false, bool AZipado = false);
  bool Envia(int64_t ALote, bool ASincrono = false, bool AZipado = false);
  // Voids the range of numbers; a CNPJ (or CPF) that does not check is
  // refused before any call, a refusal raises the authority's reason.
  void Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                 int NumeroInicial, int NumeroFinal);

private:
  [[noreturn]] void Indefinida(const std::string& Motivo);

  TVexoNFe& FOwner;
};
