// quorsys: the till program. Switches: "/nf" (first argument, any case) a
// receipt-only instance; "-firebird" (first or second, any case) the local
// database is Firebird; "-compara" (first or second, exact) update the local
// schema and end.
#include <QApplication>

#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/QuorSys.h"
#include "app/funcoes.h"
#include "app/principal.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/caixa_abertura.h"
#include "devices/unECF.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "platform/CodePages.h"

namespace {

// The fiscal printer's and the keyboard display's libraries, as the till's
// settings name them ([ECF] of cfg/cfg.ini).
void ConfiguraECF() {
  TBibliotecasECF& b = BibliotecasECF;
  b.Bematech = ConfiguracaoLocal::Ler("ECF", "Bematech", b.Bematech);
  b.Daruma = ConfiguracaoLocal::Ler("ECF", "Daruma", b.Daruma);
  b.Convecf = ConfiguracaoLocal::Ler("ECF", "Convecf", b.Convecf);
  b.Epson = ConfiguracaoLocal::Ler("ECF", "Epson", b.Epson);
  b.Tec44 = ConfiguracaoLocal::Ler("ECF", "Tec44", b.Tec44);
  b.PastaRetorno = ConfiguracaoLocal::Ler("ECF", "PastaRetorno", b.PastaRetorno);
  ECFImpressoraFiscal = [] { return TipoImpressora == Fiscal; };
}

// The cash drawer and the devices in the shell's hooks.
void LigaCaixa() {
  Ganchos.CriarCaixaAbertura = [] { TfrmCaixa_Abertura::Criar(); };
  Ganchos.ECF_Numero_Serie = [](int modelo) { return cECF_Numero_Serie(modelo); };
  Ganchos.ECF_Fecha = [](int modelo) { cECF_Fecha(modelo); };
  Ganchos.DisplayTeclado = [](const std::string& linha1, const std::string& linha2) {
    FormFeed();
    DispStr(Utf8ToAnsi(Tiraacento_display(linha1)));
    LineFeed();
    CarRet();
    DispStr(Utf8ToAnsi(Tiraacento_display(linha2)));
  };
  GanchosCaixa.IniciarPrincipal = [] {
    if (frmPrincipal) frmPrincipal->FormShow();
  };
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // The NF-e event codes are known to the fiscal layer from the start.
  InicializarConversaoNFe();
  ConfiguraECF();
  LigaCaixa();
  return QuorSys(std::vector<std::string>(argv + 1, argv + argc));
}
