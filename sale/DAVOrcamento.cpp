// A quote's DAV, printed through the report engine where the till's
// reports go: no fiscal printer is addressed here, so the management
// report's lines go to the template Report/DAV.fr3, one line a row.
#include <utility>

#include "app/ArquivoLog.h"
#include "app/Aplicacao.h"
#include "app/DAV.h"
#include "app/Estado.h"
#include "app/ImpressaoRelatorio.h"
#include "app/LeituraRetaguarda.h"
#include "app/OrdemServico.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "report/Relatorio.h"
#include "sale/Orcamento.h"

namespace {

// The earlier numbers as the report lists them: the quote's current number
// before the earlier ones, once.
std::string Anteriores(const TOrcamento& o, const std::string& separador) {
  return o.Dav == o.DavAnterior ? o.DavAnterior : o.Dav + separador + o.DavAnterior;
}

void Acrescenta(std::vector<std::string>& linhas, const std::vector<std::string>& outras) {
  linhas.insert(linhas.end(), outras.begin(), outras.end());
}

// The quote's DAV at the till: the row its numbering wrote, or a new one for
// a number taken for a reprint.
void RegistraDAV(TConnection& pdv, const TOrcamento& o, const std::string& numero) {
  TQuery q(&pdv, "select count(*) from DAV where NUMERO = :numero");
  q.ParamByName("numero").SetString(numero);
  q.Open();
  if (q.Fields(0).AsInteger() == 0) GravaDAV(pdv, numero, "", numero, "ORÇAMENTO", o.Total);
}

}  // namespace

std::vector<std::string> LinhasDAVOrcamento(TConnection& servidor, const TOrcamento& o, const std::string& numero) {
  const std::string traco = TracoDAV();
  std::vector<std::string> linhas = AvisosEDestinatarioDAV(o.Cliente, o.CPF);
  Acrescenta(linhas, {traco, LinhaNumeroDAV(numero)});
  if (!o.DavAnterior.empty()) linhas.push_back(LinhaAnterioresDAV(Anteriores(o, ", ")));
  Acrescenta(linhas, {"Nº do Documento Fiscal: xxxxxx", traco, "Item Codigo        Descricao",
                      "                    Qtde Un.  Vl.Unit    Vl.Item", traco});
  int n = 0;
  for (const TItemOrdemServico& i : ItensOrcamento(servidor, o.Codigo))
    Acrescenta(linhas, LinhasProdutoDAV(++n, i.Codigo, i.Nome, i.Qtde, i.Unidade, i.Preco, i.Total, i.Desconto));
  Acrescenta(linhas, {traco, LinhaTotalDAV("Subtotal:", o.Subtotal), LinhaTotalDAV("Desconto:", o.Desconto),
                      LinhaTotalDAV("Acrescimo:", o.Acrescimo), LinhaTotalDAV("Total:", o.Total), traco});
  TQuery q(&servidor,
           "select data_vencimento, valor from c000076 where codvenda = :codigo order by data_vencimento");
  q.ParamByName("codigo").SetString(o.Codigo);
  q.Open();
  if (!q.IsEmpty())
    Acrescenta(linhas, {"                  Prestações                    ", traco,
                        "Vencimento      Valor - R$                      ", traco});
  for (; !q.Eof(); q.Next()) {
    const TField& vencimento = q.FieldByName("data_vencimento");
    const std::string data = vencimento.IsNull() ? "" : FormatDateTime("dd/mm/yyyy", vencimento.AsDateTime());
    const Currency valor = q.FieldByName("valor").AsCurrency();
    linhas.push_back(TextoDAV(data, 10, " ", taEsquerda) + " " + TextoDAV(ValorDAV(valor), 15, " ", taDireita));
  }
  return linhas;
}

TDAVImpresso ImprimeDAVOrcamento(TConnection& pdv, const TOrcamento& o) {
  // A quote printed before gets a new number; the one it had joins the
  // earlier ones.
  const bool novoNumero = !o.DavAnterior.empty() || o.Dav.empty();
  const auto [numero, texto] = LeNaRetaguarda([o, novoNumero, pdv = &pdv](TConnection& servidor,
                                                                           const TTrabalhoDoPasso& passo) {
    const std::string n = novoNumero ? ReservaNumeroDAVOrcamento(passo, *pdv, servidor) : o.Dav;
    return std::pair(n, LinhasDAVOrcamento(servidor, o, n));
  });
  TRelDataSet linhas("Linhas");
  linhas.DefinirCampos({{"Texto", TRelTipoCampo::Texto, 4 * LARGURA_DAV}});
  for (const std::string& l : texto) {
    linhas.Acrescentar();
    linhas.SetTexto("Texto", l);
  }
  TRelatorio relatorio;
  relatorio.CarregarModelo(Application::Folder() + "Report/DAV.fr3");
  relatorio.RegistrarDataSet(linhas);
  relatorio.SetVariavelTexto("titulo", "DOCUMENTO AUXILIAR DE VENDA - ORCAMENTO");
  relatorio.Preparar();
  TRelOpcoesImpressao opcoes;
  opcoes.NomeDocumento = "DAV " + numero;
  opcoes.Silencioso = true;  // told below, with the number
  const std::string arquivo = ImprimeRelatorio(relatorio.Documento(), opcoes, "DAV", numero);

  RegistraDAV(pdv, o, numero);
  LeNaRetaguarda([o, numero = numero](TConnection& servidor) {
    TQuery q(&servidor, "update c000074 set dav = :numero, dav_anterior = :anteriores where codigo = :codigo");
    q.ParamByName("numero").SetString(numero);
    q.ParamByName("anteriores").SetString(o.DavAnterior.empty() ? numero : Anteriores(o, ","));
    q.ParamByName("codigo").SetString(o.Codigo);
    q.ExecSQL();
  });
  LogPDV("DAV " + numero + " do orçamento " + o.Codigo + " impresso");
  return {numero, arquivo};
}
