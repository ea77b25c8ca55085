// The payment panel (F3): sale discount or surcharge, up to three payment
// forms with their amounts and instalments, total entered and change. The
// panel shows the sale's payment (Venda.Pagamento, PagamentoVenda.h): what
// the cashier types goes into it, its rules work on it and say which field
// follows, and the panel is drawn from it again.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/Aplicacao.h"
#include "app/Ganchos.h"
#include "app/IntegracaoTEF.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "sale/BloqueioEntrada.h"
#include "sale/Troca.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"

void LogGancho(const std::string& nome);

namespace {

// Focus moves after the focus change under way has ended.
void Foca(QWidget* w) {
  QTimer::singleShot(0, w, [w] {
    if (w->isVisible()) w->setFocus();
  });
}

}  // namespace

void TfrmVenda::MontaFechamento() {
  pn_fechamento = new QFrame(FConteudo);
  pn_fechamento->setObjectName("pn_fechamento");
  pn_fechamento->setGeometry(10, 34, 600, 584);
  pn_fechamento->hide();
  pn_fechamento->installEventFilter(this);
  auto rotulo = [this](const char* texto, int x, int y, int w, int pontos = 11) {
    auto* l = new QLabel(QString::fromUtf8(texto), pn_fechamento);
    l->setGeometry(x, y, w, 26);
    QFont f = l->font();
    f.setPointSize(pontos);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet("color: #10233a;");
    return l;
  };
  auto edit = [this](const char* nome, int x, int y, int w, bool leitura) {
    auto* e = new TEditNumerico(pn_fechamento, FormatoValor(Venda.CasasExibidas));
    e->setObjectName(nome);
    e->setGeometry(x, y, w, 34);
    QFont f = e->font();
    f.setPointSize(14);
    e->setFont(f);
    e->setReadOnly(leitura);
    if (leitura) e->setFocusPolicy(Qt::NoFocus);
    e->installEventFilter(this);
    return e;
  };
  auto lista = [this](const char* nome, int x, int y, int w) {
    auto* c = new QComboBox(pn_fechamento);
    c->setObjectName(nome);
    c->setGeometry(x, y, w, 34);
    QFont f = c->font();
    f.setPointSize(12);
    c->setFont(f);
    c->installEventFilter(this);
    return c;
  };
  auto* titulo = rotulo("F I N A L I Z A R   V E N D A", 10, 8, 580, 16);
  titulo->setAlignment(Qt::AlignCenter);

  cb_desc_acre = lista("cb_desc_acre", 20, 60, 250);
  for (const char* m : MODOS_DESC_ACRE) cb_desc_acre->addItem(QString::fromUtf8(m));
  cb_desc_acre->setFocusPolicy(Qt::NoFocus);
  ED_DESC_ACRE = edit("ED_DESC_ACRE", 290, 60, 290, false);
  ED_DESC_ACRE->SetDisplayFormat("##0.00%");

  rotulo("Formas de Pagamento", 20, 110, 300);
  cb_forma1 = lista("cb_forma1", 20, 140, 300);
  ed_forma1 = edit("ed_forma1", 330, 140, 150, false);
  cb_forma_parcela1 = lista("cb_forma_parcela1", 490, 140, 90);
  cb_forma2 = lista("cb_forma2", 20, 184, 300);
  ed_forma2 = edit("ed_forma2", 330, 184, 150, false);
  cb_forma_parcela2 = lista("cb_forma_parcela2", 490, 184, 90);
  cb_forma3 = lista("cb_forma3", 20, 228, 300);
  ed_forma3 = edit("ed_forma3", 330, 228, 150, false);
  cb_forma_parcela3 = lista("cb_forma_parcela3", 490, 228, 90);
  for (QComboBox* c : {cb_forma_parcela1, cb_forma_parcela2, cb_forma_parcela3})
    for (int i = 1; i <= 12; ++i) c->addItem(QString::number(i));

  rotulo("TOTALIZADOR:", 20, 300, 200);
  ed_totalizador = edit("ed_totalizador", 290, 296, 290, true);
  rotulo("TOTAL A PAGAR:", 20, 344, 200);
  ed_total_pagar = edit("ed_total_pagar", 290, 340, 290, true);
  lb_troco = rotulo("TROCO:", 20, 388, 200);
  lb_troco->setObjectName("lb_troco");
  ed_troco = edit("ed_troco", 290, 384, 290, true);
  ed_troco->setStyleSheet("color: white; background: #10233a;");
  // While money is still due the place of the change shows what is missing.
  ed_falta = edit("ed_falta", 290, 384, 290, true);
  ed_falta->setStyleSheet("color: rgb(255,210,0); background: #10233a;");
  ed_falta->hide();
  connect(ed_troco, &QLineEdit::textChanged, this, [this] { MostraTroco(); });

  bt_confirmar_fechamento = new QPushButton("CONFIRMAR", pn_fechamento);
  bt_confirmar_fechamento->setObjectName("bt_confirmar_fechamento");
  bt_confirmar_fechamento->setGeometry(20, 460, 270, 56);
  bt_confirmar_fechamento->installEventFilter(this);
  bt_cancelar_fechamento = new QPushButton("CANCELAR (ESC)", pn_fechamento);
  bt_cancelar_fechamento->setObjectName("bt_cancelar_fechamento");
  bt_cancelar_fechamento->setGeometry(310, 460, 270, 56);
  btncancelartef = new QPushButton("CANCELAR TEF (ESC)", pn_fechamento);
  btncancelartef->setObjectName("btncancelartef");
  btncancelartef->setGeometry(310, 520, 270, 50);
  btncancelartef->hide();
  // Holds the focus while a confirmation runs, so that no field of the panel
  // reacts to keys meanwhile.
  ED_FOCUS = new QWidget(pn_fechamento);
  ED_FOCUS->setObjectName("ED_FOCUS");
  ED_FOCUS->setGeometry(0, 0, 1, 1);
  // Out of the Tab and F11 order: never a stop of the operator's.
  ED_FOCUS->setFocusPolicy(Qt::ClickFocus);
  connect(bt_confirmar_fechamento, &QPushButton::clicked, this, [this] {
    // What is typed meanwhile (the next sale's first code) waits for its end.
    const TTrabalhoCaixa trabalho;
    Application::Protect([this] { bt_confirmar_fechamentoClick(); });
  });
  connect(bt_cancelar_fechamento, &QPushButton::clicked, this,
          [this] { Application::Protect([this] { bt_cancelar_fechamentoClick(); }); });
  connect(btncancelartef, &QPushButton::clicked, this, [this] { Application::Protect([this] { btncancelartefClick(); }); });
  connect(cb_desc_acre, &QComboBox::currentIndexChanged, this, [this] { Application::Protect([this] { cb_desc_acreChange(); }); });
  // What is typed or chosen goes into the sale's payment as it happens
  // (before form 1's TROCA is worked out from it).
  connect(ED_DESC_ACRE, &QLineEdit::textEdited, this, [this] { PagamentoDigitado(ED_DESC_ACRE); });
  for (int f = 1; f <= 3; ++f) {
    connect(EdForma(f), &QLineEdit::textEdited, this, [this, f] { PagamentoDigitado(EdForma(f)); });
    connect(CbForma(f), &QComboBox::currentIndexChanged, this, [this, f] { PagamentoDigitado(CbForma(f)); });
    connect(CbParcela(f), &QComboBox::currentIndexChanged, this, [this, f] { PagamentoDigitado(CbParcela(f)); });
  }
  connect(cb_forma1, &QComboBox::currentIndexChanged, this, [this] { Application::Protect([this] { TrocaNaForma1(); }); });

  QWidget::setTabOrder(ED_DESC_ACRE, cb_forma1);
  QWidget::setTabOrder(cb_forma1, ed_forma1);
  QWidget::setTabOrder(ed_forma1, cb_forma2);
  QWidget::setTabOrder(cb_forma2, ed_forma2);
  QWidget::setTabOrder(ed_forma2, cb_forma3);
  QWidget::setTabOrder(cb_forma3, ed_forma3);
  QWidget::setTabOrder(ed_forma3, bt_confirmar_fechamento);
  QWidget::setTabOrder(bt_confirmar_fechamento, cb_forma_parcela1);
  QWidget::setTabOrder(cb_forma_parcela1, cb_forma_parcela2);
  QWidget::setTabOrder(cb_forma_parcela2, cb_forma_parcela3);
  QWidget::setTabOrder(cb_forma_parcela3, bt_cancelar_fechamento);
}


