/*
 * Answers resource lookups by name from the table compiled into the program.
 */
#include "fiscal/dfe/VexoDFeRecursos.h"

bool LerRecurso(const std::string& Nome, std::string& Conteudo) {
  return LerRecursoEmbutido(RecursosEmbutidos(), Nome, Conteudo);
}
