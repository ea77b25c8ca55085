/*
 * Works out a sale's money figures: line amounts, the items' own discounts and surcharges, and
 * what the active promotions take off. AtualizarDescontoTotal hands the till's database and the
 * sale to DescontoPromocoes, which copies the item lines to plain rows, has DescontoPromocao weigh
 * them against one promotion record at a time, and lets CalcDescRetorno turn the promotion's kind
 * into an amount. The sale's rTotal_Venda must be current before that call, since promotions are
 * filtered by it. Sums are rounded at each step, so the order of lines and promotions can matter
 * to the last place.
 */
#include "sale/TotaisVenda.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/ArquivoLog.h"
#include "app/CaixaDaVenda.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

std::string formatfloat(const std::string& formato, double valor, int casas) {
  return FormatFloat(formato, Arredonda(valor, casas));
}
std::string formatfloat(const std::string& formato, Currency valor, int casas) {
  return FormatFloat(formato, Arredonda(valor, casas));
}

// Two places give "###,###,##0.00". A negative `casas` is held at zero, as it would become a huge
// length in the string's constructor.
std::string FormatoValor(int casas) { return "###,###,##0." + std::string(std::max(casas, 0), '0'); }
std::string FormatoGrade(int casas) { return "########0." + std::string(std::max(casas, 0), '0'); }

int CasasExibidasDoItem(Currency totalItem, int confereCasaDecimal) {
  if (confereCasaDecimal != 1) return 2;
  const std::string total = FloatToStr(totalItem.ToDouble(), TFormatSettings::Brazilian());
  double casas = 0;
  // The size is tested first so that substr has both characters: "1,234" yields "34" and three
  // places, while "12,5" is too short and stays at two.
  const bool tres =
      total.size() >= 5 && TryStrToFloat(total.substr(3, 2), casas, TFormatSettings::Brazilian()) && casas > 0;
  return tres ? 3 : 2;
}

std::string ValorDaLista(Currency valor) { return FormatFloat("###,###,##0.00", valor); }

std::string formatqtde(const std::string& formato, double qtde) { return FormatFloat(formato, qtde); }

// With a price of 20, kind 1 and 10 give 2 (a percentage), and kind 3 and 15 give 5 (the price
// brought down to 15). Kind 4 does the same from `valor`, the amount of a whole group. An unknown
// kind discounts nothing.
double CalcDescRetorno(int tipo, double preco, double desconto, double quantidade, double valor) {
  switch (tipo) {
    case 0: return desconto;
    case 1: return preco * desconto / 100;
    case 2: return preco * desconto;
    case 3: return preco - desconto;
    case 4: return valor - desconto;
    default: return 0;
  }
}

TAjustesItens AjustesItens(const TItensVenda& itens, int casas) {
  TAjustesItens a;
  for (const TItemVenda& i : itens.Linhas())
    if (i.Ativo()) {
      // The subtotal is rebuilt from price and quantity, before any discount, instead of being
      // read from the line's total.
      a.Subtotal = Arredonda(a.Subtotal + ValorBrutoItem(i.Preco, i.Qtde, casas), casas);
      a.Desconto = Arredonda(a.Desconto + i.Desconto, casas);
      a.Acrescimo = Arredonda(a.Acrescimo + i.Acrescimo, casas);
    }
  return a;
}

void AtualizarTotaisDesc_Acres(TVendaAberta& venda, int casas) {
  const TAjustesItens a = AjustesItens(venda.Itens, casas);
  venda.rTotal_Desconto = a.Desconto;
  venda.rTotal_Acrescimo = a.Acrescimo;
}

// Both sides carry the scale twice, so they compare as integers, in 128 bits because the products
// can outgrow 64. A discount of 1.00 on 10.00 with a maximum of 10 gives equal sides, hence false;
// on a zero price any positive discount is above.
bool DescontoAcimaDoMaximo(Currency desconto, Currency preco, double maximo) {
  using int128 = __int128;
  // desconto / preco x 100 > maximo, without a quotient to round.
  return int128(desconto.Raw()) * 100 * Currency::Scale > int128(preco.Raw()) * Currency(maximo).Raw();
}

// The quantity is any double (a weight, a total over a price), so the
// product is taken as the double it always was and rounded once.
Currency ValorBrutoItem(Currency preco, double qtde, int casas) {
  return Currency(Arredonda(preco.ToDouble() * qtde, casas));
}

