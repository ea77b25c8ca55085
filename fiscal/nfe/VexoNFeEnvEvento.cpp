// The event reception service (TNFeEnvEvento): signs and sends a batch of
// events, reads the answers back into the batch and keeps each registered
// event as its processed form.
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"

namespace {

// Only for these codes does TratarResposta build and save the processed form; other answers leave
// the event's XML empty.
bool EventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// The kinds that go to the state's own service; the others to the
// national environment.
bool EventoDoEstado(TvuzTpEvento Tipo) {
  switch (Tipo) {
    case teCCe:
    case teCancelamento:
    case tePedProrrog1:
    case tePedProrrog2:
    case teCanPedProrrog1:
    case teCanPedProrrog2:
    case teCancSubst: return true;
    default: return false;
  }
}

// The detail schema of each kind the writer details; schErro for the others.
TSchemaNFe SchemaDoEvento(TvuzTpEvento Tipo) {
  // A new kind must be added here as well: a batch in which no kind has a schema is refused by
  // DefinirDadosMsg.
  switch (Tipo) {
    case teCCe: return schEnvCCe;
    case teCancelamento: return schcancNFe;
    case teManifDestConfirmacao: return schManifDestConfirmacao;
    case teManifDestCiencia: return schManifDestCiencia;
    case teManifDestDesconhecimento: return schManifDestDesconhecimento;
    case teManifDestOperNaoRealizada: return schManifDestOperNaoRealizada;
    case teEPECNFe: return schEnvEPEC;
    case tePedProrrog1: return schPedProrrog1;
    case tePedProrrog2: return schPedProrrog2;
    case teCanPedProrrog1: return schCanPedProrrog1;
    case teCanPedProrrog2: return schCanPedProrrog2;
    case teCancSubst: return schCancSubst;
    case teComprEntregaNFe: return schCompEntrega;
    case teCancComprEntregaNFe: return schCancCompEntrega;
    case teAtorInteressadoNFe: return schAtorInteressadoNFe;
    default: return schErro;
  }
}

}  // namespace

TNFeEnvEvento::TNFeEnvEvento(TVexoNFe& AOwner, TEventoNFe& AEvento)
    : TNFeWebService(AOwner), FEvento(AEvento), FEventoRetorno(std::make_unique<TRetEventoNFe>()) {}

void TNFeEnvEvento::Clear() {
  TNFeWebService::Clear();
  Status = stNFeEvento;
  Layout = LayNFeEvento;
  ArqEnv = "ped-eve";
  ArqResp = "eve";
  cStat = 0;
  xMotivo.clear();
  FCNPJ.clear();
  FIE.clear();
  TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

// The folder's event kind is that of the first event, even when the path is asked for a later one.
// An empty batch falls back to teNaoMapeado.
std::string TNFeEnvEvento::GerarPathEvento(const std::string& CNPJ, const std::string& IE) {
  const TvuzTpEvento tipo = FEvento.Evento.Count() > 0 ? FEvento.Evento.Items(0)->InfEvento.tpEvento : teNaoMapeado;
  return FPConfiguracoesNFe.Arquivos().GetPathEvento(tipo, CNPJ, IE);
}

void TNFeEnvEvento::DefinirURL() {
  if (FEvento.Evento.Count() == 0) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
  // The first event settles environment, CNPJ, IE, layout and address for the whole batch, so
  // events bound for different services must not share one. The empty check above has to come
  // first.
  const TInfEvento& primeiro = FEvento.Evento.Items(0)->InfEvento;
  Layout = LayNFeEvento;
  TpAmb = primeiro.tpAmb;
  FCNPJ = primeiro.CNPJ;
  FIE = primeiro.detEvento.IE;
  // The state is read from the document key, not from the configuration.
  std::string local = SecaoUF(ExtrairUFChaveAcesso(primeiro.chNFe));
  // This test must precede the next one: teEPECNFe is not in EventoDoEstado, so it would otherwise
  // go to the national address. Here it stays with the state taken from the key.
  if (primeiro.tpEvento == teEPECNFe && FPConfiguracoesNFe.WebServices().UFCodigo() == 35 &&
      FPConfiguracoesNFe.Geral().ModeloDF() == moNFCe) {
    Layout = LayNFCeEPEC;
  } else if (!EventoDoEstado(primeiro.tpEvento)) {
    Layout = LayNFeEventoAN;
    local = "AN";
  }
  LerServico(ModeloDFToPrefixo(ModeloDFe(primeiro.chNFe)), local, TpAmb,
             VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF()));
}

