/*
 * Moves dispensings between pending (`ex` 0) and charged (`ex` 1) in the fuel station's database,
 * and builds the till's item and receipt line for one sold. Each access to that database goes
 * through NaBasePosto, which connects on demand, turns a failure into the cashier's exception and
 * closes the connection. The guarded changes add a transaction on top, tried through
 * RepeteSeLiberou, and the number of rows updated tells whether this till won the dispensing.
 * ItemDoAbastecimento reads the till's own stock instead.
 */
#include "app/Posto.h"

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/PassoRemoto.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

EPostoSemResposta PostoSemResposta(std::string causa) {
  return EPostoSemResposta(
      "A base de abastecimentos do posto não respondeu.\rVerifique a conexão com a automação das bombas e tente "
      "outra vez.",
      std::move(causa));
}

EPostoOcupado::EPostoOcupado(std::string causa)
    : EPostoSemResposta("Outro caixa ou terminal está usando o abastecimento.\rTente outra vez.", std::move(causa)) {}

std::string MotivoPosto(const std::exception& e, const std::string& documento) {
  // Only the busy type is told apart; whatever other exception arrives reads as a base that did
  // not answer.
  if (dynamic_cast<const EPostoOcupado*>(&e)) return "Outro caixa ou terminal está usando " + documento;
  return "A base do posto não respondeu";
}

void NaBasePosto(const TTrabalhoDoPasso& passo, const std::function<void(TConnection&)>& trabalho, bool registra) {
  // Stays null when Conexao itself raises, and the handler then has no connection to roll back or
  // close.
  TConnection* posto = nullptr;
  try {
    posto = &passo.Conexao(frmmodulo->conexao_posto);
    if (!posto->Connected()) {
      posto->Open(frmmodulo->ParametrosPosto);
      ConcluiSemDono(*posto);
    }
    trabalho(*posto);
  } catch (const std::exception& e) {
    const std::string causa = e.what();
    const bool ocupado = DatabaseFailure(e) == TDbFailure::dfLocked;
    if (registra) LogPDV((ocupado ? "Base do posto: abastecimento em uso: " : "Base do posto sem resposta: ") + causa);
    if (posto) {
      // A rollback that fails on a broken connection is swallowed, so that Close still runs and
      // the caller gets the first cause, not this one.
      try {
        if (posto->InTransaction()) posto->Rollback();
      } catch (const std::exception&) {
      }
      posto->Close();
    }
    // Whatever std::exception left the work, callers see just these two types; the original text
    // survives in `causa`.
    if (ocupado) throw EPostoOcupado(causa);
    throw PostoSemResposta(causa);
  }
}

namespace {

// One try of MudaAbastecimentos; a failure leaves the connection out of
// its transaction.
int64_t MudaNaBasePosto(TConnection& posto, const std::vector<int64_t>& registros, int de, int para,
                        const TAntesDoCommit& antesDoCommit) {
  IniciaNaBase(posto);
  try {
    int64_t mudou = 0;
    for (const int64_t registro : registros) {
      // The `ex = :de` condition makes the claim atomic: of two tills charging 501 from 0 to 1,
      // the later update matches no row and adds 0.
      TQuery q(&posto, "update abastecimentos set ex = :para where registro = :reg and ex = :de");
      q.ParamByName("para").SetInteger(para);
      q.ParamByName("reg").SetInteger(registro);
      q.ParamByName("de").SetInteger(de);
      mudou += q.ExecSQL();
    }
    // Nothing matched, so the transaction ends without `antesDoCommit` being called.
    if (mudou == 0) {
      posto.Rollback();
      return 0;
    }
    // One changed row is enough to commit: for 501 charged and 502 already pending, a give-back of
    // both counts 1 and the result is true.
    ConfirmaNaBase(posto, "Base do posto: abastecimentos de ex " + IntToStr(de) + " para " + IntToStr(para),
                   antesDoCommit);
    return mudou;
  } catch (...) {
    if (posto.InTransaction()) posto.Rollback();
    throw;
  }
}

// The dispensings' `ex` from `de` to `para`, in one transaction committed
// after `antesDoCommit` when it changed any; whether it did.
bool MudaAbastecimentos(const TTrabalhoDoPasso& passo, const std::vector<int64_t>& registros, int de, int para,
                        const TAntesDoCommit& antesDoCommit) {
  int64_t mudou = 0;
  NaBasePosto(passo, [&](TConnection& posto) {
    // Assigned, not added: each try counts from zero, so a repeated one does not count rows twice.
    mudou = RepeteSeLiberou(posto, [&] { return MudaNaBasePosto(posto, registros, de, para, antesDoCommit); });
  });
  return mudou > 0;
}

// The padding counts separators too, which OnlyNumber then drops: "123,4" becomes "0123,4" and
// then "01234", five digits.
std::string Encerrante(const std::string& texto) {
  return OnlyNumber(LengthNativeString(texto) < 6 ? PadLeft(texto, 6, U'0') : texto);
}

}  // namespace