TEditNumerico* TfrmVenda::EdForma(int forma) const {
  return forma == 1 ? ed_forma1 : forma == 2 ? ed_forma2 : forma == 3 ? ed_forma3 : nullptr;
}
QComboBox* TfrmVenda::CbForma(int forma) const {
  return forma == 1 ? cb_forma1 : forma == 2 ? cb_forma2 : forma == 3 ? cb_forma3 : nullptr;
}
QComboBox* TfrmVenda::CbParcela(int forma) const {
  return forma == 1 ? cb_forma_parcela1 : forma == 2 ? cb_forma_parcela2 : forma == 3 ? cb_forma_parcela3 : nullptr;
}

QWidget* TfrmVenda::CampoDoPainel(const TCampoPagamento& campo) const {
  switch (campo.Tipo) {
    case TCampoPagamento::cpDescAcre: return ED_DESC_ACRE;
    case TCampoPagamento::cpForma: return CbForma(campo.Forma);
    case TCampoPagamento::cpParcelas: return CbParcela(campo.Forma);
    case TCampoPagamento::cpValor: return EdForma(campo.Forma);
    case TCampoPagamento::cpConfirmar: return bt_confirmar_fechamento;
    case TCampoPagamento::cpNenhum: break;
  }
  return nullptr;
}

