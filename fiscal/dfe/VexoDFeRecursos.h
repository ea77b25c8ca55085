// VexoDFeRecursos: the program's own resources (the built-in services table
// VEXONFESERVICOS and any other file of fiscal/dfe/recursos/), compiled into
// the program at build time and looked up by name.
#pragma once

#include <cstddef>
#include <span>
#include <string>

// One resource: its name (the file name without extension, upper-cased) and
// its bytes, exactly as in the file.
struct TRecursoEmbutido {
  const char* Nome;
  const unsigned char* Dados;
  size_t Tamanho;
};

// Every compiled-in resource (defined by the source generated at build time).
std::span<const TRecursoEmbutido> RecursosEmbutidos();

// The bytes of the resource named Nome (compared without regard to case);
// false, with Conteudo untouched, when there is none.
bool LerRecurso(const std::string& Nome, std::string& Conteudo);
