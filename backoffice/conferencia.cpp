#include "backoffice/conferencia.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "backoffice/fechamento_calculo.h"

Tfrm_conf::Tfrm_conf(TCalculoFechamento& calculo, QWidget* dono) : QDialog(dono), FCalculo(calculo) {
  setObjectName("frm_conf");
  setWindowTitle("Conferencia de Valores");
  auto* titulo = new QLabel("Conferencia de Valores", this);
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 14pt; font-weight: bold; padding: 6px;");
  auto* campos = new QFormLayout;
  auto edit = [&](const char* nome, const char* rotulo) {
    auto* e = new QLineEdit("0", this);
    e->setObjectName(nome);
    e->setAlignment(Qt::AlignRight);
    campos->addRow(rotulo, e);
    return e;
  };
  ed_dinheiro = edit("ed_dinheiro", "Dinheiro:");
  ed_credito = edit("ed_credito", "Cartão de Crédito:");
  ed_debito = edit("ed_debito", "Cartão de Dédito:");
  ed_crediario = edit("ed_crediario", "Crédito Loja:");
  ed_alimentacao = edit("ed_alimentacao", "Vale Alimentação:");
  ed_refeicao = edit("ed_refeicao", "Vale Refeição:");
  ed_convenio = edit("ed_convenio", "Convênio:");
  ed_outros = edit("ed_outros", "Outros:");
  ed_sangria = edit("ed_sangria", "Sangria:");
  ed_suprimento = edit("ed_suprimento", "Suprimento:");
  bt_gravar = new QPushButton("Gravar", this);
  bt_gravar->setObjectName("bt_gravar");
  bt_cancelar = new QPushButton("Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  for (QPushButton* b : {bt_gravar, bt_cancelar}) b->setAutoDefault(false);
  connect(bt_gravar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_gravarClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(bt_gravar);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addLayout(campos);
  layout->addLayout(botoes);
  setMinimumWidth(360);
}

void Tfrm_conf::Executar(TCalculoFechamento& calculo, QWidget* dono) {
  Tfrm_conf conf(calculo, dono);
  ShowModal(conf);
}

void Tfrm_conf::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ed_dinheiro->setFocus();
}

void Tfrm_conf::bt_gravarClick() {
  // Every entry is read before anything is kept.
  auto valor = [](QLineEdit* e) { return StrToFloat(Trim(e->text().toStdString())); };
  const double dinheiro = valor(ed_dinheiro), credito = valor(ed_credito), debito = valor(ed_debito),
               crediario = valor(ed_crediario), alimentacao = valor(ed_alimentacao),
               refeicao = valor(ed_refeicao), convenio = valor(ed_convenio), outros = valor(ed_outros),
               sangria = valor(ed_sangria), suprimento = valor(ed_suprimento);
  TCalculoFechamento& c = FCalculo;
  c.conf_din = dinheiro - c.Total(tpDinheiro).ToDouble();
  c.conf_cred = credito - c.Total(tpCartaoCredito).ToDouble();
  c.conf_deb = debito - c.Total(tpCartaoDebito).ToDouble();
  c.conf_cred_lj = crediario - c.Total(tpCrediario).ToDouble();
  c.conf_vale_ali = alimentacao - c.Total(tpValeAlimentacao).ToDouble();
  c.conf_vale_ref = refeicao - c.Total(tpValeRefeicao).ToDouble();
  c.conf_convenio = convenio - c.Total(tpConvenio).ToDouble();
  c.conf_outros = outros - c.Total(tpOutros).ToDouble();
  c.conf_sangria = sangria - c.f_sangria;
  c.conf_suprimento = suprimento - c.F_suprimento;
  accept();
}
