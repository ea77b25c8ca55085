/*
 * Asks for the account, date, document and history of a receipt credited to a bank account, and
 * hands them back without writing anything to the database. Executar runs the form modally;
 * showing it loads the account list, and leaving the account field or using the locator settles
 * which entry is current. That choice is kept as an index, FAtual, into FContas, and the locator's
 * grid rows follow the same numbering. "Gravar" then turns the index and the fields into the
 * Lancamento that Executar returns.
 */
#include "backoffice/contasreceber_banco.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/DatasQt.h"
#include "app/Dialogos.h"
#include "app/LeituraRetaguarda.h"
#include "platform/db/Database.h"

namespace {

// The accounts, in the order of their numbers, read as a step of the
// back office (app/LeituraRetaguarda.h); none when it did not answer (told).
std::vector<TContaCorrente> LeContas() {
  // A read that failed and a table with no rows both come back as an empty list, so callers need
  // only handle emptiness.
  return LeOuAvisa("as contas correntes",
                   [](TConnection& retaguarda) {
                     std::vector<TContaCorrente> contas;
                     TQuery q(&retaguarda, "SELECT * FROM c000041 ORDER BY CONTA");
                     for (q.Open(); !q.Eof(); q.Next())
                       contas.push_back({q.FieldByName("codigo").AsString(), q.FieldByName("conta").AsString(),
                                         q.FieldByName("banco").AsString(), q.FieldByName("agencia").AsString(),
                                         q.FieldByName("titular").AsString()});
                     return contas;
                   })
      .value_or(std::vector<TContaCorrente>{});
}

}  // namespace

Tfrmcontasreceber_banco::Tfrmcontasreceber_banco(TDateTime data, const std::string& historico, QWidget* dono)
    : QDialog(dono) {
  setObjectName("frmcontasreceber_banco");
  setWindowTitle("CONTAS A RECEBER | Banco");
  DateEdit1 = new QDateEdit(DataQt(data), this);
  DateEdit1->setObjectName("DateEdit1");
  DateEdit1->setDisplayFormat("dd/MM/yyyy");
  DateEdit1->setCalendarPopup(true);
  econta = new QLineEdit(this);
  econta->setObjectName("econta");
  bt_localizar = new QPushButton("...", this);
  bt_localizar->setObjectName("bt_localizar");
  enomeconta = new QLineEdit(this);
  enomeconta->setObjectName("enomeconta");
  enomeconta->setReadOnly(true);
  enomeconta->setFocusPolicy(Qt::NoFocus);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setMaxLength(20);
  Edit1 = new QLineEdit(QString::fromStdString(historico), this);
  Edit1->setObjectName("Edit1");
  bt_gravar = new QPushButton("Gravar", this);
  bt_gravar->setObjectName("bt_gravar");
  bt_cancelar = new QPushButton("ESC | Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  // These four fields share one filter, which moves the focus on Enter; for econta it also sees
  // the focus leaving.
  for (QWidget* w : {static_cast<QWidget*>(DateEdit1), static_cast<QWidget*>(econta), static_cast<QWidget*>(Edit2),
                     static_cast<QWidget*>(Edit1)}) {
    w->installEventFilter(this);
    w->setStyleSheet("QLineEdit:focus, QDateEdit:focus { background: #ffff80; }");
  }
  connect(bt_localizar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_localizarClick(); }); });
  connect(bt_gravar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_gravarClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, [this] {
    continua_banco = false;
    reject();
  });

  auto* conta = new QHBoxLayout;
  conta->addWidget(econta);
  conta->addWidget(bt_localizar);
  conta->addWidget(enomeconta, 1);
  auto* campos = new QFormLayout;
  campos->addRow("Data do Lançamento:", DateEdit1);
  campos->addRow("Conta:", conta);
  campos->addRow("Documento:", Edit2);
  campos->addRow("Histórico:", Edit1);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(bt_gravar);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  auto* titulo = new QLabel("Recebimento em Conta Corrente", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 14pt; font-weight: bold; padding: 6px;");
  layout->addWidget(titulo);
  layout->addLayout(campos);
  layout->addLayout(botoes);
  setMinimumWidth(560);
}

// continua_banco decides the outcome, not the dialog's result code. It starts false and only
// bt_gravarClick sets it, so closing by Escape or the window's own button also gives none.
std::optional<TLancamentoBanco> Tfrmcontasreceber_banco::Executar(TDateTime data, const std::string& historico,
                                                                  QWidget* dono) {
  Tfrmcontasreceber_banco form(data, historico, dono);
  ShowModal(form);
  if (!form.continua_banco) return std::nullopt;
  return form.Lancamento;
}

void Tfrmcontasreceber_banco::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  Application::Protect([this] {
    FContas = LeContas();
    // The index is reset together with the list it points into.
    FAtual = 0;
  });
  DateEdit1->setFocus();
}

// Does nothing when FAtual is outside the list, which is how an empty list is handled after the
// locator closes.
void Tfrmcontasreceber_banco::MostraConta() {
  if (FAtual >= FContas.size()) return;
  enomeconta->setText(QString::fromStdString(FContas[FAtual].Banco));
  econta->setText(QString::fromStdString(FContas[FAtual].Conta));
  // Must come before the focus moves: setFocus makes econta lose it, and the filter would call
  // econtaExit again if the text still differed from FContaVerificada.
  FContaVerificada = econta->text().toStdString();
  Edit2->setFocus();
}

