// The Epson P2 model (dot-matrix receipt printers of the older command
// set): fonts only; everything else is printed as text or left out.
#pragma once

#include "devices/VexoPosPrinter.h"

class TVexoEscEpsonP2 : public TVexoPosPrinterClass {
public:
  explicit TVexoEscEpsonP2(TVexoPosPrinter* AOwner);
};
