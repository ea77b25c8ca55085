/*
 * Carries out the tax authority's NF-e calls for service status, batch authorisation and receipt
 * query, and merges the protocols into the loaded documents. TNFeWebService overrides steps of the
 * TDFeWebService call, and the services below it choose action and message and read the answer
 * into their fields. Envia sends the batch, then hands the receipt to Retorno, both working on the
 * owner's one document list. The steps lean on each other: the layout version is settled first,
 * then DefinirURL sets Layout and VersaoServico, which the action and message steps read.
 * FPedidoEnviado and FRespostaLida record how far a run got, which separates a refusal from an
 * unknown outcome.
 */
#include "fiscal/nfe/VexoNFeWebServices.h"

#include <algorithm>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoCompress.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/vuzConsStatServ.h"

namespace {

// Two decimals with a point whatever the locale, as the versao attributes need: 4 gives "4.00" and
// 3.1 gives "3.10".
std::string VersaoTexto(double Versao) { return FloatToString(Versao, '.', "0.00"); }

// The host of the virtual authority that answers for several states; its
// receipt time can come one hour off the states' clocks.
constexpr std::string_view CHostSefazVirtual = "sefazvirtual.fazenda.gov.br";

// The access key of each loaded document.
std::vector<std::string> ChavesDoLote(const TNotasFiscais& Notas) {
  std::vector<std::string> chaves;
  for (const NotaFiscal* nota : Notas) chaves.push_back(nota->NumID());
  return chaves;
}

}  // namespace

std::string TNFeWebService::DataHoraLog(TDateTime Valor) { return Valor == 0 ? "" : FormatDateTimeBr(Valor); }

std::string TNFeWebService::AtributoNameSpace() { return "xmlns=\"" + std::string(CNameSpaceNFe) + "\""; }


// ============================================================ TNFeWebService
TNFeWebService::TNFeWebService(TVexoNFe& AOwner)
    : TDFeWebService(&AOwner), FPNFe(AOwner), FPConfiguracoesNFe(AOwner.Configuracoes()) {}

// Leaves Status idle, so a service's own Clear must call this first and set its Status afterwards.
void TNFeWebService::Clear() {
  TDFeWebService::Clear();
  Status = stIdle;
  FPNFe.SSL().UseCertificateHTTP = true;
}

TvuzVersaoDF TNFeWebService::VersaoDoLayout() const { return FPConfiguracoesNFe.Geral().VersaoDF(); }

// Goes through the virtual VersaoDoLayout, so the batch services answer by the version of their
// documents and not by the configured one. The comparison relies on the enum growing with the
// version.
bool TNFeWebService::Layout400() const { return VersaoDoLayout() >= ve400; }

bool TNFeWebService::ServicosDaBahia310() const {
  const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
  return FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && geral.ModeloDF() == moNFe && geral.VersaoDF() == ve310 &&
         geral.FormaEmissao == teNormal;
}

// Both flags drop before anything can fail, so an error ahead of the send does not inherit the
// previous run's state. The TLS type and header element are remembered here for
// RestaurarTransporte, and the header must be copied before layout 4.00 empties it.
void TNFeWebService::InicializarServico() {
  FPedidoEnviado = false;
  FRespostaLida = false;
  TDFeWebService::InicializarServico();
  FOldSSLType = FPNFe.SSL().SSLType;
  FOldHeaderElement = HeaderElement;
  // Layout 4.00 sends no nfeCabecMsg header.
  if (Layout400()) HeaderElement.clear();
  FPNFe.SetStatus(Status);
}

// Uses the lookup that takes the layout alone. VersaoServico is emptied first, so a lookup that
// raises leaves no version of an earlier run behind.
void TNFeWebService::DefinirURL() {
  double versao = 0;
  VersaoServico.clear();
  FPNFe.LerServicoDeParams(Layout, versao, URL, Servico, SoapAction);
  VersaoServico = VersaoTexto(versao);
}

void TNFeWebService::LerServico(const std::string& ModeloDF, const std::string& UF, TvuzTipoAmbiente Ambiente,
                                double Versao) {
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  // The qualified name selects the base class lookup, which takes model, UF and environment as
  // arguments, instead of the layout-only one used in DefinirURL. Layout must already hold its
  // final value, since it picks the service.
  FPNFe.TVexoDFe::LerServicoDeParams(ModeloDF, UF, Ambiente, LayOutToServico(Layout), Versao, URL, Servico,
                                     SoapAction);
  VersaoServico = VersaoTexto(Versao);
}

// With cUF 35, normal emission gives the section "SP", while teSVCRS gives "SVC-RS" whatever the
// state.
std::string TNFeWebService::SecaoUF(int CUF) const {
  switch (FPConfiguracoesNFe.Geral().FormaEmissao) {
    case teSVCAN: return "SVC-AN";
    case teSVCRS: return "SVC-RS";
    default: return CUFtoUF(CUF);
  }
}

