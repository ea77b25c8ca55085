/*
 * Adds a second request, "D05", after the one the base class sends.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALMarte::TVexoBALMarte(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "Marte"; }

void TVexoBALMarte::SolicitarPeso() {
  TVexoBALClass::SolicitarPeso();
  EnviarPedido("D05");
}
