/*
 * Fills, copies and describes the in-memory NF-e. A document starts with the constructor's address
 * defaults, then gets its data from the caller's assignments, from another document through
 * Assign, or from XML text through SetXMLString. An unset layout version counts as 2.00
 * throughout.
 */
#include "fiscal/nfe/model/vuzNFe.h"

#include <array>
#include <string_view>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/model/vuzNFeR.h"
#include "platform/CodePages.h"
#include "platform/SysUtils.h"

// ============================================================ TInfNFe

double TInfNFe::GetVersao() const { return Versao > 0 ? Versao : 2.00; }

std::string TInfNFe::VersaoStr() const {
  // The fixed '.' and two decimals turn 4 into "4.00"; the fallback must match the one in
  // GetVersao.
  const std::string valor = Versao <= 0 ? "2.00" : FloatToString(Versao, '.', "#0.00");
  return "versao=\"" + valor + "\"";
}

void TInfNFe::Assign(const TInfNFe& Source) {
  ID = Source.ID;
  // A copy of an unset version (0) stores 2.00, so it no longer shows as unset.
  Versao = Source.GetVersao();
}

// ============================================================ TveicProd

std::string TveicProd::CombDescricao() const {
  // Ordered by code without gaps, since the lookup uses code - 1 as index.
  static constexpr std::array<std::string_view, 18> CDescricoes = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  // " 2 " and "02" both give 2, hence index 1; blank or non-numeric text gives 0 and falls through
  // to the raw value.
  const int codigo = StrToIntDef(Trim(tpComb), 0);
  if (codigo >= 1 && codigo <= 18) return std::string(CDescricoes[static_cast<size_t>(codigo - 1)]);
  return tpComb;
}

// ============================================================ TNFe

TNFe::TNFe() {
  Emit.EnderEmit.xPais = "BRASIL";
  Emit.EnderEmit.cPais = 1058;
  Dest.EnderDest.xPais = "BRASIL";
  Dest.EnderDest.cPais = 1058;
}

void TNFe::Assign(const TNFe& Source) {
  // The list Assign clears its target first, so copying a document onto itself would empty Det and
  // autXML.
  if (this == &Source) return;
  // TNFe has no copy operator, so a group added to the class needs its own line here.
  infNFe.Assign(Source.infNFe);
  Ide.Assign(Source.Ide);
  Emit.Assign(Source.Emit);
  Avulsa.Assign(Source.Avulsa);
  Dest.Assign(Source.Dest);
  Retirada.Assign(Source.Retirada);
  Entrega.Assign(Source.Entrega);
  autXML.Assign(Source.autXML);
  Det.Assign(Source.Det);
  Total.Assign(Source.Total);
  Transp.Assign(Source.Transp);
  Cobr.Assign(Source.Cobr);
  pag.Assign(Source.pag);
  infIntermed.Assign(Source.infIntermed);
  InfAdic.Assign(Source.InfAdic);
  exporta.Assign(Source.exporta);
  compra.Assign(Source.compra);
  cana.Assign(Source.cana);
  infNFeSupl.Assign(Source.infNFeSupl);
  signature.Assign(Source.signature);
  procNFe.Assign(Source.procNFe);
  infRespTec.Assign(Source.infRespTec);
}

void TNFe::SetXMLString(std::string_view AValue) {
  TNFeR leitor(*this);
  // Must precede LerXml; text already in UTF-8 would have its accented letters encoded twice.
  leitor.Leitor.Arquivo = AnsiToUtf8(AValue);
  leitor.LerXml();
}
