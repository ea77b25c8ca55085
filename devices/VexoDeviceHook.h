// The hook transport (port "DLL"): the program's own functions carry the
// bytes; without them sends are dropped and reads give nothing.
#pragma once

#include "devices/VexoDevice.h"

class TVexoDeviceHook : public TVexoDeviceClass {
public:
  explicit TVexoDeviceHook(TVexoComponent* AOwner) : TVexoDeviceClass(AOwner) {}

  void Conectar(const std::string& APorta, int ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros = true) override;
  void EnviaString(const AnsiString& AString) override;
  AnsiString LeString(int ATimeOutMilissegundos, int NumBytes, const AnsiString& Terminador) override;

  THookAtivar HookAtivar;
  THookDesativar HookDesativar;
  THookEnviaString HookEnviaString;
  THookLeString HookLeString;

protected:
  std::string NomeClasse() const override { return "TVexoDeviceHook"; }
};
