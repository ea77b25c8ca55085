// The device layer's own resources (the USB-ID database VEXOUSBID and the
// cheque layouts VEXOPOSCHEQUE: the files of devices/recursos/), compiled
// into the program and looked up by name.
#pragma once

#include <span>
#include <string>

#include "fiscal/base/VexoRecursos.h"

std::span<const TRecursoEmbutido> RecursosDevices();

// The bytes of the resource named Nome (without regard to case); false when
// there is none.
bool LerRecursoDevices(const std::string& Nome, std::string& Conteudo);
