/*
 * Hands each call to a std::function the program may have set, and does without it when none is
 * set. On connecting, the base class runs first and records the port.
 */
#include "devices/VexoDeviceHook.h"

#include <algorithm>

#include "devices/VexoCanal.h"

void TVexoDeviceHook::Conectar(const std::string& APorta, int ATimeOutMilissegundos) {
  TVexoDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  if (HookAtivar) HookAtivar(APorta, Owner().DeviceToString(false));
}

void TVexoDeviceHook::Desconectar(bool IgnorarErros) {
  TVexoDeviceClass::Desconectar(IgnorarErros);
  if (HookDesativar) HookDesativar(Porta());
}

void TVexoDeviceHook::EnviaString(const AnsiString& AString) {
  if (!HookEnviaString) return;
  GravaLog("  TVexoDeviceHook.EnviaString");
  HookEnviaString(AString);
}

// The hook is asked at least once, even with a time-out of 0, then again until enough bytes are in
// or the deadline passes. A chunk ending in Terminador loses it and ends the read: "OK\r" with
// "\r" gives "OK".
AnsiString TVexoDeviceHook::LeString(int ATimeOutMilissegundos, int NumBytes, const AnsiString& Terminador) {
  AnsiString resultado;
  if (!HookLeString) return resultado;
  size_t desejados = static_cast<size_t>(std::max(NumBytes, 1));
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(ATimeOutMilissegundos, 0));
  do {
    AnsiString lido;
    HookLeString(static_cast<int>(desejados), ATimeOutMilissegundos, lido);
    if (!Terminador.empty() && EndsStr(Terminador, lido)) {
      lido.erase(lido.size() - Terminador.size());
      desejados = 0;
    }
    resultado += lido;
    // A hook that has nothing yet is asked again a little later, not in a spin.
    if (lido.empty() && resultado.size() < desejados) Sleep(10);
  } while (resultado.size() < desejados && RestanteAte(prazo) > 0);
  return resultado;
}
