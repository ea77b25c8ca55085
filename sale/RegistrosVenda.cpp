/*
 * Turns the sale held in memory into rows of the till's database, and rebuilds its lines from the
 * recovery rows. CupomDaVenda fills a header, the caller adds the amounts, and GravaCupom and
 * GravaItens insert inside a transaction the caller has opened. GravaVenda and GravaVendaDesistida
 * own that transaction: they clear the recovery rows, write or cancel the records and set
 * PDV_ABERTO to NAO as one unit, so a failure leaves the rows as they were. RecuperaItens goes the
 * opposite way, and TentaNoBanco with the message functions handles a database that refuses a
 * step.
 */
#include "sale/RegistrosVenda.h"

#include <algorithm>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/ClienteVenda.h"
#include "sale/LinhasDoCupom.h"
#include "sale/TelaDaVenda.h"
#include "sale/TotaisVenda.h"
#include "sale/RecuperacaoVenda.h"
#include "sale/Troca.h"
#include "sale/VendaGravada.h"

// ============================================================ the header and the item rows

namespace {

// The customer code of a record: null for none, or for a code the local
// customers table does not have (its record is never lost for it).
void ClienteOuNulo(TConnection& c, TParam& p, const std::string& codigo) {
  // A blank code is settled before the query, so the conversion to a number below is not given an
  // empty text.
  if (Trim(codigo).empty()) {
    p.SetNull();
    return;
  }
  TQuery q(&c, "select count(*) from cliente where codigo = :codigo");
  q.ParamByName("codigo").SetInteger(IsInteger(codigo));
  q.Open();
  // The lookup decides between the code and null before the caller's insert runs. A sale for
  // customer 57, when cliente has no row 57, is still recorded, with a null customer.
  if (q.Fields(0).AsInteger() > 0)
    p.SetInteger(IsInteger(codigo));
  else
    p.SetNull();
}

// Whether a sale header with this key already exists (another sale with the
// same number: the recovery row would be gone with this sale's own).
bool CupomExiste(TConnection& c, const std::string& codigo) {
  TQuery q(&c, "select count(*) from cupom where codigo = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

}  // namespace

// Total, Pago, Troco, Vendedor and the document keep their defaults here and must be set by the
// caller before GravaCupom. The key is built from venda.Numero as it stands, so a number that has
// to change must change before this call.
TCupomVenda CupomDaVenda(const std::string& serie, const TVendaAberta& venda) {
  TCupomVenda cupom;
  cupom.Codigo = codifica_cupom(serie, venda.Numero);
  cupom.Numero = venda.Numero;
  cupom.CCF = venda.Contador;
  cupom.Hora = venda.Hora;
  cupom.QtdeItem = venda.iTotal_Itens;
  cupom.ValorProduto = venda.rTotal_Venda;
  cupom.Desconto = venda.rTotal_Desconto;
  cupom.Acrescimo = venda.rTotal_Acrescimo;
  cupom.Cliente = venda.Cliente;
  cupom.Supervisor = venda.Pagamento.Autorizacao.Supervisor;
  return cupom;
}

// Binds one insert from three sources: the sale's figures from the TCupomVenda, the series, date,
// till and operator from the till's settings, and constants in the statement itself. Among those
// constants CANC_EX starts at 1, which GravaVendaDesistida changes afterwards for an imported
// sale. It neither commits nor rolls back.
void GravaCupom(const TCaixaDaVenda& caixa, const TCupomVenda& cupom) {
  TConnection& c = caixa.Banco();
  TQuery q(&c,
           "insert into cupom (codigo, numero, ccf, ECF, data, hora, qtde_item, valor_produto, Valor_Desconto, "
           "Valor_Acrescimo, valor_total, valor_pago, valor_troco, cod_cliente, cancelado, cpf_consumidor, "
           "nome_consumidor, cod_caixa, ecf_caixa, EX, WEB_EX, CANC_EX, cod_vendedor, cod_operador, NFCE_NUM, "
           "CHAVE_NFCE, NFCE_CANCELADA, NFCE_PROTOCOLO, OFFLINE, CHAVE_NFCE_OFF, NFCE_SERIE, NUMPED, COD_SUP_AUT) values "
           "(:codigo, :numero, :ccf, :ECF, :data, :hora, :qtde_item, :valor_produto, :Valor_Desconto, "
           ":Valor_Acrescimo, :valor_total, :valor_pago, :valor_troco, :cod_cliente, :cancelado, :cpf_consumidor, "
           ":nome_consumidor, :cod_caixa, '01', 0, 0, 1, :cod_vendedor, :cod_operador, :NFCE_NUM, :CHAVE_NFCE, "
           ":NFCE_CANCELADA, :NFCE_PROTOCOLO, :OFFLINE, :CHAVE_NFCE_OFF, :NFCE_SERIE, :NUMPED, :COD_SUP_AUT)");
  q.ParamByName("codigo").SetString(cupom.Codigo);
  q.ParamByName("numero").SetString(cupom.Numero);
  q.ParamByName("ccf").SetString(cupom.CCF);
  q.ParamByName("ECF").SetString(caixa.Ajustes().Serie);
  q.ParamByName("data").SetDateTime(caixa.Ajustes().Data);
  q.ParamByName("hora").SetDateTime(cupom.Hora);
  q.ParamByName("qtde_item").SetInteger(cupom.QtdeItem);
  q.ParamByName("valor_produto").SetCurrency(cupom.ValorProduto);
  q.ParamByName("Valor_Desconto").SetCurrency(cupom.Desconto);
  q.ParamByName("Valor_Acrescimo").SetCurrency(cupom.Acrescimo);
  q.ParamByName("valor_total").SetCurrency(cupom.Total);
  q.ParamByName("valor_pago").SetCurrency(cupom.Pago);
  q.ParamByName("valor_troco").SetCurrency(cupom.Troco);
  ClienteOuNulo(c, q.ParamByName("cod_cliente"), cupom.Cliente.Codigo);
  q.ParamByName("cancelado").SetInteger(cupom.Cancelado);
  if (cupom.ComConsumidor) {
    q.ParamByName("cpf_consumidor").SetString(CPFConsumidorVenda(cupom.Cliente));
    q.ParamByName("nome_consumidor").SetString(LeftStrNativeString(cupom.Cliente.ConsumidorNome, 40));
  } else {
    q.ParamByName("cpf_consumidor").SetNull();
    q.ParamByName("nome_consumidor").SetNull();
  }
  q.ParamByName("cod_caixa").SetInteger(caixa.Ajustes().Caixa);
  q.ParamByName("cod_vendedor").SetInteger(cupom.Vendedor);
  q.ParamByName("cod_operador").SetInteger(caixa.Ajustes().Operador);
  // Sets an optional number as a value or as null, so that a missing number is not stored as 0.
  auto inteiroOuNulo = [&q](const char* campo, const std::optional<int>& valor) {
    if (valor)
      q.ParamByName(campo).SetInteger(*valor);
    else
      q.ParamByName(campo).SetNull();
  };
  // Number and series are bound apart from the document's kind tested below: a sale whose document
  // has no kind can still carry them.
  inteiroOuNulo("NFCE_NUM", cupom.NFCeNum);
  inteiroOuNulo("NFCE_SERIE", cupom.NFCeSerie);
  // Supervisor 0 means nobody authorised anything and becomes null; another value is stored as it
  // is.
  inteiroOuNulo("COD_SUP_AUT", cupom.Supervisor ? std::optional<int>(cupom.Supervisor) : std::nullopt);
  const TDocumentoVenda& doc = cupom.Documento;
  // The kind decides all five document columns together: without one they are all null, with one
  // the row also starts as not cancelled (N).
  if (doc.Tipo.empty()) {
    for (const char* campo : {"CHAVE_NFCE", "NFCE_CANCELADA", "NFCE_PROTOCOLO", "OFFLINE", "CHAVE_NFCE_OFF"})
      q.ParamByName(campo).SetNull();
  } else {
    q.ParamByName("CHAVE_NFCE").SetString(doc.Chave);
    q.ParamByName("NFCE_CANCELADA").SetString("N");
    q.ParamByName("NFCE_PROTOCOLO").SetString(doc.Protocolo);
    q.ParamByName("OFFLINE").SetInteger(doc.Offline);
    q.ParamByName("CHAVE_NFCE_OFF").SetString(doc.ChaveOff);
  }
  q.ParamByName("NUMPED").SetInteger(*caixa.PedidoDoModulo);
  q.ExecSQL();
}

namespace {

// The values an item row has both in the sale's records and in its recovery
// copy.
void DefineValoresItem(TQuery& q, const TItemVenda& l, int casas) {
  // Shared by the cupom_item and cupom_item_temp inserts, so each name bound here must exist as a
  // parameter in both statements. The key, item number, cancelled flag and NUMABAST are left to
  // the callers, which differ in the first and third.
  q.ParamByName("cod_produto").SetInteger(l.Codigo);
  q.ParamByName("unidade").SetString(l.Unidade);
  q.ParamByName("qtde").SetFloat(l.Qtde);
  q.ParamByName("valor_unitario").SetCurrency(l.Preco);
  q.ParamByName("valor_custo").SetCurrency(l.PrecoCusto);
  // The subtotal is worked out again from price and quantity instead of being taken from Total, so
  // it stays the gross amount of a line whose total a discount or surcharge has changed.
  q.ParamByName("valor_subtotal").SetCurrency(ValorBrutoItem(l.Preco, l.Qtde, casas));
  q.ParamByName("valor_desconto").SetCurrency(l.Desconto);
  q.ParamByName("valor_acrescimo").SetCurrency(l.Acrescimo);
  q.ParamByName("valor_total").SetCurrency(l.Total);
  q.ParamByName("cst").SetString(l.CST);
  q.ParamByName("aliquota").SetFloat(l.Aliquota);
  q.ParamByName("tamanho").SetString(l.Tamanho);
  q.ParamByName("cor").SetString(l.Cor);
  q.ParamByName("grade").SetInteger(l.Grade);
  q.ParamByName("grade_codbarras").SetString(l.CodigoBarras);
  q.ParamByName("cod_totalizador").SetString(CodTotalizador(l.CST, l.Aliquota));
}

}  // namespace

// Changes every recovery row of the item number, the item's own and its discount line's, and
// leaves valor_total alone. RecuperaItens relies on that: it adds the item row's total and
// subtracts the discount line's valor_desconto, so a total already reduced here would be
// discounted twice.
void GravaDescontoItemTemp(TConnection& c, int item, Currency desconto) {
  TQuery q(&c, "update cupom_item_temp set valor_desconto = :desconto where item = :item_p");
  q.ParamByName("desconto").SetCurrency(desconto);
  q.ParamByName("item_p").SetInteger(item);
  q.ExecSQL();
}

void GravaItemTemp(TConnection& c, const std::string& serie, const std::string& cupom, const TItemVenda& linha,
                   const std::string& sufixo, int casas) {
  // Despite its name, IsInteger is used for the number it returns: the line holds its item number
  // as text, such as 003, and the row stores it as an integer.
  const int item = IsInteger(linha.Item);
  // The line's type separates the two flagged kinds: a tlDesconto line gives 2, another flagged
  // line gives 1. RecuperaItens sets Cancelado to 1 on the discount lines it rebuilds as well, so
  // such a line would be written as 2 again.
  const int cancelado = linha.Cancelado == 0 ? 0 : linha.Tipo == tlDesconto ? 2 : 1;
  TQuery q(&c,
           "insert into cupom_item_temp (codigo, cod_cupom, item, cod_produto, unidade, qtde, valor_unitario, "
           "valor_custo, valor_subtotal, valor_desconto, valor_acrescimo, valor_total, cst, aliquota, cancelado, "
           "tamanho, cor, GRADE, GRADE_CODBARRAS, cod_totalizador, NUMABAST, PRODUTO) values (:codigo, :cod_cupom, "
           ":item, :cod_produto, :unidade, :qtde, :valor_unitario, :valor_custo, :valor_subtotal, :valor_desconto, "
           ":valor_acrescimo, :valor_total, :cst, :aliquota, :cancelado, :tamanho, :cor, :grade, :grade_codbarras, "
           ":cod_totalizador, :NUMABAST, :PRODUTO)");
  // An item and its cancellation or discount line share one item number, so the suffix is what can
  // tell their keys apart.
  q.ParamByName("codigo").SetString(codifica_item(serie, cupom, item) + sufixo);
  // The recovery row refers to the sale by the number passed in, whereas GravaItens stores the
  // full key K in the column of the same name.
  q.ParamByName("cod_cupom").SetString(cupom);
  q.ParamByName("item").SetInteger(item);
  q.ParamByName("cancelado").SetInteger(cancelado);
  // The fuel dispensing the item took, and its name as sold (an imported
  // item's, or a product the till's stock no longer has).
  q.ParamByName("NUMABAST").SetInteger(IsInteger(linha.Abastecimento));
  q.ParamByName("PRODUTO").SetString(LeftStrNativeString(linha.Produto, 100));
  DefineValoresItem(q, linha, casas);
  q.ExecSQL();
}

void GravaItens(TConnection& c, const TItensVenda& itens, const std::string& K, bool vendaCancelada, int casas) {
  TQuery item(&c,
              "insert into cupom_item (ex, codigo, cod_cupom, item, cod_produto, unidade, qtde, valor_unitario, "
              "valor_custo, valor_subtotal, valor_desconto, valor_acrescimo, valor_total, cst, aliquota, cancelado, "
              "tamanho, cor, grade, grade_codbarras, NUMABAST, cod_totalizador) values (0, :codigo, :cod_cupom, "
              ":item, :cod_produto, :unidade, :qtde, :valor_unitario, :valor_custo, :valor_subtotal, "
              ":valor_desconto, :valor_acrescimo, :valor_total, :cst, :aliquota, :cancelado, :tamanho, :cor, "
              ":grade, :grade_codbarras, :NUMABAST, :cod_totalizador)");
  // Item numbers already written. A cancelled item appears twice among the lines, as the item
  // itself and as its cancellation line, both tlCancelado: with item 003 cancelled, the first 003
  // line is inserted and the second skipped, which avoids a second row under the same key.
  std::vector<int> gravados;
  for (const TItemVenda& l : itens.Linhas()) {
    // Discount, surcharge and plain text lines exist for display and get no row; an item's
    // discount reaches cupom_item through the item line's own Desconto.
    if (l.Tipo != tlItem && l.Tipo != tlCancelado) continue;
    const int numero = IsInteger(l.Item);
    if (std::find(gravados.begin(), gravados.end(), numero) != gravados.end()) continue;
    gravados.push_back(numero);
    item.ParamByName("codigo").SetString(codifica_linha(K, numero));
    item.ParamByName("cod_cupom").SetString(K);
    item.ParamByName("item").SetInteger(numero);
    // Giving up the whole sale flags every row, even for items that were still live; otherwise
    // each line keeps its own flag.
    item.ParamByName("cancelado").SetInteger(vendaCancelada ? 1 : l.Cancelado);
    DefineValoresItem(item, l, casas);
    item.ParamByName("NUMABAST").SetInteger(IsInteger(l.Abastecimento));
    item.ExecSQL();
  }
}

// Reads the document, settles a free number, then replaces the recovery rows with the final
// records in one transaction. The sale passed in is changed too: its number and counter may be new
// afterwards. An exception means that nothing was committed; the work after the commit is a
// separate stage.
void GravaVenda(const TCaixaDaVenda& caixa, TVendaAberta& venda) {
  TConnection& c = caixa.Banco();
  // Must be read before ApagaRecuperacao below, since the document's data is kept in the recovery
  // row which that call clears.
  const TDocumentoVenda doc = DocumentoVenda::Ler(c);
  // The key the open sale took its voucher under.
  const std::string reserva = codifica_cupom(caixa.Ajustes().Serie, venda.Numero);
  // From here the sale goes by the number it is recorded under. The voucher's key above has to be
  // built first, because it needs the number the sale had while open.
  venda.Numero = venda.NumeroVenda;
  c.StartTransaction();
  try {
    // A number another sale already took: the sequence's next number.
    for (int tentativa = 0; CupomExiste(c, codifica_cupom(caixa.Ajustes().Serie, venda.Numero)); ++tentativa) {
      // Up to ten replacement numbers are tried; if the tenth is taken as well, the next pass
      // throws and the transaction is rolled back. A result below 1 from the sequence stops at
      // once.
      const double n = Max(c);
      if (n < 1 || tentativa >= 10) throw Exception("Não foi possível obter um número livre para a venda");
      std::string numero = Zerar(FormatFloat("0", n), 5), contador = numero;
      // A five-character number gets a 9 in front: 12345 becomes 912345. A longer one is kept as
      // it is, and the counter follows the same rule.
      if (LengthNativeString(numero) == 5) numero = "9" + numero;
      if (LengthNativeString(contador) == 5) contador = "9" + contador;
      RegistraNoLog("Venda " + venda.NumeroVenda + ": número já usado por outra venda, gravada como " + numero);
      // Both fields change, so another call for this sale starts from the new number instead of
      // the one already taken. The log line comes first because it still needs the old one.
      venda.Numero = venda.NumeroVenda = numero;
      venda.Contador = contador;
    }
    // Fixed only once the number is known to be free. Header, items, payments, voucher and
    // consumer rows all hang on this key.
    const std::string K = codifica_cupom(caixa.Ajustes().Serie, venda.Numero);

    TCupomVenda cupom = CupomDaVenda(caixa.Ajustes().Serie, venda);
    cupom.Total = venda.Pagamento.TotalPagar;
    cupom.Pago = venda.Pagamento.Totalizador;
    cupom.Troco = venda.Pagamento.Troco;
    const int vendedor = venda.Vendedor.Registrado();
    // A sale without a registered seller (0) is credited to the till's operator, so the column is
    // not left at 0 for want of a seller.
    cupom.Vendedor = vendedor != 0 ? vendedor : caixa.Ajustes().Operador;
    // The document of the sale, as it was noted when it was issued.
    cupom.NFCeNum = doc.NFCeNum;
    cupom.NFCeSerie = caixa.Ajustes().Parametros.NFCE_SERIE;
    cupom.Documento = doc;
    GravaCupom(caixa, cupom);

    // Inside the transaction on purpose: if a later insert fails, the rollback brings the recovery
    // rows back and the sale can still be resumed.
    ApagaRecuperacao(c);

    GravaItens(c, venda.Itens, K, false, caixa.Ajustes().CasasDecimais);

    DeletaFormaTemp(c);
    // The payments come from the sale in memory, not from the temporary rows just deleted. The
    // same list serves the payment records and the vouchers, so the two agree.
    const std::vector<TFormaVenda> formas = venda.Pagamento.FormasPagas();
    GravaFormas(caixa, formas, K);
    // The voucher is looked up by the key it was taken under and tied to the final one; the two
    // differ when the sale received another number.
    ResgataVouchers(c, formas, reserva, K, venda.rTotal_Venda, caixa.Ajustes().Operador);

    // The credit-sale voucher's management report.
    if (venda.Crediario.Fechado) {
      // venda.Numero is reused here for the report's number and no longer names the sale. The rows
      // below therefore use K, and the log at the end uses NumeroVenda.
      venda.Numero = Zerar(somenteNumero(venda.Crediario.COO), 6);
      // A COO that comes out as all zeros means there is no report to record, and the row is left
      // out.
      if (venda.Numero != "000000") {
        TQuery nf(&c,
                  "insert into NAO_FISCAL (codigo, ecf, data, hora, indice, descricao, valor, COO, GNF, GRG, CDC, "
                  "DENOMINACAO) values (:codigo, :ecf, :data, :hora, 'RG', 'RELATÓRIO GERENCIAL', 0, :COO, :GNF, :GRG, "
                  "null, 'RG')");
        nf.ParamByName("codigo").SetString(codifica_cupom(caixa.Ajustes().Serie, venda.Numero));
        nf.ParamByName("ecf").SetString(caixa.Ajustes().Serie);
        nf.ParamByName("data").SetDateTime(caixa.Ajustes().Data);
        nf.ParamByName("hora").SetDateTime(Time());
        nf.ParamByName("COO").SetString(venda.Crediario.COO);
        nf.ParamByName("GNF").SetString(venda.Crediario.GNF);
        nf.ParamByName("GRG").SetString(venda.Crediario.GRG);
        nf.ExecSQL();
      }
    }

    TQuery consumidor(&c,
                      "insert into CUPOM_CONSUMIDOR (codigo, ex, cod_cliente, nome, endereco, cidade, uf, cep, cpf, "
                      "placa, km, vendedor) values (:codigo, 0, :cod_cliente, :nome, :endereco, :cidade, :uf, :cep, "
                      ":cpf, :placa, :km, :vendedor)");
    consumidor.ParamByName("codigo").SetString(K);
    const TClienteVenda& cli = venda.Cliente;
    ClienteOuNulo(c, consumidor.ParamByName("cod_cliente"), cli.Codigo);
    // The texts are cut to fixed lengths before they are bound, so a long name or address is
    // shortened to fit rather than passed whole.
    consumidor.ParamByName("nome").SetString(LeftStrNativeString(cli.Nome, 80));
    consumidor.ParamByName("endereco").SetString(LeftStrNativeString(cli.Endereco, 80));
    consumidor.ParamByName("cidade").SetString(LeftStrNativeString(cli.Cidade, 50));
    consumidor.ParamByName("uf").SetString(LeftStrNativeString(cli.UF, 2));
    consumidor.ParamByName("cep").SetString(LeftStrNativeString(cli.CEP, 9));
    consumidor.ParamByName("cpf").SetString(LeftStrNativeString(cli.CPF, 18));
    consumidor.ParamByName("placa").SetString(LeftStrNativeString(cli.Placa, 10));
    consumidor.ParamByName("km").SetString(LeftStrNativeString(cli.Km, 10));
    consumidor.ParamByName("vendedor").SetString(LeftStrNativeString(cli.Vendedor, 50));
    consumidor.ExecSQL();

    // No sale is open on the till any more.
    TQuery situacao(&c, "update parametros set PDV_ABERTO = :SIT");
    situacao.ParamByName("SIT").SetString("NAO");
    situacao.ExecSQL();
    c.Commit();
  } catch (...) {
    // The rollback is tried only while a transaction is open, so that it does not raise an error
    // of its own that would hide the original one, which is thrown on to the caller.
    if (c.InTransaction()) c.Rollback();
    throw;
  }

  // Outside the local transaction: what other databases and folders keep.
  caixa.NFCe().NotasFiscais().Clear();
  // State 1 sends the copy under the offline key and state 2 under the normal key; other states
  // send nothing. The sale is already committed, so a failure is logged and not thrown: the caller
  // would otherwise take a recorded sale for a failed one.
  if (caixa.Ajustes().Web && (doc.Offline == 1 || doc.Offline == 2)) try {
      SubirCupomWeb(doc.Offline == 1 ? doc.ChaveOff : doc.Chave, false, venda.Cliente.Codigo);
    } catch (const std::exception& e) {
      RegistraNoLog("Cópia para a web da venda " + venda.NumeroVenda + ": " + e.what());
    }
}

// The first match wins and the rate matters only for ISS, where it is appended to 01S. CST 060
// gives F1 and 040 gives I1, while 000 at 18% falls through to N1.
std::string CodTotalizador(const std::string& cst, double aliquota) {
  if (cst == "060" || cst == "010" || cst == "070") return "F1";
  if (cst == "040" || cst == "030") return "I1";
  if (cst == "041" || cst == "050" || cst == "051" || cst == "090") return "N1";
  if (cst == "ISS") return "01S" + Retorna_aliquota(cst, aliquota, 0);
  // The till keeps no table of a fiscal printer's rates: a taxed item is
  // totalled under N1, whatever its rate.
  return "N1";
}

// Clears the recovery rows, then either cancels the record found under the sale's number or writes
// a new one already cancelled. Both branches leave the record's key in codigo, which the voucher
// step and the caller use.
std::string GravaVendaDesistida(const TCaixaDaVenda& caixa, const TVendaAberta& venda, TVendaDesistida tipo) {
  TConnection& c = caixa.Banco();
  const bool comum = tipo == vdComum;
  c.StartTransaction();
  try {
    ApagaRecuperacao(c);
    // The record a confirmation already wrote for this number, cancelled.
    TQuery existe(&c, "select codigo from cupom where numero = :numero");
    existe.ParamByName("numero").SetString(venda.Numero);
    existe.Open();
    std::string codigo = existe.IsEmpty() ? "" : existe.FieldByName("codigo").AsString();
    if (!codigo.empty()) {
      // A sale keyed at the till is cancelled with supervisor 0, the other kinds with the till's
      // current supervisor.
      CancelaRegistrosDaVenda(c, {codigo, comum ? 0 : caixa.Ajustes().Supervisor, false});
    } else {
      // The sale with its figures as they stand, cancelled as it is
      // recorded: a stop never leaves it live.
      TCupomVenda cupom = CupomDaVenda(caixa.Ajustes().Serie, venda);
      // Total and paid are given the same amount, so the cancelled header shows no difference
      // between them. GravaCupom is called only after every field it reads has been set.
      cupom.Total = cupom.Pago = venda.rTotal_Venda;
      cupom.Cancelado = 1;
      cupom.ComConsumidor = !comum;
      cupom.Vendedor = caixa.Ajustes().Operador;
      GravaCupom(caixa, cupom);
      codigo = cupom.Codigo;
      // Only a sale keyed at the till records its items and payments here; for the other kinds the
      // header stands alone.
      if (comum) {
        GravaItens(c, venda.Itens, codigo, true, caixa.Ajustes().CasasDecimais);
        GravaFormas(caixa, venda.Pagamento.FormasPagas(), codigo);
      }
      // An imported sale's record as its cancellation as a finished sale
      // leaves it.
      if (tipo == vdImportada) {
        TQuery q(&c, "update cupom set CANC_EX = 0, COD_SUP_AUT = :cod where codigo = :codigo");
        q.ParamByName("cod").SetInteger(caixa.Ajustes().Supervisor);
        q.ParamByName("codigo").SetString(codigo);
        q.ExecSQL();
      }
    }
    // The voucher the sale took (under its key) is open again.
    ReabreVouchers(c, codigo);
    // The temporary payment rows are removed only for a sale keyed at the till, and after
    // GravaFormas has taken the payments from memory.
    if (comum) DeletaFormaTemp(c);
    // No sale is open on the till any more.
    TQuery situacao(&c, "update parametros set PDV_ABERTO = :SIT");
    situacao.ParamByName("SIT").SetString("NAO");
    situacao.ExecSQL();
    c.Commit();
    return codigo;
  } catch (...) {
    if (c.InTransaction()) c.Rollback();
    throw;
  }
}

// ============================================================ the lines of an unfinished sale

TItensRecuperados RecuperaItens(TConnection& c, TItensVenda& linhas, int casas, int exibidas) {
  // Rebuilds the list in two passes over the same rows, then a last sweep over the lines. The
  // figures are accumulated row by row, so they follow from the rows alone and not from what the
  // list held before.
  TItensRecuperados r;
  linhas.Limpa();
  // Every row, with the name it was sold with (the stock's for a row
  // written before the rows kept it).
  TQuery itens(&c,
               "select item.*, prod.nome nome_estoque from cupom_item_temp item "
               "left join estoque prod on item.cod_produto = prod.codigo order by item.item, item.codigo");
  itens.Open();
  // Item numbers with an item discount: their valor_desconto is the
  // discount of the whole line, drawn by the discount line itself.
  std::vector<std::string> cancelados, comDesconto;
  // Collected ahead of the main pass because an item's row can come before its discount line, and
  // the item must already know whether that line exists. Numbers are padded the same way on both
  // sides, so that they compare as text.
  for (; !itens.Eof(); itens.Next())
    if (itens.FieldByName("cancelado").AsInteger() == 2) comDesconto.push_back(Zerar(itens.FieldByName("item").AsString(), 3));
  auto contem = [](const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  for (itens.First(); !itens.Eof(); itens.Next()) {
    auto campo = [&](const char* nome) { return itens.FieldByName(nome); };
    const std::string item = Zerar(campo("item").AsString(), 3);
    const double qtde = campo("qtde").AsFloat();
    const Currency unitario = campo("valor_unitario").AsCurrency(), total = campo("valor_total").AsCurrency(),
                   desconto = campo("valor_desconto").AsCurrency(), acrescimo = campo("valor_acrescimo").AsCurrency();
    const int cancelado = static_cast<int>(campo("cancelado").AsInteger());
    TItemVenda l;
    l.Item = item;
    l.Codigo = static_cast<int>(campo("cod_produto").AsFloat());
    l.Produto = campo("PRODUTO").IsNull() || campo("PRODUTO").AsString().empty() ? campo("nome_estoque").AsString()
                                                                                  : campo("PRODUTO").AsString();
    l.Qtde = qtde;
    l.Preco = unitario;
    l.PrecoCusto = campo("valor_custo").AsCurrency();
    l.Desconto = desconto;
    l.Acrescimo = acrescimo;
    l.Total = total;
    l.Aliquota = campo("aliquota").AsFloat();
    l.CST = campo("cst").AsString();
    l.Unidade = campo("unidade").AsString();
    l.Tamanho = campo("tamanho").AsString();
    l.Cor = campo("cor").AsString();
    l.Abastecimento = IntToStr(campo("NUMABAST").IsNull() ? 0 : campo("NUMABAST").AsInteger());
    if (cancelado == 1) {
      r.TotalItens -= 1;
      // Undoes what the item added, so the cancellation row's total must be the amount the item
      // still counted for. An item of 20.00 with 2.00 off needs a cancellation row of 18.00 to
      // bring the sale back to zero.
      r.Total = Arredonda(r.Total - total, casas);
      l.Texto = LinhaCancelamento(campo("item").AsString(), qtde, unitario, total, casas, exibidas);
      l.Tipo = tlCancelado;
      l.Cancelado = 1;
      linhas.Adiciona(l);
      cancelados.push_back(item);
      continue;
    }
    if (cancelado == 2) {
      // The discount line keeps the line's total after the discount.
      r.Total = Arredonda(r.Total - desconto, casas);
      l.Texto = LinhaDescontoItem(campo("item").AsString(), qtde, desconto, unitario, casas, exibidas);
      l.Tipo = tlDesconto;
      l.Cancelado = 1;
      linhas.Adiciona(l);
      continue;
    }
    const bool descontoDaLinha = contem(comDesconto, item);
    l.Texto =
        LinhaItem(campo("item").AsString(), campo("cod_produto").AsString(), l.Produto, campo("unidade").AsString(),
                  qtde, unitario, ValorBrutoItem(unitario, qtde, casas), nullptr, casas, exibidas);
    l.Tipo = tlItem;
    l.Cancelado = 0;
    l.Grade = static_cast<int>(campo("GRADE").AsFloat());
    l.CodigoBarras = campo("GRADE_CODBARRAS").AsString();
    linhas.Adiciona(l);
    // A discount with no line of its own is shown as a text line right after the item. It does not
    // touch the total, which takes the row's valor_total as stored; the surcharge below works the
    // same way.
    if (desconto > 0 && !descontoDaLinha)
      linhas.Adiciona(LinhaDeTexto(LinhaDescontoRegistro(desconto, casas, exibidas), tlDesconto));
    if (acrescimo > 0) linhas.Adiciona(LinhaDeTexto(LinhaAcrescimoRegistro(acrescimo, casas, exibidas), tlAcrescimo));
    r.Total = Arredonda(r.Total + total, casas);
    r.TotalItens += 1;
    // Grows with each item row and does not shrink on a cancellation, so a cancelled number is not
    // handed out again. Three items with the second cancelled give TotalItens 2 and ProximoItem 4.
    r.ProximoItem += 1;
  }
  // An item with a cancellation line is a cancelled item, no longer tied to
  // its fuel dispensing (given back when it was cancelled).
  for (int r = 0; r < linhas.Tamanho(); ++r)
    if (linhas[r].Tipo == tlItem && contem(cancelados, linhas[r].Item))
      linhas.Altera(r, [](TItemVenda& l) {
        // Changing the type as well as the flag makes GravaItens write the item as cancelled,
        // since it keeps the first line it meets for a number.
        l.Tipo = tlCancelado;
        l.Cancelado = 1;
        l.Abastecimento = "0";
      });
  return r;
}

// ============================================================ a step on the till's database

namespace {

// What failed on the till's database and what the cashier does about it;
// none when the failure's text names no cause the cashier can mend.
struct TFalhaBanco {
  std::string Oque, Fazer;
};

// Searches the lower-cased text for fragments of the database's own messages, and the first match
// wins. SQLite's "database is locked" gives the in-use advice, and "disk I/O error" is found only
// because the case was folded first.
std::optional<TFalhaBanco> FalhaConhecida(const std::string& causa) {
  const std::string c = LowerCase(causa);
  const auto tem = [&c](const char* texto) { return c.find(texto) != std::string::npos; };
  if (tem("locked") || tem("busy"))
    return TFalhaBanco{"O banco de dados do caixa está em uso por outro programa.",
                       "Aguarde ou feche o outro programa e confirme a venda novamente."};
  if (tem("full")) return TFalhaBanco{"O disco do caixa está cheio.", "Libere espaço no disco e confirme a venda novamente."};
  if (tem("readonly") || tem("read-only") || tem("read only"))
    return TFalhaBanco{"O banco de dados do caixa não pode ser gravado (somente leitura).",
                       "Verifique a permissão de gravação do banco de dados e confirme a venda novamente."};
  if (tem("i/o error"))
    return TFalhaBanco{"O disco do caixa falhou ao gravar.", "Verifique o disco do caixa e confirme a venda novamente."};
  return std::nullopt;
}

// For messages that must always say something: an unrecognised cause gets a general text instead
// of none.
TFalhaBanco FalhaBanco(const std::string& causa) {
  return FalhaConhecida(causa).value_or(
      TFalhaBanco{"Houve um erro ao concluir a venda.", "Confirme a venda novamente; se persistir, chame o suporte."});
}

}  // namespace

// The step is run again from its beginning on each try, so it must undo its own partial work when
// it throws. The cause is also filled by a failure that a later try overcomes, so it has meaning
// only when the result is false.
bool TentaNoBanco(TConnection& c, const std::string& oque, const std::function<void()>& passo, std::string& causa) {
  // Covers all the tries: each gives up on a lock after about a second, so the cashier waits
  // around three seconds plus two pauses, not thirty.
  TEsperaCurtaBanco espera(c);
  for (int tentativa = 1; tentativa <= 3; ++tentativa) {
    try {
      passo();
      return true;
    } catch (const std::exception& e) {
      causa = e.what();
      RegistraNoLog(oque + " (tentativa " + IntToStr(tentativa) + "): " + causa);
      // No pause after the third failure, as no try follows it.
      if (tentativa < 3) Pausa(300);
    }
  }
  return false;
}

std::string FalhaDoBancoDoCaixa(const std::string& causa) {
  const std::optional<TFalhaBanco> f = FalhaConhecida(causa);
  // Uses FalhaConhecida directly because its fallback differs from the one in FalhaBanco: here
  // only what failed is told, with no instruction to confirm again.
  return f ? f->Oque : "O banco de dados do caixa não aceitou a gravação.";
}

std::string MensagemVendaNaoGravada(const std::string& causa) {
  const TFalhaBanco f = FalhaBanco(causa);
  // Joins what happened, what to do and a closing assurance with carriage returns. The assurance
  // holds only where the document and payments have been kept, so this text must not be swapped
  // with the one below, which says that nothing was issued.
  return "A VENDA NÃO FOI GRAVADA.\r" + f.Oque + "\r" + f.Fazer +
         "\rO documento e os pagamentos da venda estão guardados e não serão repetidos.";
}

std::string MensagemVendaNaoConcluida(const std::string& causa) {
  const TFalhaBanco f = FalhaBanco(causa);
  return "A VENDA NÃO FOI CONCLUÍDA.\r" + f.Oque + "\r" + f.Fazer +
         "\rNenhum documento foi emitido, e os cartões aprovados foram desfeitos.";
}

TEsperaCurtaBanco::TEsperaCurtaBanco(TConnection& c) : FConexao(c) {
  // The setting is in milliseconds and belongs to this connection. Other databases have no such
  // command and are left as they are.
  if (FConexao.Dialect() == TSqlDialect::sdSQLite) FConexao.ExecSQL("PRAGMA busy_timeout = 1000");
}

TEsperaCurtaBanco::~TEsperaCurtaBanco() {
  try {
    // Puts back a fixed ten seconds, not the value found on entry, so an object nested inside
    // another ends the short wait for both. The exception is caught because one that left a
    // destructor would end the program.
    if (FConexao.Dialect() == TSqlDialect::sdSQLite) FConexao.ExecSQL("PRAGMA busy_timeout = 10000");
  } catch (const std::exception& e) {
    RegistraNoLog("Espera do banco de dados: " + std::string(e.what()));
  }
}
