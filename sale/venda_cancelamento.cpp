// Item cancellation (F5), item discount (Ctrl+F5) and the supervisor
// password panel.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/ArquivoLog.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/EntradaItem.h"
#include "sale/GradeVenda.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"

// Drives the item cancellation and item discount panels of an open sale, and the password panel
// used by these and other actions. Each item panel reuses one edit box and one label through its
// steps: item number, then for a discount its value, then a yes/no confirmation. The number
// accepted is kept in FItemCancelar or FItemDesconto, and the yes button finds the row again from
// it. The password panel knows what it authorises only by its title, so a title given to AbreSenha
// must match one compared in ed_senhaKeyPress.
void LogGancho(const std::string& nome);

// ============================================================ finding an item

int TfrmVenda::LinhaSelecionada() const { return grid->LinhaSelecionada(); }

// A match moves the grid's selection even when segundaLinha comes back true, so a caller that
// refuses the item has to select the last row again. With no match the selection stays where it
// was. Grid rows and Venda.Itens share the same index, which is why callers read the item through
// LinhaSelecionada.
bool TfrmVenda::EncontraItem(const std::string& numero, bool& segundaLinha) {
  const int linha = Venda.Itens.Encontra(Zerar(numero, 3), segundaLinha);
  if (linha < 0) return false;
  grid->SelecionaLinha(linha);
  return true;
}

void TfrmVenda::FechaPainel(QFrame* painel) {
  // Hiding a focused widget makes Qt move the focus at once, so the flag has to be set before the
  // hide.
  FSairCampo = true;
  painel->hide();
}

// ============================================================ cancel-item panel

void TfrmVenda::CancelarItem1Click() {
  if (!Venda.Aberta) return;
  if (Venda.iTotal_Itens <= 0) {
    MostraRecusa("NÃO EXISTEM ITENS LANÇADOS!");
    return;
  }
  Imprime_display("CANCELAR ITEM...", clWhite);
  // Forgets the item of an earlier use: SelecionaItemMostrado refuses an empty number, so a yes
  // can act only on an item found since.
  FItemCancelar.clear();
  lb_cancelar_item->setText("Número do Item:");
  ed_cancelar_item->SetValue(0);
  ed_cancelar_item->show();
  bt_cancelar_item_sim->hide();
  bt_cancelar_item_nao->hide();
  pn_cancelar_item->show();
  pn_cancelar_item->raise();
  ed_cancelar_item->setFocus();
  ed_cancelar_item->selectAll();
}

// Esc gives the panel up; whatever other key is passed here ends the number and starts the search.
// Input is blocked during the search, and each way out must release it.
void TfrmVenda::ed_cancelar_itemKeyPress(int key) {
  if (key == Qt::Key_Escape) {
    Imprime_display("INFORME O PRODUTO...", clWhite);
    FechaPainel(pn_cancelar_item);
    BlockInput(false);
    FocoCodigo();
    return;
  }
  BlockInput(true);
  const std::string numero = IntToStr(static_cast<int64_t>(ed_cancelar_item->Value()));
  bool segunda = false;
  // A refusal stays on the line while the number is typed again.
  if (!EncontraItem(numero, segunda)) {
    MostraRecusa("ITEM NÃO ENCONTRADO!");
  } else if (segunda) {
    MostraRecusa("ITEM JÁ CANCELADO!");
    grid->SelecionaUltima();
  } else {
    const TItemVenda& l = Venda.Itens[LinhaSelecionada()];
    const int casas = Casas();
    Imprime_display("Cancelar: " + Zerar(numero, 3) + " " + LeftStrNativeString(l.Produto, 15) + " " +
                        formatqtde("###,###,##0.000", l.Qtde) + " x " + "R$ " +
                        formatfloat(FormatoValor(Venda.CasasExibidas), l.Preco, casas) + " = " + "R$ " +
                        formatfloat(FormatoValor(Venda.CasasExibidas), l.Total, casas),
                    clWhite);
    // From here the yes button has an item to act on; the edit box is no longer read.
    FItemCancelar = numero;
    FSairCampo = true;
    ed_cancelar_item->hide();
    lb_cancelar_item->setText("Confirma?");
    bt_cancelar_item_sim->show();
    bt_cancelar_item_nao->show();
    BlockInput(false);
    bt_cancelar_item_sim->setFocus();
    return;
  }
  BlockInput(false);
  ed_cancelar_item->setFocus();
  ed_cancelar_item->selectAll();
}

