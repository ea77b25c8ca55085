// VexoDFeReport: the base of every printed fiscal document (TVexoDFeReport):
// the DANFE, the NFC-e receipt and the SAT receipt derive from it. It holds
// what they all share: the printer and copies, preview and set-up dialogs,
// the PDF folder and file name, the logo, the issuer's contact texts, page
// margins and the decimal places of quantities and unit values. It prints
// nothing itself: the printers of the report engine do.
#pragma once

#include <string>

#include "fiscal/base/VexoBase.h"
#include "fiscal/dfe/vuzConversao.h"

// Decimal places of quantities and unit values on the printed document.
class TCasasDecimais : public TVexoComponent {
public:
  explicit TCasasDecimais(TVexoComponent* AOwner = nullptr);

  TDetFormato Formato = tdetInteger;
  // Masks used with tdetMascara.
  std::string MaskqCom = ",0.00";
  std::string MaskvUnCom = ",0.00";

  int qCom() const { return FqCom; }
  void SetqCom(int AValue);  // kept within 0..4
  int vUnCom() const { return FvUnCom; }
  void SetvUnCom(int AValue);  // kept within 0..10

private:
  int FqCom = 2;
  int FvUnCom = 2;
};

// Placement of the enlarged logo.
class TExpandeLogoMarcaConfig : public TVexoComponent {
public:
  explicit TExpandeLogoMarcaConfig(TVexoComponent* AOwner = nullptr);

  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
  int Largura = 0;
  bool Dimensionar = false;
  bool Esticar = true;
};

class TVexoDFeReport : public TVexoComponent {
public:
  explicit TVexoDFeReport(TVexoComponent* AOwner = nullptr);

  virtual std::string ClassName() const { return "TVexoDFeReport"; }

  bool FormularioContinuo = false;
  std::string Impressora;  // empty: the report engine's default printer
  bool MostraPreview = true;
  bool MostraSetup = false;
  bool MostraStatus = true;
  bool UsaSeparadorPathPDF = false;
  // A path of an image file, or the image content itself.
  std::string Logo;
  // Credit line given to the templates and written as the author of PDF files.
  std::string Sistema;
  std::string Usuario;
  std::string Fax;
  std::string Site;
  std::string Email;
  bool ExpandeLogoMarca = false;
  bool AlterarEscalaPadrao = false;
  int NovaEscala = 96;

  TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() { return FExpandeLogoMarcaConfig; }
  TCasasDecimais& CasasDecimais() { return FCasasDecimais; }
  const TCasasDecimais& CasasDecimais() const { return FCasasDecimais; }

  // The folder of PDF files: the stored one, else the program's folder +
  // "pdf"; with UsaSeparadorPathPDF, the document's sub-folders below it.
  // Always with a trailing delimiter.
  std::string GetPathPDF();
  // A value with a file extension gives its folder (when it has one) to
  // PathPDF and its file name to NomeDocumento.
  void SetPathPDF(const std::string& AValue);
  const std::string& NomeDocumento() const { return FNomeDocumento; }
  // A folder part goes to PathPDF; a name without extension gets ".pdf".
  void SetNomeDocumento(const std::string& AValue);
  // The full name of the last PDF file written.
  const std::string& ArquivoPDF() const { return FPArquivoPDF; }
  int NumCopias() const { return FNumCopias; }
  void SetNumCopias(int AValue);  // a negative value is ignored

  // Millimetres.
  double MargemInferior() const { return FMargemInferior; }
  void SetMargemInferior(double AValue) { FMargemInferior = AValue; }
  double MargemSuperior() const { return FMargemSuperior; }
  void SetMargemSuperior(double AValue) { FMargemSuperior = AValue; }
  double MargemEsquerda() const { return FMargemEsquerda; }
  void SetMargemEsquerda(double AValue) { FMargemEsquerda = AValue; }
  double MargemDireita() const { return FMargemDireita; }
  void SetMargemDireita(double AValue) { FMargemDireita = AValue; }

  // The sub-folder of a document's PDF below aInitialPath (here: none).
  virtual std::string GetSeparadorPathPDF(const std::string& aInitialPath);
  // An integral quantity without decimals unless forced; otherwise qCom
  // decimals (or MaskqCom with tdetMascara), "," and "." whatever the locale.
  virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true);
  // vUnCom decimals (or MaskvUnCom with tdetMascara).
  virtual std::string FormatarValorUnitario(double dValor);

protected:
  std::string FPArquivoPDF;

private:
  TExpandeLogoMarcaConfig FExpandeLogoMarcaConfig;
  TCasasDecimais FCasasDecimais;
  std::string FPathPDF;
  std::string FNomeDocumento;
  int FNumCopias = 1;
  double FMargemInferior = 8;
  double FMargemSuperior = 8;
  double FMargemEsquerda = 6;
  double FMargemDireita = 5.1;
};
