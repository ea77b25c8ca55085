#include "app/BaseRemota.h"

#include "app/ArquivoLog.h"
#include "platform/db/Database.h"

namespace {

void RegistraNaoConfirmada(const std::string& oque, const EDatabaseError& e) {
  RegistraNoLog(oque + ": feita, mas o servidor não confirmou (" + e.what() + ")");
}

}  // namespace

int64_t ExecutaNaBase(TQuery& q, const std::string& oque) {
  try {
    return q.ExecSQL();
  } catch (const EDatabaseError& e) {
    if (e.Failure != TDbFailure::dfUnconfirmed) throw;
    RegistraNaoConfirmada(oque, e);
    return q.RowsAffected();
  }
}

void ConfirmaNaBase(TConnection& conexao, const std::string& oque) {
  try {
    conexao.Commit();
  } catch (const EDatabaseError& e) {
    if (e.Failure != TDbFailure::dfUnconfirmed) throw;
    RegistraNaoConfirmada(oque, e);
  }
}

std::string MotivoRetaguarda(const std::exception& e, const std::string& documento) {
  switch (DatabaseFailure(e)) {
    case TDbFailure::dfNoAnswer:
    case TDbFailure::dfUnconfirmed: return "A retaguarda não respondeu";
    case TDbFailure::dfLocked: return "Outro caixa ou terminal está usando " + documento;
    case TDbFailure::dfOther: break;
  }
  return "A retaguarda recusou o pedido";
}
