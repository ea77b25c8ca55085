/*
 * Full-screen price lookup: Enter in the search field runs Consulta, which leaves the product
 * found in FProduto and shows its name, photo and price, or blanks them and gives a notice.
 * FProduto is the state the keys share: F2 opens the stock window only while it holds a product.
 * The search field's keys pass first through eventFilter, which handles Enter and sends F2 and F8
 * on to keyPressEvent.
 */
#include "backoffice/preco_consulta.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "backoffice/consulta_estoque.h"
#include "backoffice/produto_consulta.h"
#include "backoffice/tabela_preco.h"
#include "fiscal/base/VexoUtil.h"

TfrmPreco_consulta::TfrmPreco_consulta(QWidget* dono) : QDialog(dono) {
  setObjectName("frmPreco_consulta");
  setWindowTitle("Consulta de Preços");
  auto* titulo = new QLabel("CONSULTA DE PREÇOS", this);
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 18pt; font-weight: bold; padding: 8px;");
  ed_pesquisa = new QLineEdit(this);
  ed_pesquisa->setObjectName("ed_pesquisa");
  ed_pesquisa->installEventFilter(this);
  QFont fonte = ed_pesquisa->font();
  fonte.setPointSize(16);
  ed_pesquisa->setFont(fonte);
  lbProduto = new QLabel(this);
  lbProduto->setObjectName("lbProduto");
  lbProduto->setStyleSheet("font-size: 20pt; font-weight: bold;");
  imgFoto = new QLabel(this);
  imgFoto->setObjectName("imgFoto");
  imgFoto->setFixedSize(240, 240);
  // A photo of any size is stretched to the fixed square, its proportions not kept.
  imgFoto->setScaledContents(true);
  imgFoto->hide();
  lbPreco = new QLabel("---", this);
  lbPreco->setObjectName("lbPreco");
  lbPreco->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbPreco->setStyleSheet("font-size: 40pt; font-weight: bold; color: #1f3b5a;");
  lbPromocao = new QLabel("ATENÇÃO! PRODUTO EM PROMOÇÃO", this);
  lbPromocao->setObjectName("lbPromocao");
  lbPromocao->setAlignment(Qt::AlignCenter);
  lbPromocao->setStyleSheet("background: #c00000; color: white; font-size: 16pt; font-weight: bold; padding: 6px;");
  lbPromocao->hide();
  lbMensagem = new QLabel("Informe o Código Barras ou Nome do Produto...", this);
  lbMensagem->setObjectName("lbMensagem");
  auto* teclas = new QLabel("F8 - Menu Fiscal     F2 - Estoque     ESC - Retornar", this);

  auto* corpo = new QHBoxLayout;
  corpo->addWidget(imgFoto);
  auto* dados = new QVBoxLayout;
  dados->addWidget(lbProduto);
  dados->addStretch();
  dados->addWidget(lbPreco);
  corpo->addLayout(dados, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addWidget(ed_pesquisa);
  layout->addWidget(lbPromocao);
  layout->addLayout(corpo, 1);
  layout->addWidget(lbMensagem);
  layout->addWidget(teclas);
  setWindowState(Qt::WindowFullScreen);
  resize(1024, 700);
}

void TfrmPreco_consulta::Executar(QWidget* dono) {
  TfrmPreco_consulta form(dono);
  ShowModal(form);
}

void TfrmPreco_consulta::keyPressEvent(QKeyEvent* evento) {
  switch (evento->key()) {
    case Qt::Key_F2:
      if (FProduto) TfrmConsulta_Estoque::Executar(*FProduto, this);
      return;
    case Qt::Key_F8: MostraMenuFiscal(this); return;
  }
  // Keys not taken above go to QDialog, whose handling of Escape closes the window.
  QDialog::keyPressEvent(evento);
}

bool TfrmPreco_consulta::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == ed_pesquisa && evento->type() == QEvent::KeyPress) {
    auto* tecla = static_cast<QKeyEvent*>(evento);
    if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) && !ed_pesquisa->text().isEmpty()) {
      Application::Protect([this] { Consulta(ed_pesquisa->text().toStdString()); });
      return true;
    }
    if (tecla->key() == Qt::Key_F2 || tecla->key() == Qt::Key_F8) {
      // Called directly and then consumed, so the key acts once and does not also travel from the
      // field up to the dialog.
      keyPressEvent(tecla);
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

// Found is what the sale would take: a product out of its flash promotion
// or without fiscal data is not one; the price is the one the sale would
// charge (the price table's, when the product uses one; the promotion's,
// when one holds).
void TfrmPreco_consulta::Consulta(const std::string& texto) {
  // The callback opens the product search with the text and hands back the code chosen, 0 when
  // none. The assignment replaces the product of the lookup before, so after a failed one F2 has
  // nothing to open.
  FProduto = LocalizaProduto(
                 frmmodulo->Conexao_pdv, texto, frmmodulo->Ajustes.DigitosBalanca,
                 [this](const std::string& t) { return TfrmProduto_consulta::Executar(t, this); }, true)
                 .Produto;
  // With the reset done before the test below, a product refused takes the same path as one not
  // found.
  if (FProduto && (FProduto->PromocaoRelampagoVencida(Now()) || FProduto->SemDadosFiscais())) FProduto.reset();
  if (FProduto) {
    const TProduto& p = *FProduto;
    Currency preco = p.Preco;
    // The order decides the price: with 10.00 on the product, 9.00 picked in the table and 8.00 in
    // promotion, 10.00 gives way to 9.00 and then to 8.00. A table window that returns nothing
    // leaves the 10.00.
    if (p.UsaTabelaPreco) preco = Tfrmtabela_preco::Executar(p.CodigoNumero(), p.Nome, this).value_or(preco);
    if (p.EmPromocao(frmmodulo->Ajustes.Data)) preco = p.PrecoPromocao;
    lbProduto->setText(QString::fromStdString(p.Nome));
    QPixmap imagem;
    // Bytes that do not decode as an image count as no photo, and the label is hidden so that the
    // previous product's picture does not stay.
    if (!p.Foto.empty() &&
        imagem.loadFromData(reinterpret_cast<const uchar*>(p.Foto.data()), static_cast<uint>(p.Foto.size()))) {
      imgFoto->setPixmap(imagem);
      imgFoto->show();
    } else {
      imgFoto->hide();
    }
    lbPreco->setText(QString::fromStdString(FormatFloat("###,###,##0.00", preco.ToDouble())));
    // The same test and date as for the price, so that banner and price agree.
    lbPromocao->setVisible(p.EmPromocao(frmmodulo->Ajustes.Data));
  } else {
    imgFoto->clear();
    imgFoto->hide();
    lbPreco->setText("---");
    lbPromocao->hide();
    lbProduto->clear();
    AvisoTemporario(lbMensagem, "Nenhum produto encontrado!", Qt::red, 1500, [this] {
      lbMensagem->clear();
      lbMensagem->setStyleSheet("color: white;");
      ed_pesquisa->clear();
    });
  }
  // The text stays selected, so the next code typed replaces it.
  ed_pesquisa->selectAll();
}
