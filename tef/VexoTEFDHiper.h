// VexoTEFDHiper: the file-exchange client of the HiperTEF manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDHiper : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDHiper(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDHiper"; }
};
