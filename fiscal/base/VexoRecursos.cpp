#include "fiscal/base/VexoRecursos.h"

#include <strings.h>

bool LerRecursoEmbutido(std::span<const TRecursoEmbutido> Recursos, const std::string& Nome, std::string& Conteudo) {
  for (const TRecursoEmbutido& recurso : Recursos)
    if (strcasecmp(recurso.Nome, Nome.c_str()) == 0) {
      Conteudo.assign(reinterpret_cast<const char*>(recurso.Dados), recurso.Tamanho);
      return true;
    }
  return false;
}
