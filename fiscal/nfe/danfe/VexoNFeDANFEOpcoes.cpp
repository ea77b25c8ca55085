/*
 * Turns optional parts of an electronic invoice into printable text: details of an item, notes
 * about the whole document and the receipt's payment line. For an item, ManterinfAdProd joins the
 * base class text, the approximate tax and the detail groups; a helper whose group is absent
 * returns an empty string, so plain concatenation is enough. For the document,
 * ManterInformacoesDadosAdicionais joins the note helpers in print order and turns semicolons into
 * line breaks last. Options are read at call time, so set them before asking for text. Setters
 * guard the options that depend on each other.
 */
#include "fiscal/nfe/danfe/VexoNFeDANFEOpcoes.h"

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"

namespace {

std::string Dinheiro(double AValor) { return FormatFloatBr(AValor); }

// Detail lines: the text starts with Sep, then each piece is its label,
// its value and Sep.
class TDetalhes {
public:
  // FTexto is initialised from FSep, not from Sep, because Sep has already been moved from. This
  // relies on FSep being declared before FTexto; swapping the two members would copy a string that
  // is not constructed yet.
  explicit TDetalhes(std::string Sep) : FSep(std::move(Sep)), FTexto(FSep) {}
  // An empty value still prints its label, so callers that want to hide a missing value must test
  // it first. With ";" as separator, a single call with "CHASSI: " and "X" gives ";CHASSI: X;".
  void Linha(const std::string& Rotulo, const std::string& Valor) { FTexto += Rotulo + Valor + FSep; }
  const std::string& Texto() const { return FTexto; }

private:
  std::string FSep;
  std::string FTexto;
};

}  // namespace

// ============================================================ NF-e DANFE
TVexoNFeDANFEClass::TVexoNFeDANFEClass(TVexoComponent* AOwner) : TVexoDFeDANFeReport(AOwner) {}

// Leaving ptPersonalizado discards the custom percentage, so returning to it later starts again
// from 0.
void TVexoNFeDANFEClass::SetTributosPercentual(TvuzPercentualTributos AValue) {
  FTributosPercentual = AValue;
  if (AValue != ptPersonalizado) FTributosPercentualPersonalizado = 0;
}

// The value is kept only if the base is already ptPersonalizado, so call SetTributosPercentual
// first; in the reverse order the percentage is stored as 0.
void TVexoNFeDANFEClass::SetTributosPercentualPersonalizado(double AValue) {
  FTributosPercentualPersonalizado = FTributosPercentual == ptPersonalizado ? AValue : 0;
}

std::string TVexoNFeDANFEClass::ManterinfAdProd(const TNFe& ANFe, int Index) {
  std::string texto = TVexoDFeDANFeReport::ManterinfAdProd(ANFe, Index) + ManterValAprox(ANFe, Index);
  // The flag governs the detail groups alone. The tax text above has its own switch,
  // ExibeTotalTributosItem, and still prints when this one is off.
  if (ImprimeDetalhamentoEspecifico)
    texto += ManterVeiculos(ANFe, Index) + ManterMedicamentos(ANFe, Index) + ManterRastro(ANFe, Index) +
             ManterArma(ANFe, Index) + ManterCombustivel(ANFe, Index);
  return texto;
}

// Gives the item's approximate tax with its share of the item's value in brackets. With a tax of
// 15 on products worth 100 the share is 15; under ptValorNF with 20 of freight added, the base is
// 120 and the share 12.5.
std::string TVexoNFeDANFEClass::ManterValAprox(const TNFe& ANFe, int Index) {
  if (!ExibeTotalTributosItem || Index < 0 || Index >= ANFe.Det.Count()) return "";
  const TDetCollectionItem& det = *ANFe.Det.Items(Index);
  const double vTotTrib = det.Imposto.vTotTrib.ToDouble();
  if (vTotTrib == 0) return "";
  std::string texto = SeparadorDetalhamentos() + "Val Aprox Tributos: " + Dinheiro(vTotTrib);
  const TProd& p = det.Prod;
  double base = p.vProd.ToDouble();
  // Any setting other than ptValorNF, including ptPersonalizado, keeps the product value as the
  // base here.
  if (TributosPercentual() == ptValorNF)
    base = (p.vProd + p.vFrete + p.vOutro + p.vSeg + det.Imposto.IPI.vIPI + det.Imposto.ICMS.vICMSST).ToDouble();
  // A zero base would divide by zero, so the amount is then printed without a percentage.
  if (base != 0) texto += " (" + Dinheiro(vTotTrib * 100 / base) + "%)";
  return texto;
}

