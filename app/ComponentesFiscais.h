// The fiscal components a till issues its documents with, apart from the
// data module so that the sale's model and its tests have them without it:
// the NF-e component with its NFC-e receipt printer, the SAT component with
// its receipt, made with their fixed settings, and the NFC-e settings each
// till gives the NF-e component (PARAMETROS and cfg/cfg.ini [NFCe]).
#pragma once

#include <memory>
#include <string>

#include "platform/db/Database.h"

class TVexoNFe;
class TVexoNFeDANFCEFR;
class TVexoSAT;
class TVexoSATExtratoFortes;
struct TEmitenteCaixa;

struct TComponentesFiscais {
  // Made with their fixed settings (the till's folder, the SAT's library),
  // the SAT asking its activation code of the till's PARAMETROS on `banco`
  // and the application's signature of cfg/cfg.ini [SAT]. What they show
  // on the screen is the owner's to hook.
  explicit TComponentesFiscais(TConnection& banco);
  ~TComponentesFiscais();
  TComponentesFiscais(const TComponentesFiscais&) = delete;
  TComponentesFiscais& operator=(const TComponentesFiscais&) = delete;

  std::unique_ptr<TVexoNFe> NFCe;
  std::unique_ptr<TVexoNFeDANFCEFR> DANFE;
  std::unique_ptr<TVexoSAT> SAT;
  std::unique_ptr<TVexoSATExtratoFortes> Extrato;
};

// The SAT settings of the till (the first PARAMETROS row's number), of its
// issuer and of cfg/cfg.ini [SAT] given to the SAT component.
void ConfiguraSat(TVexoSAT& sat, TConnection& banco, const TEmitenteCaixa& emitente);

// The NFC-e settings of the first PARAMETROS row and of cfg/cfg.ini [NFCe],
// given to the NF-e component. Read once and applied before every use of the
// component (what another use changed is undone), read again only when the
// settings changed since: a sale's document does not read them at every sale.
class TConfiguracaoNFCe {
public:
  TConfiguracaoNFCe(TConnection& banco, TVexoNFe& nfce, TVexoNFeDANFCEFR& danfe);
  ~TConfiguracaoNFCe();
  TConfiguracaoNFCe(const TConfiguracaoNFCe&) = delete;
  TConfiguracaoNFCe& operator=(const TConfiguracaoNFCe&) = delete;

  // Read now and applied.
  void Configura();
  // What was read last applied again (read first when nothing was).
  void Reaplica();
  // The settings changed: read again at their next use.
  void Esquece();

private:
  struct TLidos;
  void Le();
  void Aplica();

  TConnection& FBanco;
  TVexoNFe& FNFCe;
  TVexoNFeDANFCEFR& FDANFE;
  std::unique_ptr<TLidos> FLidos;  // null: to be read
};
