/*
 * Opens the till: shows the movement date, operator and till number, and on confirmation records
 * the opening in the config table and in the shared Ajustes settings. Buttons and keys lead to the
 * same two handlers, bt_okClick and bt_cancelarClick. Confirming needs a readable document counter
 * before anything is written; cancelling asks first and then ends the program. Executar reports
 * the outcome from Ajustes.CaixaAberto, not from the dialog's result code.
 */
#include "backoffice/caixa_abertura.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/msg_operador.h"
#include "backoffice/UCaixa.h"
#include "backoffice/suprimento.h"

TfrmCaixa_Abertura::TfrmCaixa_Abertura(QWidget* dono) : QDialog(dono) {
  setObjectName("frmCaixa_Abertura");
  setWindowTitle("Abertura de Caixa");
  auto* titulo = new QLabel("Abertura do CAIXA", this);
  titulo->setObjectName("lbTitulo");
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  ed_data = new QDateTimeEdit(this);
  ed_data->setObjectName("ed_data");
  ed_data->setDisplayFormat("dd/MM/yyyy hh:mm:ss");
  ed_operador = new QLineEdit(this);
  ed_operador->setObjectName("ed_operador");
  ed_ecf = new QLineEdit(this);
  ed_ecf->setObjectName("ed_ecf");
  auto* painel = new QWidget(this);
  painel->setObjectName("pnDados");
  auto* campos = new QFormLayout(painel);
  campos->addRow("Data do Movimento:", ed_data);
  campos->addRow("Operador:", ed_operador);
  campos->addRow("Número do Caixa:", ed_ecf);
  // Disabling the panel makes its three fields display only. Nothing typed here could reach the
  // database: FormShow fills them and bt_okClick does not read them.
  painel->setEnabled(false);

  bt_ok = new QPushButton("C&onfirmar", this);
  bt_ok->setObjectName("bt_ok");
  bt_cancelar = new QPushButton("&Fechar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  for (QPushButton* b : {bt_ok, bt_cancelar}) {
    // Keeps either button from becoming the dialog's default, leaving Enter to keyPressEvent.
    b->setAutoDefault(false);
    b->setMinimumHeight(40);
  }
  connect(bt_ok, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_okClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_cancelarClick(); }); });

  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(bt_ok);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addWidget(painel);
  layout->addLayout(botoes);
  setMinimumWidth(420);
}

// A second call does nothing while the form exists. The form has no parent, so it is released when
// the application is about to quit, and the pointer is cleared so that no later code finds a form
// due for deletion.
void TfrmCaixa_Abertura::Criar() {
  if (frmCaixa_Abertura) return;
  frmCaixa_Abertura = new TfrmCaixa_Abertura;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, frmCaixa_Abertura, [] {
    frmCaixa_Abertura->deleteLater();
    frmCaixa_Abertura = nullptr;
  });
}

// Works on a form of its own, apart from the global one made by Criar. The answer is the shared
// flag, which bt_okClick sets before closing the window.
bool TfrmCaixa_Abertura::Executar(QWidget* dono) {
  TfrmCaixa_Abertura form(dono);
  ShowModal(form);
  return frmmodulo->Ajustes.CaixaAberto;
}

void TfrmCaixa_Abertura::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs at each show, so the time and the operator are current even when the same form is shown
// again.
void TfrmCaixa_Abertura::FormShow() {
  ed_data->setDateTime(QDateTime::currentDateTime());
  ed_operador->setText(QString::fromStdString(frmmodulo->Ajustes.NomeOperador));
  ed_ecf->setText(QString::number(frmmodulo->Ajustes.Caixa));
  bt_ok->setFocus();
}

// The form's menu: Enter confirms, Esc cancels, F8 (fiscal menu) does nothing.
void TfrmCaixa_Abertura::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Application::Protect([this] { bt_okClick(); }); return;
    // Handled here because QDialog's own Esc would close the window without the question asked by
    // bt_cancelarClick.
    case Qt::Key_Escape: Application::Protect([this] { bt_cancelarClick(); }); return;
    case Qt::Key_F8: return;
  }
  QDialog::keyPressEvent(event);
}

// Closing the window otherwise leaves the till closed.
void TfrmCaixa_Abertura::reject() { QDialog::reject(); }

void TfrmCaixa_Abertura::bt_okClick() {
  // A till never opens without its first document number: when the counter
  // cannot be read the operator is told and the till stays closed. The
  // number is the one the period's first sale takes: none is lost.
  int64_t numero = 0;
  try {
    numero = ProximoDocumento();
  } catch (const std::exception& e) {
    LogPDV(std::string("Abertura do caixa: contador de documentos ilegível. ") + e.what());
    KDialog(std::string("Não foi possível ler o contador de documentos. O caixa continua fechado.\r") + e.what(),
            "QuorSys", tdtErro, true, 0);
    // Leaves before config and the flag are touched and without closing the window, so the
    // operator can confirm again.
    return;
  }
  const std::string coo = Zerar(IntToStr(numero), 5);
  if (frmMsg_Operador) frmMsg_Operador->hide();

  TQuery& q = frmmodulo->query;
  // There is no where clause: the update applies to whatever rows config holds. The date stored is
  // the moment of confirmation, taken from Now(), not the time shown in ed_data.
  q.SetSQL("update config set caixa_data_movto = :data, caixa_situacao = 'ABERTO',\n"
           "CAIXA_COO_INICIAL = :coo");
  q.ParamByName("data").SetDateTime(Now());
  q.ParamByName("coo").SetString(coo);
  q.ExecSQL();

  // The supply is offered after the opening is recorded in config and before the window closes.
  // Declining it does not stop the opening.
  if (KDialog("Deseja lançar algum suprimento?", "QuorSys", tdtPergunta, true, 0)) TfrmSuprimento::Executar(this);
  // Must be set before the window closes, since Executar reads it as soon as the modal call
  // returns.
  frmmodulo->Ajustes.CaixaAberto = true;
  accept();
}

// Refusing the question leaves the window open with nothing changed. Accepting it requests the
// program's end and closes the dialog, without touching config or Ajustes.CaixaAberto.
void TfrmCaixa_Abertura::bt_cancelarClick() {
  // The buttons said plainly: "continue" alone reads both ways.
  if (KDialog("Isso irá cancelar a abertura, deseja continuar?\rConfirmar: sai do sistema sem abrir o caixa.\r"
              "Cancelar: volta à abertura do caixa.",
              "DoriReduru", tdtPergunta, false, 0)) {
    Application::Terminate();
    QDialog::reject();
  }
}
