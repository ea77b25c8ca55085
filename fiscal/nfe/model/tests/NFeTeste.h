// Helpers of the NF-e model tests: the head of an NF-e, the official schemas
// (read where the shared folder holds them), validation through libxml2,
// temporary folders. The NFC-e's head is testing/nfe/NFCeVenda.h's.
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

#include "fiscal/nfe/model/vuzNFe.h"
#include "platform/DateUtils.h"
#include "testing/nfe/NFCeVenda.h"

namespace NFeTeste {

// The head of a valid NF-e (model 55) to a company in Rio de Janeiro: the
// sample NFC-e's head made a wholesale note.
inline void PreencherNFe(TNFe& NFe) {
  fake::PreencherNFCe(NFe);
  TIde& ide = NFe.Ide;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.modelo = 55;
  ide.nNF = 4567;
  ide.dSaiEnt = EncodeDateTime(2024, 3, 16, 8, 0, 0, 0);
  ide.idDest = doInterestadual;
  ide.tpImp = tiRetrato;
  ide.indFinal = cfNao;
  ide.indPres = pcNao;

  TDest& dest = NFe.Dest;
  dest.CNPJCPF = "11444777000161";
  dest.xNome = "DISTRIBUIDORA DESTINO S.A.";
  dest.EnderDest.xLgr = "AVENIDA ATLANTICA";
  dest.EnderDest.nro = "2000";
  dest.EnderDest.xCpl = "SALA 5";
  dest.EnderDest.xBairro = "COPACABANA";
  dest.EnderDest.cMun = 3304557;
  dest.EnderDest.xMun = "RIO DE JANEIRO";
  dest.EnderDest.UF = "RJ";
  dest.EnderDest.CEP = 22021001;
  dest.indIEDest = inContribuinte;
  dest.IE = "12345674";
  dest.Email = "compras@destino.com.br";
}

// The folder of the NF-e 4.00 schemas in the shared folder; "" when missing.
inline std::string DiretorioSchemas() {
  const std::filesystem::path pasta = std::filesystem::path(QUORSYS_SHARED_DIR) / "schemas" / "nfe-4.00";
  return std::filesystem::exists(pasta) ? pasta.string() : "";
}

// "" when the XML is valid under the schema file (a name in the schemas
// folder); otherwise libxml2's messages, one a line.
inline std::string ValidarNoSchema(const std::string& XML, const std::string& Schema) {
  const std::string diretorio = DiretorioSchemas();
  if (diretorio.empty()) return "schemas not found in " QUORSYS_SHARED_DIR;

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