void TfrmVenda::bt_cancelar_item_naoClick() {
  Imprime_display("INFORME O PRODUTO...", clWhite);
  FechaPainel(pn_cancelar_item);
  FocoCodigo();
}

void TfrmVenda::bt_cancelar_item_simClick() {
  // The password comes after the confirmation here, whereas the discount asks for it before its
  // panel opens. The cancel panel stays open behind the password panel meanwhile.
  if (Caixa.Ajustes().SenhaCancelaItem)
    AbreSenha("Cancelar Item");
  else
    CancelaItemMostrado();
}

// On true the grid's selected row is the item, which Cancela_Item and Desconto_Item rely on. An
// empty number, one no longer found or one whose second line exists closes the panel and shows the
// refusal.
bool TfrmVenda::SelecionaItemMostrado(const std::string& numero, QFrame* painel, const std::string& recusa) {
  bool segunda = false;
  if (!numero.empty() && EncontraItem(numero, segunda) && !segunda) return true;
  FechaPainel(painel);
  grid->SelecionaUltima();
  MostraRecusa(recusa, "INFORME O PRODUTO...");
  FocoCodigo();
  return false;
}

void TfrmVenda::CancelaItemMostrado() {
  // The item the panel showed, wherever the grid's selection went meanwhile.
  if (SelecionaItemMostrado(FItemCancelar, pn_cancelar_item, "ITEM JÁ CANCELADO!")) Cancela_Item(FItemCancelar);
}

void TfrmVenda::Cancela_Item(const std::string& sItem) {
  const int r = LinhaSelecionada();
  // A copy, not a reference: its fields are still read after CancelaItem has worked on the sale.
  const TItemVenda item = Venda.Itens[r];
  const std::string recusa = CancelaItem(Caixa, Venda, Venda.Numero, r);
  // CancelaItem answers with the reason of a refusal; an empty text means the item was cancelled.
  if (!recusa.empty()) {
    MostraRecusa(recusa, "INFORME O PRODUTO...");
    FocoCodigo();
    return;
  }
  FechaPainel(pn_cancelar_item);
  ItemDigitado.Codigo = item.Codigo;
  ItemDigitado.Nome = item.Produto;
  ItemDigitado.Qtde = item.Qtde;
  ItemDigitado.Preco = item.Preco;
  ItemDigitado.Total = item.Total;
  grid->SelecionaUltima();
  AtualizaTotais();
  Imprime_display("ITEM " + Zerar(sItem, 4) + " CANCELADO!", clWhite);
  Pausa(1000);
  AbastecimentoCancelado(StrToIntDef(item.Abastecimento, 0));
  Imprime_display("INFORME O PRODUTO...", clWhite);
  FocoCodigo();
}

// ============================================================ item discount panel

void TfrmVenda::DescAcresItemClick() {
  if (!Venda.Aberta) return;
  if (Venda.iTotal_Itens <= 0) {
    MostraRecusa("NÃO EXISTEM ITENS LANÇADOS!");
    return;
  }
  // When the sale already has a promotion discount above zero, the panel opens without the
  // password even if the setting asks for it.
  if (Caixa.Ajustes().SenhaDescontoAcrescimo && Venda.rTotal_Desconto_Promo <= 0)
    AbreSenha("Desc/Acresc");
  else
    AbrePainelDesconto();
}

void TfrmVenda::AbrePainelDesconto() {
  Imprime_display("DESCONTO EM ITEM...", clWhite);
  FItemDesconto.clear();
  lb_desc_acres_item->setText("Número do Item:");
  ed_desc_acres_item->SetDisplayFormat("000#");
  ed_desc_acres_item->SetValue(0);
  ed_desc_acres_item->show();
  bt_desc_acres_item_sim->hide();
  bt_desc_acres_item_nao->hide();
  pn_desc_acres_item->show();
  pn_desc_acres_item->raise();
  ed_desc_acres_item->setFocus();
  ed_desc_acres_item->selectAll();
}