std::string TVexoNFeDANFEClass::ManterVeiculos(const TNFe& ANFe, int Index) {
  if (Index < 0 || Index >= ANFe.Det.Count()) return "";
  const TveicProd& v = ANFe.Det.Items(Index)->Prod.veicProd;
  // The chassis number decides whether the item has vehicle data: without it nothing is printed,
  // even if other vehicle fields are filled.
  if (v.chassi.empty()) return "";
  TDetalhes d(SeparadorDetalhamentos());
  // The set both selects the lines and fixes their order, which is that of the enum. There is no
  // default case, so a new enumerator prints nothing until it gets a case here.
  for (TDetVeiculo item : DetVeiculos) switch (item) {
      case dv_tpOp: d.Linha("TIPO DA OPERAÇÃO: ", VeiculosTipoOperStr(v.tpOP)); break;
      case dv_chassi: d.Linha("CHASSI: ", v.chassi); break;
      case dv_cCor: d.Linha("CÓDIGO DA COR: ", v.cCor); break;
      case dv_xCor: d.Linha("NOME DA COR: ", v.xCor); break;
      case dv_pot: d.Linha("POTÊNCIA DO MOTOR: ", v.pot); break;
      case dv_cilin: d.Linha("CILINDRADAS: ", v.Cilin); break;
      case dv_pesoL: d.Linha("PESO LÍQUIDO: ", v.pesoL); break;
      case dv_pesoB: d.Linha("PESO BRUTO: ", v.pesoB); break;
      case dv_nSerie: d.Linha("NÚMERO DE SÉRIE: ", v.nSerie); break;
      case dv_tpComb: d.Linha("COMBUSTÍVEL: ", VeiculosCombustivelStr(v.tpComb)); break;
      case dv_nMotor: d.Linha("NÚMERO DO MOTOR: ", v.nMotor); break;
      case dv_CMT: d.Linha("CAP. MÁX. TRAÇÃO: ", v.CMT); break;
      case dv_dist: d.Linha("DISTÂNCIA ENTRE EIXOS: ", v.dist); break;
      case dv_anoMod: d.Linha("ANO DO MODELO: ", IntToStr(v.anoMod)); break;
      case dv_anoFab: d.Linha("ANO DE FABRICAÇÃO: ", IntToStr(v.anoFab)); break;
      case dv_tpPint: d.Linha("TIPO DE PINTURA: ", v.tpPint); break;
      case dv_tpVeic: d.Linha("TIPO DE VEÍCULO: ", VeiculosTipoStr(v.tpVeic)); break;
      case dv_espVeic: d.Linha("ESPÉCIE DO VEÍCULO: ", VeiculosEspecieStr(v.espVeic)); break;
      case dv_VIN: d.Linha("VIN (CHASSI): ", VeiculosVinStr(v.VIN)); break;
      case dv_condVeic: d.Linha("CONDIÇÃO DO VEÍCULO: ", VeiculosCondicaoStr(v.condVeic)); break;
      case dv_cMod: d.Linha("CÓDIGO MARCA MODELO: ", v.cMod); break;
      case dv_cCorDENATRAN: d.Linha("CÓDIGO COR DENATRAN: ", VeiculosCorDENATRANStr(v.cCorDENATRAN)); break;
      case dv_lota: d.Linha("CAPACIDADE MÁXIMA DE LOTAÇÃO: ", IntToStr(v.lota)); break;
      case dv_tpRest: d.Linha("RESTRIÇÃO: ", VeiculosRestricaoStr(v.tpRest)); break;
    }
  return d.Texto();
}

