#include "sat/vuzVFPeR.h"

#include "fiscal/base/VexoUtil.h"

namespace {

// The Valor of the command parameter named Nome (in a Parametro or a
// Construtor), as the command writers put it; empty when there is none.
std::string ValorDoParametro(TLeitor& Leitor, std::string_view Nome) {
  std::string valor;
  bool achado = false;
  Leitor.rExtraiCada(1, "Parametro", "", [&](int) {
    if (achado || !SameText(Leitor.rCampo(tcStr, "Nome").AsString(), Nome)) return;
    valor = Leitor.rCampo(tcStr, "Valor").AsString();
    achado = true;
  });
  return valor;
}

// Answers that may come as a bare text: without "retorno" nor "Integrador"
// in it the whole text is the answer; otherwise the retorno field, and the
// identification of the answer.
std::string LerRetorno(TLeitor& Leitor, TIntegradorResposta& IntegradorResposta) {
  const std::string texto = LowerCase(Leitor.Arquivo);
  if (texto.find("retorno") == std::string::npos && texto.find("integrador") == std::string::npos)
    return Leitor.Arquivo;
  Leitor.Grupo = Leitor.Arquivo;
  std::string retorno = Leitor.rCampo(tcStr, "retorno").AsString();
  IntegradorResposta.LerResposta(Leitor.Arquivo);
  return retorno;
}

}  // namespace

bool TEnviarPagamentoR::LerXml() {
  EnviarPagamento.Clear();
  // A field is read from its own element, else from the command parameter
  // of that name, so that a command written here reads back.
  auto texto = [&](std::string_view Tag, std::string_view Parametro) {
    Leitor.Grupo = Leitor.Arquivo;
    std::string valor = Leitor.rCampo(tcStr, Tag).AsString();
    return valor.empty() ? ValorDoParametro(Leitor, Parametro) : valor;
  };
  auto decimal = [&](std::string_view Tag, std::string_view Parametro) {
    return StringToFloatDef(texto(Tag, Parametro), 0);
  };
  Leitor.Grupo = Leitor.Arquivo;
  std::string identificador = Trim(Leitor.rCampo(tcStr, "identificador").AsString());
  if (!StrIsNumber(identificador) && !Leitor.rExtrai(1, "Identificador").empty())
    identificador = Trim(Leitor.rCampo(tcStr, "Valor").AsString());
  EnviarPagamento.Identificador = StrToIntDef(identificador, 0);
  EnviarPagamento.ChaveAcessoValidador = texto("chaveAcessoValidador", "chaveAcessoValidador");
  EnviarPagamento.ChaveRequisicao = texto("chaveRequisicao", "ChaveRequisicao");
  EnviarPagamento.Estabelecimento = texto("Estabelecimento", "Estabelecimento");
  EnviarPagamento.CNPJ = texto("CNPJ", "Cnpj");
  EnviarPagamento.SerialPOS = texto("SerialPOS", "SerialPos");
  EnviarPagamento.IcmsBase = decimal("IcmsBase", "IcmsBase");
  EnviarPagamento.ValorTotalVenda = decimal("ValorTotalVenda", "ValorTotalVenda");
  return true;
}

bool TRespostaPagamentoR::LerXml() {
  TRespostaPagamento& r = RespostaPagamento;
  r.Clear();
  Leitor.Grupo = Leitor.Arquivo;
  r.IDPagamento = Leitor.rCampo(tcInt, "IDPagamento").AsInteger();
  r.Mensagem = Leitor.rCampo(tcStr, "Mensagem").AsString();
  r.StatusPagamento = Leitor.rCampo(tcStr, "StatusPagamento").AsString();
  r.Retorno = Leitor.rCampo(tcStr, "retorno").AsString();
  r.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

bool TRespostaStatusPagamentoR::LerXml() {
  RespostaStatusPagamento.Clear();
  RespostaStatusPagamento.Retorno = LerRetorno(Leitor, RespostaStatusPagamento.IntegradorResposta);
  return true;
}

bool TRespostaVerificarStatusValidadorR::LerXml() {
  TRespostaVerificarStatusValidador& r = Resposta;
  r.Clear();
  Leitor.Grupo = Leitor.Arquivo;
  auto texto = [&](std::string_view Tag) { return Leitor.rCampo(tcStr, Tag).AsString(); };
  auto inteiro = [&](std::string_view Tag) { return Leitor.rCampo(tcInt, Tag).AsInteger(); };
  r.CodigoAutorizacao = texto("CodigoAutorizacao");
  r.Bin = texto("Bin");
  r.DonoCartao = texto("DonoCartao");
  r.DataExpiracao = texto("DataExpiracao");
  r.InstituicaoFinanceira = texto("InstituicaoFinanceira");
  r.Parcelas = inteiro("Parcelas");
  r.UltimosQuatroDigitos = inteiro("UltimosQuatroDigitos");
  r.CodigoPagamento = texto("CodigoPagamento");
  r.ValorPagamento = Leitor.rCampo(tcDe2, "ValorPagamento").AsFloat();
  r.IDFila = inteiro("idFila");
  r.Tipo = texto("Tipo");
  r.Retorno = texto("retorno");
  r.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

bool TRetornoRespostaFiscalR::LerXml() {
  RetornoRespostaFiscal.Clear();
  RetornoRespostaFiscal.IdRespostaFiscal = LerRetorno(Leitor, RetornoRespostaFiscal.IntegradorResposta);
  return true;
}