// The label's text is the panel's state: "Número do Item:" leads to "Valor R$", which alternates
// with "Valor %", and then to "Confirma?". A text changed in one place must change in every
// comparison. At the confirmation step keys other than Esc do nothing here.
void TfrmVenda::ed_desc_acres_itemKeyPress(int key) {
  if (key == Qt::Key_Escape) {
    Imprime_display("INFORME O PRODUTO...", clWhite);
    FechaPainel(pn_desc_acres_item);
    BlockInput(false);
    FocoCodigo();
    return;
  }
  const std::string rotulo = lb_desc_acres_item->text().toStdString();
  if (rotulo == "Número do Item:") {
    BlockInput(true);
    const std::string numero = IntToStr(static_cast<int64_t>(ed_desc_acres_item->Value()));
    bool segunda = false;
    // A refusal stays on the line while the number is typed again.
    if (!EncontraItem(numero, segunda)) {
      MostraRecusa("ITEM NÃO ENCONTRADO!");
    } else if (segunda) {
      MostraRecusa("ITEM JÁ COM DESCONTO!");
      grid->SelecionaUltima();
    } else {
      Imprime_display("Desconto: " + Zerar(numero, 3) + " " +
                          LeftStrNativeString(Venda.Itens[LinhaSelecionada()].Produto, 15) + " ",
                      clWhite);
      FItemDesconto = numero;
      ed_desc_acres_item->SetDisplayFormat("###,###,##0.000");
      lb_desc_acres_item->setText("Valor R$");
      ed_desc_acres_item->clear();
    }
    BlockInput(false);
    ed_desc_acres_item->setFocus();
    ed_desc_acres_item->selectAll();
    return;
  }
  if (rotulo != "Valor R$" && rotulo != "Valor %") return;
  const Currency valor = ed_desc_acres_item->Dinheiro();
  // A zero value is no discount: it switches between amount and percentage and waits for a new
  // value.
  if (valor == 0) {
    lb_desc_acres_item->setText(rotulo == "Valor R$" ? "Valor %" : "Valor R$");
    ed_desc_acres_item->selectAll();
    return;
  }
  const TItemVenda& item = Venda.Itens[LinhaSelecionada()];
  const Currency total = item.Total;
  const bool percentual = rotulo == "Valor %";
  const int casas = Casas();
  // Both modes end as money. With two decimals and an item of 50.00, typing 10 gives 10.00 as an
  // amount and 5.00 as a percentage.
  const Currency desconto = percentual ? Percentual(total, valor, casas) : Arredonda(valor, casas);
  // No line ever goes negative: the discount stays below the item's total.
  if (desconto < 0 || Arredonda(desconto, casas) >= Arredonda(total, casas)) {
    MostraRecusa("DESCONTO INVÁLIDO PARA O TOTAL DO ITEM!");
    ed_desc_acres_item->setFocus();
    ed_desc_acres_item->selectAll();
    return;
  }
  // The yes button applies this amount, so a percentage is not calculated again after being shown.
  FDescontoValor = desconto;
  Imprime_display("Desconto: " + Zerar(FItemDesconto, 3) + " " + LeftStrNativeString(item.Produto, 15) + " DE " +
                      "R$ " + formatfloat(FormatoValor(Venda.CasasExibidas), desconto, casas),
                  clWhite);
  FSairCampo = true;
  ed_desc_acres_item->hide();
  lb_desc_acres_item->setText(percentual ? "Confirma? %" : "Confirma? R$");
  bt_desc_acres_item_sim->show();
  bt_desc_acres_item_nao->show();
  bt_desc_acres_item_sim->setFocus();
}

void TfrmVenda::bt_desc_acres_item_naoClick() {
  Imprime_display("INFORME O PRODUTO...", clWhite);
  FechaPainel(pn_desc_acres_item);
  ed_desc_acres_item->SetDisplayFormat("000#");
  FocoCodigo();
}

void TfrmVenda::bt_desc_acres_item_simClick() {
  ed_desc_acres_item->SetDisplayFormat("000#");
  if (SelecionaItemMostrado(FItemDesconto, pn_desc_acres_item, "ITEM JÁ COM DESCONTO!"))
    Desconto_Item(FItemDesconto, FDescontoValor);
}

