// VexoTEFDCrediShop: the file-exchange client of the CrediShop manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDCrediShop : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDCrediShop(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDCrediShop"; }
};
