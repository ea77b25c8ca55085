/*
 * Lists the sales marked OFFLINE 2 for a period and lets the operator cancel one or print its
 * receipt again. Showing the window sets today's filter and runs the search, which fills the grid
 * and FLinhas in step, so a grid row number is also an index into FLinhas. The commands take the
 * current row from there, leave the work to CancelaComprovante or ReimprimeComprovante, and pass
 * the outcome to the free functions that tell the operator.
 */
#include "sale/notascomprovantes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/Aplicacao.h"
#include "app/DatasQt.h"
#include "app/Dialogos.h"
#include "app/UDialog.h"
#include "app/senha_supervisor.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "sale/BloqueioEntrada.h"
#include "sale/TelaLista.h"
#include "sale/VendaGravada.h"

TfrmNotasComprovantes::TfrmNotasComprovantes(const TCaixaDaVenda& caixa, QWidget* parent)
    : TTelaListaPeriodo(parent, "Comprovantes de Vendas", {"Todas", "Canceladas"},
                        {"Data", "Cod Venda", "Nome do Cliente", "Total Venda"}, 2),
      FCaixa(caixa) {
  setObjectName("frmNotasComprovantes");
  setWindowTitle("Notas Fiscais de Comprovante");
  FechaMoldura();
  connect(btnCancelar, &QPushButton::clicked, this,
          Application::Protegido(this, &TfrmNotasComprovantes::btnCancelarClick));
  connect(btnImprimir, &QPushButton::clicked, this,
          Application::Protegido(this, &TfrmNotasComprovantes::btnImprimirClick));
}

void TfrmNotasComprovantes::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Application::Protect([this] { FormShow(); });
}

void TfrmNotasComprovantes::FormShow() {
  FiltroDeHoje();
  pnMen->clear();
  btnOKClick();
}

QColor TfrmNotasComprovantes::CorDaLinha(const TLinha& l) {
  // Null is tested first, since the integer field alone cannot tell a missing value from a real 0,
  // which would colour the row as active.
  if (l.CanceladoNulo) return QColor();
  if (l.CANCELADO == 1) return COR_CANCELADA;
  if (l.CANCELADO == 0) return COR_AUTORIZADA;
  return QColor();
}

void TfrmNotasComprovantes::btnOKClick() {
  // Every receipt sale of the period, also one without a customer (most of
  // them) or whose customer is no longer in the customers table.
  TQuery QComprovante(&FCaixa.Banco(),
                      "select v.codigo, v.data, v.numero, c.nome, v.valor_total, v.cancelado, v.chave_nfce,\n"
                      "v.cod_cliente from cupom v left join cliente c on (c.codigo = v.cod_cliente)\n"
                      "where v.data between :dataini and :datafim and v.offline = 2\n" +
                          std::string(Combo->currentIndex() == 1 ? "and v.cancelado = :cancelado\n" : "") +
                          "order by 3 desc");
  QComprovante.ParamByName("dataini").SetDateTime(DataDe(dataini->date()));
  QComprovante.ParamByName("datafim").SetDateTime(DataDe(datafin->date()));
  // The parameter exists in the SQL just for the Canceladas choice, so it is bound under the same
  // condition that adds the clause.
  if (Combo->currentIndex() == 1) QComprovante.ParamByName("cancelado").SetInteger(1);
  QComprovante.Open();
  // FLinhas and the grid rows are refilled in the same loop and order; sorting or skipping in one
  // alone would make the commands act on another sale.
  FLinhas.clear();
  std::vector<TLinhaTelaLista> grade;
  for (; !QComprovante.Eof(); QComprovante.Next()) {
    auto campo = [&](const char* nome) { return QComprovante.FieldByName(nome); };
    TLinha l{campo("codigo").AsString(),      campo("data").AsDateTime(),      campo("numero").AsString(),
             campo("nome").AsString(),        campo("valor_total").AsCurrency(), campo("cancelado").IsNull(),
             static_cast<int>(campo("cancelado").AsInteger()), campo("chave_nfce").AsString(),
             campo("cod_cliente").AsString()};
    grade.push_back({{FormatDateTime("dd/mm/yyyy", l.DATA), l.NUMERO, l.NOME, FormatFloat("#,##0.00", l.VALOR_TOTAL)},
                     CorDaLinha(l)});
    FLinhas.push_back(l);
  }
  PreencheGradeTelaLista(DBGrid1, grade, {3});
}