std::string TVexoNFeDANFEClass::ManterMedicamentos(const TNFe& ANFe, int Index) {
  if (Index < 0 || Index >= ANFe.Det.Count()) return "";
  const TmedCollection& lista = ANFe.Det.Items(Index)->Prod.med;
  if (lista.Count() == 0) return "";
  TDetalhes d(SeparadorDetalhamentos());
  for (const TmedCollectionItem* med : lista) {
    // From layout 4.00 on, the ANVISA code takes the place of the batch, quantity and date lines,
    // and is printed whatever DetMedicamentos holds.
    if (ANFe.infNFe.GetVersao() >= 4.00) {
      d.Linha("C.P. ANVISA ", med->cProdANVISA);
    } else {
      for (TDetMedicamento item : DetMedicamentos) switch (item) {
          case dm_nLote: d.Linha("LOTE: ", med->nLote); break;
          case dm_qLote: d.Linha("QTD: ", FormatFloatBr(med->qLote.ToDouble(), ",0.000")); break;
          case dm_dFab: d.Linha("FAB: ", FormatDateBr(med->dFab)); break;
          case dm_dVal: d.Linha("VAL: ", FormatDateBr(med->dVal)); break;
          // Nothing is printed here because the price is handled after the branch, where it serves
          // both layouts.
          case dm_vPMC: break;
        }
    }
    // Medicines without a maximum price skip the line instead of showing a zero amount.
    if (DetMedicamentos.count(dm_vPMC) && med->vPMC > Currency(0)) d.Linha("PMC: R$", Dinheiro(med->vPMC.ToDouble()));
  }
  return d.Texto();
}

std::string TVexoNFeDANFEClass::ManterArma(const TNFe& ANFe, int Index) {
  if (Index < 0 || Index >= ANFe.Det.Count()) return "";
  const TarmaCollection& lista = ANFe.Det.Items(Index)->Prod.arma;
  if (lista.Count() == 0) return "";
  TDetalhes d(SeparadorDetalhamentos());
  for (const TarmaCollectionItem* arma : lista)
    for (TDetArmamento item : DetArmamentos) switch (item) {
        case da_tpArma: d.Linha("TIPO DE ARMA: ", ArmaTipoStr(arma->tpArma)); break;
        case da_nSerie: d.Linha("No. SÉRIE ARMA: ", arma->nSerie); break;
        case da_nCano: d.Linha("No. SÉRIE CANO: ", arma->nCano); break;
        case da_descr: d.Linha("DESCRIÇÃO ARMA: ", arma->descr); break;
      }
  return d.Texto();
}

std::string TVexoNFeDANFEClass::ManterCombustivel(const TNFe& ANFe, int Index) {
  if (Index < 0 || Index >= ANFe.Det.Count()) return "";
  const TComb& c = ANFe.Det.Items(Index)->Prod.comb;
  // A positive ANP product code marks the item as fuel; the rest of the group is ignored without
  // it.
  if (c.cProdANP <= 0) return "";
  TDetalhes d(SeparadorDetalhamentos());
  // Fuel lines are tested one by one rather than by looping over the set, since several also
  // depend on their value. Their order is therefore that of the statements below, not of the enum.
  const auto tem = [&](TDetCombustivel item) { return DetCombustiveis.count(item) > 0; };
  if (tem(dc_cProdANP)) d.Linha("CÓD. PRODUTO ANP: ", IntToStr(c.cProdANP));
  if (tem(dc_CODIF) && !c.CODIF.empty()) d.Linha("AUTORIZAÇÃO/CODIF: ", c.CODIF);
  if (tem(dc_qTemp) && c.qTemp > Currency(0))
    d.Linha("QTD. FATURADA TEMP. AMBIENTE: ", FormatFloatBr(c.qTemp.ToDouble(), ",0.0000"));
  if (tem(dc_UFCons)) d.Linha("UF DE CONSUMO: ", c.UFcons);
  // The CIDE lines need a positive taxed quantity as well as their own option.
  if (c.CIDE.qBCProd > Currency(0)) {
    if (tem(dc_qBCProd)) d.Linha("BASE DE CÁLCULO CIDE: ", FormatFloatBr(c.CIDE.qBCProd.ToDouble(), ",0.0000"));
    if (tem(dc_vAliqProd)) d.Linha("ALÍQUOTA CIDE: ", FormatFloatBr(c.CIDE.vAliqProd.ToDouble(), ",0.0000"));
    if (tem(dc_vCIDE)) d.Linha("VALOR CIDE: ", Dinheiro(c.CIDE.vCIDE.ToDouble()));
  }
  const Tencerrante& e = c.encerrante;
  // This block depends on the nozzle number, not on DetCombustiveis. The pump line is left out
  // when its number is 0, while the tank line is printed regardless.
  if (e.nBico > 0) {
    d.Linha("ENCERRANTE", "");
    d.Linha("BICO: ", IntToStr(e.nBico));
    if (e.nBomba > 0) d.Linha("BOMBA: ", IntToStr(e.nBomba));
    d.Linha("TANQUE: ", IntToStr(e.nTanque));
    d.Linha("NO INÍCIO: ", FormatFloatBr(e.vEncIni.ToDouble(), ",0.000"));
    d.Linha("NO FINAL: ", FormatFloatBr(e.vEncFin.ToDouble(), ",0.000"));
  }
  return d.Texto();
}

