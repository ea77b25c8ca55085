/*
 * Records a cash movement of the till, such as a withdrawal, and prints its receipt. FTipo makes
 * the window fit the kind of movement: it supplies the texts, the counter column, the code's infix
 * and the receipt model. The button, Enter in the reason field and Comando all end in bt_okClick,
 * which numbers the document, stores it and the advanced counter in one transaction, and only then
 * calls Imprime.
 */
#include "backoffice/movimento_caixa.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/ImpressaoRelatorio.h"
#include "app/UDialog.h"
#include "app/ValoresQt.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "fiscal/base/VexoUtil.h"
#include "report/Relatorio.h"

std::string ValorRecibo(Currency valor) { return FormatFloat("R$ ###,###,##0.00", valor.ToDouble()); }

TfrmMovimentoCaixa::TfrmMovimentoCaixa(const TTipoMovimento& tipo, QWidget* dono) : QDialog(dono), FTipo(tipo) {
  setObjectName(tipo.Nome);
  setWindowTitle(tipo.Legenda);
  auto* titulo = new QLabel(tipo.Titulo, this);
  titulo->setObjectName("lbTitulo");
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  ed_valor = new QDoubleSpinBox(this);
  ed_valor->setObjectName("ed_valor");
  ed_valor->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  ed_valor->setPrefix("R$ ");
  ed_valor->setDecimals(2);
  // The range keeps negatives out but allows zero, which bt_okClick refuses.
  ed_valor->setRange(0, 999999999.99);
  ed_valor->setGroupSeparatorShown(true);
  ed_valor->setButtonSymbols(QAbstractSpinBox::NoButtons);
  ed_valor->setAlignment(Qt::AlignRight);
  QFont fonte = ed_valor->font();
  fonte.setPointSize(16);
  ed_valor->setFont(fonte);
  edt_retirada = new QLineEdit(this);
  edt_retirada->setObjectName("edt_retirada");
  // The limit also cuts a longer reason set by Comando.
  edt_retirada->setMaxLength(60);

  bt_ok = new QPushButton("&Confirmar", this);
  bt_ok->setObjectName("bt_ok");
  bt_cancelar = new QPushButton("&Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  for (QPushButton* b : {bt_ok, bt_cancelar}) b->setMinimumHeight(40);
  // Enter goes from the value to the reason and confirms from the reason
  // (eventFilter): no button confirms before the reason is reached.
  ed_valor->installEventFilter(this);
  edt_retirada->installEventFilter(this);
  connect(bt_ok, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_okClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });

  auto* campos = new QFormLayout;
  campos->addRow("Valor:", ed_valor);
  campos->addRow(tipo.RotuloMotivo, edt_retirada);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(bt_ok);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addLayout(campos);
  layout->addLayout(botoes);
  setMinimumWidth(440);
}

void TfrmMovimentoCaixa::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ed_valor->setFocus();
  // With the amount selected, typing replaces it instead of adding to it.
  ed_valor->selectAll();
}

bool TfrmMovimentoCaixa::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  const int tecla = static_cast<QKeyEvent*>(evento)->key();
  if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return QDialog::eventFilter(objeto, evento);
  if (objeto == ed_valor) {
    // Turns the text typed so far into the field's value before the focus leaves. Returning true
    // keeps Enter from QDialog, which would press a default button.
    ed_valor->interpretText();
    edt_retirada->setFocus();
    edt_retirada->selectAll();
    return true;
  }
  if (objeto == edt_retirada) {
    Application::Protect([this] { bt_okClick(); });
    return true;
  }
  return QDialog::eventFilter(objeto, evento);
}

