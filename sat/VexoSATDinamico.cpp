/*
 * Loads the SAT library at run time and passes each operation to the exported function of the same
 * name. LoadDLLFunctions fills one untyped pointer per function through FunctionDetectLibSAT,
 * which also counts the loads to give back. An operation then casts its pointer to the right
 * signature with Funcao, calls it with the owner's session number and usually the activation code,
 * and copies the answer with Texto. Loading must come before the first operation, and
 * UnLoadDLLFunctions returns the object to its unbound state, from which it can be loaded again.
 */
#include "sat/VexoSATDinamico.h"

#include "fiscal/base/VexoUtil.h"
#include "sat/VexoSAT.h"

namespace {

// The answer line, copied out of the library's own buffer (never freed here).
AnsiString Texto(const char* Resposta) { return Resposta ? AnsiString(Resposta) : AnsiString(); }

// A bound function of the library, as its type; raises when it is not bound.
template <class F>
F Funcao(void* Ponteiro, const char* Nome) {
  // An operation called before loading, or after unloading, ends here with the function's name
  // instead of jumping through a null pointer.
  if (!Ponteiro) throw EVexoSATErro(Format("Função %s da biblioteca do SAT não carregada", Nome));
  // Nothing checks the cast: F must match the exported function's parameters exactly, in number,
  // order and type.
  return reinterpret_cast<F>(Ponteiro);
}

}  // namespace

TVexoSATDinamico::TVexoSATDinamico(TVexoSAT& AOwner, const std::string& AModeloStr) : TVexoSATClass(AOwner) {
  // Set in the body because the field belongs to the base class and cannot stand in this
  // initializer list.
  fpModeloStr = AModeloStr;
}

// Unloading uses the remembered library name and not NomeDLL, so the owner is not consulted during
// destruction.
TVexoSATDinamico::~TVexoSATDinamico() { UnLoadDLLFunctions(); }

// The path is read from the owner at each binding. On success LibPointer holds the function; on
// failure it is null and an exception leaves the method.
void TVexoSATDinamico::FunctionDetectLibSAT(const std::string& FuncName, void*& LibPointer) {
  if (LibPointer) return;
  const std::string LibName = NomeDLL();
  // A name with a folder must be there; a bare name goes to the system's search.
  if (!ExtractFilePath(LibName).empty() && !FileExists(LibName))
    throw EVexoSATErro("Arquivo não encontrado: " + LibName);
  TLibHandle handle = nullptr;
  const bool achou = FunctionDetect(LibName, FuncName, LibPointer, handle);
  // The load is counted before the result is looked at, so a library that opened but lacks the
  // function is still released later.
  if (handle) {
    FBiblioteca = LibName;
    ++FCargas;
  }
  if (!achou) {
    // A pointer left non-null would make the next attempt skip this function as already bound.
    LibPointer = nullptr;
    throw EVexoSATErro(Format("Erro ao carregar a função: %s na Biblioteca: %s", FuncName, LibName));
  }
}

// Each name is the symbol looked up in the library, so it must match the export exactly. Name,
// pointer and the signature used in the operation below belong together and must change together.
// If the fourth name fails, the first three stay bound and a second call resumes the work at the
// fourth; once all are bound, a further call does nothing.
void TVexoSATDinamico::LoadDLLFunctions() {
  FunctionDetectLibSAT("AssociarAssinatura", xSAT_AssociarAssinatura);
  FunctionDetectLibSAT("AtivarSAT", xSAT_AtivarSAT);
  FunctionDetectLibSAT("AtualizarSoftwareSAT", xSAT_AtualizarSoftwareSAT);
  FunctionDetectLibSAT("BloquearSAT", xSAT_BloquearSAT);
  FunctionDetectLibSAT("CancelarUltimaVenda", xSAT_CancelarUltimaVenda);
  FunctionDetectLibSAT("ComunicarCertificadoICPBRASIL", xSAT_ComunicarCertificadoICPBRASIL);
  FunctionDetectLibSAT("ConfigurarInterfaceDeRede", xSAT_ConfigurarInterfaceDeRede);
  FunctionDetectLibSAT("ConsultarNumeroSessao", xSAT_ConsultarNumeroSessao);
  FunctionDetectLibSAT("ConsultarSAT", xSAT_ConsultarSAT);
  FunctionDetectLibSAT("ConsultarStatusOperacional", xSAT_ConsultarStatusOperacional);
  FunctionDetectLibSAT("DesbloquearSAT", xSAT_DesbloquearSAT);
  FunctionDetectLibSAT("EnviarDadosVenda", xSAT_EnviarDadosVenda);
  FunctionDetectLibSAT("ExtrairLogs", xSAT_ExtrairLogs);
  FunctionDetectLibSAT("TesteFimAFim", xSAT_TesteFimAFim);
  FunctionDetectLibSAT("TrocarCodigoDeAtivacao", xSAT_TrocarCodigoDeAtivacao);
}

