// Restaurant tables and tabs: the table list ("Mesas") and the tab dialog
// ("Comandas") hand a table's consumption over; its lines are rung up as a
// sale, the cancelled ones registered and cancelled, the table is taken off
// the back office when the sale is confirmed, before its document, and only
// if it is still as it was read, and put back when the sale does not
// happen. The kitchen poll prints each new consumption line on the
// kitchen's printer and closes at once a table paid on ordering.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QTimer>

#include "app/OrdemServico.h"
#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/CaixaUnico.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/Cozinha.h"
#include "sale/GradeVenda.h"
#include "sale/PainelPosto.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/venda.h"

void LogGancho(const std::string& nome);

namespace {

void Aviso(const std::string& texto) {
  MessageBox(texto, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
}

// Whether the back office answers the table list (app/LeituraRetaguarda.h):
// empty when it does; otherwise why not, for the cashier.
std::string ConectaRetaguarda(const TCaixaDaVenda& caixa) {
  return RetaguardaResponde(caixa, "Mesas: retaguarda fora do ar: ", "a mesa");
}

}  // namespace

// ============================================================ the commands

void TfrmVenda::menu_mesaClick() {
  const bool automatico = !FMesaConsumir.empty();
  if (!automatico) {
    const QAction* comando = Comando("Mesas");
    if (comando == nullptr || !comando->isVisible()) return;
    if (RecusaSeVendaAberta()) return;
  }
  if (!Ganchos.Mesas) {
    LogGancho("TfrmMesas");
    return;
  }
  try {
    if (const std::string falha = ConectaRetaguarda(Caixa); !falha.empty()) {
      if (!automatico) Aviso("Não foi possível se conectar ao servidor!\r" + falha + ".");
      return;
    }
  } catch (const ECaixaEmUso&) {
    return;  // the program ends
  }
  LancaMesa = false;
  if (const std::optional<TConsumoMesa> consumo = Ganchos.Mesas(FMesaConsumir)) LancaConsumo(*consumo, automatico);
  Caixa.Retaguarda.Fecha();
}

void TfrmVenda::Comandas1Click() {
  const QAction* comando = Comando("Comandas");
  if (comando == nullptr || !comando->isVisible() || Venda.Aberta) return;
  if (!Ganchos.Comandas) {
    LogGancho("TFComanda");
    return;
  }
  if (!ConectaRetaguardaPerguntando(Caixa, *this, PerguntaConexaoPreVenda)) return;
  LancaComanda = false;
  if (const std::optional<TConsumoMesa> consumo = Ganchos.Comandas()) LancaConsumo(*consumo, false);
  Caixa.Retaguarda.Fecha();
}

// ============================================================ the table rung up

void TfrmVenda::LancaConsumo(const TConsumoMesa& consumo, bool automatico) {
  (consumo.Comanda ? LancaComanda : LancaMesa) = true;
  MesaCodigo = consumo.Numero;
  // The table's lines show where the fuel panel was.
  if (PN_POSTO) PN_POSTO->hide();
  Imprime_display("Iniciando impressão do Consumo!", clWhite);
  if (!AbreVendaImportada({}, [this] { LiberaMesa(); })) return;
  // The footer is the open sale's, which drops it as it ends: set before
  // the opening, a sale that did not open would leave it to the next.
  Venda.RodapeMesa = consumo.Descricao;

  std::vector<TItemImportado> itens;
  int forma = 0;
  for (const TLinhaMesa& linha : consumo.Linhas) {
    itens.push_back({{IsInteger(linha.CodProduto), linha.Produto, linha.Unidade, linha.Cst, linha.CodBarra,
                      linha.Aliquota, linha.Qtde, linha.Unitario, linha.Total, 0, 0},
                     0,
                     linha.Cancelado,
                     linha.Codigo});
    forma = linha.FormaPagamento;
  }
  // A line left out would be charged nowhere: a refused line gives the sale
  // up and the table stays open.
  const TTipoOrigem tipo = consumo.Comanda ? toComanda : toMesa;
  if (!ImportaNaVenda({tipo, IntToStr(consumo.Numero), consumo}, itens, false)) return;
  AtualizarDescontoTotal(Caixa, Venda);

  if (Venda.rTotal_Venda <= 0) {
    // Nothing to charge: the table taken and concluded, the sale cancelled.
    if (!FOrigem.TomaMesaDaVenda()) return;
    const TOrigemVenda origem = Venda.Origem;
    Venda.Origem = TOrigemVenda();
    GravaOrigem(Caixa.Banco(), Venda.Origem);
    Cancela_cupom_aberto();
    if (!Venda.Aberta) {
      ConcluiDocumento(Caixa.Retaguarda, *this, origem);
    } else {
      // The sale stays open: the table stays taken with it.
      Venda.Origem = origem;
      GravaOrigem(Caixa.Banco(), origem);
    }
    return;
  }
  FecharCupom1Click();
  if (!automatico || !pn_fechamento->isVisible()) return;
  ed_forma1->setFocus();
  if (forma < 0 || forma >= static_cast<int>(Venda.Pagamento.Regras.Formas.Nomes.size())) {
    // The panel stays for the cashier to choose the form.
    RegistraNoLog("Mesa " + IntToStr(consumo.Numero) + ": forma de pagamento " + IntToStr(forma) + " não existe neste caixa");
    return;
  }
  // Paid on ordering: all of it in the form the waiter took.
  Venda.Pagamento.QuitaCom(forma);
  MostraPagamento();
  bt_confirmar_fechamentoClick();
}

void TfrmVenda::LiberaMesa() {
  LancaMesa = LancaComanda = false;
  MesaCodigo = 0;
}

// ============================================================ the kitchen

bool TfrmVenda::ImprimeTicket(const TConsumoCozinha& linha) {
  // Printed already, its mark not yet on the back office.
  if (FCozinha.AMarcar.contains(linha.Codigo)) return true;
  const std::optional<TProdutoCozinha> produto = ProdutoCozinha(Caixa.Banco(), linha.CodProduto);
  if (!produto) {
    // Never printed nor marked: it waits for the product.
    if (FCozinha.SemProduto.insert(linha.Codigo).second)
      RegistraNoLog("Impressão de mesa: produto " + IntToStr(linha.CodProduto) + " da mesa " + linha.Mesa +
               " não cadastrado neste caixa; a linha " + IntToStr(linha.Codigo) + " espera");
    return true;
  }
  TConsumoCozinha ticket = linha;
  if (ticket.Produto.empty()) ticket.Produto = produto->Nome;
  const std::string porta = produto->Cozinha ? PortaCozinha(Caixa.Ajustes()) : Caixa.Ajustes().Impressora.Porta;
  try {
    ImprimeConsumoMesa(ticket, porta, Caixa.Ajustes().TipoDanfe);
  } catch (const std::exception& e) {
    // Left unprinted for the next tick; the other lines go on.
    std::string& falha = FCozinha.FalhaImpressora[porta];
    if (falha != e.what()) RegistraNoLog("Erro ao imprimir mesa: " + std::string(e.what()));
    falha = e.what();
    return false;
  }
  FCozinha.FalhaImpressora.erase(porta);
  FCozinha.AMarcar.insert(linha.Codigo);
  return true;
}

void TfrmVenda::tmr_consumo_mesaTimer() {
  // Nothing while a sale is open; otherwise the poll goes on, whatever this
  // tick finds, and a read under way answers by itself.
  if (Venda.Aberta) return;
  tmr_consumo_mesa->start();
  if (FLeituraCozinha.Ocupado()) return;
  const auto agora = std::chrono::steady_clock::now();
  // A back office a step found silent is the kitchen's outage too (the step
  // says so as it ends): it waits its turn instead of being asked again now.
  if (FCozinha.RetaguardaFora && agora < FCozinha.ProximaTentativa) return;
  const std::optional<TConnectionParams> retaguarda = Caixa.Retaguarda.Onde();
  // A till with no back office has no tables to print.
  if (!retaguarda) return;
  LeCozinha(*retaguarda, true);
}

void TfrmVenda::LeCozinha(const TConnectionParams& retaguarda, bool linhas) {
  // Off the screen's thread: the tickets printed marked so, then (`linhas`)
  // the lines still without a ticket read; their tickets print on the
  // screen's thread, with the answer.
  FLeituraCozinha.Inicia(
      retaguarda,
      [this, linhas, marcar = FCozinha.AMarcar](TConnection& servidor) -> TTrabalhoRemoto::TResposta {
        std::vector<std::pair<int, bool>> marcados;
        for (const int codigo : marcar) marcados.emplace_back(codigo, MarcaImpresso(servidor, codigo));
        auto lidas = std::make_shared<std::vector<TConsumoCozinha>>();
        if (linhas) *lidas = ConsumoSemTicket(servidor);
        return [this, marcados, linhas, lidas] {
          for (const auto& [codigo, marcado] : marcados) {
            FCozinha.AMarcar.erase(codigo);
            if (!marcado)
              RegistraNoLog("Impressão de mesa: a linha " + IntToStr(codigo) +
                            " saiu da retaguarda antes de ser marcada impressa");
          }
          if (linhas) ImprimeCozinha(*lidas);
        };
      },
      [this](const std::string& causa) { CozinhaSemRetaguarda(causa); });
}

void TfrmVenda::ImprimeCozinha(const std::vector<TConsumoCozinha>& linhas) {
  // Printing and closing a table let events in: no tick runs inside another.
  tmr_consumo_mesa->stop();
  if (FCozinha.RetaguardaFora) RegistraNoLog("Impressão de mesa: a retaguarda respondeu outra vez");
  FCozinha.RetaguardaFora = false;
  try {
    for (const TConsumoCozinha& linha : linhas) {
      // The ticket first, so that the table closed at once has its ticket;
      // a line whose ticket failed closes its table on a later tick.
      if (ImprimeTicket(linha) && linha.NaoAguarda && !Venda.Aberta) {
        // The table is closed from the screen: its tickets are marked
        // first, while its lines are there, in a step of the sale's.
        std::vector<int> marcar;
        for (const TConsumoCozinha& outra : linhas)
          if (outra.Mesa == linha.Mesa && FCozinha.AMarcar.contains(outra.Codigo)) marcar.push_back(outra.Codigo);
        {
          const TPassoDaVenda passo(*this, TBaseRemota::Retaguarda);
          ForaDaTela([retaguarda = Caixa.Retaguarda, marcar](const TTrabalhoDoPasso& passo) {
            for (const int codigo : marcar) MarcaImpresso(Retaguarda(retaguarda, passo), codigo);
          });
        }
        for (const int codigo : marcar) FCozinha.AMarcar.erase(codigo);
        FMesaConsumir = linha.Mesa;
        try {
          menu_mesaClick();
        } catch (...) {
          FMesaConsumir.clear();
          throw;
        }
        FMesaConsumir.clear();
      }
    }
  } catch (const std::exception& e) {
    CozinhaSemRetaguarda(e.what());
  }
  // The tickets printed are marked at once, not at the next read.
  if (!FCozinha.AMarcar.empty() && !FCozinha.RetaguardaFora)
    if (const std::optional<TConnectionParams> retaguarda = Caixa.Retaguarda.Onde())
      LeCozinha(*retaguarda, false);
  tmr_consumo_mesa->start();
}

void TfrmVenda::CozinhaSemRetaguarda(const std::string& causa) {
  // A back office out of reach is logged once, and tried again later.
  if (!FCozinha.RetaguardaFora) RegistraNoLog("Impressão de mesa: a retaguarda não responde à cozinha: " + causa);
  FCozinha.RetaguardaFora = true;
  FCozinha.ProximaTentativa = std::chrono::steady_clock::now() + EsperaRetaguardaCozinha;
  // The sale's connection to the back office is left as it is: the kitchen
  // reads on one of its own.
}
