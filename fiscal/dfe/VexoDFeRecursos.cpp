#include "fiscal/dfe/VexoDFeRecursos.h"

#include <strings.h>

bool LerRecurso(const std::string& Nome, std::string& Conteudo) {
  for (const TRecursoEmbutido& recurso : RecursosEmbutidos())
    if (strcasecmp(recurso.Nome, Nome.c_str()) == 0) {
      Conteudo.assign(reinterpret_cast<const char*>(recurso.Dados), recurso.Tamanho);
      return true;
    }
  return false;
}