void TfrmVenda::CarregaListas(const std::vector<std::string>& nomes) {
  QStringList lista;
  for (const std::string& nome : nomes) lista << QString::fromStdString(nome);
  for (QComboBox* cb : {cb_forma1, cb_forma2, cb_forma3}) {
    QStringList atual;
    for (int i = 0; i < cb->count(); ++i) atual << cb->itemText(i);
    if (atual == lista) continue;
    const QSignalBlocker bloqueio(cb);
    cb->clear();
    cb->addItems(lista);
  }
}

void TfrmVenda::MostraPagamento() {
  const TPagamentoVenda& p = Venda.Pagamento;
  FMostrandoPagamento = true;
  if (!p.Regras.Formas.Nomes.empty()) CarregaListas(p.Regras.Formas.Nomes);
  cb_desc_acre->blockSignals(true);
  cb_desc_acre->setCurrentIndex(p.Modo);
  cb_desc_acre->blockSignals(false);
  ED_DESC_ACRE->SetDisplayFormat(p.Modo == 0 || p.Modo == 2 ? "##0.00%" : FormatoValor(Venda.CasasExibidas));
  ED_DESC_ACRE->SetValue(p.DescAcre);
  ED_DESC_ACRE->setEnabled(!p.DescontoFixo);
  for (int f = 1; f <= 3; ++f) {
    const TFormaPainel& forma = p.Formas[f - 1];
    QComboBox* cb = CbForma(f);
    int i = forma.Forma.empty() ? -1 : cb->findText(QString::fromStdString(forma.Forma));
    if (i < 0 && !forma.Forma.empty()) {
      // A form the list no longer has (a sale taken up after a restart).
      cb->addItem(QString::fromStdString(forma.Forma));
      i = cb->count() - 1;
    }
    cb->setCurrentIndex(i);
    const bool emUso = f == 1 || forma.EmUso;
    cb->setVisible(emUso);
    EdForma(f)->SetValue(forma.Valor);
    EdForma(f)->setVisible(emUso);
    CbParcela(f)->setVisible(emUso && forma.Parcelas > 0);
    if (forma.Parcelas > 0) CbParcela(f)->setCurrentIndex(forma.Parcelas - 1);
  }
  ed_forma1->setReadOnly(!p.VoucherDaForma1().empty());
  ed_total_pagar->SetValue(p.TotalPagar);
  ed_totalizador->SetValue(p.Totalizador);
  ed_troco->SetValue(p.Troco);
  FMostrandoPagamento = false;
}

