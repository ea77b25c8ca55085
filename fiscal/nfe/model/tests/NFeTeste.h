// Helpers of the NF-e model tests: the official schemas (read where the
// shared folder holds them), validation through libxml2, temporary folders.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace NFeTeste {

// The folder of the NF-e 4.00 schemas: the shared folder beside the source
// tree, or the one the environment variable QUORSYS_SHARED_DIR names.
inline std::string DiretorioSchemas() {
  const std::filesystem::path padrao = std::filesystem::path(QUORSYS_SHARED_DIR) / "schemas" / "nfe-4.00";
  if (std::filesystem::exists(padrao)) return padrao.string();
  if (const char* env = std::getenv("QUORSYS_SHARED_DIR")) {
    const std::filesystem::path outro = std::filesystem::path(env) / "schemas" / "nfe-4.00";
    if (std::filesystem::exists(outro)) return outro.string();
  }
  return "";
}

// "" when the XML is valid under the schema file (a name in the schemas
// folder); otherwise libxml2's messages, one a line.
inline std::string ValidarNoSchema(const std::string& XML, const std::string& Schema) {
  const std::string diretorio = DiretorioSchemas();
  if (diretorio.empty()) return "schemas not found: set QUORSYS_SHARED_DIR to the shared folder";

  struct Liberar {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
  };
  static std::map<std::string, std::unique_ptr<xmlSchema, Liberar>> cache;  // parsing takes a while
  std::unique_ptr<xmlSchema, Liberar>& schema = cache[Schema];
  if (!schema) {
    const std::string caminho = diretorio + "/" + Schema;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(caminho.c_str());
    schema.reset(xmlSchemaParse(parser));
    xmlSchemaFreeParserCtxt(parser);
    if (!schema) return "schema " + caminho + " could not be parsed";
  }

  std::string erros;
  xmlSchemaValidCtxtPtr validador = xmlSchemaNewValidCtxt(schema.get());
  xmlSchemaSetValidStructuredErrors(
      validador,
      [](void* dados, xmlErrorPtr erro) {
        *static_cast<std::string*>(dados) += "line " + std::to_string(erro->line) + ": " + erro->message;
      },
      &erros);
  xmlDocPtr doc = xmlReadMemory(XML.data(), static_cast<int>(XML.size()), "documento.xml", "UTF-8", XML_PARSE_NONET);
  if (!doc) {
    erros = "not well-formed XML";
  } else {
    if (xmlSchemaValidateDoc(validador, doc) != 0 && erros.empty()) erros = "invalid";
    xmlFreeDoc(doc);
  }
  xmlSchemaFreeValidCtxt(validador);
  return erros;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TPastaTemporaria {
public:
  TPastaTemporaria() {
    static std::atomic<int> contador{0};
    Caminho = std::filesystem::temp_directory_path() /
              ("quorsys-nfe-" + std::to_string(::getpid()) + "-" + std::to_string(++contador));
    std::filesystem::create_directories(Caminho);
  }
  ~TPastaTemporaria() {
    std::error_code erro;
    std::filesystem::remove_all(Caminho, erro);
  }
  std::string Arquivo(const std::string& Nome) const { return (Caminho / Nome).string(); }

  std::filesystem::path Caminho;
};

}  // namespace NFeTeste
