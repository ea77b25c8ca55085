// Decompression over any bytes (gzip, zlib, ZIP archives): damaged data is
// refused, never handed on; what is handed on compresses and decompresses
// back to itself.
#include <exception>

#include "fiscal/base/VexoCompress.h"
#include "fuzz/Propriedade.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  AnsiString texto;
  try {
    texto = DeCompress(fuzz::Texto(Dados, Tamanho));
  } catch (const std::exception&) {
    return 0;
  }
  const AnsiString volta = DeCompress(GZipCompress(texto));
  fuzz::Exigir(volta == texto, "compactar e descompactar devolve os mesmos bytes", texto, volta);
  return 0;
}
