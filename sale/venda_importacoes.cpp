// The documents of the back office brought into a sale by the sale screen:
// a service order, a quote and a pre-sale. Their lists hand the document
// over, and the sale opened for it takes it and its lines, then opens the
// payment panel. A service order (its code, customer and DAV; "FECHADA"
// while it was open, one line for its services and one per product) stays
// closed when the sale is recorded, is marked cancelled when the open sale
// is cancelled, and is open again when the sale does not happen.
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/LeituraRetaguarda.h"
#include "app/OrdemServico.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/Orcamento.h"
#include "sale/PreVendasRetaguarda.h"
#include "sale/RecuperacaoVenda.h"
#include "sale/prevenda.h"
#include "sale/venda.h"

void LogGancho(const std::string& nome);

// ============================================================ service orders

void TfrmVenda::Menu_osClick() {
  // The entry is there only where service orders are allowed.
  if (!Caixa.Ajustes().PermiteOS) return;
  if (RecusaSeVendaAberta()) return;
  if (!ConectaRetaguardaPerguntando(Caixa, *this, PerguntaConexaoPreVenda)) return;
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
    MostraRecusa("O.S. NÃO IMPORTADA!");
    return;
  }
  const TOrigemVenda origem = OrigemOrdemServico(ordem);
  // Read before the sale opens: a back office that fails leaves no sale.
  const std::optional<std::vector<TItemOrdemServico>> lidos = LeOuAvisa(
      "Ordens de serviço", [codigo = origem.Codigo](TConnection& servidor) { return ItensOrdemServico(servidor, codigo); });
  if (!lidos) {
    MostraRecusa("O.S. NÃO IMPORTADA!");
    return;
  }
  const std::vector<TItemOrdemServico>& itens = *lidos;
  if (!AbreVendaImportada(origem)) return;
  std::vector<TItemImportado> importados;
  for (const TItemOrdemServico& item : itens) importados.push_back({item});
  if (!ImportaNaVenda(origem, importados, true)) return;
  DAVNoCupom(Caixa.Banco(), origem.Dav, Venda.Numero, Venda.Contador);
  LogPDV("O.S. " + ordem.Codigo + " importada na venda " + Venda.Numero);
  FecharCupom1Click();
}

// ============================================================ quotes

void TfrmVenda::Oramento1Click() {
  // A second sale over an open one would mix them.
  if (RecusaSeVendaAberta()) return;
  if (!ConectaRetaguardaPerguntando(Caixa, *this)) return;
  const std::optional<TOrcamentoEscolhido> escolhido = TfrmOrcamento_Abrir::Executar(Caixa.Banco(), Caixa.Ajustes().PermiteDAV, this);
  if (escolhido) ImportaOrcamento(*escolhido);
  Caixa.Retaguarda.Fecha();
}

void TfrmVenda::ImportaOrcamento(const TOrcamentoEscolhido& escolhido) {
  const TOrcamento& orcamento = escolhido.Orcamento;
  const TOrigemVenda origem = OrigemOrcamento(orcamento);
  Imprime_display("Iniciando impressão do Cupom!", clWhite);
  if (!AbreVendaImportada(origem)) return;
  std::vector<TItemImportado> itens;
  for (const TItemOrdemServico& item : escolhido.Itens) itens.push_back({item});
  if (!ImportaNaVenda(origem, itens, true)) return;
  DAVNoCupom(Caixa.Banco(), origem.Dav, Venda.Numero, Venda.Contador);
  LogPDV("Orçamento " + orcamento.Codigo + " importado na venda " + Venda.Numero);
  FecharCupom1Click();
}

// ============================================================ pre-sales

void TfrmVenda::menu_PrevendaClick() {
  if (!FPermitePrevenda) return;
  if (RecusaSeVendaAberta()) return;
  if (!ConectaRetaguardaPerguntando(Caixa, *this, PerguntaConexaoPreVenda)) return;
  TfrmPre_Venda fila(*this, this);
  ShowModal(fila);
  if (fila.Concluida()) ImportaPreVenda(*fila.Concluida(), fila.ItensConcluida());
  Caixa.Retaguarda.Fecha();
}

void TfrmVenda::ImportaPreVenda(const TPreVenda& p, const std::vector<TItemRetaguarda>& itens) {
  Imprime_display("Iniciando impressão da Pré-venda!", clWhite);
  const TOrigemVenda origem = OrigemPreVenda(p);
  if (!AbreVendaImportada(origem)) return;
  std::vector<TItemImportado> importados;
  for (const TItemRetaguarda& item : itens) importados.push_back({item});
  if (!ImportaNaVenda(origem, importados, true)) return;
  // The pre-sale's seller is the sale's, identified whatever the till's
  // setting, in place of one chosen as the sale opened: recorded, printed
  // and shown.
  Venda.Vendedor = {StrToIntDef(p.CodVendedor, 0), p.Vendedor, true};
  GravaVendedor(Caixa.Banco(), Venda.Vendedor);
  MostraVendedor();
  FecharCupom1Click();
}