void TfrmVenda::PagamentoDigitado(QObject* campo) {
  if (FMostrandoPagamento) return;
  TPagamentoVenda& p = Venda.Pagamento;
  if (campo == ED_DESC_ACRE) p.DescAcre = ED_DESC_ACRE->Dinheiro();
  for (int f = 1; f <= 3; ++f) {
    TFormaPainel& forma = p.Formas[f - 1];
    if (campo == CbForma(f)) forma.Forma = CbForma(f)->currentText().toStdString();
    if (campo == EdForma(f)) forma.Valor = EdForma(f)->Dinheiro();
    if (campo == CbParcela(f) && CbParcela(f)->isVisible()) forma.Parcelas = CbParcela(f)->currentIndex() + 1;
  }
}

void TfrmVenda::MostraTroco() {
  const Currency troco = Venda.Pagamento.Troco;
  ed_troco->setStyleSheet(troco <= 0 ? "color: white; background: #10233a;" : "color: rgb(255,0,0); background: #10233a;");
  const bool falta = troco < 0;
  lb_troco->setText(falta ? "FALTA:" : "TROCO:");
  ed_falta->SetValue(falta ? -troco : Currency());
  ed_falta->setVisible(falta);
  ed_troco->setVisible(!falta);
}

// ============================================================ opening

void TfrmVenda::FecharCupom1Click() {
  if (!Venda.Aberta) {
    Imprime_display("Não há cupom aberto!", clYellow);
    Pausa(1000);
    Imprime_display_anterior();
    return;
  }
  if (Venda.rTotal_Venda <= 0) {
    // A sale opened for a document that a stop (a claim the back office or
    // the fuel database did not answer) left unsettled is settled first: it
    // is given up, the cashier told, when the document never came in.
    if (Venda.Origem.Tipo != toNenhuma && FOrigem.Acerta(false) != TAcertoOrigem::Segue) return;
    MostraRecusa("CUPOM ESTÁ ZERADO! REGISTRE UM ITEM OU CANCELE A VENDA (F4).");
    return;
  }
  // The promotions over the items as they now stand.
  AtualizarDescontoTotal(Caixa, Venda);
  pn_fechamento->move(grid_topo->pos());
  TRecusaDesconto recusa;
  const TCampoPagamento campo = Venda.AbrePagamento(RegrasDoCaixa(Caixa), recusa);
  pn_principal->setEnabled(false);
  pn_fechamento->show();
  pn_fechamento->raise();
  SetMenuAtivo(pop_fechamento);
  img_foto_produto->hide();
  MostraPagamento();
  MostraRecusaDesconto(recusa);
  CampoDoPainel(campo)->setFocus();
  if (campo.Tipo == TCampoPagamento::cpDescAcre) ED_DESC_ACRE->selectAll();

  if (Caixa.Ajustes().Parametros.PERGUNTA_PLACA == 0) {
    if (KDialog("Deseja Informar Placa?", "DoriReduru", tdtPergunta, true, 0)) {
      if (Ganchos.Placa) {
        const std::optional<TVeiculo> veiculo = Ganchos.Placa();
        Venda.PlacaNoDocumento = veiculo.has_value();
        if (veiculo) PlacaInformada(*veiculo, Venda.Cliente);
      } else
        LogGancho("Tfrm_placa");
    } else {
      Venda.PlacaNoDocumento = false;
    }
  }
}

// ============================================================ discount or surcharge

void TfrmVenda::ED_DESC_ACREEnter() {
  Imprime_display("Informe o Desconto em %... (F6 Altera)", clWhite);
  FAlteraTipoDesconto = true;
}

