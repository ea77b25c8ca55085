#include "app/LeituraRetaguarda.h"

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/modulo.h"

namespace {

// Reads of the lists under way on the screen's thread.
int lendo = 0;
// A failure was told and no read has answered since.
bool avisada = false;

}  // namespace

std::shared_ptr<void> EsperaDaLista() {
  // No sale screen to tell the cashier: the read still runs off the screen.
  std::shared_ptr<void> espera =
      Ganchos.EsperaRetaguarda ? Ganchos.EsperaRetaguarda() : std::make_shared<TPassoRemoto>(TBaseRemota::Retaguarda);
  ++lendo;
  return std::shared_ptr<void>(nullptr, [espera](void*) mutable {
    espera.reset();
    --lendo;
  });
}

bool LendoNaRetaguarda() { return lendo > 0; }

TConnection& RetaguardaDaLista() { return frmmodulo->Conexao_server; }

void LeituraRespondeu() { avisada = false; }

void AvisaAtualizacaoFalhou(const std::string& lista, const std::exception& e) {
  if (avisada)
    RegistraNoLog(lista + ": a retaguarda não foi lida: " + e.what());
  else
    AvisaLeituraFalhou(lista, e);
}

void AvisaLeituraFalhou(const std::string& lista, const std::exception& e) {
  RegistraNoLog(lista + ": a retaguarda não foi lida: " + e.what());
  avisada = true;
  MessageBox("Não foi possível se conectar ao servidor!\r" + MotivoRetaguarda(e, "a lista") + ".", "Atenção",
             TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
}
