// Stock write-offs (BAIXA_ITENS): the back office's write-off screen and the
// order module's stock movements book them by one routine.
#pragma once

#include <string>

class TConnection;

// The order module's command a write-off line comes from: the command's id
// and the SHA-256 of the stock file it carried out, kept with the line so
// that the command is known when it comes again.
struct TComandoBaixa {
  std::string Id, Arquivo;
};

// A write-off line of `qtde` of the product whose `coluna` ("codigo" or
// "cod_barra") holds `valor`, at its sale price, and the write-off counter
// advanced; inside the caller's transaction. False (nothing written) when no
// product has that value.
bool GravaBaixaEstoque(TConnection& c, const char* coluna, const std::string& valor, double qtde,
                       const TComandoBaixa& comando = {});
// Lines of that command and stock file are written already.
bool BaixaDoComandoGravada(TConnection& c, const TComandoBaixa& comando);
