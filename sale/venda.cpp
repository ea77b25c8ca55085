// The sale form: its layout, command sets, message line, start, recovery
// of an unfinished sale and close.
#include "sale/venda.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <cmath>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/IntegracaoTEF.h"
#include "app/TecladoNumerico.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/msg_operador.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/ArquivosEnvio.h"
#include "sale/Balanca.h"
#include "sale/BloqueioEntrada.h"
#include "app/Produtos.h"
#include "sale/GradeVenda.h"
#include "sale/ModuloExterno.h"
#include "sale/PreVendasRetaguarda.h"
#include "sale/DocumentoVenda.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/Troca.h"
#include "sale/UFuncoes.h"
#include "sale/uVendaClass.h"
#include "sale/notasconsumidor.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sat/VexoSAT.h"
#include "devices/VexoBAL.h"

// ============================================================ unit routines

bool VerificaCaixaAbertoAtrasado(TDateTime abertura) { return abertura != 0 && DaysBetween(Now(), abertura) != 0; }


// Called where a hook is not set. A failure to write the log is swallowed, so that it cannot
// interrupt the start or the command that found the hook empty.
void LogGancho(const std::string& nome) {
  try {
    LogPDV("Passo não disponível neste caixa (" + nome + ")");
  } catch (const std::exception&) {
  }
}

// ============================================================ numeric edit

TEditNumerico::TEditNumerico(QWidget* parent, std::string formato) : QLineEdit(parent), FFormato(std::move(formato)) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetValue(0);
}

// Reads the number back from the text shown, dropping the currency sign, spaces and percent sign.
// "R$ 1.234,56" becomes "1.234,56", its last separator is the comma, and the result is 1234.56.
// With a single separator that one is the decimal: "1.234" is 1.234. Empty or unreadable text
// gives 0.
double TEditNumerico::Value() const {
  std::string t;
  for (QChar c : text())
    if (c.isDigit() || c == ',' || c == '.' || c == '-') t += static_cast<char>(c.unicode());
  // The last separator is the decimal one; the others group thousands.
  const size_t ultimo = t.find_last_of(",.");
  std::string n;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ',' || t[i] == '.') {
      if (i == ultimo) n += '.';
    } else {
      n += t[i];
    }
  }
  double v = 0;
  if (!TryStrToFloat(n, v, TFormatSettings::Invariant())) return 0;
  return v;
}

// Filters the same characters as Value, but gives the text to ValorDigitado instead of going
// through a double, so that money stays exact. Text it cannot read gives zero, so the caller
// cannot tell it from a typed zero. While the cashier is still typing, "12," counts as "12".
Currency TEditNumerico::Dinheiro() const {
  std::string t;
  for (QChar c : text())
    if (c.isDigit() || c == ',' || c == '.' || c == '-') t += static_cast<char>(c.unicode());
  // A separator just typed, its decimals still to come.
  if (!t.empty() && (t.back() == ',' || t.back() == '.')) t.pop_back();
  return ValorDigitado(t, 4).value_or(Currency());
}

// The "R$ " in front and the "%" at the end are fixed text, taken off so that FormatFloat sees
// only the number pattern, then put back. With "R$ ###,##0.00" the pattern passed on starts at the
// fourth character. Value drops both again when it reads the field.
void TEditNumerico::SetValue(double valor) {
  std::string f = FFormato;
  const bool percentual = !f.empty() && f.back() == '%';
  if (percentual) f.pop_back();
  const std::string prefixo = StartsStr("R$ ", f) ? "R$ " : "";
  setText(QString::fromStdString(prefixo + FormatFloat(f.substr(prefixo.size()), valor) + (percentual ? "%" : "")));
}

void TEditNumerico::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Selecting at once would be undone by the mouse press that gave the focus, which then places
  // the cursor. The wait of one turn of the event loop lets it finish, and hasFocus covers a focus
  // that has moved on meanwhile.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
}

