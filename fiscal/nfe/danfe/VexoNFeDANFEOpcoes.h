// VexoNFeDANFEOpcoes: the two abstract printers between the DANFE printer
// interface and the report-engine printers. TVexoNFeDANFEClass carries the
// options of the NF-e DANFE (unit and quantity printed, receipt stub,
// invoice block, product details, approximate-tax percentage, payments) and
// turns an item's detail groups (vehicle, medicine, weapon, fuel, batch) and
// the note-level groups (referenced documents, contingency, protocol,
// SUFRAMA, payments) into printable text. TVexoNFeDANFCEClass carries the
// options of the NFC-e receipt printed on a roll.
#pragma once

#include <set>
#include <string>

#include "platform/Currency.h"
#include "fiscal/nfe/VexoNFeDANFEClass.h"

// Where an NF-e DANFE prints the payments.
enum TvuzInformacoesDePagamento : uint8_t { eipNunca, eipAdicionais, eipQuadro };

enum TDetVeiculo : uint8_t {
  dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie, dv_tpComb, dv_nMotor, dv_CMT,
  dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic, dv_espVeic, dv_VIN, dv_condVeic, dv_cMod, dv_cCorDENATRAN,
  dv_lota, dv_tpRest
};
enum TDetMedicamento : uint8_t { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum TDetArmamento : uint8_t { da_tpArma, da_nSerie, da_nCano, da_descr };
enum TDetCombustivel : uint8_t { dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE };
enum TDetRastro : uint8_t { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };
enum TDescricaoPagamento : uint8_t { icaTipo, icaBandeira, icaAutorizacao };

// Sets iterate in the declared order, which is the printing order.
using TDetVeiculos = std::set<TDetVeiculo>;
using TDetMedicamentos = std::set<TDetMedicamento>;
using TDetArmamentos = std::set<TDetArmamento>;
using TDetCombustiveis = std::set<TDetCombustivel>;
using TDetRastros = std::set<TDetRastro>;
using TDescricaoPagamentos = std::set<TDescricaoPagamento>;

class TVexoNFeDANFEClass : public TVexoDFeDANFeReport {
public:
  explicit TVexoNFeDANFEClass(TVexoComponent* AOwner = nullptr);
  std::string ClassName() const override { return "TVexoNFeDANFEClass"; }

  TImprimirUnidQtdeValor ImprimeValor = iuComercial;
  bool ImprimeDescPorPercentual = false;
  bool ImprimeDetalhamentoEspecifico = true;
  TvuzImprimeDescAcrescItem ImprimeDescAcrescItem = idaiSempre;
  TPosRecibo PosCanhoto = prCabecalho;
  TPosReciboLayout PosCanhotoLayout = prlPadrao;
  bool ExibeResumoCanhoto = true;
  std::string TextoResumoCanhoto;  // empty: built from the document
  bool ExibeCampoFatura = true;
  bool ExibeDadosISSQN = false;
  bool ExibeDadosDocReferenciados = true;
  TDetVeiculos DetVeiculos{dv_chassi, dv_xCor, dv_nSerie, dv_tpComb, dv_nMotor, dv_anoMod, dv_anoFab};
  TDetMedicamentos DetMedicamentos{dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC};
  TDetArmamentos DetArmamentos{da_tpArma, da_nSerie, da_nCano, da_descr};
  TDetCombustiveis DetCombustiveis{dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE};
  TDetRastros DetRastros{dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg};
  bool ExpandirDadosAdicionaisAuto = false;
  TvuzInformacoesDePagamento ExibeCampoDePagamento = eipNunca;

  // The custom percentage is 0 whenever the base is not ptPersonalizado.
  TvuzPercentualTributos TributosPercentual() const { return FTributosPercentual; }
  void SetTributosPercentual(TvuzPercentualTributos AValue);
  double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
  void SetTributosPercentualPersonalizado(double AValue);

  // The item's information, its approximate tax and, with
  // ImprimeDetalhamentoEspecifico, its vehicle, medicine, batch, weapon and
  // fuel details.
  std::string ManterinfAdProd(const TNFe& ANFe, int Index) override;
  virtual std::string ManterVeiculos(const TNFe& ANFe, int Index);
  virtual std::string ManterMedicamentos(const TNFe& ANFe, int Index);
  virtual std::string ManterArma(const TNFe& ANFe, int Index);
  virtual std::string ManterCombustivel(const TNFe& ANFe, int Index);
  virtual std::string ManterRastro(const TNFe& ANFe, int Index);
  // The discount, or its percentage of the item's value with
  // ImprimeDescPorPercentual.
  virtual double ManterVDesc(double vDesc, double vUnCom, double qCom);
  virtual std::string ManterDocreferenciados(const TNFe& ANFe);
  virtual std::string ManterContingencia(const TNFe& ANFe);
  virtual double ManterVTribPerc(double vTotTrib, double vProd, double vNF);
  virtual std::string ManterValAprox(const TNFe& ANFe, int Index);

  bool ManterColunaDesconto(double AValue) const;
  std::string ManterProtocolo(const TNFe& ANFe);
  std::string ManterSuframa(const TNFe& ANFe);
  std::string ManterPagamentos(const TNFe& ANFe);
  // The whole additional-information text, ";" turned into line breaks.
  std::string ManterInformacoesDadosAdicionais(const TNFe& ANFe);

private:
  TvuzPercentualTributos FTributosPercentual = ptValorProdutos;
  double FTributosPercentualPersonalizado = 0;
};

class TVexoNFeDANFCEClass : public TVexoDFeDANFeReport {
public:
  explicit TVexoNFeDANFCEClass(TVexoComponent* AOwner = nullptr);
  std::string ClassName() const override { return "TVexoNFeDANFCEClass"; }

  int LarguraBobina = 302;
  int EspacoFinal = 38;
  bool ImprimeItens = true;  // False: no item rows at all
  bool ImprimeDescAcrescItem = true;
  bool ViaConsumidor = false;
  Currency vTroco;  // change given, used when the document carries none
  bool ImprimeQRCodeLateral = false;
  bool ImprimeLogoLateral = false;
  TDescricaoPagamentos DescricaoPagamentos{icaTipo, icaBandeira};

  // Never both True: setting one True clears the other.
  bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
  void SetImprimeEmUmaLinha(bool AValue);
  bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
  void SetImprimeEmDuasLinhas(bool AValue);

  // The payment line: its kind, card brand and authorisation as selected.
  virtual std::string ManterDescricaoPagamentos(const TpagCollectionItem& aPagto);

private:
  bool FImprimeEmUmaLinha = false;
  bool FImprimeEmDuasLinhas = false;
};
