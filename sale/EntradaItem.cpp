/*
 * Adds items to the open sale and cancels them, keeping paper, recovery table and memory in step.
 * Both operations follow one order: the printer answers first, then the recovery row is written,
 * and only then do the sale's lines and totals change. A refusal by the printer therefore leaves
 * table and sale as they were. Totals are rounded to the till's decimal places at each change.
 */
#include "sale/EntradaItem.h"

#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "sale/UFuncoes.h"
#include "sale/LinhasDoCupom.h"
#include "sale/RegistrosVenda.h"
#include "sale/TotaisVenda.h"

// Refusals, printer exceptions included, come back in Recusa. An exception from GravaItemTemp is
// not caught here, and leaves before the sale in memory has changed.
TItemAdicionado AdicionaItem(const TCaixaDaVenda& caixa, TVendaAberta& venda, const std::string& cupom,
                             const TProduto& produto, const TEntradaItem& entrada) {
  TItemAdicionado r;
  const int codigo = produto.CodigoNumero();
  if (entrada.Qtde <= 0 || entrada.Preco <= 0 || entrada.Total <= 0) {
    r.Recusa = "TOTAL NÃO PODE SER ZERADO OU NEGATIVO!";
    return r;
  }
  // The line at the product's price, and what the customer pays for it
  // below or above that as the discount or surcharge of the whole line: the
  // documents list the one and take off or add the other.
  const TAjustesVenda& ajustes = caixa.Ajustes();
  const int casas = ajustes.CasasDecimais;
  const Currency bruto = ValorBrutoItem(entrada.Preco, entrada.Qtde, casas);
  // At most one of discount and surcharge is above zero. Two units at 10.00 make 20.00 gross: a
  // total of 18.50 gives a difference of -1.50, a discount of 1.50; a total of 21.00 gives a
  // surcharge of 1.00.
  const Currency diferenca = Arredonda(entrada.Total - bruto, casas);
  const Currency desconto = diferenca < 0 ? -diferenca : Currency(), acrescimo = diferenca > 0 ? diferenca : Currency();
  try {
    // The unit is cut to two characters in UTF-32, since cutting the UTF-8 bytes could split an
    // accented letter.
    r.Recusa = Imp_Vende_item(caixa, ajustes.Impressora, Zerar(IntToStr(codigo), 6), produto.Nome,
                              Utf32ToUtf8(Utf8ToUtf32(produto.Unidade).substr(0, 2)),
                              Retorna_aliquota(produto.CST, produto.Aliquota, 0), entrada.Qtde, entrada.Preco, desconto,
                              acrescimo, "$", bruto);
  } catch (const std::exception& e) {
    r.Recusa = e.what();
  }
  // Adicionado() takes an empty Recusa for success, so "OK" is emptied and an empty answer gets a
  // text; otherwise a printer that answered nothing would count as having accepted the item.
  if (r.Recusa == "OK") r.Recusa.clear();
  else if (r.Recusa.empty()) r.Recusa = "A IMPRESSORA RECUSOU O ITEM!";
  if (!r.Adicionado()) return r;

  TItemVenda linha;
  linha.Texto =
      LinhaItem(IntToStr(venda.iItem), IntToStr(codigo), produto.Nome, produto.Unidade, entrada.Qtde, entrada.Preco,
                bruto, ajustes.ExibirEstoque ? &produto.Estoque : nullptr, casas, venda.CasasExibidas);
  linha.Tipo = tlItem;
  linha.Item = Zerar(IntToStr(venda.iItem), 3);
  linha.Codigo = codigo;
  linha.Produto = produto.Nome;
  linha.Qtde = entrada.Qtde;
  // Preco stays the product's price while Total is what the customer pays; Desconto or Acrescimo
  // accounts for the gap.
  linha.Preco = entrada.Preco;
  linha.PrecoCusto = produto.Custo;
  linha.Desconto = desconto;
  linha.Acrescimo = acrescimo;
  linha.Total = entrada.Total;
  linha.Aliquota = produto.Aliquota;
  linha.CST = produto.CST;
  linha.Unidade = produto.Unidade;
  linha.Tamanho = produto.Tamanho;
  linha.Cor = produto.Cor;
  linha.Grade = produto.Grade ? 1 : 0;
  linha.CodigoBarras = produto.Barra;
  linha.Grupo = produto.Grupo;
  linha.SubGrupo = produto.SubGrupo;
  linha.Abastecimento = IntToStr(entrada.Abastecimento);
  // The recovery row first: what is in the sale is always in the table.
  GravaItemTemp(caixa.Banco(), caixa.Ajustes().Serie, cupom, linha, "", casas);
  // Counted around the additions, so Linhas is 1 for a plain item and 2 when a discount or
  // surcharge line follows.
  const int antes = venda.Itens.Tamanho();
  r.Linha = venda.Itens.Adiciona(linha);
  const int exibidas = venda.CasasExibidas;
  if (desconto > 0) venda.Itens.Adiciona(LinhaDeTexto(LinhaDescontoRegistro(desconto, casas, exibidas), tlDesconto));
  if (acrescimo > 0)
    venda.Itens.Adiciona(LinhaDeTexto(LinhaAcrescimoRegistro(acrescimo, casas, exibidas), tlAcrescimo));
  r.Linhas = venda.Itens.Tamanho() - antes;

  // The sum takes the line's net total, 18.50 in the example above, so the item's discount is
  // already off it.
  venda.rTotal_Venda = Arredonda(venda.rTotal_Venda + entrada.Total, casas);
  AtualizarTotaisDesc_Acres(venda, casas);
  venda.iTotal_Itens += 1;
  // The next item's number, which CancelaItem does not lower although it lowers iTotal_Itens: a
  // cancelled item's number is not given out again.
  venda.iItem += 1;
  return r;
}

