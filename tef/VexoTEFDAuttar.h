// VexoTEFDAuttar: the file-exchange client of the Auttar manager (TEF IP):
// the common files under its own folder, its program in the programs'
// folder the environment names, and one request field of its own: a card
// request or confirmation sent while another card of the sale is pending
// carries 099-000 = 1.
#pragma once

#include "tef/VexoTEFDClass.h"

class TVexoTEFDAuttar : public TVexoTEFDClassTXT {
public:
  explicit TVexoTEFDAuttar(TVexoTEFD* AOwner);

  void FinalizarRequisicao() override;

protected:
  std::string NomeClasse() const override { return "TVexoTEFDAuttar"; }
};
