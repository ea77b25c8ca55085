/*
 * Builds Integrador command documents by appending groups and fields to one shared TGerador.
 * TMetodo opens and closes the outer frame, and TConstrutor and TParametro write the pieces inside
 * it. TVFPeW::GerarXml fixes the order of these pieces and calls the request's GerarParametros for
 * the part that differs. The pieces only hold a reference to the generator, so it must outlive
 * them, and each opened group needs its closing call.
 */
#include "sat/vuzVFPeW.h"

#include "fiscal/base/VexoUtil.h"

namespace {

// Switches travel as text parameters, so they are spelled out here in lower case.
std::string Booleano(bool AValue) { return AValue ? "true" : "false"; }

}  // namespace

// ============================================================ envelope pieces

void TMetodo::GerarMetodo(int Valor, const std::string& Componente, const std::string& Metodo) {
  // Leaves Integrador, Componente and Metodo open, and Parametros too if the flag is set;
  // FinalizarMetodo must follow on the same generator to close them.
  FGerador.wGrupo("Integrador");
  FGerador.wGrupo("Identificador");
  FGerador.wCampo(tcStr, "", "Valor", 1, 99, 1, IntToStr(Valor), "Valor do Identificador");
  FGerador.wGrupo("/Identificador");
  // The name goes inside attribute quotes, so it passes through ParseText first. The closing call
  // gives the bare group name without the attribute.
  FGerador.wGrupo("Componente Nome=\"" + ParseText(Componente, false) + "\"");
  FGerador.wGrupo("Metodo Nome=\"" + ParseText(Metodo, false) + "\"");
  if (AdicionarParametros) FGerador.wGrupo("Parametros");
}

void TMetodo::FinalizarMetodo() {
  // Reads the flag afresh, so it must say whether a Parametros group is open now, not whether
  // GerarMetodo opened one.
  if (AdicionarParametros) FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Metodo");
  FGerador.wGrupo("/Componente");
  FGerador.wGrupo("/Integrador");
}

void TParametro::GerarParametro(const std::string& Nome, const TvuzValor& Valor, bool ParseTextoXML,
                                TvuzTipoCampo Tipo) {
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(tcStr, "", "Nome", 1, 99, 1, Nome, "Nome do Parâmetro");
  // Tipo decides how the value is formatted, while the name is written as plain text in each case.
  FGerador.wCampo(Tipo, "", "Valor", 1, 99, 1, Valor, "Valor do Parâmetro", ParseTextoXML);
  FGerador.wGrupo("/Parametro");
}

void TConstrutor::GerarConstructor(const std::string& Nome, const std::string& Valor) {
  // Writes a complete group with its own inner Parametros, separate from the one that holds the
  // method's parameters.
  FGerador.wGrupo("Construtor");
  FGerador.wGrupo("Parametros");
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(tcStr, "", "Nome", 1, 99, 1, Nome, "Nome do Construtor");
  FGerador.wCampo(tcStr, "", "Valor", 1, 99, 1, Valor, "Valor do Construtor");
  FGerador.wGrupo("/Parametro");
  FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Construtor");
}

// ============================================================ the requests

bool TVFPeW::GerarXml() {
  // The text and the alerts of an earlier run are dropped, so the result below speaks for this run
  // alone.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ArquivoFormatoTXT.clear();
  Gerador.ListaDeAlertas.Clear();
  TMetodo metodo(Gerador);
  // The constructor has to stand between Metodo and Parametros, so the frame is opened without
  // Parametros and that group is opened by hand after the constructor.
  metodo.AdicionarParametros = false;
  metodo.GerarMetodo(Identificador(), "VFP-e", FMetodo);
  TConstrutor(Gerador).GerarConstructor("chaveAcessoValidador", ChaveAcessoValidador());
  Gerador.wGrupo("Parametros");
  TParametro parametro(Gerador);
  GerarParametros(parametro);
  // Turned on only now, so that FinalizarMetodo also closes the Parametros group opened by hand
  // above.
  metodo.AdicionarParametros = true;
  metodo.FinalizarMetodo();
  return Gerador.ListaDeAlertas.Count() == 0;
}

