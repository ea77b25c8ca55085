// The NF-e INI reader over any text: what it reads and the writer writes
// reads back without error, and from then on reading and writing again
// gives the same text and the same XML (nothing drifts between round trips:
// numbers, dates, codes, lists and their ends). The text goes after an
// issuer and a date of its own, so that the document has a valid access key
// and can be written; the fuzzer's sections come after them.
#include <exception>

#include "fiscal/nfe/VexoNFe.h"
#include "fuzz/Propriedade.h"

namespace {

// Sections and keys read first win: these hold whatever the text says.
constexpr const char* CCabecalho =
    "[Emitente]\r\nCNPJ=12345678000195\r\nUF=SP\r\ncUF=35\r\n"
    "[Identificacao]\r\ndhEmi=15/03/2024 14:25:36\r\ncNF=10203040\r\n"
    "[Avulsa]\r\nCNPJ=\r\n";

TVexoNFe& Componente() {
  static TVexoNFe* nfe = [] {
    auto* c = new TVexoNFe;
    c->Configuracoes().WebServices().TimeZoneConf.SetModoDeteccao(tzManual);
    c->Configuracoes().WebServices().TimeZoneConf.SetTimeZoneStr("-03:00");
    return c;
  }();
  return *nfe;
}

NotaFiscal& Ler(const std::string& Texto) {
  NotaFiscal& nota = *Componente().NotasFiscais().Add();
  nota.LerArqIni(Texto);
  return nota;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  TNotasFiscais& notas = Componente().NotasFiscais();
  notas.Clear();
  std::string primeira;
  try {
    primeira = Ler(CCabecalho + fuzz::Texto(Dados, Tamanho)).GerarNFeIni();
  } catch (const std::exception&) {
    return 0;  // dates and required integers that do not read, codes that make no key
  }
  NotaFiscal& segunda = Ler(primeira);  // what we wrote reads back without error
  const std::string texto = segunda.GerarNFeIni();
  NotaFiscal& terceira = Ler(texto);
  fuzz::Exigir(terceira.GerarNFeIni() == texto, "ler e escrever de novo dá o mesmo texto", texto,
               terceira.GerarNFeIni());
  fuzz::Exigir(terceira.XMLOriginal() == segunda.XMLOriginal(), "ler de novo dá o mesmo XML", segunda.XMLOriginal(),
               terceira.XMLOriginal());
  notas.Clear();
  return 0;
}
