#include "app/OrdemServico.h"

#include "app/Estado.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"

namespace {

Currency Dinheiro(const TQuery& q, const char* campo) {
  const TField& f = q.FieldByName(campo);
  return f.IsNull() ? Currency() : Currency(f.AsFloat());
}

}  // namespace

TItemOrdemServico LinhaServicos(Currency soma) {
  TItemOrdemServico s;
  s.Codigo = 999999;
  s.Nome = "PRESTAC.DE SERVICO MUNICIPAL";
  s.Unidade = "UN";
  s.CST = "041";
  s.Barra = "9999999999999";
  s.Qtde = soma.ToDouble();
  s.Preco = 1;
  s.Total = soma;
  return s;
}

std::vector<TItemOrdemServico> ProdutosOrdemServico(TConnection& servidor, const std::string& codigo) {
  std::vector<TItemOrdemServico> itens;
  // The columns of the order's line; only the name comes from the product.
  TQuery q(&servidor,
      "select c000032.codproduto, c000032.unidade, c000032.cst, c000032.aliquota, c000032.codbarra,"
      " c000032.qtde, c000032.unitario, c000032.total, c000032.desconto, c000032.acrescimo, c000025.produto"
      " from c000032, c000025 where c000032.codproduto = c000025.codigo and c000032.codnota = :codigo"
      " order by c000032.codigo");
  q.ParamByName("codigo").SetString(codigo);
  for (q.Open(); !q.Eof(); q.Next()) {
    TItemOrdemServico p;
    p.Codigo = static_cast<int>(StrToIntDef(q.FieldByName("codproduto").AsString(), 0));
    p.Nome = q.FieldByName("produto").AsString();
    p.Unidade = q.FieldByName("unidade").AsString();
    p.CST = q.FieldByName("cst").AsString();
    p.Barra = q.FieldByName("codbarra").AsString();
    p.Aliquota = q.FieldByName("aliquota").IsNull() ? 0 : q.FieldByName("aliquota").AsFloat();
    p.Qtde = q.FieldByName("qtde").IsNull() ? 0 : q.FieldByName("qtde").AsFloat();
    p.Preco = Dinheiro(q, "unitario");
    p.Total = Dinheiro(q, "total");
    p.Desconto = Dinheiro(q, "desconto");
    p.Acrescimo = Dinheiro(q, "acrescimo");
    itens.push_back(p);
  }
  return itens;
}

std::vector<TItemOrdemServico> ItensOrdemServico(TConnection& servidor, const std::string& codigo) {
  std::vector<TItemOrdemServico> itens;
  TQuery q(&servidor, "select sum(valor) total from c000053 where codos = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  const Currency servicos = Dinheiro(q, "total");
  if (servicos > Currency()) itens.push_back(LinhaServicos(servicos));
  for (const TItemOrdemServico& p : ProdutosOrdemServico(servidor, codigo)) itens.push_back(p);
  return itens;
}

void PreencheItemVenda(const TItemOrdemServico& item) {
  sProd_nome = item.Nome;
  sProd_unidade = item.Unidade;
  sProd_CST = item.CST;
  rProd_aliquota = item.Aliquota;
  iProd_codigo = item.Codigo;
  sProd_barra = item.Barra;
  rProd_qtde = item.Qtde;
  rProd_preco = item.Preco.ToDouble();
  rProd_total = item.Total.ToDouble();
  rProd_desconto = item.Desconto.ToDouble();
  rProd_acrescimo = item.Acrescimo.ToDouble();
  sProd_Tamanho.clear();
  sProd_Cor.clear();
}
