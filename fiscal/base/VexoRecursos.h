// Resources compiled into the program: the files of a folder of the
// repository, turned into byte arrays at build time (quorsys_resources in
// cmake/Quorsys.cmake) and looked up by name, in place of the resources a
// Windows program carries.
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

// The bytes of the resource named Nome (compared without regard to case);
// false, with Conteudo untouched, when there is none.
bool LerRecursoEmbutido(std::span<const TRecursoEmbutido> Recursos, const std::string& Nome, std::string& Conteudo);

// The resources of fiscal/base/recursos/ (the municipality table
// MUNICIPIOSIBGE), defined by the source generated at build time.
std::span<const TRecursoEmbutido> RecursosDaBase();
