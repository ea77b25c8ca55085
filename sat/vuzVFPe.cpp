/*
 * Joins the message objects to their writers and readers. A request becomes text through a writer
 * that lives only for the call, and an answer's text is stored in the object and then handed to a
 * reader, which clears the object and fills it. Because the text is stored before that clearing,
 * an answer's Clear must leave XML alone.
 */
#include "sat/vuzVFPe.h"

#include "sat/vuzVFPeR.h"
#include "sat/vuzVFPeW.h"

namespace {

// The command document of a request, unindented.
template <class TWriter, class TPedido>
std::string Documento(const TPedido& Pedido) {
  TWriter writer(Pedido);
  // Must be set before GerarXml, which formats the text as it writes it.
  writer.Opcoes().IdentarXML = false;
  writer.GerarXml();
  return writer.Gerador.ArquivoFormatoXML;
}

// Keeps the text in the object's XML and reads it.
template <class TReader, class TObjeto>
void Ler(TObjeto& Objeto, const std::string& Texto) {
  // Stored first, because LerXml calls the object's Clear on its way.
  Objeto.XML = Texto;
  TReader reader(Objeto);
  reader.Leitor.Arquivo = Texto;
  reader.LerXml();
}

}  // namespace

// ============================================================ requests

void TEnviarPagamento::Clear() {
  // TEnviarPagamentoR::LerXml calls this first and does not read the switches, currency or origin,
  // so those keep their earlier values through SetAsXMLString.
  Identificador = 0;
  ChaveAcessoValidador.clear();
  ChaveRequisicao.clear();
  Estabelecimento.clear();
  SerialPOS.clear();
  CNPJ.clear();
  IcmsBase = 0;
  ValorTotalVenda = 0;
}

std::string TEnviarPagamento::AsXMLString() const { return Documento<TEnviarPagamentoW>(*this); }

void TEnviarPagamento::SetAsXMLString(const std::string& AValue) {
  TEnviarPagamentoR reader(*this);
  reader.Leitor.Arquivo = AValue;
  reader.LerXml();
}

std::string TStatusPagamento::AsXMLString() const { return Documento<TStatusPagamentoW>(*this); }
std::string TVerificarStatusValidador::AsXMLString() const { return Documento<TVerificarStatusValidadorW>(*this); }
std::string TRespostaFiscal::AsXMLString() const { return Documento<TRespostaFiscalW>(*this); }

// ============================================================ answers

void TRespostaPagamento::Clear() {
  IntegradorResposta.Clear();
  IDPagamento = 0;
  Mensagem.clear();
  StatusPagamento.clear();
  Retorno.clear();
}

void TRespostaPagamento::SetAsXMLString(const std::string& AValue) { Ler<TRespostaPagamentoR>(*this, AValue); }

void TRespostaStatusPagamento::Clear() {
  IntegradorResposta.Clear();
  Retorno.clear();
}

void TRespostaStatusPagamento::SetAsXMLString(const std::string& AValue) {
  Ler<TRespostaStatusPagamentoR>(*this, AValue);
}

void TRespostaVerificarStatusValidador::Clear() {
  // The whole object is replaced by a new one, so XML is carried across by hand; without this, Ler
  // would lose the text it has just stored.
  const std::string xml = std::move(XML);
  *this = TRespostaVerificarStatusValidador();
  XML = xml;
}

void TRespostaVerificarStatusValidador::SetAsXMLString(const std::string& AValue) {
  Ler<TRespostaVerificarStatusValidadorR>(*this, AValue);
}

void TRetornoRespostaFiscal::Clear() {
  IntegradorResposta.Clear();
  IdRespostaFiscal.clear();
}

void TRetornoRespostaFiscal::SetAsXMLString(const std::string& AValue) { Ler<TRetornoRespostaFiscalR>(*this, AValue); }