std::string TVexoNFeDANFEClass::ManterRastro(const TNFe& ANFe, int Index) {
  // Testing the empty set up front avoids returning a lone separator, which is what TDetalhes
  // holds before its first line.
  if (DetRastros.empty() || Index < 0 || Index >= ANFe.Det.Count()) return "";
  const TRastroCollection& lista = ANFe.Det.Items(Index)->Prod.rastro;
  if (lista.Count() == 0) return "";
  TDetalhes d(SeparadorDetalhamentos());
  for (const TRastroCollectionItem* r : lista)
    for (TDetRastro item : DetRastros) switch (item) {
        case dr_nLote: d.Linha("LOTE: ", r->nLote); break;
        case dr_qLote: d.Linha("QTD: ", Dinheiro(r->qLote.ToDouble())); break;
        case dr_dFab: d.Linha("FAB: ", FormatDateBr(r->dFab, "DD/MM/YYYY")); break;
        case dr_dVal: d.Linha("VAL: ", FormatDateBr(r->dVal, "DD/MM/YYYY")); break;
        case dr_cAgreg:
          if (!r->cAgreg.empty()) d.Linha("C.AGREGAÇÃO: ", r->cAgreg);
          break;
      }
  return d.Texto();
}

// The result is an amount or a percentage depending on ImprimeDescPorPercentual, so the caller
// must label it to match. A discount of 10 on 20 units at 5 gives 10 * 100 / 100 = 10 percent. If
// any factor is not positive, the percentage is 0, which also avoids dividing by zero.
double TVexoNFeDANFEClass::ManterVDesc(double vDesc, double vUnCom, double qCom) {
  if (!ImprimeDescPorPercentual) return vDesc;
  if (vDesc > 0 && vUnCom > 0 && qCom > 0) return vDesc * 100 / (vUnCom * qCom);
  return 0;
}

// Here the custom percentage is returned as configured, without looking at the amounts. The other
// two bases compute it: a tax of 30 on products worth 200 gives 15, and a base that is not
// positive gives 0.
double TVexoNFeDANFEClass::ManterVTribPerc(double vTotTrib, double vProd, double vNF) {
  switch (TributosPercentual()) {
    case ptValorProdutos: return vProd > 0 ? vTotTrib * 100 / vProd : 0;
    case ptValorNF: return vNF > 0 ? vTotTrib * 100 / vNF : 0;
    case ptPersonalizado: return TributosPercentualPersonalizado();
  }
  return 0;
}

// With idaiComValor, the column appears only for a value above zero; idaiSempre keeps it even at
// zero.
bool TVexoNFeDANFEClass::ManterColunaDesconto(double AValue) const {
  switch (ImprimeDescAcrescItem) {
    case idaiNunca: return false;
    case idaiComValor: return AValue > 0;
    case idaiSempre: return true;
  }
  return true;
}

