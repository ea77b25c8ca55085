/*
 * Keeps the open sale's state in cupom_temp, so that its seller, closing steps and payment can be
 * read back from the database. The row is inserted when the sale opens, updated as the sale moves
 * on and deleted at the end. The updates and the payment's read have no where clause: they rely on
 * the table holding one row at most, so a leftover row must be gone before another sale opens. The
 * payment is split, its totals in that row and its forms in cupom_forma under kCupomTemp, and
 * reading it back joins the two again.
 */
#include "sale/RecuperacaoVenda.h"

#include <algorithm>
#include <optional>

#include "app/Entities.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "sale/ClienteVenda.h"
#include "sale/Troca.h"

// ============================================================ the row

namespace {

// Shared by the insert and the seller's update, so both statements must name these three
// parameters exactly so.
void ParametrosVendedor(TQuery& q, const TVendedorVenda& vendedor) {
  q.ParamByName("vendedor").SetInteger(vendedor.Codigo);
  q.ParamByName("nome_vendedor").SetString(CabeNaColuna("CUPOM_TEMP", "NOME_VENDEDOR", vendedor.Nome));
  q.ParamByName("identificado").SetInteger(vendedor.Identificado ? 1 : 0);
}

}  // namespace

// Inserts the row with its five closing flags at 0, nothing being on paper yet. The series and
// date come from the till's settings, the hour from the sale itself. The payment columns and
// PEDIDO_FISCAL are left out: later updates fill them.
void AbreRecuperacao(const TCaixaDaVenda& caixa, const TVendaAberta& venda) {
  const TAjustesVenda& ajustes = caixa.Ajustes();
  TQuery temp(&caixa.Banco(),
              "insert into cupom_temp (numero, ccf, ecf, data, hora, totalizado, pago1, pago2, pago3, finalizado, "
              "COD_CLIENTE, CPF_CONSUMIDOR, NOME_CONSUMIDOR, CLIENTE_IMPORTADO, EMAIL_CLIENTE, COD_VENDEDOR, "
              "NOME_VENDEDOR, VENDEDOR_IDENTIFICADO, GNF, GRG, CADASTRA_PLACA) values (:numero, :ccf, :ecf, :data, "
              ":hora, 0, 0, 0, 0, 0, :cliente, :cpf, :nome, :importado, :email, :vendedor, :nome_vendedor, "
              ":identificado, :gnf, :grg, :placa)");
  temp.ParamByName("numero").SetString(venda.Numero);
  temp.ParamByName("ccf").SetString(venda.Contador);
  temp.ParamByName("ecf").SetString(ajustes.Serie);
  temp.ParamByName("data").SetDateTime(ajustes.Data);
  temp.ParamByName("hora").SetDateTime(venda.Hora);
  // Fills the five customer parameters, the ones not set by name here nor by ParametrosVendedor.
  ParametrosClienteTemp(temp, venda.Cliente);
  ParametrosVendedor(temp, venda.Vendedor);
  temp.ParamByName("gnf").SetString(CabeNaColuna("CUPOM_TEMP", "GNF", venda.Contadores.GNF));
  temp.ParamByName("grg").SetString(CabeNaColuna("CUPOM_TEMP", "GRG", venda.Contadores.GRG));
  temp.ParamByName("placa").SetInteger(venda.CadastraPlaca ? 1 : 0);
  temp.ExecSQL();
}

void GravaVendedor(TConnection& c, const TVendedorVenda& vendedor) {
  TQuery q(&c,
           "update cupom_temp set COD_VENDEDOR = :vendedor, NOME_VENDEDOR = :nome_vendedor, "
           "VENDEDOR_IDENTIFICADO = :identificado");
  ParametrosVendedor(q, vendedor);
  q.ExecSQL();
}

// No value is written as NULL, which keeps "not set" distinct from a stored 0.
void GravaFiscalDoPedido(TConnection& c, std::optional<int> fiscal) {
  TQuery q(&c, "update cupom_temp set PEDIDO_FISCAL = :fiscal");
  if (fiscal)
    q.ParamByName("fiscal").SetInteger(*fiscal);
  else
    q.ParamByName("fiscal").SetNull();
  q.ExecSQL();
}

namespace {

// The closing's steps, in their order on paper.
const char* const kPassosNoPapel[][2] = {{"TOTALIZADO", "update cupom_temp set totalizado = 1"},
                                         {"PAGO1", "update cupom_temp set PAGO1 = 1"},
                                         {"PAGO2", "update cupom_temp set PAGO2 = 1"},
                                         {"PAGO3", "update cupom_temp set PAGO3 = 1"},
                                         {"FINALIZADO", "update cupom_temp set FINALIZADO = 1"}};

}  // namespace

// Sets the flag of one step alone and leaves the earlier ones as they are; a name missing from the
// table changes nothing.
void MarcaNoPapel(TConnection& c, const std::string& marca) {
  for (const auto& [nome, sql] : kPassosNoPapel)
    if (marca == nome) {
      TQuery q(&c, sql);
      q.ExecSQL();
    }
}

// Sets the flag of the step and of those before it: "PAGO2" marks TOTALIZADO, PAGO1 and PAGO2.
// This depends on the order of kPassosNoPapel.
void MarcaNoPapelAte(TConnection& c, const std::string& marca) {
  const auto ate = std::find_if(std::begin(kPassosNoPapel), std::end(kPassosNoPapel),
                                [&marca](const auto& passo) { return marca == passo[0]; });
  // An unknown step must stop here, since the loop below includes `ate` and would read past the
  // table's end.
  if (ate == std::end(kPassosNoPapel)) return;
  for (auto passo = std::begin(kPassosNoPapel); passo <= ate; ++passo) MarcaNoPapel(c, (*passo)[0]);
}