void TEnviarPagamentoW::GerarParametros(TParametro& Parametro) {
  const TEnviarPagamento& p = EnviarPagamento;
  // These names are what TEnviarPagamentoR looks for when it reads a command back, so a rename
  // here must be matched there.
  Parametro.GerarParametro("ChaveRequisicao", p.ChaveRequisicao);
  Parametro.GerarParametro("Estabelecimento", p.Estabelecimento);
  Parametro.GerarParametro("SerialPos", p.SerialPOS);
  Parametro.GerarParametro("Cnpj", p.CNPJ);
  Parametro.GerarParametro("IcmsBase", p.IcmsBase, true, tcDe2);
  // The validator of the fixed key reads the total as "10,5".
  if (p.ChaveAcessoValidador == CChaveAcessoValidadorFixa)
    Parametro.GerarParametro("ValorTotalVenda", FloatToString(p.ValorTotalVenda, ','));
  else
    Parametro.GerarParametro("ValorTotalVenda", p.ValorTotalVenda, true, tcDe2);
  // The parameters from here on are not read back by TEnviarPagamentoR.
  Parametro.GerarParametro("HabilitarMultiplosPagamentos", Booleano(p.HabilitarMultiplosPagamentos));
  Parametro.GerarParametro("HabilitarControleAntiFraude", Booleano(p.HabilitarControleAntiFraude));
  Parametro.GerarParametro("CodigoMoeda", p.CodigoMoeda);
  Parametro.GerarParametro("EmitirCupomNFCE", Booleano(p.EmitirCupomNFCE));
  Parametro.GerarParametro("OrigemPagamento", p.OrigemPagamento);
}

void TStatusPagamentoW::GerarParametros(TParametro& Parametro) {
  const TStatusPagamento& p = StatusPagamento;
  Parametro.GerarParametro("CodigoAutorizacao", p.CodigoAutorizacao);
  Parametro.GerarParametro("Bin", p.Bin);
  Parametro.GerarParametro("DonoCartao", p.DonoCartao);
  Parametro.GerarParametro("DataExpiracao", p.DataExpiracao);
  Parametro.GerarParametro("InstituicaoFinanceira", p.InstituicaoFinanceira);
  // Counts and queue numbers go as tcInt and the amount as tcDe2; parameters without a type fall
  // back to tcStr.
  Parametro.GerarParametro("Parcelas", p.Parcelas, true, tcInt);
  Parametro.GerarParametro("CodigoPagamento", p.CodigoPagamento);
  Parametro.GerarParametro("ValorPagamento", p.ValorPagamento, true, tcDe2);
  Parametro.GerarParametro("idFila", p.IDFila, true, tcInt);
  Parametro.GerarParametro("Tipo", p.Tipo);
  Parametro.GerarParametro("UltimosQuatroDigitos", p.UltimosQuatroDigitos, true, tcInt);
}

void TVerificarStatusValidadorW::GerarParametros(TParametro& Parametro) {
  Parametro.GerarParametro("idFila", VerificarStatusValidador.IDFila, true, tcInt);
  // The parameter name is spelled differently from one request to another: cnpj here, Cnpj in the
  // payment and CNPJ in the fiscal answer.
  Parametro.GerarParametro("cnpj", VerificarStatusValidador.CNPJ);
}

void TRespostaFiscalW::GerarParametros(TParametro& Parametro) {
  const TRespostaFiscal& p = RespostaFiscal;
  Parametro.GerarParametro("idFila", p.IDFila, true, tcInt);
  Parametro.GerarParametro("ChaveAcesso", p.ChaveAcesso);
  Parametro.GerarParametro("Nsu", p.Nsu);
  Parametro.GerarParametro("NumerodeAprovacao", p.NumerodeAprovacao);
  Parametro.GerarParametro("Bandeira", p.Bandeira);
  Parametro.GerarParametro("Adquirente", p.Adquirente);
  Parametro.GerarParametro("CNPJ", p.CNPJ);
  Parametro.GerarParametro("ImpressaoFiscal", p.ImpressaoFiscal);
  Parametro.GerarParametro("NumeroDocumento", p.NumeroDocumento);
}
