// VexoNFeDANFEClass: the DANFE printer interface (TVexoDFeDANFeReport):
// linked both ways to one NF-e component, it carries the options common to
// the NF-e DANFE and the NFC-e receipt, declares the print operations the
// component and its documents call (each refused here: the report-engine
// printers implement them), and builds the printed texts of a document.
#pragma once

#include <sstream>
#include <string>

#include "platform/Currency.h"
#include "fiscal/dfe/VexoDFeReport.h"
#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/nfe/model/vuzNFe.h"

class TVexoNFe;

enum TvuzTributos : uint8_t { trbNenhum, trbNormal, trbSeparadamente };
enum TinfAdcProd : uint8_t { infNenhum, infDescricao, infSeparadamente };

class TVexoDFeDANFeReport : public TVexoDFeReport {
public:
  explicit TVexoDFeDANFeReport(TVexoComponent* AOwner = nullptr);
  // Unlinks itself from its NF-e component.
  ~TVexoDFeDANFeReport() override;

  std::string ClassName() const override { return "TVexoDFeDANFeReport"; }

  bool ImprimeTotalLiquido = true;
  std::string Protocolo;  // typed by the user, printed in place of the document's own
  bool Cancelada = false;
  bool ImprimeCodigoEan = false;
  bool ImprimeInfContr = true;
  bool ExibeICMSDesoneradoComoDesconto = false;
  Currency vTribFed;
  Currency vTribEst;
  Currency vTribMun;
  std::string FonteTributos;
  std::string ChaveTributos;
  TvuzTributos ImprimeTributos = trbNormal;
  bool QuebraLinhaEmDetalhamentos = true;
  bool ExibeTotalTributosItem = false;
  TinfAdcProd ExibeInforAdicProduto = infDescricao;
  bool ImprimeNomeFantasia = false;

  // ---- the link to the NF-e component
  TVexoNFe* VexoNFe() const { return FVexoNFe; }
  // Any other kind of component raises EVexoNFeException "VexoDANFE.NFE
  // deve ser do tipo TVexoNFe", the old link staying.
  void SetVexoNFE(TVexoComponent* AValue);
  // The component being freed: the link is forgotten.
  void NotificarRemocao(const TVexoComponent* AComponente);

  TvuzTipoImpressao TipoDANFE() const { return FTipoDANFE; }
  virtual void SetTipoDANFE(TvuzTipoImpressao AValue) { FTipoDANFE = AValue; }

  // ---- print operations: ANFe null means every document of the linked
  // component (the DANFE ones) or its event or voiding data.
  virtual void ImprimirDANFE(TNFe* ANFe = nullptr);
  // ImprimirDANFE with Cancelada set, restored afterwards whatever happens.
  virtual void ImprimirDANFECancelado(TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumido(TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEPDF(TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEPDF(std::stringstream& AStream, TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(std::stringstream& AStream, TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTO(TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(std::stringstream& AStream, TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAO(TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(std::stringstream& AStream, TNFe* ANFe = nullptr);

  // The PDF folder of the first loaded document, by its date, issuer and
  // model as the file settings separate them.
  std::string GetSeparadorPathPDF(const std::string& aInitialPath) override;

  // ---- the printed texts
  // CR LF with QuebraLinhaEmDetalhamentos, else " - ".
  virtual std::string SeparadorDetalhamentos();
  virtual std::string ManterCodigo(const std::string& cEAN, const std::string& cProd);
  virtual std::string ManterNomeImpresso(const std::string& xNome, const std::string& xFant);
  virtual std::string ManterUnidades(const std::string& uCom, const std::string& uTrib);
  virtual std::string ManterQuantidades(double qCom, double qTrib);
  virtual std::string ManterValoresUnitarios(double vUnCom, double vUnTrib);
  virtual std::string ManterInfAdFisco(const TNFe& ANFe);
  virtual std::string TrataDocumento(const std::string& CNPJCPF);
  virtual std::string ManterinfAdProd(const TNFe& ANFe, int Index);
  virtual std::string ManterInfCompl(const TNFe& ANFe);
  virtual std::string ManterInfContr(const TNFe& ANFe);
  virtual std::string ManterObsFisco(const TNFe& ANFe);
  virtual std::string ManterProcreferenciado(const TNFe& ANFe);
  virtual std::string ManterVprod(double vProd, double vDesc);
  virtual std::string ManterCst(TvuzCRT ACRT, TvuzCSOSNIcms ACSOSN, TvuzCSTIcms ACST);
  virtual std::string ManterdvTotTrib(double vTotTrib);
  // The item's description followed by its additional information.
  std::string ManterXProd(const TNFe& ANFe, int Index);

protected:
  // Raises EVexoNFeException "<operation> não implementado em: <class>".
  [[noreturn]] void ErroAbstract(const std::string& NomeProcedure) const;

private:
  TVexoNFe* FVexoNFe = nullptr;
  TvuzTipoImpressao FTipoDANFE = tiRetrato;
};
