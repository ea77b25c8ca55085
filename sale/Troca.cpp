#include "sale/Troca.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "app/ArquivoLog.h"
#include "app/ImpressaoRelatorio.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "report/Relatorio.h"

namespace {

// The voucher's printout: value, time, the sale's number and the EAN-13 of
// the voucher's number, on the receipt roll.
const char* const kModeloVoucher = R"(<relatorio titulo="Voucher de Troca">
  <variavel nome="numero" valor=""/>
  <variavel nome="valor" valor=""/>
  <variavel nome="hora" valor=""/>
  <variavel nome="barras" valor=""/>
  <pagina formato="bobina80" altura="0" margem-esquerda="4" margem-direita="4" margem-superior="4" margem-inferior="6">
    <banda tipo="titulo" nome="Voucher" altura="62">
      <texto largura="72" altura="8" alinhamento="centro" negrito="sim" tamanho="14">VOUCHER DE TROCA</texto>
      <texto y="11" largura="72" altura="5" alinhamento="centro" tamanho="9">VALOR</texto>
      <texto y="16" largura="72" altura="9" alinhamento="centro" negrito="sim" tamanho="18">R$[valor]</texto>
      <texto y="27" largura="72" altura="5" alinhamento="centro" tamanho="9">[hora]</texto>
      <texto y="32" largura="72" altura="5" alinhamento="centro" tamanho="9">Número: [numero]</texto>
      <barras nome="CodigoBarras" tipo="ean13" y="39" largura="72" altura="18" modulo="0.375">[barras]</barras>
      <texto y="57" largura="72" altura="5" alinhamento="centro" tamanho="9">[barras]</texto>
    </banda>
  </pagina>
</relatorio>)";

bool SoDigitos(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

double Quantidade(const TQuery& q, const char* campo) {
  const TField& f = q.FieldByName(campo);
  return f.IsNull() ? 0 : f.AsFloat();
}

Currency Dinheiro(const TQuery& q, const char* campo) {
  const TField& f = q.FieldByName(campo);
  return f.IsNull() ? Currency() : f.AsCurrency();
}

// Money of the records in whole cents (half a cent away from zero).
int64_t Centavos(Currency valor) { return valor.Rounded(2).Raw() / (Currency::Scale / 100); }
Currency DeCentavos(int64_t centavos) { return Currency::FromRaw(centavos * (Currency::Scale / 100)); }

// a × b / c rounded to the nearest cent, halves away from zero.
int64_t Proporcao(int64_t a, int64_t b, int64_t c) {
  const int64_t p = a * b;
  return (p >= 0 ? p + c / 2 : p - c / 2) / c;
}

// The next voucher key: SEQUENCIA.TROCA keeps the last one given; one
// statement advances it, so that two tills on one database never take the
// same key. A till whose vouchers came before the counter goes on after
// their largest key.
int64_t ProximaChaveTroca(TConnection& c) {
  TQuery q(&c, "update SEQUENCIA set TROCA = coalesce(TROCA, (select max(CODIGO) from TROCA), 0) + 1");
  if (q.ExecSQL() == 0) throw Exception("A tabela SEQUENCIA não tem registro para numerar os vouchers de troca");
  q.SetSQL("select TROCA from SEQUENCIA");
  q.Open();
  return q.Fields(0).AsInteger();
}

// A random voucher number from 0 to 99999998, 12 digits, that no voucher
// has yet.
std::string NovoIdent(TConnection& c) {
  static std::mt19937 gerador{std::random_device{}()};
  std::uniform_int_distribution<int> sorteio(0, 99999998);
  TQuery q(&c, "select count(*) from TROCA where IDENT = :ident");
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    const std::string ident = Zerar(IntToStr(sorteio(gerador)), 12);
    q.ParamByName("ident").SetString(ident);
    q.Open();
    if (q.Fields(0).AsInteger() == 0) return ident;
  }
  throw Exception("Não foi possível sortear um número livre para o voucher de troca");
}

