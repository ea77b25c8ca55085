#include "sale/notascomprovantes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/DatasQt.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/UDialog.h"
#include "app/senha_supervisor.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "sale/BloqueioEntrada.h"
#include "sale/TelaLista.h"
#include "sale/VendaGravada.h"

TfrmNotasComprovantes::TfrmNotasComprovantes(const TCaixaDaVenda& caixa, QWidget* parent)
    : QDialog(parent), FCaixa(caixa) {
  setObjectName("frmNotasComprovantes");
  setWindowTitle("Notas Fiscais de Comprovante");
  auto* layout = new QVBoxLayout(this);
  imgClose = TituloTelaLista(this, layout, "Comprovantes de Vendas");

  auto* filtro = new QHBoxLayout;
  filtro->addWidget(new QLabel("Período de ", this));
  auto data = [this](const char* nome) {
    auto* d = new QDateEdit(this);
    d->setObjectName(nome);
    d->setCalendarPopup(true);
    d->setDisplayFormat("dd/MM/yyyy");
    return d;
  };
  dataini = data("dataini");
  filtro->addWidget(dataini);
  filtro->addWidget(new QLabel("à", this));
  datafin = data("datafin");
  filtro->addWidget(datafin);
  auto* situacao = new QGroupBox("Situação", this);
  auto* sl = new QHBoxLayout(situacao);
  Combo = new QComboBox(situacao);
  Combo->setObjectName("Combo");
  Combo->addItems({"Todas", "Canceladas"});
  sl->addWidget(Combo);
  filtro->addWidget(situacao);
  btnOK = new QPushButton("Filtrar", this);
  btnOK->setObjectName("btnOK");
  filtro->addWidget(btnOK);
  filtro->addStretch();
  layout->addLayout(filtro);

  auto* meio = new QHBoxLayout;
  DBGrid1 = GradeTelaLista(this, {"Data", "Cod Venda", "Nome do Cliente", "Total Venda"}, 2);
  meio->addWidget(DBGrid1, 1);
  auto* botoes = new QVBoxLayout;
  auto botao = [&](const char* nome, const char* texto) {
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(nome);
    b->setMinimumHeight(40);
    botoes->addWidget(b);
    return b;
  };
  btnCancelar = botao("btnCancelar", "Cancelar");
  btnImprimir = botao("btnImprimir", "Imprimir Danfe");
  botoes->addStretch();
  meio->addLayout(botoes);
  layout->addLayout(meio, 1);

  pnMen = RodapeTelaLista(this, layout, imgClose);

  connect(btnOK, &QPushButton::clicked, this, Application::Protegido(this, &TfrmNotasComprovantes::btnOKClick));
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
  Combo->setCurrentIndex(0);
  dataini->setDate(QDate::currentDate());
  datafin->setDate(QDate::currentDate());
  pnMen->clear();
  btnOKClick();
}

QColor TfrmNotasComprovantes::CorDaLinha(const TLinha& l) {
  if (l.CanceladoNulo) return QColor();
  if (l.CANCELADO == 1) return QColor(255, 145, 145);
  if (l.CANCELADO == 0) return QColor(187, 255, 187);
  return QColor();
}

void TfrmNotasComprovantes::btnOKClick() {
  // Every receipt sale of the period, also one without a customer (most of
  // them) or whose customer is no longer in the customers table.
  TQuery QComprovante(&FCaixa.Banco(),
                      "select v.codigo,v.data , v.numero, v.nfce_serie,\n"
                      "v.nfce_num, c.nome, v.valor_total,V.COD_SUP_AUT,\n"
                      "v.cancelado, v.chave_nfce, v.offline,\n"
                      "v.nfce_protocolo, v.cod_cliente, v.erro_contingencia, v.CHAVE_NFCE_OFF from cupom v\n"
                      "left join cliente c\n"
                      "on ( c.codigo = v.cod_cliente )\n"
                      "where v.data between :dataini and :datafim\n" +
                          std::string(Combo->currentIndex() == 1 ? "and v.cancelado = :cancelado\n" : "") +
                          " and v.OFFLINE = 2\n"
                          "order by 3 desc");
  QComprovante.ParamByName("dataini").SetDateTime(DataDe(dataini->date()));
  QComprovante.ParamByName("datafim").SetDateTime(DataDe(datafin->date()));
  if (Combo->currentIndex() == 1) QComprovante.ParamByName("cancelado").SetInteger(1);
  QComprovante.Open();
  FLinhas.clear();
  for (; !QComprovante.Eof(); QComprovante.Next()) {
    auto campo = [&](const char* nome) { return QComprovante.FieldByName(nome); };
    TLinha l;
    l.CODIGO = campo("codigo").AsString();
    l.DATA = campo("data").AsDateTime();
    l.NUMERO = campo("numero").AsString();
    l.NOME = campo("nome").AsString();
    l.VALOR_TOTAL = campo("valor_total").AsCurrency();
    l.COD_SUP_AUT = static_cast<int>(campo("COD_SUP_AUT").AsInteger());
    l.CanceladoNulo = campo("cancelado").IsNull();
    l.CANCELADO = static_cast<int>(campo("cancelado").AsInteger());
    l.CHAVE_NFCE = campo("chave_nfce").AsString();
    l.COD_CLIENTE = campo("cod_cliente").AsString();
    FLinhas.push_back(l);
  }
  DBGrid1->blockSignals(true);
  DBGrid1->setRowCount(static_cast<int>(FLinhas.size()));
  for (int r = 0; r < static_cast<int>(FLinhas.size()); ++r) {
    const TLinha& l = FLinhas[r];
    const std::string textos[] = {FormatDateTime("dd/mm/yyyy", l.DATA), l.NUMERO, l.NOME,
                                  FormatFloat("#,##0.00", l.VALOR_TOTAL)};
    const QColor cor = CorDaLinha(l);
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(textos[c]));
      if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (cor.isValid()) {
        item->setBackground(cor);
        item->setForeground(Qt::black);
      }
      DBGrid1->setItem(r, c, item);
    }
  }
  DBGrid1->blockSignals(false);
  if (!FLinhas.empty()) DBGrid1->selectRow(0);
}

const TfrmNotasComprovantes::TLinha* TfrmNotasComprovantes::LinhaAtual() const {
  const int r = DBGrid1->currentRow();
  return r >= 0 && r < static_cast<int>(FLinhas.size()) ? &FLinhas[r] : nullptr;
}

void TfrmNotasComprovantes::VoltaParaLinha(int linha) {
  btnOKClick();
  if (linha >= 0 && linha < DBGrid1->rowCount()) DBGrid1->selectRow(linha);
}

void AvisaAbastecimentosPresos(const std::string& aviso) {
  if (!aviso.empty()) KDialog(aviso, "Posto", tdtErro, false, 0);
}

bool MostraComprovanteCancelado(const TComprovanteCancelado& cancelamento) {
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
    BlockInput(false);
    AvisaXmlNaoEncontrado(reimpressao.XmlNaoEncontrado);
  }
  return reimpressao.Impressa;
}

void TfrmNotasComprovantes::btnCancelarClick() {
  const TLinha* atual = LinhaAtual();
  if (!atual) return;
  const TLinha l = *atual;
  const std::optional<int> supervisor = TfrmSenha_Supervisor::Autoriza(this);
  if (!supervisor) return;
  const int linha = DBGrid1->currentRow();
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
  const int linha = DBGrid1->currentRow();
  MostraReimpressao(ReimprimeComprovante(FCaixa, l.CHAVE_NFCE, l.DATA, l.NUMERO));
  VoltaParaLinha(linha);
}
