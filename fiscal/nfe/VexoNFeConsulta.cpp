// The protocol query by access key (TNFeConsulta).
#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"

// The document list is held by reference and must outlive this object; the three answer holders
// are owned.
TNFeConsulta::TNFeConsulta(TVexoNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner),
      FNotasFiscais(ANotasFiscais),
      FprotNFe(std::make_unique<TProcNFe>()),
      FretCancNFe(std::make_unique<TRetCancNFe>()),
      FprocEventoNFe(std::make_unique<TRetEventoNFeCollection>()) {}

// The key in FNFeChave survives, so it can be set before or after the clearing. New answer holders
// are made, which leaves pointers to the former ones dangling.
void TNFeConsulta::Clear() {
  TNFeWebService::Clear();
  Status = stNFeConsulta;
  Layout = LayNfeConsulta;
  ArqEnv = "ped-sit";
  ArqResp = "sit";
  verAplic.clear();
  cStat = 0;
  XMotivo.clear();
  Protocolo.clear();
  DhRecbto = 0;
  DhRecbtoUTC.clear();
  versao.clear();
  RetNFeDFe.clear();
  TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FprotNFe = std::make_unique<TProcNFe>();
  FretCancNFe = std::make_unique<TRetCancNFe>();
  FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

void TNFeConsulta::SetNFeChave(const std::string& AValue) {
  // Compares with the stored digits, so repeating the current key skips the validation. A refused
  // key raises before the assignment and leaves the former one in place.
  if (AValue == FNFeChave) return;
  if (!ValidarChave(AValue)) throw EVexoNFeException("Chave \"" + AValue + "\" inválida.");
  FNFeChave = OnlyNumber(AValue);
}

// State and model come from the key, not from the configuration: a key that starts with 35 and has
// model 65 goes to São Paulo's NFC-e service. The environment is that of the first loaded
// document, or the configured one when the list is empty, as in a query by bare key.
void TNFeConsulta::DefinirURL() {
  const TvuzModeloDF modelo = ModeloDFe(FNFeChave);
  cUF = ExtrairUFChaveAcesso(FNFeChave);
  TpAmb = FNotasFiscais.Count() > 0 ? FNotasFiscais.Items(0)->NFe.Ide.tpAmb : FPConfiguracoesNFe.WebServices().Ambiente;
  LerServico(ModeloDFToPrefixo(modelo), SecaoUF(cUF), TpAmb, VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF()));
}

void TNFeConsulta::DefinirServicoEAction() {
  if (Layout400()) {
    ServicoPadrao400("NFeConsultaProtocolo4", "/nfeConsultaNF");
    return;
  }
  Servico = GetUrlWsd() + (ServicosDaBahia310() ? "NfeConsulta" : "NfeConsulta2");
  SoapAction = Servico;
}

void TNFeConsulta::DefinirDadosMsg() {
  TConsSitNFe consulta;
  AjustarOpcoes(consulta.Gerador.Opcoes);
  consulta.tpAmb = TpAmb;
  consulta.chNFe = FNFeChave;
  consulta.Versao = VersaoServico;
  consulta.GerarXML();
  DadosMsg = consulta.Gerador.ArquivoFormatoXML;
}

// Relies on DefinirURL having taken cUF from the key; TratarResposta later overwrites it with the
// answer's state.
std::string TNFeConsulta::GerarUFSoap() { return "<cUF>" + IntToStr(cUF) + "</cUF>"; }

