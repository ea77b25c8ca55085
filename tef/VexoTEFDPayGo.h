// VexoTEFDPayGo: the client of the older PayGo manager, which talks through
// request and answer files (intpos.001). Besides the common file exchange it
// adds PayGo's identification and capability fields to every request, stamps
// payment and administrative requests with the automation's date and name,
// keeps a backup only of the answers that need a confirmation, and reads
// PayGo's extra answer fields (values, acquirer, card data, receipt vias,
// confirmation) into its response.
#pragma once

#include <string>

#include "tef/VexoTEFDClass.h"

// The answer of the PayGo manager.
class TVexoTEFDRespPayGo : public TVexoTEFDRespTXT {
public:
  // The card number is kept masked and its expiry date not at all (the
  // record is saved to disk); then the file mapping, PayGo's vias, card
  // type, financing and confirmation.
  void ConteudoToProperty() override;
  void ProcessarTipoInterno(TVexoTEFLinha& ALinha) override;
};

class TVexoTEFDPayGo : public TVexoTEFDClassTXT {
public:
  // Files under sRaizTEF: PAYGO/REQ/intpos.001 and the others; the name
  // "PagGo" names its backup files.
  explicit TVexoTEFDPayGo(TVexoTEFD* AOwner);

  bool SuportaReajusteValor = false;
  bool SuportaNSUEstendido = true;
  bool SuportaViasDiferenciadas = true;

  // PayGo's identification and capability mask (field 706).
  void AdicionarIdentificacao() override;
  // Fields 717 (the receipt's date and time) and 725 (the automation's name)
  // where they apply, then the file is written.
  void FinalizarRequisicao() override;
  // Only answers that need a confirmation are backed up.
  void ProcessarResposta() override;
  // A PayGo folder that is missing where the TEF_DIAL manager's is present
  // makes the client use that manager's files (unless the program gave
  // other files).
  void Inicializar() override;

protected:
  std::string NomeClasse() const override { return "TVexoTEFDPayGo"; }
};
