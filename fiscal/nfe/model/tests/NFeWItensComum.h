// What the item-writer tests share over NFeTeste.h: a complete document to
// put items in, its generation, and cutting one group out of the XML.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fiscal/nfe/model/vuzNFe.h"
#include "fiscal/nfe/model/vuzNFeW.h"

namespace NFeWItens {

// A layout 4.00 document with everything the schema requires but items: the
// NF-e (55) or the NFC-e (65) head of NFeTeste with one cash payment.
void PreencherDocumento(TNFe& NFe, int Modelo = 55);

// A new item numbered after the items before it: a product of CFOP 5102 and
// NCM 22030000, CST 00 with 18%, PIS and COFINS of code 01.
TDetCollectionItem& NovoItem(TNFe& NFe);

struct TResultado {
  bool Ok = false;
  std::string XML;
  std::vector<std::string> Alertas;
};

// GerarXml with the signature skeleton the writer emits (taSempre), so that
// the text is a complete document for the schema.
TResultado Gerar(TNFe& NFe);
TResultado Gerar(TNFeW& Writer);

// A group of the one item of a document, checked byte for byte inside the
// complete document, which must then meet the schema.
struct TCasoGrupoDoItem {
  std::string Nome;
  std::function<void(TDetCollectionItem&)> Preparar;
  std::string Inicio;  // the fragment checked: from Inicio to the end of Fim
  std::string Fim;
  std::string Esperado;
};

void PrintTo(const TCasoGrupoDoItem& c, std::ostream* os);

// Writes the document of PreencherDocumento with one item of NovoItem as the
// case prepares it, then checks the fragment, the result and the schema.
void VerificarGrupoDoItem(const TCasoGrupoDoItem& c);

// True when the shared folder with the official schemas was found.
bool SchemaDisponivel();
// "" when the document meets nfe_v4.00.xsd, else libxml2's messages.
std::string ValidarNoSchema(const std::string& XML);

// From the first `Inicio` up to (without) the first `Fim` after it; "" when
// either is missing.
std::string Entre(const std::string& Texto, const std::string& Inicio, const std::string& Fim);
// From the first `Inicio` up to the end of the first `Fim` after it.
std::string Trecho(const std::string& Texto, const std::string& Inicio, const std::string& Fim);

// The alert line of the default template for a field of the first item.
std::string Alerta(const std::string& Nivel, const std::string& ID, const std::string& TAG,
                   const std::string& Descricao, const std::string& Msg);

}  // namespace NFeWItens
