/*
 * Drives a modal screen that computes the figures of a till's or an operator's period, shows them
 * in grids, prints them and closes the period. Showing the window runs FormShow, which sets the
 * period, copies the settings into Calculo, calculates and fills the grids; the report is built
 * from the same Calculo lines, so it prints what was last calculated. The close action asks for a
 * supervisor, produces the report, takes the till or the operator path and ends in Encerra, unless
 * the till's record cannot be written. Failed e-mails are gathered as texts and told at the end
 * instead of stopping the closing.
 */
#include "backoffice/caixa_fechamento.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/ImpressaoRelatorio.h"
#include "app/LeituraRetaguarda.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/UCaixa.h"
#include "backoffice/conferencia.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "report/Relatorio.h"

namespace {

// Milliseconds are decoded into z and dropped, so 14:30:15.480 becomes 14:30:15. DeQt writes zero
// milliseconds on the way back.
QDateTime ParaQt(TDateTime t) {
  int a, m, d, h, n, s, z;
  DecodeDateTime(t, a, m, d, h, n, s, z);
  return QDateTime(QDate(a, m, d), QTime(h, n, s));
}

TDateTime DeQt(const QDateTime& t) {
  return EncodeDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                        t.time().second(), 0);
}

// A figure of the fiscal printer in a box; the bridge answers nothing for
// a printer it does not drive (this till's), and the box then says why
// instead of showing nothing.
void MostraFiguraECF(const std::string& figura) {
  ShowMessage(figura.empty() ? "Não há impressora fiscal (ECF) a consultar." : figura);
}

// The table belongs to dono through Qt's parent link, so the callers do not delete it. Cells are
// read-only and a click selects the whole row, because the grids only display what Calculo holds.
QTableWidget* Grade(QWidget* dono, const char* nome, const QStringList& colunas) {
  auto* g = new QTableWidget(dono);
  g->setObjectName(nome);
  g->setColumnCount(colunas.size());
  g->setHorizontalHeaderLabels(colunas);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  // Tab goes on to the screen's buttons; the arrows walk the rows.
  g->setTabKeyNavigation(false);
  return g;
}