namespace {

struct TLinhaPromo {
  int codigo;
  std::string grupo, subgrupo;
  double qtde, preco, total;
};

// Raised for a promotion that cannot be computed; DescontoPromocoes catches it, logs it and goes
// on to the next one.
class EPromocao : public Exception {
  using Exception::Exception;
};

double Inteira(double v) { return std::trunc(v); }

// The discount of one promotion over the live items.
double DescontoPromocao(const TQuery& p, const std::vector<TLinhaPromo>& itens) {
  const int tipoEntrada = static_cast<int>(p.FieldByName("TIPO_ENTRADA").AsInteger());
  const std::string entrada = p.FieldByName("ENTRADA").AsString();
  const double qtEntrada = p.FieldByName("QT_ENTRADA").AsFloat();
  const int tipoDesc = static_cast<int>(p.FieldByName("TIPO_DESC").AsInteger());
  const double desconto = p.FieldByName("DESCONTO").AsCurrency().ToDouble();

  if (tipoEntrada == 0) {
    const int produto = StrToInt(Trim(entrada));
    if (qtEntrada <= 0) throw EPromocao("quantidade de entrada zerada");
    double q = 0, t = 0, preco = 0;
    for (const TLinhaPromo& l : itens)
      if (l.codigo == produto) {
        q += l.qtde;
        t += l.total;
        preco = l.preco;
      }
    // Only complete groups count: 7 units with an entry of 3 make 2 groups, so a fixed discount of
    // 5 gives 10. The test on n below also keeps t / n from dividing by zero.
    const double n = Inteira(q / qtEntrada);
    return n > 0 ? n * CalcDescRetorno(tipoDesc, preco, desconto, qtEntrada, t / n) : 0;
  }
  if (tipoEntrada == 1 || tipoEntrada == 2) {
    const int alvo = StrToInt(Trim(entrada));
    const double passo = Inteira(qtEntrada);
    // An entry quantity below one truncates to zero and is refused here, before fmod uses it as
    // divisor.
    if (passo <= 0) throw EPromocao("quantidade de entrada zerada");
    double q = 0, t = 0, tm = 0, preco = 0;
    for (const TLinhaPromo& l : itens) {
      const std::string& g = tipoEntrada == 1 ? l.grupo : l.subgrupo;
      // Lines without a group are passed over before StrToInt, which cannot convert blank text.
      if (g.empty() || StrToInt(Trim(g)) != alvo) continue;
      q += l.qtde;
      t += l.total;
      preco = l.preco;
      // Keeps the running total as of the last line that completes a multiple of `passo`. With a
      // step of 3 and lines of 2, 1 and 1 units at 10, tm stays at 30 and the fourth unit is left
      // out.
      if (std::fmod(Inteira(q), passo) == 0) tm = t;
    }
    const double n = Inteira(q / qtEntrada);
    return n > 0 ? n * CalcDescRetorno(tipoDesc, preco, desconto, qtEntrada, tm / n) : 0;
  }
  if (tipoEntrada == 3) {
    std::vector<std::string> partes;
    std::string parte;
    for (char c : entrada) {
      // A part is stored only when its semicolon arrives, so the last quantity needs one too:
      // "10;2;11;1;" is two of product 10 and one of product 11.
      if (c == ';') {
        partes.push_back(Trim(parte));
        parte.clear();
      } else {
        parte += c;
      }
    }
    // Past this check the loop runs at least once, so n never keeps its starting maximum.
    if (partes.size() < 2) return 0;
    double kit = 0, n = std::numeric_limits<double>::max();
    for (size_t i = 0; i + 1 < partes.size(); i += 2) {
      const int produto = StrToInt(partes[i]);
      const double qtdeComponente = StrToFloat(partes[i + 1], TFormatSettings::Invariant());
      if (qtdeComponente <= 0) throw EPromocao("quantidade do componente zerada");
      double q = 0, preco = 0;
      for (const TLinhaPromo& l : itens)
        if (l.codigo == produto) {
          q += l.qtde;
          preco = l.preco;
        }
      kit += qtdeComponente * preco;
      // The scarcest component sets the number of kits: 5 sold where 2 are needed and 2 sold where
      // 1 is needed make 2 kits. A component absent from the sale makes it zero.
      n = std::min(n, Inteira(q / qtdeComponente));
    }
    return n > 0 ? n * CalcDescRetorno(tipoDesc, kit, desconto, 0, kit) : 0;
  }
  return 0;
}

}  // namespace

Currency DescontoPromocoes(TConnection& banco, const TItensVenda& itens, Currency totalVenda, bool clienteIdentificado,
                           int casas) {
  std::vector<TLinhaPromo> linhas;
  for (const TItemVenda& i : itens.Linhas())
    if (i.Tipo == tlItem)
      linhas.push_back({i.Codigo, i.Grupo, i.SubGrupo, i.Qtde, i.Preco.ToDouble(), i.Total.ToDouble()});

  double total = 0;
  TQuery p(&banco, "select * from promocao where ativo = 1 and data_inicio <= :dt and data_fim >= :dt");
  p.ParamByName("dt").SetDateTime(Now());
  p.Open();
  for (; !p.Eof(); p.Next()) {
    if (p.FieldByName("C_CLI_IDENT").AsInteger() == 1 && !clienteIdentificado) continue;
    // A sale total equal to C_MAIORQUE still qualifies.
    if (p.FieldByName("C_MAIORQUE").AsCurrency() > totalVenda) continue;
    try {
      const double d = DescontoPromocao(p, linhas);
      // One NaN or infinity added to the total would spoil the discounts of all the other
      // promotions.
      if (!std::isfinite(d)) throw EPromocao("desconto inválido");
      total = Arredonda(total + d, casas);
    } catch (const std::exception& e) {
      // Reading the code or writing the log may fail as well; that must not stop the remaining
      // promotions.
      try {
        LogPDV("Erro ao computar promoção " + p.FieldByName("CODIGO").AsString() + ", motivo: " + e.what());
      } catch (const std::exception&) {
      }
    }
  }
  // Summed in doubles, each step rounded to the sale's places: the cents
  // the promotions always gave.
  return Currency(total);
}

// A customer counts as identified once the sale has a CPF. The result replaces the previous
// promotion discount, so calling again after a change to the lines does not add it twice.
void AtualizarDescontoTotal(const TCaixaDaVenda& caixa, TVendaAberta& venda) {
  venda.rTotal_Desconto_Promo = DescontoPromocoes(caixa.Banco(), venda.Itens, venda.rTotal_Venda,
                                                  !venda.Cliente.CPF.empty(), caixa.Ajustes().CasasDecimais);
}
