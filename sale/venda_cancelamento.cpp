// Item cancellation (F5), item discount (Ctrl+F5) and the supervisor
// password panel.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/GradeVenda.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"

void LogGancho(const std::string& nome);

namespace {

std::string Primeiros(const std::string& texto, size_t n) { return Utf32ToUtf8(Utf8ToUtf32(texto).substr(0, n)); }

// A recovery row of a cancellation ("C") or of an item discount ("D"):
// cancelado 1 and 2.
void GravaLinhaTemp(const TGradeVenda& grid, int linha, const std::string& sufixo, int cancelado,
                    const std::string& totalizador) {
  const int item = IsInteger(grid.Texto(colItem, linha));
  TQuery q(&frmmodulo->Conexao_pdv,
           "insert into cupom_item_temp (codigo, cod_cupom, item, cod_produto, unidade, qtde, valor_unitario, "
           "valor_custo, valor_subtotal, valor_desconto, valor_acrescimo, valor_total, cst, aliquota, cancelado, "
           "tamanho, cor, GRADE, GRADE_CODBARRAS, cod_totalizador) values (:codigo, :cod_cupom, :item, :cod_produto, "
           ":unidade, :qtde, :valor_unitario, :valor_custo, :valor_subtotal, :valor_desconto, 0, :valor_total, :cst, "
           ":aliquota, :cancelado, :tamanho, :cor, 0, '', :cod_totalizador)");
  q.ParamByName("codigo").SetString(codifica_item(item) + sufixo);
  q.ParamByName("cod_cupom").SetString(sNumero_Cupom);
  q.ParamByName("item").SetInteger(item);
  q.ParamByName("cod_produto").SetInteger(grid.Inteiro(colCodigo, linha));
  q.ParamByName("unidade").SetString(grid.Texto(colUnidade, linha));
  q.ParamByName("qtde").SetFloat(grid.Numero(colQtde, linha));
  q.ParamByName("valor_unitario").SetFloat(grid.Numero(colPreco, linha));
  q.ParamByName("valor_custo").SetFloat(grid.Numero(colPrecoCusto, linha));
  q.ParamByName("valor_subtotal").SetFloat(Arredonda(grid.Numero(colPreco, linha) * grid.Numero(colQtde, linha)));
  q.ParamByName("valor_desconto").SetFloat(cancelado == 2 ? grid.Numero(colDesconto, linha) : 0);
  q.ParamByName("valor_total").SetFloat(grid.Numero(colTotal, linha));
  q.ParamByName("cst").SetString(grid.Texto(colCST, linha));
  q.ParamByName("aliquota").SetFloat(grid.Numero(colAliquota, linha));
  q.ParamByName("cancelado").SetInteger(cancelado);
  q.ParamByName("tamanho").SetString(grid.Texto(colTamanho, linha));
  q.ParamByName("cor").SetString(grid.Texto(colCor, linha));
  q.ParamByName("cod_totalizador").SetString(totalizador);
  q.ExecSQL();
}

// Copies the data columns of one row into another.
void CopiaItem(TGradeVenda& grid, int de, int para) {
  for (int c : {colCodigo, colProduto, colQtde, colPreco, colPrecoCusto, colTotal, colAliquota, colCST, colUnidade,
                colTamanho, colCor})
    grid.item(para, c)->setData(Qt::DisplayRole, grid.item(de, c)->data(Qt::DisplayRole));
}

}  // namespace

std::string LinhaCancelamento(const std::string& item, double qtde, double unitario, double total) {
  return "<FONT color=\"#FF0000\">Cancelamento do Item " + Zerar(item, 4) + "  " +
         PadLeft(formatfloat("###,###,##0.000", -qtde), 10) + PadLeft(formatfloat(fCasasDecimais, unitario), 9) +
         PadLeft(formatfloat(fCasasDecimais, -total), 9) + "</FONT>";
}

std::string LinhaDescontoItem(const std::string& item, double qtde, double desconto, double unitario) {
  return "<FONT color=\"#FF0000\">Desconto do Item " + Zerar(item, 4) + "  " +
         PadLeft(formatfloat("###,###,##0.000", qtde), 10) + PadLeft(formatfloat(fCasasDecimais, -desconto), 9) +
         PadLeft(formatfloat(fCasasDecimais, unitario - desconto), 9) + "</FONT>";
}