// The item has no owner until the caller hands it to setItem; from then on the table deletes it.
// The bold variant starts from the item's own font, so only the weight changes.
QTableWidgetItem* CelulaFechamento(const std::string& texto, bool negrito = false, bool direita = false) {
  auto* item = new QTableWidgetItem(QString::fromStdString(texto));
  if (negrito) {
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
  }
  if (direita) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

// frmmodulo must exist before this runs: the initialiser already takes its connection for Calculo,
// and the end of the body reads the operator and TIPO_Z from it. The figures wait for FormShow,
// since Executar still changes bFecharCaixa and bAutorizado after construction.
TfrmCaixa_Fechamento::TfrmCaixa_Fechamento(QWidget* dono) : QDialog(dono), Calculo(frmmodulo->Conexao_pdv) {
  setObjectName("frmCaixa_Fechamento");
  setWindowTitle("Caixa - Fechamento");
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

  lbTitulo = new QLabel(this);
  lbTitulo->setObjectName("lbTitulo");
  lbTitulo->setAlignment(Qt::AlignCenter);
  lbTitulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  ed_data = new QDateTimeEdit(this);
  ed_data->setObjectName("ed_data");
  ed_data->setDisplayFormat("dd/MM/yyyy hh:mm:ss");
  // Disabled, like the operator and till fields below: they report what is being closed, and the
  // user changes the period through dtpDe and dtpAte instead.
  ed_data->setEnabled(false);
  ed_operador = new QLineEdit(this);
  ed_operador->setObjectName("ed_operador");
  ed_operador->setEnabled(false);
  lb_operador = new QLabel("Operador:", this);
  ed_ecf = new QLineEdit(this);
  ed_ecf->setObjectName("ed_ecf");
  ed_ecf->setEnabled(false);
  auto* cabecalho = new QHBoxLayout;
  cabecalho->addWidget(new QLabel("Data do Movimento:", this));
  cabecalho->addWidget(ed_data);
  cabecalho->addWidget(lb_operador);
  cabecalho->addWidget(ed_operador, 1);
  cabecalho->addWidget(new QLabel("Número do Caixa:", this));
  cabecalho->addWidget(ed_ecf);

  btnOutroPeriodo = new QPushButton("Selecionar outro período...", this);
  btnOutroPeriodo->setObjectName("btnOutroPeriodo");
  // No button of the screen takes Enter of its own: each is pressed on
  // purpose (its key, Space, the mouse).
  btnOutroPeriodo->setAutoDefault(false);
  gbPeriodo = new QGroupBox("Período ", this);
  gbPeriodo->setObjectName("gbPeriodo");
  dtpDe = new QDateTimeEdit(gbPeriodo);
  dtpDe->setObjectName("dtpDe");
  // The format hides the time, but the editor still holds one; btnFiltrarClick sets it before
  // reading the field.
  dtpDe->setDisplayFormat("dd/MM/yyyy");
  dtpDe->setCalendarPopup(true);
  dtpAte = new QDateTimeEdit(gbPeriodo);
  dtpAte->setObjectName("dtpAte");
  dtpAte->setDisplayFormat("dd/MM/yyyy");
  dtpAte->setCalendarPopup(true);
  btnFiltrar = new QPushButton("Filtrar", gbPeriodo);
  btnFiltrar->setObjectName("btnFiltrar");
  auto* periodo = new QHBoxLayout(gbPeriodo);
  periodo->addWidget(new QLabel("De", gbPeriodo));
  periodo->addWidget(dtpDe);
  periodo->addWidget(new QLabel("Até", gbPeriodo));
  periodo->addWidget(dtpAte);
  periodo->addWidget(btnFiltrar);
  // Out of sight until btnOutroPeriodoClick has a supervisor's authorisation.
  gbPeriodo->hide();
  auto* filtro = new QHBoxLayout;
  filtro->addWidget(btnOutroPeriodo);
  filtro->addWidget(gbPeriodo);
  filtro->addStretch();

  // The pages and the buttons that bring them forward.
  paginas = new QStackedWidget(this);
  paginas->setObjectName("paginas");
  // The two narrow, untitled columns get no items in MostraGrades, which writes Forma to column 2
  // and Valor to column 3. Removing a column here means changing those indices too.
  GridFechamento = Grade(paginas, "GridFechamento", {"", "", "Forma", "Valor"});
  GridFechamento->setColumnWidth(0, 12);
  GridFechamento->setColumnWidth(1, 12);
  GridFechamento->setColumnWidth(2, 320);
  GridFechamento->setShowGrid(false);
  grid_outros = Grade(paginas, "grid_outros", {"ID", "Descrição", "Valor-R$"});
  grid_forma = Grade(paginas, "grid_forma", {"ID", "Descrição", "Valor-R$"});
  for (QTableWidget* g : {grid_outros, grid_forma}) g->setColumnWidth(1, 320);
  auto* paginaFechamento = new QWidget(paginas);
  auto* pf = new QVBoxLayout(paginaFechamento);
  pf->setContentsMargins(0, 0, 0, 0);
  pf->addWidget(GridFechamento);
  // The order of these three calls fixes the page numbers 0, 1 and 2 that the side buttons use.
  paginas->addWidget(paginaFechamento);
  paginas->addWidget(grid_outros);
  paginas->addWidget(grid_forma);
  auto* lateral = new QVBoxLayout;
  // For indices 0 to 2 the lambda relies on the pages added above; from 3 up it appends an empty
  // page itself. The calls must therefore come in ascending order: the call with 3 finds three
  // pages, so its new page gets index 3, and the next gets 4. Swapping them would make a button
  // open another one's page.
  auto pagina = [&](const char* nome, const char* texto, int indice, bool visivel) {
    QWidget* conteudo = indice < 3 ? nullptr : new QWidget(paginas);
    if (conteudo) paginas->addWidget(conteudo);
    auto* b = new QPushButton(texto, this);
    b->setObjectName(nome);
    b->setMinimumSize(130, 44);
    b->setAutoDefault(false);
    b->setVisible(visivel);
    // indice is captured by value because the connection outlives this call of the lambda; a
    // reference to it would dangle.
    connect(b, &QPushButton::clicked, this, [this, indice] { paginas->setCurrentIndex(indice); });
    lateral->addWidget(b);
    return b;
  };
  btnFechamento = pagina("btnFechamento", "Fechamento", 0, true);
  btnOutros = pagina("btnOutros", "Outros", 1, true);
  btnFormas = pagina("btnFormas", "Formas Pagto.", 2, true);
  // These three buttons are created hidden, yet their empty pages still take places 3 to 5 in the
  // stack.
  pagina("btnAliquotas", "Alíquotas", 3, false);
  pagina("btnPreVendas", "Pré Vendas", 4, false);
  pagina("btnMesas", "Mesas Abertas", 5, false);
  lateral->addStretch();
  auto* corpo = new QHBoxLayout;
  corpo->addLayout(lateral);
  corpo->addWidget(paginas, 1);

  // No caption yet: it depends on bFecharCaixa, so FormShow writes it.
  btfechar = new QPushButton(this);
  btfechar->setObjectName("btfechar");
  btsair = new QPushButton("ESC | &Sair", this);
  btsair->setObjectName("btsair");
  btnImpirmir = new QPushButton("F9 | Leitura X", this);
  btnImpirmir->setObjectName("btnImpirmir");
  for (QPushButton* b : {btfechar, btsair, btnImpirmir}) {
    b->setMinimumSize(150, 44);
    b->setAutoDefault(false);
  }
  auto* rodape = new QHBoxLayout;
  rodape->addWidget(btnImpirmir);
  rodape->addStretch();
  rodape->addWidget(btfechar);
  rodape->addWidget(btsair);

  connect(btfechar, &QPushButton::clicked, this, [this] { Application::Protect([this] { btfecharClick(); }); });
  connect(btsair, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnImpirmir, &QPushButton::clicked, this,
          [this] { Application::Protect([this] { btnImpirmirClick(false); }); });
  connect(btnOutroPeriodo, &QPushButton::clicked, this,
          [this] { Application::Protect([this] { btnOutroPeriodoClick(); }); });
  connect(btnFiltrar, &QPushButton::clicked, this, [this] { Application::Protect([this] { btnFiltrarClick(); }); });

  // The menu: the keys of the screen and the fiscal printer's figures.
  menu = new QMenuBar(this);
  menu->setObjectName("menu");
  QMenu* opcoes = menu->addMenu("Opções");
  // The part after the tab is only drawn in the shortcut column and registers no key; F2, F8 and
  // F9 work through keyPressEvent and Esc through QDialog. The visibility test matches the one for
  // the key, so the entry does nothing once btfechar is hidden for another period.
  opcoes->addAction("Fechamento\tF2", this, [this] {
    if (btfechar->isVisible()) Application::Protect([this] { btfecharClick(); });
  });
  opcoes->addAction("Menu Fiscal\tF8", this, [this] { MostraMenuFiscal(this); });
  opcoes->addAction("Leitura X\tF9", this, [this] { Application::Protect([this] { btnImpirmirClick(false); }); });
  opcoes->addAction("Cancelar\tEsc", this, &QDialog::reject);
  QMenu* ecf = menu->addMenu("Informações do ECF");
  ecf->addAction("Venda Bruta ", this, [] { MostraFiguraECF(cECF_ReducaoZ_Venda_Bruta(0)); });
  ecf->addAction("Totalizador Geral", this, [] { MostraFiguraECF(cECF_ReducaoZ_Totalizador_Geral(0)); });

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menu);
  layout->addWidget(lbTitulo);
  layout->addLayout(cabecalho);
  layout->addLayout(filtro);
  layout->addLayout(corpo, 1);
  layout->addLayout(rodape);
  resize(1024, 700);

  // Creation: the closing is the operator's who opened the screen; the
  // layouts 2 and 3 keep the grid out of sight (still computed and printed).
  Calculo.iuserCode = frmmodulo->Ajustes.Operador;
  bFecharCaixa = true;
  // Read once and kept: AjustesDoCaixa hands this same value to the calculation, so the choice to
  // hide the grid and the figures rest on one setting even if the parameter changes while the
  // screen is open.
  FTipoZ = frmmodulo->Ajustes.Parametros.TIPO_Z;
  if (FTipoZ == 2 || FTipoZ == 3) GridFechamento->hide();
}

