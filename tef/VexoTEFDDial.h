// VexoTEFDDial: the file-exchange client of the TEF Dial manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDDial : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDDial(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDDial"; }
};