// Empties the sale's row and its items; the payment forms in cupom_forma are not touched here.
void ApagaRecuperacao(TConnection& c) {
  for (const char* sql : {"DELETE FROM CUPOM_TEMP", "DELETE FROM CUPOM_ITEM_TEMP"}) {
    TQuery q(&c, sql);
    q.ExecSQL();
  }
}

// ============================================================ the payment's figures

std::vector<TFormaVenda> FormasTemp(TConnection& c) {
  TQuery q(&c, "select forma, valor, prestacao, parcelas from cupom_forma where cod_cupom = :cod order by prestacao");
  q.ParamByName("cod").SetString(kCupomTemp);
  std::vector<TFormaVenda> formas;
  for (q.Open(); !q.Eof(); q.Next()) {
    // A null, zero or negative count of instalments is read as 1.
    const int parcelas = q.FieldByName("parcelas").IsNull() ? 1 : static_cast<int>(q.FieldByName("parcelas").AsInteger());
    formas.push_back({q.FieldByName("forma").AsString(), q.FieldByName("valor").AsCurrency(),
                      static_cast<int>(q.FieldByName("prestacao").AsInteger()), "", std::max(1, parcelas)});
  }
  return formas;
}

// The forms are deleted before they are written, so a payment saved again replaces the earlier one
// instead of adding to it.
void GravaPagamento(const TCaixaDaVenda& caixa, const TPagamentoVenda& p) {
  TConnection& c = caixa.Banco();
  DeletaFormaTemp(c);
  GravaFormas(caixa, p.FormasPagas(), kCupomTemp);
  TQuery q(&c,
           "update cupom_temp set DESC_ACRE = :desc_acre, TIPO_DESC_ACRE = :tipo, VALOR_DESCONTO = :desconto, "
           "VALOR_ACRESCIMO = :acrescimo, VALOR_TOTAL = :total, VALOR_PAGO = :pago, VALOR_TROCO = :troco, "
           "COD_SUP_AUT = :supervisor");
  q.ParamByName("desc_acre").SetCurrency(p.DescAcre);
  q.ParamByName("tipo").SetInteger(p.Modo);
  q.ParamByName("desconto").SetCurrency(p.Desconto);
  q.ParamByName("acrescimo").SetCurrency(p.Acrescimo);
  q.ParamByName("total").SetCurrency(p.TotalPagar);
  q.ParamByName("pago").SetCurrency(p.Totalizador);
  q.ParamByName("troco").SetCurrency(p.Troco);
  q.ParamByName("supervisor").SetInteger(p.Autorizacao.Supervisor);
  q.ExecSQL();
}

// Rebuilds what GravaPagamento stored. The rules are not stored but taken from the till again, and
// with no row in cupom_temp they are all the result carries.
TPagamentoVenda LePagamento(const TCaixaDaVenda& caixa, const std::string& numero) {
  TConnection& c = caixa.Banco();
  TPagamentoVenda p;
  p.Regras = RegrasDoCaixa(caixa);
  TQuery temp(&c,
              "select DESC_ACRE, TIPO_DESC_ACRE, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, VALOR_PAGO, "
              "VALOR_TROCO, COD_SUP_AUT from cupom_temp");
  temp.Open();
  if (temp.IsEmpty()) return p;
  // Keeps the mode within 0 to 3 whatever the column holds: a 7 becomes 3, a -1 becomes 0.
  p.Modo = std::clamp<int>(static_cast<int>(temp.FieldByName("TIPO_DESC_ACRE").AsInteger()), 0, 3);
  p.DescAcre = temp.FieldByName("DESC_ACRE").AsCurrency();
  p.Desconto = temp.FieldByName("VALOR_DESCONTO").AsCurrency();
  p.Acrescimo = temp.FieldByName("VALOR_ACRESCIMO").AsCurrency();
  p.TotalPagar = temp.FieldByName("VALOR_TOTAL").AsCurrency();
  p.Totalizador = temp.FieldByName("VALOR_PAGO").AsCurrency();
  p.Troco = temp.FieldByName("VALOR_TROCO").AsCurrency();
  // Built from the clamped mode and the value just read, so it must come after both.
  p.Autorizacao = {p.Modo, p.DescAcre, static_cast<int>(temp.FieldByName("COD_SUP_AUT").AsInteger())};
  for (const TFormaVenda& f : FormasTemp(c)) {
    // Only three slots exist, numbered from 1 in the table and from 0 in the array; other numbers
    // would index outside it.
    if (f.Prestacao < 1 || f.Prestacao > 3) continue;
    // A single instalment goes back as 0: FormasTemp's 1 becomes 0, while 3 stays 3.
    p.Formas[f.Prestacao - 1] = {f.Forma, f.Valor, f.Parcelas > 1 ? f.Parcelas : 0, true};
  }
  // The voucher the open sale took is its TROCA's.
  if (const std::optional<TVoucherTroca> voucher = VoucherDaVenda(c, codifica_cupom(caixa.Ajustes().Serie, numero)))
    p.Voucher = {voucher->Ident, voucher->Valor};
  return p;
}
