/*
 * Binds and releases the entry points of the Cappta library and hooks that into the client's start
 * and stop. Inicializar loads, settles pending transactions and only then marks the client as
 * initialised; DesInicializar unloads first and then clears the mark.
 */
#include "tef/VexoTEFDCappta.h"

#include "tef/VexoTEFD.h"

TVexoTEFDCappta::TVexoTEFDCappta(TVexoTEFD* AOwner) : TVexoTEFDClass(AOwner) {
  // With an empty request path, IniciarRequisicao refuses each operation, and ApagaEVerifica skips
  // the empty names.
  SetArqReq("");
  SetArqResp("");
  SetArqSTS("");
  SetArqTemp("");
  SetGPExeName("");
  FTipo = gpCappta;
  Name = "Cappta";
  FResp = CriarResposta(gpCappta);
}

void TVexoTEFDCappta::LoadDLLFunctions() {
  const std::string arquivo = LibFullName();
  const auto vincula = [&](const char* Nome, void*& Destino) {
    if (!FBiblioteca.Vincular(arquivo, Nome, Destino))
      throw EVexoTEFDErro(std::string("Erro ao carregar a função:") + Nome + " de: " + arquivo);
  };
  vincula("AutenticarPdv", xAutenticarPdv);
  vincula("CancelarPagamento", xCancelarPagamento);
  vincula("ConfirmarPagamentos", xConfirmarPagamentos);
  vincula("DesfazerPagamentos", xDesfazerPagamentos);
  vincula("EnviarParametro", xEnviarParametro);
  vincula("IniciarMultiCartoes", xIniciarMultiCartoes);
  vincula("PagamentoDebito", xPagamentoDebito);
  vincula("ReimprimirCupom", xReimprimirCupom);
  vincula("ReimprimirUltimoCupom", xReimprimirUltimoCupom);
}

void TVexoTEFDCappta::UnLoadDLLFunctions() {
  FBiblioteca.Liberar();
  // Cleared together with the release, since the addresses no longer point to loaded code.
  xAutenticarPdv = xCancelarPagamento = xConfirmarPagamentos = xDesfazerPagamentos = xEnviarParametro = nullptr;
  xIniciarMultiCartoes = xPagamentoDebito = xReimprimirCupom = xReimprimirUltimoCupom = nullptr;
}

void TVexoTEFDCappta::Inicializar() {
  if (FInicializado) return;
  // A missing entry point raises here, so the client stays uninitialised and a later call tries
  // again.
  LoadDLLFunctions();
  GravaLog(Name + " Inicializado Cappta");
  VerificarTransacoesPendentesClass(true);
  FInicializado = true;
}

void TVexoTEFDCappta::DesInicializar() {
  UnLoadDLLFunctions();
  TVexoTEFDClass::DesInicializar();
}

void TVexoTEFDCappta::AtivarGP() { throw EVexoTEFDErro("Cappta não pode ser ativado localmente"); }