// The version found with the address wins; the parameter table is asked again just when no address
// step filled VersaoServico.
std::string TNFeWebService::GerarVersaoDadosSoap() {
  const std::string versao = VersaoServico.empty() ? FPNFe.LerVersaoDeParams(Layout) : VersaoServico;
  return "<versaoDados>" + versao + "</versaoDados>";
}

// A failed send may still have been delivered, for example when the connection drops while the
// answer is awaited. The flag keeps that possibility while the exception goes on, and SemDecisao
// later turns it into an undecided batch instead of a plain error.
void TNFeWebService::EnviarDados() {
  try {
    TDFeWebService::EnviarDados();
  } catch (...) {
    // A transport of the caller's own (OnTransmit) tells nothing: it may
    // have delivered the request.
    FPedidoEnviado = FPNFe.OnTransmit || FPNFe.SSL().PedidoPodeTerChegado();
    throw;
  }
  FPedidoEnviado = true;
}

// Ends a single call. TNFeRetRecepcao replaces this step because its status has to last over
// several calls.
void TNFeWebService::FinalizarServico() {
  RestaurarTransporte();
  FPNFe.SetStatus(stIdle);
}

// Valid only after InicializarServico of the same run, which stores the two values put back here.
void TNFeWebService::RestaurarTransporte() {
  FPNFe.SSL().SSLType = FOldSSLType;
  HeaderElement = FOldHeaderElement;
}

// Punctuation in the key is dropped before the model digits are read, so a key with 55 gives NF-e
// and one with 65 gives NFC-e. A blank key or an unknown model falls back to the configuration.
TvuzModeloDF TNFeWebService::ModeloDFe(const std::string& AChave) const {
  if (!Trim(AChave).empty()) {
    bool ok = false;
    const TvuzModeloDF modelo = StrToModeloDF(ok, ExtrairModeloChaveAcesso(OnlyNumber(AChave)));
    if (ok) return modelo;
  }
  return FPConfiguracoesNFe.Geral().ModeloDF();
}

// RetWS keeps the body as received, while the return value may be the decoded copy. A body
// beginning "&lt;retEnviNFe" has no "<" at all and is decoded; a single real "<" leaves the whole
// text untouched. The check for a missing answer runs before either case.
std::string TNFeWebService::CorpoDaResposta(const std::vector<std::string>& Elementos) {
  RetWS = SeparaDadosArray(Elementos, RetornoWS);
  VerificarSemResposta();
  // An answer sent as escaped text is decoded; one sent as XML stays as it
  // came, so that its own escapes ("&amp;") survive into the stored texts.
  return RetWS.find('<') == std::string::npos ? ParseText(RetWS) : RetWS;
}

// The service is completed before the action because the action builds on it: a service given by
// the table with no action gets that service plus Acao. Values from the table are kept.
void TNFeWebService::ServicoPadrao400(const std::string& Nome, const std::string& Acao) {
  if (Servico.empty()) Servico = GetUrlWsd() + Nome;
  if (SoapAction.empty()) SoapAction = Servico + Acao;
}