// Completes the typed account by exact match, ignoring spaces around what was typed: with an
// account "00123", typing "123" finds nothing and opens the locator. If two accounts share a
// number, the first in the list is taken.
void Tfrmcontasreceber_banco::econtaExit() {
  const std::string conta = Trim(econta->text().toStdString());
  // Recorded before any focus change or dialog below, so that the resulting FocusOut does not
  // start this method again.
  FContaVerificada = econta->text().toStdString();
  if (conta.empty()) {
    bt_localizar->setFocus();
    return;
  }
  for (size_t i = 0; i < FContas.size(); ++i)
    if (FContas[i].Conta == conta) {
      FAtual = i;
      return MostraConta();
    }
  // Not an account: the locator opens on the whole list, at its first.
  FAtual = 0;
  bt_localizarClick();
}

void Tfrmcontasreceber_banco::bt_localizarClick() {
  // The locator gets the list already loaded, so opening it reads nothing from the database.
  Tfrmloc_contacorrente localizar(FContas, FAtual, this);
  ShowModal(localizar);
  // Taken however the locator was closed; its result code is not looked at.
  FAtual = localizar.Escolhida();
  MostraConta();
}

void Tfrmcontasreceber_banco::bt_gravarClick() {
  const QDate data = DateEdit1->date();
  Lancamento.Data = EncodeDate(data.year(), data.month(), data.day());
  // The code comes from the current entry, not from the text in econta, and is empty when no
  // accounts were loaded.
  Lancamento.CodContaCorrente = FAtual < FContas.size() ? FContas[FAtual].Codigo : "";
  Lancamento.Documento = Edit2->text().toStdString();
  Lancamento.Historico = Edit1->text().toStdString();
  continua_banco = true;
  accept();
}

bool Tfrmcontasreceber_banco::eventFilter(QObject* objeto, QEvent* evento) {
  // Leaving the account for another field of the form completes it, once
  // for each text (not again for the account the locator just gave).
  if (objeto == econta && evento->type() == QEvent::FocusOut && econta->text().toStdString() != FContaVerificada) {
    // Switching to another window or opening a popup is not leaving the field. FContaVerificada
    // stays as it was, so the text is still completed when the focus really moves on.
    const Qt::FocusReason razao = static_cast<QFocusEvent*>(evento)->reason();
    if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
      Application::Protect([this] { econtaExit(); });
  }
  if (evento->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    // Enter is consumed here; passed on, it could reach the dialog and press its default button.
    // On econta it runs econtaExit even for a text already completed, which is what moves the
    // focus onward.
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      if (objeto == DateEdit1) econta->setFocus();
      if (objeto == econta) Application::Protect([this] { econtaExit(); });
      if (objeto == Edit2) Edit1->setFocus();
      if (objeto == Edit1) bt_gravar->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

Tfrmloc_contacorrente::Tfrmloc_contacorrente(const std::vector<TContaCorrente>& contas, size_t atual, QWidget* dono)
    : QDialog(dono) {
  setObjectName("frmloc_contacorrente");
  setWindowTitle("CONTA CORRENTE | Localizar");
  resize(640, 320);
  ed_localizar = new QLineEdit(this);
  ed_localizar->setObjectName("ed_localizar");
  grid = new QTableWidget(0, 4, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Conta", "Banco", "Agência", "Titular"});
  grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows go in by list order and the grid is not sorted, so a row number is also the account's
  // index. Escolhida depends on this; sorting the grid would make it return the wrong account.
  for (int i = 0; i < static_cast<int>(contas.size()); ++i) {
    grid->insertRow(i);
    int c = 0;
    for (const std::string* campo : {&contas[i].Conta, &contas[i].Banco, &contas[i].Agencia, &contas[i].Titular})
      grid->setItem(i, c++, new QTableWidgetItem(QString::fromStdString(*campo)));
  }
  // Keeps the starting row inside the list: index 7 with 3 accounts selects row 2. The empty check
  // comes first because size() - 1 would wrap around at zero.
  if (!contas.empty()) grid->setCurrentCell(static_cast<int>(std::min(atual, contas.size() - 1)), 0);
  // textEdited fires only for the user's typing, so the setText here does not call this again.
  // setText sends the cursor to the end, hence its position is saved and restored, letting letters
  // be inserted mid-text.
  connect(ed_localizar, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int cursor = ed_localizar->cursorPosition();
    ed_localizar->setText(t.toUpper());
    ed_localizar->setCursorPosition(cursor);
    Localiza(t.toUpper());
  });
  connect(grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
  ed_localizar->installEventFilter(this);
  grid->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  auto* busca = new QHBoxLayout;
  busca->addWidget(new QLabel("Localizar:", this));
  busca->addWidget(ed_localizar);
  layout->addLayout(busca);
  layout->addWidget(grid);
}

// With no current row Qt gives -1, returned here as 0; for an empty list that is not a valid
// index, so the caller must check it against the size.
size_t Tfrmloc_contacorrente::Escolhida() const { return grid->currentRow() < 0 ? 0 : grid->currentRow(); }

// The first account whose number starts with the text.
void Tfrmloc_contacorrente::Localiza(const QString& texto) {
  // Expects the text already in upper case. With accounts "100", "120" and "123", "12" selects the
  // second row; an empty text matches the first row, and no match leaves the selection where it
  // was.
  for (int i = 0; i < grid->rowCount(); ++i)
    if (grid->item(i, 0)->text().toUpper().startsWith(texto)) {
      grid->setCurrentCell(i, 0);
      return;
    }
}

bool Tfrmloc_contacorrente::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    // Escape closes the locator just as Enter does, keeping the current row as the choice. The
    // filter sits on both the search field and the grid, so the keys work from either.
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape) {
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}
