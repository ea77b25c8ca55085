// The exchange form, and the sale screen's exchange and voucher commands.
#include "sale/venda_troca.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/senha_supervisor.h"
#include "fiscal/base/VexoUtil.h"
#include "report/RelDados.h"
#include "report/RelDocumento.h"
#include "sale/BloqueioEntrada.h"
#include "sale/venda.h"

// Carries an exchange from the number of an earlier sale to a voucher, and a voucher into the
// payment of an open sale. TrocaDaVenda looks the sale up and runs the form modally; the form
// collects the ticked lines, asks for a supervisor, has the voucher written and only then prints
// it. On the paying side, I1Click shows the voucher field and rz_voucher_trocaKeyPress finds the
// voucher, opens the closing panel, takes the voucher in a transaction and puts it in payment form
// 1. The database holds the voucher's state between the two halves, so a lost printout loses no
// money.
void LogGancho(const std::string& nome);

namespace {

// The order has to match the header labels and the column count set in the constructor. The loop
// that greys exchanged lines also relies on ccNome to ccTotal being consecutive.
enum TColuna { ccMarca, ccNome, ccPreco, ccQtde, ccTotal, ccCodigo };

// Leaving out Qt::ItemIsEditable makes the cell read-only. The table takes ownership of the item
// once it is set in a row.
QTableWidgetItem* Celula(const std::string& texto, bool direita) {
  auto* item = new QTableWidgetItem(QString::fromStdString(texto));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (direita) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// How the cashier is told a voucher: its number and value.
std::string DescreveVoucher(const TVoucherTroca& voucher) {
  return "Voucher de troca nº " + voucher.Ident + " de R$ " + FormatFloatBr(voucher.Valor, "#,##0.00");
}

}  // namespace

// ============================================================ the exchange form

Tfrmvenda_troca::Tfrmvenda_troca(const TCaixaDaVenda& caixa, const TVendaTroca& venda, QWidget* parent)
    : QDialog(parent), scod_cupom(venda.Numero), FCaixa(caixa), FBanco(caixa.Banco()), FVenda(venda) {
  setObjectName("frmvenda_troca");
  setWindowTitle("Troca de Mercadoria");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowState(Qt::WindowMaximized);
  // TrocaDaVenda creates the form on the stack, so Qt must not delete it on closing. It also keeps
  // the issued voucher readable after the form has closed.
  setAttribute(Qt::WA_DeleteOnClose, false);
  const std::string fundo = Application::Folder() + "img/fundo_pdv.jpg";
  if (FileExists(fundo)) FFundo.load(QString::fromStdString(fundo));

  pn_principal = new QFrame(this);
  pn_principal->setObjectName("pn_principal");
  pn_principal->setStyleSheet("QFrame#pn_principal { background: #e8edf3; border: 3px solid #10233a; }");
  pn_principal->resize(820, 560);
  auto* layout = new QVBoxLayout(pn_principal);
  lb_titulo = new QLabel(QString::fromUtf8("Selecione os Produtos que serão trocados"), pn_principal);
  QFont f = lb_titulo->font();
  f.setPointSize(16);
  f.setBold(true);
  lb_titulo->setFont(f);
  lb_titulo->setAlignment(Qt::AlignCenter);
  lb_titulo->setStyleSheet("color: #10233a;");
  layout->addWidget(lb_titulo);

  grid_venda = new QTableWidget(static_cast<int>(venda.Itens.size()), 6, pn_principal);
  grid_venda->setObjectName("grid_venda");
  grid_venda->setHorizontalHeaderLabels({"X", QString::fromUtf8("Nome do Produto"), QString::fromUtf8("Preço Unit"), "QT",
                                         "Total", "Codigo"});
  grid_venda->setColumnHidden(ccCodigo, true);
  grid_venda->verticalHeader()->hide();
  grid_venda->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_venda->horizontalHeader()->setSectionResizeMode(ccNome, QHeaderView::Stretch);
  grid_venda->setColumnWidth(ccMarca, 40);
  // Row r shows venda.Itens[r], and Marcadas goes back from row to item by the same index. Sorting
  // the grid or inserting rows would make it return the wrong lines.
  for (int r = 0; r < grid_venda->rowCount(); ++r) {
    const TItemTroca& item = venda.Itens[r];
    auto* marca = new QTableWidgetItem();
    marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    marca->setCheckState(Qt::Unchecked);
    grid_venda->setItem(r, ccMarca, marca);
    grid_venda->setItem(r, ccNome, Celula(item.Trocado ? item.Nome + " (TROCADO)" : item.Nome, false));
    grid_venda->setItem(r, ccPreco, Celula(FormatFloatBr(item.Preco, "#,##0.00"), true));
    grid_venda->setItem(r, ccQtde, Celula(FormatFloatBr(item.Qtde, "#,##0.###"), true));
    grid_venda->setItem(r, ccTotal, Celula(FormatFloatBr(item.Valor, "#,##0.00"), true));
    grid_venda->setItem(r, ccCodigo, Celula(item.Produto, false));
    // This is display only: the box of an exchanged line can still be ticked, and Finalizar1Click
    // puts the chosen lines to RecusaDaTroca.
    if (item.Trocado)
      for (int c = ccNome; c <= ccTotal; ++c) grid_venda->item(r, c)->setForeground(Qt::gray);
  }
  // Space ticks the line under the cursor, as a click on its box does.
  connect(grid_venda, &QTableWidget::cellActivated, this, [this](int r, int) {
    // The column is ignored, so activating any cell of the row toggles its box.
    QTableWidgetItem* m = grid_venda->item(r, ccMarca);
    m->setCheckState(m->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
  layout->addWidget(grid_venda, 1);
  auto* teclas = new QLabel("F2 - Concluir          F3 - Reimprimir Voucher          ESC - Voltar", pn_principal);
  teclas->setFont(f);
  teclas->setStyleSheet("color: #10233a;");
  teclas->setAlignment(Qt::AlignCenter);
  layout->addWidget(teclas);

  // The form's commands, on its popup menu (right button) and on their keys.
  pop = new QMenu(this);
  // Adds one menu entry and files its action under the key, so the menu and keyPressEvent trigger
  // the same action. A second command on the same key would replace the first in FComandos but
  // stay in the menu.
  auto comando = [this](const char* legenda, int tecla, void (Tfrmvenda_troca::*acao)()) {
    QAction* a = pop->addAction(QString::fromUtf8(legenda));
    a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WidgetShortcut);  // the form reads its keys itself
    // With a null handler nothing is connected, so triggering the action does nothing.
    if (acao) connect(a, &QAction::triggered, this, Application::Protegido(this, acao));
    FComandos[tecla] = a;
  };
  comando("Concluir", Qt::Key_F2, &Tfrmvenda_troca::Finalizar1Click);
  comando("Reimprimir Voucher", Qt::Key_F3, &Tfrmvenda_troca::ReimprimeVoucherClick);
  comando("Cancelar", Qt::Key_F4, nullptr);
  comando("Conciliar", Qt::Key_F5, nullptr);
  comando("Menu Fiscal", Qt::Key_F8, &Tfrmvenda_troca::MenuFiscal1Click);
  comando("Retornar", Qt::Key_Escape, &Tfrmvenda_troca::Retornar1Click);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { pop->popup(mapToGlobal(p)); });
  grid_venda->setFocus();
  if (grid_venda->rowCount() > 0) grid_venda->setCurrentCell(0, ccMarca);
}

// The keys are the Codigo of the sale's lines, not the product code kept in the hidden column. Two
// lines of the same product can therefore be told apart.
std::set<std::string> Tfrmvenda_troca::Marcadas() const {
  std::set<std::string> linhas;
  for (int r = 0; r < grid_venda->rowCount(); ++r)
    if (grid_venda->item(r, ccMarca)->checkState() == Qt::Checked) linhas.insert(FVenda.Itens[r].Codigo);
  return linhas;
}

// The order matters: an empty or refused selection ends before a supervisor is called, and nothing
// is written until one has authorised it. FVoucher is set only once EmiteVoucherTroca returns, so
// after a failure the form stays open without a voucher. From there on the exchange stands, and
// the form closes even if printing fails.
void Tfrmvenda_troca::Finalizar1Click() {
  const std::set<std::string> linhas = Marcadas();
  // A voucher of nothing would only flag the sale.
  if (linhas.empty()) {
    KDialog("Selecione os produtos que serão trocados.", "Troca de Mercadoria", tdtInfo, false, 0);
    return;
  }
  // What cannot be exchanged is told before anyone is called.
  if (const std::string recusa = RecusaDaTroca(FVenda, linhas); !recusa.empty()) {
    Recusa(recusa);
    return;
  }
  // A voucher is money out of the till: a supervisor authorises it.
  const std::optional<int> supervisor = TfrmSenha_Supervisor::Autoriza(this);
  if (!supervisor) return;
  try {
    FVoucher = EmiteVoucherTroca(FBanco, FVenda, linhas);
  } catch (const Exception& e) {
    LogPDV("Troca da venda " + scod_cupom + ": " + e.what());
    Recusa(e.what());
    return;
  }
  const std::string voucher = DescreveVoucher(*FVoucher);
  LogPDV("Troca da venda " + scod_cupom + " autorizada pelo supervisor " + IntToStr(*supervisor) + ": " + voucher);
  Imprime(*FVoucher, "Troca da venda " + scod_cupom + " concluída.\r" + voucher);
  accept();
}

// An exchange already written (its printout lost) is printed from here.
void Tfrmvenda_troca::Recusa(const std::string& motivo) {
  // The database is asked at each refusal, so the hint about F3 depends on the vouchers open at
  // that moment and not on what the form knew when it opened.
  const bool aberto = !VouchersAbertosDaVenda(FBanco, scod_cupom).empty();
  KDialog(motivo + (aberto ? "\rO voucher em aberto desta venda é impresso outra vez com F3." : ""),
          "Troca de Mercadoria", tdtErro, false, 0);
}

// The voucher is written: a printer that fails leaves it to be printed
// again (F3) or redeemed by its number, which the cashier is told after
// `aviso`.
void Tfrmvenda_troca::Imprime(const TVoucherTroca& voucher, const std::string& aviso) {
  try {
    // An empty result means the voucher went to the printer; otherwise it is the path of the PDF,
    // and the message tells the cashier which.
    const std::string pdf = ImprimeVoucherTroca(voucher);
    KDialog(aviso + "\r" +
                (pdf.empty()
                     ? "Impresso na impressora " + TRelDocumento::FilaDaPorta(FCaixa.Ajustes().Impressora.Porta) + "."
                     : "Gravado em PDF:\r" + pdf),
            "Troca de Mercadoria", tdtInfo, false, 0);
  } catch (const std::exception& e) {
    LogPDV("Impressão do voucher de troca " + voucher.Ident + ": " + e.what());
    KDialog(aviso + "\rO voucher não foi impresso:\r" + e.what() + "\rImprima-o outra vez com F3 na troca desta venda.",
            "Troca de Mercadoria", tdtErro, false, 0);
  }
}

void Tfrmvenda_troca::ReimprimeVoucherClick() {
  const std::vector<TVoucherTroca> abertos = VouchersAbertosDaVenda(FBanco, scod_cupom);
  if (abertos.empty()) {
    KDialog("A venda " + scod_cupom + " não tem voucher de troca em aberto.", "Troca de Mercadoria", tdtInfo, false,
            0);
    return;
  }
  // A sale may have several open vouchers, and each gets its own log line, printout and message.
  // Imprime catches a printing error itself, so one failure does not keep the next voucher from
  // being printed.
  for (const TVoucherTroca& voucher : abertos) {
    LogPDV("Voucher de troca " + voucher.Ident + " da venda " + scod_cupom + " impresso outra vez");
    Imprime(voucher, DescreveVoucher(voucher));
  }
}

void Tfrmvenda_troca::MenuFiscal1Click() {
  // The fiscal menu is reached through a hook; when none is installed, the call is only logged.
  if (Ganchos.MenuFiscal)
    Ganchos.MenuFiscal();
  else
    LogGancho("TfrmMenu_Fiscal");
}

void Tfrmvenda_troca::Retornar1Click() { reject(); }

// The grid passes on the keys it does not use (F2 edits nothing here).
void Tfrmvenda_troca::keyPressEvent(QKeyEvent* event) {
  auto comando = FComandos.find(event->key());
  // Only bare keys run commands. A combination such as Ctrl+F2 goes to QDialog, as does a key
  // without an entry in FComandos.
  if (comando == FComandos.end() || event->modifiers() != Qt::NoModifier) {
    QDialog::keyPressEvent(event);
    return;
  }
  comando->second->trigger();
}

void Tfrmvenda_troca::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Centres the fixed-size panel: a 1920 x 1080 window puts it at (550, 260). The lower limit of 0
  // keeps its top left corner in view on a smaller window; at 800 x 600 it sits at (0, 20).
  pn_principal->move(std::max(0, (width() - pn_principal->width()) / 2),
                     std::max(0, (height() - pn_principal->height()) / 2));
}

void Tfrmvenda_troca::paintEvent(QPaintEvent* event) {
  if (FFundo.isNull()) {
    QDialog::paintEvent(event);
    return;
  }
  // The picture is stretched to the whole window without keeping its proportions.
  QPainter(this).drawPixmap(rect(), FFundo);
}

// ============================================================ the sale screen's commands

void TfrmVenda::troca_produtoClick() {
  // An exchange starts only between sales, so the number panel never opens over a running one.
  if (Venda.Aberta) {
    MostraRecusa("CUPOM ABERTO!");
    return;
  }
  Imprime_display("DIGITE O NUMERO DO CUPOM...", clWhite);
  pn_numero_cupom->show();
  pn_numero_cupom->raise();
  // The zero is selected as a whole, so the first digit typed replaces it.
  ed_numero_cupom->SetValue(0);
  ed_numero_cupom->setFocus();
  ed_numero_cupom->selectAll();
}

void TfrmVenda::TrocaDaVenda(const std::string& numero) {
  const bool porNFCe = Caixa.Ajustes().Parametros.ATIVA_N_FISCAL == Caixa.Ajustes().Fiscal;
  const std::optional<TVendaTroca> venda = VendaParaTroca(Caixa.Banco(), numero, porNFCe);
  if (!venda) {
    MostraRecusa("CUPOM NÃO ENCONTRADO!");
  } else if (venda->Cancelada) {
    MostraRecusa("CUPOM CANCELADO NÃO PODE SER TROCADO!");
  } else {
    // ShowModal returns only when the form closes, so the number panel has to go and input has to
    // be released before it. The two refusals above leave the panel as it is.
    pn_numero_cupom->hide();
    BlockInput(false);
    // The sale screen's keys (F2 among them) wait for the form.
    SetMenuAtivo(nullptr);
    Tfrmvenda_troca troca(Caixa, *venda, this);
    ShowModal(troca);
  }
  Imprime_display("NUMERO DO CUPOM: " + Venda.Numero, clWhite);
  Imprime_display("INFORME O PRODUTO...", clWhite);
}

void TfrmVenda::MontaVoucherTroca() {
  pn_voucher_troca = new QFrame(FConteudo);
  pn_voucher_troca->setObjectName("pn_voucher_troca");
  pn_voucher_troca->setGeometry(60, 300, 480, 70);
  pn_voucher_troca->setStyleSheet("QFrame#pn_voucher_troca { background: #e8edf3; border: 3px solid #f0a000; }");
  auto* rotulo = new QLabel("Voucher:", pn_voucher_troca);
  rotulo->setGeometry(16, 16, 130, 36);
  QFont f = rotulo->font();
  f.setPointSize(14);
  f.setBold(true);
  rotulo->setFont(f);
  rz_voucher_troca = new TEditNumerico(pn_voucher_troca, "000000000000");
  rz_voucher_troca->setObjectName("rz_voucher_troca");
  rz_voucher_troca->setGeometry(150, 16, 310, 36);
  // The filter lets the sale screen see the field's keys before the field handles them.
  rz_voucher_troca->installEventFilter(this);
  pn_voucher_troca->hide();
}

void TfrmVenda::I1Click() {
  if (!Venda.Aberta) {
    MostraRecusa("Sem venda Aberta");
    return;
  }
  pn_voucher_troca->show();
  pn_voucher_troca->raise();
  rz_voucher_troca->clear();
  rz_voucher_troca->setFocus();
}

void TfrmVenda::rz_voucher_trocaKeyPress(int key) {
  // The panel closes whatever the outcome. Every key except Escape is then treated as confirming
  // the number, so the caller must pass on only keys that mean that.
  pn_voucher_troca->hide();
  if (key == Qt::Key_Escape) {
    FocoCodigo();
    return;
  }
  const std::string digitado = rz_voucher_troca->text().toStdString();
  // Tested before VoucherAberto, because a voucher this sale has already taken should lead back to
  // its payment, not through the search for open ones. NumeroDoVoucher puts the typed text in the
  // form that is compared with the stored Ident.
  if (!Venda.Pagamento.Voucher.Ident.empty() && NumeroDoVoucher(digitado) == Venda.Pagamento.Voucher.Ident) {
    // Taken by this sale already (typed before, or before a restart): it is
    // in the payment.
    Imprime_display("Voucher já está nesta venda.", clYellow);
    Pausa(1500);
    FecharCupom1Click();
    return;
  }
  const std::optional<TVoucherTroca> voucher = VoucherAberto(Caixa.Banco(), digitado);
  if (!voucher) {
    MostraRecusa("Voucher não encontrado ou já resgatado.");
    FocoCodigo();
    return;
  }
  FecharCupom1Click();
  if (!pn_fechamento->isVisible()) return;  // a sale of nothing: the voucher stays open
  // A reference, and the iterator found next points into the same list. The list must not change
  // until *troca is read further down.
  const std::vector<std::string>& formas = Venda.Pagamento.Regras.Formas.Nomes;
  const auto troca = std::find_if(formas.begin(), formas.end(), FormaTroca);
  // Checked before the transaction, so backing out only has to cancel the closing: no voucher has
  // been taken yet.
  if (troca == formas.end()) {
    bt_cancelar_fechamentoClick();
    MostraRecusa("Forma de pagamento TROCA não encontrada.");
    return;
  }
  // The voucher pays the sale as form 1, taken for this sale from now on
  // (one taken before by it is open again): redeemed with the sale's
  // records, open again when the sale does not happen.
  TConnection& c = Caixa.Banco();
  bool tomado = false;
  c.StartTransaction();
  try {
    // Release and taking share one transaction and the same sale key. If the sale held voucher A
    // and B is typed, A is opened and B taken together, and an error in between leaves A with the
    // sale.
    ReabreVouchers(c, codifica_cupom(Caixa.Ajustes().Serie, Venda.Numero));
    tomado = TomaVoucher(c, voucher->Ident, codifica_cupom(Caixa.Ajustes().Serie, Venda.Numero), Venda.rTotal_Venda, Caixa.Ajustes().Operador);
    c.Commit();
  } catch (...) {
    // The transaction may already have ended when the error arrives, hence the test. Rethrowing
    // passes the original error on to the caller.
    if (c.InTransaction()) c.Rollback();
    throw;
  }
  if (!tomado) {
    // Taken by another sale since it was read.
    Venda.Pagamento.Voucher = {};
    bt_cancelar_fechamentoClick();
    MostraRecusa("Voucher não encontrado ou já resgatado.");
    return;
  }
  // Leaving the discount field works the sale's figures out before.
  ed_forma1->setFocus();
  const TCampoPagamento campo = Venda.Pagamento.VoucherNaForma1({voucher->Ident, voucher->Valor}, *troca);
  MostraPagamento();
  // VoucherNaForma1 names the field to go to next. If the panel has no widget for it, focus stays
  // where it is.
  if (QWidget* proximo = CampoDoPainel(campo)) proximo->setFocus();
}

// Form 1 chosen: the voucher's TROCA takes the voucher's value, which the
// cashier cannot change (the panel shows it read-only).
void TfrmVenda::TrocaNaForma1() {
  // MostraPagamento refills the panel, which could lead back here; while the flag is set, a change
  // is not taken as the cashier's choice.
  if (FMostrandoPagamento) return;
  Venda.Pagamento.AplicaVoucher();
  MostraPagamento();
}
