// VexoTEFDCappta: the TEF client of the Cappta payment library. Only its
// life cycle is built: initialising binds the library's nine entry points
// by name and settles the pending transactions, de-initialising unloads the
// library. No payment runs through it: its operations are refused as
// operations this client does not have.
#pragma once

#include <string>

#include "tef/VexoTEFBiblioteca.h"
#include "tef/VexoTEFDClass.h"

// The library's file name here; the program's settings may name another.
inline constexpr const char* CNomeLibCapptaPadrao = "Cappta.Gp.Api.Com.so";

class TVexoTEFDCappta : public TVexoTEFDClass {
public:
  explicit TVexoTEFDCappta(TVexoTEFD* AOwner);

  // The library's folder (empty: by name alone) and file name.
  std::string PathDLL;
  std::string NomeDLL = CNomeLibCapptaPadrao;
  std::string LibFullName() const { return TVexoTEFBiblioteca::NomeCompleto(PathDLL, NomeDLL); }
  bool Carregada() const { return FBiblioteca.Carregada(); }

  void Inicializar() override;
  void DesInicializar() override;
  void AtivarGP() override;
  void VerificaAtivo() override {}

  // A missing entry point raises EVexoTEFDErro and leaves the ones after it
  // unbound.
  void LoadDLLFunctions();
  void UnLoadDLLFunctions();

protected:
  std::string NomeClasse() const override { return "TVexoTEFDCappta"; }

private:
  TVexoTEFBiblioteca FBiblioteca;
  // Entry points whose calls this client does not make.
  void* xAutenticarPdv = nullptr;
  void* xCancelarPagamento = nullptr;
  void* xConfirmarPagamentos = nullptr;
  void* xDesfazerPagamentos = nullptr;
  void* xEnviarParametro = nullptr;
  void* xIniciarMultiCartoes = nullptr;
  void* xPagamentoDebito = nullptr;
  void* xReimprimirCupom = nullptr;
  void* xReimprimirUltimoCupom = nullptr;
};
