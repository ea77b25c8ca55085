// VexoTEFDFoxWin: the file-exchange client of the FoxWin manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDFoxWin : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDFoxWin(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDFoxWin"; }
};
