// The sale screen at a fuel station: the fuel panel's start-up, the sale of
// a pending dispensing picked on it, the dispensings list charged into a
// sale, and the panel back after the sale. A dispensing joins the sale
// opened for it only after the fuel database marked it charged, and only
// while it was pending there: another till may have taken it since it was
// listed. The item keeps the dispensing with the sale's recovery rows.
#include <QTableWidget>
#include <QTimer>

#include "app/OrdemServico.h"
#include "app/Aplicacao.h"

#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/Posto.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/GradeVenda.h"
#include "sale/PainelPosto.h"
#include "sale/venda.h"

void LogGancho(const std::string& nome);

namespace {

// Gives a claimed dispensing back to the pumps; a fuel database that does
// not answer leaves it charged (the cause is logged) and the cashier told.
void Devolve(TfrmVenda& v, int64_t registro) {
  const TPassoDaVenda passo(v, TBaseRemota::Posto);
  try {
    ForaDaTela([registro](const TTrabalhoDoPasso& passo) { DevolveAbastecimento(passo, registro); });
  } catch (const EPostoSemResposta&) {
    v.MostraRecusa("O ABASTECIMENTO " + IntToStr(registro) + " FICOU COBRADO: A BASE DO POSTO NÃO RESPONDEU!");
  }
}

}  // namespace

void TfrmVenda::MontaPosto() {
  PN_POSTO = new TPainelPosto(Caixa, FConteudo);
  PN_POSTO->AoVender = [this] { grid_abastecimentoKeyPress(); };
  PN_POSTO->AoFechar = [this] { Button2Click(); };
  PN_POSTO->AoEntrar = [this] { grid_abastecimentoEnter(); };
}

void TfrmVenda::IniciaPosto() {
  // The till's line of business: "3" a fuel station, "4" none of the panel.
  if (Caixa.Ajustes().Ramo == "4") {
    PN_POSTO->hide();
    FocoCodigo();
    return;
  }
  if (Caixa.Ajustes().Ramo != "3" || !Caixa.Ajustes().Posto) return;
  PN_POSTO->Modelo.PlacaNasVendas = Caixa.Ajustes().Parametros.PERGUNTA_PLACA == 0;
  PN_POSTO->show();
  PN_POSTO->raise();
  while (!PN_POSTO->Inicia()) {
    if (MessageBox("Erro na Conexão! A base de abastecimentos do posto não respondeu.\rDeseja tentar outra vez?",
                   "Erro", TBotoesMensagem::bmSimNao, TIconeMensagem::imErro) != TRespostaMensagem::rmSim) {
      // A fuel station's till does not sell without its dispensings.
      PN_POSTO->hide();
      QTimer::singleShot(0, this, [this] { close(); });
      return;
    }
  }
}

void TfrmVenda::grid_abastecimentoEnter() { SetMenuAtivo(pop_principal); }

