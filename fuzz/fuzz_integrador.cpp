// The Integrador's answer files and the payment validator's documents over
// any text: a payment request read, written and read again gives the same
// text; each answer keeps the file it read whole, and reading it into an
// object that held an earlier answer gives what a fresh object gives (no
// value of the earlier answer passes for one of this answer).
#include <exception>
#include <string>

#include "fuzz/Propriedade.h"
#include "sat/VexoIntegrador.h"
#include "sat/vuzVFPe.h"

namespace {

// An earlier answer with every field of every kind filled.
const std::string CAnterior =
    "<Integrador><Identificador><Valor>77</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo>"
    "<Valor>anterior</Valor></IntegradorResposta><Resposta><retorno>R0</retorno><IdPagamento>9</IdPagamento>"
    "<Mensagem>M0</Mensagem><StatusPagamento>S0</StatusPagamento><CodigoAutorizacao>C0</CodigoAutorizacao>"
    "<Bin>B0</Bin><DonoCartao>D0</DonoCartao><DataExpiracao>E0</DataExpiracao><InstituicaoFinanceira>I0"
    "</InstituicaoFinanceira><Parcelas>3</Parcelas><UltimosQuatroDigitos>1234</UltimosQuatroDigitos>"
    "<CodigoPagamento>P0</CodigoPagamento><ValorPagamento>1.5</ValorPagamento><IDFila>4</IDFila><Tipo>T0</Tipo>"
    "<IdRespostaFiscal>F0</IdRespostaFiscal></Resposta></Integrador>";

std::string Resumo(const TIntegradorResposta& r) {
  return std::to_string(r.Identificador) + "|" + r.Codigo + "|" + r.Valor;
}
std::string Resumo(const TRespostaPagamento& r) {
  return Resumo(r.IntegradorResposta) + "|" + std::to_string(r.IDPagamento) + "|" + r.Mensagem + "|" +
         r.StatusPagamento + "|" + r.Retorno + "|" + r.XML;
}
std::string Resumo(const TRespostaStatusPagamento& r) {
  return Resumo(r.IntegradorResposta) + "|" + r.Retorno + "|" + r.XML;
}
std::string Resumo(const TRespostaVerificarStatusValidador& r) {
  return Resumo(r.IntegradorResposta) + "|" + r.CodigoAutorizacao + "|" + r.Bin + "|" + r.DonoCartao + "|" +
         r.DataExpiracao + "|" + r.InstituicaoFinanceira + "|" + std::to_string(r.Parcelas) + "|" +
         std::to_string(r.UltimosQuatroDigitos) + "|" + r.CodigoPagamento + "|" + std::to_string(r.ValorPagamento) +
         "|" + std::to_string(r.IDFila) + "|" + r.Tipo + "|" + r.Retorno + "|" + r.XML;
}
std::string Resumo(const TRetornoRespostaFiscal& r) {
  return Resumo(r.IntegradorResposta) + "|" + r.IdRespostaFiscal + "|" + r.XML;
}

// Read into a fresh object and into one that read the earlier answer; false
// when the reading raised (a malformed number, as it should).
template <class TResposta>
bool ConfereResposta(const std::string& Texto) {
  TResposta nova, usada;
  try {
    nova.SetAsXMLString(Texto);
  } catch (const std::exception&) {
    return false;
  }
  fuzz::Exigir(nova.XML == Texto, "a resposta guarda o arquivo inteiro", Texto, nova.XML);
  usada.SetAsXMLString(CAnterior);
  usada.SetAsXMLString(Texto);
  fuzz::Exigir(Resumo(usada) == Resumo(nova), "nada da resposta anterior passa para esta", Resumo(nova),
               Resumo(usada));
  return true;
}

void ConferePedido(const std::string& Texto) {
  TEnviarPagamento pedido;
  try {
    pedido.SetAsXMLString(Texto);
  } catch (const std::exception&) {
    return;
  }
  const std::string primeira = pedido.AsXMLString();
  TEnviarPagamento lido;
  lido.SetAsXMLString(primeira);
  fuzz::Exigir(lido.AsXMLString() == primeira, "escrever, ler e escrever dá o mesmo texto", primeira,
               lido.AsXMLString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  const std::string texto = fuzz::Texto(Dados, Tamanho);
  ConferePedido(texto);
  ConfereResposta<TRespostaPagamento>(texto);
  ConfereResposta<TRespostaStatusPagamento>(texto);
  ConfereResposta<TRespostaVerificarStatusValidador>(texto);
  ConfereResposta<TRetornoRespostaFiscal>(texto);
  return 0;
}
