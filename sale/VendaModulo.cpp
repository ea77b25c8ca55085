/*
 * Turns the order module's XML file into a TPedidoModulo, without touching the sale or the
 * database. The root's children are read by position: the header, the payments, then one element
 * per item. The header comes first because its delivery flag changes the text of each item. An
 * order that breaks a checked rule raises an exception, so the caller gets no partial order.
 */
#include "sale/VendaModulo.h"

#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "sale/ArquivosModulo.h"

using namespace ArquivosModulo;

namespace {

TItemPedidoModulo LeItem(const xmlNode* item, bool delivery) {
  TItemPedidoModulo r;
  const xmlNode* batido = FilhoObrigatorio(item, "batido");
  r.Tamanho = Trim(TextoDe(item, "tamanho"));
  // The size is part of the product code: code "12" with size "M" gives "12M".
  r.Codigo = Trim(TextoDe(batido, "codigo")) + r.Tamanho;
  r.Classe = TextoDe(batido, "tipo");
  r.Frutas = Lista(FilhoObrigatorio(item, "Frutas"), "nome");
  for (const xmlNode* extra : Elementos(FilhoObrigatorio(item, "extras"))) {
    r.Extras += TextoDe(extra, "descricao") + ", ";
    const std::string codigo = Trim(TextoDe(extra, "codigo"));
    // A fourth character "B": told to the kitchen, not sold.
    const std::u32string c = Utf8ToUtf32(codigo);
    if (c.size() < 4 || c[3] != U'B') r.ExtrasVendidos.push_back(codigo);
  }
  if (delivery) r.Extras = "É Delivery, " + r.Extras;
  return r;
}

}  // namespace

TPedidoModulo LePedidoModulo(const std::string& arquivo, const std::string& nomeModulo) {
  // Keeps the tree alive: the node pointers below point into it.
  const TDocumentoXml doc = LeArquivoXml(arquivo);
  const std::vector<const xmlNode*> partes = Elementos(Raiz(doc.get(), nomeModulo));
  if (partes.size() < 2) throw Exception("Pedido sem cabeçalho ou sem pagamentos");
  const std::vector<const xmlNode*> cabecalho = Elementos(partes[0]);
  if (cabecalho.size() < 9)
    throw Exception("Cabeçalho do pedido com " + IntToStr(static_cast<int>(cabecalho.size())) + " campos; são 9");
  // Positions count from 1, so campo(1) is cabecalho[0]; the size check above keeps campo(9) in
  // range.
  const auto campo = [&cabecalho](int posicao) { return Texto(cabecalho[posicao - 1]); };
  TPedidoModulo p;
  p.ImprimirCupom = Logico(campo(1));
  p.Delivery = Logico(campo(2));
  p.Fiscal = Logico(campo(3));
  p.Desconto = Dinheiro(campo(4));
  p.Acrescimo = Dinheiro(campo(5));
  p.Cliente = Trim(campo(6));
  p.Documento = Trim(campo(7));
  p.TaxaEntrega = Dinheiro(campo(8));
  p.NomeNoTicket = Logico(campo(9));
  if (p.TaxaEntrega < 0) throw Exception("Taxa de entrega negativa: " + campo(8));

  const std::vector<const xmlNode*> pagamentos = Elementos(partes[1]);
  if (pagamentos.empty() || pagamentos.size() > 3)
    throw Exception("Pedido com " + IntToStr(static_cast<int>(pagamentos.size())) +
                    " pagamentos; são aceitos de um a três");
  for (const xmlNode* pagamento : pagamentos) {
    const TPagamentoModulo pg{Inteiro(TextoDe(pagamento, "tipo")), Dinheiro(TextoDe(pagamento, "valor"))};
    if (pg.Valor < 0) throw Exception("Pagamento negativo no pedido: " + TextoDe(pagamento, "valor"));
    p.Pagamentos.push_back(pg);
  }
  // Items start at the third element; with only two, the list stays empty.
  for (size_t i = 2; i < partes.size(); ++i) p.Itens.push_back(LeItem(partes[i], p.Delivery));
  return p;
}
