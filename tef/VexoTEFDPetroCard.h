// VexoTEFDPetroCard: the file-exchange client of the PetroCard (CardTech) manager: the common request,
// status and answer files under its own folder (its Windows paths, under
// sRaizTEF), and the manager's program.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDPetroCard : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDPetroCard(TVexoTEFD* AOwner);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDPetroCard"; }
};
