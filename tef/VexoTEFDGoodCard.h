// VexoTEFDGoodCard: the file-exchange client of the GoodCard manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDGoodCard : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDGoodCard(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDGoodCard"; }
};