void TfrmVenda::ED_DESC_ACREExit() {
  FAlteraTipoDesconto = false;
  if (!pn_fechamento->isVisible()) return;
  PagamentoDigitado(ED_DESC_ACRE);
  CalculoDescontoPainel();
}

void TfrmVenda::CalculoDescontoPainel() {
  const TRecusaDesconto recusa = Venda.DescontoDoPagamento();
  MostraPagamento();
  MostraRecusaDesconto(recusa);
}

void TfrmVenda::MostraRecusaDesconto(const TRecusaDesconto& recusa) {
  switch (recusa.Motivo) {
    case TRecusaDesconto::rdNenhuma: break;
    case TRecusaDesconto::rdNegativo: RecusaEm(ED_DESC_ACRE, recusa.Mensagem); break;
    case TRecusaDesconto::rdSupervisor: AbreSenha("Desc/Acresc Cupom"); break;
    case TRecusaDesconto::rdModo: KDialog(recusa.Mensagem, "DoriReduru", tdtErro, false, 0); break;
    case TRecusaDesconto::rdMaiorQueTotal: MostraRecusa(recusa.Mensagem); break;
  }
}

void TfrmVenda::DescontoouAcrscimo1Click() {
  if (!FAlteraTipoDesconto) return;
  cb_desc_acre->setCurrentIndex((cb_desc_acre->currentIndex() + 1) % 4);
}

void TfrmVenda::cb_desc_acreChange() {
  const int modo = cb_desc_acre->currentIndex();
  if (modo < 0) return;
  const std::string recusa = Venda.Pagamento.MudaModo(modo, ED_DESC_ACRE->Dinheiro());
  if (recusa.empty()) {
    MostraPagamento();
    const char* const mensagens[] = {"Informe o valor do Desconto em %... (F6 Altera)",
                                     "Informe o valor do Desconto em R$... (F6 Altera)",
                                     "Informe o valor do Acréscimo em %... (F6 Altera)",
                                     "Informe o valor do Acréscimo em R$... (F6 Altera)"};
    Imprime_display(mensagens[modo], clWhite);
  } else {
    KDialog(recusa, "DoriReduru", tdtErro, false, 0);
    CalculoDescontoPainel();
  }
  ED_DESC_ACRE->setFocus();
  ED_DESC_ACRE->selectAll();
}

// ============================================================ payment forms

void TfrmVenda::cb_formaEnter(int forma) {
  const char* const mensagens[] = {"Escolha a Forma de Pagamento...(F11 Retorna)", "Escolha a 2a. Forma de Pgto...(F11 Retorna)",
                                   "Escolha a 3a. Forma de Pgto...(F11 Retorna)"};
  Imprime_display(mensagens[forma - 1], clWhite);
}

void TfrmVenda::cb_formaKeyPress(int forma) {
  PagamentoDigitado(CbForma(forma));
  if (const std::string recusa = Venda.Pagamento.RecusaTroca(forma); !recusa.empty()) {
    MostraRecusa(recusa);
    return;
  }
  const TCampoPagamento campo = Venda.Pagamento.FormaEscolhida(forma);
  MostraPagamento();
  CampoDoPainel(campo)->setFocus();
}

void TfrmVenda::cb_forma_parcelaKeyPress(int forma) { EdForma(forma)->setFocus(); }

bool TfrmVenda::cb_formaExit(int forma) {
  if (!pn_fechamento->isVisible()) return true;
  const std::string recusa = Venda.Pagamento.RecusaRepetida(forma);
  if (recusa.empty()) return true;
  RecusaEm(CbForma(forma), recusa);
  return false;
}

void TfrmVenda::ed_formaEnter(int forma) {
  if (forma == 1 && !Venda.Pagamento.VoucherDaForma1().empty()) {
    Imprime_display("Valor do voucher de troca, não se altera...(F11 Retorna)", clWhite);
    return;
  }
  Imprime_display("Informe o valor para " + Venda.Pagamento.Nome(forma) + "...(F11 Retorna)", clWhite);
}