void TVexoSATDinamico::UnLoadDLLFunctions() {
  // One release for each counted load, since each binding may have added its own. The counter ends
  // at zero, so a second call, such as the destructor's after DesInicializar, releases nothing
  // more.
  for (; FCargas > 0; --FCargas) UnLoadLibrary(FBiblioteca);
  // The addresses are invalid once the library is gone. Clearing them makes later operations raise
  // in Funcao and lets LoadDLLFunctions bind afresh.
  for (void** p : {&xSAT_AssociarAssinatura, &xSAT_AtivarSAT, &xSAT_AtualizarSoftwareSAT, &xSAT_BloquearSAT,
                   &xSAT_CancelarUltimaVenda, &xSAT_ComunicarCertificadoICPBRASIL,
                   &xSAT_ConfigurarInterfaceDeRede, &xSAT_ConsultarNumeroSessao, &xSAT_ConsultarSAT,
                   &xSAT_ConsultarStatusOperacional, &xSAT_DesbloquearSAT, &xSAT_EnviarDadosVenda,
                   &xSAT_ExtrairLogs, &xSAT_TesteFimAFim, &xSAT_TrocarCodigoDeAtivacao})
    *p = nullptr;
}

// The activation code is a temporary string that lives until the whole expression ends, so its
// c_str stays valid during the call and while Texto copies the answer. The operations below rely
// on the same rule.
AnsiString TVexoSATDinamico::AssociarAssinatura(const AnsiString& CNPJvalue, const AnsiString& assinaturaCNPJs) {
  return Texto(Funcao<TSessaoCodigoTextoTexto>(xSAT_AssociarAssinatura, "AssociarAssinatura")(
      numeroSessao(), codigoDeAtivacao().c_str(), CNPJvalue.c_str(), assinaturaCNPJs.c_str()));
}

AnsiString TVexoSATDinamico::AtivarSAT(int subComando, const AnsiString& CNPJ, int cUF) {
  using TAtivar = const char* (*)(int, int, const char*, const char*, int);
  // The subcommand comes before the activation code here, so the shared signatures, which have the
  // code second, do not fit.
  return Texto(Funcao<TAtivar>(xSAT_AtivarSAT, "AtivarSAT")(numeroSessao(), subComando, codigoDeAtivacao().c_str(),
                                                          CNPJ.c_str(), cUF));
}

AnsiString TVexoSATDinamico::AtualizarSoftwareSAT() {
  // Since C++17 the function is evaluated before its arguments, so an unbound one raises before
  // the owner is asked for the activation code.
  return Texto(Funcao<TSessaoCodigo>(xSAT_AtualizarSoftwareSAT, "AtualizarSoftwareSAT")(
      numeroSessao(), codigoDeAtivacao().c_str()));
}

AnsiString TVexoSATDinamico::BloquearSAT() {
  return Texto(Funcao<TSessaoCodigo>(xSAT_BloquearSAT, "BloquearSAT")(numeroSessao(), codigoDeAtivacao().c_str()));
}

AnsiString TVexoSATDinamico::CancelarUltimaVenda(const AnsiString& chave, const AnsiString& dadosCancelamento) {
  return Texto(Funcao<TSessaoCodigoTextoTexto>(xSAT_CancelarUltimaVenda, "CancelarUltimaVenda")(
      numeroSessao(), codigoDeAtivacao().c_str(), chave.c_str(), dadosCancelamento.c_str()));
}