// The form lives on the stack and is gone once ShowModal returns. Both flags are set before that
// call because the show event runs FormShow, which reads bFecharCaixa to choose the period.
void TfrmCaixa_Fechamento::Executar(bool fecharCaixa, QWidget* dono, bool autorizado) {
  TfrmCaixa_Fechamento form(dono);
  form.bFecharCaixa = fecharCaixa;
  form.bAutorizado = autorizado;
  ShowModal(form);
}

void TfrmCaixa_Fechamento::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Skipping them keeps FormShow from recalculating and throwing away a period chosen
  // with the filter.
  if (!event->spontaneous()) {
    setWindowState(windowState() | Qt::WindowMaximized);
    Application::Protect([this] { FormShow(); });
  }
}

void TfrmCaixa_Fechamento::keyPressEvent(QKeyEvent* event) {
  // Handled keys return without reaching QDialog; the others go on to it, which is how Esc rejects
  // the screen. F2 needs its own visibility test because hiding btfechar does not stop the key.
  switch (event->key()) {
    case Qt::Key_F2:
      if (btfechar->isVisible()) Application::Protect([this] { btfecharClick(); });
      return;
    case Qt::Key_F8: MostraMenuFiscal(this); return;
    case Qt::Key_F9: Application::Protect([this] { btnImpirmirClick(false); }); return;
  }
  QDialog::keyPressEvent(event);
}

// Must run before each calculation and after ed_ecf is filled, since NumeroCaixa is taken from
// that field's text. FormShow and btnFiltrarClick both keep this order.
void TfrmCaixa_Fechamento::AjustesDoCaixa() {
  TAjustesFechamento& a = Calculo.Ajustes;
  a.TIPO_Z = FTipoZ;
  a.IMP_PRODUTOS = frmmodulo->Ajustes.Parametros.IMP_PRODUTOS;
  a.ModuloAtivo = frmmodulo->Ajustes.ModuloExterno;
  a.ModuloTipo = frmmodulo->Ajustes.Parametros.MODULO_TIPO;
  a.AgruparVendedor = frmmodulo->Ajustes.FechamentoAgrupaVendedor;
  a.Cnpj = frmmodulo->Ajustes.Emitente.CNPJ;
  a.NumeroCaixa = ed_ecf->text().toStdString();
  a.NomeOperador = frmmodulo->Ajustes.NomeOperador;
  Calculo.bFecharCaixa = bFecharCaixa;
  Calculo.f_caixa = frmmodulo->Ajustes.Caixa;
  Calculo.n_caixa = frmmodulo->Ajustes.NomeOperador;
  // The callback lets the calculation bring up Tfrm_conf with this dialog as its parent. Capturing
  // this is sound because Calculo is a member of the dialog and cannot outlive it.
  Calculo.Conferencia = [this](TCalculoFechamento& c) { Tfrm_conf::Executar(c, this); };
}

