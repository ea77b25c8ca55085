/*
 * Collects the amounts counted at the closing and turns them into divergences in the caller's
 * TCalculoFechamento, held by reference. The constructor builds one field per payment kind that
 * the table marks as counted, plus two for sangria and suprimento. Saving first reads every field
 * through Contado and stops at the first invalid one; the figures are written after all of them
 * passed.
 */
#include "backoffice/conferencia.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "backoffice/fechamento_calculo.h"
#include "fiscal/base/VexoUtil.h"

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
  // A kind without a Campo in the table gets no field and its entry in ed_tipo stays null, which
  // the loops of bt_gravarClick test for.
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo)
    if (const TDadosTipoPagamento::TConferencia& c = TiposDePagamento[tipo].Conferencia; c.Campo)
      ed_tipo[tipo] = edit(c.Campo, c.Rotulo);
  ed_sangria = edit("ed_sangria", "Sangria:");
  ed_suprimento = edit("ed_suprimento", "Suprimento:");
  bt_gravar = new QPushButton("Gravar", this);
  bt_gravar->setObjectName("bt_gravar");
  bt_cancelar = new QPushButton("Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  // Otherwise Enter in a field could press one of these buttons, as QDialog does with auto-default
  // ones, and save a count still being typed.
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
  // Needs the table to give tpDinheiro a field; its pointer is used here without a test.
  ed_tipo[tpDinheiro]->setFocus();
}

std::optional<Currency> Tfrm_conf::Contado(QLineEdit* campo, const std::string& rotulo) {
  const std::string texto = campo->text().toStdString();
  if (const std::optional<Currency> valor = ValorDigitado(texto)) return valor;
  // The label without its colon, for the messages: "Sangria:" becomes "Sangria".
  const std::string nome = rotulo.substr(0, rotulo.find(':'));
  LogPDV("Conferência de valores: o valor contado em " + nome + " não é um valor em reais: '" + texto + "'");
  MessageBox("O valor contado em " + nome + " não é um valor em reais: \"" + texto +
                 "\".\rDigite reais e centavos, como 1.234,56.",
             "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  campo->setFocus();
  campo->selectAll();
  return std::nullopt;
}

void Tfrm_conf::bt_gravarClick() {
  // Local copy of the count: an early return below leaves FCalculo as it was, with no kind updated
  // ahead of the others.
  std::array<Currency, TIPOS_PAGAMENTO> contado{};
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo) {
    if (!ed_tipo[tipo]) continue;
    const std::optional<Currency> valor = Contado(ed_tipo[tipo], TiposDePagamento[tipo].Conferencia.Rotulo);
    if (!valor) return;
    contado[tipo] = *valor;
  }
  const std::optional<Currency> sangria = Contado(ed_sangria, "Sangria:");
  if (!sangria) return;
  const std::optional<Currency> suprimento = Contado(ed_suprimento, "Suprimento:");
  if (!suprimento) return;
  // From here nothing can be refused. A divergence is counted minus computed, so 100,00 counted
  // against 120,00 computed is kept as -20,00, a shortage, and a positive figure is a surplus.
  TCalculoFechamento& c = FCalculo;
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo)
    if (ed_tipo[tipo]) c.Divergencia(tipo) = contado[tipo] - c.Total(tipo);
  c.conf_sangria = *sangria - c.f_sangria;
  c.conf_suprimento = *suprimento - c.F_suprimento;
  accept();
}