AnsiString TVexoSATDinamico::ComunicarCertificadoICPBRASIL(const AnsiString& certificado) {
  return Texto(Funcao<TSessaoCodigoTexto>(xSAT_ComunicarCertificadoICPBRASIL, "ComunicarCertificadoICPBRASIL")(
      numeroSessao(), codigoDeAtivacao().c_str(), certificado.c_str()));
}

AnsiString TVexoSATDinamico::ConfigurarInterfaceDeRede(const AnsiString& dadosConfiguracao) {
  return Texto(Funcao<TSessaoCodigoTexto>(xSAT_ConfigurarInterfaceDeRede, "ConfigurarInterfaceDeRede")(
      numeroSessao(), codigoDeAtivacao().c_str(), dadosConfiguracao.c_str()));
}

AnsiString TVexoSATDinamico::ConsultarNumeroSessao(int cNumeroDeSessao) {
  using TConsultar = const char* (*)(int, const char*, int);
  // Two session numbers travel: this call's own first, the one asked about last. With session 700
  // current and 650 asked about, the library gets 700, the code, 650.
  return Texto(Funcao<TConsultar>(xSAT_ConsultarNumeroSessao, "ConsultarNumeroSessao")(
      numeroSessao(), codigoDeAtivacao().c_str(), cNumeroDeSessao));
}

AnsiString TVexoSATDinamico::ConsultarSAT() {
  using TConsultarSAT = const char* (*)(int);
  // The one operation that sends no activation code, so the owner is not asked for it.
  return Texto(Funcao<TConsultarSAT>(xSAT_ConsultarSAT, "ConsultarSAT")(numeroSessao()));
}

AnsiString TVexoSATDinamico::ConsultarStatusOperacional() {
  return Texto(Funcao<TSessaoCodigo>(xSAT_ConsultarStatusOperacional, "ConsultarStatusOperacional")(
      numeroSessao(), codigoDeAtivacao().c_str()));
}

AnsiString TVexoSATDinamico::DesbloquearSAT() {
  return Texto(
      Funcao<TSessaoCodigo>(xSAT_DesbloquearSAT, "DesbloquearSAT")(numeroSessao(), codigoDeAtivacao().c_str()));
}

AnsiString TVexoSATDinamico::EnviarDadosVenda(const AnsiString& dadosVenda) {
  // The sale document goes as given, without any reshaping.
  return Texto(Funcao<TSessaoCodigoTexto>(xSAT_EnviarDadosVenda, "EnviarDadosVenda")(
      numeroSessao(), codigoDeAtivacao().c_str(), dadosVenda.c_str()));
}

AnsiString TVexoSATDinamico::ExtrairLogs() {
  return Texto(Funcao<TSessaoCodigo>(xSAT_ExtrairLogs, "ExtrairLogs")(numeroSessao(), codigoDeAtivacao().c_str()));
}

AnsiString TVexoSATDinamico::TesteFimAFim(const AnsiString& dadosVenda) {
  return Texto(Funcao<TSessaoCodigoTexto>(xSAT_TesteFimAFim, "TesteFimAFim")(
      numeroSessao(), codigoDeAtivacao().c_str(), dadosVenda.c_str()));
}

AnsiString TVexoSATDinamico::TrocarCodigoDeAtivacao(const AnsiString& codigoDeAtivacaoOuEmergencia, int opcao,
                                                    const AnsiString& novoCodigo) {
  using TTrocar = const char* (*)(int, const char*, int, const char*, const char*);
  // An empty first argument means the owner's current code; a given one, such as an emergency
  // code, replaces it. The copy is named so that it outlives the call.
  const AnsiString codigo = codigoDeAtivacaoOuEmergencia.empty() ? codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
  // The new code goes twice: as the code and as its confirmation.
  return Texto(Funcao<TTrocar>(xSAT_TrocarCodigoDeAtivacao, "TrocarCodigoDeAtivacao")(
      numeroSessao(), codigo.c_str(), opcao, novoCodigo.c_str(), novoCodigo.c_str()));
}
