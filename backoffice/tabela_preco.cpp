/*
 * Lets the cashier pick one of ten prices for a product. The constructor loads the prices into
 * FPrecos before it builds the buttons and fields that show them. A click or a function key goes
 * through Escolhe, which copies the price to preco_tabela and closes the window; Executar hands
 * that optional back to the caller. An empty optional therefore means that nothing was chosen,
 * which is different from a price of zero.
 */
#include "backoffice/tabela_preco.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Dialogos.h"
#include "app/modulo.h"

Tfrmtabela_preco::Tfrmtabela_preco(int codProduto, QWidget* dono) : QDialog(dono) {
  setObjectName("frmtabela_preco");
  setWindowTitle("Tabela de Preços");
  auto* sair = new QToolButton(this);
  sair->setObjectName("btSair");
  sair->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  sair->setIconSize(QSize(32, 32));
  connect(sair, &QToolButton::clicked, this, &QDialog::reject);
  auto* titulo = new QLabel("TABELA DE PREÇOS", this);
  titulo->setStyleSheet("font-size: 18pt; font-weight: bold;");
  lbProduto = new QLabel(this);
  lbProduto->setObjectName("lbProduto");
  lbProduto->setStyleSheet("font-size: 14pt;");

  TQuery q(&frmmodulo->Conexao_pdv,
           "select t.COD_PRODUTO, coalesce(t.VAR_PRECO1, 0) as P1, coalesce(t.VAR_PRECO2, 0) as P2,"
           " coalesce(t.VAR_PRECO3, 0) as P3, coalesce(t.VAR_PRECO4, 0) as P4, coalesce(t.VAR_PRECO5, 0) as P5,"
           " coalesce(t.ATAC_PRECO1, 0) as P6, coalesce(t.ATAC_PRECO2, 0) as P7, coalesce(t.ATAC_PRECO3, 0) as P8,"
           " coalesce(t.ATAC_PRECO4, 0) as P9, coalesce(t.ATAC_PRECO5, 0) as P10, e.NOME"
           " from TABELA_PRECO t inner join ESTOQUE e on t.COD_PRODUTO = e.CODIGO where t.COD_PRODUTO = :COD_PRO");
  q.ParamByName("COD_PRO").SetInteger(codProduto);
  q.Open();
  const bool temTabela = !q.IsEmpty();
  if (temTabela) {
    // The aliases put both price groups in one sequence: FPrecos[0] to [4] hold VAR_PRECO1 to 5
    // and [5] to [9] hold ATAC_PRECO1 to 5, so F6 gives the first ATAC price.
    for (int i = 0; i < 10; ++i) FPrecos[i] = q.FieldByName("P" + IntToStr(i + 1)).AsCurrency();
  } else {
    // The cast compares numbers, so a CODIGO kept as "000010" matches product 10.
    q.SetSQL("select PRECO_VENDA from ESTOQUE where CAST(CODIGO AS INTEGER) = :codigo");
    q.ParamByName("codigo").SetInteger(codProduto);
    q.Open();
    FPrecos.fill(q.IsEmpty() ? Currency() : q.Fields(0).AsCurrency());
  }

  auto* grade = new QGridLayout;
  for (int i = 0; i < 10; ++i) {
    btPrecos[i] = new QPushButton(QString("F%1").arg(i + 1), this);
    btPrecos[i]->setObjectName(QString("btF%1").arg(i + 1));
    btPrecos[i]->setMinimumSize(64, 40);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter would then
    // choose a price.
    btPrecos[i]->setAutoDefault(false);
    connect(btPrecos[i], &QPushButton::clicked, this, [this, i] { Escolhe(i + 1); });
    edPrecos[i] = new QLineEdit(this);
    edPrecos[i]->setObjectName(QString("edP%1").arg(i + 1));
    edPrecos[i]->setReadOnly(true);
    edPrecos[i]->setFocusPolicy(Qt::NoFocus);
    edPrecos[i]->setAlignment(Qt::AlignRight);
    // Without a table row the fields show "---", yet the keys still work and give the price loaded
    // above.
    edPrecos[i]->setText(
        temTabela ? QString::fromStdString(FormatFloat("R$ ###,###,##0.000", FPrecos[i].ToDouble())) : "---");
    // Five rows, two button-and-field pairs across: F7 (i = 6) lands on row 1, columns 2 and 3.
    grade->addWidget(btPrecos[i], i % 5, (i / 5) * 2);
    grade->addWidget(edPrecos[i], i % 5, (i / 5) * 2 + 1);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sair);
  layout->addWidget(titulo);
  layout->addWidget(lbProduto);
  layout->addLayout(grade);
  layout->addStretch();
  setWindowState(Qt::WindowFullScreen);
  resize(800, 500);
}

std::optional<Currency> Tfrmtabela_preco::Executar(int codProduto, const std::string& nome, QWidget* dono) {
  Tfrmtabela_preco form(codProduto, dono);
  form.lbProduto->setText(QString::fromStdString(nome));
  ShowModal(form);
  return form.preco_tabela;
}

void Tfrmtabela_preco::Escolhe(int preco) {
  // preco counts from 1, so F3 reads FPrecos[2]; callers must keep it within 1 to 10.
  preco_tabela = FPrecos[preco - 1];
  accept();
}

void Tfrmtabela_preco::keyPressEvent(QKeyEvent* evento) {
  const int k = evento->key();
  // Qt numbers the function keys consecutively, so F3 gives 2 + 1 = 3.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F10) {
    Escolhe(k - Qt::Key_F1 + 1);
    return;
  }
  // Esc must be caught before QDialog sees it: QDialog would reject the window and leave
  // preco_tabela empty, which the caller reads as the exit picture, not as zero.
  if (k == Qt::Key_Escape) {
    preco_tabela = Currency();
    accept();
    return;
  }
  QDialog::keyPressEvent(evento);
}