std::string TVexoNFeDANFEClass::ManterDocreferenciados(const TNFe& ANFe) {
  if (!ExibeDadosDocReferenciados || ANFe.Ide.NFref.Count() == 0) return "";
  std::string texto;
  // Writes a label the first time its kind appears and just a comma for later ones. Two NF-e keys
  // followed by a CT-e key become "NFe Ref.:(k1), (k2), CTe Ref.:(k3)".
  const auto juntar = [&](const std::string& Rotulo, const std::string& Detalhe) {
    if (texto.empty()) texto = Rotulo;
    else if (texto.find(Rotulo) != std::string::npos) texto += ", ";
    else texto += ", " + Rotulo;
    texto += "(" + Detalhe + ")";
  };
  for (const TNFrefCollectionItem* ref : ANFe.Ide.NFref) {
    if (!ref->refNFe.empty()) {
      // Characters 21 and 22 of an access key, counted from 1, hold the document model. If they
      // are not numeric the result is 0, which falls to the NF-e label.
      const int modelo = StrToIntDef(CopyNativeString(ref->refNFe, 21, 2), 0);
      juntar(modelo == 59 ? "CFe-SAT Ref.:" : modelo == 65 ? "NFCe Ref.:" : "NFe Ref.:", FormatarChaveAcesso(ref->refNFe));
    }
    if (!ref->refCTe.empty()) juntar("CTe Ref.:", FormatarChaveAcesso(ref->refCTe));
    // These tests are independent, not an else chain, so one entry contributes a piece for each
    // kind of reference it has filled.
    if (ref->RefECF.modelo != ECFModRefVazio)
      juntar("ECF Ref.:", "modelo: " + ECFModRefToStr(ref->RefECF.modelo) + " ECF: " + ref->RefECF.nECF +
                              " COO: " + ref->RefECF.nCOO);
    if (!ref->RefNF.CNPJ.empty())
      juntar("NF Ref.:", "série: " + IntToStr(ref->RefNF.serie) + " número: " + IntToStr(ref->RefNF.nNF) +
                             " emit: " + FormatarCNPJouCPF(ref->RefNF.CNPJ) + " modelo: " + IntToStr(ref->RefNF.modelo));
    if (ref->RefNFP.nNF > 0)
      juntar("NFP Ref.:", "série: " + IntToStr(ref->RefNFP.serie) + " número: " + IntToStr(ref->RefNFP.nNF) +
                              " modelo: " + ref->RefNFP.modelo + " emit: " + FormatarCNPJouCPF(ref->RefNFP.CNPJCPF) +
                              " IE: " + ref->RefNFP.IE + " UF: " + CUFtoUF(ref->RefNFP.cUF));
  }
  return texto.empty() ? texto : texto + SeparadorDetalhamentos();
}

std::string TVexoNFeDANFEClass::ManterContingencia(const TNFe& ANFe) {
  static const std::string kProblemasTecnicos = "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;";
  switch (ANFe.Ide.tpEmis) {
    case teNormal: return "";
    // This notice carries the start time and reason of the contingency; a missing one prints as a
    // space so its label stays. The semicolons become line breaks in
    // ManterInformacoesDadosAdicionais.
    case teDPEC:
      return "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;"
             "DATA/HORA INÍCIO: " +
             (ANFe.Ide.dhCont == 0 ? std::string(" ") : FormatDateTimeBr(ANFe.Ide.dhCont)) +
             ";MOTIVO CONTINGÊNCIA: " + (ANFe.Ide.xJust.empty() ? std::string(" ") : ANFe.Ide.xJust) + ";";
    default: return kProblemasTecnicos;
  }
}

