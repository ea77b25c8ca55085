#include "sale/VendaAberta.h"

void TVendaAberta::Inicia() {
  Itens.Limpa();
  rTotal_Venda = rTotal_Desconto = rTotal_Desconto_Promo = rTotal_Acrescimo = 0;
  iTotal_Itens = 0;
  iItem = 1;
  bTotalizado = bPago1 = bPago2 = bPago3 = bFinalizado = false;
  Formas.clear();
  ValorTotal = ValorPago = ValorTroco = 0;
  VoucherTroca.clear();
  ValorVoucherTroca = Currency();
  Mesa.reset();
  AutorizacaoDesconto = {};
}
