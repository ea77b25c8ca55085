// The web import of back-office files: the synchronisation companion drops
// "RECV*.xml" files (root `sync`: products, promotions, customers, users,
// payment forms and the issuer) into the "rcv" folder of the till, and the
// main window's timer imports them one per tick into the local tables.
//
// Each file is written in one transaction: a file that fails leaves none of
// its records, is moved to "rcv_errors" and its cause logged with the
// record being written (passwords masked).
#pragma once

#include <libxml/tree.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/SysUtils.h"

class TConnection;

// The text of the child element `name` of `node`; `def` when the element is
// missing or its text is empty.
std::string read_xml_field(const xmlNode* node, const std::string& name, const std::string& def);
// A number written with a decimal point (every "." read as the decimal
// comma); empty text gives 0; "1.234,56" is not a number (EConvertError).
double dottocommafloat(const std::string& text);

// The failure of a file: the cause, the section being read and the fields of
// the record being written.
class EImportacaoWeb : public Exception {
public:
  EImportacaoWeb(const std::string& causa, std::string passo, std::vector<std::pair<std::string, std::string>> registro)
      : Exception(causa), Passo(std::move(passo)), Registro(std::move(registro)) {}
  std::string Passo;
  std::vector<std::pair<std::string, std::string>> Registro;
};

// The file to import from the folder: a regular file named "RECV..." (exact
// case) with the extension ".xml" (any case), the last in name order; empty
// when there is none.
std::string ProximoArquivoWeb(const std::string& pasta);

// Imports the file into the local tables in one transaction, or raises
// EImportacaoWeb and writes nothing.
void ImportaArquivoWeb(TConnection& conexao, const std::string& arquivo);

// The log lines of a failure ("Erro ao receber dados do WEB modulo: ...",
// then one line per field of the record, passwords masked).
std::vector<std::string> LinhasDoErroWeb(const EImportacaoWeb& erro);
