// VexoSATClass: the binding through which TVexoSAT reaches a SAT: one virtual
// operation per function of the SAT library, each taking the owner's current
// session number (and, where the library wants it, the activation code the
// owner's event gives) and returning the library's answer line. This base
// binds nothing: every operation raises "não implementada".
#pragma once

#include <string>

#include "platform/SysUtils.h"

class TVexoSAT;

class TVexoSATClass {
public:
  explicit TVexoSATClass(TVexoSAT& AOwner);
  virtual ~TVexoSATClass();
  TVexoSATClass(const TVexoSATClass&) = delete;
  TVexoSATClass& operator=(const TVexoSATClass&) = delete;

  TVexoSAT& Owner() const { return fpOwner; }
  const std::string& NomeDLL() const;
  // Asked from the owner's event at every read.
  AnsiString codigoDeAtivacao() const;
  int numeroSessao() const;
  virtual std::string GetModeloStr() const { return fpModeloStr; }
  std::string ModeloStr() const { return GetModeloStr(); }

  virtual void LoadDLLFunctions();
  // Frees the library named by NomeDLL.
  virtual void UnLoadDLLFunctions();
  virtual void Inicializar() { LoadDLLFunctions(); }
  virtual void DesInicializar() { UnLoadDLLFunctions(); }

  virtual AnsiString AssociarAssinatura(const AnsiString& CNPJvalue, const AnsiString& assinaturaCNPJs);
  virtual AnsiString AtivarSAT(int subComando, const AnsiString& CNPJ, int cUF);
  virtual AnsiString AtualizarSoftwareSAT();
  virtual AnsiString BloquearSAT();
  virtual AnsiString CancelarUltimaVenda(const AnsiString& chave, const AnsiString& dadosCancelamento);
  virtual AnsiString ComunicarCertificadoICPBRASIL(const AnsiString& certificado);
  virtual AnsiString ConfigurarInterfaceDeRede(const AnsiString& dadosConfiguracao);
  virtual AnsiString ConsultarNumeroSessao(int cNumeroDeSessao);
  virtual AnsiString ConsultarSAT();
  virtual AnsiString ConsultarStatusOperacional();
  virtual AnsiString DesbloquearSAT();
  virtual AnsiString EnviarDadosVenda(const AnsiString& dadosVenda);
  virtual AnsiString ExtrairLogs();
  virtual AnsiString TesteFimAFim(const AnsiString& dadosVenda);
  virtual AnsiString TrocarCodigoDeAtivacao(const AnsiString& codigoDeAtivacaoOuEmergencia, int opcao,
                                            const AnsiString& novoCodigo);

protected:
  [[noreturn]] void ErroNaoImplementado(const std::string& Operacao) const;

  TVexoSAT& fpOwner;
  std::string fpModeloStr = "Não Definido";
};
