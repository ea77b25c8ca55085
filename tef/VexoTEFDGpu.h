// VexoTEFDGpu: the file-exchange client of the GPU manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDGpu : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDGpu(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDGpu"; }
};
