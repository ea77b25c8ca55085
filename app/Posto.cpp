#include "app/Posto.h"

#include "app/ArquivoLog.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

void NaBasePosto(const std::function<void(TConnection&)>& trabalho) {
  TConnection& posto = frmmodulo->conexao_posto;
  try {
    if (!posto.Connected()) posto.Open(frmmodulo->ParametrosPosto);
    trabalho(posto);
  } catch (const std::exception& e) {
    LogPDV(std::string("Base do posto sem resposta: ") + e.what());
    if (posto.InTransaction()) posto.Rollback();
    posto.Close();
    throw EPostoSemResposta(
        "A base de abastecimentos do posto não respondeu.\rVerifique a conexão com a automação das bombas e tente "
        "outra vez.");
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
    mudou = q.ExecSQL();
  });
  return mudou > 0;
}

std::string Encerrante(const std::string& texto) {
  return OnlyNumber(LengthNativeString(texto) < 6 ? PadLeft(texto, 6, U'0') : texto);
}

}  // namespace

bool CobraAbastecimento(int64_t registro) { return MudaAbastecimento(registro, 0, 1); }

void DevolveAbastecimento(int64_t registro) { MudaAbastecimento(registro, 1, 0); }

std::string RodapePosto(const std::string& bomba, const std::string& bico, const std::string& ei,
                        const std::string& ef) {
  return "Bomba" + bomba + "Bico" + bico + "EI" + Encerrante(ei) + "EF" + Encerrante(ef);
}
