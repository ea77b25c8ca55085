// VexoTEFDDisc: the file-exchange client of the TEF Discado manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDDisc : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDDisc(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDDisc"; }
};
