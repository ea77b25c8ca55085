// VexoDFeRecursos: the program's own resources (the built-in services table
// VEXONFESERVICOS and any other file of fiscal/dfe/recursos/), compiled into
// the program at build time and looked up by name.
#pragma once

#include <span>
#include <string>

#include "fiscal/base/VexoRecursos.h"

// Every compiled-in resource (defined by the source generated at build time).
std::span<const TRecursoEmbutido> RecursosEmbutidos();

// The bytes of the resource named Nome (compared without regard to case);
// false, with Conteudo untouched, when there is none.
bool LerRecurso(const std::string& Nome, std::string& Conteudo);
