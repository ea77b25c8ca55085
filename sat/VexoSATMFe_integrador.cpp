/*
 * Carries out the SAT operations by sending commands through the owner's integrator component
 * instead of calling a library. Each operation builds a list of named parameters and hands it to
 * Comando, which sends it and returns the answer in the owner's code page. The payment validator's
 * messages take another path, MensagemVFPe, which calls the integrator's own typed operations and
 * brackets them with the owner's start and end of command. While this object lives it holds two of
 * the integrator's events, for the session number and the log, and its destructor gives them back.
 */
#include "sat/VexoSATMFe_integrador.h"

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "sat/VexoSAT.h"

namespace {

// Called from the constructor's initializer list, so without an integrator the construction fails
// before any event has been taken over.
TVexoIntegrador& IntegradorDe(TVexoSAT& SAT) {
  if (!SAT.Integrador()) throw EVexoSATErro("Componente VexoIntegrador não atribuido a VexoSAT");
  return *SAT.Integrador();
}

// A document as the MF-e takes it: on one line, without blanks between the
// tags, inside a CDATA section (so that it goes unescaped) closed by
// Fechamento.
std::string Documento(const AnsiString& Dados, std::string_view Fechamento = "]]>") {
  // Line breaks are removed, then blanks are halved until no pair is left, because one pass over a
  // longer run can still leave a pair. A tag, a line break, three blanks and another tag end up as
  // two tags with one blank between them, which the last replacement removes. Runs of blanks
  // inside a value shrink to one as well.
  std::string texto = ChangeLineBreak(Dados, "");
  while (texto.find("  ") != std::string::npos) texto = FastStringReplace(texto, "  ", " ");
  // Works on a single blank only, so it must follow the loop above.
  texto = FastStringReplace(texto, "> <", "><");
  return "<![CDATA[" + texto + std::string(Fechamento);
}

// The command's secrets as the SAT log shows them: the activation codes
// hidden, and the network passwords of a network document.
std::string OcultarSegredos(std::string Linha) {
  for (std::string_view nome : {"codigoDeAtivacao", "novoCodigo", "confNovoCodigo"}) {
    // Matches the name element directly followed by its value element. The opening tag is part of
    // the text searched for, so each name matches only as a whole.
    const std::string abre = "<Nome>" + std::string(nome) + "</Nome><Valor>";
    // One line may hold the same parameter more than once; resuming one character past the last
    // match moves the search forward each time.
    for (size_t inicio = Linha.find(abre); inicio != std::string::npos; inicio = Linha.find(abre, inicio + 1)) {
      const size_t valor = inicio + abre.size();
      const size_t fim = Linha.find("</Valor>", valor);
      if (fim == std::string::npos) break;
      // Only the text between the tags changes: novoCodigo with the value 1234 keeps its tags and
      // shows the mask in place of 1234.
      Linha.replace(valor, fim - valor, CCodigoOculto);
    }
  }
  return OcultarSenhasDaRede(std::move(Linha));
}

}  // namespace

TVexoSATMFe_integrador_XML::TVexoSATMFe_integrador_XML(TVexoSAT& AOwner)
    : TVexoSATClass(AOwner), FIntegrador(IntegradorDe(AOwner)) {
  fpModeloStr = "MFe_Integrador_XML";
  // The previous handlers are kept for the destructor. Moving leaves the integrator's events in an
  // unspecified state, so both must be assigned again, as happens just below.
  FOnGetNumeroSessaoAnterior = std::move(FIntegrador.OnGetNumeroSessao);
  FOnGravarLogAnterior = std::move(FIntegrador.OnGravarLog);
  // A command file carries the number of the SAT command in progress.
  FIntegrador.OnGetNumeroSessao = [this](int& NumeroSessao) { NumeroSessao = numeroSessao(); };
  // Both handlers capture this object, so they must not stay in the integrator after it is gone.
  // Log lines go to the owner's log with their secrets masked, and Tratado reports them as
  // handled.
  FIntegrador.OnGravarLog = [this](const std::string& Linha, bool& Tratado) {
    fpOwner.DoLog(OcultarSegredos(Linha));
    Tratado = true;
  };
}

