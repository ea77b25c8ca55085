#include "app/Mesa.h"

#include <algorithm>

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

namespace {

// The line read again matches the one handed over: same product, the same
// quantity and total as read, still cancelled or not.
bool MesmaLinha(const TLinhaMesa& a, const TLinhaMesa& b) {
  return a.CodProduto == b.CodProduto && a.Cancelado == b.Cancelado && a.Qtde == b.Qtde && a.Total == b.Total;
}

void ExecutaIgnorandoFalha(TConnection& conexao, const std::string& sql, int numero) {
  try {
    TQuery q(&conexao, sql);
    q.ParamByName("mesa").SetInteger(numero);
    q.ExecSQL();
  } catch (const std::exception& e) {
    LogPDV("Mesa " + IntToStr(numero) + " liberada, sem registro em r000003: " + e.what());
  }
}

int64_t LinhasNaMesa(TConnection& conexao, int numero) {
  TQuery q(&conexao, "select count(*) from r000002 where cod_mesa = :mesa");
  q.ParamByName("mesa").SetInteger(numero);
  q.Open();
  return q.Fields(0).AsInteger();
}

void InsereRegistroMesa(TConnection& conexao, int numero, const TRegistroMesa& registro) {
  TQuery mesa(&conexao, "insert into r000001 (codigo, data, hora, ecf, cer, coo) values (:c, :d, :h, :e, :r, :o)");
  mesa.ParamByName("c").SetInteger(numero);
  mesa.ParamByName("d").SetDateTime(registro.Data);
  mesa.ParamByName("h").SetDateTime(registro.Hora);
  mesa.ParamByName("e").SetString(registro.Ecf);
  mesa.ParamByName("r").SetString(registro.Cer);
  mesa.ParamByName("o").SetString(registro.Coo);
  mesa.ExecSQL();
}

// A table with lines left after its claim (a waiter's order committed
// after the claim counted none) stays open: its row, gone with the claim,
// is put back as it was read, for the list shows only tables with their
// row. True when lines are left.
bool MantemMesaComLinhas(TConnection& conexao, const TConsumoMesa& consumo) {
  if (LinhasNaMesa(conexao, consumo.Numero) == 0) return false;
  if (consumo.Registro && !LeRegistroMesa(conexao, consumo.Numero)) {
    InsereRegistroMesa(conexao, consumo.Numero, *consumo.Registro);
    LogPDV("Mesa " + IntToStr(consumo.Numero) + ": linhas lançadas durante a conclusão; a mesa continua aberta");
  }
  return true;
}

}  // namespace

std::optional<TRegistroMesa> LeRegistroMesa(TConnection& conexao, int numero) {
  TQuery q(&conexao, "select * from r000001 where codigo = :codigo");
  q.ParamByName("codigo").SetInteger(numero);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return TRegistroMesa{q.FieldByName("data").AsDateTime(), q.FieldByName("hora").AsDateTime(),
                       Trim(q.FieldByName("ecf").AsString()), Trim(q.FieldByName("cer").AsString()),
                       Trim(q.FieldByName("coo").AsString())};
}

std::vector<TLinhaMesa> LinhasMesa(TConnection& conexao, int numero) {
  TQuery q(&conexao,
           "select r000002.*, c000025.produto, c000025.unidade, c000025.cst, c000025.aliquota, c000025.codbarra"
           " from r000002, c000025"
           " where r000002.cod_produto = c000025.codigo"
           " and r000002.cod_mesa = :mesa"
           " order by r000002.codigo");
  q.ParamByName("mesa").SetInteger(numero);
  std::vector<TLinhaMesa> linhas;
  for (q.Open(); !q.Eof(); q.Next()) {
    TLinhaMesa l;
    l.Codigo = static_cast<int>(q.FieldByName("codigo").AsInteger());
    l.CodProduto = Trim(q.FieldByName("cod_produto").AsString());
    l.Produto = q.FieldByName("produto").AsString();
    l.Unidade = q.FieldByName("unidade").AsString();
    l.Cst = Trim(q.FieldByName("cst").AsString());
    l.CodBarra = Trim(q.FieldByName("codbarra").AsString());
    l.Aliquota = q.FieldByName("aliquota").AsFloat();
    l.Qtde = q.FieldByName("qtde").AsFloat();
    l.Unitario = q.FieldByName("unitario").AsCurrency();
    l.Total = q.FieldByName("total").AsCurrency();
    l.Cancelado = q.FieldByName("cancelado").AsInteger() != 0;
    l.FormaPagamento = static_cast<int>(q.FieldByName("forma_pagamento").AsInteger());
    l.Impresso = q.FieldByName("impresso").AsInteger() != 0;
    l.NaoAguarda = q.FieldByName("nao_aguarda").AsInteger() != 0;
    linhas.push_back(std::move(l));
  }
  return linhas;
}