void TNFeWebService::DefinirURLDoLote(TNotasFiscais& Notas, TvuzVersaoDF AVersaoDF, TLayOut LayoutAutorizacao,
                                      TLayOut LayoutRecepcao) {
  TvuzModeloDF modelo = FPConfiguracoesNFe.Geral().ModeloDF();
  int cUFLote = FPConfiguracoesNFe.WebServices().UFCodigo();
  const TvuzTipoAmbiente ambiente = FPConfiguracoesNFe.WebServices().Ambiente;
  // The first document speaks for the whole batch, so the documents sent together must share
  // model, state and environment. An empty batch uses the configured values.
  if (Notas.Count() > 0) {
    const TIde& ide = Notas.Items(0)->NFe.Ide;
    bool ok = false;
    modelo = StrToModeloDF(ok, IntToStr(ide.modelo));
    cUFLote = ide.cUF;
    // Checked before the address is looked up, so a test document cannot go to the production
    // address, or the reverse.
    if (ide.tpAmb != ambiente)
      throw EVexoNFeException(
          "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
  }
  // Layout must be set before LerServico, which derives the service from it; DefinirServicoEAction
  // tests it again to choose between the authorisation and the older reception names.
  Layout = TVexoNFe::EhAutorizacao(AVersaoDF, modelo, cUFLote) ? LayoutAutorizacao : LayoutRecepcao;
  LerServico(ModeloDFToPrefixo(modelo), SecaoUF(cUFLote), ambiente, VersaoDFToDbl(AVersaoDF));
}

TvuzVersaoDF TNFeWebService::VersaoDoLote(const TNotasFiscais& Notas) const {
  if (Notas.Count() == 0) return FPConfiguracoesNFe.Geral().VersaoDF();
  bool ok = false;
  return DblToVersaoDF(ok, Notas.Items(0)->NFe.infNFe.GetVersao());
}

// An empty digest in the answer is accepted. The exact comparison also raises when the document
// has no digest of its own, while IgnorarCaixa lets that case pass and treats "aB" and "Ab" as
// equal.
void TNFeWebService::ConferirDigestValue(const NotaFiscal& Nota, const std::string& digVal, bool IgnorarCaixa) {
  if (!FPConfiguracoesNFe.Geral().ValidarDigest || digVal.empty()) return;
  const std::string& documento = Nota.NFe.signature.DigestValue;
  const bool diferente = IgnorarCaixa ? !documento.empty() && UpperCase(digVal) != UpperCase(documento)
                                      : digVal != documento;
  if (diferente) throw EVexoNFeException("DigestValue do documento " + Nota.NumID() + " não confere.");
}

void TNFeWebService::MontarNFeProc(NotaFiscal& Nota, const std::string& TextoNFe, const std::string& ProtocoloXML,
                                   const std::string& Versao) {
  TProcNFe proc;
  AjustarOpcoes(proc.Gerador.Opcoes);
  // The signed text becomes a child of the nfeProc element, and an XML declaration is legal only
  // at the very start of a document.
  proc.XML_NFe = RemoverDeclaracaoXML(TextoNFe);
  proc.XML_prot = ProtocoloXML;
  proc.Versao = Versao;
  proc.GerarXML();
  Nota.SetXMLOriginal(proc.Gerador.ArquivoFormatoXML);
}

void TNFeWebService::GravarNFeProcessada(NotaFiscal& Nota) {
  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  // With Salvar off nothing is written. With SalvarApenasNFeProcessadas on, a document that
  // Processada does not accept is left out; with it off, both kinds are saved.
  if (arquivos.Salvar && (!arquivos.SalvarApenasNFeProcessadas || Nota.Processada())) GravarNota(Nota);
}

// gravado remembers the path already written so that one file is not written twice. A document
// loaded from a.xml whose computed name is b.xml goes to both; if the computed name is also a.xml,
// the second write is skipped. A NomeArq whose file no longer exists counts as not written.
void TNFeWebService::GravarNota(NotaFiscal& Nota) {
  std::string gravado;
  if (!Nota.NomeArq.empty() && FileExists(Nota.NomeArq)) {
    FPNFe.Gravar(Nota.NomeArq, Nota.XMLOriginal());
    gravado = Nota.NomeArq;
  }
  if (Nota.CalcularNomeArquivoCompleto() != gravado) Nota.GravarXML();
}

// ============================================================ TNFeStatusServico
TNFeStatusServico::TNFeStatusServico(TVexoNFe& AOwner) : TNFeWebService(AOwner) {}

// Until an answer is read, tpAmb and cUF show the configured values; TratarResposta replaces them
// with the authority's.
void TNFeStatusServico::Clear() {
  TNFeWebService::Clear();
  Status = stNFeStatusServico;
  Layout = LayNfeStatusServico;
  ArqEnv = "ped-sta";
  ArqResp = "sta";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  dhRecbto = 0;
  TMed = 0;
  dhRetorno = 0;
  xObs.clear();
  tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
  if (Layout400()) {
    ServicoPadrao400("NFeStatusServico4", "/nfeStatusServicoNF");
    return;
  }
  // Below 4.00 the names built here replace whatever the table gave. Bahia's service has no "2"
  // suffix and needs the method name after the address, while the others use the service itself as
  // the action.
  if (ServicosDaBahia310()) {
    Servico = GetUrlWsd() + "NfeStatusServico";
    SoapAction = Servico + "/NfeStatusServicoNF";
  } else {
    Servico = GetUrlWsd() + "NfeStatusServico2";
    SoapAction = Servico;
  }
}

void TNFeStatusServico::DefinirDadosMsg() {
  TConsStatServ consulta;
  AjustarOpcoes(consulta.Gerador.Opcoes);
  consulta.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  consulta.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  // Needs DefinirURL to have run, since the version in the message must be that of the address
  // found.
  consulta.Versao = VersaoServico;
  consulta.NameSpace = AtributoNameSpace();
  consulta.GerarXML();
  DadosMsg = consulta.Gerador.ArquivoFormatoXML;
}

bool TNFeStatusServico::TratarResposta() {
  TRetConsStatServ retorno;
  retorno.Leitor.Arquivo =
      CorpoDaResposta({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
  FRespostaLida = retorno.LerXml();
  versao = retorno.versao;
  tpAmb = retorno.tpAmb;
  verAplic = retorno.verAplic;
  cStat = retorno.cStat;
  xMotivo = retorno.xMotivo;
  cUF = retorno.cUF;
  // The virtual authority's clock may run one hour off a state outside
  // daylight-saving time.
  dhRecbto = retorno.dhRecbto;
  // The 50-minute limit recognises a one-hour shift even when the clocks differ by a few minutes.
  // An answer stamped 15:00 read at 14:02 is 58 minutes off and is stored as 14:00; one stamped
  // 14:20 is 18 minutes off and stays.
  if (URL.find(CHostSefazVirtual) != std::string::npos && MinutesBetween(retorno.dhRecbto, Now()) > 50 &&
      !IsHorarioDeVerao(CUFtoUF(cUF), retorno.dhRecbto))
    dhRecbto = retorno.dhRecbto - OneHour;
  TMed = retorno.TMed;
  dhRetorno = retorno.dhRetorno;
  xObs = retorno.xObs;
  Msg = xMotivo + "\r\n" + xObs;
  // Turns the average time in seconds into the milliseconds that TNFeRetRecepcao sleeps before its
  // first query: 3 becomes 3000. The floor at zero comes before the cast, because a negative
  // number would become a huge unsigned wait.
  if (FPConfiguracoesNFe.WebServices().AjustaAguardaConsultaRet)
    FPConfiguracoesNFe.WebServices().AguardarConsultaRet = static_cast<uint32_t>(std::max(TMed, 0)) * 1000;
  // 107 is the code for a service in operation; other codes, such as a stoppage, make the call
  // return false with the reason in Msg.
  return cStat == 107;
}

std::string TNFeStatusServico::GerarMsgLog() {
  return Format(
      "Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: %s\r\nStatus Descrição: "
      "%s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: %s\r\nRetorno: %s\r\nObservação: %s\r\n",
      versao, TpAmbToStr(tpAmb), verAplic, IntToStr(cStat), xMotivo, CodigoParaUF(cUF), DataHoraLog(dhRecbto),
      IntToStr(TMed), DataHoraLog(dhRetorno), xObs);
}

std::string TNFeStatusServico::GerarMsgErro(const std::exception&) {
  return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

// ============================================================ TNFeRecepcao
TNFeRecepcao::TNFeRecepcao(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner),
      FNotasFiscais(ANotasFiscais),
      FNFeRetornoSincrono(std::make_unique<TRetConsSitNFe>()),
      FNFeRetorno(std::make_unique<TretEnvNFe>()) {}

// FLote, Sincrono and Zipado survive this call and are set by Envia afterwards. The two answer
// objects are replaced, so references taken earlier from NFeRetorno or NFeRetornoSincrono no
// longer hold.
void TNFeRecepcao::Clear() {
  TNFeWebService::Clear();
  Status = stNFeRecepcao;
  Layout = LayNfeRecepcao;
  ArqEnv = "env-lot";
  ArqResp = "rec";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  dhRecbto = 0;
  TMed = 0;
  FRecibo.clear();
  Protocolo.clear();
  TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
  FNFeRetorno = std::make_unique<TretEnvNFe>();
}

void TNFeRecepcao::InicializarServico() {
  // Must precede the base step, which asks Layout400 whether to drop the header and so reads
  // VersaoDF. In the other order the header would follow the version of the previous batch.
  VersaoDF = VersaoDoLote(FNotasFiscais);
  TNFeWebService::InicializarServico();
}

void TNFeRecepcao::DefinirURL() {
  TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  DefinirURLDoLote(FNotasFiscais, VersaoDF, LayNfeAutorizacao, LayNfeRecepcao);
}

// Three generations of names: the older reception, authorisation below 4.00, and 4.00, where the
// table's values have priority.
void TNFeRecepcao::DefinirServicoEAction() {
  if (Layout != LayNfeAutorizacao) {
    Servico = GetUrlWsd() + "NfeRecepcao2";
    SoapAction = Servico;
  } else if (VersaoDF < ve400) {
    Servico = GetUrlWsd() + "NfeAutorizacao";
    SoapAction = Servico;
  } else {
    ServicoPadrao400("NFeAutorizacao4", "/nfeAutorizacaoLote");
  }
  // The suffix goes onto the finished action: below 4.00 "NfeAutorizacao" ends as
  // "NfeAutorizacaoLoteZip", and in 4.00 the default "/nfeAutorizacaoLote" ends as
  // "/nfeAutorizacaoLoteZIP". BodyElement is set in both branches because a reused service may
  // have sent the other form before.
  if (Zipado) {
    SoapAction += VersaoDF < ve400 ? "LoteZip" : "ZIP";
    BodyElement = "nfeDadosMsgZip";
  } else {
    BodyElement = "nfeDadosMsg";
  }
}

void TNFeRecepcao::DefinirDadosMsg() {
  std::string lote = "<enviNFe " + AtributoNameSpace() + " versao=\"" + VersaoServico + "\"><idLote>" + Lote() +
                     "</idLote>";
  if (Layout == LayNfeAutorizacao || FPConfiguracoesNFe.Geral().ModeloDF() == moNFCe || VersaoDF >= ve310)
    lote += std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";
  // Copies just the stretch from "<NFe" to "</NFe>", byte for byte, so the signature stays valid
  // and a declaration or outer wrapper is left behind. A text without that pair adds nothing to
  // the batch.
  for (NotaFiscal* nota : FNotasFiscais) {
    const std::string& assinado = nota->XMLAssinado();
    const size_t inicio = assinado.find("<NFe");
    const size_t fim = inicio == std::string::npos ? inicio : assinado.find("</NFe>", inicio);
    if (fim != std::string::npos) lote.append(assinado, inicio, fim - inicio).append("</NFe>");
  }
  lote += "</enviNFe>";

  // The declaration goes inside the compressed text. Base64 is needed because raw gzip bytes
  // cannot stand in an XML element.
  if (Zipado) lote = EncodeBase64(GZipCompress(std::string(CUTF8DeclaracaoXML) + lote));
  const int tamanho = LengthNativeString(lote);
  // The limit is 500 x 1024 bytes, measured on the text as it will be sent, so a zipped batch
  // counts by its Base64 length. A text of 614400 bytes is reported as 600 Kbytes.
  if (tamanho > 512000)
    GerarException("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " + IntToStr(tamanho / 1024) +
                   " Kbytes");
  DadosMsg = lote;
  // A receipt left from an earlier send would otherwise make Envia query the wrong batch.
  FRecibo.clear();
}

// Decides which answer reader, log text and file prefix apply, so all three stay in step.
bool TNFeRecepcao::Assincrono() const {
  return !Sincrono || (FPConfiguracoesNFe.Geral().ModeloDF() == moNFe && VersaoDF < ve310);
}

bool TNFeRecepcao::TratarResposta() {
  const std::string corpo =
      CorpoDaResposta({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                       "nfeResultMsg", "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
  return Assincrono() ? TratarRespostaAssincrona(corpo) : TratarRespostaSincrona(corpo);
}

bool TNFeRecepcao::TratarRespostaAssincrona(const std::string& Corpo) {
  TretEnvNFe& retorno = *FNFeRetorno;
  retorno.Leitor.Arquivo = Corpo;
  // An answer that parses but has no status counts as unread, which keeps SemDecisao true for a
  // request already sent.
  FRespostaLida = retorno.LerXml() && retorno.cStat > 0;
  versao = retorno.versao;
  TpAmb = retorno.tpAmb;
  verAplic = retorno.verAplic;
  cStat = retorno.cStat;
  xMotivo = retorno.xMotivo;
  dhRecbto = retorno.infRec.dhRecbto;
  TMed = retorno.infRec.tMed;
  cUF = retorno.cUF;
  Msg = xMotivo;
  FRecibo = retorno.infRec.nRec;
  // 103 means the batch was received, not authorised; the receipt stored above is what Envia
  // passes to Retorno.
  return cStat == 103;
}

// One reader serves both kinds of answer: the root name, retEnviNFe or retConsReciNFe, is
// rewritten to retConsSitNFe in opening and closing tags, whatever their case, and the text is
// then read as a protocol query.
bool TNFeRecepcao::TratarRespostaSincrona(const std::string& Corpo) {
  const char* antigo = ContainsStr(LowerCase(Corpo), "retenvinfe") ? "retEnviNFe" : "retConsReciNFe";
  const std::string texto = FastStringReplace(Corpo, antigo, "retConsSitNFe", rfReplaceAll | rfIgnoreCase);
  TRetConsSitNFe& retorno = *FNFeRetornoSincrono;
  retorno.Leitor.Arquivo = texto;
  const bool lido = retorno.LerXml() && retorno.cStat > 0;
  const TProcNFe& protocolo = retorno.protNFe;
  versao = retorno.versao;
  TpAmb = retorno.tpAmb;
  verAplic = retorno.verAplic;
  FRecibo = retorno.nRec;
  cUF = retorno.cUF;
  dhRecbto = retorno.dhRecbto;
  // The document's own result outranks the batch's: a batch status of 104 with a protocol status
  // of 100 leaves cStat at 100. Without a protocol the batch values stay. Later tests use
  // retorno.cStat because this field may no longer hold the batch status.
  cStat = protocolo.cStat > 0 ? protocolo.cStat : retorno.cStat;
  xMotivo = !protocolo.xMotivo.empty() ? protocolo.xMotivo : retorno.xMotivo;
  Msg = xMotivo;
  FRespostaLida = lido;

  // A synchronous request the authority chose to process later: the batch
  // was received, its receipt is queried next.
  if (retorno.cStat == 103 && !Recibo().empty()) return true;
  // A rejected document also ends here. FRespostaLida stays as read, so Envia reports a refusal
  // with Msg and not an undecided batch.
  if (retorno.cStat != 104 || !TVexoNFe::CstatProcessado(protocolo.cStat)) return false;

  NotaFiscal* nota = FNotasFiscais.NotaDaChave(protocolo.chNFe);
  // Dropping FRespostaLida makes SemDecisao true, so Envia tells the caller to query the documents
  // instead of treating them as refused.
  if (nota == nullptr) {
    // A protocol of a document not in the batch says nothing of the batch.
    FRespostaLida = false;
    Msg = "Protocolo da chave " + protocolo.chNFe + " não pertence ao lote enviado";
    return false;
  }
  Protocolo = protocolo.nProt;
  // Comes before the document is changed, so a digest mismatch raises with its protocol data and
  // text as they were.
  ConferirDigestValue(*nota, protocolo.digVal);
  TProcNFe& proc = nota->NFe.procNFe;
  proc.Assign(protocolo);
  // These two follow Assign, which would otherwise overwrite them with the protocol's own values.
  proc.tpAmb = retorno.tpAmb;
  proc.verAplic = retorno.verAplic;
  // The nfeProc text has to be built before the save, because GravarNota writes XMLOriginal.
  MontarNFeProc(*nota, nota->XMLAssinado(), retorno.XMLprotNFe, VersaoServico);
  GravarNFeProcessada(*nota);
  return true;
}

std::string TNFeRecepcao::GerarMsgLog() {
  if (!Assincrono())
    return Format(
        "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: "
        "%s \r\nUF: %s \r\ndhRecbto: %s \r\nchNFe: %s \r\n",
        versao, TpAmbToStr(TpAmb), verAplic, IntToStr(cStat), xMotivo, CodigoParaUF(cUF), DataHoraLog(dhRecbto),
        FNFeRetornoSincrono->protNFe.chNFe);
  return Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nUF: %s \r\nRecibo: %s \r\nRecebimento: %s \r\nTempo Médio: %s \r\n",
      versao, TpAmbToStr(TpAmb), verAplic, IntToStr(cStat), xMotivo, CodigoParaUF(cUF), FRecibo,
      DataHoraLog(dhRecbto), IntToStr(TMed));
}

std::string TNFeRecepcao::GerarMsgErro(const std::exception&) {
  return "WebService Autorização de NF-e:\r\n- Inativo ou Inoperante tente novamente.";
}

// Also picks ArqResp as a side effect. A synchronous answer with a receipt is filed under the
// receipt as "pro-rec", one without it under the batch number as "pro-lot"; the asynchronous case
// keeps the "rec" set by Clear.
std::string TNFeRecepcao::GerarPrefixoArquivo() {
  if (Assincrono()) return Lote();
  if (!Recibo().empty()) {
    ArqResp = "pro-rec";
    return Recibo();
  }
  ArqResp = "pro-lot";
  return Lote();
}

// ============================================================ receipt queries
TNFeConsultaRecibo::TNFeConsultaRecibo(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais), FNFeRetorno(std::make_unique<TRetConsReciDFe>()) {}

// Keeps FRecibo, so the receipt may be set before or after Clear. References taken from NFeRetorno
// end here.
void TNFeConsultaRecibo::Limpar() {
  ArqEnv = "ped-rec";
  ArqResp = "pro-rec";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  cMsg = 0;
  xMsg.clear();
  TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FNFeRetorno = std::make_unique<TRetConsReciDFe>();
}

void TNFeConsultaRecibo::InicializarServico() {
  // Set ahead of the base step for the same reason as in TNFeRecepcao: the header choice reads
  // VersaoDF.
  VersaoDF = VersaoDoLote(FNotasFiscais);
  TNFeWebService::InicializarServico();
}

void TNFeConsultaRecibo::DefinirURL() {
  TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  DefinirURLDoLote(FNotasFiscais, VersaoDF, LayNfeRetAutorizacao, LayNfeRetRecepcao);
}

void TNFeConsultaRecibo::DefinirServicoEAction() {
  if (Layout != LayNfeRetAutorizacao) {
    Servico = GetUrlWsd() + "NfeRetRecepcao2";
    SoapAction = Servico;
  } else if (VersaoDF < ve400) {
    Servico = GetUrlWsd() + "NfeRetAutorizacao";
    SoapAction = Servico;
  } else {
    ServicoPadrao400("NFeRetAutorizacao4", "/nfeRetAutorizacaoLote");
  }
}

void TNFeConsultaRecibo::DefinirDadosMsg() {
  TConsReciDFe consulta("NFe");
  AjustarOpcoes(consulta.Gerador.Opcoes);
  consulta.tpAmb = TpAmb;
  consulta.nRec = Recibo();
  consulta.Versao = VersaoServico;
  consulta.NameSpace = AtributoNameSpace();
  consulta.GerarXML();
  DadosMsg = consulta.Gerador.ArquivoFormatoXML;
}

// Leaves the verdict to the caller, since the two receipt services read the same status
// differently.
void TNFeConsultaRecibo::LerResposta() {
  TRetConsReciDFe& retorno = *FNFeRetorno;
  retorno.Leitor.Arquivo = CorpoDaResposta(
      {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
  FRespostaLida = retorno.LerXML() && retorno.cStat > 0;
  versao = retorno.versao;
  TpAmb = retorno.tpAmb;
  verAplic = retorno.verAplic;
  cStat = retorno.cStat;
  cUF = retorno.cUF;
  xMotivo = retorno.xMotivo;
  cMsg = retorno.cMsg;
  xMsg = retorno.xMsg;
  Msg = xMotivo;
}

TNFeRetRecepcao::TNFeRetRecepcao(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeConsultaRecibo(AOwner, ANotasFiscais) {}

void TNFeRetRecepcao::Clear() {
  TNFeWebService::Clear();
  Status = stNFeRetRecepcao;
  Layout = LayNfeRetRecepcao;
  // The documents named in the previous answer lose that answer's protocol.
  for (const TProtDFeCollectionItem* protocolo : FNFeRetorno->ProtDFe) {
    NotaFiscal* nota = FNotasFiscais.NotaDaChave(protocolo->chDFe);
    // The previous answer may name documents that have since been unloaded; those are passed over.
    if (nota == nullptr) continue;
    TProcNFe& proc = nota->NFe.procNFe;
    proc.verAplic.clear();
    proc.chNFe.clear();
    proc.dhRecbto = 0;
    proc.dhRecbtoUTC.clear();
    proc.nProt.clear();
    proc.digVal.clear();
    proc.cStat = 0;
    proc.xMotivo.clear();
    proc.cMsg = 0;
    proc.xMsg.clear();
  }
  // Has to come last, because it replaces the FNFeRetorno whose protocols the loop walks through.
  Limpar();
}

// Here a true result from the base call means that the batch is still in processing and must be
// asked for again. There is one query plus at most Tentativas repeats: with 5 attempts and an
// interval of 200, up to six queries, 1000 ms apart.
bool TNFeRetRecepcao::Executar() {
  FPNFe.SetStatus(stNFeRetRecepcao);
  // The destructor returns the component to idle on each way out, including an exception in the
  // middle of the polling.
  struct TVoltarAoOcioso {
    TVexoNFe& NFe;
    ~TVoltarAoOcioso() { NFe.SetStatus(stIdle); }
  } ocioso{FPNFe};

  const TWebServicesConf& ws = FPConfiguracoesNFe.WebServices();
  Sleep(ws.AguardarConsultaRet);
  const uint32_t intervalo = std::max<uint32_t>(1000, ws.IntervaloTentativas());
  bool emProcessamento = TDFeWebService::Executar();
  for (int repeticoes = 0; emProcessamento && repeticoes < ws.Tentativas(); ++repeticoes) {
    Sleep(intervalo);
    emProcessamento = TDFeWebService::Executar();
  }
  // 104 marks a processed batch, and no other status reaches the merge. After a false result,
  // EmProcessamento tells a batch still pending from one refused.
  return cStat == 104 && TratarRespostaFinal();
}

bool TNFeRetRecepcao::TratarResposta() {
  LerResposta();
  // True asks for another poll and does not mean success; 105 is the code for a batch in
  // processing.
  return cStat == 105;
}

// Omits the return to idle, so the status does not flicker between polls; Executar does it once at
// the end.
void TNFeRetRecepcao::FinalizarServico() { RestaurarTransporte(); }

bool TNFeRetRecepcao::TratarRespostaFinal() {
  const TProtDFeCollection& protocolos = FNFeRetorno->ProtDFe;
  if (protocolos.Count() > 0) Msg = xMotivo = protocolos.Items(0)->xMotivo;

  for (const TProtDFeCollectionItem* protocolo : protocolos) {
    NotaFiscal* nota = FNotasFiscais.NotaDaChave(protocolo->chDFe);
    if (nota == nullptr) continue;
    ConferirDigestValue(*nota, protocolo->digVal);
    // Copied before the status test, so a rejected document also carries its code and reason,
    // which the list of unconfirmed documents below prints.
    protocolo->CopiarPara(nota->NFe.procNFe);
    if (!TVexoNFe::CstatProcessado(protocolo->cStat)) continue;
    MontarNFeProc(*nota, nota->XMLAssinado(), protocolo->XMLprotDFe, VersaoServico);
    GravarNFeProcessada(*nota);
  }

  // One confirmed document is enough for a true result; the rest are reported in Msg. Document 15
  // with status 204 gives a line starting "15->204-" followed by its message.
  bool algumaConfirmada = false;
  std::string naoConfirmadas;
  for (const NotaFiscal* nota : FNotasFiscais) {
    if (nota->Confirmada()) {
      algumaConfirmada = true;
      continue;
    }
    naoConfirmadas += IntToStr(nota->NFe.Ide.nNF) + "->" + IntToStr(nota->cStat()) + "-" + nota->Msg() + "\r\n";
  }
  if (!naoConfirmadas.empty()) Msg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;
  // From here cStat is the first document's status, for example 100, and no longer the batch's
  // 104. Executar has already tested the batch status by then.
  if (protocolos.Count() > 0) {
    ChaveNFe = protocolos.Items(0)->chDFe;
    Protocolo = protocolos.Items(0)->nProt;
    cStat = protocolos.Items(0)->cStat;
  }
  return algumaConfirmada;
}

std::string TNFeRetRecepcao::GerarMsgLog() {
  return Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\nStatus Código: %s \r\nStatus "
      "Descrição: %s \r\nUF: %s \r\ncMsg: %s \r\nxMsg: %s \r\n",
      versao, TpAmbToStr(TpAmb), verAplic, FNFeRetorno->nRec, IntToStr(cStat), xMotivo, CodigoParaUF(cUF),
      IntToStr(cMsg), xMsg);
}

std::string TNFeRetRecepcao::GerarMsgErro(const std::exception&) {
  return "WebService Retorno de Recepção:\r\n- Inativo ou Inoperante tente novamente.";
}

TNFeRecibo::TNFeRecibo(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais) : TNFeConsultaRecibo(AOwner, ANotasFiscais) {}

void TNFeRecibo::Clear() {
  TNFeWebService::Clear();
  Status = stNFeRecibo;
  Layout = LayNfeRetRecepcao;
  Limpar();
}

bool TNFeRecibo::TratarResposta() {
  LerResposta();
  // Unlike TNFeRetRecepcao, true means a finished batch here; one still in processing gives false
  // and is not asked for again.
  return cStat == 104;
}

std::string TNFeRecibo::GerarMsgLog() {
  return Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\nStatus Código: %s \r\nStatus "
      "Descrição: %s \r\nUF: %s \r\n",
      versao, TpAmbToStr(TpAmb), verAplic, FNFeRetorno->nRec, IntToStr(cStat), xMotivo, CodigoParaUF(cUF));
}

// ============================================================ TWebServices
TWebServices::TWebServices(TVexoNFe& AOwner)
    : StatusServico(AOwner),
      Enviar(AOwner, AOwner.NotasFiscais()),
      Retorno(AOwner, AOwner.NotasFiscais()),
      Recibo(AOwner, AOwner.NotasFiscais()),
      Consulta(AOwner, AOwner.NotasFiscais()),
      Inutilizacao(AOwner),
      ConsultaCadastro(AOwner),
      EnvEvento(AOwner, AOwner.EventoNFe()),
      AdministrarCSCNFCe(AOwner),
      DistribuicaoDFe(AOwner),
      EnvioWebService(AOwner),
      FOwner(AOwner) {}

bool TWebServices::Envia(int64_t ALote, bool ASincrono, bool AZipado) {
  return Envia(IntToStr(ALote), ASincrono, AZipado);
}

// Clear comes before the setters, and Retorno.Clear also wipes the protocol data its last answer
// left in the documents. Failures split in two: where the authority may hold the batch, Indefinida
// raises; otherwise the original error or the service's message goes to the caller.
bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
  Enviar.Clear();
  Retorno.Clear();
  Enviar.SetLote(ALote);
  Enviar.Sincrono = ASincrono;
  Enviar.Zipado = AZipado;

  bool enviado = false;
  try {
    enviado = Enviar.Executar();
  } catch (const std::exception& E) {
    if (Enviar.SemDecisao()) Indefinida(E.what());
    throw;
  }
  if (!enviado) {
    // Indefinida does not return, so GerarException below is reached just for a refusal that was
    // actually read.
    if (Enviar.SemDecisao()) Indefinida(Enviar.Msg);
    FOwner.GerarException(Enviar.Msg);
    return false;
  }
  // A synchronous send is finished unless the authority deferred it: status 100 returns here,
  // while 103 with a receipt goes on to the query. An asynchronous send always goes on.
  if (ASincrono && (Enviar.Recibo().empty() || Enviar.cStat != 103)) return true;

  Retorno.SetRecibo(Enviar.Recibo());
  bool processado = false;
  try {
    processado = Retorno.Executar();
  } catch (const std::exception& E) {
    // A receipt shows that the batch arrived, so an unread answer is enough to call the outcome
    // unknown, even if this query never left. An error raised after a good read, such as a digest
    // mismatch, passes through unchanged.
    if (!Retorno.RespostaLida()) Indefinida(E.what());
    throw;
  }
  if (!processado) {
    // Covers a batch still at 105 after the last poll as well as an answer with no status.
    if (Retorno.EmProcessamento() || !Retorno.RespostaLida()) Indefinida(Retorno.Msg);
    FOwner.GerarException(Retorno.Msg);
    return false;
  }
  return true;
}

// Logs before throwing, so the record exists even if the caller swallows the exception. When
// called from a catch block, the new exception takes the place of the first, whose text survives
// as Motivo. The keys and the receipt travel with it, so the caller can query the documents before
// issuing them again.
void TWebServices::Indefinida(const std::string& Motivo) {
  const std::vector<std::string> chaves = ChavesDoLote(FOwner.NotasFiscais());
  std::string lista;
  for (const std::string& chave : chaves) lista += (lista.empty() ? "" : ", ") + chave;
  const std::string texto = "A SEFAZ não deu resposta conclusiva ao lote " + Enviar.Lote() +
                            (Enviar.Recibo().empty() ? "" : " (recibo " + Enviar.Recibo() + ")") +
                            ". Consulte a situação da NF-e " + lista +
                            " antes de emiti-la novamente ou em contingência.\r\n" + Motivo;
  bool tratado = false;
  FOwner.FazerLog("ERRO: " + texto, tratado);
  throw EVexoNFeSituacaoIndefinida(texto, chaves, Enviar.Recibo());
}
