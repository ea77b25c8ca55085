#include "sale/VendaAberta.h"

#include <algorithm>

#include "sale/Troca.h"

double TPagamentoVenda::Valor(int forma) const {
  const TFormaPainel& f = Formas.at(static_cast<size_t>(forma - 1));
  return forma == 1 || f.EmUso ? f.Valor : 0;
}

const std::string& TPagamentoVenda::Nome(int forma) const { return Formas.at(static_cast<size_t>(forma - 1)).Forma; }

int TPagamentoVenda::Parcelas(int forma) const {
  return std::max(1, Formas.at(static_cast<size_t>(forma - 1)).Parcelas);
}

void TVendaAberta::Inicia() {
  Itens.Limpa();
  rTotal_Venda = rTotal_Desconto = rTotal_Desconto_Promo = rTotal_Acrescimo = 0;
  iTotal_Itens = 0;
  iItem = 1;
  bTotalizado = bPago1 = bPago2 = bPago3 = bFinalizado = false;
  Pagamento = TPagamentoVenda();
  VoucherTroca.clear();
  ValorVoucherTroca = Currency();
  AutorizacaoDesconto = {};
  Origem = TOrigemVenda();
}

bool TVendaAberta::VoucherNaForma1(const std::string& troca) {
  if (VoucherTroca.empty()) return false;
  TFormaPainel& f = Pagamento.Formas[0];
  f.Forma = troca;
  f.Valor = ValorVoucherTroca.ToDouble();
  f.EmUso = true;
  return true;
}

std::vector<TFormaVenda> TVendaAberta::Formas() const {
  std::vector<TFormaVenda> formas;
  for (int f = 1; f <= 3; ++f) {
    if (Pagamento.Valor(f) <= 0) continue;
    const std::string& nome = Pagamento.Nome(f);
    formas.push_back({nome, Pagamento.Valor(f), f, f == 1 && FormaTroca(nome) ? VoucherTroca : ""});
  }
  return formas;
}