// Flagged by an exchange: the sale has a voucher. Exchanges recorded
// before flagged the whole sale cancelled.
bool TemVoucher(TConnection& c, const std::string& numero) {
  TQuery q(&c, "select count(*) from TROCA where COD_CUPOM = :num");
  q.ParamByName("num").SetString(numero);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

// What the vouchers of the sale of that number are worth together.
int64_t ValorDosVouchers(TConnection& c, const std::string& numero) {
  TQuery q(&c, "select sum(VALOR) from TROCA where COD_CUPOM = :num");
  q.ParamByName("num").SetString(numero);
  q.Open();
  return q.Fields(0).IsNull() ? 0 : Centavos(q.Fields(0).AsCurrency());
}

bool TemLinhaViva(TConnection& c, const std::string& cupom) {
  TQuery q(&c, "select count(*) from CUPOM_ITEM where cod_cupom = :cod and cancelado = 0");
  q.ParamByName("cod").SetString(cupom);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

TVoucherTroca LeVoucher(const TQuery& q) {
  TVoucherTroca v;
  v.Codigo = q.FieldByName("CODIGO").AsInteger();
  v.Ident = q.FieldByName("IDENT").AsString();
  v.CodCupom = q.FieldByName("COD_CUPOM").AsString();
  v.Valor = DeCentavos(Centavos(Dinheiro(q, "VALOR")));
  v.Aberto = q.FieldByName("DATA_ABERTO").IsNull() ? 0 : q.FieldByName("DATA_ABERTO").AsDateTime();
  return v;
}

template <class F>
void EmTransacao(TConnection& c, const F& trabalho) {
  c.StartTransaction();
  try {
    trabalho();
    c.Commit();
  } catch (...) {
    if (c.InTransaction()) c.Rollback();
    throw;
  }
}

}  // namespace

std::optional<TVendaTroca> VendaParaTroca(TConnection& c, const std::string& numero, bool porNFCe) {
  const std::string campos = "select codigo, numero, cancelado, nfce_cancelada, valor_produto, valor_total from CUPOM";
  TQuery q(&c, campos + (porNFCe ? " where nfce_num = :num" : " where numero = :num"));
  if (porNFCe)
    q.ParamByName("num").SetInteger(StrToInt64Def(numero, -1));
  else  // sale numbers are kept with six digits, as the cashier need not type them
    q.ParamByName("num").SetString(Zerar(numero, 6));
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  TVendaTroca venda;
  venda.Codigo = q.FieldByName("codigo").AsString();
  venda.Numero = q.FieldByName("numero").AsString();
  venda.Cancelada = Trim(q.FieldByName("nfce_cancelada").AsString()) == "S" ||
                    (q.FieldByName("cancelado").AsInteger() == 1 && !TemVoucher(c, venda.Numero));
  // The sale's own discount or surcharge (given at its payment, or its
  // promotions) is what it charged over its lines: each line bears its
  // share in proportion to what it cost.
  const int64_t produtos = Centavos(Dinheiro(q, "valor_produto"));
  const bool comTotal = !q.FieldByName("valor_total").IsNull() && produtos > 0;
  if (comTotal) venda.Total = DeCentavos(Centavos(Dinheiro(q, "valor_total")));
  const int64_t ajuste = comTotal ? Centavos(*venda.Total) - produtos : 0;

  // Products are looked up one by one: their code is a text in the catalogue
  // and a number in the sale's lines.
  TQuery produto(&c, "select nome, preco_venda from ESTOQUE where codigo = :cod");
  TQuery linhas(&c,
                "select codigo, cod_produto, qtde, valor_subtotal, valor_desconto, valor_acrescimo, cancelado"
                " from CUPOM_ITEM where cod_cupom = :cod_cupom order by item, codigo");
  linhas.ParamByName("cod_cupom").SetString(venda.Codigo);
  for (linhas.Open(); !linhas.Eof(); linhas.Next()) {
    TItemTroca item;
    item.Codigo = linhas.FieldByName("codigo").AsString();
    item.Produto = linhas.FieldByName("cod_produto").AsString();
    item.Qtde = Quantidade(linhas, "qtde");
    const int64_t pago = Centavos(Dinheiro(linhas, "valor_subtotal")) - Centavos(Dinheiro(linhas, "valor_desconto")) +
                         Centavos(Dinheiro(linhas, "valor_acrescimo"));
    item.Valor = DeCentavos(pago + (ajuste ? Proporcao(ajuste, pago, produtos) : 0));
    item.Trocado = linhas.FieldByName("cancelado").AsInteger() != 0;
    produto.ParamByName("cod").SetString(item.Produto);
    produto.Open();
    if (!produto.IsEmpty()) {
      item.Nome = produto.FieldByName("nome").AsString();
      item.Preco = Dinheiro(produto, "preco_venda");
    }
    venda.Itens.push_back(item);
  }
  return venda;
}

namespace {

std::string JaTrocado(const TVendaTroca& venda, const TItemTroca& item) {
  return "O item " + item.Nome + " da venda " + venda.Numero + " já foi trocado ou cancelado.";
}

}  // namespace

std::string RecusaDaTroca(const TVendaTroca& venda, const std::set<std::string>& linhas) {
  if (venda.Cancelada) return "A venda " + venda.Numero + " está cancelada: não pode ser trocada.";
  for (const TItemTroca& item : venda.Itens)
    if (item.Trocado && linhas.count(item.Codigo)) return JaTrocado(venda, item);
  return "";
}

TVoucherTroca EmiteVoucherTroca(TConnection& c, const TVendaTroca& venda, const std::set<std::string>& linhas) {
  if (const std::string recusa = RecusaDaTroca(venda, linhas); !recusa.empty()) throw Exception(recusa);
  TVoucherTroca v;
  v.CodCupom = venda.Numero;
  v.Aberto = Now();
  EmTransacao(c, [&] {
    // Each ticked line once, and only while it is live: a line exchanged
    // or cancelled gives no credit again.
    TQuery flag(&c, "update CUPOM_ITEM set cancelado = 1 where cod_cupom = :cod and codigo = :linha and cancelado = 0");
    for (const TItemTroca& item : venda.Itens) {
      if (!linhas.count(item.Codigo)) continue;
      flag.ParamByName("cod").SetString(venda.Codigo);
      flag.ParamByName("linha").SetString(item.Codigo);
      if (flag.ExecSQL() == 0) throw Exception(JaTrocado(venda, item));  // by another till meanwhile
      v.Valor += item.Valor;
    }
    // The shares of the sale's discount are rounded line by line: what the
    // sale has still to give back bounds them, and the last lines take it.
    if (venda.Total) {
      const Currency resta = DeCentavos(std::max<int64_t>(0, Centavos(*venda.Total) - ValorDosVouchers(c, venda.Numero)));
      if (!TemLinhaViva(c, venda.Codigo) || v.Valor > resta) v.Valor = resta;
    }
    v.Codigo = ProximaChaveTroca(c);
    v.Ident = NovoIdent(c);
    TQuery q(&c,
             "insert into TROCA(codigo, ident, cod_cupom, data_aberto, valor)\n"
             "values(:codigo, :ident, :cod_cupom, :data_aberto, :valor)");
    q.ParamByName("codigo").SetInteger(v.Codigo);
    q.ParamByName("ident").SetString(v.Ident);
    q.ParamByName("cod_cupom").SetString(v.CodCupom);
    q.ParamByName("data_aberto").SetDateTime(v.Aberto);
    q.ParamByName("valor").SetCurrency(v.Valor);
    q.ExecSQL();
  });
  return v;
}

std::string NumeroDoVoucher(const std::string& digitado) {
  const std::string t = Trim(digitado);
  if (t.size() == 13 && SoDigitos(t) && ValidarGTIN(t).empty()) return t.substr(0, 12);
  return t;
}

std::optional<TVoucherTroca> VoucherAberto(TConnection& c, const std::string& digitado) {
  const std::string numero = NumeroDoVoucher(digitado);
  if (!SoDigitos(numero)) return std::nullopt;
  TQuery q(&c, "select * from TROCA where ident = :cod and data_resgate is null");
  // Typed without its leading zeros, the number is the stored one all the same.
  q.ParamByName("cod").SetString(numero.size() < 12 ? Zerar(numero, 12) : numero);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return LeVoucher(q);
}

bool TomaVoucher(TConnection& c, const std::string& ident, const std::string& venda, Currency totalVenda,
                 int operador) {
  TQuery q(&c,
           "update TROCA set operador = :operador, data_resgate = :data, valor_final = :valor, cupom_resgate = :venda"
           " where ident = :ident and data_resgate is null");
  q.ParamByName("operador").SetInteger(operador);
  q.ParamByName("data").SetDateTime(Now());
  q.ParamByName("valor").SetCurrency(totalVenda);
  q.ParamByName("venda").SetString(venda);
  q.ParamByName("ident").SetString(ident);
  return q.ExecSQL() == 1;
}

std::optional<TVoucherTroca> VoucherDaVenda(TConnection& c, const std::string& venda) {
  TQuery q(&c, "select * from TROCA where cupom_resgate = :venda order by codigo desc");
  q.ParamByName("venda").SetString(venda);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return LeVoucher(q);
}

void ResgataVouchers(TConnection& c, const std::vector<TFormaVenda>& formas, const std::string& reserva,
                     const std::string& cupom, Currency totalVenda, int operador) {
  // What the open sale took and its payment does not use is open again.
  ReabreVouchers(c, reserva);
  for (const TFormaVenda& f : formas) {
    if (f.Voucher.empty()) continue;
    // Checked open as it was typed and taken since: only another sale
    // between the two statements above could have redeemed it. The sale's
    // document exists and is recorded all the same; the double use is left
    // for the office.
    if (!TomaVoucher(c, f.Voucher, cupom, totalVenda, operador))
      LogPDV("Voucher de troca " + f.Voucher + " já resgatado, usado outra vez pela venda " + cupom);
  }
}

void ReabreVouchers(TConnection& c, const std::string& cupom) {
  TQuery q(&c,
           "update TROCA set operador = null, data_resgate = null, valor_final = null, cupom_resgate = null"
           " where cupom_resgate = :cupom");
  q.ParamByName("cupom").SetString(cupom);
  q.ExecSQL();
}

std::vector<TVoucherTroca> VouchersAbertosDaVenda(TConnection& c, const std::string& numero) {
  TQuery q(&c, "select * from TROCA where cod_cupom = :numero and data_resgate is null order by codigo");
  q.ParamByName("numero").SetString(numero);
  std::vector<TVoucherTroca> vouchers;
  for (q.Open(); !q.Eof(); q.Next()) vouchers.push_back(LeVoucher(q));
  return vouchers;
}

std::string ImprimeVoucherTroca(const TVoucherTroca& voucher) {
  TRelatorio rel;
  rel.CarregarDoTexto(kModeloVoucher);
  rel.SetVariavelTexto("numero", voucher.CodCupom);
  rel.SetVariavelTexto("hora", FormatDateTime("dd/mm/yy hh:nn:ss", Now()));
  rel.SetVariavelTexto("valor", FormatFloatBr(voucher.Valor, "#,##0.00"));
  rel.SetVariavelTexto("barras", voucher.Ident);
  if (!rel.Preparar()) throw ERelatorio("O voucher de troca " + voucher.Ident + " não tem o que imprimir");
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarProgresso = false;
  opcoes.Silencioso = true;  // the exchange's own message says where it went
  opcoes.NomeDocumento = "Voucher de Troca " + voucher.Ident;
  return ImprimeRelatorio(rel.Documento(), opcoes, "Troca", voucher.Ident);
}
