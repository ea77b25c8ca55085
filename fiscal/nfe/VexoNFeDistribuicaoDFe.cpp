// The national DF-e distribution (TDistribuicaoDFe).
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"
#include "fiscal/nfe/vuzDistDFeInt.h"

namespace {

// A key from the answer that becomes a file name.
const std::string& ChaveDaResposta(const std::string& Chave) {
  // The key becomes part of a file name, so only exactly 44 digits pass; no path separator or
  // other character from the answer can reach the disk path. The returned reference is the
  // caller's own string.
  if (Chave.size() != 44 || !StrIsNumber(Chave))
    throw EVexoNFeException("Chave de acesso inválida na resposta da SEFAZ: " + Chave);
  return Chave;
}

// The digits of an event's Id from the answer ("ID" + 52 digits).
std::string IdDeEventoDaResposta(const std::string& Id) {
  // The length is tested first because substr(2) throws on a string shorter than two characters.
  // Such an Id then fails the 52 digit check and gets the message below.
  const std::string digitos = Id.size() > 2 ? Id.substr(2) : "";
  if (!StartsStr("ID", Id) || digitos.size() != 52 || !StrIsNumber(digitos))
    throw EVexoNFeException("Identificador de evento inválido na resposta da SEFAZ: " + Id);
  return digitos;
}

bool EhEvento(TSchemaDFe Schema) { return Schema == schresEvento || Schema == schprocEventoNFe; }

}  // namespace

TDistribuicaoDFe::TDistribuicaoDFe(TVexoNFe& AOwner)
    : TNFeWebService(AOwner),
      FListaArqs(std::make_unique<TStringList>()),
      FretDistDFeInt(std::make_unique<TRetDistDFeInt>("NFe")) {}

void TDistribuicaoDFe::Clear() {
  TNFeWebService::Clear();
  Status = stDistDFeInt;
  Layout = LayDistDFeInt;
  ArqEnv = "con-dist-dfe";
  ArqResp = "dist-dfe";
  BodyElement = "nfeDistDFeInteresse";
  HeaderElement.clear();
  NomeArq.clear();
  // Both objects are replaced, so the file list and the documents of the previous query are gone
  // after Clear.
  FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
  FListaArqs = std::make_unique<TStringList>();
}

void TDistribuicaoDFe::DefinirURL() {
  VersaoServico.clear();
  URL.clear();
  // The address is looked up under "AN", not under a state. The model prefix comes from chNFe, the
  // key being searched.
  LerServico(ModeloDFToPrefixo(ModeloDFe(chNFe)), "AN", FPConfiguracoesNFe.WebServices().Ambiente,
             VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF()));
}

