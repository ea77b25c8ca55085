/*
 * Shows one product's stock in a small modal window. The figure is worked out when the window is
 * shown: FormShow takes the stock held in the product and corrects it with sums over the local
 * coupon items, then adds the unit. The window keeps its own TProduto, and each opening queries
 * the local database again.
 */
#include "backoffice/consulta_estoque.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"

TfrmConsulta_Estoque::TfrmConsulta_Estoque(const TProduto& produto, QWidget* dono)
    : QDialog(dono), FProduto(produto) {
  setObjectName("frmConsulta_Estoque");
  setWindowTitle("Estoque");
  lbEstoque = new QLabel(this);
  lbEstoque->setObjectName("lbEstoque");
  lbEstoque->setAlignment(Qt::AlignCenter);
  QFont fonte = lbEstoque->font();
  fonte.setPointSize(28);
  fonte.setBold(true);
  lbEstoque->setFont(fonte);
  lbStatus = new QLabel(this);
  lbStatus->setObjectName("lbStatus");
  auto* fechar = new QPushButton("Fechar", this);
  fechar->setObjectName("btFechar");
  connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbEstoque, 1);
  layout->addWidget(lbStatus);
  layout->addWidget(fechar, 0, Qt::AlignRight);
  resize(420, 200);
}

void TfrmConsulta_Estoque::Executar(const TProduto& produto, QWidget* dono) {
  TfrmConsulta_Estoque form(produto, dono);
  ShowModal(form);
}

void TfrmConsulta_Estoque::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres the popup on the window that holds the parent, not on the parent widget itself;
  // without a parent the position is left to the system.
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
  Application::Protect([this] { FormShow(); });
}

void TfrmConsulta_Estoque::FormShow() {
  // One pass over the product's items gives both sums: the CASE expressions send each quantity to
  // the cancelled or to the sold total by the item's CANCELADO mark.
  TQuery q(&frmmodulo->Conexao_pdv,
           "select sum(case when i.CANCELADO = 1 then i.QTDE else 0 end) as total_cancelado,"
           " sum(case when i.CANCELADO = 0 then i.QTDE else 0 end) as total_vendido"
           " from CUPOM_ITEM i inner join CUPOM c on i.COD_CUPOM = c.CODIGO where c.EX = 0 and i.COD_PRODUTO = :produto");
  q.ParamByName("produto").SetInteger(FProduto.CodigoNumero());
  q.Open();
  const double estoque =
      FProduto.Estoque - q.FieldByName("total_vendido").AsFloat() + q.FieldByName("total_cancelado").AsFloat();
  lbEstoque->setText(QString::fromStdString(FormatFloat("###,###,##0.00", estoque) + " " + FProduto.Unidade));
  // With no load recorded the status line stays blank.
  const std::string carga = UltimaCarga(frmmodulo->Conexao_pdv);
  lbStatus->setText(carga.empty() ? "" : QString::fromStdString("Atualizado em: " + carga));
}