TEstadoConsumo ConfereConsumo(TConnection& conexao, const TConsumoMesa& consumo) {
  if (consumo.Linhas.empty())
    return LeRegistroMesa(conexao, consumo.Numero) ? TEstadoConsumo::Intacto : TEstadoConsumo::JaConcluido;
  const std::vector<TLinhaMesa> agora = LinhasMesa(conexao, consumo.Numero);
  size_t ausentes = 0, diferentes = 0;
  for (const TLinhaMesa& l : consumo.Linhas) {
    auto a = std::find_if(agora.begin(), agora.end(), [&](const TLinhaMesa& x) { return x.Codigo == l.Codigo; });
    if (a == agora.end())
      ++ausentes;
    else if (!MesmaLinha(*a, l))
      ++diferentes;
  }
  if (ausentes == consumo.Linhas.size()) return TEstadoConsumo::JaConcluido;
  return ausentes + diferentes == 0 ? TEstadoConsumo::Intacto : TEstadoConsumo::Alterado;
}

namespace {

// One attempt at TomaMesa. Every row is reached by its key, so that only
// the rows of this table are locked: the back office has no index on
// cod_mesa, and a search by it inside the transaction would lock every line
// of the restaurant, deadlocking two tills that take two tables.
TEstadoConsumo TentaTomarMesa(TConnection& conexao, const TConsumoMesa& consumo,
                              const TAntesDoCommit& antesDoCommit) {
  IniciaNaBase(conexao);
  try {
    int64_t apagadas = 0;
    for (const TLinhaMesa& l : consumo.Linhas) {
      // The quantity and the total as they were read, to the ten-thousandth,
      // bound as exact decimals: a DECIMAL column compares exactly, a double
      // one by the value it gave.
      TQuery q(&conexao,
               std::string("delete from r000002 where codigo = :codigo and cod_mesa = :mesa"
                           " and cod_produto = :produto"
                           " and round(qtde, 4) = :qtde and round(total, 4) = :total and ") +
                   (l.Cancelado ? "cancelado <> 0" : "(cancelado is null or cancelado = 0)"));
      q.ParamByName("mesa").SetInteger(consumo.Numero);
      q.ParamByName("codigo").SetInteger(l.Codigo);
      q.ParamByName("produto").SetString(l.CodProduto);
      q.ParamByName("qtde").SetCurrency(Currency(l.Qtde));
      q.ParamByName("total").SetCurrency(l.Total);
      apagadas += q.ExecSQL();
    }
    if (apagadas != static_cast<int64_t>(consumo.Linhas.size())) {
      conexao.Rollback();
      const TEstadoConsumo estado = ConfereConsumo(conexao, consumo);
      return estado == TEstadoConsumo::Intacto ? TEstadoConsumo::Alterado : estado;
    }
    // The lines left (ordered meanwhile) are counted by a plain read, which
    // locks none; the table's row goes when there are none. A line the
    // count cannot see yet (committed by a waiter before this commit) gets
    // the row back once this is committed (MantemMesaComLinhas).
    bool livre = false;
    if (LinhasNaMesa(conexao, consumo.Numero) == 0) {
      TQuery mesa(&conexao, "delete from r000001 where codigo = :codigo");
      mesa.ParamByName("codigo").SetInteger(consumo.Numero);
      livre = mesa.ExecSQL() > 0;
    }
    if (consumo.Linhas.empty() && !livre && !LeRegistroMesa(conexao, consumo.Numero)) {
      conexao.Rollback();
      return TEstadoConsumo::JaConcluido;
    }
    ConfirmaNaBase(conexao,
                   "Retaguarda: tomada da " + std::string(consumo.Comanda ? "comanda " : "mesa ") +
                       IntToStr(consumo.Numero),
                   antesDoCommit);
  } catch (...) {
    if (conexao.InTransaction()) conexao.Rollback();
    throw;
  }
  return TEstadoConsumo::Intacto;
}

TEstadoConsumo TentaTomarMesaDuasVezes(TConnection& conexao, const TConsumoMesa& consumo,
                                       const TAntesDoCommit& antesDoCommit) {
  try {
    return TentaTomarMesa(conexao, consumo, antesDoCommit);
  } catch (const EDatabaseError& e) {
    // Rows held by a waiter's terminal, by a till that went away with
    // them prepared (committed now), or a deadlock: tried once more.
    if (e.Failure != TDbFailure::dfLocked) throw;
    LogPDV("Mesa " + IntToStr(consumo.Numero) + " tomada outra vez: " + e.what());
    ConcluiSemDono(conexao);
    return TentaTomarMesa(conexao, consumo, antesDoCommit);
  }
}

// One try of DevolveMesa.
bool TentaDevolverMesa(TConnection& conexao, const TConsumoMesa& consumo, const TAntesDoCommit& antesDoCommit) {
  bool devolvida = false;
  IniciaNaBase(conexao);
  try {
    if (consumo.Registro && !LeRegistroMesa(conexao, consumo.Numero)) {
      devolvida = true;
      InsereRegistroMesa(conexao, consumo.Numero, *consumo.Registro);
    }
    for (const TLinhaMesa& l : consumo.Linhas) {
      // A line still there (the table was never taken) is left as it is.
      TQuery existe(&conexao, "select count(*) from r000002 where codigo = :codigo");
      existe.ParamByName("codigo").SetInteger(l.Codigo);
      existe.Open();
      if (existe.Fields(0).AsInteger() > 0) continue;
      TQuery q(&conexao,
               "insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado, forma_pagamento,"
               " impresso, nao_aguarda) values (:c, :m, :p, :q, :u, :t, :x, :f, :i, :n)");
      q.ParamByName("c").SetInteger(l.Codigo);
      q.ParamByName("m").SetInteger(consumo.Numero);
      q.ParamByName("p").SetString(l.CodProduto);
      q.ParamByName("q").SetFloat(l.Qtde);
      q.ParamByName("u").SetCurrency(l.Unitario);
      q.ParamByName("t").SetCurrency(l.Total);
      q.ParamByName("x").SetInteger(l.Cancelado ? 1 : 0);
      q.ParamByName("f").SetInteger(l.FormaPagamento);
      q.ParamByName("i").SetInteger(l.Impresso ? 1 : 0);
      q.ParamByName("n").SetInteger(l.NaoAguarda ? 1 : 0);
      q.ExecSQL();
      devolvida = true;
    }
    if (!devolvida) {
      conexao.Rollback();
      return false;
    }
    ConfirmaNaBase(conexao,
                   "Retaguarda: devolução da " + std::string(consumo.Comanda ? "comanda " : "mesa ") +
                       IntToStr(consumo.Numero),
                   antesDoCommit);
  } catch (...) {
    if (conexao.InTransaction()) conexao.Rollback();
    throw;
  }
  return true;
}

}  // namespace

