/*
 * Asks for a tab number in a modal dialog and reads that tab's consumption from the back office.
 * Enter runs Concluir, which checks the number, reads, asks for confirmation and only then fills
 * FResultado and accepts. Each refusal with a message selects the number again for another try.
 * Executar returns FResultado, which is empty when the dialog was closed without a confirmed tab.
 */
#include "backoffice/comanda.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/LeituraRetaguarda.h"
#include "backoffice/mesas_consumo.h"

TFComanda::TFComanda(QWidget* dono) : QDialog(dono) {
  setObjectName("FComanda");
  setWindowTitle("Comanda/Mesa");
  lbComanda = new QLabel("Número da Comanda", this);
  lbComanda->setObjectName("lbComanda");
  lbComanda->setStyleSheet("font-size: 14pt; font-weight: bold;");
  ed_comanda = new QSpinBox(this);
  ed_comanda->setObjectName("ed_comanda");
  ed_comanda->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  ed_comanda->setGroupSeparatorShown(true);
  // Negative numbers can be typed on purpose of the range; Concluir answers them with a message.
  ed_comanda->setRange(-999999999, 999999999);
  ed_comanda->setButtonSymbols(QAbstractSpinBox::NoButtons);
  ed_comanda->setAlignment(Qt::AlignRight);
  ed_comanda->setStyleSheet("font-size: 20pt;");
  ed_comanda->setMinimumWidth(260);
  ed_comanda->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbComanda);
  layout->addWidget(ed_comanda);
}

void TFComanda::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  ProximoNumero();
}

// The number shown all selected: what the cashier types replaces it.
void TFComanda::ProximoNumero() {
  ed_comanda->setFocus();
  ed_comanda->selectAll();
}

// The modal result is not needed: FResultado is filled just before accept and nowhere else.
std::optional<TConsumoMesa> TFComanda::Executar(QWidget* dono) {
  TFComanda form(dono);
  ShowModal(form);
  return form.Resultado();
}

void TFComanda::Concluir() {
  // Commits the text still being typed, so that value() below matches what is on the screen.
  ed_comanda->interpretText();
  // The number itself, not the field's text: "1.234" is tab 1234.
  const int numero = ed_comanda->value();
  // Zero, the field's starting value, is ignored without a message.
  if (numero == 0) return;
  if (numero < 0) {
    MessageBox("Favor digitar o numero da comanda", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    ProximoNumero();
    return;
  }
  // Two different failures follow: an exception means the back office was not read, an empty
  // result means it was read and the tab has no consumption.
  std::optional<TConsumoMesa> consumo;
  try {
    consumo = LeNaRetaguarda([numero](TConnection& servidor) { return LeConsumo(servidor, numero, true); });
  } catch (const std::exception& e) {
    AvisaLeituraFalhou("Comandas", e);
    ProximoNumero();
    return;
  }
  if (!consumo) {
    QApplication::beep();
    MessageBox("Não tem itens lançados para esta comanda!", "Atenção!");
    ProximoNumero();
    return;
  }
  if (MessageBox("Confirma a impressão do cupom para esta comanda?", "Atenção", TBotoesMensagem::bmSimNao,
                 TIconeMensagem::imPergunta) != TRespostaMensagem::rmSim) {
    ProximoNumero();
    return;
  }
  FResultado = std::move(consumo);
  accept();
}

bool TFComanda::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == ed_comanda && evento->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(evento)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      // Enter is consumed here and does not go on to QDialog.
      Application::Protect([this] { Concluir(); });
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}