// The order matters: the period and ed_ecf are set first, AjustesDoCaixa then copies the settings,
// Calcular works from them, and MostraGrades comes last because it only shows results.
void TfrmCaixa_Fechamento::FormShow() {
  if (bFecharCaixa) {
    btfechar->setText("F2 Fechar Caixa");
    ed_operador->hide();
    lb_operador->hide();
    Calculo.dtinicio = frmmodulo->Ajustes.AberturaCaixa;
    lbTitulo->setText("Fechamento do CAIXA");
  } else {
    btfechar->setText("F2 Fechar Operador");
    ed_operador->show();
    lb_operador->show();
    ed_operador->setText(QString::fromStdString(frmmodulo->Ajustes.NomeOperador));
    Calculo.dtinicio = frmmodulo->Ajustes.AberturaOperador;
    lbTitulo->setText("Fechamento do OPERADOR");
  }
  ed_data->setDateTime(ParaQt(Calculo.dtinicio));
  // The end is the last second of tomorrow: opened on a Monday, the period runs to Tuesday
  // 23:59:59. Sales made after midnight while the till is still open thus fall inside it.
  Calculo.dtfim = DateOf(Now()) + 1 + EncodeTime(23, 59, 59, 0);
  ed_ecf->setText(QString::number(frmmodulo->Ajustes.Caixa));
  AjustesDoCaixa();
  Calculo.Calcular();
  MostraGrades();
  paginas->setCurrentIndex(0);
  // The keyboard starts on the figures: an Enter left over from the password
  // typed before must not press a button.
  GridFechamento->setFocus();
}

// Each grid is emptied and rebuilt in the order Calculo holds its lines, so a second calculation
// leaves no rows of the period shown before.
void TfrmCaixa_Fechamento::MostraGrades() {
  GridFechamento->setRowCount(0);
  for (const TLinhaFechamento& l : Calculo.GridFechamento) {
    const int r = GridFechamento->rowCount();
    GridFechamento->insertRow(r);
    GridFechamento->setItem(r, 2, CelulaFechamento(l.Forma, l.Negrito));
    GridFechamento->setItem(r, 3, CelulaFechamento(l.Valor, l.Negrito, true));
  }
  auto preenche = [](QTableWidget* g, const std::vector<TLinhaGrade>& linhas) {
    g->setRowCount(0);
    for (const TLinhaGrade& l : linhas) {
      const int r = g->rowCount();
      g->insertRow(r);
      g->setItem(r, 0, CelulaFechamento(l.ID));
      g->setItem(r, 1, CelulaFechamento(l.Descricao));
      // The conversion to double serves the display only; the value in Calculo stays as it is. The
      // mask asks for at least one digit before the decimal sign and two after it, so 0.5 keeps
      // its leading zero and gains a second decimal.
      g->setItem(r, 2, CelulaFechamento(FormatFloat("###,###,##0.00", l.Valor.ToDouble()), false, true));
    }
  };
  preenche(grid_forma, Calculo.grid_forma);
  preenche(grid_outros, Calculo.grid_outros);
}

void TfrmCaixa_Fechamento::btnOutroPeriodoClick() {
  // Imprime_display_anterior runs whether or not the supervisor authorised, so the answer is
  // stored first and tested afterwards. Nothing in this class shows btfechar again, so closing
  // after looking at another period means opening the screen anew.
  const bool autorizou = TfrmSenha_Supervisor::Autoriza(this).has_value();
  Imprime_display_anterior();
  if (!autorizou) return;
  // A view of another period cannot be closed.
  btfechar->hide();
  gbPeriodo->show();
  dtpDe->setDateTime(QDateTime::currentDateTime());
  dtpAte->setDateTime(QDateTime::currentDateTime());
}

void TfrmCaixa_Fechamento::btnFiltrarClick() {
  // Whole days count at both ends: choosing the same day twice gives 00:00:00 to 23:59:59 of that
  // day. This must precede the DeQt calls, because the fields otherwise hold the moment at which
  // btnOutroPeriodoClick filled them.
  dtpDe->setTime(QTime(0, 0, 0));
  dtpAte->setTime(QTime(23, 59, 59));
  Calculo.dtinicio = DeQt(dtpDe->dateTime());
  Calculo.dtfim = DeQt(dtpAte->dateTime());
  // Drops the lines of the period shown before, so the new calculation starts from an empty list.
  Calculo.GridFechamento.clear();
  ed_data->setDateTime(ParaQt(frmmodulo->Ajustes.AberturaOperador));
  ed_operador->setText(QString::fromStdString(frmmodulo->Ajustes.NomeOperador));
  ed_ecf->setText(QString::number(frmmodulo->Ajustes.Caixa));
  AjustesDoCaixa();
  Calculo.CalcularOutros();
  Calculo.Calcular();
  MostraGrades();
  paginas->setCurrentIndex(0);
}

// ============================================================ the report

