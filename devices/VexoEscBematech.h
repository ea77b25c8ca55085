// The Bematech printer model and the Elgin model that follows it.
#pragma once

#include "devices/VexoPosPrinter.h"

// Overrides what differs from the common printer class. Settings are not copied here but read from
// the owning printer, which must therefore outlive this object's use.
class TVexoEscBematech : public TVexoPosPrinterClass {
public:
  explicit TVexoEscBematech(TVexoPosPrinter* AOwner);

  AnsiString ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) override;
  AnsiString ComandoQrCode(const AnsiString& ACodigo) override;
  AnsiString ComandoPaginaCodigo(TVexoPosPaginaCodigo APagCodigo) override;
  AnsiString ComandoGaveta(int NumGaveta = 1) override;
  AnsiString ComandoInicializa() override;
  void LerStatus(TVexoPosPrinterStatus& AStatus) override;
  std::string LerInfo() override;
  AnsiString ComandoImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) override;
  AnsiString ComandoLogo() override;
  AnsiString ComandoGravarLogoRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) override;
  AnsiString ComandoApagarLogo() override;

private:
  // Must run before a logo command is built for storing or erasing; it raises EPosPrinterException
  // when the configured key codes are not accepted.
  void VerificarKeyCodes();
};

// Inherits the command table, bar codes, code pages, logos and LerInfo unchanged, so edits to the
// base class reach this model too.
class TVexoEscElgin : public TVexoEscBematech {
public:
  explicit TVexoEscElgin(TVexoPosPrinter* AOwner);
  AnsiString ComandoQrCode(const AnsiString& ACodigo) override;
  AnsiString ComandoGaveta(int NumGaveta = 1) override;
  void LerStatus(TVexoPosPrinterStatus& AStatus) override;
};