// ============================================================ finding an item

int TfrmVenda::LinhaSelecionada() const { return grid->LinhaSelecionada(); }

bool TfrmVenda::EncontraItem(const std::string& numero, bool& segundaLinha) {
  const std::string procura = UpperCase(Zerar(numero, 3));
  segundaLinha = false;
  const int n = grid->rowCount();
  int primeira = -1;
  for (int r = 0; r < n && primeira < 0; ++r)
    if (UpperCase(grid->Texto(colItem, r)) == procura) primeira = r;
  if (primeira < 0) return false;
  grid->SelecionaLinha(primeira);
  for (int i = 1; i < n; ++i) {
    const int r = (primeira + i) % n;
    if (UpperCase(grid->Texto(colItem, r)) == procura) {
      segundaLinha = true;
      break;
    }
  }
  return true;
}

void TfrmVenda::FechaPainel(QFrame* painel) {
  bSair_campo = true;
  painel->hide();
}

// ============================================================ cancel-item panel

void TfrmVenda::CancelarItem1Click() {
  if (!bVenda) return;
  if (iTotal_Itens <= 0) {
    Imprime_display("NÃO EXISTEM ITENS LANÇADOS!", clRed);
    return;
  }
  Imprime_display("CANCELAR ITEM...", clWhite);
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
  if (!EncontraItem(numero, segunda)) {
    Imprime_display("ITEM NÃO ENCONTRADO!", clRed);
    Pausa(1000);
    Imprime_display("CANCELAR ITEM...", clWhite);
  } else if (segunda) {
    Imprime_display("ITEM JÁ CANCELADO!", clRed);
    Pausa(1000);
    Imprime_display("CANCELAR ITEM...", clWhite);
    grid->SelecionaUltima();
  } else {
    const int r = LinhaSelecionada();
    Imprime_display("Cancelar: " + Zerar(numero, 3) + " " + Primeiros(grid->Texto(colProduto, r), 15) + " " +
                        formatfloat("###,###,##0.000", grid->Numero(colQtde, r)) + " x " + "R$ " +
                        formatfloat(fCasasDecimais, grid->Numero(colPreco, r)) + " = " + "R$ " +
                        formatfloat(fCasasDecimais, grid->Numero(colTotal, r)),
                    clWhite);
    FItemCancelar = numero;
    bSair_campo = true;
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
  if (bSenha_Cancel_Item)
    AbreSenha("Cancelar Item");
  else
    CancelaItemMostrado();
}

bool TfrmVenda::SelecionaItemMostrado(const std::string& numero, QFrame* painel, const std::string& recusa) {
  bool segunda = false;
  if (!numero.empty() && EncontraItem(numero, segunda) && !segunda) return true;
  FechaPainel(painel);
  grid->SelecionaUltima();
  Imprime_display(recusa, clRed);
  Pausa(1000);
  Imprime_display("INFORME O PRODUTO...", clWhite);
  FocoCodigo();
  return false;
}

void TfrmVenda::CancelaItemMostrado() {
  // The item the panel showed, wherever the grid's selection went meanwhile.
  if (SelecionaItemMostrado(FItemCancelar, pn_cancelar_item, "ITEM JÁ CANCELADO!")) Cancela_Item(FItemCancelar);
}

void TfrmVenda::Cancela_Item(const std::string& sItem) {
  std::string resposta;
  try {
    resposta = Imp_Cancela_Item(sPortaNaoFiscal, Zerar(sItem, 3));
  } catch (const std::exception& e) {
    resposta = e.what();
  }
  if (resposta != "OK") {
    Imprime_display(resposta, clRed);
    Pausa(1000);
    Imprime_display("INFORME O PRODUTO...", clWhite);
    FocoCodigo();
    return;
  }
  FechaPainel(pn_cancelar_item);
  const int r = LinhaSelecionada();
  const double total = grid->Numero(colTotal, r);

  // The cancellation line, written to the recovery table before the screen
  // changes.
  const int c = grid->AdicionaLinha();
  CopiaItem(*grid, r, c);
  grid->Define(colTexto, c, LinhaCancelamento(sItem, grid->Numero(colQtde, r), grid->Numero(colPreco, r), total));
  grid->Define(colTipo, c, tlCancelado);
  grid->Define(colItem, c, Zerar(sItem, 3));
  grid->Define(colCancelado, c, 1);
  try {
    GravaLinhaTemp(*grid, c, "C", 1, CodTotalizador(grid->Texto(colCST, r), grid->Numero(colAliquota, r)));
  } catch (...) {
    grid->removeRow(c);
    throw;
  }
  grid->Define(colCancelado, r, 1);
  grid->Define(colTipo, r, tlCancelado);
  iProd_codigo = grid->Inteiro(colCodigo, r);
  sProd_nome = grid->Texto(colProduto, r);
  rProd_qtde = grid->Numero(colQtde, r);
  rProd_preco = grid->Numero(colPreco, r);
  rProd_total = total;
  iTotal_Itens -= 1;
  rTotal_Venda = Arredonda(rTotal_Venda - total);
  AtualizarTotaisDesc_Acres();
  grid->SelecionaUltima();
  AtualizaTotais();
  // The promotions follow the items that are left.
  AtualizarDescontoTotal();
  Imprime_display("ITEM " + Zerar(sItem, 4) + " CANCELADO!", clWhite);
  Pausa(1000);
  Imprime_display("INFORME O PRODUTO...", clWhite);
  FocoCodigo();
}

// ============================================================ item discount panel

void TfrmVenda::DescAcresItemClick() {
  if (!bVenda) return;
  if (iTotal_Itens <= 0) {
    Imprime_display("NÃO EXISTEM ITENS LANÇADOS!", clRed);
    return;
  }
  if (bSenha_Desc_acres && rTotal_Desconto_Promo <= 0)
    AbreSenha("Desc/Acresc");
  else
    AbrePainelDesconto();
}

void TfrmVenda::AbrePainelDesconto() {
  Imprime_display("DESCONTO EM ITEM...", clWhite);
  nItemAux.clear();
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
    if (!EncontraItem(numero, segunda)) {
      Imprime_display("ITEM NÃO ENCONTRADO!", clRed);
      Pausa(1000);
      Imprime_display("DESCONTO EM ITEM...", clWhite);
    } else if (segunda) {
      Imprime_display("ITEM JÁ COM DESCONTO!", clRed);
      Pausa(1000);
      Imprime_display("DESCONTO EM ITEM...", clWhite);
      grid->SelecionaUltima();
    } else {
      Imprime_display("Desconto: " + Zerar(numero, 3) + " " + Primeiros(grid->Texto(colProduto, LinhaSelecionada()), 15) +
                          " ",
                      clWhite);
      nItemAux = numero;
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
  const double valor = ed_desc_acres_item->Value();
  if (valor == 0) {
    lb_desc_acres_item->setText(rotulo == "Valor R$" ? "Valor %" : "Valor R$");
    ed_desc_acres_item->selectAll();
    return;
  }
  const int r = LinhaSelecionada();
  const double total = grid->Numero(colTotal, r);
  const bool percentual = rotulo == "Valor %";
  const double desconto = Arredonda(percentual ? valor * total / 100 : valor);
  // No line ever goes negative: the discount stays below the item's total.
  if (desconto < 0 || Arredonda(desconto) >= Arredonda(total)) {
    Imprime_display("DESCONTO INVÁLIDO PARA O TOTAL DO ITEM!", clRed);
    Pausa(1500);
    Imprime_display("DESCONTO EM ITEM...", clWhite);
    ed_desc_acres_item->setFocus();
    ed_desc_acres_item->selectAll();
    return;
  }
  FDescontoValor = desconto;
  Imprime_display("Desconto: " + Zerar(nItemAux, 3) + " " + Primeiros(grid->Texto(colProduto, r), 15) + " DE " + "R$ " +
                      formatfloat(fCasasDecimais, desconto),
                  clWhite);
  bSair_campo = true;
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
  if (SelecionaItemMostrado(nItemAux, pn_desc_acres_item, "ITEM JÁ COM DESCONTO!")) Desconto_Item(nItemAux, FDescontoValor);
}

void TfrmVenda::Desconto_Item(const std::string& sItem, double desconto) {
  FechaPainel(pn_desc_acres_item);
  const int r = LinhaSelecionada();
  const double total = grid->Numero(colTotal, r);
  const double unitario = grid->Numero(colPreco, r);
  // A line typed below the product's price keeps that discount too.
  const double descontoDaLinha = Arredonda(grid->Numero(colDesconto, r) + desconto);

  const int d = grid->AdicionaLinha();
  CopiaItem(*grid, r, d);
  grid->Define(colTexto, d, LinhaDescontoItem(sItem, grid->Numero(colQtde, r), desconto, unitario));
  grid->Define(colTipo, d, tlDesconto);
  grid->Define(colItem, d, Zerar(sItem, 3));
  grid->Define(colDesconto, d, desconto);
  grid->Define(colTotal, d, total - desconto);
  grid->Define(colCancelado, d, 1);
  try {
    frmmodulo->Conexao_pdv.StartTransaction();
    TQuery& q = frmmodulo->qr_Cupom_Item_Temp_Desconto;
    q.ParamByName("desconto").SetFloat(descontoDaLinha);
    q.ParamByName("item_p").SetInteger(IsInteger(sItem));
    q.ExecSQL();
    // The discount line of its own, so that a recovered sale shows and
    // totals it as this one does.
    GravaLinhaTemp(*grid, d, "D", 2, CodTotalizador(grid->Texto(colCST, r), grid->Numero(colAliquota, r)));
    frmmodulo->Conexao_pdv.Commit();
  } catch (...) {
    if (frmmodulo->Conexao_pdv.InTransaction()) frmmodulo->Conexao_pdv.Rollback();
    grid->removeRow(d);
    throw;
  }
  grid->Define(colDesconto, r, descontoDaLinha);
  rProd_total = total - desconto;
  rTotal_Venda = Arredonda(rTotal_Venda - desconto);
  grid->SelecionaUltima();
  AtualizaTotais();
  AtualizarTotaisDesc_Acres();
  AtualizarDescontoTotal();
  Imprime_display("DESCONTO DE " + formatfloat(fCasasDecimais, desconto) + " EM " + Zerar(sItem, 4), clWhite);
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
    FechaPainel(pn_cancelar_item);
    Imprime_display("INFORME O PRODUTO...", clWhite);
    if (titulo == "Desc/Acresc Cupom") {
      ED_DESC_ACRE->SetValue(0);
      RecalculaPainel();
      cb_forma1->setFocus();
    } else {
      FocoCodigo();
    }
    return;
  }
  if (frmmodulo->GerenteLiberou(ed_senha->text().toStdString(), "4")) {
    FechaPainel(pn_senha_cancelar);
    if (titulo == "Cancelar Item") {
      CancelaItemMostrado();
    } else if (titulo == "Cancelar Cupom") {
      if (bVenda)
        Cancela_cupom_aberto();
      else
        Cancela_cupom_fechado("");
    } else if (titulo == "Abrir Gaveta") {
      if (frmmodulo->RetornaIntegerTabela("GAVETA_TIPO", "PARAMETROS", iNumCaixa, "COD_CAIXA") == 1)
        AcionaGavetaNaoFiscal(sPortaGaveta);
      Pausa(1500);
      Imprime_display_anterior();
      FocoCodigo();
    } else if (titulo == "Desc/Acresc") {
      AbrePainelDesconto();
    } else if (titulo == "Desc/Acresc Cupom") {
      grid->viewport()->update();
      cb_forma1->setFocus();
    }
    return;
  }
  if (titulo == "Desc/Acresc Cupom") {
    ED_DESC_ACRE->SetValue(0);
    RecalculaPainel();
  }
  Imprime_display("NÃO AUTORIZADO!", clRed);
  Pausa(1500);
  Imprime_display_anterior();
  ed_senha->clear();
  ed_senha->setFocus();
}
