/*
 * Supplies the fixed texts of an event and the values derived from its fields. One table, searched
 * by kind, feeds both the text sent in the message and the printable title, so the two cannot
 * disagree on which kinds are known. An event's receiving body is worked out from its key unless
 * one was stored. The answer part has a field-by-field copy.
 */
#include "fiscal/nfe/vuzEventoNFe.h"

#include "fiscal/base/VexoUtil.h"

// Adjacent literals are joined with nothing between them, so each piece but the last must keep its
// trailing space.
const char* const CCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 "
    "e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

namespace {

// The kinds with a description: the text of descEvento and the printable
// one ("" there: the same text).
struct TDescricaoEvento {
  TvuzTpEvento Tipo;
  const char* DescEvento;
  // Must be "" and not null when there is no separate text: DescricaoTipoEvento looks at its first
  // character.
  const char* Impressa;
};

// The search stops at the first match, so a kind should appear once. Texts do repeat:
// teMDFeCancelado and teMDFeCancelado2 share "MDF-e Cancelado", so a text does not identify its
// kind.
constexpr TDescricaoEvento CDescricoes[] = {
    {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {teEPEC, "EPEC", "EPEC"},
    {teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {teEPECNFe, "EPEC", "EPEC"},
    {teRegistroCTe, "CT-e Autorizado para NF-e", ""},
    {teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", ""},
    {teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", ""},
    {teCTeCancelado, "CT-e Cancelado", ""},
    {teMDFeCancelado, "MDF-e Cancelado", ""},
    {teMDFeCancelado2, "MDF-e Cancelado", ""},
    {teVistoriaSuframa, "Vistoria SUFRAMA", ""},
    {tePedProrrog1, "Pedido de Prorrogacao", ""},
    {tePedProrrog2, "Pedido de Prorrogacao", ""},
    {teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", ""},
    {teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", ""},
    {teEventoFiscoPP1, "Evento Fisco", ""},
    {teEventoFiscoPP2, "Evento Fisco", ""},
    {teEventoFiscoCPP1, "Evento Fisco", ""},
    {teEventoFiscoCPP2, "Evento Fisco", ""},
    {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", ""},
    {teCTeAutorizado, "CT-e Autorizado", ""},
    {teMDFeAutorizado, "MDF-e Autorizado", ""},
    {teMDFeAutorizado2, "MDF-e Autorizado", ""},
    {teCancSubst, "Cancelamento por substituicao", ""},
    {teComprEntrega, "Comprovante de Entrega do CT-e", ""},
    {teComprEntregaNFe, "Comprovante de Entrega da NF-e", ""},
    {teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", ""},
    {teAtorInteressadoNFe, "Ator interessado na NF-e", ""},
};

// The pointer leads into the constant table and needs no release. A kind without a row, such as
// teNaoMapeado, gives null, which both callers test for.
const TDescricaoEvento* Descricao(TvuzTpEvento ATipo) {
  for (const TDescricaoEvento& d : CDescricoes)
    if (d.Tipo == ATipo) return &d;
  return nullptr;
}

}  // namespace

// The default is stored only by calling this with an empty text; until some call is made,
// xCondUso() returns "".
void TDetEvento::SetxCondUso(const std::string& AValue) { FxCondUso = AValue.empty() ? CCondicaoUsoCCe : AValue; }

int TInfEvento::cOrgao() const {
  if (FcOrgao != 0) return FcOrgao;
  // A key beginning "35" gives 35. substr(0, 2) accepts an empty key, and the conversion then
  // falls back to 0.
  return StrToIntDef(chNFe.substr(0, 2), 0);
}

std::string TInfEvento::DescEvento() const {
  const TDescricaoEvento* d = Descricao(tpEvento);
  return d == nullptr ? "" : d->DescEvento;
}

std::string TInfEvento::TipoEvento() const { return TpEventoToStr(tpEvento); }

std::string TInfEvento::DescricaoTipoEvento(TvuzTpEvento ATipo) {
  const TDescricaoEvento* d = Descricao(ATipo);
  if (d == nullptr) return "Não Definido";
  // teCancelamento gives its own title, "CANCELAMENTO DE NF-e"; teCTeAutorizado has none and gives
  // the message text, "CT-e Autorizado".
  return *d->Impressa != '\0' ? d->Impressa : d->DescEvento;
}

// A field added to the class must be added here by hand. The target's own chNFePend stays as it
// was.
void TRetInfEvento::Assign(const TRetInfEvento& Source) {
  Id = Source.Id;
  NomeArquivo = Source.NomeArquivo;
  tpAmb = Source.tpAmb;
  verAplic = Source.verAplic;
  cOrgao = Source.cOrgao;
  cStat = Source.cStat;
  xMotivo = Source.xMotivo;
  chNFe = Source.chNFe;
  tpEvento = Source.tpEvento;
  xEvento = Source.xEvento;
  nSeqEvento = Source.nSeqEvento;
  CNPJDest = Source.CNPJDest;
  emailDest = Source.emailDest;
  cOrgaoAutor = Source.cOrgaoAutor;
  dhRegEvento = Source.dhRegEvento;
  // Goes with dhRegEvento, which is kept apart from its offset; copying one alone would change the
  // moment described.
  dhRegEventoUTC = Source.dhRegEventoUTC;
  nProt = Source.nProt;
  XML = Source.XML;
}
