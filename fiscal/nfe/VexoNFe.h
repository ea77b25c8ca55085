// VexoNFe: the NF-e / NFC-e component (TVexoNFe), the one object through
// which the till issues, queries, cancels and prints its fiscal documents.
// It owns the configuration, the list of documents, the event batch, the
// voiding document and the tax authority's services, links a DANFE printer,
// reports its activity, classifies the authority's status codes, chooses
// schemas, and makes the texts the authority defines outside the signature:
// the NFC-e QR code, the consultation address and the contingency key.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "platform/Currency.h"
#include "fiscal/dfe/VexoDFe.h"
#include "fiscal/nfe/VexoNFeConfiguracoes.h"
#include "fiscal/nfe/VexoNFeException.h"
#include "fiscal/nfe/VexoNFeNotasFiscais.h"
#include "fiscal/nfe/VexoNFeWebServices.h"
#include "fiscal/nfe/vuzEnvEventoNFe.h"
#include "fiscal/nfe/vuzInutNFe.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "fiscal/nfe/model/vuzNFe.h"

class TVexoDFeDANFeReport;

// The XML namespace of the published NF-e / NFC-e layouts.
inline constexpr const char* CNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Holder of a correction-letter batch.
class TCartaCorrecao {
public:
  TEventoNFe CCe;
};

class TVexoNFe : public TVexoDFe {
public:
  explicit TVexoNFe(TVexoComponent* AOwner = nullptr);
  ~TVexoNFe() override;

  TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TVexoDFe::Configuracoes()); }
  TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
  TCartaCorrecao& CartaCorrecao() { return *FCartaCorrecao; }
  TEventoNFe& EventoNFe() { return *FEventoNFe; }
  TinutNFe& InutNFe() { return *FInutNFe; }
  TWebServices& WebServices() { return *FWebServices; }

  // ---- the DANFE printer, linked both ways, not owned
  TVexoDFeDANFeReport* DANFE() const { return FDANFE; }
  void SetDANFE(TVexoDFeDANFeReport* ADANFE);

  // ---- activity, reported through OnStatusChange
  TStatusVexoNFe Status() const { return FStatus; }
  void SetStatus(TStatusVexoNFe AValue);

  // ---- the document component's own
  std::string GetNomeModeloDFe() override;  // "NFe" or "NFCe", from the configuration
  std::string GetNameSpaceURI() override { return CNameSpaceNFe; }
  // The schema stem of a service ("consStatServ" for "NfeStatusServico"); "".
  std::string NomeServicoToNomeSchema(const std::string& NomeServico) override;

  // ---- the authority's status codes
  static bool CstatConfirmada(int AValue);  // 100, 110, 150, 301, 302, 303
  static bool CstatProcessado(int AValue);  // the same codes
  static bool CstatCancelada(int AValue);   // 101, 135, 151, 155

  // ---- layouts, schemas and the services table
  // Whether the layout uses the authorisation services (3.10 on; an NFC-e
  // of 3.10 in Amazonas still uses the older reception).
  static bool EhAutorizacao(TvuzVersaoDF AVersaoDF, TvuzModeloDF AModeloDF, int AUF);
  static TSchemaNFe IdentificaSchema(const std::string& AXML);
  // The XSD file of a layout's service for a version; "" when the service
  // has no schema.
  std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
  // The schema a document of the configured model and version is validated
  // with, compiled now instead of at the first document's validation.
  void PrepararValidacao();
  // The XSD file of an event's detail ("e110111_v1.00.xsd"); "" for version 0.
  std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);
  using TVexoDFe::LerVersaoDeParams;
  // The version ("4.00") the services table offers for the layout's service
  // under the configured model, state and environment.
  std::string LerVersaoDeParams(TLayOut LayOutServico);
  // Address, namespace, action and version of the layout's service; the
  // contingency authorities (SVC-AN, SVC-RS) stand for the state when the
  // emission type asks for them.
  void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  // The event batch's XML (written first when it has none) into the stream.
  bool GravarStream(std::stringstream& AStream);

  // ---- NFC-e QR code, consultation address and contingency key
  // veqr000 for layouts before 4.00; from 4.00 the configured version, at
  // least veqr100.
  static TvuzVersaoQrCode AjustarVersaoQRCode(TvuzVersaoQrCode AVersaoQRCode, TvuzVersaoDF AVersaoXML);
  std::string GetURLConsultaNFCe(int CUF, TvuzTipoAmbiente TipoAmbiente, double VersaoNFe);
  // The QR-code text of an NFC-e. Without the configured CSC and its id it
  // raises EVexoNFeException: no substitute secret is ever made up.
  std::string GetURLQRCode(int CUF, TvuzTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                           const std::string& DestCNPJCPF, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                           Currency ValorTotalICMS, const std::string& DigestValue, double VersaoNFe);
  // Refuses (EVexoNFeException) a missing CSC or CSC id.
  void VerificarCSC();
  // The 36-digit key a DANFE of a document in contingency shows.
  std::string GerarChaveContingencia(const TNFe& FNFe);

  // ---- the authority
  // Signs, validates and sends the loaded documents (1 to 50) as one batch
  // (a document already signed and validated goes as it is),
  // then, when the answer is a receipt, queries it. True when authorised;
  // a refusal raises through GerarException; an outcome the authority has
  // not decided raises EVexoNFeSituacaoIndefinida.
  bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
  bool Enviar(int64_t ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
  // Sends the event batch (1 to 20 events), completing each event from the
  // loaded documents (author, key, protocol). True when the authority
  // processed the batch (128); each event's own answer is in its
  // RetInfEvento.
  bool EnviarEvento(int64_t ALote);
  // Cancels each loaded document. True only when every cancellation was
  // registered (135, 136 or 155); otherwise raises the event's reason.
  bool Cancelamento(const std::string& AJustificativa, int64_t ALote = 0);
  // The protocol query of the key (the loaded documents emptied first) or of
  // each loaded document; the answers are not examined.
  bool Consultar(const std::string& AChave = "", bool AExtrairEventos = false);
  bool EnviarCartaCorrecao(int64_t ALote);
  // Voids a range of numbers of the configured model.
  bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Serie, int NumeroInicial,
                  int NumeroFinal);
  // Queries, asks for or revokes the taxpayer's NFC-e CSC; a refusal
  // raises the authority's reason.
  bool AdministrarCSC(const std::string& ARaizCNPJ, TvuzIndOperacao AIndOperacao, int AIdCSC,
                      const std::string& ACodigoCSC);
  // One call of the national DF-e distribution (after ultNSU, of NSU, or of
  // the key chNFe); a refusal raises the authority's reason. Paging through
  // the NSUs is the caller's.
  bool Distribuicao(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU, const std::string& ANSU,
                    const std::string& AchNFe);
  bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                       const std::string& ANSU, const std::string& AchNFe);
  bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
  bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
  bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);

  // ---- printing and mail
  void ImprimirEvento();
  void ImprimirEventoPDF();
  void ImprimirInutilizacao();
  void ImprimirInutilizacaoPDF();
  // The base's send with Status stNFeEmail while it runs.
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem = nullptr,
                   const TStringList* sCC = nullptr, const TStringList* Anexos = nullptr,
                   std::istream* StreamNFe = nullptr, const std::string& NomeArq = "",
                   const TStringList* sReplyTo = nullptr) override;
  // The event batch's XML and its PDF by mail.
  void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem = nullptr,
                         const TStringList* sCC = nullptr, const TStringList* Anexos = nullptr,
                         const TStringList* sReplyTo = nullptr);

protected:
  std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;

private:
  // The linked printer; none raises through GerarException (null when
  // the log handler took it).
  TVexoDFeDANFeReport* DANFEAssociado();

  std::unique_ptr<TNotasFiscais> FNotasFiscais;
  std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
  std::unique_ptr<TEventoNFe> FEventoNFe;
  std::unique_ptr<TinutNFe> FInutNFe;
  std::unique_ptr<TWebServices> FWebServices;
  TVexoDFeDANFeReport* FDANFE = nullptr;
  TStatusVexoNFe FStatus = stIdle;
};
