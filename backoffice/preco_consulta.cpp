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
#include "backoffice/GanchosCaixa.h"
#include "backoffice/UCaixa.h"
#include "backoffice/consulta_estoque.h"

namespace {

// The photo of the product found: on the sale screen's query, positioned
// on it by its lookup, or read by its code.
std::string Foto() {
  if (GanchosCaixa.QueryVenda)
    if (TQuery* q = GanchosCaixa.QueryVenda(); q && q->Active() && !q->Eof())
      if (const TField* foto = q->FindField("FOTO")) return foto->IsNull() ? "" : foto->AsString();
  TQuery q(&frmmodulo->Conexao_pdv, "select FOTO from ESTOQUE where CAST(CODIGO AS INTEGER) = :codigo");
  q.ParamByName("codigo").SetInteger(iProd_codigo);
  q.Open();
  return q.IsEmpty() || q.Fields(0).IsNull() ? "" : q.Fields(0).AsString();
}

}  // namespace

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
      if (!lbProduto->text().isEmpty()) TfrmConsulta_Estoque::Executar(this);
      return;
    case Qt::Key_F8: MostraMenuFiscal(this); return;
  }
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
      keyPressEvent(tecla);
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

void TfrmPreco_consulta::Consulta(const std::string& texto) {
  iPesquisa_produto = 1;
  if (Localizar_Produto(texto)) {
    lbProduto->setText(QString::fromStdString(sProd_nome));
    const std::string foto = Foto();
    QPixmap imagem;
    if (!foto.empty() && imagem.loadFromData(reinterpret_cast<const uchar*>(foto.data()), static_cast<uint>(foto.size()))) {
      imgFoto->setPixmap(imagem);
      imgFoto->show();
    } else {
      imgFoto->hide();
    }
    lbPreco->setText(QString::fromStdString(FormatFloat("###,###,##0.00", rProd_preco)));
    lbPromocao->setVisible(bProd_promocao);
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
  ed_pesquisa->selectAll();
}
