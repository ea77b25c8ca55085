/*
 * Looks a name up among the resources embedded for the device layer.
 */
#include "devices/VexoDeviceRecursos.h"

bool LerRecursoDevices(const std::string& Nome, std::string& Conteudo) {
  return LerRecursoEmbutido(RecursosDevices(), Nome, Conteudo);
}
