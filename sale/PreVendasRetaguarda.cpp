#include "sale/PreVendasRetaguarda.h"

#include <cmath>

#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "sale/venda.h"

namespace {

std::string Texto(const TQuery& q, const char* campo) {
  const TField& f = q.FieldByName(campo);
  return f.IsNull() ? std::string() : f.AsString();
}

double Numero(const TQuery& q, const char* campo) {
  const TField& f = q.FieldByName(campo);
  return f.IsNull() ? 0 : f.AsFloat();
}

// A back-office code: "0" on the left up to 6 digits.
std::string Codigo6(const std::string& codigo) { return Zerar(Trim(codigo), 6); }

}  // namespace

std::vector<TPreVenda> PreVendasAbertas(TConnection& servidor) {
  TQuery q(&servidor,
           "select c000074.*, c000007.Nome Cliente, c000008.Nome Vendedor"
           " from c000074"
           " left join c000007 on c000074.codcliente = c000007.codigo"
           " left join c000008 on c000074.codvendedor = c000008.codigo"
           " where c000074.situacao = 1 and " + std::string(kCondicaoPreVenda) +
           " order by c000074.codigo");
  std::vector<TPreVenda> lista;
  for (q.Open(); !q.Eof(); q.Next()) {
    TPreVenda p;
    p.Codigo = Texto(q, "codigo");
    p.Data = q.FieldByName("data").IsNull() ? 0 : q.FieldByName("data").AsDateTime();
    p.Cliente = Texto(q, "Cliente");
    p.Vendedor = Texto(q, "Vendedor");
    p.Total = q.FieldByName("total").AsCurrency();
    p.CodCliente = Texto(q, "codcliente");
    p.CodVendedor = Texto(q, "codvendedor");
    p.Desconto = q.FieldByName("desconto").AsCurrency();
    p.Acrescimo = q.FieldByName("acrescimo").AsCurrency();
    lista.push_back(p);
  }
  return lista;
}

std::vector<TItemRetaguarda> ItensPreVenda(TConnection& servidor, const std::string& codigo,
                                           std::optional<TDateTime> data) {
  TQuery q(&servidor,
           "select orc.*, prod.produto, prod.codbarra, prod.cst, prod.comissao, prod.aliquota"
           " from c000075 orc, c000025 prod where orc.codproduto = prod.codigo and orc.numeronota = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  if (data) {
    q.AddSQL(" and orc.data = :vdat");
    q.ParamByName("vdat").SetDateTime(std::floor(*data));
  }
  q.AddSQL(" order by orc.codigo");
  std::vector<TItemRetaguarda> itens;
  for (q.Open(); !q.Eof(); q.Next()) {
    TItemRetaguarda i;
    i.Codigo = static_cast<int>(StrToIntDef(Texto(q, "codproduto"), 0));
    i.Nome = Texto(q, "produto");
    i.Unidade = Texto(q, "unidade");
    i.CST = Texto(q, "cst");
    i.Barra = Texto(q, "codbarra");
    i.Aliquota = Numero(q, "aliquota");
    i.Qtde = Numero(q, "qtde");
    i.Preco = q.FieldByName("unitario").AsCurrency();
    i.Total = q.FieldByName("total").AsCurrency();
    i.Desconto = q.FieldByName("desconto").AsCurrency();
    i.Acrescimo = q.FieldByName("acrescimo").AsCurrency();
    itens.push_back(i);
  }
  return itens;
}

bool PreVendaEmAberto(TConnection& servidor, const std::string& codigo) {
  TQuery q(&servidor,
           std::string("select count(*) from c000074 where codigo = :codigo and situacao = 1 and ") + kCondicaoPreVenda);
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

bool TomaPreVenda(TConnection& servidor, TOrigemVenda& preVenda) {
  return TomaDocumento(servidor, preVenda, MarcaDaConciliacao());
}

void DevolvePreVenda(TConnection& servidor, const TOrigemVenda& preVenda) {
  if (!DevolveDocumento(servidor, preVenda, MarcaDaConciliacao()))
    RegistraNoLog("Conciliação: pré-venda " + preVenda.Codigo + " já não estava com a conciliação; nada foi devolvido.");
}

TOrigemVenda OrigemPreVenda(const TPreVenda& p) {
  TOrigemVenda origem{toPreVenda, p.Codigo};
  origem.Cliente = StrToIntDef(p.CodCliente, 0);
  return origem;
}

Currency TotalItemConciliado(const Currency& unitario, double qtde, const Currency& desconto) {
  return Currency(RoundABNT(unitario.ToDouble() * qtde, 2)) - desconto;
}

std::string GravaPreVendaConciliada(TConnection& servidor, const std::string& codCliente,
                                    const std::vector<TItemConciliado>& itens) {
  Currency total;
  for (const TItemConciliado& i : itens) total += i.Total;
  const std::string cliente = Codigo6(codCliente);
  servidor.StartTransaction();
  try {
    const std::string codigo = codifica("000048", 6);
    if (codigo.empty()) throw Exception("Código de sequência da pré-venda não encontrado na tabela de códigos");
    TQuery q(&servidor,
             "insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, meio_crediario,"
             " desconto, acrescimo, retirado, obs, cupom_fiscal, tipo, situacao) values (:codigo, :data, :codcliente,"
             " :codvendedor, '000099', :total, :subtotal, :meio_crediario, 0, 0, '', '', 0, 0, 1)");
    q.ParamByName("codigo").SetString(codigo);
    q.ParamByName("data").SetDateTime(std::floor(dData_Sistema));
    q.ParamByName("codcliente").SetString(cliente);
    q.ParamByName("codvendedor").SetString(itens.empty() ? std::string() : itens.front().CodVendedor);
    q.ParamByName("total").SetCurrency(total);
    q.ParamByName("subtotal").SetCurrency(total);
    q.ParamByName("meio_crediario").SetCurrency(total);
    q.ExecSQL();
    for (const TItemConciliado& i : itens) {
      const std::string item = codifica("000032", 6);
      if (item.empty()) throw Exception("Código de sequência dos itens não encontrado na tabela de códigos");
      TQuery qi(&servidor,
                "insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto,"
                " acrescimo, unidade, codcliente, codvendedor, movimento, data) values (:codigo, :codnota,"
                " :numeronota, :codproduto, :qtde, :unitario, :total, :desconto, 0, :unidade, :codcliente,"
                " :codvendedor, 2, :data)");
      qi.ParamByName("codigo").SetString(item);
      qi.ParamByName("codnota").SetString(codigo);
      qi.ParamByName("numeronota").SetString(codigo);
      qi.ParamByName("codproduto").SetString(Codigo6(i.CodProduto));
      qi.ParamByName("qtde").SetFloat(i.Qtde);
      qi.ParamByName("unitario").SetCurrency(i.Unitario);
      qi.ParamByName("total").SetCurrency(i.Total);
      qi.ParamByName("desconto").SetCurrency(i.Desconto);
      qi.ParamByName("unidade").SetString(i.Unidade);
      qi.ParamByName("codcliente").SetString(cliente);
      qi.ParamByName("codvendedor").SetString(Codigo6(i.CodVendedor));
      qi.ParamByName("data").SetDateTime(std::floor(dData_Sistema));
      qi.ExecSQL();
    }
    servidor.Commit();
    return codigo;
  } catch (...) {
    if (servidor.InTransaction()) servidor.Rollback();
    throw;
  }
}
