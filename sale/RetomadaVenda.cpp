#include "sale/RetomadaVenda.h"

#include <cmath>
#include <optional>

#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "sale/ClienteVenda.h"
#include "sale/ConfirmacaoVenda.h"
#include "sale/DocumentoVenda.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/OrigemDaVenda.h"
#include "sale/RegistrosVenda.h"
#include "sale/TelaDaVenda.h"
#include "sale/TotaisVenda.h"
#include "sale/Troca.h"

// ============================================================ the sale rebuilt

bool LeVendaAberta(const TCaixaDaVenda& caixa, TVendaAberta& venda) {
  TConnection& c = caixa.Banco();
  const int casas = caixa.Ajustes().CasasDecimais;
  TQuery temp(&c, "select * from cupom_temp");
  temp.Open();
  if (temp.IsEmpty()) return false;
  venda.Numero = temp.FieldByName("numero").AsString();
  venda.NumeroVenda = venda.Numero;
  venda.Hora = temp.FieldByName("hora").AsDateTime();
  venda.Hora -= std::trunc(venda.Hora);
  venda.Contador = temp.FieldByName("ccf").AsString();
  LeClienteTemp(temp, venda.Cliente);
  // A row written before the till kept whether its seller was identified
  // takes the till's setting.
  const bool identificado = temp.FieldByName("VENDEDOR_IDENTIFICADO").IsNull()
                                ? caixa.Ajustes().Parametros.IDENTIFICA_VENDEDOR == 0
                                : temp.FieldByName("VENDEDOR_IDENTIFICADO").AsInteger() == 1;
  venda.Vendedor = {static_cast<int>(temp.FieldByName("COD_VENDEDOR").AsInteger()),
                    temp.FieldByName("NOME_VENDEDOR").AsString(), identificado};
  venda.CadastraPlaca = temp.FieldByName("CADASTRA_PLACA").AsInteger() == 1;
  venda.Fiscal = temp.FieldByName("PEDIDO_FISCAL").IsNull()
                     ? std::nullopt
                     : std::optional<int>(static_cast<int>(temp.FieldByName("PEDIDO_FISCAL").AsInteger()));
  venda.Contadores = {temp.FieldByName("GNF").AsString(), temp.FieldByName("GRG").AsString()};
  venda.Aberta = true;
  venda.bTotalizado = temp.FieldByName("totalizado").AsInteger() != 0;
  venda.bPago1 = temp.FieldByName("pago1").AsInteger() != 0;
  venda.bPago2 = temp.FieldByName("pago2").AsInteger() != 0;
  venda.bPago3 = temp.FieldByName("pago3").AsInteger() != 0;
  venda.bFinalizado = temp.FieldByName("finalizado").AsInteger() != 0;
  const TItensRecuperados recuperados = RecuperaItens(c, venda.Itens, casas, venda.CasasExibidas);
  venda.rTotal_Venda = recuperados.Total;
  venda.iTotal_Itens = recuperados.TotalItens;
  venda.iItem = recuperados.ProximoItem;
  // What the sale was imported from, and took, as its recovery rows keep it.
  venda.Origem = LeOrigem(c);
  if (const std::optional<TVoucherTroca> voucher =
          VoucherDaVenda(c, codifica_cupom(caixa.Ajustes().Serie, venda.Numero)))
    venda.Pagamento.Voucher = {voucher->Ident, voucher->Valor};
  AtualizarTotaisDesc_Acres(venda, casas);
  return true;
}

TRetomadaVenda TRecuperacaoVenda::Retoma() {
  TConnection& c = FCaixa.Banco();
  if (!LeVendaAberta(FCaixa, FVenda)) {
    FTela.VendaRecuperada(false);
    FVenda.Numero = Zerar(FloatToStr(Max(c)), 5);
    FVenda.Contador = FVenda.Numero;
    FTela.Avisa("Existe um cupom que não foi finalizado!\rNúmero: " + FVenda.Numero + "\r" +
                "O cupom será cancelado automaticamente!");
    return TRetomadaVenda::SemRegistro;
  }
  FTela.VendaRecuperada(true);
  // A sale whose document was issued is finished with it; its cards were
  // settled with the TEF host as the till started.
  if (DocumentoVenda::Ler(c).Etapa >= 2) {
    FConfirmacao.RestauraPagamento();
    FTela.Avisa("Existe uma venda com o documento já emitido!\rNúmero: " + FVenda.NumeroVenda + "\r" +
                "A venda será concluída com o seu documento.");
    return TRetomadaVenda::DocumentoEmitido;
  }
  // What it holds on the back office is settled and checked first, nothing
  // counted as checked until the back office says so: a sale that does not
  // hold its document is never sold.
  if (FOrigem.Acerta(true, false) == TAcertoOrigem::Desistida) return TRetomadaVenda::Desistida;
  TQuery temp(&c, "select * from cupom_temp");
  temp.Open();
  const bool segue = FTela.PerguntaObrigatoria(
      "Existe um cupom que não foi finalizado!\rNúmero: " + temp.FieldByName("numero").AsString() + "\r" +
      "Data: " + FormatDateTime("dd/mm/yyyy", temp.FieldByName("data").AsDateTime()) + "\r" +
      "Hora: " + FormatDateTime("hh:nn:ss", temp.FieldByName("hora").AsDateTime()) + "\r" +
      "Deseja prosseguir com o seu fechamento?");
  // Giving the sale up is a cancellation, authorised as F4's is.
  return segue ? TRetomadaVenda::Segue : TRetomadaVenda::Cancelar;
}