std::optional<TItemAbastecimento> ItemDoAbastecimento(TConnection& pdv, int64_t registro, const std::string& combustivel,
                                                      Currency total, Currency preco) {
  TQuery estoque(&pdv, "Select * from estoque where nome=:prod");
  estoque.ParamByName("prod").SetString(combustivel);
  estoque.Open();
  if (estoque.IsEmpty()) return std::nullopt;
  TItemAbastecimento item;
  item.Registro = registro;
  item.Codigo = estoque.FieldByName("codigo").AsString();
  item.Nome = estoque.FieldByName("nome").AsString();
  item.Unidade = estoque.FieldByName("unidade").AsString();
  item.CST = estoque.FieldByName("cst").AsString();
  item.CodBarra = estoque.FieldByName("cod_barra").AsString();
  item.Aliquota = estoque.FieldByName("aliquota").AsFloat();
  // Litres come from the amount, so 58.90 at 5.89 gives 10; price and total stay as passed in, not
  // read from the stock row.
  item.Qtde = total.ToDouble() / preco.ToDouble();
  item.Preco = preco;
  item.Total = total;
  return item;
}

std::optional<int> ExAbastecimento(const TTrabalhoDoPasso& passo, int64_t registro) {
  std::optional<int> ex;
  NaBasePosto(passo, [&](TConnection& posto) {
    TQuery q(&posto, "select ex from abastecimentos where registro = :reg");
    q.ParamByName("reg").SetInteger(registro);
    q.Open();
    if (!q.IsEmpty()) ex = static_cast<int>(q.FieldByName("ex").AsInteger());
  });
  return ex;
}

bool AbastecimentoPendente(const TTrabalhoDoPasso& passo, int64_t registro) {
  // An empty optional never equals 0, so a dispensing the base does not have counts as not
  // pending.
  return ExAbastecimento(passo, registro) == 0;
}

bool CobraAbastecimento(const TTrabalhoDoPasso& passo, int64_t registro, const TAntesDoCommit& antesDoCommit) {
  return MudaAbastecimentos(passo, {registro}, 0, 1, antesDoCommit);
}

bool DevolveAbastecimento(const TTrabalhoDoPasso& passo, int64_t registro) {
  if (MudaAbastecimentos(passo, {registro}, 1, 0, {})) return true;
  LogPDV("Base do posto: abastecimento " + IntToStr(registro) + " não estava cobrado; nada foi devolvido.");
  return false;
}

bool DevolveAbastecimentos(const TTrabalhoDoPasso& passo, const std::vector<int64_t>& registros,
                           const TAntesDoCommit& antesDoCommit) {
  // An empty list returns false before the fuel database is contacted.
  return !registros.empty() && MudaAbastecimentos(passo, registros, 1, 0, antesDoCommit);
}

void ConcluiAbastecimento(const TTrabalhoDoPasso& passo, int64_t registro) {
  NaBasePosto(passo, [registro](TConnection& posto) {
    // No condition on the current `ex` and no look at the row count: repeating it is harmless, and
    // an unknown register passes silently.
    TQuery q(&posto, "update abastecimentos set ex=1 where registro=:reg");
    q.ParamByName("reg").SetInteger(registro);
    q.ExecSQL();
  });
}

std::string RodapePosto(const std::string& bomba, const std::string& bico, const std::string& ei,
                        const std::string& ef) {
  // The parts are joined without spaces: pump 1, nozzle 2, meters 1234 and 1300 give
  // "Bomba1Bico2EI001234EF001300".
  return "Bomba" + bomba + "Bico" + bico + "EI" + Encerrante(ei) + "EF" + Encerrante(ef);
}