void TfrmVenda::Abastecimento1Click() {
  if (!Caixa.Ajustes().Posto) {
    MessageBox("Atendimento não permitido!", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return;
  }
  PN_POSTO->Modelo.PlacaNasVendas = true;
  Menu_os->setEnabled(false);
  Menu_os->setVisible(false);
  PN_POSTO->move(27, 103);
  PN_POSTO->show();
  PN_POSTO->raise();
  // A panel whose start found the fuel database silent tries it again.
  if (!PN_POSTO->Modelo.bPosto_ok) PN_POSTO->Inicia();
  PN_POSTO->FocaPendentes();
}

void TfrmVenda::Button2Click() {
  PN_POSTO->hide();
  FocoCodigo();
}

void TfrmVenda::grid_abastecimentoKeyPress() {
  // A dispensing is sold by the cashier who sees it, not by an Enter typed
  // while the till worked.
  if (RecusaTeclaAdiantada()) return;
  const std::optional<TAbastecimentoPosto> a = PN_POSTO->Selecionado();
  if (!a) return;
  if (Venda.Aberta) {
    Imprime_display("DOCUMENTO SENDO EMITIDO! FINALIZE A VENDA ANTES.", clYellow);
    Pausa(1500);
    return;
  }
  const int linha = PN_POSTO->grid_abastecimento->currentRow();
  PN_POSTO->hide();
  Imprime_display("Iniciando impressão do Abastecimento!", clWhite);
  auto recusa = [&](const std::string& mensagem) {
    LogPDV("Abastecimento " + IntToStr(a->Registro) + " não vendido: " + mensagem);
    MostraRecusa(mensagem);
    PN_POSTO->show();
    PN_POSTO->FocaPendentes();
  };
  // Only a fiscal printer has a serial number to check: on a till without
  // one (NFC-e, SAT, receipts) the check could never pass.
  if (Caixa.Ajustes().Parametros.IMPRESSORA_TIPO == Fiscal && !verifica_ecf())
    return recusa("IMPRESSORA FISCAL NÃO CONFERE!");
  if (a->Unitario <= 0 || a->Total <= 0) return recusa("ABASTECIMENTO SEM VALOR OU SEM PREÇO POR LITRO!");
  const std::optional<TItemAbastecimento> item =
      ItemDoAbastecimento(Caixa.Banco(), a->Registro, a->Combustivel, a->Total, a->Unitario);
  if (!item) return recusa("COMBUSTÍVEL SEM PRODUTO NO ESTOQUE: " + a->Combustivel + "!");
  // One step on the fuel database from its check to its claim (the sale's
  // opening between them waits on no server).
  const TPassoDaVenda passo(*this, TBaseRemota::Posto);
  // Charged by another till since the panel listed it: no sale is opened.
  try {
    if (!ForaDaTela([registro = a->Registro](const TTrabalhoDoPasso& passo) {
          return AbastecimentoPendente(passo, registro);
        })) {
      PN_POSTO->Vendido(a->Registro);
      return recusa("ABASTECIMENTO JÁ COBRADO EM OUTRO CAIXA!");
    }
  } catch (const EPostoSemResposta&) {
    return recusa("A BASE DO POSTO NÃO RESPONDEU! TENTE OUTRA VEZ.");
  }
  if (!AbreVendaImportada({})) return;
  LinhaAbastecimento = linha;
  if (RegistraAbastecimento(*item) != arRegistrado) {
    // A claim whose answer was lost stays noted: the sale waits for the
    // fuel database with it, the cashier already told; or, settled, gave
    // the sale up.
    if (Venda.Origem.Posto() || !Venda.Aberta) return;
    // Nothing of it is in the sale just opened for it.
    Cancela_cupom_aberto();
    PN_POSTO->Vendido(a->Registro);
    return;
  }
  CodigoAbastecimento = static_cast<int>(a->Registro);
  // A fuel database that gives no pump numbers leaves the nozzle's channel in its place.
  Venda.RodapePosto = RodapePosto(a->Bomba.empty() ? a->Canal : a->Bomba, a->Bico, a->EI, a->EF);
  FecharCupom1Click();
}

TfrmVenda::TAbastecimentoRegistrado TfrmVenda::RegistraAbastecimento(const TItemAbastecimento& item) {
  // The fuel database first: nothing is recorded here for a dispensing
  // another till has charged. The recovery row notes the dispensing being
  // taken until its item is in the sale.
  TConnection& pdv = Caixa.Banco();
  Venda.Origem = TOrigemVenda{toAbastecimento, IntToStr(item.Registro)};
  const TPassoDaVenda passo(*this, TBaseRemota::Posto);
  try {
    if (!PassoNaRetaguarda(pdv, Venda.NumeroVenda, Venda.Origem, kPassoToma,
                           [registro = item.Registro](TOrigemVenda&, const TTrabalhoDoPasso& passo,
                                                      const TAntesDoCommit& antes) {
                             return CobraAbastecimento(passo, registro, antes);
                           })) {
      Venda.Origem = TOrigemVenda();
      GravaOrigem(pdv, Venda.Origem);
      MostraRecusa("O ABASTECIMENTO " + IntToStr(item.Registro) + " JÁ FOI COBRADO EM OUTRO CAIXA!");
      return arRecusado;
    }
  } catch (const EPassoIncerto& e) {
    // Charged or not, the fuel database says when it answers.
    RegistraNoLog("Abastecimento " + IntToStr(item.Registro) + " cobrado sem resposta do commit: " + e.what());
    FOrigem.AcertaAbastecimento(false);
    return arPostoSemResposta;
  } catch (const ENaoAnotado& e) {
    if (e.Feito) {
      // Charged there, the recovery row noting its commit by name: settled
      // as after a lost answer.
      RegistraNoLog("Abastecimento " + IntToStr(item.Registro) + " cobrado, mas não anotado no caixa: " + e.what());
      FOrigem.AcertaAbastecimento(false);
      return arPostoSemResposta;
    }
    RegistraNoLog("Abastecimento " + IntToStr(item.Registro) + " não cobrado: " + e.what());
    Venda.Origem = TOrigemVenda();
    MostraRecusa(AnsiUpperCase(FalhaDoBancoDoCaixa(e.what())) + " TENTE OUTRA VEZ.");
    return arRecusado;
  } catch (const EPostoSemResposta& e) {
    Venda.Origem = TOrigemVenda();
    GravaOrigem(pdv, Venda.Origem);
    MostraRecusa(AnsiUpperCase(MotivoPosto(e, "o abastecimento " + IntToStr(item.Registro))) + "! TENTE OUTRA VEZ.");
    return arPostoSemResposta;
  }
  const std::vector<TItemRecusado> recusados =
      ImportaDocumento(Caixa, Venda, Venda.Numero, Venda.Origem,
                       {{{StrToIntDef(item.Codigo, 0), item.Nome, item.Unidade, item.CST, item.CodBarra, item.Aliquota,
                          item.Qtde, item.Preco, item.Total, 0, 0},
                         item.Registro}});
  Application::ProcessMessages();
  if (recusados.empty()) {
    // The item holds it now.
    Venda.Origem = TOrigemVenda();
    GravaOrigem(pdv, Venda.Origem);
    grid->SelecionaUltima();
    AtualizaTotais();
    Imprime_display(item.Nome, clWhite);
    return arRegistrado;
  }
  // Refused: the dispensing is pending again.
  MostraRecusa(recusados[0].Motivo);
  Devolve(*this, item.Registro);
  Venda.Origem = TOrigemVenda();
  GravaOrigem(pdv, Venda.Origem);
  return arRecusado;
}

void TfrmVenda::abastClick() {
  LancaAbastecimento = false;
  if (Venda.Aberta) {
    Imprime_display("DOCUMENTO SENDO EMITIDO! FINALIZE A VENDA ANTES.", clYellow);
    Pausa(1500);
    return;
  }
  if (!Ganchos.Abastecimentos) {
    LogGancho("Tfrm_abastecimento");
    return;
  }
  // The sale the list opens is a dispensing's while it opens: no consumer
  // is asked for.
  const std::optional<std::vector<TItemAbastecimento>> itens = Ganchos.Abastecimentos([this] {
    LancaAbastecimento = true;
    try {
      const bool aberta = AbreVendaBloqueada();
      LancaAbastecimento = false;
      return aberta;
    } catch (...) {
      LancaAbastecimento = false;
      throw;
    }
  });
  if (!itens) return;
  // The sale's items show where the panel was.
  PN_POSTO->hide();
  LancaAbastecimento = true;
  // A fuel database that does not answer is not asked again for the rest.
  for (const TItemAbastecimento& item : *itens)
    if (RegistraAbastecimento(item) == arPostoSemResposta) break;
  LancaAbastecimento = false;
}

bool TfrmVenda::AbastecimentoVendido() {
  if (CodigoAbastecimento > 0) {
    PN_POSTO->timer_abastecimento->stop();
    PN_POSTO->Vendido(CodigoAbastecimento);
    CodigoAbastecimento = 0;
    LinhaAbastecimento = 0;
    if (PN_POSTO->Modelo.bPosto_ok) PN_POSTO->timer_abastecimento->start();
  }
  if (!PN_POSTO->Modelo.bPosto_ok) return false;
  PN_POSTO->show();
  PN_POSTO->raise();
  PN_POSTO->FocaPendentes();
  return true;
}

void TfrmVenda::AbastecimentoCancelado(int64_t registro) {
  if (registro <= 0) return;
  Devolve(*this, registro);
  if (CodigoAbastecimento != registro) return;
  CodigoAbastecimento = LinhaAbastecimento = 0;
  Venda.RodapePosto.clear();
}
