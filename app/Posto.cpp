#include "app/Posto.h"

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

void NaBasePosto(const std::function<void(TConnection&)>& trabalho, bool registra) {
  TConnection& posto = frmmodulo->conexao_posto;
  try {
    if (!posto.Connected()) posto.Open(frmmodulo->ParametrosPosto);
    trabalho(posto);
  } catch (const std::exception& e) {
    const std::string causa = e.what();
    if (registra) LogPDV("Base do posto sem resposta: " + causa);
    if (posto.InTransaction()) posto.Rollback();
    posto.Close();
    throw EPostoSemResposta(
        "A base de abastecimentos do posto não respondeu.\rVerifique a conexão com a automação das bombas e tente "
        "outra vez.",
        causa);
  }
}

namespace {

// The dispensing's `ex` from `de` to `para`; whether this changed it.
bool MudaAbastecimento(int64_t registro, int de, int para) {
  int64_t mudou = 0;
  NaBasePosto([&](TConnection& posto) {
    TQuery q(&posto, "update abastecimentos set ex = :para where registro = :reg and ex = :de");
    q.ParamByName("para").SetInteger(para);
    q.ParamByName("reg").SetInteger(registro);
    q.ParamByName("de").SetInteger(de);
    mudou = ExecutaNaBase(q, "Base do posto: abastecimento " + IntToStr(registro) + " de ex " + IntToStr(de) +
                                 " para " + IntToStr(para));
  });
  return mudou > 0;
}

std::string Encerrante(const std::string& texto) {
  return OnlyNumber(LengthNativeString(texto) < 6 ? PadLeft(texto, 6, U'0') : texto);
}

}  // namespace

std::optional<TItemAbastecimento> ItemDoAbastecimento(TConnection& pdv, int64_t registro, const std::string& combustivel,
                                                      double total, double preco) {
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
  item.Qtde = total / preco;
  item.Preco = preco;
  item.Total = total;
  return item;
}

bool AbastecimentoPendente(int64_t registro) {
  bool pendente = false;
  NaBasePosto([&](TConnection& posto) {
    TQuery q(&posto, "select ex from abastecimentos where registro = :reg");
    q.ParamByName("reg").SetInteger(registro);
    q.Open();
    pendente = !q.IsEmpty() && q.FieldByName("ex").AsInteger() == 0;
  });
  return pendente;
}

bool CobraAbastecimento(int64_t registro) { return MudaAbastecimento(registro, 0, 1); }

void DevolveAbastecimento(int64_t registro) { MudaAbastecimento(registro, 1, 0); }

void ConcluiAbastecimento(int64_t registro) {
  NaBasePosto([registro](TConnection& posto) {
    TQuery q(&posto, "update abastecimentos set ex=1 where registro=:reg");
    q.ParamByName("reg").SetInteger(registro);
    q.ExecSQL();
  });
}

std::string RodapePosto(const std::string& bomba, const std::string& bico, const std::string& ei,
                        const std::string& ef) {
  return "Bomba" + bomba + "Bico" + bico + "EI" + Encerrante(ei) + "EF" + Encerrante(ef);
}
