/*
 * Runs the dialog in which a cashier receives payment for the selected instalments. Leaving a
 * discount, days or interest field recalculates its counterpart, then TotalComDesconto, then
 * MeiosExit, so the total and the amount still missing follow each edit. Gravar reads the
 * settings, checks the discount, settles any payment left pending, gathers the fields into a
 * TRecebimento, asks the operator's questions and only then writes; the receipt is printed after
 * the write has returned. JUROS_A_MAIS and juros_desconto carry the interest changes from the
 * field handlers to that record.
 */
#include "backoffice/contasreceber_pgto.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/DatasQt.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/LeituraRetaguarda.h"
#include "app/ValoresQt.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "backoffice/UCaixa.h"
#include "backoffice/contasreceber_banco.h"
#include "backoffice/contasreceber_gravacao.h"
#include "backoffice/contasreceber_recibo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "report/Relatorio.h"

namespace {

// The range reaches below zero because a spin box clamps to it, and rdiferenca turns negative when
// the customer overpays. Read-only fields also refuse the focus, so Tab passes over them.
QDoubleSpinBox* Valor(QWidget* dono, const char* nome, int decimais = 2, bool somenteLeitura = false) {
  auto* v = new QDoubleSpinBox(dono);
  v->setObjectName(nome);
  v->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  v->setDecimals(decimais);
  v->setRange(-999999999.99, 999999999.99);
  v->setGroupSeparatorShown(true);
  v->setButtonSymbols(QAbstractSpinBox::NoButtons);
  v->setAlignment(Qt::AlignRight);
  v->setReadOnly(somenteLeitura);
  if (somenteLeitura) v->setFocusPolicy(Qt::NoFocus);
  v->setMinimumWidth(150);
  return v;
}

// The amounts of the form: the fields keep cents.
Currency Valor(const QDoubleSpinBox* campo) { return ValorDoCampo(*campo); }
void Mostra(QDoubleSpinBox* campo, Currency valor) { MostraValor(*campo, valor); }

// Preferred heights with and without the panel of payment means; the resizes go higher when the
// layout's minimum needs it.
constexpr int ALTURA_CAIXA = 451, ALTURA_BANCO = 249;

}  // namespace