std::string TfrmCaixa_Fechamento::btnImpirmirClick(bool fechamento) {
  // Works from the lines already in Calculo and recalculates nothing. A reading prints one copy
  // and returns an empty text; a closing may print several copies, or none and keep a PDF instead,
  // and may also go out by e-mail.
  TRelatorio relatorio;
  relatorio.CarregarModelo(ModeloRelatorio("FechamentoPDV.fr3"));
  TRelDataSet linhas("Fechamento");
  linhas.DefinirCampos({{"Forma", TRelTipoCampo::Texto}, {"Valor", TRelTipoCampo::Texto},
                        {"Negrito", TRelTipoCampo::Booleano}});
  // The template receives the same lines in two forms: as rows with a Negrito flag, and as two
  // long texts with bold tags. Each pass adds one line break to both texts, so the third entry of
  // texto stands beside the third of texto2; adding to one alone would shift the amounts against
  // their names.
  std::string texto, texto2;
  for (const TLinhaFechamento& l : Calculo.GridFechamento) {
    const std::string forma = l.Negrito ? "<b>" + l.Forma + "</b>" : l.Forma;
    const std::string valor = l.Negrito ? "<b>" + l.Valor + "</b>" : l.Valor;
    texto += forma + "\r\n";
    texto2 += valor + "\r\n";
    linhas.Acrescentar();
    linhas.SetTexto("Forma", l.Forma);
    linhas.SetTexto("Valor", l.Valor);
    linhas.SetBooleano("Negrito", l.Negrito);
  }
  relatorio.RegistrarDataSet(linhas);
  int vias = 1;
  std::string titulo = bFecharCaixa ? "Leitura X de Caixa" : "Leitura X de operador";
  if (fechamento) {
    // This number may be zero, which the branch without paper below handles. A reading keeps vias
    // at 1 and so does not reach that branch.
    vias = frmmodulo->Ajustes.Parametros.QTD_VIAS_FECHAMENTO;
    titulo = bFecharCaixa ? "Fechamento de Caixa" : "Fechamento de Operador";
  }
  frmmodulo->Ajustes.ViasFechamento = vias;
  relatorio.SetVariavel("titulo", TextoCitado(titulo));
  relatorio.SetVariavel("texto", texto);
  relatorio.SetVariavel("texto2", texto2);
  relatorio.SetVariavel("dataHoraAbertura", TextoCitado("Abertura em " + FormatDateTime("dd/mm/yyyy", Calculo.dtinicio) +
                                                   " às " + FormatDateTime("hh:nn:ss", Calculo.dtinicio)));
  relatorio.SetVariavel("operador", TextoCitado("Operador: " + frmmodulo->Ajustes.NomeOperador));
  relatorio.SetVariavel("numcaixa", TextoCitado(ed_ecf->text().toStdString()));
  relatorio.Preparar();
  // A till's closing is named by the number its record takes; a reading or
  // an operator's closing by its moment.
  const std::string tipo = fechamento ? "Fechamento" : "LeituraX";
  // The number is only read here, not advanced, so the report has to be made before
  // GravarFechamentoCaixa stores the record and moves the counter. btfecharClick keeps that order.
  const std::string numero =
      fechamento && bFecharCaixa ? IntToStr(NumeroDoFechamento()) : FormatDateTime("yyyymmdd-hhnnss", Now());
  if (vias > 0) {
    TRelOpcoesImpressao opcoes;
    opcoes.Copias = vias;
    opcoes.MostrarProgresso = false;
    opcoes.NomeDocumento = titulo;
    ImprimeRelatorio(relatorio.Documento(), opcoes, tipo, numero);
  } else if (fechamento) {
    // No paper asked for: the closing's report is kept all the same.
    const std::string arquivo = ArquivoPDFDoRelatorio(tipo, numero);
    // The export needs its folder in place, and on a first closing it may not exist yet.
    ForceDirectories(ExtractFilePath(arquivo));
    relatorio.Documento().ExportarPDF(
        arquivo, {titulo, frmmodulo->Ajustes.NomeOperador, "QuorSys PDV", "QuorSys PDV", titulo, tipo});
    LogPDV("Documento \"" + titulo + "\" gravado em " + arquivo);
  }
  // Readings end here. For a closing, a missing e-mail server is logged and answered with an empty
  // text, so it does not count as a failure; only a text coming back from Email reaches the list
  // shown to the operator.
  if (!fechamento || !frmmodulo->Ajustes.EmailFechamento) return {};
  if (!EmailConfigurado()) {
    LogPDV("Relatório do fechamento não enviado por e-mail: nenhum servidor de e-mail configurado (cfg/cfg.ini, [Email])");
    return {};
  }
  // The name is fixed, so each e-mailed closing overwrites the attachment of the one before. It is
  // exported whether or not paper was printed.
  const std::string anexo = Application::Folder() + "Attach.pdf";
  relatorio.Documento().ExportarPDF(anexo, {titulo, frmmodulo->Ajustes.NomeOperador, "QuorSys PDV", "QuorSys PDV", titulo, ""});
  const std::string falha = Email("Fechamento de Caixa", "", anexo);
  return falha.empty() ? "" : "o relatório do fechamento não foi enviado por e-mail: " + falha;
}

std::string TfrmCaixa_Fechamento::Email(const std::string& titulo, const std::string& corpo, const std::string& anexo) {
  // Tested again here because EmailEstoqueMinimo calls this method directly, without the check
  // that btnImpirmirClick makes first.
  if (!EmailConfigurado()) {
    LogPDV("E-mail \"" + titulo + "\" não enviado: nenhum servidor de e-mail configurado (cfg/cfg.ini, [Email])");
    return {};
  }
  return EnviarFEmail(titulo, corpo, anexo, "");
}

