/*
 * Keeps the time of the last "in operation" answer with its state and environment, so EmOperacao
 * can skip the query while both still hold.
 */
#include "sale/StatusSefaz.h"

#include "fiscal/nfe/VexoNFe.h"
#include "sale/ArquivosEnvio.h"

namespace {

std::string Servico(TVexoNFe& nfe) {
  const auto& ws = nfe.Configuracoes().WebServices();
  return std::to_string(ws.UFCodigo()) + "/" + std::to_string(static_cast<int>(ws.Ambiente));
}

}  // namespace

bool TStatusSefaz::EmOperacao(TVexoNFe& nfe) {
  const TDateTime agora = Now();
  // A clock set back makes the answer stale too.
  if (ConfirmadoEm > 0 && FServico == Servico(nfe) && agora >= ConfirmadoEm && agora < ConfirmadoEm + Validade)
    return true;
  // Dropped before the query, so one that raises leaves no old answer behind.
  Esquece();
  const int cStat = StatusGuardado(nfe).cStat;
  Registra(nfe, cStat);
  return cStat == 107;
}

void TStatusSefaz::Registra(TVexoNFe& nfe, int cStat) {
  if (cStat != 107) {
    Esquece();
    return;
  }
  ConfirmadoEm = Now();
  FServico = Servico(nfe);
}

void TStatusSefaz::Esquece() {
  ConfirmadoEm = 0;
  FServico.clear();
}
