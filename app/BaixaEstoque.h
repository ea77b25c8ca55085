// Stock write-offs (BAIXA_ITENS): the back office's write-off screen and the
// order module's stock movements book them by one routine.
#pragma once

#include <string>

class TConnection;

// A write-off line of `qtde` of the product whose `coluna` ("codigo" or
// "cod_barra") holds `valor`, at its sale price, and the write-off counter
// advanced; inside the caller's transaction. False (nothing written) when no
// product has that value.
bool GravaBaixaEstoque(TConnection& c, const char* coluna, const std::string& valor, double qtde);