// Item number, text, type, discount, surcharge, barcode, groups, grade and fuel dispensing are
// left at their defaults, so the caller sets those its line needs.
TItemVenda CopiaItem(const TItemVenda& de) {
  TItemVenda l;
  l.Codigo = de.Codigo;
  l.Produto = de.Produto;
  l.Qtde = de.Qtde;
  l.Preco = de.Preco;
  l.PrecoCusto = de.PrecoCusto;
  l.Total = de.Total;
  l.Aliquota = de.Aliquota;
  l.CST = de.CST;
  l.Unidade = de.Unidade;
  l.Tamanho = de.Tamanho;
  l.Cor = de.Cor;
  return l;
}

// `linha` must be the index of an item's line that is still active: this is not checked here, and
// each call takes the item's total and count off the sale.
std::string CancelaItem(const TCaixaDaVenda& caixa, TVendaAberta& venda, const std::string& cupom, int linha) {
  // A copy, because the list grows and this line is altered before item.Total is read for the
  // sale's total.
  const TItemVenda item = venda.Itens[linha];
  const TAjustesVenda& ajustes = caixa.Ajustes();
  const int casas = ajustes.CasasDecimais;
  std::string resposta;
  try {
    resposta = Imp_Cancela_Item(caixa, ajustes.Impressora, item.Item);
  } catch (const std::exception& e) {
    resposta = e.what();
  }
  // An empty return means cancelled, so an empty answer from the printer is replaced by a message.
  if (resposta != "OK") return resposta.empty() ? "A IMPRESSORA RECUSOU O CANCELAMENTO!" : resposta;
  // The cancellation line, written to the recovery table before the sale
  // changes.
  TItemVenda cancelamento = CopiaItem(item);
  cancelamento.Texto = LinhaCancelamento(item.Item, item.Qtde, item.Preco, item.Total, casas, venda.CasasExibidas);
  cancelamento.Tipo = tlCancelado;
  cancelamento.Item = item.Item;
  cancelamento.Cancelado = 1;
  cancelamento.Abastecimento = "0";
  // The "C" sets this row apart from the item's own, for which AdicionaItem passes an empty text.
  GravaItemTemp(caixa.Banco(), caixa.Ajustes().Serie, cupom, cancelamento, "C", casas);
  venda.Itens.Adiciona(cancelamento);
  // The original line is marked in place, not removed, so the indexes of the other lines hold.
  venda.Itens.Altera(linha, [](TItemVenda& l) {
    l.Cancelado = 1;
    l.Tipo = tlCancelado;
    l.Abastecimento = "0";
  });
  venda.iTotal_Itens -= 1;
  // Takes off the same net amount AdicionaItem put in: 18.50 for the discounted item, not its
  // gross 20.00.
  venda.rTotal_Venda = Arredonda(venda.rTotal_Venda - item.Total, casas);
  AtualizarTotaisDesc_Acres(venda, casas);
  // The promotions follow the items that are left.
  AtualizarDescontoTotal(caixa, venda);
  return "";
}
