// VexoSATDinamico: the bindings that load the SAT library at run time (its
// path is TVexoSAT::NomeDLL) and call its fifteen exported functions. Linux
// has one calling convention for C functions, so the "cdecl" and "stdcall"
// models differ only in their names.
#pragma once

#include <string>

#include "sat/VexoSATClass.h"

class TVexoSATDinamico : public TVexoSATClass {
public:
  ~TVexoSATDinamico() override;

  // Binds the fifteen functions in their order; the first that fails
  // raises, those bound before it stay bound (and are skipped next time).
  void LoadDLLFunctions() override;
  // Releases every load of the library and clears the functions.
  void UnLoadDLLFunctions() override;

  AnsiString AssociarAssinatura(const AnsiString& CNPJvalue, const AnsiString& assinaturaCNPJs) override;
  AnsiString AtivarSAT(int subComando, const AnsiString& CNPJ, int cUF) override;
  AnsiString AtualizarSoftwareSAT() override;
  AnsiString BloquearSAT() override;
  AnsiString CancelarUltimaVenda(const AnsiString& chave, const AnsiString& dadosCancelamento) override;
  AnsiString ComunicarCertificadoICPBRASIL(const AnsiString& certificado) override;
  AnsiString ConfigurarInterfaceDeRede(const AnsiString& dadosConfiguracao) override;
  AnsiString ConsultarNumeroSessao(int cNumeroDeSessao) override;
  AnsiString ConsultarSAT() override;
  AnsiString ConsultarStatusOperacional() override;
  AnsiString DesbloquearSAT() override;
  AnsiString EnviarDadosVenda(const AnsiString& dadosVenda) override;
  AnsiString ExtrairLogs() override;
  AnsiString TesteFimAFim(const AnsiString& dadosVenda) override;
  AnsiString TrocarCodigoDeAtivacao(const AnsiString& codigoDeAtivacaoOuEmergencia, int opcao,
                                    const AnsiString& novoCodigo) override;

protected:
  TVexoSATDinamico(TVexoSAT& AOwner, const std::string& AModeloStr);

  // Binds one function unless it is bound already.
  void FunctionDetectLibSAT(const std::string& FuncName, void*& LibPointer);

private:
  // The library's functions: text answers, 8-bit NUL-terminated texts.
  using TSessaoCodigo = const char* (*)(int, const char*);
  using TSessaoCodigoTexto = const char* (*)(int, const char*, const char*);
  using TSessaoCodigoTextoTexto = const char* (*)(int, const char*, const char*, const char*);

  void* xSAT_AssociarAssinatura = nullptr;
  void* xSAT_AtivarSAT = nullptr;
  void* xSAT_AtualizarSoftwareSAT = nullptr;
  void* xSAT_BloquearSAT = nullptr;
  void* xSAT_CancelarUltimaVenda = nullptr;
  void* xSAT_ComunicarCertificadoICPBRASIL = nullptr;
  void* xSAT_ConfigurarInterfaceDeRede = nullptr;
  void* xSAT_ConsultarNumeroSessao = nullptr;
  void* xSAT_ConsultarSAT = nullptr;
  void* xSAT_ConsultarStatusOperacional = nullptr;
  void* xSAT_DesbloquearSAT = nullptr;
  void* xSAT_EnviarDadosVenda = nullptr;
  void* xSAT_ExtrairLogs = nullptr;
  void* xSAT_TesteFimAFim = nullptr;
  void* xSAT_TrocarCodigoDeAtivacao = nullptr;

  std::string FBiblioteca;  // the name the library was loaded by
  int FCargas = 0;          // loads to release
};

class TVexoSATDinamico_cdecl : public TVexoSATDinamico {
public:
  explicit TVexoSATDinamico_cdecl(TVexoSAT& AOwner) : TVexoSATDinamico(AOwner, "Emulador_SAT_Dinamico_cdecl") {}
};

class TVexoSATDinamico_stdcall : public TVexoSATDinamico {
public:
  explicit TVexoSATDinamico_stdcall(TVexoSAT& AOwner) : TVexoSATDinamico(AOwner, "Emulador_SAT_Dinamico") {}
};