// False covers both a failed read and missing counters. The operator has been told in either case,
// so callers just stop; only missing counters are logged here.
bool ContadoresDisponiveis(const std::vector<std::string>& contadores) {
  std::vector<std::string> faltando;
  try {
    faltando = ContadoresFaltando(contadores);
  } catch (const std::exception& e) {
    AvisaLeituraFalhou("Contas a receber", e);
    return false;
  }
  if (faltando.empty()) return true;
  const std::string mensagem = MensagemContadoresFaltando(faltando);
  LogPDV("Recebimento recusado: " + mensagem);
  MessageBox(mensagem, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
  return false;
}

// An empty result means nothing was pending. An unknown outcome is returned without a message,
// leaving the wording to the caller; a payment found made has its receipt printed here from the
// data noted with it, not from anything on screen.
std::optional<TRecebimentoPendente> AcertaRecebimento() {
  std::optional<TRecebimentoPendente> pendente = ResolveRecebimentoPendente();
  if (!pendente || pendente->Desfecho == TRecebimentoPendente::Incerto) return pendente;
  const bool feito = pendente->Desfecho == TRecebimentoPendente::Feito;
  MessageBox(MensagemRecebimentoPendente(*pendente), "Atenção", TBotoesMensagem::bmOk,
             feito ? TIconeMensagem::imInformacao : TIconeMensagem::imAviso);
  if (feito) ImprimeRecebimento(pendente->Recibo);
  return pendente;
}

Tfrmcontasreceber_pgto::Tfrmcontasreceber_pgto(std::vector<TParcela> parcelas, const TSelecaoContas& selecao,
                                               const TConfigJuros& config, TDateTime dataCaixa,
                                               TClienteReceber cliente, const std::string& nomeNaTela, QWidget* dono)
    : QDialog(dono), FParcelas(std::move(parcelas)), FSelecao(selecao), FConfig(config), FDataCaixa(dataCaixa),
      FCliente(std::move(cliente)), FNomeNaTela(nomeNaTela) {
  setObjectName("frmcontasreceber_pgto");
  setWindowTitle("CONTAS A RECEBER | Recebimento");
  edata = new QDateEdit(DataQt(dataCaixa), this);
  edata->setObjectName("edata");
  edata->setDisplayFormat("dd/MM/yyyy");
  edata->setCalendarPopup(true);
  rliquido = Valor(this, "rliquido", 2, true);
  rdesconto1 = Valor(this, "rdesconto1", 3);
  rdesconto2 = Valor(this, "rdesconto2");
  rdias = Valor(this, "rdias", 0);
  rjuros = Valor(this, "rjuros");
  rjuros->setEnabled(false);
  rtotal = Valor(this, "rtotal", 2, true);
  rcaixa = new QRadioButton("Caixa", this);
  rcaixa->setObjectName("rcaixa");
  rcaixa->setChecked(true);
  rbanco = new QRadioButton("Banco", this);
  rbanco->setObjectName("rbanco");
  // By the mouse or by the arrow keys.
  connect(rbanco, &QRadioButton::toggled, this, [this](bool banco) {
    if (banco)
      rbancoClick();
    else
      rcaixaClick();
  });

  // The means of payment are children of one panel, so that choosing the bank hides them together.
  rmeio = new QWidget(this);
  rmeio->setObjectName("rmeio");
  rdinheiro = Valor(rmeio, "rdinheiro");
  rchequeav = Valor(rmeio, "rchequeav");
  rchequeap = Valor(rmeio, "rchequeap");
  rcartao = Valor(rmeio, "rcartao");
  rboleto = Valor(rmeio, "rboleto");
  rsoma = Valor(rmeio, "rsoma", 2, true);
  rdiferenca = Valor(rmeio, "rdiferenca", 2, true);
  auto* meios = new QFormLayout(rmeio);
  meios->addRow("Dinheiro/Outros:", rdinheiro);
  meios->addRow("Cheque à Vista:", rchequeav);
  meios->addRow("Cheque à Prazo:", rchequeap);
  meios->addRow("Cartão:", rcartao);
  meios->addRow("Boleto/Depósito:", rboleto);
  meios->addRow("SOMATÓRIO:", rsoma);
  meios->addRow("RESTANTE:", rdiferenca);

  bt_gravar = new QPushButton("Gravar", this);
  bt_gravar->setObjectName("bt_gravar");
  bt_cancelar = new QPushButton("ESC | Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  bt_alterar = new QPushButton("F7 | Alterar", this);
  bt_alterar->setObjectName("bt_alterar");
  for (QPushButton* b : {bt_gravar, bt_cancelar, bt_alterar}) b->setMinimumHeight(36);
  connect(bt_gravar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_gravarClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(bt_alterar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_alterarClick(); }); });

  // The event filter gives these widgets F7 and the Enter key's walk through the form; for rjuros
  // it also notes the value on entry.
  for (QWidget* w : std::initializer_list<QWidget*>{edata, rdesconto1, rdesconto2, rdias, rjuros, rcaixa, rbanco,
                                                    rdinheiro, rchequeav, rchequeap, rcartao, rboleto}) {
    w->installEventFilter(this);
    w->setStyleSheet("QDoubleSpinBox:focus, QDateEdit:focus { background: #a0fca0; }");
  }
  // editingFinished comes when a field loses the focus. The filter consumes Enter but moves the
  // focus, so that key reaches these handlers too.
  connect(rdesconto1, &QDoubleSpinBox::editingFinished, this, [this] { rdesconto1Exit(); });
  connect(rdesconto2, &QDoubleSpinBox::editingFinished, this, [this] { rdesconto2Exit(); });
  connect(rdias, &QDoubleSpinBox::editingFinished, this, [this] { rdiasExit(); });
  connect(rjuros, &QDoubleSpinBox::editingFinished, this, [this] { rjurosExit(); });
  for (QDoubleSpinBox* m : {rdinheiro, rchequeav, rchequeap, rcartao, rboleto})
    connect(m, &QDoubleSpinBox::editingFinished, this, [this] { MeiosExit(); });

  auto* campos = new QGridLayout;
  campos->addWidget(new QLabel("Pagamento:", this), 0, 0);
  campos->addWidget(edata, 0, 1);
  campos->addWidget(new QLabel("Líquido:", this), 1, 0);
  campos->addWidget(rliquido, 1, 1);
  campos->addWidget(new QLabel("Desconto:", this), 2, 0);
  auto* desconto = new QHBoxLayout;
  desconto->addWidget(rdesconto1);
  desconto->addWidget(new QLabel("%", this));
  desconto->addWidget(rdesconto2);
  campos->addLayout(desconto, 2, 1);
  campos->addWidget(new QLabel("Dias a mais:", this), 3, 0);
  campos->addWidget(rdias, 3, 1);
  campos->addWidget(new QLabel("Juros:", this), 4, 0);
  auto* juros = new QHBoxLayout;
  juros->addWidget(rjuros);
  juros->addWidget(bt_alterar);
  campos->addLayout(juros, 4, 1);
  campos->addWidget(new QLabel("Total:", this), 5, 0);
  campos->addWidget(rtotal, 5, 1);
  campos->addWidget(new QLabel("Para crédito no:", this), 6, 0);
  auto* destino = new QHBoxLayout;
  destino->addWidget(rcaixa);
  destino->addWidget(rbanco);
  campos->addLayout(destino, 6, 1);
  lbAguarde = new QLabel("AGUARDE... GRAVANDO NA RETAGUARDA", this);
  lbAguarde->setObjectName("lbAguarde");
  lbAguarde->setStyleSheet("color: #c62828; font-weight: bold;");
  lbAguarde->hide();
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(lbAguarde);
  botoes->addStretch();
  botoes->addWidget(bt_gravar);
  botoes->addWidget(bt_cancelar);
  auto* titulo = new QLabel("Recebimento de Prestações", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 14pt; font-weight: bold; padding: 6px;");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addLayout(campos);
  layout->addWidget(rmeio);
  layout->addStretch();
  layout->addLayout(botoes);
  resize(520, ALTURA_CAIXA);

  // The opening figures come straight from the selection. With the means still at zero, MeiosExit
  // then shows the whole total as outstanding.
  Mostra(rliquido, FSelecao.Original);
  Mostra(rjuros, FSelecao.Juros);
  Mostra(rtotal, FSelecao.Restante);
  MeiosExit();
}

void Tfrmcontasreceber_pgto::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // juros_valor keeps the interest as first shown, the base from which rjurosExit measures a
  // reduction; the two adjustments start from zero.
  juros_valor = Valor(rjuros);
  juros_desconto = Currency();
  JUROS_A_MAIS = 0;
  rdesconto1->setFocus();
  rdesconto1->selectAll();
}