std::string TVexoNFeDANFEClass::ManterProtocolo(const TNFe& ANFe) {
  // The protocol line is limited to these two emission types, and to notes whose status is 100,
  // meaning use was authorised.
  if ((ANFe.Ide.tpEmis != teContingencia && ANFe.Ide.tpEmis != teFSDA) || ANFe.procNFe.cStat != 100) return "";
  return "PROTOCOLO DE AUTORIZAÇÃO DE USO: " + ANFe.procNFe.nProt + " " + FormatDateTimeBr(ANFe.procNFe.dhRecbto) + ";";
}

std::string TVexoNFeDANFEClass::ManterSuframa(const TNFe& ANFe) {
  return ANFe.Dest.ISUF.empty() ? "" : "INSCRIÇÃO SUFRAMA: " + ANFe.Dest.ISUF + ";";
}

std::string TVexoNFeDANFEClass::ManterPagamentos(const TNFe& ANFe) {
  // With eipQuadro the payments do not belong in this text, so it returns nothing, just as for
  // eipNunca.
  if (ExibeCampoDePagamento != eipAdicionais || ANFe.pag.Count() == 0) return "";
  std::string texto;
  for (const TpagCollectionItem* pag : ANFe.pag) {
    // The first payment opens the bracket that the return statement closes; the check above for an
    // empty list ensures it was opened.
    texto += texto.empty() ? "Pagamento(s): (" : ", ";
    texto += FormaPagamentoToDescricao(pag->tPag, pag->xPag) + " R$" + Dinheiro(pag->vPag.ToDouble());
  }
  return texto + ")" + SeparadorDetalhamentos();
}

std::string TVexoNFeDANFEClass::ManterInformacoesDadosAdicionais(const TNFe& ANFe) {
  const std::string texto = ManterProtocolo(ANFe) + ManterSuframa(ANFe) + ManterPagamentos(ANFe) +
                            ManterDocreferenciados(ANFe) + ManterInfAdFisco(ANFe) + ManterObsFisco(ANFe) +
                            ManterProcreferenciado(ANFe) + ManterInfContr(ANFe) + ManterInfCompl(ANFe) +
                            ManterContingencia(ANFe);
  // Replacing after joining means that semicolons inside free text, such as the contingency
  // reason, also become line breaks.
  return FastStringReplace(texto, ";", "\r\n", rfReplaceAll);
}

// ============================================================ NFC-e receipt
TVexoNFeDANFCEClass::TVexoNFeDANFCEClass(TVexoComponent* AOwner) : TVexoDFeDANFeReport(AOwner) {}

// Turning this on clears the other mode, but turning it off does not enable the other, so both may
// be off.
void TVexoNFeDANFCEClass::SetImprimeEmUmaLinha(bool AValue) {
  if (AValue == FImprimeEmUmaLinha) return;
  FImprimeEmUmaLinha = AValue;
  if (AValue) FImprimeEmDuasLinhas = false;
}

void TVexoNFeDANFCEClass::SetImprimeEmDuasLinhas(bool AValue) {
  if (AValue == FImprimeEmDuasLinhas) return;
  FImprimeEmDuasLinhas = AValue;
  if (AValue) FImprimeEmUmaLinha = false;
}

std::string TVexoNFeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem& aPagto) {
  std::string bandeira, autorizacao;
  const bool cartao = aPagto.tPag == fpCartaoCredito || aPagto.tPag == fpCartaoDebito;
  // Brand and authorisation are filled for credit and debit cards only, and then only if the
  // payment was integrated or has an authorisation code.
  if (cartao && (aPagto.tpIntegra == tiPagIntegrado || !aPagto.cAut.empty())) {
    bandeira = BandeiraCartaoToDescStr(aPagto.tBand);
    autorizacao = "- Aut: " + aPagto.cAut;
  }
  std::string texto;
  if (DescricaoPagamentos.count(icaTipo)) texto += FormaPagamentoToDescricao(aPagto.tPag, aPagto.xPag) + " ";
  // The trailing space is added even when the brand is empty, so a payment that is not by card
  // ends in two spaces with the default options.
  if (DescricaoPagamentos.count(icaBandeira)) texto += bandeira + " ";
  if (DescricaoPagamentos.count(icaAutorizacao)) texto += autorizacao;
  return texto;
}
