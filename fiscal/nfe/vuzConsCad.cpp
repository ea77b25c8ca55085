/*
 * Builds the ConsCad query in one pass over the writer and derives the result from its alert list,
 * so the text stays in the writer even when the result is false.
 */
#include "fiscal/nfe/vuzConsCad.h"

namespace {
constexpr const char* CNameSpace = "http://www.portalfiscal.inf.br/nfe";
}  // namespace

bool TConsCad::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.Clear();
  Gerador.wGrupo("ConsCad xmlns=\"" + std::string(CNameSpace) + "\" versao=\"" + Versao + "\"");
  Gerador.wGrupo("infCons");
  Gerador.wCampo(tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
  Gerador.wCampo(tcStr, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
  // With all three empty, no identifier is written and this chain itself raises no alert.
  if (!IE.empty())
    Gerador.wCampo(tcStr, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
  else if (!CNPJ.empty())
    Gerador.wCampoCNPJCPF("GP07", "CNPJ", CNPJ);
  else if (!CPF.empty())
    Gerador.wCampoCNPJCPF("GP08", "CPF", CPF);
  Gerador.wGrupo("/infCons");
  Gerador.wGrupo("/ConsCad");
  return Gerador.ListaDeAlertas.Count() == 0;
}
