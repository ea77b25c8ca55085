// A service order of the back office charged in a sale: the service-order
// list (TfrmOS, through its hook) hands the order over (its code, customer
// and DAV), and the sale opened
// for it takes it ("FECHADA" while it was open) and one line for its
// services and one per product, then opens the payment panel. The order
// stays closed when the sale is recorded, is marked cancelled when the open
// sale is cancelled, and is open again when the sale does not happen.
#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/LeituraRetaguarda.h"
#include "app/OrdemServico.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/venda.h"

void LogGancho(const std::string& nome);

void TfrmVenda::Menu_osClick() {
  // The entry is there only where service orders are allowed.
  if (!bPermite_OS) return;
  if (RecusaSeVendaAberta()) return;
  if (!ConectaRetaguardaPerguntando(PerguntaConexaoPreVenda)) return;
  std::optional<TOrdemServicoEntregue> ordem;
  if (Ganchos.OrdemServico)
    ordem = Ganchos.OrdemServico();
  else
    LogGancho("TfrmOS");
  if (ordem) ImportaOrdemServico(*ordem);
}

void TfrmVenda::ImportaOrdemServico(const TOrdemServicoEntregue& ordem) {
  Imprime_display("Iniciando impressão da O.S.!", clWhite);
  // The fiscal printer's serial number must be this till's: a till without
  // a fiscal printer is asked whether to try again, and stops here.
  if (!verifica_ecf()) {
    BlockInput(false);
    Imprime_display("O.S. NÃO IMPORTADA!", clRed);
    return;
  }
  const TOrigemVenda origem = OrigemOrdemServico(ordem);
  // Read before the sale opens: a back office that fails leaves no sale.
  const std::optional<std::vector<TItemOrdemServico>> lidos = LeOuAvisa(
      "Ordens de serviço", [codigo = origem.Codigo](TConnection& servidor) { return ItensOrdemServico(servidor, codigo); });
  if (!lidos) {
    Imprime_display("O.S. NÃO IMPORTADA!", clRed);
    return;
  }
  const std::vector<TItemOrdemServico>& itens = *lidos;
  if (!AbreVendaImportada(origem)) return;
  std::vector<TItemImportado> importados;
  for (const TItemOrdemServico& item : itens) importados.push_back({item});
  if (!ImportaNaVenda(origem, importados, true)) return;
  DAVNoCupom(frmmodulo->Conexao_pdv, origem.Dav, sNumero_Cupom, sNumero_contador_cupom);
  LogPDV("O.S. " + ordem.Codigo + " importada na venda " + sNumero_Cupom);
  FecharCupom1Click();
}
