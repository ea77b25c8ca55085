// vuzCFeCancW: the writer of the cancellation CF-e-SAT XML: the application's
// request (the key to cancel and the application's identification) or the
// whole cancellation. It writes its own XML declaration; problems in the data
// are alerts, never errors.
#pragma once

#include <string>

#include "fiscal/dfe/vuzGerador.h"
#include "sat/vuzCFeCanc.h"
#include "sat/vuzCFeW.h"

class TCFeCancW {
public:
  TGerador Gerador;
  TCFeCanc& CFeCanc;  // not owned
  vuzCFeW::TGeradorOpcoes Opcoes;
  bool ApenasTagsAplicacao = false;

  explicit TCFeCancW(TCFeCanc& AOwner);
  TCFeCancW(const TCFeCancW&) = delete;
  TCFeCancW& operator=(const TCFeCancW&) = delete;

  // True when no alert was raised. A whole cancellation always raises the
  // size alerts of its dates and times (written shorter than their layout
  // minimums).
  bool GerarXml(bool AApenasTagsAplicacao);
  // The key's digits + "-can-cfe.xml".
  std::string ObterNomeArquivo() const;

private:
  bool Completo() const { return !ApenasTagsAplicacao; }
  void GerarIde();
  void GerarEmit();
  void GerarDest();
  void GerarTotal();
  void GerarInfAdic();
};
