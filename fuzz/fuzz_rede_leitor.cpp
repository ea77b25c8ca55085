// The SAT's network settings read from any text: what is read, written and
// read again gives the same text, so that settings kept or sent to the SAT
// never change on their way.
#include <exception>

#include "fuzz/Propriedade.h"
#include "sat/vuzRede.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  TRede rede;
  try {
    rede.SetAsXMLString(fuzz::Texto(Dados, Tamanho));
  } catch (const std::exception&) {
    return 0;  // malformed numbers end the reading, as they should
  }
  const std::string primeira = rede.AsXMLString();
  TRede lida;
  lida.SetAsXMLString(primeira);
  const std::string segunda = lida.AsXMLString();
  fuzz::Exigir(segunda == primeira, "escrever, ler e escrever dá o mesmo texto", primeira, segunda);
  return 0;
}