// A net amount of 200.00 with 10.00 discount and 6.00 interest gives 196.00. The total must be set
// before MeiosExit, which subtracts the means from it.
void Tfrmcontasreceber_pgto::TotalComDesconto() {
  Mostra(rtotal, Valor(rliquido) - Valor(rdesconto2) + Valor(rjuros));
  MeiosExit();
}

// The percentage sets the money amount, rounded to cents: 5 % of 250.00 gives 12.50. Zero leaves
// rdesconto2 as it stands, so a discount typed in money is not wiped by passing through an empty
// percentage.
void Tfrmcontasreceber_pgto::rdesconto1Exit() {
  if (rdesconto1->value() != 0) Mostra(rdesconto2, (Valor(rliquido) * rdesconto1->value() / int64_t(100)).Rounded(2));
  TotalComDesconto();
}

// The reverse direction: 10.00 off 300.00 shows as 3.333, the field keeping three decimals. A zero
// net amount is skipped to avoid dividing by it. setValue emits no editingFinished, so the two
// discount handlers do not set each other off.
void Tfrmcontasreceber_pgto::rdesconto2Exit() {
  if (rliquido->value() != 0) rdesconto1->setValue(rdesconto2->value() * 100 / rliquido->value());
  TotalComDesconto();
}

// Extra days always count as a percentage of the net amount a day.
void Tfrmcontasreceber_pgto::rdiasExit() {
  // Starting again from the selection's interest keeps repeated visits from piling up extra days;
  // it also replaces whatever was typed in rjuros.
  Mostra(rjuros, FSelecao.Juros);
  if (rdias->value() != 0 && FConfig.Taxa != 0) {
    // Kept as a fraction of the net amount: 10 days at Taxa 0.1 make 0.01, which on 200.00 adds
    // 2.00 to the interest.
    JUROS_A_MAIS = rdias->value() * FConfig.Taxa / 100;
    Mostra(rjuros, Valor(rliquido) * (rdias->value() * FConfig.Taxa) / int64_t(100) + FSelecao.Juros);
  }
  TotalComDesconto();
}

