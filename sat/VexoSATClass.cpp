/*
 * Hands the owner's library path, activation code and session number to the bindings, and answers
 * each SAT operation with an error. A derived binding overrides the operations it supports; one
 * left alone raises through ErroNaoImplementado when called. The header's Inicializar goes through
 * LoadDLLFunctions, so on this bare base it raises too.
 */
#include "sat/VexoSATClass.h"

#include "sat/VexoSAT.h"

// Keeps a reference, not a copy, so the owner must outlive the binding.
TVexoSATClass::TVexoSATClass(TVexoSAT& AOwner) : fpOwner(AOwner) {}

// The bare binding loaded nothing, so it has nothing to release.
TVexoSATClass::~TVexoSATClass() = default;

const std::string& TVexoSATClass::NomeDLL() const { return fpOwner.NomeDLL(); }
AnsiString TVexoSATClass::codigoDeAtivacao() const { return fpOwner.codigoDeAtivacao(); }
int TVexoSATClass::numeroSessao() const { return fpOwner.numeroSessao(); }

// Never returns, which is why the operations below need no return statement. ModeloStr goes
// through a virtual getter, so the message names the derived model.
void TVexoSATClass::ErroNaoImplementado(const std::string& Operacao) const {
  throw EVexoSATErro(Format("Procedure: %s \r\n não implementada para o SAT: %s", Operacao, ModeloStr()));
}

void TVexoSATClass::LoadDLLFunctions() { ErroNaoImplementado("LoadDLLFunctions"); }
// Does nothing rather than raise, so DesInicializar can be called on a binding that loaded
// nothing.
void TVexoSATClass::UnLoadDLLFunctions() {}

AnsiString TVexoSATClass::AssociarAssinatura(const AnsiString&, const AnsiString&) {
  ErroNaoImplementado("AssociarAssinatura");
}
AnsiString TVexoSATClass::AtivarSAT(int, const AnsiString&, int) { ErroNaoImplementado("AtivarSAT"); }
AnsiString TVexoSATClass::AtualizarSoftwareSAT() { ErroNaoImplementado("AtualizarSoftwareSAT"); }
AnsiString TVexoSATClass::BloquearSAT() { ErroNaoImplementado("BloquearSAT"); }
AnsiString TVexoSATClass::CancelarUltimaVenda(const AnsiString&, const AnsiString&) {
  ErroNaoImplementado("CancelarUltimaVenda");
}
AnsiString TVexoSATClass::ComunicarCertificadoICPBRASIL(const AnsiString&) {
  ErroNaoImplementado("ComunicarCertificadoICPBRASIL");
}
AnsiString TVexoSATClass::ConfigurarInterfaceDeRede(const AnsiString&) {
  ErroNaoImplementado("ConfigurarInterfaceDeRede");
}
AnsiString TVexoSATClass::ConsultarNumeroSessao(int) { ErroNaoImplementado("ConsultarNumeroSessao"); }
AnsiString TVexoSATClass::ConsultarSAT() { ErroNaoImplementado("ConsultarSAT"); }
AnsiString TVexoSATClass::ConsultarStatusOperacional() { ErroNaoImplementado("ConsultarStatusOperacional"); }
AnsiString TVexoSATClass::DesbloquearSAT() { ErroNaoImplementado("DesbloquearSAT"); }
AnsiString TVexoSATClass::EnviarDadosVenda(const AnsiString&) { ErroNaoImplementado("EnviarDadosVenda"); }
AnsiString TVexoSATClass::ExtrairLogs() { ErroNaoImplementado("ExtrairLogs"); }
AnsiString TVexoSATClass::TesteFimAFim(const AnsiString&) { ErroNaoImplementado("TesteFimAFim"); }
AnsiString TVexoSATClass::TrocarCodigoDeAtivacao(const AnsiString&, int, const AnsiString&) {
  ErroNaoImplementado("TrocarCodigoDeAtivacao");
}