TEstadoConsumo TomaMesa(TConnection& conexao, const TConsumoMesa& consumo,
                        const TAntesDoCommit& antesDoCommit) {
  const TEstadoConsumo estado = TentaTomarMesaDuasVezes(conexao, consumo, antesDoCommit);
  if (estado != TEstadoConsumo::Intacto) return estado;
  // Taken: what follows changes nothing of the claim, and ConcluiMesa does
  // it again when the sale is recorded.
  try {
    MantemMesaComLinhas(conexao, consumo);
  } catch (const std::exception& e) {
    LogPDV("Mesa " + IntToStr(consumo.Numero) + " tomada; linhas restantes não conferidas: " + e.what());
  }
  return estado;
}

void ConcluiMesa(TConnection& conexao, const TConsumoMesa& consumo) {
  if (MantemMesaComLinhas(conexao, consumo)) return;
  if (!LeRegistroMesa(conexao, consumo.Numero))
    ExecutaIgnorandoFalha(conexao, "insert into r000003 (mesa) values (:mesa)", consumo.Numero);
}

bool DevolveMesa(TConnection& conexao, const TConsumoMesa& consumo, const TAntesDoCommit& antesDoCommit) {
  return RepeteSeLiberou(conexao, [&] { return TentaDevolverMesa(conexao, consumo, antesDoCommit); });
}
