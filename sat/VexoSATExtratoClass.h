// VexoSATExtratoClass: the SAT receipt ("extrato") components, without the
// drawing: the layout chosen (full, summary, cancellation), the options of
// what the receipt shows, the QR code's text, which documents are printed,
// and the two-way link with the SAT component. The report that draws the
// receipt derives from TVexoSATExtratoReportClass.
#pragma once

#include <string>

#include "fiscal/dfe/VexoDFeReport.h"
#include "platform/DateUtils.h"
#include "sat/vuzCFe.h"
#include "sat/vuzCFeCanc.h"

class TVexoSAT;

enum TVexoSATExtratoLayOut : uint8_t { lCompleto, lResumido, lCancelamento };
enum TVexoSATExtratoFiltro : uint8_t { fiNenhum, fiPDF, fiHTML };

class TVexoSATExtratoClass : public TVexoDFeReport {
public:
  explicit TVexoSATExtratoClass(TVexoComponent* AOwner = nullptr);
  ~TVexoSATExtratoClass() override;

  std::string ClassName() const override { return "TVexoSATExtratoClass"; }
  // The receipts' PDF files go to the "SAT" sub-folder.
  std::string GetSeparadorPathPDF(const std::string& aInitialPath) override;

  bool ImprimeQRCode = true;
  bool ImprimeMsgOlhoNoImposto = true;
  bool ImprimeCPFNaoInformado = true;
  // Consumer, SAT number and date beside the QR code, not above and below.
  bool ImprimeQRCodeLateral = true;
  // The logo to the left of the header texts, not above them.
  bool ImprimeLogoLateral = true;
  TCFe* CFe = nullptr;          // the sale printed; not owned
  TCFeCanc* CFeCanc = nullptr;  // the cancellation printed; not owned
  TVexoSATExtratoFiltro Filtro = fiNenhum;
  std::string MsgAppQRCode =
      "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore "
      "(Android)";
  AnsiString PictureLogo;  // the logo's image file bytes, kept when set
  bool ImprimeDescAcrescItem = true;
  bool ImprimeEmUmaLinha = true;
  bool ImprimeCodigoEan = false;
  TVexoSATExtratoLayOut LayOut = lCompleto;

  TVexoSAT* VexoSAT() const { return FVexoSAT; }
  // Both ways: the SAT component takes this one as its receipt.
  void SetVexoSAT(TVexoSAT* AValue);

  // Select the documents (none given: the linked SAT component's) and the
  // layout; the report prints them.
  virtual void ImprimirExtrato(TCFe* ACFe = nullptr);
  virtual void ImprimirExtratoResumido(TCFe* ACFe = nullptr);
  virtual void ImprimirExtratoCancelamento(TCFe* ACFe = nullptr, TCFeCanc* ACFeCanc = nullptr);

  // key|yyyymmddhhnnss|value with "." and two decimals|document|signature.
  static std::string CalcularConteudoQRCode(const std::string& ID, TDateTime dEmi_hEmi, double Valor,
                                            const std::string& CPF_CNPJ, const std::string& assinaturaQRCODE);

private:
  friend class TVexoSAT;
  TCFe* SelecionarCFe(TCFe* ACFe) const;
  TCFeCanc* SelecionarCFeCanc(TCFeCanc* ACFeCanc) const;

  TVexoSAT* FVexoSAT = nullptr;
};