// The code the till's closing record takes (SEQUENCIA.FECHAMENTO).
int64_t TfrmCaixa_Fechamento::NumeroDoFechamento() {
  // Reads the counter without changing it; an empty SEQUENCIA gives 0.
  TQuery q(&frmmodulo->Conexao_pdv, "select FECHAMENTO from SEQUENCIA");
  q.Open();
  return q.IsEmpty() ? 0 : q.FieldByName("FECHAMENTO").AsInteger();
}

// ============================================================ the close action

void TfrmCaixa_Fechamento::btfecharClick() {
  // One password per closing: none more when the supervisor authorised it
  // as it opened.
  if (!bAutorizado) {
    // A refusal returns before the report and the record, so the period stays open and the close
    // can be tried again from the same screen.
    const bool autorizou = TfrmSenha_Supervisor::Autoriza(this).has_value();
    Imprime_display_anterior();
    if (!autorizou) return;
  }
  // A closing report that does not print changes nothing.
  std::vector<std::string> falhas;
  // With ImprimeFechamento off the report is neither printed, kept as PDF nor e-mailed, since all
  // of that happens inside btnImpirmirClick. The call stands outside the try below: an exception
  // while printing leaves the period open and does not run Encerra.
  if (frmmodulo->Ajustes.ImprimeFechamento)
    if (const std::string falha = btnImpirmirClick(true); !falha.empty()) falhas.push_back(falha);
  // From here on the state may already have changed, so an exception still runs Encerra and is
  // then rethrown to the Protect wrapper around the click. A false from FechaCaixa is different:
  // the record was not written, so the screen stays for another attempt.
  try {
    if (bFecharCaixa) {
      if (!FechaCaixa(falhas)) return;
    } else {
      FechaOperador(falhas);
    }
  } catch (...) {
    Encerra();
    throw;
  }
  Encerra();
}

// The end of the closing told: a success only when all asked was done.
void TfrmCaixa_Fechamento::Concluido(const std::vector<std::string>& falhas) {
  if (falhas.empty()) {
    KDialog("Procedimento concluído com sucesso!", "QuorSys", tdtInfo, false, 0);
    return;
  }
  std::string texto = "O fechamento foi gravado, mas:";
  for (const std::string& f : falhas) texto += "\r- " + f;
  // Logged before the dialog opens, so the list of failures is kept after the operator dismisses
  // it.
  LogPDV(texto);
  KDialog(texto, "QuorSys", tdtErro, false, 0);
}

// falhas is a copy, so a failure of the stock warning joins that of the report without touching
// the caller's list, and Concluido is called here with both. The result is false only when
// GravarFechamentoCaixa throws a standard exception; later exceptions go up to btfecharClick.
bool TfrmCaixa_Fechamento::FechaCaixa(std::vector<std::string> falhas) {
  // The value 0 switches the warning on. A failed e-mail only adds a text and does not hold the
  // closing back.
  if (frmmodulo->Ajustes.Parametros.ENVIA_EST == 0)
    if (const std::string falha = EmailEstoqueMinimo(); !falha.empty()) falhas.push_back(falha);
  // The till's state, the record and its counter together: a record that
  // cannot be written leaves the till open, and the operator is told.
  try {
    Calculo.GravarFechamentoCaixa(frmmodulo->Ajustes.AberturaOperador, Now());
  } catch (const std::exception& e) {
    LogPDV(std::string("Erro ao gravar fechamento: ") + e.what());
    KDialog(std::string("Erro ao gravar fechamento: ") + e.what() + "\rO caixa continua aberto.", "", tdtErro, true, 0);
    return false;
  }
  // Done only after the record is stored; earlier, a failed record would leave the till open with
  // MODULO_NUMPED already reset and the order files gone.
  if (frmmodulo->Ajustes.ModuloExterno) {
    TQuery& q = frmmodulo->query;
    q.SetSQL("update parametros set MODULO_NUMPED = 1, MODULO_LAVRENCA_NUMBAT = 0");
    q.ExecSQL();
    DeleteFile(PastaModulo() + "Peds.txt");
    DelFilesFromDir(PastaModulo() + "Comandos");
  }
  frmmodulo->Ajustes.CaixaAberto = false;
  // The record is stored and CaixaAberto is already false, so an exception from the pump readings
  // does not reopen the till. It skips the messages below and reaches btfecharClick, which still
  // runs Encerra.
  if (frmmodulo->Ajustes.Posto) Encerrantes();
  Concluido(falhas);
  hide();
  // A nonzero value ends the program without a question; zero asks about switching the computer
  // off, and a refusal simply goes on. In each case btfecharClick continues with Encerra.
  if (frmmodulo->Ajustes.Parametros.SOLICITA_DES != 0) {
    LogPDV("Caixa fechado: o sistema será encerrado");
    KDialog("Caixa fechado. O sistema será encerrado.", "QuorSys", tdtInfo, false, 0);
    Application::Terminate();
  } else if (KDialog("Deseja desligar o computador?", "DoriReduru", tdtPergunta, true, 0)) {
    Desliga();
  }
  return true;
}