void Tfrmcontasreceber_pgto::rjurosEnter() { valor_anterior = Valor(rjuros); }

// Acts only on a changed value, so merely passing through the field keeps the adjustment made by
// rdiasExit. With 6.00 in the selection and at opening, and a net of 200.00, typing 8.00 sets
// JUROS_A_MAIS to 0.01 and juros_desconto to -2.00.
void Tfrmcontasreceber_pgto::rjurosExit() {
  if (Valor(rjuros) != valor_anterior) {
    if (rjuros->value() != 0 && rliquido->value() != 0)
      JUROS_A_MAIS = (Valor(rjuros) - FSelecao.Juros).ToDouble() / rliquido->value();
    juros_desconto = juros_valor - Valor(rjuros);
  }
  TotalComDesconto();
}

// Last step of each recalculation. Against a total of 196.00, means of 200.00 leave rdiferenca at
// -4.00: negative is overpaid, positive still owed.
void Tfrmcontasreceber_pgto::MeiosExit() {
  Mostra(rsoma, Valor(rdinheiro) + Valor(rchequeav) + Valor(rchequeap) + Valor(rcartao) + Valor(rboleto));
  Mostra(rdiferenca, Valor(rtotal) - Valor(rsoma));
}

// The interest field starts disabled and opens only on a supervisor's authorization, then stays
// open while the form lives. It must be enabled before setFocus, since a disabled widget cannot
// take the focus.
void Tfrmcontasreceber_pgto::bt_alterarClick() {
  if (TfrmSenha_Supervisor::Autoriza(this)) {
    rjuros->setEnabled(true);
    rjuros->setFocus();
    // Called directly as well, because setFocus on a field that already has the focus sends no
    // FocusIn event.
    rjurosEnter();
  } else {
    MessageBox("Não autorizado!", "Atenção!", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    rdinheiro->setFocus();
  }
}

void Tfrmcontasreceber_pgto::rbancoClick() {
  rmeio->hide();
  // Activating the layout first makes minimumSizeHint count without the hidden panel; otherwise
  // the old, taller hint could keep the window from shrinking. Amounts already typed stay in the
  // hidden fields.
  layout()->activate();
  setMinimumHeight(0);
  resize(width(), std::max(ALTURA_BANCO, minimumSizeHint().height()));
}

void Tfrmcontasreceber_pgto::rcaixaClick() {
  rmeio->show();
  layout()->activate();
  resize(width(), std::max(ALTURA_CAIXA, minimumSizeHint().height()));
}

// Returns true when the payment may go on. Setting 0 refuses a discount in money outright; setting
// 1 accepts a percentage up to the limit and beyond it needs both the operator's yes and a
// supervisor. A refusal puts the focus back on the discount.
bool Tfrmcontasreceber_pgto::DescontoPermitido(const TConfigRecebimento& config) {
  const int64_t permitir = config.PermitirDesconto;
  const double limite = config.LimiteDesconto;
  if (permitir == 0 && rdesconto2->value() > 0) {
    MessageBox("Não é permitido dar desconto no recebimento! Favor se informar com a gerência!", "Atenção",
               TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    rdesconto2->setFocus();
    return false;
  }
  // The small margin absorbs floating-point noise at the limit: with a limit of 10, a field
  // showing 10.000 passes and 10.001 asks for authorization.
  if (permitir == 1 && rdesconto1->value() > limite + 0.0000001) {
    if (MessageBox("Desconto máximo permito:\r ---> R$ " + FormatFloat("###,###,##0.00", limite) + "%  <--- " + "\r" +
                       "É necessário autorização para prosseguir! " + "\r" + "Deseja continuar?",
                   "Atenção", TBotoesMensagem::bmSimNao, TIconeMensagem::imAviso) != TRespostaMensagem::rmSim) {
      rdesconto1->setFocus();
      return false;
    }
    if (!TfrmSenha_Supervisor::Autoriza(this)) {
      MessageBox("Desculpe! Seu acesso não foi autorizado!", "Aviso", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
      rdesconto1->setFocus();
      return false;
    }
  }
  return true;
}

// Puts the operator's answers into the record; false means the payment is not to be written and
// the form stays open. A bank payment needs only its movement's data and skips the questions about
// means, change and remainder.
bool Tfrmcontasreceber_pgto::Pergunta(TRecebimento& r) {
  const bool uma = r.Parcelas.size() == 1;
  if (rbanco->isChecked()) {
    // The document number goes into the history only when a single instalment is paid.
    const std::string historico =
        "Recebto. " + LeftStrNativeString(r.NomeCliente, 20) + (uma ? " - Docto: " + r.Parcelas[0].Documento : "");
    r.Banco = Tfrmcontasreceber_banco::Executar(r.DataPagamento, historico, this);
    return r.Banco.has_value();
  }
  if (r.Soma() == Currency()) {
    MessageBox("Favor informar o meio do recebimento!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return false;
  }
  Currency diferenca = r.Diferenca();
  if (diferenca < Currency()) {
    r.DiferencaComoCredito = MessageBox("A diferença será lançada como crédito?", "Atenção", TBotoesMensagem::bmSimNao,
                                        TIconeMensagem::imPergunta) == TRespostaMensagem::rmSim;
    if (!r.DiferencaComoCredito) {
      MessageBox("T R O C O \r" + Dinheiro(-diferenca), "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imInformacao);
      // Handing back change settles the difference, so no remainder is offered. Only this local
      // copy is cleared; the record's own amounts still show the overpayment.
      diferenca = Currency();
    }
  }
  if (uma || diferenca == Currency()) return true;
  r.GerarRestante = MessageBox("Deseja Gerar uma parcela do restante do Débito?", "Aviso", TBotoesMensagem::bmSimNao,
                               TIconeMensagem::imAviso) == TRespostaMensagem::rmSim;
  // Declining the first question continues without a remainder instalment, while declining this
  // confirmation calls off the whole payment.
  if (r.GerarRestante && MessageBox("Será feito um lançamento do restante do débito!", "Atenção",
                                    TBotoesMensagem::bmSimNao, TIconeMensagem::imInformacao) != TRespostaMensagem::rmSim) {
    MessageBox("Cancelado pelo usuário.", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imInformacao);
    return false;
  }
  return true;
}

void Tfrmcontasreceber_pgto::bt_gravarClick() {
  MeiosExit();
  // Read afresh on each Gravar, so a changed discount rule applies at once. An empty table yields
  // the default settings, whereas a missing result stops the payment.
  const std::optional<TConfigRecebimento> config = LeOuAvisa("Contas a receber", [](TConnection& conexao) {
    TQuery q(&conexao, "select * from c000001");
    q.Open();
    TConfigRecebimento c;
    if (q.IsEmpty()) return c;
    c.PermitirDesconto = q.FieldByName("CONTASRECEBER_DESCONTO_PERMITIR").AsInteger();
    c.LimiteDesconto = q.FieldByName("CONTASRECEBER_DESCONTO_PERCENT").AsFloat();
    c.Plano = q.FieldByName("PLANO_RECEBTO_CREDIARIO").AsString();
    return c;
  });
  if (!config || !DescontoPermitido(*config)) return;
  if (FParcelas.empty()) {
    MessageBox("Nenhuma parcela selecionada!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  // A payment of this till the back office had not confirmed is settled
  // first: made, the list the cashier chose from is no longer the back
  // office's; not known, its transaction may hold these rows.
  if (const std::optional<TRecebimentoPendente> anterior = AcertaRecebimento()) {
    // A pending payment found not made falls through both tests, and the new one goes ahead.
    if (anterior->Desfecho == TRecebimentoPendente::Feito) {
      reject();
      return;
    }
    if (anterior->Desfecho == TRecebimentoPendente::Incerto) {
      // Set here and after a write that got no answer or no confirmation, which distinguishes
      // those closings from an ordinary cancel.
      FSemResposta = true;
      MessageBox(MensagemRecebimentoPendente(*anterior), "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
      reject();
      return;
    }
  }
  TRecebimento r;
  r.Parcelas = FParcelas;
  r.CodCliente = FCliente.Codigo;
  r.NomeCliente = FCliente.Nome;
  r.CpfCliente = FCliente.Cpf;
  r.NomeNaTela = FNomeNaTela;
  r.DataPagamento = DataDe(edata->date());
  r.DataCaixa = FDataCaixa;
  r.DataSistema = frmmodulo->Ajustes.Data;
  r.Caixa = frmmodulo->Ajustes.Caixa;
  r.Operador = frmmodulo->Ajustes.Operador;
  r.NomeOperador = frmmodulo->Ajustes.NomeOperador;
  r.Plano = config->Plano;
  r.Liquido = Valor(rliquido);
  r.Desconto1 = rdesconto1->value();
  r.Desconto2 = Valor(rdesconto2);
  r.Juros = Valor(rjuros);
  r.Total = Valor(rtotal);
  int i = 0;
  // The order of this list must match the order of Meios: cash, cheque at sight, post-dated
  // cheque, card, boleto or deposit.
  for (QDoubleSpinBox* m : {rdinheiro, rchequeav, rchequeap, rcartao, rboleto}) r.Meios[i++] = Valor(m);
  r.TotalJuros = FSelecao.Juros;
  r.TotalCredito = FSelecao.Credito;
  r.JurosAMais = JUROS_A_MAIS;
  r.JurosDesconto = juros_desconto;
  // What the payment will number is known before the customer is asked
  // anything.
  const bool restante = !rbanco->isChecked() && r.Parcelas.size() > 1 && r.Diferenca() != Currency();
  // The remainder's counter is included whenever Pergunta could offer one, even if the operator
  // then declines. A change to Pergunta's conditions needs the same change in restante.
  if (!ContadoresDisponiveis(ContadoresDoRecebimento(rbanco->isChecked(), restante))) return;
  if (!Pergunta(r)) return;

  TResultadoRecebimento resultado;
  try {
    resultado = Grava(r);
  } catch (const EParcelaAlterada& e) {
    // Nothing was written and the selection is out of date, so the form closes for the cashier to
    // choose again.
    MessageBox(e.what(), "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    reject();
    return;
  } catch (const std::exception& e) {
    const TDbFailure falha = DatabaseFailure(e);
    // An unconfirmed commit may have been written after all. The form closes without a receipt,
    // and a later Gravar asks for the outcome through AcertaRecebimento first.
    FSemResposta = falha == TDbFailure::dfNoAnswer || falha == TDbFailure::dfUnconfirmed;
    MessageBox(MensagemFalhaGravacao(e), "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    reject();
    return;
  }
  ImprimeRecebimento(ReciboDoRecebimento(r, resultado));
  accept();
}

// Disables the form for the length of the write, so that a second click cannot start another
// payment.
TResultadoRecebimento Tfrmcontasreceber_pgto::Grava(const TRecebimento& r) {
  setEnabled(false);
  // A shared_ptr runs its deleter even for a null pointer. The form is therefore enabled again on
  // return and on an exception alike, before bt_gravarClick shows its message.
  const std::shared_ptr<void> reabilita(nullptr, [this](void*) {
    lbAguarde->hide();
    setEnabled(true);
  });
  return GravaRecebimento(r, [this](bool esperando) { lbAguarde->setVisible(esperando); });
}

// Returning true consumes the key. Otherwise Enter would travel on to the dialog and could press
// its default button halfway through the form.
bool Tfrmcontasreceber_pgto::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == rjuros && evento->type() == QEvent::FocusIn) rjurosEnter();
  if (evento->type() == QEvent::KeyPress) {
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    if (tecla->key() == Qt::Key_F7) {
      Application::Protect([this] { bt_alterarClick(); });
      return true;
    }
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
      QWidget* proximo = nullptr;
      if (objeto == edata) proximo = rdesconto1;
      if (objeto == rdesconto1) proximo = rdesconto2;
      if (objeto == rdesconto2) proximo = rdias;
      // Days lead past the interest field, which is normally locked; from either one the next stop
      // is the destination.
      if (objeto == rdias || objeto == rjuros) proximo = rcaixa;
      if (objeto == rcaixa) proximo = rdinheiro;
      if (objeto == rdinheiro) proximo = rchequeav;
      if (objeto == rchequeav) proximo = rchequeap;
      if (objeto == rchequeap) proximo = rcartao;
      if (objeto == rcartao) proximo = rboleto;
      // With the bank chosen the means are hidden, so Enter goes straight to Gravar.
      if (objeto == rbanco || objeto == rboleto) proximo = bt_gravar;
      if (proximo) {
        // Commits the typed text to the field's value before the focus moves, as the handlers then
        // calculate from value().
        if (auto* campo = qobject_cast<QAbstractSpinBox*>(objeto)) campo->interpretText();
        proximo->setFocus();
        if (auto* campo = qobject_cast<QAbstractSpinBox*>(proximo)) campo->selectAll();
        return true;
      }
    }
  }
  return QDialog::eventFilter(objeto, evento);
}