// Gives null when no row is current. The pointer goes into FLinhas and is good until the next
// btnOKClick clears it.
const TfrmNotasComprovantes::TLinha* TfrmNotasComprovantes::LinhaAtual() const {
  const int r = LinhaTelaLista(DBGrid1, FLinhas.size());
  return r < 0 ? nullptr : &FLinhas[r];
}

void AvisaAbastecimentosPresos(const std::string& aviso) {
  if (!aviso.empty()) KDialog(aviso, "Posto", tdtErro, false, 0);
}

bool MostraComprovanteCancelado(const TComprovanteCancelado& cancelamento) {
  // When nothing was cancelled, Aviso carries the reason and AvisoPosto is not shown.
  if (!cancelamento.Cancelado) {
    KDialog(cancelamento.Aviso, "Comprovantes", tdtInfo, false, 0);
    return false;
  }
  AvisaAbastecimentosPresos(cancelamento.AvisoPosto);
  ShowMessage(cancelamento.Aviso);
  return true;
}

void AvisaXmlNaoEncontrado(const std::string& arquivo) {
  KDialog("Arquivo XML não encontrado\r" + arquivo, "Gerenciador de Arquivos", tdtInfo, false, 0);
}

bool MostraReimpressao(const TReimpressao& reimpressao) {
  if (!reimpressao.XmlNaoEncontrado.empty()) {
    // Input is released before the box opens, as the operator could not close it with the keyboard
    // and mouse blocked.
    BlockInput(false);
    AvisaXmlNaoEncontrado(reimpressao.XmlNaoEncontrado);
  }
  // Follows the printing alone: a missing XML is reported above but does not by itself make the
  // result false.
  return reimpressao.Impressa;
}

void TfrmNotasComprovantes::btnCancelarClick() {
  const TLinha* atual = LinhaAtual();
  if (!atual) return;
  // Copied because a new search clears FLinhas and would leave the pointer dangling.
  const TLinha l = *atual;
  const std::optional<int> supervisor = TfrmSenha_Supervisor::Autoriza(this);
  // Without an authorised supervisor nothing is changed; otherwise the supervisor's number goes
  // along with the cancellation.
  if (!supervisor) return;
  const int linha = DBGrid1->currentRow();
  // Whether the sale was already cancelled is passed on, not decided here. The list goes back to
  // the row just when a cancellation took place.
  if (MostraComprovanteCancelado(CancelaComprovante(
          FCaixa, {l.CODIGO, l.NUMERO, l.CHAVE_NFCE, l.COD_CLIENTE, !l.CanceladoNulo && l.CANCELADO == 1}, *supervisor)))
    VoltaParaLinha(linha);
}

void TfrmNotasComprovantes::btnImprimirClick() {
  const TLinha* atual = LinhaAtual();
  if (!atual) return;
  const TLinha l = *atual;
  // A receipt of a cancelled sale would look like a sale that stands.
  if (!l.CanceladoNulo && l.CANCELADO == 1) {
    KDialog("A venda " + l.NUMERO + " está cancelada: o comprovante não é reimpresso.", "Comprovantes", tdtInfo,
            false, 0);
    return;
  }
  // The row is noted before the reprint so that the list can return to it afterwards.
  const int linha = DBGrid1->currentRow();
  MostraReimpressao(ReimprimeComprovante(FCaixa, l.CHAVE_NFCE, l.DATA, l.NUMERO));
  VoltaParaLinha(linha);
}
