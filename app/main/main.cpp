// quorsys: the till program. Switches: "/nf" (first argument, any case) a
// receipt-only instance; "-firebird" (first or second, any case) the local
// database is Firebird; "-compara" (first or second, exact) update the local
// schema and end.
#include <QApplication>
#include <QLabel>

#include "app/Aplicacao.h"
#include "app/QuorSys.h"
#include "app/Ganchos.h"
#include "app/principal.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "sale/Balanca.h"
#include "sale/BloqueioEntrada.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"

namespace {

// The libraries above the shell take their places in it.
void LigaGanchos() {
  Ganchos.CriarVenda = [] { CriarVenda(Application::Folder() + "venda.ini"); };
  Ganchos.StatusVendaLivre = [] { SetStatusVenda(stsLivre); };
  Ganchos.MostrarVenda = [] { MostraTelaVenda(frmPrincipal); };
  Ganchos.VendaVisivel = [] { return frmVenda != nullptr && frmVenda->isVisible(); };
  Ganchos.ConfigurarBalanca = ConfigurarBalanca;
  Ganchos.AlertaContingencia = [](const std::string& texto) {
    if (frmPrincipal) frmPrincipal->lblAlertaContingencia->setText(QString::fromStdString(texto));
  };
  xBlockInput = BlockInput;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // The NF-e event codes are known to the fiscal layer from the start.
  InicializarConversaoNFe();
  LigaGanchos();
  return QuorSys(std::vector<std::string>(argv + 1, argv + argc));
}
