/*
 * Keeps the PDF destination as a folder and a file name, and formats quantities and unit values
 * for print. The two setters feed each other, since a path given to either may supply both halves,
 * and a blank half leaves the stored one as it was. The default folder and the sub-folder are
 * worked out at each read, not stored.
 */
#include "fiscal/dfe/VexoDFeReport.h"

#include <algorithm>
#include <cmath>

#include "fiscal/base/VexoUtil.h"

TCasasDecimais::TCasasDecimais(TVexoComponent* AOwner) : TVexoComponent(AOwner) { Name = "CasasDecimais"; }

void TCasasDecimais::SetqCom(int AValue) { FqCom = std::clamp(AValue, 0, 4); }

void TCasasDecimais::SetvUnCom(int AValue) { FvUnCom = std::clamp(AValue, 0, 10); }

TExpandeLogoMarcaConfig::TExpandeLogoMarcaConfig(TVexoComponent* AOwner) : TVexoComponent(AOwner) {
  Name = "ExpandeLogoMarcaConfig";
}

TVexoDFeReport::TVexoDFeReport(TVexoComponent* AOwner)
    : TVexoComponent(AOwner),
      Sistema("Quorsys - Frente de Caixa"),
      FExpandeLogoMarcaConfig(this),
      FCasasDecimais(this) {}

void TVexoDFeReport::SetPathPDF(const std::string& AValue) {
  if (AValue == FPathPDF) return;
  std::string pasta = Trim(AValue);
  std::string arquivo;
  // A last segment with an extension counts as a file: "/out/nota.pdf" stores "/out/" and passes
  // "nota.pdf" on to SetNomeDocumento.
  if (!ExtractFileExt(pasta).empty()) {
    arquivo = ExtractFileName(pasta);
    pasta = ExtractFilePath(pasta);
  }
  if (!pasta.empty()) FPathPDF = PathWithDelim(pasta);
  if (!arquivo.empty()) SetNomeDocumento(arquivo);
}

std::string TVexoDFeReport::GetPathPDF() {
  std::string pasta = Trim(FPathPDF);
  if (pasta.empty()) pasta = ApplicationPath() + "pdf";
  pasta = PathWithDelim(pasta);
  // The hook receives the folder already ending in a delimiter; its result gets one again, as an
  // override may return none.
  if (UsaSeparadorPathPDF) pasta = PathWithDelim(GetSeparadorPathPDF(pasta));
  return pasta;
}

void TVexoDFeReport::SetNomeDocumento(const std::string& AValue) {
  if (AValue == FNomeDocumento) return;
  std::string nome = Trim(AValue);
  if (const std::string pasta = ExtractFilePath(nome); !pasta.empty()) {
    FPathPDF = PathWithDelim(pasta);
    nome = ExtractFileName(nome);
  }
  if (nome.empty()) return;
  FNomeDocumento = ExtractFileExt(nome).empty() ? nome + ".pdf" : nome;
}

void TVexoDFeReport::SetNumCopias(int AValue) {
  if (AValue >= 0) FNumCopias = AValue;
}

std::string TVexoDFeReport::GetSeparadorPathPDF(const std::string& aInitialPath) { return aInitialPath; }

std::string TVexoDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) {
  double inteira = 0;
  // Unless decimals are forced, 3.0 leaves here as a plain number, while 2.5 goes on to the mask
  // or to qCom decimals.
  if (!(std::modf(dValor, &inteira) > 0) && !dForcarDecimais) return FloatToStr(dValor);
  if (FCasasDecimais.Formato == tdetMascara) return FormatFloatBr(dValor, FCasasDecimais.MaskqCom);
  return FormatFloatBr(dValor, FloatMask(FCasasDecimais.qCom(), true));
}

std::string TVexoDFeReport::FormatarValorUnitario(double dValor) {
  if (FCasasDecimais.Formato == tdetMascara) return FormatFloatBr(dValor, FCasasDecimais.MaskvUnCom);
  return FormatFloatBr(dValor, FloatMask(FCasasDecimais.vUnCom(), true));
}
