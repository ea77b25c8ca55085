// The card payments of the sale: one TEF transaction per card-paid form,
// each recorded as a payment of the sale object with the network's data.
#include "app/IntegracaoTEF.h"
#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFDCliSiTef.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"

void TfrmVenda::TratarPagamentoComCartao(const std::vector<std::string>& CartoesTipo,
                                         const std::vector<Currency>& CartoesValor) {
  TVenda& venda = *VendaDoCartao();
  TVexoTEFD& tef = IntegracaoTEF().VexoTEFD1;
  // A new operation, numbered after the one the file keeps.
  venda.Clear();
  venda.Ler();
  const int operacao = venda.NumOperacao + 1;
  venda.Clear();
  venda.NumOperacao = operacao;
  venda.DHInicio = Now();
  SetStatusVenda(stsIniciada);

  venda.ValorInicial = Currency();
  for (const Currency& v : CartoesValor) venda.ValorInicial += v;
  venda.Gravar();

  for (size_t i = 0; i < CartoesTipo.size(); ++i) {
    const std::string codigo = CartoesTipo[i];
    // The TEF component takes the amount as a double.
    const double valor = CartoesValor[i].ToDouble();
    TVexoTEFDPayGoWeb& payGoWeb = tef.TEFPayGoWeb();
    const bool cliSiTef = tef.GPAtual() == gpCliSiTef;
    if (tef.GPAtual() == gpPayGoWeb) payGoWeb.ParametrosAdicionais().Clear();
    if (cliSiTef) tef.TEFCliSiTef().OperacaoCRT = 0;
    bool transacao = true, aprovada = true;
    IntegracaoTEF().FIndicePagto = codigo;
    try {
      if (codigo == "02") {
        aprovada = tef.CHQ(valor, "0", "", "", 'F');
      } else if (codigo == "03" || codigo == "04" || codigo == "05") {
        if (codigo == "05")
          payGoWeb.ParametrosAdicionais().SetValueInfo(PWINFO_PAYMNTTYPE, "8");
        else if (tef.GPAtual() == gpPayGoWeb)
          payGoWeb.ParametrosAdicionais().SetValueInfo(PWINFO_CARDTYPE, codigo == "03" ? "01" : "02");
        else if (cliSiTef)
          tef.TEFCliSiTef().OperacaoCRT = codigo == "03" ? 3 : 2;  // CliSiTef's credit and debit functions
        aprovada = tef.CRT(valor, "0", "", 0);
      } else {
        transacao = false;
      }
    } catch (...) {
      SetStatusVenda(stsEmPagamento);
      throw;
    }
    SetStatusVenda(stsEmPagamento);
    if (!aprovada) throw Exception("Erro na transação TEF");

    TPagamento& p = venda.Pagamentos().New();
    p.TipoPagamento = codigo;
    p.ValorPago = CartoesValor[i];
    if (!transacao) {
      p.Confirmada = true;
    } else {
      TVexoTEFDRespostasPendentes& pendentes = tef.RespostasPendentes();
      const TVexoTEFResp& resp = *pendentes.Objects(pendentes.Count() - 1);
      p.NSU = resp.NSU;
      p.Rede = resp.Rede;
      p.RedeCNPJ = resp.NFCeSAT.CNPJCredenciadora;
      // The component answers in doubles: its amounts become money here.
      // The difference in cents, an exact half to the even cent.
      const Currency diferenca = RoundABNT(Currency(resp.ValorTotal) - p.ValorPago, 2);
      p.Saque = Currency(resp.Saque);
      if (p.Saque > 0)
        p.ValorPago += p.Saque;
      else if (diferenca > 0)
        venda.TotalAcrescimo += diferenca;
      p.Desconto = Currency(resp.Desconto);
      if (p.Desconto > 0) {
        p.ValorPago -= p.Desconto;
        venda.TotalDesconto += p.Desconto;
      } else if (diferenca < 0) {
        p.ValorPago += diferenca;
      }
    }
    venda.Gravar();
  }
}
