// The ESC/POS (Epson) printer model and the models that follow it with few
// differences: Diebold, CustomPos, PosStar, ZJiang, GPrinter and Datecs.
#pragma once

#include <string>

#include "devices/VexoPosPrinter.h"

// ---- commands shared with the models of other families

// The ESC/POS barcode (GS k) from the component's barcode settings; a tag
// without an ESC/POS symbology gives the code back as text. Without
// subsets, the Code 128 variants print as plain Code 128.
AnsiString ComandoCodBarrasEscPos(TVexoPosPrinter& APosPrinter, const std::string& ATag, const AnsiString& ACodigo,
                                  bool ComSubconjuntos = true);
// The legacy logo store (FS q) of position 1 only.
AnsiString ComandoGravarLogoLegado(int KeyCode, const AnsiString& RasterStr, int AWidth, int AHeight);
// Bit-image printing in 24-dot bands (ESC *), a line feed after each band
// when asked.
AnsiString ComandoImagemModoColuna(TVexoPosPrinterClass& AModelo, const AnsiString& RasterStr, int AWidth,
                                   int AHeight, bool PularLinha);
// A key code "0" to "9" stands for its digit.
int KeyCodeUnico(uint8_t KeyCode);

class TVexoEscPosEpson : public TVexoPosPrinterClass {
public:
  explicit TVexoEscPosEpson(TVexoPosPrinter* AOwner);

  AnsiString ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) override;
  AnsiString ComandoQrCode(const AnsiString& ACodigo) override;
  AnsiString ComandoPaginaCodigo(TVexoPosPaginaCodigo APagCodigo) override;
  AnsiString ComandoGaveta(int NumGaveta = 1) override;
  AnsiString ComandoFonte(TVexoPosTipoFonte TipoFonte, bool Ligar) override;
  AnsiString ComandoConfiguraModoPagina() override;
  AnsiString ComandoPosicionaModoPagina(TVexoPoint APoint) override;
  AnsiString ComandoCarregaCheque(bool LerCMC7, int SegundosEspera) override;
  AnsiString ComandoEjetarCheque() override;
  AnsiString ComandoLerCMC7(int SegundosEspera) override;
  AnsiString LeituraCheque() override;
  void LerStatus(TVexoPosPrinterStatus& AStatus) override;
  std::string LerInfo() override;
  AnsiString ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) override;
  AnsiString ComandoLogo() override;
  AnsiString ComandoGravarLogoRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) override;
  AnsiString ComandoApagarLogo() override;
  virtual void VerificarKeyCodes();

  AnsiString ComandoEsperaCheque(int SegundosEspera);

protected:
  // Models that take one stored logo only (KeyCode1 1, KeyCode2 0).
  void VerificarKeyCodeUnico();
  // The font state after switching the attribute, and its ESC ! byte
  // (italic in bit 6 when the model has it there).
  TVexoPosFonte EstadoFonte(TVexoPosTipoFonte TipoFonte, bool Ligar) const;
  static int ModoImpressao(const TVexoPosFonte& Estado, bool ItalicoNoModo);
  std::string FInfo;
};

class TVexoEscDiebold : public TVexoEscPosEpson {
public:
  explicit TVexoEscDiebold(TVexoPosPrinter* AOwner);
  AnsiString ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) override;
  AnsiString ComandoQrCode(const AnsiString& ACodigo) override;
  AnsiString ComandoLogo() override;
  std::string LerInfo() override;
};

class TVexoEscCustomPos : public TVexoEscPosEpson {
public:
  explicit TVexoEscCustomPos(TVexoPosPrinter* AOwner);
  AnsiString ComandoFonte(TVexoPosTipoFonte TipoFonte, bool Ligar) override;
  AnsiString ComandoQrCode(const AnsiString& ACodigo) override;
  AnsiString ComandoConfiguraModoPagina() override { return {}; }
  AnsiString ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) override;
  AnsiString ComandoGravarLogoRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) override;
  AnsiString ComandoApagarLogo() override;
  void VerificarKeyCodes() override;
  std::string LerInfo() override;
};

class TVexoEscPosStar : public TVexoEscPosEpson {
public:
  explicit TVexoEscPosStar(TVexoPosPrinter* AOwner);
  AnsiString ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) override;
};

class TVexoEscZJiang : public TVexoEscPosEpson {
public:
  explicit TVexoEscZJiang(TVexoPosPrinter* AOwner);
  AnsiString ComandoQrCode(const AnsiString& ACodigo) override;
  void VerificarKeyCodes() override { VerificarKeyCodeUnico(); }
};

class TVexoEscGPrinter : public TVexoEscPosEpson {
public:
  explicit TVexoEscGPrinter(TVexoPosPrinter* AOwner);
};

class TVexoEscDatecs : public TVexoEscPosEpson {
public:
  explicit TVexoEscDatecs(TVexoPosPrinter* AOwner);
  AnsiString ComandoQrCode(const AnsiString& ACodigo) override;
  std::string LerInfo() override;
  void VerificarKeyCodes() override { VerificarKeyCodeUnico(); }
};

// "M" for error level 1, "Q" for 2, "H" for 3, otherwise ASenao.
char LetraErrorLevelQR(int ErrorLevel, char ASenao = 'L');
