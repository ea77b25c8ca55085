// VexoTEFDConvCard: the file-exchange client of the ConvCard manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDConvCard : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDConvCard(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDConvCard"; }
};