// Stores no closing record: it moves data_usuario in the operator's adm row to the present moment.
// The update comes before CaixaAberto changes, so if it throws the flag keeps its value. The query
// object is shared through frmmodulo, and its previous statement is replaced.
void TfrmCaixa_Fechamento::FechaOperador(const std::vector<std::string>& falhas) {
  TQuery& q = frmmodulo->query;
  q.SetSQL("update adm set data_usuario = :data where codigo = :cod");
  q.ParamByName("data").SetDateTime(Now());
  q.ParamByName("cod").SetInteger(frmmodulo->Ajustes.Operador);
  q.ExecSQL();
  frmmodulo->Ajustes.CaixaAberto = false;
  Concluido(falhas);
}

// Ending the dialog with done lets ShowModal return in Executar. The hooks are tested because they
// may be unset, and FecharVenda goes first so that the sale screen is closed before the main
// window starts again; that start is skipped once termination was requested.
void TfrmCaixa_Fechamento::Encerra() {
  DelFilesFromDir(PastaModulo() + "Comandos");
  hide();
  done(QDialog::Accepted);
  if (GanchosCaixa.FecharVenda) GanchosCaixa.FecharVenda();
  if (!Application::Terminated() && GanchosCaixa.IniciarPrincipal) GanchosCaixa.IniciarPrincipal();
}

// The computer goes down with the program: the shop's till is done.
void TfrmCaixa_Fechamento::Desliga() {
  // Asks systemd to power the machine off, which needs a Linux system running it and an account
  // allowed to do so. Terminate then keeps Encerra from starting the main window on a computer
  // that is going down.
  RunCommand("systemctl", "poweroff", false);
  Application::Terminate();
}

// Products of use and consumption below their minimum stock, by e-mail;
// the back office unreachable is only logged.
std::string TfrmCaixa_Fechamento::EmailEstoqueMinimo() {
  std::string corpo;
  try {
    // The rows are turned into text inside the callback, where the connection is at hand, and only
    // the finished string comes out. A read that throws gives the same empty answer as no product
    // below its minimum, so it does not count as a failure of the closing.
    corpo = LeNaRetaguarda([](TConnection& conexao) {
      TQuery q(&conexao,
               "select produto, estoque_atual from c000025, c000100 where CODPRODUTO=codigo and tipo=:tipo and "
               "ESTOQUE_ATUAL<ESTOQUEMINIMO");
      // The type is compared as a whole text and must match the stored wording. The stock test is
      // strict: with a minimum of 5, a stock of 4 is listed and a stock of 5 is not.
      q.ParamByName("tipo").SetString("07 - Material de Uso e Consumo");
      q.Open();
      std::string linhas;
      for (; !q.Eof(); q.Next())
        linhas += "\r\nProduto: " + q.FieldByName("produto").AsString() +
                  " atingiu o estoque minimo, Estoque Atual: " + q.FieldByName("estoque_atual").AsString();
      return linhas;
    });
  } catch (const std::exception& e) {
    LogPDV(std::string("Estoque mínimo: ") + e.what());
    return {};
  }
  if (corpo.empty()) return {};
  const std::string falha = Email("Estoque Minimo Atingido", corpo, "");
  return falha.empty() ? "" : "o aviso de estoque mínimo não foi enviado por e-mail: " + falha;
}