// Reads the answer, decides which protocol speaks for the document, then hands the result to
// AtualizarNota or SalvarEventos. The order of the steps is the precedence: a cancellation answer
// is taken first, a cancellation event replaces it, and the authorisation protocol counts only
// when neither was found.
bool TNFeConsulta::TratarResposta() {
  TRetConsSitNFe retorno;
  retorno.Leitor.Arquivo = CorpoDaResposta({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
  FRespostaLida = retorno.LerXml() && retorno.cStat > 0;
  versao = retorno.versao;
  TpAmb = retorno.tpAmb;
  verAplic = retorno.verAplic;
  cStat = retorno.cStat;
  XMotivo = retorno.xMotivo;
  cUF = retorno.cUF;
  Msg = XMotivo;

  bool cancelada = false;
  if (retorno.retCancNFe.cStat > 0) {
    FretCancNFe->Assign(retorno.retCancNFe);
    cancelada = true;
    Protocolo = retorno.retCancNFe.nProt;
    DhRecbto = retorno.retCancNFe.dhRecbto;
    DhRecbtoUTC = retorno.retCancNFe.dhRecbtoUTC;
    Msg = retorno.xMotivo;
  }
  FprotNFe->Assign(retorno.protNFe);

  // The events are taken over from the answer's reader.
  FprocEventoNFe->Clear();
  // Extract shortens the source list, which ends the loop. From here on the events are in
  // FprocEventoNFe, and the reader's own list is empty.
  while (retorno.procEventoNFe.Count() > 0)
    FprocEventoNFe->TVexoObjectList<TRetEventoNFeCollectionItem>::Add(retorno.procEventoNFe.Extract(0));
  for (const TRetEventoNFeCollectionItem* evento : *FprocEventoNFe)
    for (const TRetInfEventoCollectionItem* item : evento->RetEventoNFe.retEvento) {
      const TRetInfEvento& ret = item->RetInfEvento;
      // Other events, such as a correction letter, do not change the document's protocol. With
      // several cancellation events the last one read wins.
      if (ret.tpEvento != teCancelamento && ret.tpEvento != teCancSubst) continue;
      cancelada = true;
      Protocolo = ret.nProt;
      DhRecbto = ret.dhRegEvento;
      DhRecbtoUTC = ret.dhRegEventoUTC;
      Msg = ret.xMotivo;
    }
  // For a document authorised with 100 and cancelled later, Protocolo thus stays the
  // cancellation's, while FprotNFe still holds the authorisation.
  if (!cancelada && !FprotNFe->nProt.empty()) {
    Protocolo = FprotNFe->nProt;
    DhRecbto = FprotNFe->dhRecbto;
    DhRecbtoUTC = FprotNFe->dhRecbtoUTC;
    Msg = FprotNFe->xMotivo;
  }

  const bool resultado = TVexoNFe::CstatProcessado(cStat) || TVexoNFe::CstatCancelada(cStat);
  // The fields and Msg are already filled, so the caller can report the reason; documents and
  // files stay untouched.
  if (!resultado) return false;

  // The answer's events as they came: from the first procEventoNFe to the
  // end of the answer's content.
  const std::string& texto = retorno.Leitor.Arquivo;
  const size_t inicioEventos = texto.find("<procEventoNFe");
  const size_t fimEventos = texto.find("</retConsSitNFe");
  // When the closing tag is not found, the length passes the end of the text and substr stops at
  // the end.
  const std::string eventos =
      inicioEventos == std::string::npos ? "" : texto.substr(inicioEventos, fimEventos - inicioEventos);

  // Without a loaded document there is no XML to update, so at most the events are saved, and only
  // if extraction and saving are both on.
  if (NotaFiscal* nota = FNotasFiscais.NotaDaChave(FNFeChave)) {
    AtualizarNota(*nota, retorno, cancelada, eventos);
  } else if (ExtrairEventos && FPConfiguracoesNFe.Arquivos().Salvar && !eventos.empty()) {
    SalvarEventos(eventos);
  }
  return true;
}

void TNFeConsulta::AtualizarNota(NotaFiscal& Nota, const TRetConsSitNFe& Retorno, bool Cancelada,
                                 const std::string& Eventos) {
  const TProcNFe& protocolo = *FprotNFe;
  const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
  const bool cancelamento = TVexoNFe::CstatCancelada(cStat);
  bool atualizar = !Retorno.XMLprotNFe.empty();
  if (cancelamento && !geral.AtualizarXMLCancelado) atualizar = false;
  // Example: cStat 101, a protocol with cStat 100 and AtualizarXMLCancelado off. The flag is true
  // from the protocol's XML, false by the line above and true again here, so the authorisation
  // protocol is attached and no cancellation is written.
  if (!atualizar && TVexoNFe::CstatProcessado(protocolo.cStat)) atualizar = true;

  ConferirDigestValue(Nota, protocolo.digVal, true);
  TProcNFe& proc = Nota.NFe.procNFe;
  proc.cStat = cStat;

  // Turns versao='4.00' into versao="4.00", so the protocol is quoted like the rest of the file it
  // is put into.
  const std::string protocoloXML = FastStringReplace(Retorno.XMLprotNFe, "'", "\"");
  const std::string versaoProc = protocolo.Versao.empty() ? VersaoServico : protocolo.Versao;
  const bool reescrever = atualizar && cancelamento && geral.AtualizarXMLCancelado;
  // The authorised document is kept as it came, beside the one that the
  // cancellation's protocol rewrites.
  std::string autorizada;
  // Must come before the rewriting below, while XMLOriginal() still gives the authorised text.
  // Without the protocol's XML no such copy can be built, and autorizada stays empty.
  if (reescrever && !Retorno.XMLprotNFe.empty()) {
    TProcNFe original;
    AjustarOpcoes(original.Gerador.Opcoes);
    // An XML declaration may stand only at the start of a file, and here the document is nested
    // inside another element.
    original.XML_NFe = RemoverDeclaracaoXML(Nota.XMLOriginal());
    original.XML_prot = protocoloXML;
    original.Versao = versaoProc;
    if (original.GerarXML()) autorizada = original.Gerador.ArquivoFormatoXML;
  }

  if (reescrever) {
    proc.tpAmb = Retorno.tpAmb;
    proc.verAplic = Retorno.verAplic;
    proc.chNFe = Retorno.chNFe;
    // Written back as the authority sent it, in its own time zone.
    proc.dhRecbto = DhRecbto;
    proc.dhRecbtoUTC = DhRecbtoUTC;
    proc.nProt = Protocolo;
    // The digest is taken from the authorisation protocol, while number and date are the
    // cancellation's.
    proc.digVal = protocolo.digVal;
    proc.cStat = cStat;
    proc.xMotivo = XMotivo;
    proc.Versao = protocolo.Versao;
    Nota.GerarXML();
  } else if (atualizar) {
    proc.Assign(protocolo);
    // Joins the protocol to the existing text instead of generating the document again, as the
    // other branch does.
    MontarNFeProc(Nota, Nota.XMLOriginal(), protocoloXML, versaoProc);
  }

  RetNFeDFe.clear();
  if (!Eventos.empty()) {
    const std::string versaoAtributo = "versao=\"" + versao + "\"";
    // The content of the document's nfeProc, without its own tags.
    const std::string& xml = Nota.XMLOriginal();
    const size_t inicio = xml.find("<nfeProc");
    // Skips past the opening tag whatever its attributes. A document without an nfeProc wrapper
    // gives an empty text, and the check of fim against conteudo keeps the unsigned length from
    // wrapping round.
    const size_t conteudo = inicio == std::string::npos ? inicio : xml.find('>', inicio);
    const size_t fim = xml.rfind("</nfeProc>");
    const std::string nfeProc = conteudo == std::string::npos || fim == std::string::npos || fim < conteudo
                                    ? ""
                                    : xml.substr(conteudo + 1, fim - conteudo - 1);
    RetNFeDFe = std::string(CUTF8DeclaracaoXML) + "<NFeDFe><procNFe " + versaoAtributo + ">" + nfeProc +
                "</procNFe><procEventoNFe " + versaoAtributo + ">" + Eventos + "</procEventoNFe></NFeDFe>";
  }

  // RetNFeDFe is ready by now, so it can be read even when nothing goes to disk.
  if (!FPConfiguracoesNFe.Arquivos().Salvar || !atualizar) return;
  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  const TDateTime data = arquivos.EmissaoPathNFe ? Nota.NFe.Ide.dEmi : Now();
  // The document's own model picks the folder, so an NFC-e goes under "NFCe" even if the component
  // is configured for model 55.
  const std::string pasta =
      PathWithDelim(arquivos.GetPathNFe(data, Nota.NFe.Emit.CNPJCPF, Nota.NFe.Emit.IE, Nota.NFe.Ide.modelo));
  if (!RetNFeDFe.empty()) FPNFe.Gravar(FNFeChave + "-NFeDFe.xml", RetNFeDFe, pasta);
  // Kept once: a later query finds the document already rewritten and would
  // put the writer's text of it in place of what the authority sent.
  const std::string arquivoAutorizada = FNFeChave + "-procNFe-autorizacao.xml";
  if (!autorizada.empty() && !FileExists(pasta + arquivoAutorizada)) FPNFe.Gravar(arquivoAutorizada, autorizada, pasta);
  GravarNota(Nota);
  // A rewritten document has its events saved even when extraction was not asked for, so the
  // cancellation event is kept beside it.
  if ((ExtrairEventos || reescrever) && !Eventos.empty()) SalvarEventos(Eventos);
}

// Cuts the text into its procEventoNFe elements and writes one file for each. A refused identifier
// raises at once: files written before it remain, and later events are not saved.
void TNFeConsulta::SalvarEventos(const std::string& Eventos) {
  // A cut-out element loses a namespace declared on its parent, so the opening tag is made anew
  // with version and namespace.
  const std::string cabecalho =
      "<procEventoNFe versao=\"" + versao + "\" xmlns=\"" + std::string(CNameSpaceNFe) + "\">";
  size_t inicio = Eventos.find("<procEventoNFe");
  while (inicio != std::string::npos) {
    const size_t fim = Eventos.find("</procEventoNFe>", inicio);
    if (fim == std::string::npos) break;
    // 16 is the length of "</procEventoNFe>". The next line drops that tag and the opening one:
    // with 46 characters and the first ">" at 28, 46 - 16 - 28 - 1 leaves 1 character of content.
    const std::string elemento = Eventos.substr(inicio, fim + 16 - inicio);
    const std::string conteudo = elemento.substr(elemento.find('>') + 1, elemento.size() - 16 - elemento.find('>') - 1);

    // The name comes from the answer: it must be the event's id digits.
    std::string nome = FormatDateTime("yyyymmddhhnnss", Now());
    const size_t id = elemento.find("Id=");
    if (id != std::string::npos) {
      // The 6 characters skipped are Id=, the quote and the letters ID; the 52 digits are event
      // type (6), key (44) and sequence (2). An element with no Id keeps the time as its name.
      nome = elemento.substr(id + 6, 52);
      if (nome.size() != 52 || !StrIsNumber(nome))
        throw EVexoNFeException("Identificador de evento inválido na resposta da SEFAZ: " + nome);
    }
    bool ok = false;
    const TvuzTpEvento tipo = StrToTpEventoNFe(ok, RetornarConteudoEntre(elemento, "<tpEvento>", "</tpEvento>"));
    const std::string cnpj = OnlyNumber(RetornarConteudoEntre(elemento, "<CNPJ>", "</CNPJ>"));
    FPNFe.Gravar(nome + "-procEventoNFe.xml", cabecalho + conteudo + "</procEventoNFe>",
                 FPConfiguracoesNFe.Arquivos().GetPathEvento(tipo, cnpj));
    // Resuming at the closing tag cannot find the same element again, as "</" does not match the
    // search text.
    inicio = Eventos.find("<procEventoNFe", fim);
  }
}

// For a cancelled document the receipt time and protocol shown are the cancellation's, and the
// digest is the authorisation's. The arguments must keep the order of the placeholders.
std::string TNFeConsulta::GerarMsgLog() {
  return Format(
      "Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s "
      "\r\nStatus Descrição: %s \r\nUF: %s \r\nChave Acesso: %s \r\nRecebimento: %s \r\nProtocolo: %s \r\nDigest "
      "Value: %s \r\n",
      versao, FNFeChave, TpAmbToStr(TpAmb), verAplic, IntToStr(cStat), XMotivo, CodigoParaUF(cUF), FNFeChave,
      DataHoraLog(DhRecbto), Protocolo, FprotNFe->digVal);
}

std::string TNFeConsulta::GerarMsgErro(const std::exception&) {
  return "WebService Consulta Protocolo:\r\n- Inativo ou Inoperante tente novamente.";
}