void TEditNumerico::keyPressEvent(QKeyEvent* event) {
  const QString t = event->text();
  // Ctrl and Alt combinations and unprintable keys such as Backspace go on to the edit. A refused
  // character is accepted here, so that it does not travel on to the parent widget. Pasted text
  // does not pass through this check; Value and Dinheiro filter it when they read.
  const bool atalho = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  if (!atalho && !t.isEmpty() && t[0].isPrint()) {
    const QChar c = t[0];
    if (!c.isDigit() && c != ',' && c != '.' && c != '-') {
      event->accept();
      if (AoRecusar) AoRecusar();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

// The number is read before the format changes and shown again after it: 1,25 under a format of
// three decimals becomes 1,250. As it comes from the text, digits the old format did not show are
// lost.
void TEditNumerico::SetDisplayFormat(const std::string& formato) {
  const double v = Value();
  FFormato = formato;
  SetValue(v);
}

// ============================================================ layout

namespace {

QLabel* Rotulo(QWidget* pai, const QString& texto, int x, int y, int w, int h, int pontos = 10, bool negrito = false) {
  auto* l = new QLabel(texto, pai);
  l->setGeometry(x, y, w, h);
  QFont f = l->font();
  f.setPointSize(pontos);
  f.setBold(negrito);
  l->setFont(f);
  return l;
}

// The object names are used: the style sheet selects panels by them ("QFrame#pn_fechamento") and
// FormCreate finds "menu_Prevenda" by name. A changed name fails silently, leaving a panel
// unstyled or a command visible.
template <class W>
W* Nomeia(W* w, const char* nome) {
  w->setObjectName(nome);
  return w;
}

// Where the message line lies in the design area.
const QPoint POSICAO_MENSAGEM(10, 626);

QFont Monoespacada(int pontos) {
  QFont f("Monospace");
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(pontos);
  return f;
}

}  // namespace

TfrmVenda::TfrmVenda(QWidget* owner, TCaixaDaVenda caixa) : QDialog(owner), Caixa(std::move(caixa)) {
  frmVenda = this;
  // Keys typed ahead are dropped whole: the hold sees them from the first,
  // the F3 of a sale found open at the start included.
  AcompanhaTeclas();
  setObjectName("frmVenda");
  setWindowTitle("Frente de Caixa");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setStyleSheet(
      "QDialog#frmVenda { background: #10233a; }"
      "QWidget#pn_principal { background: #10233a; }"
      "QWidget#pn_principal QLabel { color: white; }"
      "QFrame#pn_fechamento, QFrame#pn_cancelar_item, QFrame#pn_desc_acres_item, QFrame#pn_senha_cancelar "
      "{ background: #e8edf3; border: 3px solid #f0a000; }"
      // Plain frames: the style's rounded, shaded ones were most of the
      // cost of painting the screen (a panel shown, the item panel
      // disabled).
      "QLineEdit { background: white; border: 1px solid #7d8da0; padding: 1px 3px; }"
      "QLineEdit:disabled { background: #eef1f4; color: #606c78; }"
      // The payment panel's control with the focus stands out.
      "QFrame#pn_fechamento QComboBox:focus, QFrame#pn_fechamento QLineEdit:focus, "
      "QFrame#pn_fechamento QPushButton:focus { border: 3px solid #d35400; background: #fff3c4; }");
  // A fixed design area of 1024 by 768. The child widgets keep their coordinates whatever the
  // screen size, because resizeEvent moves this one widget to the centre.
  FConteudo = new QWidget(this);
  FConteudo->setGeometry(0, 0, 1024, 768);
  // MontaTela goes first, as it creates pn_principal, on which MontaComandos places the key
  // buttons. FormCreate goes last because it fills lists and changes formats of controls made by
  // all these steps.
  MontaTela();
  MontaPaineis();
  MontaFechamento();
  MontaNumeroCupom();
  MontaVoucherTroca();
  MontaPosto();
  MontaComandos();
  // Run after the panels are built, so that it reaches the numeric edits of each one. Plain text
  // fields such as ed_barra and ed_senha fail the cast and go on taking letters.
  for (QLineEdit* campo : findChildren<QLineEdit*>())
    if (auto* numerico = dynamic_cast<TEditNumerico*>(campo))
      numerico->AoRecusar = [this] { MostraRecusa("DIGITE SOMENTE NÚMEROS!"); };
  resize(1024, 768);
  // The card client's messages on the message line, its QR code in the
  // product's picture.
  IntegracaoTEF().ImprimeDisplay = [this](const std::string& texto) { Imprime_display(texto, clWhite); };
  // An empty file name means that the code is no longer needed and hides the picture.
  IntegracaoTEF().ExibirQRCode = [this](const std::string& arquivo) {
    if (arquivo.empty()) {
      img_foto_produto->hide();
      return;
    }
    img_foto_produto->setPixmap(QPixmap(QString::fromStdString(arquivo)));
    img_foto_produto->show();
  };
  FormCreate();
}

TfrmVenda::~TfrmVenda() {
  // The grid's model goes with the form's children, after the lines.
  Venda.Itens.SetObservador(nullptr);
  // Both functions captured this form. Left in place, a later message of the card client would
  // call into a destroyed object.
  IntegracaoTEF().ImprimeDisplay = nullptr;
  IntegracaoTEF().ExibirQRCode = nullptr;
  // Lets input through again in case the form goes while a step still holds it.
  BlockInput(false);
  // Cleared only if it still points here, since another sale form created meanwhile would have
  // taken the pointer over.
  if (frmVenda == this) frmVenda = nullptr;
}

void TfrmVenda::MontaTela() {
  pn_principal = Nomeia(new QWidget(FConteudo), "pn_principal");
  pn_principal->setGeometry(0, 0, 1024, 768);

  lbModo = Nomeia(Rotulo(pn_principal, "STATUS DE CONEXÃO", 10, 6, 300, 22, 11, true), "lbModo");
  lb_carga = Nomeia(Rotulo(pn_principal, "", 320, 6, 220, 22, 9), "lb_carga");
  lb_retaguarda = Nomeia(Rotulo(pn_principal, "", 545, 6, 210, 22, 9, true), "lb_retaguarda");
  lblHoraAtual = Nomeia(Rotulo(pn_principal, "", 760, 6, 254, 22, 10, true), "lblHoraAtual");
  lblHoraAtual->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  grid_topo = Nomeia(new QTableWidget(0, 1, pn_principal), "grid_topo");
  grid_topo->setGeometry(10, 34, 600, 124);
  grid_topo->horizontalHeader()->hide();
  grid_topo->horizontalHeader()->setStretchLastSection(true);
  grid_topo->verticalHeader()->hide();
  grid_topo->verticalHeader()->setDefaultSectionSize(22);
  grid_topo->setShowGrid(false);
  grid_topo->setFocusPolicy(Qt::NoFocus);
  grid_topo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_topo->setSelectionMode(QAbstractItemView::NoSelection);
  // Cabecalho writes the title row as HTML (<B><FONT>), which the default delegate would show as
  // plain tags.
  grid_topo->setItemDelegateForColumn(0, CriaDelegadoHtml(grid_topo));
  grid_topo->setFont(Monoespacada(9));
  grid_topo->setStyleSheet("background: #fffbe6; color: black;");

  // Built over the sale's own list of lines. The list outlives the grid, which is why the
  // destructor detaches the observer first.
  grid = Nomeia(new TGradeVenda(Venda.Itens, pn_principal), "grid");
  grid->setGeometry(10, 158, 600, 460);
  grid->setFont(Monoespacada(9));
  grid->setStyleSheet("QTableView { background: #fffbe6; color: black; selection-background-color: #c8d8f0; }");
  grid->installEventFilter(this);

  Rotulo(pn_principal, "Código Barras, Código ou Descrição", 630, 40, 384, 20, 10, true);
  ed_barra = Nomeia(new QLineEdit(pn_principal), "ed_barra");
  ed_barra->setGeometry(630, 62, 384, 40);
  QFont fb = ed_barra->font();
  fb.setPointSize(16);
  ed_barra->setFont(fb);
  ed_barra->installEventFilter(this);

  // Makes one labelled numeric field, its label at y and the field 22 below. The fields start
  // read-only. The event filter is what gives them their Enter order and their work on leaving, so
  // a field without it would be an ordinary edit.
  auto edit = [&](const char* nome, const char* titulo, const std::string& formato, int y) {
    Rotulo(pn_principal, titulo, 630, y, 384, 20, 10, true);
    auto* e = Nomeia(new TEditNumerico(pn_principal, formato), nome);
    e->setGeometry(630, y + 22, 384, 36);
    QFont f = e->font();
    f.setPointSize(15);
    e->setFont(f);
    e->setReadOnly(true);
    e->installEventFilter(this);
    return e;
  };
  ed_qtde = edit("ed_qtde", "Quantidade", "###,###,##0.000", 110);
  // The number of decimals is copied into the format here. When Venda.CasasExibidas changes later,
  // AtualizaFormatoCasasDecimais must run, or the field keeps the old one.
  ed_unitario = edit("ed_unitario", "Valor Unitário", "R$ " + FormatoValor(Venda.CasasExibidas), 172);
  ed_total_item = edit("ed_total_item", "Total do Item", "R$ " + FormatoValor(Venda.CasasExibidas), 234);

  Rotulo(pn_principal, "Total do Cupom", 630, 300, 240, 22, 11, true);
  lb_total = Nomeia(Rotulo(pn_principal, "R$ 0,00", 630, 322, 384, 50, 26, true), "lb_total");
  lb_total->setStyleSheet("color: #ffd84a;");
  Rotulo(pn_principal, "Volumes", 880, 300, 134, 22, 11, true);
  lb_item = Nomeia(Rotulo(pn_principal, "0", 880, 372, 134, 30, 16, true), "lb_item");
  lb_item->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  img_foto_produto = Nomeia(new QLabel(pn_principal), "img_foto_produto");
  img_foto_produto->setGeometry(630, 410, 180, 180);
  img_foto_produto->setScaledContents(true);
  img_foto_produto->hide();
  img_logo = Nomeia(new QLabel(pn_principal), "img_logo");
  img_logo->setGeometry(830, 410, 184, 180);
  img_logo->setScaledContents(true);

  // The message line lies over the design area, not in it: while a
  // confirmation holds the area's paints it is the one thing painted.
  lb_produto = Nomeia(new QLabel(this), "lb_produto");
  // The position is relative to the form. As the label is not a child of the design area,
  // resizeEvent has to move it along.
  lb_produto->setGeometry(QRect(POSICAO_MENSAGEM, QSize(1004, 56)));
  lb_produto->setStyleSheet("background: #071626; padding-left: 8px; color: white;");
  QFont fm = lb_produto->font();
  fm.setPointSize(23);
  fm.setBold(true);
  lb_produto->setFont(fm);

  lb_operador = Nomeia(Rotulo(pn_principal, "", 10, 690, 160, 22, 10, true), "lb_operador");
  Rotulo(pn_principal, "ECF:", 175, 690, 40, 22, 10);
  lb_ecf_caixa = Nomeia(Rotulo(pn_principal, "01", 215, 690, 40, 22, 10, true), "lb_ecf_caixa");
  lb_numero_serie = Nomeia(Rotulo(pn_principal, "", 260, 690, 160, 22, 10), "lb_numero_serie");
  lbvendedor = Nomeia(Rotulo(pn_principal, "", 430, 690, 280, 22, 10), "lbvendedor");
  lblconsumidor = Nomeia(Rotulo(pn_principal, "", 720, 690, 294, 22, 10), "lblconsumidor");
  imgImpressora = Nomeia(new QLabel(pn_principal), "imgImpressora");
  imgImpressora->setGeometry(984, 720, 30, 30);
}

void TfrmVenda::MontaPaineis() {
  // The panels are made after pn_principal under the same parent, and Qt stacks later siblings on
  // top, so a panel shown covers the sale screen.
  auto painel = [&](const char* nome, int h) {
    auto* p = Nomeia(new QFrame(FConteudo), nome);
    p->setGeometry(300, 300, 420, h);
    p->hide();
    return p;
  };
  auto botao = [](QWidget* pai, const char* nome, const char* texto, int x, int y) {
    auto* b = Nomeia(new QPushButton(texto, pai), nome);
    b->setGeometry(x, y, 120, 40);
    return b;
  };

  pn_cancelar_item = painel("pn_cancelar_item", 130);
  lb_cancelar_item = Nomeia(Rotulo(pn_cancelar_item, "Número do Item:", 16, 16, 240, 30, 14, true), "lb_cancelar_item");
  ed_cancelar_item = Nomeia(new TEditNumerico(pn_cancelar_item, "000#"), "ed_cancelar_item");
  ed_cancelar_item->setGeometry(260, 14, 140, 36);
  ed_cancelar_item->installEventFilter(this);
  bt_cancelar_item_sim = botao(pn_cancelar_item, "bt_cancelar_item_sim", "SIM", 80, 70);
  bt_cancelar_item_nao = botao(pn_cancelar_item, "bt_cancelar_item_nao", "NÃO", 220, 70);
  // The filter is on the buttons for the sake of Escape: with the focus on SIM or NÃO it gives the
  // panel up, through the same method as in the number field.
  for (QPushButton* b : {bt_cancelar_item_sim, bt_cancelar_item_nao}) b->installEventFilter(this);
  // Qt does not support exceptions leaving a slot, so the handlers of this form that may raise run
  // inside Application::Protect.
  connect(bt_cancelar_item_sim, &QPushButton::clicked, this,
          [this] { Application::Protect([this] { bt_cancelar_item_simClick(); }); });
  connect(bt_cancelar_item_nao, &QPushButton::clicked, this,
          [this] { Application::Protect([this] { bt_cancelar_item_naoClick(); }); });

  pn_desc_acres_item = painel("pn_desc_acres_item", 130);
  lb_desc_acres_item =
      Nomeia(Rotulo(pn_desc_acres_item, "Número do Item:", 16, 16, 240, 30, 14, true), "lb_desc_acres_item");
  ed_desc_acres_item = Nomeia(new TEditNumerico(pn_desc_acres_item, "000#"), "ed_desc_acres_item");
  ed_desc_acres_item->setGeometry(260, 14, 140, 36);
  ed_desc_acres_item->installEventFilter(this);
  bt_desc_acres_item_sim = botao(pn_desc_acres_item, "bt_desc_acres_item_sim", "SIM", 80, 70);
  bt_desc_acres_item_nao = botao(pn_desc_acres_item, "bt_desc_acres_item_nao", "NÃO", 220, 70);
  for (QPushButton* b : {bt_desc_acres_item_sim, bt_desc_acres_item_nao}) b->installEventFilter(this);
  connect(bt_desc_acres_item_sim, &QPushButton::clicked, this,
          [this] { Application::Protect([this] { bt_desc_acres_item_simClick(); }); });
  connect(bt_desc_acres_item_nao, &QPushButton::clicked, this,
          [this] { Application::Protect([this] { bt_desc_acres_item_naoClick(); }); });

  pn_senha_cancelar = painel("pn_senha_cancelar", 300);
  // The caption has a second use: eventFilter compares it with "Cancelar Item" and "Cancelar
  // Cupom" to choose the prompt. Changing those words changes which prompt shows.
  lb_cancelar = Nomeia(Rotulo(pn_senha_cancelar, "", 16, 6, 390, 26, 13, true), "lb_cancelar");
  ed_senha = Nomeia(new QLineEdit(pn_senha_cancelar), "ed_senha");
  ed_senha->setGeometry(16, 34, 388, 30);
  ed_senha->setEchoMode(QLineEdit::Password);
  ed_senha->installEventFilter(this);
  teclado = Nomeia(new TTecladoNumerico(pn_senha_cancelar), "teclado");
  // The keypad starts at y 70, the height to which FormCreate cuts the panel on a till without
  // touch. If one of the two moves, the other must follow.
  teclado->setGeometry(16, 70, 388, 220);
}

void TfrmVenda::MontaComandos() {
  pop_principal = Nomeia(new QMenu("pop_principal", this), "pop_principal");
  pop_fechamento = Nomeia(new QMenu("pop_fechamento", this), "pop_fechamento");
  // Makes a command that lives in a menu and also in the form. The menu alone would not make the
  // key work while it is closed; addAction on the form does. Commands start disabled, and
  // SetMenuAtivo enables one menu's set at a time.
  auto comando = [this](QMenu* menu, const char* legenda, const QKeySequence& tecla, void (TfrmVenda::*acao)()) {
    QAction* a = menu->addAction(QString::fromUtf8(legenda));
    a->setShortcut(tecla);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setEnabled(false);
    addAction(a);
    connect(a, &QAction::triggered, this, [this, acao] {
      // Held for the whole command, outside Protect, so that keys typed meanwhile wait until the
      // action ends or its error has been dealt with.
      const TTrabalhoCaixa trabalho;
      Application::Protect([this, acao] { (this->*acao)(); });
    });
    return a;
  };
  const auto CTRL = Qt::CTRL, SHIFT = Qt::SHIFT;
  comando(pop_principal, "Modo Contingencia", QKeySequence(), &TfrmVenda::btnmodocontingenciaClick);
  comando(pop_principal, "Opções", Qt::Key_F1, &TfrmVenda::Opcoes1Click);
  comando(pop_principal, "Pesquisa de Produtos", Qt::Key_F2, &TfrmVenda::PesquisaProdutos1Click);
  comando(pop_principal, "Fechar Cupom", Qt::Key_F3, &TfrmVenda::FecharCupom1Click);
  comando(pop_principal, "Cancelar Cupom", Qt::Key_F4, &TfrmVenda::CancelarCupom1Click);
  comando(pop_principal, "Cancelar Item", Qt::Key_F5, &TfrmVenda::CancelarItem1Click);
  comando(pop_principal, "Desconto/Acres Item", QKeySequence(CTRL | Qt::Key_F5), &TfrmVenda::DescAcresItemClick);
  comando(pop_principal, "Consulta de Preços", Qt::Key_F6, &TfrmVenda::ConsultadePreos1Click);
  comando(pop_principal, "Consulta de Clientes", Qt::Key_F7, &TfrmVenda::ConsultadeClientes1Click);
  comando(pop_principal, "Menu Fiscal", Qt::Key_F8, &TfrmVenda::MenuFiscal2Click);
  // Named so that FormCreate can find it and hide it where pre-sales are off.
  comando(pop_principal, "Pré-vendas", Qt::Key_F9, &TfrmVenda::menu_PrevendaClick)->setObjectName("menu_Prevenda");
  comando(pop_principal, "Aciona Balança", Qt::Key_F10, &TfrmVenda::AcionaBalana1Click);
  comando(pop_principal, "Notas", QKeySequence(CTRL | Qt::Key_N), &TfrmVenda::N4Click);
  comando(pop_principal, "Identificar Cliente", QKeySequence(CTRL | Qt::Key_I), &TfrmVenda::CaixaIndisponvel1Click);
  comando(pop_principal, "Imprimir Dados Cliente", QKeySequence(SHIFT | CTRL | Qt::Key_I),
          &TfrmVenda::ImprimirdadosclienteClick);
  comando(pop_principal, "Abrir Gaveta", QKeySequence(CTRL | Qt::Key_G), &TfrmVenda::AcionaGaveta1Click);
  comando(pop_principal, "Reimprimir Cupom", QKeySequence(SHIFT | CTRL | Qt::Key_P), &TfrmVenda::ReimprimirCupom1Click);
  comando(pop_principal, "Cupons", QKeySequence(CTRL | Qt::Key_P), &TfrmVenda::Cupons1Click);
  comando(pop_principal, "Abastecimentos", QKeySequence(CTRL | Qt::Key_A), &TfrmVenda::abastClick);
  comando(pop_principal, "Meios de Pagamento", QKeySequence(), &TfrmVenda::MeiosdePagamento1Click);
  comando(pop_principal, "Alterar Num. Cupom", QKeySequence(CTRL | Qt::Key_Q), &TfrmVenda::alterar_num_cupomClick);
  comando(pop_principal, "Recebimento", QKeySequence(CTRL | Qt::Key_B), &TfrmVenda::Recebimento1Click);
  comando(pop_principal, "Fechamento", QKeySequence(CTRL | Qt::Key_F), &TfrmVenda::FecharCaixa1Click);
  comando(pop_principal, "Trocar Operador", QKeySequence(SHIFT | CTRL | Qt::Key_F), &TfrmVenda::FecharUsuario1Click);
  comando(pop_principal, "Suprimento", QKeySequence(CTRL | Qt::Key_S), &TfrmVenda::Suprimento1Click);
  comando(pop_principal, "Sangria", QKeySequence(CTRL | Qt::Key_R), &TfrmVenda::Sangria1Click);
  comando(pop_principal, "Alterar Usuário", QKeySequence(CTRL | Qt::Key_O), &TfrmVenda::rocarOperador1Click);
  comando(pop_principal, "Modo Administrativo", QKeySequence(CTRL | Qt::Key_T), &TfrmVenda::EFModoAdministrativo1Click);
  // An entry whose key an earlier entry holds shows it without taking it.
  auto sombreada = [](QAction* a, const QKeySequence& tecla) {
    // The text after the tab is drawn in the menu's shortcut column, but no shortcut is set: two
    // enabled actions with one key would be ambiguous to Qt, and neither would run. Comando cuts
    // the text at the tab, so the legend still matches.
    a->setText(a->text() + '\t' + tecla.toString(QKeySequence::NativeText));
  };
  // Its Ctrl+A belongs to "Abastecimentos".
  sombreada(comando(pop_principal, "Abastecimento", QKeySequence(), &TfrmVenda::Abastecimento1Click),
            QKeySequence(CTRL | Qt::Key_A));
  // Its Ctrl+C belongs to "Comandas", the first entry with that key.
  sombreada(comando(pop_principal, "Cancelamento", QKeySequence(), &TfrmVenda::EFCancelamento1Click),
            QKeySequence(CTRL | Qt::Key_C));
  comando(pop_principal, "Retornar", Qt::Key_Escape, &TfrmVenda::Retornar1Click);
  comando(pop_principal, "Sair", Qt::Key_F11, &TfrmVenda::Sair1Click);
  comando(pop_principal, "Troca Impressão", QKeySequence(CTRL | Qt::Key_F8), &TfrmVenda::trocaImpressaoClick);
  comando(pop_principal, "Troca de Mercadoria", QKeySequence(SHIFT | CTRL | Qt::Key_T), &TfrmVenda::troca_produtoClick);
  comando(pop_principal, "Inserir Voucher de Troca", QKeySequence(SHIFT | CTRL | Qt::Key_Y), &TfrmVenda::I1Click);
  Oramento1 = comando(pop_principal, "Orçamento", QKeySequence(CTRL | Qt::Key_M), &TfrmVenda::Oramento1Click);
  Menu_os = comando(pop_principal, "Ordem de Serviço", QKeySequence(), &TfrmVenda::Menu_osClick);
  comando(pop_principal, "Mesas", QKeySequence(CTRL | Qt::Key_E), &TfrmVenda::menu_mesaClick);
  comando(pop_principal, "Comandas", QKeySequence(CTRL | Qt::Key_C), &TfrmVenda::Comandas1Click);

  // These commands reuse keys of the main set (F1 to F6, F11 and Escape), which works only because
  // the two sets are not enabled together.
  comando(pop_fechamento, "Voltar", Qt::Key_F11, &TfrmVenda::Voltar1Click);
  comando(pop_fechamento, "Finalizar Forma 1", Qt::Key_F1, &TfrmVenda::F1Click);
  comando(pop_fechamento, "Finalizar Forma 2", Qt::Key_F2, &TfrmVenda::FinalizarForma14Click);
  comando(pop_fechamento, "Finalizar Forma 3", Qt::Key_F3, &TfrmVenda::FinalizarForma13Click);
  comando(pop_fechamento, "Finalizar Forma 4", Qt::Key_F4, &TfrmVenda::FinalizarForma12Click);
  comando(pop_fechamento, "Finalizar Forma 5", Qt::Key_F5, &TfrmVenda::FinalizarForma11Click);
  comando(pop_fechamento, "Desconto ou Acréscimo", Qt::Key_F6, &TfrmVenda::DescontoouAcrscimo1Click);
  comando(pop_fechamento, "Cancelar", Qt::Key_Escape, &TfrmVenda::Cancelar1Click);

  // The key labels of the item screen run the same commands as the keys.
  const std::pair<const char*, const char*> teclas[] = {
      {"F1", "Opções"}, {"F2", "Pesquisa de Produtos"}, {"F3", "Fechar Cupom"}, {"F4", "Cancelar Cupom"},
      {"F5", "Cancelar Item"}, {"Ctrl+F5", "Desconto/Acres Item"}, {"F6", "Consulta de Preços"}, {"F11", "Sair"}};
  // Runs parallel to teclas: the loop is bounded by the size of teclas and reads both at the same
  // index, so an entry added to one needs its pair in the other.
  const char* const nomes[] = {"Ajuda", "Produtos", "Fecha Cupom", "Cancela Cupom", "Cancela Item", "Desc. Item",
                               "Preço", "Sair"};
  int x = 6;
  for (size_t i = 0; i < std::size(teclas); ++i) {
    auto* b = new QPushButton(QString("%1\n%2").arg(teclas[i].first, QString::fromUtf8(nomes[i])), pn_principal);
    b->setObjectName(QString("lbl_tecla_") + QString(teclas[i].first).remove('+'));
    b->setGeometry(x, 718, 122, 40);
    // Without this a click would take the focus from the code field. Its FocusOut would disable
    // the commands, and the click would then find its own action disabled.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(
        "QPushButton { color: white; background: #24496e; border: 1px solid #5c7fa3; font-weight: bold; font-size: 9pt; }");
    // The link to the command is its legend, which must equal the text given to comando above. A
    // legend not found makes the click do nothing.
    const QString legenda = QString::fromUtf8(teclas[i].second);
    connect(b, &QPushButton::clicked, this, [this, legenda] {
      QAction* a = Comando(legenda);
      if (a && a->isEnabled()) a->trigger();
    });
    // Width 122 plus a gap of 5. Eight buttons starting at 6 end at 6 + 7 × 127 + 122 = 1017,
    // inside the 1024 of the design area; a ninth would not fit.
    x += 127;
  }

  timer_balanca = Nomeia(new QTimer(this), "timer_balanca");
  timer_balanca->setInterval(100);
  connect(timer_balanca, &QTimer::timeout, this, [this] { Application::Protect([this] { timer_balancaTimer(); }); });
  TimerTroco = Nomeia(new QTimer(this), "TimerTroco");
  // Runs once per start: 20 seconds later it shows the till as free, clears the seller and
  // customer, and stops itself.
  TimerTroco->setInterval(20000);
  connect(TimerTroco, &QTimer::timeout, this, [this] {
    Imprime_display("             C A I X A    L I V R E", clWhite);
    lbvendedor->clear();
    lblconsumidor->clear();
    TimerTroco->stop();
  });
  tmrHoraAtual = Nomeia(new QTimer(this), "tmrHoraAtual");
  tmrHoraAtual->setInterval(1000);
  // The same tick as the clock looks at the back office's state, so a loss or return shows within
  // about a second.
  connect(tmrHoraAtual, &QTimer::timeout, this, [this] {
    lblHoraAtual->setText(QString::fromStdString("Data: " + FormatDateTime("dd/mm/yyyy ---- hh:nn:ss", Now()) + " hrs"));
    MostraRetaguarda();
  });
  tmrHoraAtual->start();
  timer_carga = Nomeia(new QTimer(this), "timer_carga");
  timer_carga->setInterval(60000);
  connect(timer_carga, &QTimer::timeout, this, [this] { AtualizaCarga(); });
  timer_carga->start();
  // Only prepared here; FormShow starts it where tables are in use.
  tmr_consumo_mesa = Nomeia(new QTimer(this), "tmr_consumo_mesa");
  tmr_consumo_mesa->setInterval(1000);
  connect(tmr_consumo_mesa, &QTimer::timeout, this, [this] { Application::Protect([this] { tmr_consumo_mesaTimer(); }); });
}

// With a menu active only that one is searched, so a legend of the other set returns null. With
// none active both are searched, main menu first, but the action found is then disabled. Callers
// must therefore test for null and isEnabled, as the key buttons do.
QAction* TfrmVenda::Comando(const QString& legenda) const {
  for (QMenu* m : {pop_principal, pop_fechamento})
    if (m == FMenuAtivo || !FMenuAtivo)
      for (QAction* a : m->actions())
        if (a->text().section('\t', 0, 0) == legenda && (m == FMenuAtivo || !FMenuAtivo)) return a;
  return nullptr;
}

// Null disables both sets. That is used while a panel's field has the focus, so that Escape
// reaches the field as a key and is not taken by the "Retornar" or "Cancelar" shortcut.
void TfrmVenda::SetMenuAtivo(QMenu* menu) {
  FMenuAtivo = menu;
  for (QMenu* m : {pop_principal, pop_fechamento})
    for (QAction* a : m->actions()) a->setEnabled(m == menu);
}

void TfrmVenda::Opcoes1Click() { pop_principal->popup(mapToGlobal(QPoint(0, 0))); }

void TfrmVenda::MostraRetaguarda() {
  const bool fora = Caixa.Retaguarda.Fora();
  // Acts on a change only, so the once-a-second call does not restyle the label each time.
  // "RETAGUARDA DE VOLTA" stays on the screen until the next failure.
  if (fora == FRetaguardaFora) return;
  FRetaguardaFora = fora;
  lb_retaguarda->setText(fora ? "RETAGUARDA FORA DO AR" : "RETAGUARDA DE VOLTA");
  lb_retaguarda->setStyleSheet(fora ? "color: #ff5050;" : "color: #19c23a;");
}

// Runs each minute without the cashier asking, so a database error is ignored and the label keeps
// its last text, as it does when no load is found.
void TfrmVenda::AtualizaCarga() {
  try {
    if (const std::string carga = UltimaCarga(Caixa.Banco()); !carga.empty())
      lb_carga->setText(QString::fromStdString("Carga: " + carga));
  } catch (const std::exception&) {
  }
}

// ============================================================ focus and keys

void TfrmVenda::FocoCodigo() {
  ed_barra->setFocus();
  // Gaining the focus enables the main commands through eventFilter, but no such event comes when
  // the field already had it or the form is not yet shown. This covers both. On a visible form
  // where the field could not take the focus, the commands stay as they are.
  if (ed_barra->hasFocus() || !isVisible()) SetMenuAtivo(pop_principal);
}

bool TfrmVenda::eventFilter(QObject* watched, QEvent* event) {
  // Focus and keys of the watched widgets meet here. FocusIn picks the command set and the prompt,
  // FocusOut runs the work of leaving a field, and KeyPress sends Enter and Escape to the method
  // of that field. Returning true ends the event before the widget sees it.
  const QEvent::Type tipo = event->type();
  if (watched == pn_fechamento && (tipo == QEvent::Show || tipo == QEvent::Hide)) {
    // The item grids lie under the payment panel: not painted while it
    // covers them.
    for (QWidget* g : std::initializer_list<QWidget*>{grid_topo, grid}) g->setUpdatesEnabled(tipo == QEvent::Hide);
    return false;
  }
  if (tipo == QEvent::FocusIn) {
    if (watched == ed_barra || watched == grid) {
      SetMenuAtivo(pop_principal);
      // Coming back to the code field begins a new entry: the text is selected, so that the next
      // scan replaces it, and the bar code of the item typed before is forgotten.
      ed_barra->selectAll();
      ItemDigitado.Barra.clear();
      FLimpaDisplay = true;
    } else if (watched == ed_qtde || watched == ed_unitario || watched == ed_total_item) {
      SetMenuAtivo(pop_principal);
      pn_cancelar_item->hide();
    } else if (watched == ed_cancelar_item || watched == ed_desc_acres_item) {
      SetMenuAtivo(nullptr);
      // Arms the hold on the focus that FocusOut applies. The code that ends the panel must set it
      // to true before it moves the focus, or the field takes it back.
      FSairCampo = false;
      Imprime_display_teclado("Informe o numero do item:", "");
    } else if (watched == ed_senha) {
      SetMenuAtivo(nullptr);
      FSairCampo = false;
      Imprime_display(lb_cancelar->text() == "Cancelar Item" || lb_cancelar->text() == "Cancelar Cupom"
                          ? "SENHA/CARTÃO DE CANCELAMENTO..."
                          : "SENHA/CARTÃO GERENTE...",
                      clYellow);
    } else if (watched == ED_DESC_ACRE) {
      Application::Protect([this] { ED_DESC_ACREEnter(); });
    } else if (watched == bt_confirmar_fechamento) {
      Application::Protect([this] { bt_confirmar_fechamentoEnter(); });
    } else {
      for (int f = 1; f <= 3; ++f) {
        if (watched == CbForma(f)) Application::Protect([this, f] { cb_formaEnter(f); });
        if (watched == EdForma(f)) Application::Protect([this, f] { ed_formaEnter(f); });
      }
    }
  } else if (tipo == QEvent::FocusOut) {
    const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
    // Another window or a popup taking the focus is not the cashier leaving the field. Without
    // this, F1 opening the menu over the code field would disable the very commands the menu
    // offers.
    const bool janela = motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason;
    if (watched == ed_barra && !janela) SetMenuAtivo(nullptr);
    // The panels' edits keep the focus until Enter or Esc ends them.
    if ((watched == ed_cancelar_item || watched == ed_desc_acres_item || watched == ed_senha) && !FSairCampo &&
        !janela && static_cast<QWidget*>(watched)->isVisible())
      QTimer::singleShot(0, static_cast<QWidget*>(watched), [this, w = static_cast<QWidget*>(watched)] {
        // Tested again because the panel may have closed, or the field been released, between the
        // loss of focus and this call. The call is deferred since the focus change under way would
        // override one made inside it.
        if (w->isVisible() && !FSairCampo) w->setFocus();
      });
    if (!janela && !VoltaFoco(watched)) {
      if (watched == ed_qtde) Application::Protect([this] { ed_qtdeExit(); });
      if (watched == ed_unitario) Application::Protect([this] { ed_unitarioExit(); });
      if (watched == ED_DESC_ACRE) Application::Protect([this] { ED_DESC_ACREExit(); });
      for (int f = 1; f <= 3; ++f) {
        if (watched == EdForma(f)) Application::Protect([this, f] { ed_formaExit(f); });
        if (watched == CbForma(f)) Application::Protect([this, f] { cb_formaExit(f); });
      }
    }
  } else if (tipo == QEvent::ShortcutOverride && FMenuAtivo != nullptr) {
    // A command's Ctrl key comes before the edit's own use of it (Ctrl+C is
    // "Comandas", not a copy of the code field).
    auto* tecla = static_cast<QKeyEvent*>(event);
    if (tecla->modifiers() & Qt::ControlModifier) {
      const QKeySequence sequencia(tecla->keyCombination());
      // Only enabled commands of the active set with exactly this key count. Ctrl+V, which no
      // command uses, still pastes.
      for (const QAction* a : FMenuAtivo->actions())
        if (a->isEnabled() && a->shortcut() == sequencia) {
          // Qt first asks the focused widget whether it wants the key for itself. Ignoring the
          // event and keeping it from the edit answers no, and the key goes on as a shortcut.
          event->ignore();
          return true;
        }
    }
  } else if (tipo == QEvent::KeyPress) {
    // A message to act on stays until the cashier's next key, which brings
    // back the line it covered. Painted with the key's own work: events let
    // in before the key is taken would let the keys typed after it (a
    // scanner's code ahead) act before it.
    if (FMensagemAteATecla) {
      // Lowered before the restore: while it is up, MostraDisplay puts the text aside instead of
      // painting it, and the red message would stay.
      FMensagemAteATecla = false;
      MostraDisplayAnterior();
    }
    auto* tecla = static_cast<QKeyEvent*>(event);
    const int k = tecla->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    bool tratada = false;
    // Keys typed while the key is worked on (an item registered and
    // printed) wait for it.
    const TTrabalhoCaixa trabalho;
    // The branches set tratada once their handler has returned; ed_barraKeyPress sets it itself.
    // The order counts for ed_senha: Enter and Escape are taken first, and its later branch sees
    // the remaining keys.
    Application::Protect([&] {
      if (watched == ed_barra) {
        ed_barraKeyPress(tecla, tratada);
      } else if (watched == ed_cancelar_item && (enter || k == Qt::Key_Escape)) {
        ed_cancelar_itemKeyPress(k);
        tratada = true;
      } else if (watched == ed_desc_acres_item && (enter || k == Qt::Key_Escape)) {
        ed_desc_acres_itemKeyPress(k);
        tratada = true;
      } else if ((watched == bt_cancelar_item_sim || watched == bt_cancelar_item_nao) && k == Qt::Key_Escape) {
        // Escape at "Confirma?" gives up, as it does while the number is typed.
        ed_cancelar_itemKeyPress(k);
        tratada = true;
      } else if ((watched == bt_desc_acres_item_sim || watched == bt_desc_acres_item_nao) && k == Qt::Key_Escape) {
        ed_desc_acres_itemKeyPress(k);
        tratada = true;
      } else if (watched == ed_numero_cupom && (enter || k == Qt::Key_Escape)) {
        ed_numero_cupomKeyPress(k);
        tratada = true;
      } else if (watched == rz_voucher_troca && (enter || k == Qt::Key_Escape)) {
        rz_voucher_trocaKeyPress(k);
        tratada = true;
      } else if (watched == ed_senha && (enter || k == Qt::Key_Escape)) {
        ed_senhaKeyPress(k);
        tratada = true;
      } else if (watched == ed_senha) {
        // Shows a star per key on the operator's keypad, so the password itself does not appear
        // there. The key is not marked as handled, so the edit still receives it.
        if (Caixa.Ajustes().ModeloTeclado == 1) Imprime_display_teclado(k == Qt::Key_Backspace ? "\b" : "*", "");
      } else if (watched == ed_qtde && enter) {
        // Enter only moves the focus. The work of leaving the field is done by the FocusOut that
        // follows, so it runs the same way for Enter, Tab or a click.
        ed_unitario->setFocus();
        tratada = true;
      } else if (watched == ed_unitario && enter) {
        ed_total_item->setFocus();
        tratada = true;
      } else if (watched == ed_unitario && ItemDigitado.Promocao && !tecla->text().isEmpty() &&
                 tecla->text()[0].isDigit()) {
        MostraRecusa("PRODUTO EM PROMOÇÃO!");
      } else if (watched == ed_total_item && enter) {
        ed_total_itemKeyPress();
        tratada = true;
      } else if (watched == ED_DESC_ACRE && enter) {
        cb_forma1->setFocus();
        tratada = true;
      } else {
        for (int f = 1; f <= 3; ++f) {
          if (watched == CbForma(f) && enter) {
            cb_formaKeyPress(f);
            tratada = true;
          } else if (watched == CbParcela(f) && enter) {
            cb_forma_parcelaKeyPress(f);
            tratada = true;
          } else if (watched == EdForma(f) && enter) {
            // The third payment form is the last, so Enter goes to the confirm button; from the
            // first two it follows the tab order.
            if (f == 3)
              bt_confirmar_fechamento->setFocus();
            else
              focusNextChild();
            tratada = true;
          }
        }
      }
    });
    // A handled Enter or Escape must stop here. Passed on, Enter could press the dialog's default
    // button besides the work already done.
    if (tratada) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmVenda::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // On a 1280 by 1024 screen the area sits at 128, 128. On one smaller than the design the
  // position is held at 0, so the top left corner stays in view.
  FConteudo->move(std::max(0, (width() - FConteudo->width()) / 2), std::max(0, (height() - FConteudo->height()) / 2));
  lb_produto->move(FConteudo->pos() + POSICAO_MENSAGEM);
}

// The form's own keys do nothing; closing goes through FormClose.
void TfrmVenda::reject() {}

void TfrmVenda::closeEvent(QCloseEvent* event) {
  // Starts true, so that if FormClose raises, the screen can still be closed.
  bool fechar = true;
  Application::Protect([&] { fechar = FormClose(); });
  if (fechar) {
    event->accept();
    FFechadaSobOutraTela = FSobOutraTela;
  } else {
    event->ignore();
  }
}

void TfrmVenda::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs once. Spontaneous show events come from the window system, for instance on
  // restoring a minimised window, and must not repeat the start and recovery.
  if (FMostrado || event->spontaneous()) return;
  FMostrado = true;
  // Deferred so that the show event ends first; FormShow may open dialogs and run for some time.
  QTimer::singleShot(0, this, [this] { Application::Protect([this] { FormShow(); }); });
}

// ============================================================ message line

void TfrmVenda::Imprime_display(const std::string& texto, const QColor& cor) {
  // The events processed below can start other handlers before this returns. Where that must not
  // happen, as at the start of a key press, MostraDisplay or MostraDisplayAnterior is used
  // instead.
  MostraDisplay(texto, cor);
  // Painted at once: a step that holds the screen may follow.
  Application::ProcessMessages();
}

void TfrmVenda::MostraDisplay(const std::string& texto, const QColor& cor) {
  // A reason waits on the line for the cashier's next key: what is said
  // meanwhile (a wait, the screen made ready) is what that key brings back.
  if (FMensagemAteATecla) {
    FTextoAnterior = texto;
    FCorAnterior = cor;
    return;
  }
  // Taken before painting, as PintaDisplay overwrites the label. One step is remembered: after A,
  // B and C, the previous message is B.
  FTextoAnterior = lb_produto->text().toStdString();
  FCorAnterior = lb_produto->palette().color(QPalette::WindowText);
  PintaDisplay(texto, cor);
}

void TfrmVenda::PintaDisplay(const std::string& texto, const QColor& cor) {
  const QColor antes = lb_produto->palette().color(QPalette::WindowText);
  lb_produto->setText(QString::fromStdString(texto));
  // A new style sheet polishes the label again: only when the colour changes.
  if (cor != antes) {
    QPalette p = lb_produto->palette();
    p.setColor(QPalette::WindowText, cor);
    // The style sheet decides the colour drawn, but the current colour is read back from the
    // palette, here and where a message is remembered. The two must be kept equal.
    lb_produto->setPalette(p);
    lb_produto->setStyleSheet(QString("background: #071626; padding-left: 8px; color: %1;").arg(cor.name()));
  }
  LogDisplay(texto);
  // A message wider than the line is shown whole, in a smaller type.
  QFont f = lb_produto->font();
  f.setPointSize(23);
  // The 16 pixels cover the left padding of 8 and the same again on the right.
  const int largura = lb_produto->width() - 16;
  // Each message starts from 23 points, so a short one after a long one returns to full size. The
  // type shrinks a point at a time down to 12; a text still wider than that is cut by the label.
  while (f.pointSize() > 12 && QFontMetrics(f).horizontalAdvance(lb_produto->text()) > largura)
    f.setPointSize(f.pointSize() - 1);
  if (lb_produto->font().pointSize() != f.pointSize()) lb_produto->setFont(f);
  // Cut by characters and not bytes: in UTF-8 a letter such as Ç takes two bytes, and a cut at
  // byte 40 could leave half of it.
  Imprime_display_teclado(Trim(Utf32ToUtf8(Utf8ToUtf32(texto).substr(0, 40))), "");
}

void TfrmVenda::MostraRecusa(const std::string& texto) {
  // What was typed ahead is not acted on after a refusal: dropped whole,
  // and listed for the cashier, before the reason shows.
  DescartaTeclasRetidas();
  MostraAteATecla(texto);
}

// True means that the key was refused and the cashier asked to press it again, so the caller must
// return without acting.
bool TfrmVenda::RecusaTeclaAdiantada() {
  if (!RecusaTeclaRetida()) return false;
  MostraAteATecla("TECLA DIGITADA ENQUANTO O CAIXA TRABALHAVA! CONFIRME NOVAMENTE.");
  return true;
}

void TfrmVenda::MostraAteATecla(const std::string& texto) {
  // A reason over a reason: the key still brings back what was under the
  // first.
  if (!FMensagemAteATecla) {
    FTextoAnterior = lb_produto->text().toStdString();
    FCorAnterior = lb_produto->palette().color(QPalette::WindowText);
  }
  PintaDisplay(texto, clRed);
  // Raised before events are let in, so that a key arriving right then already finds the message
  // waiting and clears it.
  FMensagemAteATecla = true;
  Application::ProcessMessages();
}

void TfrmVenda::MostraRecusa(const std::string& texto, const std::string& depois) {
  MostraRecusa(texto);
  // Replaces what the first call remembered, so the next key brings this text, in white, and not
  // the line the refusal covered. It has to follow the call, which writes the same two fields.
  FTextoAnterior = depois;
  FCorAnterior = clWhite;
}

void TfrmVenda::RecusaEm(QWidget* campo, const std::string& texto) {
  // What was typed ahead is dropped now, before anything acts on it.
  DescartaTeclasRetidas();
  // Deferred because it may be asked for while the focus is moving, and a focus set then would be
  // lost. Focus comes before the message: a prompt printed as the field gains it becomes the line
  // the next key restores, instead of hiding the reason. The timer is tied to the field and dies
  // with it.
  QTimer::singleShot(0, campo, [this, campo, texto] {
    if (campo->isVisible()) campo->setFocus();
    MostraAteATecla(texto);
  });
}

void TfrmVenda::Imprime_display_anterior() {
  // A reason stays until the cashier's next key, which brings this back.
  if (FMensagemAteATecla) return;
  MostraDisplayAnterior();
  // Painted at once: a step that holds the screen may follow.
  Application::ProcessMessages();
}

void TfrmVenda::MostraDisplayAnterior() {
  // Copies: showing a message replaces the previous one.
  const std::string texto = FTextoAnterior;
  const QColor cor = FCorAnterior;
  // Showing it makes the current message the previous one, so two calls in a row swap the same two
  // texts.
  MostraDisplay(texto, cor);
}

// Puts the screen back to a free till after a sale. Customer, lines, header, fields and totals are
// cleared first, and the focus goes to the code field last, which also enables the main commands.
// It does not set Venda.Aberta; that is for the code that ends the sale.
void TfrmVenda::Limpa_controles() {
  Venda.Cliente = ClienteSemCadastro("CONSUMIDOR FINAL");
  Venda.Cliente.ConsumidorNome = "CONSUMIDOR FINAL";
  Venda.Itens.Limpa();
  grid_topo->setRowCount(0);
  ed_barra->clear();
  ed_qtde->SetValue(0);
  ed_unitario->SetValue(0);
  ed_total_item->SetValue(0);
  lb_total->setText("R$ 0,00");
  lb_item->setText("0");
  Imprime_display("             C A I X A    L I V R E", clWhite);
  lbvendedor->clear();
  lblconsumidor->clear();
  MostraLogo();
  FocoCodigo();
}

void TfrmVenda::MostraLogo() {
  // Without a logo or its file the label is left as it was, not hidden.
  if (Caixa.Ajustes().LogoHabilitado && FileExists(Caixa.Ajustes().CaminhoLogo)) {
    img_logo->setPixmap(QPixmap(QString::fromStdString(Caixa.Ajustes().CaminhoLogo)));
    img_logo->show();
  }
}

void TfrmVenda::AtualizaFormatoCasasDecimais() {
  ed_unitario->SetDisplayFormat("R$ " + FormatoValor(Venda.CasasExibidas));
  ed_total_item->SetDisplayFormat("R$ " + FormatoValor(Venda.CasasExibidas));
  // The payment fields take the same decimals without the "R$ ". SetDisplayFormat keeps the
  // amounts already in them, so this can run during a sale.
  for (TEditNumerico* e : {ed_total_pagar, ed_forma1, ed_forma2, ed_forma3, ed_totalizador})
    e->SetDisplayFormat(FormatoValor(Venda.CasasExibidas));
}

void TfrmVenda::AtualizaTotais() {
  lb_item->setText(QString::number(Venda.iTotal_Itens));
  lb_total->setText(
      QString::fromStdString("R$ " + formatfloat(FormatoValor(Venda.CasasExibidas), Venda.rTotal_Venda, Casas())));
}

// ============================================================ creation

void TfrmVenda::FormCreate() {
  iImpressora = Caixa.Ajustes().Parametros.IMPRESSORA_TIPO;
  const char* cores[] = {"#8a8a8a", "#2fb34a", "#e8c21a"};
  // The printer type indexes the colours: 0, 1 and 2 have their own, and a value outside that
  // range takes the first, grey, instead of reading past the array.
  imgImpressora->setStyleSheet(QString("background: %1; border-radius: 15px;").arg(cores[iImpressora >= 0 && iImpressora <= 2 ? iImpressora : 0]));
  imgImpressora->setToolTip(iImpressora == 1 ? "Impressora não fiscal" : iImpressora == 2 ? "Impressora fiscal" : "Sem impressora");

  // The pointer is not kept here; FormShow and FormClose get the module back through
  // ModuloExterno(*this) to start and end it.
  if (Caixa.Ajustes().ModuloExterno) new TModuloExterno(*this, *this, Caixa);
  // Here the value 1 turns pre-sales off; other values leave them on.
  FPermitePrevenda = Caixa.Ajustes().Parametros.ATIVA_PRE_VENDA != 1;
  // Service orders are charged only on the tills the settings allow.
  Menu_os->setVisible(Caixa.Ajustes().PermiteOS);
  if (auto* prevenda = findChild<QAction*>("menu_Prevenda")) prevenda->setVisible(FPermitePrevenda);

  Venda.Itens.Limpa();
  CarregaListas(FormasDoCaixa(Caixa).Nomes);

  MostraLogo();
  pn_senha_cancelar->move(300, 300);
  pn_cancelar_item->move(300, 300);
  if (!Caixa.Ajustes().Touch) {
    teclado->hide();
    // Without the keypad only the caption and the password field remain, and they fit in 70.
    pn_senha_cancelar->resize(pn_senha_cancelar->width(), 70);
  }
  Imprime_display_teclado("DORIREDURU", "Terminal iniciado com sucesso!");

  // The consumer with no address, as after every sale (Limpa_controles).
  Venda.Cliente = ClienteSemCadastro("Consumidor Final");

  PreparaBuscaProdutos(Caixa.Banco());
  ModoDocumento();
}

void TfrmVenda::MostraModo(const char* texto, const char* cor) {
  lbModo->setText(texto);
  lbModo->setStyleSheet(QString("color: %1;").arg(cor));
}

void TfrmVenda::MostraStatusSefaz(bool emOperacao) {
  if (emOperacao)
    MostraModo("SEFAZ ONLINE", "#19c23a");
  else
    MostraModo("SEFAZ OFFLINE", "red");
}

void TfrmVenda::AvisaSefazOffline(const std::string& texto) {
  // A step may be holding the input when this is called, and the cashier could not answer the
  // dialog.
  BlockInput(false);
  KDialog(texto, "SEFAZ OFFLINE", tdtErro, false, 0);
}

// Chooses how the till issues documents and shows it at the top. Without a fiscal document the
// sale is marked as contingency and the label left empty; otherwise the SAT or the NFC-e is set
// up. A failure in either shows as offline and does not stop the screen from opening.
void TfrmVenda::ModoDocumento() {
  if (!EmiteDocumentoFiscal(Caixa.Ajustes())) {
    Venda.Documento.Contingencia = true;
    Caixa.ConfigurarNFCe();
    lbModo->clear();
    return;
  }
  try {
    if (Caixa.Ajustes().Parametros.NFCE_SAT == 1) {
      Documento.Sat = true;
      Caixa.ConfigurarSat();
      // The SAT's session opened (a second opening of the screen keeps it).
      if (!Caixa.SAT().Inicializado()) Caixa.SAT().SetInicializado(true);
      // Asked again because the line above may have failed to open the session without raising.
      if (Caixa.SAT().Inicializado())
        MostraModo("S@T ONLINE", "#19c23a");
      else
        MostraModo("S@T OFFLINE", "red");
    } else {
      Caixa.ConfigurarNFCe();
      TVexoNFe& nfe = Caixa.NFCe();
      // What the first NFC-e would build while the cashier waits is built
      // here: the schema compiled (the status query leaves the connection
      // to the authority open).
      nfe.PrepararValidacao();
      const int cStat = StatusGuardado(nfe).cStat;
      StatusSefaz.Registra(nfe, cStat);
      // 107 is the authority's code for a service in operation; another answer shows the till as
      // offline.
      MostraStatusSefaz(cStat == 107);
    }
  } catch (const std::exception& e) {
    // Clears both marks, so that a failed start does not leave the next document flagged as
    // contingency or authorised. The error goes to the log and to the cashier, not to the caller.
    Venda.Documento.Contingencia = false;
    Venda.Documento.Autorizada = false;
    MostraStatusSefaz(false);
    LogDisplay(e.what());
    AvisaRecusaDaSefaz(Caixa.Ajustes(), *this, e.what());
  }
}

// ============================================================ showing

void TfrmVenda::FormShow() {
  // The start of the till, in an order that matters: the pending document, then the card host, the
  // till's opening, the print queue, the open sale, the number, the back office and last the
  // warnings. Each step relies on what the earlier ones settled.
  if (!Caixa.CarregaEmitente()) {
    KDialog("Não foi possível carregar o emitente!\r\nCertifique de que esteja configurado no CONFIGPDV", "QuorSys",
            tdtErro, false, 0);
    // Terminate ends the program, while done closes this dialog, which its caller is still showing
    // as modal.
    Application::Terminate();
    done(QDialog::Rejected);
    return;
  }
  // A document a stopped run handed to the authority or the SAT is settled
  // first, by their answer: the card host is then told whether the sale has
  // its document.
  if (DocumentoVenda::Ler(Caixa.Banco()).Etapa == 1) try {
      Documento.RecuperaDocumentoPendente();
    } catch (const std::exception& e) {
      // Only logged: a document that cannot be settled now must not keep the till from starting.
      LogDisplay(e.what());
    }
  if (Caixa.Ajustes().TEF) {
    // The card host settles what a stopped run left pending by the sale's
    // state as it was saved: confirmed for a sale finished with its
    // document, undone otherwise.
    if (VendaDoCartao()) {
      // Must come before ConfigurarTEF. The TEF routines see the sale only through this object,
      // and CriarVenda leaves it cleared, with no payments to settle.
      VendaDoCartao()->Ler();
      // The step is read from the database again because the recovery above may have moved it on
      // from 1. SetStatusVenda also saves the file, so a new stop at this point finds the sale
      // already finished.
      if (DocumentoVenda::Ler(Caixa.Banco()).Etapa >= 2 && PagamentosCartaoPendentes()) SetStatusVenda(stsFinalizada);
    }
    IntegracaoTEF().ConfigurarTEF();
    FConfirmacao.TEFConfigurado = true;
  }
  Caixa.LeColunaConsulta();
  AtualizaCarga();
  Venda.Itens.Limpa();

  if (frmMsg_Operador) {
    frmMsg_Operador->lb_msg->setText("Aguarde! Verificando status do Cupom Fiscal...");
    frmMsg_Operador->show();
    Application::ProcessMessages();
  }

  if (!Caixa.Ajustes().CaixaAberto) {
    if (Ganchos.MostrarCaixaAbertura)
      Ganchos.MostrarCaixaAbertura();
    else
      LogGancho("TfrmCaixa_Abertura");
    // Asked again, as the cashier can leave the opening screen without opening the till. The start
    // goes on after the warning.
    if (!Caixa.Ajustes().CaixaAberto)
      MessageBox("As funções de venda serão bloqueadas!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  }

  // What a stopped run left for the printers goes first.
  RetomaImpressoes();
  // The till's own flag tells of a sale left open whatever the printer
  // kind: the fiscal printer's bridge is given no model to ask here, and
  // never answers, so its till would lose the sale.
  if (Caixa.SituacaoPDV() == "SIM") {
    if (frmMsg_Operador) {
      frmMsg_Operador->lb_msg->setText("Aguarde! Recuperando dados do cupom em aberto...");
      frmMsg_Operador->show();
      Application::ProcessMessages();
    }
    // Retoma works out what became of the sale and MostraRetomada carries that out on the screen,
    // so Venda.Aberta is settled for the steps below that test it.
    MostraRetomada(FRecuperacao.Retoma());
  }

  // The number of the newest stored sale (before any, the period's first,
  // which the till's opening keeps), unless a restored sale goes on under
  // its own.
  if (!Venda.Aberta) {
    // Firebird writes the limit as "first 1", the other database as "limit 1". With no sale stored
    // the number comes from config, and if that is empty too Venda.Numero stays as it was.
    TQuery q(&Caixa.Banco(), Caixa.Ajustes().Firebird ? "select first 1 NUMERO from cupom order by numero desc"
                                                   : "select NUMERO from cupom order by numero desc limit 1");
    q.Open();
    if (q.IsEmpty()) {
      q.SetSQL("select CAIXA_COO_INICIAL as NUMERO from config");
      q.Open();
    }
    if (!q.IsEmpty()) Venda.Numero = q.FieldByName("numero").AsString();
  }
  if (frmMsg_Operador) frmMsg_Operador->hide();

  // What a stopped run left unknown on the back office: a receivables
  // payment (its receipt printed once it is found made; with a sale taken
  // back open, whose receipt the printer holds, the receivables settle it
  // as they open) and a merge of pre-sales.
  if (!Venda.Aberta) {
    if (Ganchos.AcertaRecebimento)
      Ganchos.AcertaRecebimento();
    else
      LogGancho("AcertaRecebimento");
  }
  if (const std::optional<std::string> aviso = AcertaConciliacao(Caixa.Retaguarda)) Avisa(*aviso);

  Caixa.ConfigurarNFCe();
  try {
    if (Caixa.Ajustes().Parametros.NFCE_SAT != 1) {
      const double validade = Caixa.NFCe().SSL().CertDataVenc();
      // Dates count in days, so the difference is the time left: 15.9 days becomes 15 and warns,
      // 16 does not, and half a day reads as 0. An expired certificate is tested first and is
      // announced even on a till that issues no fiscal document. If the certificate cannot be
      // read, the start goes on with no warning.
      const int64_t dias = static_cast<int64_t>(std::trunc(validade - Now()));
      if (validade < Now())
        KDialog("ATENÇÃO! O Certificado Digital EXPIROU. Favor renovar.", "Aviso", tdtInfo, false, 8);
      else if (EmiteDocumentoFiscal(Caixa.Ajustes()) && dias <= 15)
        KDialog("ATENÇÃO! O Certificado Digital irá expirar em " + IntToStr(dias) + " dias. Favor renovar.", "Aviso",
                tdtInfo, false, 8);
    }
  } catch (const std::exception&) {
  }

  if (VerificaCaixaAbertoAtrasado(Caixa.Ajustes().AberturaCaixa)) {
    KDialog("O caixa do dia anterior não foi fechado, favor realizar o fechamento.", "Quorsys", tdtInfo, true, 0);
    if (Ganchos.MostrarCaixaFechamento)
      Ganchos.MostrarCaixaFechamento(true, false);
    else
      LogGancho("TfrmCaixa_Fechamento");
    // Queued, so that FormShow ends before the form closes. The return skips the external module,
    // the table timer and the free till message, none of which is wanted on a screen about to go.
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }

  if (TModuloExterno* modulo = ModuloExterno(*this)) modulo->Inicia();
  if (Caixa.MesasHabilitadas()) tmr_consumo_mesa->start();
  // Runs at each start but touches only rows still null, so a repeat changes nothing.
  TQuery(&Caixa.Banco(), "update estoque set sem_gtin = 1 where sem_gtin is null").ExecSQL();
  // A sale taken back open keeps the prompt that MostraRetomada left.
  if (!Venda.Aberta) Imprime_display("             C A I X A    L I V R E", clWhite);
  FocoCodigo();
  if (!Venda.Aberta) IniciaPosto();
}

// ============================================================ recovery

void TfrmVenda::Cabecalho(const std::string& numero, TDateTime hora) {
  // Emptied first, so that a second call replaces the header and does not add to it.
  grid_topo->setRowCount(0);
  const std::string linhas[] = {
      FormatDateTime("dd/mm/yyyy", Caixa.Ajustes().Data) + "  " + FormatDateTime("hh:nn:ss", hora) +
          "                         COO: " + Zerar(numero, 6),
      std::string(62, '-'),
      EmiteDocumentoFiscal(Caixa.Ajustes(), Venda) ? "<B><FONT size=\"12\">             CUPOM FISCAL</FONT></B>"
                             : "<B><FONT size=\"12\">           CUPOM NÃO FISCAL</FONT></B>",
      Caixa.Ajustes().ExibirEstoque ? "ITEM CÓDIGO DESCRIÇÃO       UN.    QTDE.  PREÇO   TOTAL   ESTQ"
                            : "ITEM CÓDIGO DESCRIÇÃO       UN.    QTDE.  PREÇO   TOTAL   ",
      std::string(62, '-')};
  for (const std::string& l : linhas) {
    const int r = grid_topo->rowCount();
    grid_topo->insertRow(r);
    grid_topo->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(l)));
  }
  // Row 2 is the title, third of the five lines, and needs the height for its larger type. A line
  // added before it moves this index.
  grid_topo->setRowHeight(2, 30);
}

void TfrmVenda::MostraVendedor() {
  // 0 stands for no seller and empties the label.
  const int vendedor = Venda.Vendedor.Registrado();
  lbvendedor->setText(vendedor != 0 ? QString::fromStdString("Vendedor: " + Venda.Vendedor.Nome) : QString());
}

// With no sale found it only takes the waiting message away; the sale screen is left as it is.
void TfrmVenda::VendaRecuperada(bool achada) {
  if (achada) {
    // Shown as the live sale was: its customer, its seller, the header of
    // its grid.
    lblconsumidor->setText(QString::fromStdString("Consumidor: " + Venda.Cliente.Nome));
    MostraVendedor();
    lb_item->setText("000");
    lb_total->setText("R$ 0,00");
    // The columns' titles as the opening's: the lines rebuilt are laid out
    // as the sale laid them out (their unit column included).
    Cabecalho(Venda.Numero, Venda.Hora);
    // Replaces the zeros just written with the restored sale's count and total.
    AtualizaTotais();
    grid->SelecionaUltima();
  }
  if (frmMsg_Operador) frmMsg_Operador->hide();
}

void TfrmVenda::MostraRetomada(TRetomadaVenda retomada) {
  // The first two cases return before the TEF call at the end. For the others, even when the sale
  // goes on, the card operation of the stopped run is cancelled at the host.
  switch (retomada) {
    case TRetomadaVenda::SemRegistro: return CancelaVendaAberta();
    case TRetomadaVenda::DocumentoEmitido: return ConcluiVendaRecuperada();
    case TRetomadaVenda::Desistida: break;
    case TRetomadaVenda::Segue:
    case TRetomadaVenda::Cancelar:
      Imprime_display("INFORME O PRODUTO...", clWhite);
      FocoCodigo();
      // The sale is first shown open, with its prompt and focus, and then cancelled by the same
      // command as F4.
      if (retomada == TRetomadaVenda::Cancelar) CancelarCupom1Click();
      break;
  }
  if (Caixa.Ajustes().TEF) IntegracaoTEF().CancelarVendaTef();
}

void TfrmVenda::CancelaVendaAberta() { Cancela_cupom_aberto(); }

// ============================================================ closing

bool TfrmVenda::FormClose() {
  // False makes closeEvent ignore the request, so an open sale keeps the screen. The notice stays
  // for a second and a half before the usual prompt returns.
  if (Venda.Aberta) {
    Imprime_display("CUPOM ABERTO!", clYellow);
    Pausa(1500);
    Imprime_display("INFORME O PRODUTO...", clWhite);
    FocoCodigo();
    return false;
  }
  Imprime_display_teclado("QuorSys Sistemas", "Sistema QuorSys");
  const int64_t contagem = NFCeEmContingenciaPorEnviar(Caixa.Banco());
  // Only a notice: notes still unsent do not keep the till from closing.
  if (contagem > 0 && Ganchos.AlertaContingencia)
    Ganchos.AlertaContingencia("Atenção! " + IntToStr(contagem) + " notas estão em contingencia e sem enviar!");
  timer_balanca->stop();
  if (TModuloExterno* modulo = ModuloExterno(*this)) modulo->Encerra();
  return true;
}

void TfrmVenda::Sair1Click() {
  // The external order module drives the screen: nobody is there to answer.
  if (!Caixa.Ajustes().ModuloExterno && !KDialog("Confirma a saída do sistema?", "DoriReduru", tdtPergunta, false, 0)) return;
  // Goes through closeEvent and FormClose, so an open sale still refuses even after the cashier
  // has agreed to leave.
  close();
}

void TfrmVenda::Retornar1Click() {
  // Escape while a panel asks "Confirma?" gives that panel up.
  if (pn_cancelar_item->isVisible()) return ed_cancelar_itemKeyPress(Qt::Key_Escape);
  if (pn_desc_acres_item->isVisible()) return ed_desc_acres_itemKeyPress(Qt::Key_Escape);
  if (FBalancaLigada) {
    // The flag and the timer are cleared before the device is closed, so that no tick reads a
    // scale already shut. An error on closing is ignored, since the reading is over either way.
    FBalancaLigada = false;
    timer_balanca->stop();
    try {
      balanca().Desativar();
    } catch (const std::exception&) {
    }
    Imprime_display("Informe o Produto...", clWhite);
  }
  FocoCodigo();
}

// ============================================================ the sale screen after a login

void MostraTelaVenda(QWidget* dono, TCaixaDaVenda caixa) {
  // The form lives on the stack: this function returns when the screen closes, and the destructor
  // then takes its functions back from the TEF routines.
  TfrmVenda form(dono, std::move(caixa));
  form.lb_numero_serie->setText(QString::fromStdString(form.Caixa.Ajustes().Serie));
  form.lb_ecf_caixa->setText("01");
  // Ten characters fit the label. The cut is made in UTF-32, so an accented letter is not split.
  form.lb_operador->setText(QString::fromStdString(Utf32ToUtf8(Utf8ToUtf32(form.Caixa.Ajustes().NomeOperador).substr(0, 10))));
  form.setWindowState(form.windowState() | Qt::WindowMaximized);
  ShowModal(form);
}
