// The NF-e reader over any text: whatever it reads, the writer writes, and
// that text read and written again gives the same text (nothing drifts or
// turns into markup between round trips); a document the schema accepts is
// written as one the schema accepts.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <sys/stat.h>

#include <exception>

#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/vuzNFeR.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "fuzz/Propriedade.h"

namespace {

const TTimeZoneConf& Fuso() {
  static const TTimeZoneConf fuso = [] {
    TTimeZoneConf f;
    f.SetModoDeteccao(tzManual);
    f.SetTimeZoneStr("-03:00");
    return f;
  }();
  return fuso;
}

void Ler(TNFe& NFe, const std::string& XML) {
  TNFeR leitor(NFe);
  leitor.Leitor.Arquivo = XML;
  leitor.LerXml();
}

void Calar(void*, xmlError*) {}

// The official schema, when the shared folder has it.
xmlSchema* Esquema() {
  static xmlSchema* esquema = [] () -> xmlSchema* {
    const char* arquivo = QUORSYS_SHARED_DIR "/schemas/nfe-4.00/nfe_v4.00.xsd";
    struct stat info;
    if (stat(arquivo, &info) != 0) return nullptr;
    xmlSchemaParserCtxt* contexto = xmlSchemaNewParserCtxt(arquivo);
    xmlSchemaSetParserStructuredErrors(contexto, Calar, nullptr);
    xmlSchema* lido = xmlSchemaParse(contexto);
    xmlSchemaFreeParserCtxt(contexto);
    return lido;
  }();
  return esquema;
}

bool Valido(const std::string& XML) {
  xmlDoc* doc = xmlReadMemory(XML.data(), static_cast<int>(XML.size()), nullptr, "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return false;
  xmlSchemaValidCtxt* validacao = xmlSchemaNewValidCtxt(Esquema());
  xmlSchemaSetValidStructuredErrors(validacao, Calar, nullptr);
  const bool valido = xmlSchemaValidateDoc(validacao, doc) == 0;
  xmlSchemaFreeValidCtxt(validacao);
  xmlFreeDoc(doc);
  return valido;
}

std::string Escrever(TNFe& NFe) {
  TNFeW escritor(NFe);
  escritor.Gerador.TimeZoneConf = &Fuso();
  escritor.Opcoes.GerarTagAssinatura = taSempre;  // the schema requires the block, empty values or not
  escritor.GerarXml();
  return escritor.Gerador.ArquivoFormatoXML;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  TNFe nfe;
  try {
    Ler(nfe, fuzz::Texto(Dados, Tamanho));
  } catch (const std::exception&) {
    return 0;  // malformed dates and numbers end the reading, as they should
  }
  const std::string primeira = Escrever(nfe);
  TNFe lida;
  Ler(lida, primeira);  // what we wrote reads back without error
  fuzz::Exigir(Escrever(lida) == primeira, "escrever, ler e escrever dá o mesmo texto", primeira, Escrever(lida));
  if (Esquema() != nullptr) {
    const std::string entrada = fuzz::Texto(Dados, Tamanho);
    if (Valido(entrada))
      fuzz::Exigir(Valido(primeira), "um documento válido no schema é escrito válido", entrada, primeira);
  }
  return 0;
}