void TNFeEnvEvento::DefinirServicoEAction() {
  if (FPConfiguracoesNFe.Geral().VersaoDF() < ve400) {
    Servico = GetUrlWsd() + "RecepcaoEvento";
    SoapAction = Servico;
    return;
  }
  ServicoPadrao400("NFeRecepcaoEvento4", "/nfeRecepcaoEvento");
}

void TNFeEnvEvento::DefinirDadosMsg() {
  // The XML is written from a copy, so the environment and default text set on it do not touch the
  // caller's events. Only the ids are copied back, at the end.
  TEventoNFe lote;
  lote.idLote = idLote;
  FSchemaEvento = schErro;
  for (const TInfEventoCollectionItem* origem : FEvento.Evento) {
    const TInfEvento& de = origem->InfEvento;
    TInfEvento& para = lote.Evento.New()->InfEvento;
    // Each event gets the environment of the batch, which DefinirURL took from the first one; its
    // own value is not used.
    para.tpAmb = TpAmb;
    para.CNPJ = de.CNPJ;
    para.SetcOrgao(de.cOrgao());
    para.chNFe = de.chNFe;
    para.dhEvento = de.dhEvento;
    para.tpEvento = de.tpEvento;
    para.nSeqEvento = de.nSeqEvento;
    para.versaoEvento = de.versaoEvento;
    // The writer takes of the detail only what the kind has; an empty
    // correction letter's conditions become the default text.
    para.detEvento = de.detEvento;
    para.detEvento.SetxCondUso(de.detEvento.xCondUso());
    // The last kind that has a schema decides, and all the details are later validated against
    // that single schema. A batch is therefore expected to hold one kind of event.
    if (SchemaDoEvento(de.tpEvento) != schErro) FSchemaEvento = SchemaDoEvento(de.tpEvento);
  }
  lote.Versao = VersaoServico;
  AjustarOpcoes(lote.Gerador.Opcoes);
  // Has to be set before GerarXML, which writes the text with these options; this schema keeps its
  // accents.
  if (FSchemaEvento == schAtorInteressadoNFe) lote.Gerador.Opcoes.RetirarAcentos = false;
  lote.GerarXML();
  const std::string escrito = lote.Gerador.ArquivoFormatoXML;

  // Each event is signed on its own, then the batch is put together again.
  const size_t primeiroEvento = escrito.find("<evento ");
  const std::string cabeca = escrito.substr(0, primeiroEvento);
  std::string corpo = primeiroEvento == std::string::npos ? "" : escrito.substr(primeiroEvento);
  // Dropping the closing tag leaves only the events in corpo; the tag is added again after
  // signing.
  corpo = corpo.substr(0, corpo.rfind("</envEvento>"));
  std::string assinados;
  // Each pass takes the text up to the first closing tag, signs it and erases it from corpo, so
  // the search always starts at the next event. The 9 is the length of "</evento>".
  for (size_t fim = corpo.find("</evento>"); fim != std::string::npos; fim = corpo.find("</evento>")) {
    AssinarXML(corpo.substr(0, fim + 9), "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
    // AssinarXML leaves its result in DadosMsg, so it must be collected before the next pass
    // overwrites it.
    assinados += DadosMsg;
    corpo.erase(0, fim + 9);
  }
  // Signing may put an XML declaration in front of the event, and it has to stay first in the
  // document. "<?xml ...?><evento>" therefore becomes the declaration, then the batch header, then
  // the event. The +2 steps over "?>".
  const size_t declaracao = assinados.find("?>");
  DadosMsg = declaracao == std::string::npos
                 ? cabeca + assinados + "</envEvento>"
                 : assinados.substr(0, declaracao + 2) + cabeca + assinados.substr(declaracao + 2) + "</envEvento>";

  std::string erro;
  const std::string arquivoSchema = FPNFe.GerarNomeArqSchema(Layout, StringToFloatDef(VersaoServico, 0));
  // Without a schema file the validator is not called and erro stays empty, which selects the
  // message about the undefined schema below.
  const bool valido = !arquivoSchema.empty() && FPNFe.SSL().Validar(DadosMsg, arquivoSchema, erro);
  if (!valido || FSchemaEvento == schErro)
    throw EVexoNFeException("Falha na validação da Mensagem do Evento: " +
                            (erro.empty() ? std::string("Schema do Evento não foi definido") : erro));

  // Each event's detail against the detail schema of the batch.
  const std::string arquivoDetalhe = FPNFe.GerarNomeArqSchemaEvento(FSchemaEvento, StringToFloatDef(VersaoServico, 0));
  TLeitor leitor;
  // The details are cut from the unsigned text, since the signature plays no part in their schema.
  leitor.Arquivo = escrito;
  leitor.rExtraiCada(1, "detEvento", "", [&](int) {
    const std::string& detalhe = leitor.Grupo;
    // Takes what lies between the end of the opening tag and the closing tag. For <detEvento
    // versao="1.00">X</detEvento> the ">" is at 24 and the closing tag at 26, so one character is
    // copied from 25. The group is then wrapped again with its own namespace, because it is
    // validated as a document by itself.
    const std::string conteudo = detalhe.substr(detalhe.find('>') + 1, detalhe.rfind("</detEvento>") - detalhe.find('>') - 1);
    const std::string isolado = "<detEvento versao=\"" + VersaoServico + "\" " + AtributoNameSpace() + ">" + conteudo +
                                "</detEvento>";
    if (!FPNFe.SSL().Validar(isolado, arquivoDetalhe, erro))
      throw EVexoNFeException("Falha na validação dos dados do Evento: " + erro);
  });

  // Reached only when every validation has passed. TratarResposta later builds the file name from
  // this id.
  for (int i = 0; i < lote.Evento.Count() && i < FEvento.Evento.Count(); ++i)
    FEvento.Evento.Items(i)->InfEvento.id = lote.Evento.Items(i)->InfEvento.id;
}

// Returns the first unused answer with the same key, or null, in which case Posicao is left
// unchanged. Usadas needs one entry per answer and stops two events of one key from sharing an
// answer: if two answers omit kind and sequence, the first event takes position 1 and the second
// position 2.
TRetInfEvento* TNFeEnvEvento::RespostaDoEvento(const TInfEvento& Evento, std::vector<bool>& Usadas, int& Posicao) {
  const std::string chave = OnlyNumber(Evento.chNFe);
  TRetInfEventoCollection& respostas = FEventoRetorno->retEvento;
  for (int j = 0; j < respostas.Count(); ++j) {
    TRetInfEvento& resposta = respostas.Items(j)->RetInfEvento;
    // An answer that leaves out the kind or the sequence matches any.
    if (Usadas[j] || OnlyNumber(resposta.chNFe) != chave) continue;
    if (resposta.tpEvento != teNaoMapeado && resposta.tpEvento != Evento.tpEvento) continue;
    if (resposta.nSeqEvento != 0 && resposta.nSeqEvento != Evento.nSeqEvento) continue;
    Usadas[j] = true;
    Posicao = j + 1;
    return &resposta;
  }
  return nullptr;
}

// i and j are positions counted from 1, i in the sent batch and j in the received answer; they
// differ when the service answers in another order. It reads DadosMsg and RetWS directly, so both
// must still hold the texts of this exchange.
std::string TNFeEnvEvento::ProcEvento(int i, int j) {
  const std::string v = FPNFe.LerVersaoDeParams(LayNFeEvento);
  TLeitor enviado;
  enviado.Arquivo = DadosMsg;
  std::string texto = "<procEventoNFe versao=\"" + v + "\" " + AtributoNameSpace() + "><evento versao=\"" + v + "\">" +
                      enviado.rExtrai(1, "infEvento", "", i) + "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">";
  // The signature is put together from its three parts inside a fresh Signature element, each part
  // taken from the same i-th event.
  for (const char* parte : {"SignedInfo", "SignatureValue", "KeyInfo"}) texto += enviado.rExtrai(1, parte, "", i);
  TLeitor resposta;
  resposta.Arquivo = RetWS;
  texto += "</Signature></evento><retEvento versao=\"" + v + "\">" + resposta.rExtrai(1, "infEvento", "", j) +
           "</retEvento></procEventoNFe>";
  return texto;
}

bool TNFeEnvEvento::TratarResposta() {
  FEvento.idLote = idLote;
  FEventoRetorno->Leitor.Arquivo =
      CorpoDaResposta({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
  FRespostaLida = FEventoRetorno->LerXml() && FEventoRetorno->cStat > 0;
  cStat = FEventoRetorno->cStat;
  xMotivo = FEventoRetorno->xMotivo;
  TpAmb = FEventoRetorno->tpAmb;
  Msg = xMotivo;
  // Any other batch code returns before matching, so the events keep whatever result they had.
  if (cStat != 128) return false;

  std::vector<bool> usadas(FEventoRetorno->retEvento.Count(), false);
  for (int i = 0; i < FEvento.Evento.Count(); ++i) {
    TInfEventoCollectionItem& item = *FEvento.Evento.Items(i);
    int posicao = 0;
    TRetInfEvento* resposta = RespostaDoEvento(item.InfEvento, usadas, posicao);
    // An event without a matching answer is passed over, and its RetInfEvento is not reset.
    if (resposta == nullptr) continue;
    item.RetInfEvento.Assign(*resposta);
    std::string texto;
    if (EventoRegistrado(resposta->cStat)) {
      texto = ProcEvento(i + 1, posicao);
      if (FPConfiguracoesNFe.Arquivos().Salvar) {
        const std::string pasta = PathWithDelim(GerarPathEvento(item.InfEvento.CNPJ, item.InfEvento.detEvento.IE));
        const std::string nome = OnlyNumber(item.InfEvento.id) + "-procEventoNFe.xml";
        FPNFe.Gravar(nome, texto, pasta);
        // Both objects are set because Assign ran earlier, so a later change to the answer does
        // not reach the event's copy.
        resposta->NomeArquivo = item.RetInfEvento.NomeArquivo = pasta + nome;
      }
    }
    // An event that was not registered gets an empty XML, replacing any text copied by Assign.
    resposta->XML = item.RetInfEvento.XML = texto.empty() ? texto : ConverteXMLtoUTF8(texto);
  }
  // True means that the batch was processed, not that each event was accepted; callers must check
  // the cStat of each RetInfEvento.
  return true;
}

std::string TNFeEnvEvento::GerarMsgLog() {
  std::string texto = Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\n",
      FEventoRetorno->versao, TpAmbToStr(FEventoRetorno->tpAmb), FEventoRetorno->verAplic, IntToStr(cStat), xMotivo);
  // Only the first answer's registration time is logged, and the line is left out when no answers
  // came.
  if (FEventoRetorno->retEvento.Count() > 0)
    texto += Format("Recebimento: %s \r\n", DataHoraLog(FEventoRetorno->retEvento.Items(0)->RetInfEvento.dhRegEvento));
  return texto;
}

std::string TNFeEnvEvento::GerarMsgErro(const std::exception&) {
  return "WebService Evento:\r\n- Inativo ou Inoperante tente novamente.";
}