// The totalizer readings of each fuel nozzle for this closing: the litres
// and amounts of the pump automation, the first closing's initial reading
// from the pump history, later ones from the highest final reading recorded
// for the nozzle (compared as numbers).
void TfrmCaixa_Fechamento::Encerrantes() {
  // Two databases are involved: the readings come from posto, opened here if it is not yet
  // connected, and the rows go to the local one. The transaction below covers only the local side.
  TConnection& posto = frmmodulo->conexao_posto;
  if (!posto.Connected()) posto.Open(frmmodulo->ParametrosPosto);
  TConnection& local = frmmodulo->Conexao_pdv;
  TQuery q(&local, "select count(*) as quantos from ENCERRANTES");
  q.Open();
  // Counts the whole table, not one nozzle, and before the inserts, so the answer holds for the
  // entire run. It also decides whether the query carries encerrante_incial, which may be read
  // only when this is true.
  const bool primeiro = q.FieldByName("quantos").AsInteger() == 0;
  std::string sql = "Select bico, hexa, combustivel, sum(Total_R) as Total_R, sum(Total_lt) as Total_lt, ";
  if (primeiro)
    sql += "(select encerrante from abastecimentos where id = (select min(id) from abastecimentos where canal=hexa )) "
           "as encerrante_incial, ";
  // The final reading is that of the highest id on the nozzle's canal, and the initial one above
  // that of the lowest: with ids 10, 14 and 21, the readings of 21 and 10.
  sql += "(select encerrante from abastecimentos where id = (select max(id) from abastecimentos where canal=hexa )) "
         "as encerrante_final from abastecimentos, bicos where canal=hexa group by bico order by bico";
  TQuery bicos(&posto, sql);
  bicos.Open();
  const bool houve = !bicos.IsEmpty();
  // All nozzles are stored or none: if the third insert throws, the first two are rolled back,
  // nothing is printed and the exception goes up.
  local.StartTransaction();
  try {
    for (; !bicos.Eof(); bicos.Next()) {
      const int64_t bico = bicos.FieldByName("bico").AsInteger();
      std::string inicial;
      if (primeiro) {
        inicial = bicos.FieldByName("encerrante_incial").AsString();
      } else {
        q.SetSQL("select ENC_FINAL from ENCERRANTES where BICO = :bico");
        q.ParamByName("bico").SetInteger(bico);
        double maior = 0;
        for (q.Open(); !q.Eof(); q.Next()) {
          const std::string leitura = q.FieldByName("ENC_FINAL").AsString();
          const double valor = StringToFloatDef(leitura, 0);
          // The empty test takes the first row even when its value is 0. With 999.5, 1000.2 and
          // 998, the first is taken, 1000.2 replaces it and 998 does not; compared as text, 999.5
          // would have won. The original text is kept in inicial, the number serving only the
          // comparison.
          if (inicial.empty() || valor > maior) {
            maior = valor;
            inicial = leitura;
          }
        }
      }
      // q also ran the search for the highest reading, so that result must be read to its end
      // before this statement replaces it.
      q.SetSQL(
          "insert into ENCERRANTES (DATA, HORA, BICO, HEXA, ENC_INICIAL, ENC_FINAL, REAIS, LITROS, COMBUSTIVEL,"
          " OPERADOR) values (:data, :hora, :bico, :hexa, :inicial, :final, :reais, :litros, :combustivel, :operador)");
      // DATA takes the operator's opening while HORA takes the time of writing, so the two columns
      // together do not form one moment.
      q.ParamByName("data").SetDateTime(frmmodulo->Ajustes.AberturaOperador);
      q.ParamByName("hora").SetDateTime(Time());
      q.ParamByName("bico").SetInteger(bico);
      q.ParamByName("hexa").SetString(CabeNaColuna("ENCERRANTES", "HEXA", bicos.FieldByName("hexa").AsString()));
      q.ParamByName("inicial").SetString(inicial);
      q.ParamByName("final").SetString(bicos.FieldByName("encerrante_final").AsString());
      q.ParamByName("reais").SetCurrency(bicos.FieldByName("Total_R").AsCurrency());
      q.ParamByName("litros").SetFloat(bicos.FieldByName("Total_lt").AsFloat());
      q.ParamByName("combustivel").SetString(bicos.FieldByName("combustivel").AsString());
      q.ParamByName("operador").SetString(CabeNaColuna("ENCERRANTES", "OPERADOR", frmmodulo->Ajustes.NomeOperador));
      q.ExecSQL();
    }
    local.Commit();
  } catch (...) {
    local.Rollback();
    throw;
  }
  // The value 0 asks for the printout. It follows the commit because ImprimeEncerrantes reads the
  // rows back from the table.
  if (houve && frmmodulo->Ajustes.Parametros.IMP_ENC == 0)
    ImprimeEncerrantes();
}

// Lists the whole table, so the rows of earlier closings appear beside the new ones. The data set
// and field names must match those used in posto.fr3.
void TfrmCaixa_Fechamento::ImprimeEncerrantes() {
  TRelDataSet posto("fs_posto");
  posto.DefinirCampos({{"ID", TRelTipoCampo::Inteiro},
                       {"Data", TRelTipoCampo::DataHora},
                       {"Hora", TRelTipoCampo::DataHora},
                       {"Bico", TRelTipoCampo::Inteiro},
                       {"Hexa", TRelTipoCampo::Texto},
                       {"Enc_inicial", TRelTipoCampo::Texto},
                       {"Enc_final", TRelTipoCampo::Texto},
                       {"Reais", TRelTipoCampo::Float},
                       {"Litros", TRelTipoCampo::Float},
                       {"Combustivel", TRelTipoCampo::Texto},
                       {"Operador", TRelTipoCampo::Texto}});
  TQuery q(&frmmodulo->Conexao_pdv, "select * from encerrantes");
  for (q.Open(); !q.Eof(); q.Next()) {
    posto.Acrescentar();
    posto.SetInteiro("ID", q.FieldByName("ID").AsInteger());
    posto.SetDataHora("Data", q.FieldByName("DATA").AsDateTime());
    posto.SetDataHora("Hora", q.FieldByName("HORA").AsDateTime());
    posto.SetInteiro("Bico", q.FieldByName("BICO").AsInteger());
    // One name serves as both report field and column, which relies on the column lookup ignoring
    // letter case: Enc_inicial here is ENC_INICIAL in the insert.
    for (const char* campo : {"Hexa", "Enc_inicial", "Enc_final", "Combustivel", "Operador"})
      posto.SetTexto(campo, q.FieldByName(campo).AsString());
    posto.SetCurrency("Reais", q.FieldByName("REAIS").AsCurrency());
    posto.SetFloat("Litros", q.FieldByName("LITROS").AsFloat());
  }
  TRelatorio relatorio;
  relatorio.CarregarModelo(ModeloRelatorio("posto.fr3"));
  relatorio.RegistrarDataSet(posto);
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarProgresso = false;
  opcoes.NomeDocumento = "Encerrantes";
  ImprimirComNovaTentativa(relatorio, opcoes, "Encerrantes", FormatDateTime("yyyymmdd-hhnnss", Now()));
}