void TfrmMovimentoCaixa::bt_okClick() {
  // The field keeps two decimals: its value is an amount in cents.
  const Currency valor = ValorDoCampo(*ed_valor);
  TConnection& conexao = frmmodulo->Conexao_pdv;
  // A column name cannot be a bound parameter, so it is joined to the text. The counter holds the
  // next number to use: with Serie "CX001", Infixo "SAN" and 7, the code is "CX001SAN7" and the
  // update below stores 8.
  TQuery q(&conexao, std::string("Select ") + FTipo.Contador + " from Sequencia");
  q.Open();
  const int64_t contador = q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
  const std::string codigo = frmmodulo->Ajustes.Serie + FTipo.Infixo + IntToStr(contador);
  // Refused before the transaction opens: nothing is written and the window is not accepted.
  if (valor <= Currency()) {
    MessageBox("Favor informar um valor MAIOR que ZERO!", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    ed_valor->setFocus();
    return;
  }
  // The document and its counter together, or neither.
  conexao.StartTransaction();
  try {
    GravaDocumento(q, codigo, valor);
    q.SetSQL(std::string("update SEQUENCIA set ") + FTipo.Contador + " = :contador");
    q.ParamByName("contador").SetInteger(contador + 1);
    q.ExecSQL();
    conexao.Commit();
  } catch (const std::exception& e) {
    // With the counter back at its old value, the next attempt can take the same code. The rethrow
    // skips printing and accept().
    conexao.Rollback();
    LogPDV(std::string("Erro ao gravar ") + FTipo.Descricao + " " + codigo + ": " + e.what());
    throw;
  }
  // The document is recorded either way; a receipt given up (the operator
  // was told why) is no success.
  if (const std::optional<std::string> pdf = Imprime(codigo, valor))
    AvisaConcluido("Procedimento concluído com sucesso!", TipoDoPDF(), *pdf);
  else
    LogPDV(std::string(FTipo.Descricao) + " " + codigo + " gravada sem comprovante impresso");
  accept();
}

// "Sangria-CX001SAN7.pdf" when the till has no print queue.
std::string TfrmMovimentoCaixa::TipoDoPDF() const {
  std::string tipo = FTipo.Descricao;
  // Only the first letter keeps its case, so "SANGRIA" becomes "Sangria". The cast is needed
  // because tolower is undefined for negative char values.
  for (size_t i = 1; i < tipo.size(); ++i) tipo[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(tipo[i])));
  return tipo;
}

// There are three outcomes: nothing when a copy was given up, a file path when a PDF was made, an
// empty text when the copies went to paper. The first two end the loop, so with two copies asked a
// PDF is still made once, and giving up the first leaves the second untried.
std::optional<std::string> TfrmMovimentoCaixa::Imprime(const std::string& codigo, Currency valor) {
  const int vias = Vias();
  const std::string tipo = TipoDoPDF();
  for (int via = 0; via < vias; ++via) {
    TRelatorio relatorio;
    relatorio.CarregarModelo(ModeloRelatorio(FTipo.Modelo));
    const TDateTime agora = Now();
    relatorio.SetVariavel("Data", TextoCitado(FormatDateTime("dd/mm/yyyy", agora)));
    relatorio.SetVariavel("Hora", TextoCitado(FormatDateTime("hh:nn:ss", agora)));
    relatorio.SetVariavel("Caixa", TextoCitado(IntToStr(frmmodulo->Ajustes.Caixa)));
    relatorio.SetVariavel("Operador", TextoCitado(frmmodulo->Ajustes.NomeOperador));
    relatorio.SetVariavel("Retirada", TextoCitado(edt_retirada->text().toStdString()));
    relatorio.SetVariavel("Valor", TextoCitado(ValorRecibo(valor)));
    TRelOpcoesImpressao opcoes;
    opcoes.MostrarProgresso = false;
    opcoes.NomeDocumento = tipo;
    // Where a PDF went is told with the end of the procedure.
    opcoes.Silencioso = true;
    const std::optional<std::string> pdf = ImprimirComNovaTentativa(relatorio, opcoes, tipo, codigo);
    // One file holds the receipt: copies are for paper.
    if (!pdf || !pdf->empty()) return pdf;
  }
  return std::string();
}

bool TfrmMovimentoCaixa::Comando(TfrmMovimentoCaixa& form, const std::string& texto) {
  // A second ';' ends the reason: "50,00;Banco;x" gives "50,00" and "Banco". Without a second one
  // the computed length is huge and substr stops at the end of the text; with none at all, the
  // whole text is the value and the reason is empty.
  const size_t separador = texto.find(';');
  const std::string motivo =
      separador == std::string::npos ? std::string() : texto.substr(separador + 1, texto.find(';', separador + 1) - separador - 1);
  const std::string digitado = texto.substr(0, separador);
  const std::optional<Currency> valor = ValorDigitado(digitado);
  if (!valor)
    throw EConvertError("Valor inválido no comando do módulo: '" + digitado +
                        "' (informe reais e centavos, como 1.234,56)");
  form.show();
  MostraValor(*form.ed_valor, *valor);
  form.edt_retirada->setText(QString::fromStdString(motivo));
  // A window used before may still hold Accepted. Since bt_okClick leaves the result alone when it
  // refuses the amount, clearing it first makes the answer below speak of this command only.
  form.setResult(QDialog::Rejected);
  // Called without Application::Protect, so a failed recording is thrown to whoever gave the
  // command.
  form.bt_okClick();
  const bool gravado = form.result() == QDialog::Accepted;
  form.close();
  return gravado;
}