// Records the discount in the database first and changes the sale in memory only after the commit,
// so a failed write leaves its items and totals as they were. The grid's selected row must already
// be the item.
void TfrmVenda::Desconto_Item(const std::string& sItem, Currency desconto) {
  FechaPainel(pn_desc_acres_item);
  const int r = LinhaSelecionada();
  const TItemVenda item = Venda.Itens[r];
  const Currency total = item.Total;
  const int casas = Casas();
  // A line typed below the product's price keeps that discount too.
  const Currency descontoDaLinha = Arredonda(item.Desconto + desconto, casas);

  TItemVenda linha = CopiaItem(item);
  linha.Texto = LinhaDescontoItem(sItem, item.Qtde, desconto, item.Preco, casas, Venda.CasasExibidas);
  linha.Tipo = tlDesconto;
  linha.Item = Zerar(sItem, 3);
  linha.Desconto = desconto;
  linha.Total = total - desconto;
  linha.Cancelado = 1;
  try {
    Caixa.Banco().StartTransaction();
    GravaDescontoItemTemp(Caixa.Banco(), IsInteger(sItem), descontoDaLinha);
    // The discount line of its own, so that a recovered sale shows and
    // totals it as this one does.
    GravaItemTemp(Caixa.Banco(), Caixa.Ajustes().Serie, Venda.Numero, linha, "D", casas);
    Caixa.Banco().Commit();
  } catch (...) {
    // StartTransaction itself may have failed, leaving nothing to roll back. The rethrow skips the
    // changes in memory below.
    if (Caixa.Banco().InTransaction()) Caixa.Banco().Rollback();
    throw;
  }
  Venda.Itens.Adiciona(linha);
  // Changed through the list because item is only a copy. The row r must still be the item after
  // the line was added.
  Venda.Itens.Altera(r, [descontoDaLinha](TItemVenda& l) { l.Desconto = descontoDaLinha; });
  ItemDigitado.Total = total - desconto;
  // Only the new discount is taken off, not the item's accumulated one, which would count the
  // earlier part again.
  Venda.rTotal_Venda = Arredonda(Venda.rTotal_Venda - desconto, casas);
  grid->SelecionaUltima();
  AtualizaTotais();
  AtualizarTotaisDesc_Acres(Venda, casas);
  AtualizarDescontoTotal(Caixa, Venda);
  Imprime_display(
      "DESCONTO DE " + formatfloat(FormatoValor(Venda.CasasExibidas), desconto, casas) + " EM " + Zerar(sItem, 4),
      clWhite);
  Imprime_display("INFORME O PRODUTO...", clWhite);
  FocoCodigo();
}

// ============================================================ password panel

void TfrmVenda::AbreSenha(const std::string& titulo) {
  lb_cancelar->setText(QString::fromStdString(titulo));
  ed_senha->clear();
  pn_senha_cancelar->show();
  pn_senha_cancelar->raise();
  ed_senha->setFocus();
}

void TfrmVenda::ed_senhaKeyPress(int key) {
  const std::string titulo = lb_cancelar->text().toStdString();
  if (key == Qt::Key_Escape) {
    FechaPainel(pn_senha_cancelar);
    // Only an item cancellation has its panel open behind this one; it is given up together with
    // the password.
    FechaPainel(pn_cancelar_item);
    Imprime_display("INFORME O PRODUTO...", clWhite);
    if (titulo == "Desc/Acresc Cupom") {
      // The sale goes on without the discount, on the payment panel.
      Venda.Pagamento.DescAcre = Currency();
      CalculoDescontoPainel();
      VoltaAoPainel();
    } else {
      FocoCodigo();
    }
    return;
  }
  if (Caixa.GerenteLiberou(ed_senha->text().toStdString(), "4")) {
    // Hidden before the action runs: CONFIRMAR does nothing while this panel is visible.
    FechaPainel(pn_senha_cancelar);
    if (titulo == "Cancelar Item") {
      CancelaItemMostrado();
    } else if (titulo == "Cancelar Cupom") {
      // Whether the sale is open is checked now, once the password is accepted. The empty number
      // leaves NumeroDaVenda to settle which finished sale is meant.
      if (Venda.Aberta)
        Cancela_cupom_aberto();
      else
        Cancela_cupom_fechado("");
    } else if (titulo == "Abrir Gaveta") {
      if (const TAjustesVenda& a = Caixa.Ajustes(); a.Parametros.GAVETA_TIPO == 1) AcionaGavetaNaoFiscal(Caixa, a);
      Pausa(1500);
      Imprime_display_anterior();
      FocoCodigo();
    } else if (titulo == "Desc/Acresc") {
      AbrePainelDesconto();
    } else if (titulo == "Desc/Acresc Cupom") {
      // The discount as it was typed, authorised once, and who did it.
      Venda.Pagamento.Autoriza(Caixa.Ajustes().Supervisor);
      CalculoDescontoPainel();
      grid->viewport()->update();
      VoltaAoPainel();
    }
    return;
  }
  // Refused: the password is asked again (a discount of the sale stays
  // waiting for it; Esc gives it up), and the refusal stays on the line.
  MostraRecusa("NÃO AUTORIZADO!");
  // The title stays as it was, so a password accepted on a later try still runs the action first
  // asked for.
  ed_senha->clear();
  ed_senha->setFocus();
}

// Both endings of a sale discount, authorised or given up, come back here so that the payment goes
// on.
void TfrmVenda::VoltaAoPainel() {
  SetMenuAtivo(pop_fechamento);
  cb_forma1->setFocus();
}