// The integrator must still be alive here. If several bindings share one integrator, they must be
// destroyed in the reverse order of their creation, or an older handler is put back over a newer
// one.
TVexoSATMFe_integrador_XML::~TVexoSATMFe_integrador_XML() {
  FIntegrador.OnGetNumeroSessao = std::move(FOnGetNumeroSessaoAnterior);
  FIntegrador.OnGravarLog = std::move(FOnGravarLogAnterior);
}

// Clear runs before the component, the method and the parameters are set, so each command starts
// from its own values. The parameters are added in the order of the list, and an empty list is
// allowed, as ConsultarSAT shows.
AnsiString TVexoSATMFe_integrador_XML::Comando(const std::string& Metodo, const TParametros& Parametros) {
  FIntegrador.Clear();
  FIntegrador.NomeComponente = "MF-e";
  FIntegrador.NomeMetodo = Metodo;
  for (const auto& [nome, valor] : Parametros) FIntegrador.Parametros().SetValues(nome, valor);
  // The answer is text already: it goes in the code page the SAT component
  // reads its answers in.
  return fpOwner.CodificarPaginaDeCodigo(FIntegrador.Enviar(true));
}

// ============================================================ the fifteen operations

AnsiString TVexoSATMFe_integrador_XML::AssociarAssinatura(const AnsiString& CNPJvalue,
                                                          const AnsiString& assinaturaCNPJs) {
  return Comando("AssociarAssinatura", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                        {"cnpjValue", CNPJvalue},
                                        {"assinaturaCNPJs", assinaturaCNPJs}});
}

AnsiString TVexoSATMFe_integrador_XML::AtivarSAT(int subComando, const AnsiString& CNPJ, int cUF) {
  // The method names sent are not always those of the C++ operations: here it is AtivarMFe.
  // Numbers travel as text.
  return Comando("AtivarMFe", {{"subComando", IntToStr(subComando)},
                               {"codigoDeAtivacao", codigoDeAtivacao()},
                               {"CNPJ", CNPJ},
                               {"cUF", IntToStr(cUF)}});
}

