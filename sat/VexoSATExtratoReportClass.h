// VexoSATExtratoReportClass: the receipt's page on a roll: its width in
// screen pixels (96 a inch), the blank space at its end, the logo's box and
// how the logo fills it, and the receipt's default margins.
#pragma once

#include "sat/VexoSATExtratoClass.h"

class TVexoSATExtratoReportClass : public TVexoSATExtratoClass {
public:
  explicit TVexoSATExtratoReportClass(TVexoComponent* AOwner = nullptr);

  std::string ClassName() const override { return "TVexoSATExtratoReportClass"; }

  int LarguraBobina = 302;  // pixels: 302 is 80 mm, 250 is 66 mm
  int EspacoFinal = 0;      // pixels of blank paper after the receipt
  int LogoWidth = 77;       // pixels
  int LogoHeigth = 50;      // pixels
  bool LogoStretch = false;
  bool LogoAutoSize = true;
  bool LogoCenter = true;
  bool LogoVisible = true;

  // The roll's width in whole millimetres.
  int LarguraBobinaMM() const;
};
