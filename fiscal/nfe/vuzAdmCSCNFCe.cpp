/*
 * Builds the admCscNFCe request from the public fields: GerarXML empties the writer, emits the
 * group in a fixed tag order and judges success by the alerts the writer collected on the way.
 */
#include "fiscal/nfe/vuzAdmCSCNFCe.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

namespace {
constexpr const char* CNameSpace = "http://www.portalfiscal.inf.br/nfe";
}  // namespace

bool TAdmCSCNFCe::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.Clear();
  Gerador.wGrupo("admCscNFCe xmlns=\"" + std::string(CNameSpace) + "\" versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "AP03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "AP04", "indOp", 1, 1, 1, IndOperacaoToStr(indOP), "Indicador de Operação");
  Gerador.wCampo(tcStr, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ, "Raiz do CNPJ");
  // Only a revocation names a particular code, so for the other operations idCsc and codigoCsc are
  // ignored even when set.
  if (indOP == ioRevogaCSC) {
    Gerador.wGrupo("dadosCsc");
    // The field takes exactly six characters, hence the zero padding: 7 becomes 000007.
    Gerador.wCampo(tcStr, "AP07", "idCsc", 6, 6, 1, vuzAuxiliar::IntToStrZero(idCsc, 6), "Identificador do CSC");
    Gerador.wCampo(tcStr, "AP08", "codigoCsc", 16, 16, 1, codigoCsc, "Código do CSC");
    Gerador.wGrupo("/dadosCsc");
  }
  Gerador.wGrupo("/admCscNFCe");
  return Gerador.ListaDeAlertas.Count() == 0;
}

std::string TAdmCSCNFCe::ObterNomeArquivo() const { return FormatDateTime("yyyymmddhhnnss", Now()) + "-ped-csc.xml"; }