AnsiString TVexoSATMFe_integrador_XML::AtualizarSoftwareSAT() {
  return Comando("AtualizarSoftwareMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

AnsiString TVexoSATMFe_integrador_XML::BloquearSAT() {
  return Comando("BloquearMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

AnsiString TVexoSATMFe_integrador_XML::CancelarUltimaVenda(const AnsiString& chave,
                                                           const AnsiString& dadosCancelamento) {
  // The key is passed through OnlyNumber, so a key written with a prefix of letters goes as its
  // digits alone, while the document goes in a CDATA section.
  return Comando("CancelarUltimaVenda", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                         {"chave", OnlyNumber(chave)},
                                         {"dadosCancelamento", Documento(dadosCancelamento)}});
}

AnsiString TVexoSATMFe_integrador_XML::ComunicarCertificadoICPBRASIL(const AnsiString& certificado) {
  // The certificate goes as received, without the joining of lines and the CDATA section that
  // Documento gives other documents.
  return Comando("ComunicarCertificadoICPBRASIL",
                 {{"codigoDeAtivacao", codigoDeAtivacao()}, {"certificado", certificado}});
}

AnsiString TVexoSATMFe_integrador_XML::ConfigurarInterfaceDeRede(const AnsiString& dadosConfiguracao) {
  // The three bars go inside the CDATA section, right after the document and before its closing
  // mark.
  return Comando("ConfigurarInterfaceDeRedeMFE", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                                  {"dadosConfiguracao", Documento(dadosConfiguracao, "|||]]>")}});
}

AnsiString TVexoSATMFe_integrador_XML::ConsultarNumeroSessao(int cNumeroDeSessao) {
  // The number asked about is a parameter; the command's own session number comes from the event
  // set in the constructor.
  return Comando("ConsultarNumeroSessao",
                 {{"codigoDeAtivacao", codigoDeAtivacao()}, {"cNumeroDeSessao", IntToStr(cNumeroDeSessao)}});
}

AnsiString TVexoSATMFe_integrador_XML::ConsultarSAT() { return Comando("ConsultarMFe", {}); }

AnsiString TVexoSATMFe_integrador_XML::ConsultarStatusOperacional() {
  return Comando("ConsultarStatusOperacionalMFE", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

AnsiString TVexoSATMFe_integrador_XML::DesbloquearSAT() {
  return Comando("DesbloquearMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

AnsiString TVexoSATMFe_integrador_XML::EnviarDadosVenda(const AnsiString& dadosVenda) {
  // The document number is the current session number, the same value the integrator's event
  // supplies. TesteFimAFim sends the sale without it.
  return Comando("EnviarDadosVenda", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                      {"dadosVenda", Documento(dadosVenda)},
                                      {"nrDocumento", IntToStr(numeroSessao())}});
}

AnsiString TVexoSATMFe_integrador_XML::ExtrairLogs() {
  return Comando("ExtrairLogs", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

AnsiString TVexoSATMFe_integrador_XML::TesteFimAFim(const AnsiString& dadosVenda) {
  return Comando("TesteFimAFim", {{"codigoDeAtivacao", codigoDeAtivacao()}, {"dadosVenda", Documento(dadosVenda)}});
}

AnsiString TVexoSATMFe_integrador_XML::TrocarCodigoDeAtivacao(const AnsiString& codigoDeAtivacaoOuEmergencia,
                                                              int opcao, const AnsiString& novoCodigo) {
  // An empty first argument falls back to the owner's code. The new code is sent twice, as itself
  // and as its confirmation, and all three values carry names that OcultarSegredos masks in the
  // log.
  const AnsiString codigo = codigoDeAtivacaoOuEmergencia.empty() ? codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
  return Comando("TrocarCodigoDeAtivacao", {{"codigoDeAtivacao", codigo},
                                            {"opcao", IntToStr(opcao)},
                                            {"novoCodigo", novoCodigo},
                                            {"confNovoCodigo", novoCodigo}});
}

// ============================================================ payment validator

template <class TResposta, class TPedido>
std::unique_ptr<TResposta> TVexoSATMFe_integrador_XML::MensagemVFPe(
    const std::string& Nome, TPedido& Pedido, std::unique_ptr<TResposta> (TVexoIntegrador::*Operacao)(TPedido&)) {
  // Shared path of the four payment messages: the member pointer says which integrator operation
  // to run and fixes the types of request and answer. The command is started before the call and
  // finished once, whether the call succeeds or raises.
  fpOwner.DoLog(Nome);
  fpOwner.IniciaComando();
  std::unique_ptr<TResposta> resposta;
  // The answer is the validator's XML, no SAT answer line: there is no
  // session in it to check.
  try {
    resposta = (FIntegrador.*Operacao)(Pedido);
  } catch (...) {
    // Finishes the command with an empty answer so that it does not stay open, then passes the
    // original exception on to the caller.
    fpOwner.FinalizaComando("", false);
    throw;
  }
  // The owner gets the XML in its own code page, while the caller receives the answer object and
  // owns it. The operation must return an object, since its XML is read here.
  fpOwner.FinalizaComando(fpOwner.CodificarPaginaDeCodigo(resposta->XML), false);
  return resposta;
}

std::unique_ptr<TRespostaPagamento> TVexoSATMFe_integrador_XML::EnviarPagamento(TEnviarPagamento& Pagamento) {
  // The request is passed by non-const reference down to the integrator, so the caller's object
  // must live until the call returns.
  return MensagemVFPe("EnviarPagamento", Pagamento, &TVexoIntegrador::EnviarPagamento);
}

std::unique_ptr<TRespostaStatusPagamento> TVexoSATMFe_integrador_XML::EnviarStatusPagamento(
    TStatusPagamento& StatusPagamento) {
  return MensagemVFPe("EnviarStatusPagamento", StatusPagamento, &TVexoIntegrador::EnviarStatusPagamento);
}

std::unique_ptr<TRespostaVerificarStatusValidador> TVexoSATMFe_integrador_XML::VerificarStatusValidador(
    TVerificarStatusValidador& AVerificarStatusValidador) {
  return MensagemVFPe("VerificarStatusValidador", AVerificarStatusValidador,
                      &TVexoIntegrador::VerificarStatusValidador);
}

std::unique_ptr<TRetornoRespostaFiscal> TVexoSATMFe_integrador_XML::RespostaFiscal(TRespostaFiscal& ARespostaFiscal) {
  // Despite the names, TRespostaFiscal is the request here and TRetornoRespostaFiscal the answer.
  return MensagemVFPe("RespostaFiscal", ARespostaFiscal, &TVexoIntegrador::RespostaFiscal);
}
