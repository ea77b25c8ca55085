// The Daruma printer model: configured with the printer's own columns and
// condensed ratio when it can be asked (serial, TCP, hooks).
#pragma once

#include "devices/VexoPosPrinter.h"

class TVexoEscDaruma : public TVexoPosPrinterClass {
public:
  explicit TVexoEscDaruma(TVexoPosPrinter* AOwner);

  void Configurar() override;
  AnsiString ComandoInicializa() override;
  AnsiString ComandoCodBarras(const std::string& ATag, const AnsiString& ACodigo) override;
  AnsiString ComandoQrCode(const AnsiString& ACodigo) override;
  AnsiString ComandoLogo() override { return Bytes({0x16, 0x08, 0x16, 0x09}); }
  AnsiString ComandoGaveta(int NumGaveta = 1) override { return Bytes({0x1B, 0x70}); }
  void LerStatus(TVexoPosPrinterStatus& AStatus) override;
  std::string LerInfo() override;
  bool Configurado() const { return FConfigurado; }

  // The configuration command with its character ("1" older models, "0" newer).
  static AnsiString ComandoConfiguracao(char Caracter);

private:
  bool FConfigurado = false;
};