void TfrmVenda::ed_formaExit(int forma) {
  if (!pn_fechamento->isVisible()) return;
  PagamentoDigitado(EdForma(forma));
  const TCampoPagamento campo = Venda.Pagamento.ValorInformado(forma);
  MostraPagamento();
  if (QWidget* proximo = CampoDoPainel(campo)) Foca(proximo);
}

// Stepping back (F11): where each field steps back to (none: the next one).
QWidget* TfrmVenda::DestinoDaVolta(QObject* campo) const {
  if (campo == cb_forma1) return ED_DESC_ACRE;
  if (campo == ed_forma1 || campo == ed_forma2) return cb_forma1;
  if (campo == cb_forma2) return ed_forma1;
  if (campo == cb_forma3) return ed_forma2;
  return nullptr;
}

// The field left by a step back does not run its exit handler.
bool TfrmVenda::VoltaFoco(QObject* deixado) {
  if (!FVoltaFoco || !DestinoDaVolta(deixado)) return false;
  FVoltaFoco = false;
  return true;
}

// From CONFIRMAR the step back is to the last amount shown; from the other
// fields straight to where the field steps back to (passing through the
// next field would run its handlers). From the first form's choice it is
// to the sale's discount, when the panel lets it be given (an item discount
// or a promotion holds it), else nowhere. The focus never ends on a control
// the operator cannot see.
void TfrmVenda::Voltar1Click() {
  QWidget* atual = focusWidget();
  if (atual == cb_forma1 && !ED_DESC_ACRE->isEnabled()) return;
  if (atual == bt_confirmar_fechamento) {
    for (int f = 3; f >= 1; --f)
      if (EdForma(f)->isVisible()) {
        Foca(EdForma(f));
        return;
      }
  }
  if (QWidget* destino = DestinoDaVolta(atual)) {
    FVoltaFoco = true;
    destino->setFocus();
    FVoltaFoco = false;
    return;
  }
  focusNextChild();
  QWidget* foco = focusWidget();
  if (!foco || !foco->isVisible() || !pn_fechamento->isAncestorOf(foco)) Foca(cb_forma1);
}

void TfrmVenda::FinalizarForma(int posicao) {
  // The payment is not changed under a confirmation, nor by a key typed
  // while the till worked.
  if (FConfirmando || RecusaTeclaAdiantada()) return;
  const TCampoPagamento campo = Venda.Pagamento.QuitaCom(posicao);
  MostraPagamento();
  if (QWidget* proximo = CampoDoPainel(campo)) Foca(proximo);
  bt_confirmar_fechamentoClick();
}

// ============================================================ leaving the panel

void TfrmVenda::Cancelar1Click() {
  if (btncancelartef->isVisible()) {
    btncancelartefClick();
    return;
  }
  bt_cancelar_fechamentoClick();
}

// The operator stops the TEF wait under way.
void TfrmVenda::btncancelartefClick() { IntegracaoTEF().FCanceladoPeloOperador = true; }

void TfrmVenda::bt_cancelar_fechamentoClick() {
  pn_fechamento->hide();
  pn_principal->setEnabled(true);
  SetMenuAtivo(pop_principal);
  FocoCodigo();
  if (!Venda.bTotalizado) Imprime_display("INFORME O PRODUTO...", clWhite);
}

// ============================================================ CONFIRMAR

void TfrmVenda::bt_confirmar_fechamentoEnter() {
  const Currency troco = Venda.Pagamento.Troco;
  if (troco <= 0)
    Imprime_display("[ENTER] Confirma o fechamento...", clWhite);
  else
    Imprime_display(
        "Troco: R$ " + formatfloat(FormatoValor(Venda.CasasExibidas), troco, Casas()) + "  - [ENTER] Confirmar",
        clWhite);
}

std::string TfrmVenda::ConfereValores() { return FConfirmacao.ConfereValores(); }
