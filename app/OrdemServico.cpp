/*
 * Turns a back-office service order into sale lines and keeps the DAV numbers and records of the
 * till. ItensOrdemServico puts the summed services first, then the products, each mapped by
 * ItemDaLinha. ReservaNumeroDAV draws counter values until `usado` accepts one; GravaDAV stores a
 * record under its number, and DAVNoCupom finds it by that number to add the sale's COO and CCF.
 * Orders are read through `servidor`, while the counter and the DAV table are reached through
 * `pdv`.
 */
#include "app/OrdemServico.h"

#include "app/ArquivoLog.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/PassoRemoto.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"

namespace {

// The next value of SEQUENCIA.OS: one statement advances it, so that two
// tills on one database never read the same value.
int64_t ProximoContadorOS(TConnection& pdv) {
  // The update and the select share one transaction: the row changed stays locked until the
  // commit, so the value read back is this till's own advance and not a later one.
  pdv.StartTransaction();
  try {
    TQuery q(&pdv, "update SEQUENCIA set OS = case when OS is null or OS < 1 then 2 else OS + 1 end");
    if (q.ExecSQL() == 0) throw EDatabaseError("A tabela SEQUENCIA não tem registro para numerar os DAV");
    q.SetSQL("select OS from SEQUENCIA");
    q.Open();
    // The column holds the next number to give, so the one taken is one less than what was just
    // stored: null or 0 becomes 2 and gives 1, 7 becomes 8 and gives 7.
    const int64_t valor = q.Fields(0).AsInteger() - 1;
    pdv.Commit();
    return valor;
  } catch (...) {
    if (pdv.InTransaction()) pdv.Rollback();
    throw;
  }
}

}  // namespace

TItemOrdemServico LinhaServicos(Currency soma) {
  TItemOrdemServico s;
  s.Codigo = 999999;
  s.Nome = "PRESTAC.DE SERVICO MUNICIPAL";
  s.Unidade = "UN";
  s.CST = "041";
  s.Barra = "9999999999999";
  // Services adding up to 150.75 become 150.75 units at 1.00, so quantity times price still equals
  // the total.
  s.Qtde = soma.ToDouble();
  s.Preco = 1;
  s.Total = soma;
  return s;
}

TItemOrdemServico ItemDaLinha(const TQuery& q) {
  TItemOrdemServico p;
  // The code is read as text; one that is not a number becomes 0.
  p.Codigo = static_cast<int>(StrToIntDef(q.FieldByName("codproduto").AsString(), 0));
  p.Nome = q.FieldByName("produto").AsString();
  p.Unidade = q.FieldByName("unidade").AsString();
  p.CST = q.FieldByName("cst").AsString();
  p.Barra = q.FieldByName("codbarra").AsString();
  p.Aliquota = q.FieldByName("aliquota").IsNull() ? 0 : q.FieldByName("aliquota").AsFloat();
  p.Qtde = q.FieldByName("qtde").IsNull() ? 0 : q.FieldByName("qtde").AsFloat();
  p.Preco = q.FieldByName("unitario").AsCurrency();
  p.Total = q.FieldByName("total").AsCurrency();
  p.Desconto = q.FieldByName("desconto").AsCurrency();
  p.Acrescimo = q.FieldByName("acrescimo").AsCurrency();
  return p;
}

// The inner join leaves out a line whose product code has no row in c000025.
std::vector<TItemOrdemServico> ProdutosOrdemServico(TConnection& servidor, const std::string& codigo) {
  std::vector<TItemOrdemServico> itens;
  // The columns of the order's line; only the name comes from the product.
  TQuery q(&servidor,
      "select c000032.codproduto, c000032.unidade, c000032.cst, c000032.aliquota, c000032.codbarra,"
      " c000032.qtde, c000032.unitario, c000032.total, c000032.desconto, c000032.acrescimo, c000025.produto"
      " from c000032, c000025 where c000032.codproduto = c000025.codigo and c000032.codnota = :codigo"
      " order by c000032.codigo");
  q.ParamByName("codigo").SetString(codigo);
  for (q.Open(); !q.Eof(); q.Next()) itens.push_back(ItemDaLinha(q));
  return itens;
}

std::vector<TItemOrdemServico> ItensOrdemServico(TConnection& servidor, const std::string& codigo) {
  std::vector<TItemOrdemServico> itens;
  TQuery q(&servidor, "select sum(valor) total from c000053 where codos = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  const Currency servicos = q.FieldByName("total").AsCurrency();
  if (servicos > Currency()) itens.push_back(LinhaServicos(servicos));
  for (const TItemOrdemServico& p : ProdutosOrdemServico(servidor, codigo)) itens.push_back(p);
  return itens;
}

// ============================================================ DAV numbers

std::string NumeroDAV(int64_t contador) { return "9000" + Zerar(IntToStr(contador), 6); }

// With the counter at 41 and 9000000041 already used, the second turn returns 9000000042. A number
// passed over is not given back, its advance being committed before `usado` is asked.
std::string ReservaNumeroDAV(const TTrabalhoDoPasso& passo, TConnection& pdv,
                             const std::function<bool(const std::string& numero)>& usado) {
  // Another till's counter may have given a run of numbers; a bound keeps a
  // broken back office from holding the till here.
  for (int tentativa = 0; tentativa < 1000; ++tentativa) {
    // The till's counter is the screen's (a list reading off it asks there).
    int64_t contador = 0;
    // NaTela returns only once the lambda has run, so `contador` is set when the next line reads
    // it; if the screen gave the step up, it raises instead.
    passo.NaTela([&] { contador = ProximoContadorOS(pdv); });
    const std::string numero = NumeroDAV(contador);
    if (!usado(numero)) return numero;
    LogPDV("DAV " + numero + " já pertence a outro documento na retaguarda: número pulado");
  }
  throw Exception("Não foi possível obter um número de DAV livre: os números do contador já estão em uso na retaguarda");
}

// Series and date come from the till's settings, not from the arguments. No transaction is opened
// here: grouping this insert with other writes is up to the caller.
void GravaDAV(TConnection& pdv, const std::string& codigo, const std::string& coo, const std::string& numero,
              const std::string& titulo, Currency valor) {
  TQuery q(&pdv,
           "insert into DAV (CODIGO, ECF, COO, NUMERO, DATA, TITULO, VALOR) values (:codigo, :ecf, :coo, :numero,"
           " :data, :titulo, :valor)");
  q.ParamByName("codigo").SetString(codigo);
  q.ParamByName("ecf").SetString(frmmodulo->Ajustes.Serie);
  q.ParamByName("coo").SetString(CabeNaColuna("DAV", "COO", coo));
  q.ParamByName("numero").SetString(numero);
  q.ParamByName("data").SetDateTime(frmmodulo->Ajustes.Data);
  q.ParamByName("titulo").SetString(titulo);
  q.ParamByName("valor").SetCurrency(valor);
  q.ExecSQL();
}

void DAVNoCupom(TConnection& pdv, const std::string& numero, const std::string& coo, const std::string& ccf) {
  TQuery q(&pdv, "update DAV set COO_CUPOM_FISCAL = :coo, CCF = :ccf where NUMERO = :numero");
  q.ParamByName("coo").SetString(coo);
  q.ParamByName("ccf").SetString(ccf);
  q.ParamByName("numero").SetString(numero);
  q.ExecSQL();
}
