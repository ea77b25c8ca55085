// The CF-e reader over any text: whatever it reads, the writer writes, and
// that text read and written again gives the same text (nothing drifts, is
// lost or turns into markup between round trips) when the document's two
// layout versions agree.
#include <exception>

#include "fuzz/Propriedade.h"
#include "sat/vuzCFe.h"

namespace {

// Nothing else: malformed dates and numbers end the reading, as they should.
bool Ler(TCFe& CFe, const std::string& XML) {
  try {
    CFe.SetXMLString(XML);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string Escrever(TCFe& CFe) {
  CFe.XMLOriginal.clear();
  return CFe.GerarXML(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  TCFe cfe;
  if (!Ler(cfe, fuzz::Texto(Dados, Tamanho))) return 0;
  // The reader follows the authorised layout (versao), the writer the
  // application's (versaoDadosEnt), as the layout has it: a document whose
  // two versions differ is written in another layout than it was read in.
  if (cfe.infCFe.versao != cfe.infCFe.versaoDadosEnt) return 0;
  const std::string primeira = Escrever(cfe);
  TCFe lido;
  fuzz::Exigir(Ler(lido, primeira), "o que escrevemos lê sem erro", primeira);
  const std::string segunda = Escrever(lido);
  fuzz::Exigir(segunda == primeira, "escrever, ler e escrever dá o mesmo texto", primeira, segunda);
  return 0;
}
