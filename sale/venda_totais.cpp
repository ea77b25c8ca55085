// The sale's running figures: the item discounts and the promotion engine.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/GradeVenda.h"
#include "sale/venda.h"

// Works out the sale's discounts and surcharges from the rows of the sale grid and leaves them in
// global totals. One path sums what the live rows already carry; the other runs the active
// promotions from the database over the item rows, with CalcDescRetorno turning a discount type
// into money for one pack. Both paths start from zero at each call, so repeating them does not
// pile up amounts. The promotion pass compares against rTotal_Venda, so that figure has to be
// current before it runs.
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

// Cancelled rows and rows that are not items stay out. Each partial sum is rounded again, so
// binary fractions do not build up over a long sale. Without a sale screen the default-constructed
// result comes back.
TAjustesItens AjustesItens() {
  TAjustesItens a;
  if (!frmVenda) return a;
  const TGradeVenda& grid = *frmVenda->grid;
  for (int r = 0; r < grid.rowCount(); ++r)
    if (grid.Inteiro(colTipo, r) == tlItem && grid.Inteiro(colCancelado, r) == 0) {
      a.Subtotal = Arredonda(a.Subtotal + ValorBrutoItem(grid.Numero(colPreco, r), grid.Numero(colQtde, r)));
      a.Desconto = Arredonda(a.Desconto + grid.Numero(colDesconto, r));
      a.Acrescimo = Arredonda(a.Acrescimo + grid.Numero(colAcrescimo, r));
    }
  return a;
}

void AtualizarTotaisDesc_Acres() {
  const TAjustesItens a = AjustesItens();
  rTotal_Desconto = a.Desconto;
  rTotal_Acrescimo = a.Acrescimo;
}

double ValorBrutoItem(double preco, double qtde) { return Arredonda(preco * qtde); }

namespace {

struct TLinhaPromo {
  int codigo;
  std::string grupo, subgrupo;
  double qtde, preco, total;
};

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
  const double desconto = p.FieldByName("DESCONTO").AsFloat();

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
    // Only complete packs count, and types 1 to 3 work on one unit's price per pack: six units at
    // 10.00, packs of 3 and 50 % give n = 2 and 2 * 5.00 = 10.00. Type 4 takes the pack's value,
    // 60.00 / 2 = 30.00, so a pack price of 25.00 also gives 2 * 5.00.
    const double n = Inteira(q / qtEntrada);
    return n > 0 ? n * CalcDescRetorno(tipoDesc, preco, desconto, qtEntrada, t / n) : 0;
  }
  if (tipoEntrada == 1 || tipoEntrada == 2) {
    const int alvo = StrToInt(Trim(entrada));
    const double passo = Inteira(qtEntrada);
    if (passo <= 0) throw EPromocao("quantidade de entrada zerada");
    double q = 0, t = 0, tm = 0, preco = 0;
    for (const TLinhaPromo& l : itens) {
      const std::string& g = tipoEntrada == 1 ? l.grupo : l.subgrupo;
      if (g.empty() || StrToInt(Trim(g)) != alvo) continue;
      q += l.qtde;
      t += l.total;
      preco = l.preco;
      // Keeps the running total at the last line that completed a pack exactly. With packs of 3
      // and lines of 2 and 1 at 10.00, then 1 at 8.00, tm stops at 30.00 while t goes on to 38.00.
      if (std::fmod(Inteira(q), passo) == 0) tm = t;
    }
    const double n = Inteira(q / qtEntrada);
    return n > 0 ? n * CalcDescRetorno(tipoDesc, preco, desconto, qtEntrada, tm / n) : 0;
  }
  if (tipoEntrada == 3) {
    std::vector<std::string> partes;
    std::string parte;
    for (char c : entrada) {
      if (c == ';') {
        partes.push_back(Trim(parte));
        parte.clear();
      } else {
        parte += c;
      }
    }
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
      // The scarcest component limits the kits, and a missing one brings n to 0. For "12;2;15;1;"
      // with five of 12 and three of 15, n = min(2, 3) = 2; at 4.00 and 10.00 each kit is worth
      // 18.00.
      n = std::min(n, Inteira(q / qtdeComponente));
    }
    return n > 0 ? n * CalcDescRetorno(tipoDesc, kit, desconto, 0, kit) : 0;
  }
  return 0;
}

}  // namespace

void AtualizarDescontoTotal() {
  rTotal_Desconto_Promo = 0;
  if (!frmVenda) return;
  const TGradeVenda& grid = *frmVenda->grid;
  std::vector<TLinhaPromo> itens;
  for (int r = 0; r < grid.rowCount(); ++r)
    if (grid.Inteiro(colTipo, r) == tlItem)
      itens.push_back({grid.Inteiro(colCodigo, r), grid.Texto(colGrupo, r), grid.Texto(colSubGrupo, r),
                       grid.Numero(colQtde, r), grid.Numero(colPreco, r), grid.Numero(colTotal, r)});

  TQuery p(&frmmodulo->Conexao_pdv, "select * from promocao where ativo = 1 and data_inicio <= :dt and data_fim >= :dt");
  p.ParamByName("dt").SetDateTime(Now());
  p.Open();
  for (; !p.Eof(); p.Next()) {
    if (p.FieldByName("C_CLI_IDENT").AsInteger() == 1 && sCli_CPF.empty()) continue;
    if (p.FieldByName("C_MAIORQUE").AsFloat() > rTotal_Venda) continue;
    // Each promotion has its own try, so one with bad data is logged and adds nothing while the
    // others still count.
    try {
      const double d = DescontoPromocao(p, itens);
      if (!std::isfinite(d)) throw EPromocao("desconto inválido");
      rTotal_Desconto_Promo = Arredonda(rTotal_Desconto_Promo + d);
    } catch (const std::exception& e) {
      try {
        LogPDV("Erro ao computar promoção " + p.FieldByName("CODIGO").AsString() + ", motivo: " + e.what());
      } catch (const std::exception&) {
      }
    }
  }
}