void TDistribuicaoDFe::DefinirServicoEAction() {
  Servico = GetUrlWsd() + "NFeDistribuicaoDFe";
  SoapAction = Servico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirDadosMsg() {
  TDistDFeInt pedido(VersaoServico, AtributoNameSpace(), "nfeDadosMsg", "consChNFe", "chNFe", true);
  AjustarOpcoes(pedido.Gerador.Opcoes);
  pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  pedido.cUFAutor = cUFAutor;
  pedido.CNPJCPF = CNPJCPF;
  // All three search values are handed over trimmed, whichever are filled; no choice between them
  // is made here.
  pedido.ultNSU = Trim(ultNSU);
  pedido.NSU = Trim(NSU);
  pedido.Chave = Trim(chNFe);
  pedido.GerarXML();
  DadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

// An empty result means the schema has no file, and TratarResposta then skips the document. A
// malformed key or Id raises an exception instead.
std::string TDistribuicaoDFe::NomeDoArquivo(const TdocZipCollectionItem& AItem) const {
  switch (AItem.schema) {
    case schresNFe: return ChaveDaResposta(AItem.resDFe.chDFe) + "-resNFe.xml";
    case schresEvento: {
      const TresEvento& evento = AItem.resEvento;
      // The name is made of event kind, key and sequence, the last padded to two digits: sequence
      // 1 gives "01". The padding keeps the names of one key's events equally long up to sequence
      // 99.
      return OnlyNumber(TpEventoToStr(evento.tpEvento) + ChaveDaResposta(evento.chDFe) +
                        vuzAuxiliar::IntToStrZero(evento.nSeqEvento, 2)) +
             "-resEventoNFe.xml";
    }
    case schprocNFe: return ChaveDaResposta(AItem.resDFe.chDFe) + "-nfe.xml";
    case schprocEventoNFe: return IdDeEventoDaResposta(AItem.procEvento.Id) + "-procEventoNFe.xml";
    default: return "";
  }
}

std::string TDistribuicaoDFe::GerarPathDistribuicao(const TdocZipCollectionItem& AItem) {
  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  TDateTime data = Now();
  // With the setting on, the first non-zero date wins: document issue, then event summary, then
  // processed event. With it off, the folder follows the current date.
  if (arquivos.EmissaoPathNFe) {
    data = AItem.resDFe.dhEmi;
    if (data == 0) data = AItem.resEvento.dhEvento;
    if (data == 0) data = AItem.procEvento.dhEvento;
  }
  const TresDFe& documento = AItem.resDFe;
  switch (AItem.schema) {
    // For events the CNPJ comes from the event's own group, while name and IE are still taken from
    // resDFe.
    case schresEvento:
      return arquivos.GetPathDownloadEvento(AItem.resEvento.tpEvento, documento.xNome, AItem.resEvento.CNPJCPF,
                                            documento.IE, data);
    case schprocEventoNFe:
      return arquivos.GetPathDownloadEvento(AItem.procEvento.tpEvento, documento.xNome, AItem.procEvento.CNPJ,
                                            documento.IE, data);
    case schresNFe:
    case schprocNFe: return arquivos.GetPathDownload(documento.xNome, documento.CNPJCPF, documento.IE, data);
    default: return "";
  }
}

bool TDistribuicaoDFe::TratarResposta() {
  TRetDistDFeInt& retorno = *FretDistDFeInt;
  retorno.Leitor.Arquivo = CorpoDaResposta({"nfeDistDFeInteresseResult", "nfeResultMsg"});
  FRespostaLida = retorno.LerXml() && retorno.cStat > 0;

  // Every name is settled before anything is saved: an answer with a bad
  // one saves nothing.
  TdocZipCollection& documentos = retorno.docZip();
  std::vector<std::string> nomes;
  // Documents without XML get an empty name but keep their slot, so that nomes[i] stays matched to
  // documentos.Items(i) in the loop below.
  for (const TdocZipCollectionItem* item : documentos) nomes.push_back(item->XML.empty() ? "" : NomeDoArquivo(*item));

  const TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  for (int i = 0; i < documentos.Count(); ++i) {
    TdocZipCollectionItem& item = *documentos.Items(i);
    const std::string& nome = nomes[i];
    // Cleared first, so that a skipped document does not show a file name.
    item.NomeArq.clear();
    if (nome.empty()) continue;
    FListaArqs->Add(nome);
    const std::string pasta = GerarPathDistribuicao(item);
    // The name is set even when saving is turned off. The service's own NomeArq ends up holding
    // the last named document.
    item.NomeArq = NomeArq = PathWithDelim(pasta) + nome;
    // Events need both settings, Salvar and SalvarEvento; the other documents need only Salvar.
    if (arquivos.Salvar && (!EhEvento(item.schema) || arquivos.SalvarEvento)) FPNFe.Gravar(nome, item.XML, pasta);
  }

  Msg = retorno.xMotivo;
  // The result is decided after the loop, so documents that came with any other code have already
  // been listed and, where configured, saved.
  return retorno.cStat == 137 || retorno.cStat == 138;
}

std::string TDistribuicaoDFe::GerarMsgLog() {
  const TRetDistDFeInt& retorno = *FretDistDFeInt;
  return Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nResposta: %s \r\nÚltimo NSU: %s \r\nMáximo NSU: %s \r\n",
      retorno.versao, TpAmbToStr(retorno.tpAmb), retorno.verAplic, IntToStr(retorno.cStat), retorno.xMotivo,
      DataHoraLog(retorno.dhResp), retorno.ultNSU, retorno.maxNSU);
}

std::string TDistribuicaoDFe::GerarMsgErro(const std::exception&) {
  // The exception is ignored; the text is the same for any failure.
  return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}
