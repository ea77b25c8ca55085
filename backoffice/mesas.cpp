/*
 * Shows the open tables read from the back office and lets the cashier conclude one or print its
 * check. The first read starts when the window appears; Atualiza stops the one-second timer,
 * reads, fills the grid and FMesas together through Mostra, and starts the timer again. Concluir
 * reads the chosen table's consumption afresh, stores it in FResultado and accepts, and Executar
 * returns it. Conferencia prints with the timer off, its steps passing their outcome along in the
 * shared sMsg. With mesa_consumida set, the first read leads straight to Concluir and the window
 * closes.
 */
#include "backoffice/mesas.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/LeituraRetaguarda.h"
#include "app/Mesa.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "platform/db/Database.h"

namespace {

// The answer of a receipt-printer routine: "OK", else what went wrong (a
// port that fails raises; its text is the answer, and it is logged).
std::string Resposta(const std::function<std::string()>& rotina) {
  try {
    return rotina();
  } catch (const std::exception& e) {
    LogPDV(std::string("Conferência de mesa: ") + e.what());
    return e.what();
  }
}

// The question quotes sMsg, so Repete stores the answer there before asking. Only yes repeats the
// routine.
bool TentarOutraVez(const std::string& erro) {
  return MessageBox(erro + "\rMensagem: " + sMsg + "\rDeseja tentar outra vez?", "Erro", TBotoesMensagem::bmSimNao,
                    TIconeMensagem::imErro) == TRespostaMensagem::rmSim;
}

// The routine until it answers "OK" or the cashier gives up; the answer in
// sMsg.
void Repete(const std::function<std::string()>& rotina, const std::string& erro) {
  do sMsg = Resposta(rotina);
  while (sMsg != "OK" && TentarOutraVez(erro));
}

// The lines of a group; a failed line asks, and yes prints the whole group
// again.
void ImprimeGrupo(const std::vector<std::string>& linhas, const std::string& erro) {
  Repete(
      [&linhas] {
        // The starting value makes an empty group succeed. If the third of four lines fails, the
        // fourth is not sent, and a yes sends all four again.
        std::string resposta = "OK";
        for (const std::string& l : linhas)
          if ((resposta = LinhaGerencial(frmmodulo->Ajustes.Impressora.Porta, l)) != "OK") break;
        return resposta;
      },
      erro);
}

// The next number of the document sequence, as text; "1" when it cannot be
// taken.
std::string NumeroDocumento() {
  const double n = Max(frmmodulo->Conexao_pdv);
  return n < 1 ? "1" : FormatFloat("0", n);
}

QPushButton* Botao(QWidget* dono, const char* nome, const char* texto, const char* tecla) {
  auto* b = new QPushButton(QString("%1\n%2").arg(texto, tecla), dono);
  b->setObjectName(nome);
  // The buttons take no focus, so after a click the grid still has the keyboard and the arrow keys
  // go on moving the selection.
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumSize(110, 52);
  return b;
}

QLabel* Rotulo(QWidget* dono, const char* nome, const char* texto) {
  auto* l = new QLabel(texto, dono);
  l->setObjectName(nome);
  l->setStyleSheet("color: #1f3b5a; font-size: 13pt; font-weight: bold;");
  return l;
}

}  // namespace

TfrmMesas::TfrmMesas(QWidget* dono) : QDialog(dono) {
  setObjectName("frmMesas");
  setWindowTitle("Mesas");
  resize(760, 560);
  auto* titulo = new QLabel("Mesas", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  bt_concluir = Botao(this, "bt_concluir", "Concluir", "F2");
  bt_cancelar = Botao(this, "bt_cancelar", "Cancelar", "F4");
  bt_cancelar->setEnabled(false);
  bt_imprimir = Botao(this, "bt_imprimir", "Imprimir", "F5");
  bt_menu_fiscal = Botao(this, "bt_menu_fiscal", "Menu Fiscal", "F8");
  bt_retornar = Botao(this, "bt_retornar", "Retornar", "Esc");
  connect(bt_concluir, &QPushButton::clicked, this, [this] { Application::Protect([this] { Concluir(); }); });
  connect(bt_imprimir, &QPushButton::clicked, this, [this] { Application::Protect([this] { Conferencia(); }); });
  connect(bt_menu_fiscal, &QPushButton::clicked, this, [this] { MostraMenuFiscal(this); });
  connect(bt_retornar, &QPushButton::clicked, this, &QDialog::reject);
  auto* menu = new QHBoxLayout;
  for (QPushButton* b : {bt_concluir, bt_cancelar, bt_imprimir, bt_menu_fiscal, bt_retornar}) menu->addWidget(b);
  menu->addStretch();

  grid = new QTableWidget(0, 4, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Número", "Data", "Hora", "Consumo"});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->setStyleSheet("font-size: 13pt;");
  grid->installEventFilter(this);

  lbConcluir = Rotulo(this, "lbConcluir", "F2 - Concluir");
  lbConferencia = Rotulo(this, "lbConferencia", "F5 - Conferência de Mesa");
  lbMenuFiscal = Rotulo(this, "lbMenuFiscal", "F8 - Menu Fiscal");
  auto* teclas = new QHBoxLayout;
  for (QLabel* l : {lbConcluir, lbConferencia, lbMenuFiscal}) {
    teclas->addWidget(l);
    teclas->addSpacing(40);
  }
  teclas->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addLayout(menu);
  layout->addWidget(grid, 1);
  layout->addLayout(teclas);

  tmr_atualiza = new QTimer(this);
  tmr_atualiza->setObjectName("tmr_atualiza");
  // The interval is a pause between reads, not a fixed rate, as Atualiza stops the timer before
  // reading and starts it afterwards. The first read, not the constructor, sets it going.
  tmr_atualiza->setInterval(1000);
  connect(tmr_atualiza, &QTimer::timeout, this, [this] { Application::Protect([this] { Atualiza(); }); });
}

std::optional<TConsumoMesa> TfrmMesas::Executar(const std::string& mesa_consumida, QWidget* dono) {
  TfrmMesas form(dono);
  // Set before the window is shown, because the first refresh decides by it between keeping the
  // list open and concluding at once.
  form.mesa_consumida = mesa_consumida;
  ShowModal(form);
  return form.Resultado();
}

void TfrmMesas::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // Runs once the event loop is back, so an automatic accept() or reject() comes after the show
  // event and not inside it. Passing this as context drops the call if the window is destroyed
  // first.
  QTimer::singleShot(0, this, [this] { Application::Protect([this] { Atualiza(); }); });
}

void TfrmMesas::Atualiza() {
  if (LendoNaRetaguarda()) return;
  tmr_atualiza->stop();
  std::vector<TMesaAberta> mesas;
  try {
    mesas = LeNaRetaguarda([](TConnection& servidor) { return MesasAbertas(servidor); });
  } catch (const std::exception& e) {
    if (!mesa_consumida.empty()) {
      // The automatic path never waits for the cashier.
      RegistraNoLog("Mesa " + mesa_consumida + " não foi lida na retaguarda: " + e.what());
      reject();
      return;
    }
    // Told once; the refresh goes on, and shows the tables once it answers.
    AvisaAtualizacaoFalhou("Mesas", e);
    tmr_atualiza->start();
    return;
  }
  Mostra(std::move(mesas));
  if (!mesa_consumida.empty()) {
    Concluir();
    // Concluded or not, the automatic path never waits for the cashier.
    if (!FResultado) reject();
    return;
  }
  tmr_atualiza->start();
}

void TfrmMesas::Mostra(std::vector<TMesaAberta> mesas) {
  // The selection is kept by row position, not by table number. With row 4 current and three
  // tables left, min(4, 2) selects row 2; with no current row, -1 becomes 0 and the first table is
  // selected.
  const int selecionada = std::max(grid->currentRow(), 0);
  // FMesas and the grid rows are filled in the same order, so one index serves both;
  // MesaSelecionada and Concluir rely on it.
  FMesas = std::move(mesas);
  grid->setRowCount(static_cast<int>(FMesas.size()));
  for (int r = 0; r < grid->rowCount(); ++r) {
    const TMesaAberta& m = FMesas[r];
    const std::string textos[] = {IntToStr(m.Codigo), m.Data != 0 ? DateToStr(m.Data) : std::string(),
                                  FormatDateTime("hh:nn:ss", m.Hora), FormatFloat("###,###,##0.00", m.Consumo.ToDouble())};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(textos[c]));
      if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c, item);
    }
  }
  if (grid->rowCount() > 0) grid->selectRow(std::min(selecionada, grid->rowCount() - 1));
  grid->setFocus();
}

int TfrmMesas::MesaSelecionada(const std::string& semSelecao) {
  if (grid->rowCount() == 0) return 0;
  const int linha = grid->currentRow();
  if (linha < 0 || linha >= static_cast<int>(FMesas.size())) {
    MessageBox(semSelecao, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return 0;
  }
  return FMesas[linha].Codigo;
}

void TfrmMesas::Concluir() {
  if (!mesa_consumida.empty()) {
    // Numbers are compared as text, so mesa_consumida must be written as IntToStr writes it: "5"
    // finds table 5, "05" does not. The row found is selected, and MesaSelecionada then serves
    // both paths.
    const auto mesa = std::find_if(FMesas.begin(), FMesas.end(),
                                   [this](const TMesaAberta& m) { return IntToStr(m.Codigo) == mesa_consumida; });
    if (mesa == FMesas.end()) {
      LogPDV("Mesa " + mesa_consumida + " não está aberta: nada a concluir");
      return;
    }
    grid->selectRow(static_cast<int>(mesa - FMesas.begin()));
  }
  const int numero = MesaSelecionada("Favor selecionar uma mesa");
  if (numero == 0) return;
  // No refresh while the table is read and the cashier asked; back on when
  // the list stays.
  const bool automatico = !mesa_consumida.empty();
  tmr_atualiza->stop();
  // A guard, not an owner: its deleter starts the timer instead of deleting it, on each way out, a
  // thrown exception included. After accept() the window is hidden and its result is no longer 0,
  // so the timer stays off. On the automatic path the pointer is null and the deleter is not
  // called.
  const std::unique_ptr<QTimer, void (*)(QTimer*)> retoma(automatico ? nullptr : tmr_atualiza, [](QTimer* t) {
    if (auto* lista = qobject_cast<QDialog*>(t->parent()); lista && lista->isVisible() && lista->result() == 0)
      t->start();
  });
  std::optional<TConsumoMesa> consumo;
  try {
    // The list holds only totals and may have aged since it was read, so the lines to charge are
    // read now.
    consumo = LeNaRetaguarda([numero](TConnection& servidor) { return LeConsumo(servidor, numero, false); });
  } catch (const std::exception& e) {
    if (automatico)
      RegistraNoLog("Mesa " + mesa_consumida + " não foi lida na retaguarda: " + e.what());
    else
      AvisaLeituraFalhou("Mesas", e);
    return;
  }
  if (automatico) {
    // Concluded meanwhile by another till: nothing to charge.
    if (!consumo || consumo->Linhas.empty()) {
      LogPDV("Mesa " + mesa_consumida + " sem consumo ao concluir: nada a concluir");
      return;
    }
    FResultado = std::move(consumo);
    accept();
    return;
  }
  if (!consumo) {
    MessageBox("Não tem itens lançados para esta Mesa!", "Atenção!", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return;
  }
  if (MessageBox("Confirma a impressão do cupom para esta mesa?", "Atenção", TBotoesMensagem::bmSimNao,
                 TIconeMensagem::imPergunta) != TRespostaMensagem::rmSim)
    return;
  FResultado = std::move(consumo);
  accept();
}

void TfrmMesas::Conferencia() {
  const int numero = MesaSelecionada("Favor selecionar uma Mesa!");
  if (numero == 0) return;
  // The questions of a failing printer must not see the list change under them.
  tmr_atualiza->stop();
  std::optional<TRegistroMesa> registro;
  std::vector<TLinhaMesa> linhas;
  try {
    // Row and lines are fetched together before printing starts, so the questions of a failing
    // printer do not hold up a read.
    std::tie(registro, linhas) = LeNaRetaguarda([numero](TConnection& servidor) {
      return std::pair(LeRegistroMesa(servidor, numero), LinhasMesa(servidor, numero));
    });
  } catch (const std::exception& e) {
    AvisaLeituraFalhou("Conferência de mesa", e);
    tmr_atualiza->start();
    return;
  }
  try {
    ImprimeConferencia(numero, registro, linhas);
  } catch (...) {
    // A failure while printing or writing the numbers must not leave the list frozen: the timer
    // starts again and the exception goes on to the caller.
    tmr_atualiza->start();
    throw;
  }
  // Refreshes at once rather than after a second, and it is this call that sets the timer going
  // again.
  Atualiza();
}

void TfrmMesas::ImprimeConferencia(int numero, const std::optional<TRegistroMesa>& registro,
                                   const std::vector<TLinhaMesa>& linhas) {
  // Two numbers of the document sequence: the check's, which is the till's
  // last document's as any printed document's is, and its report's.
  const std::string coo = NumeroDocumento();
  UltimoDocumento(coo);
  Repete([] { return AbreGerencial(frmmodulo->Ajustes.Impressora.Porta, "CONFERÊNCIA DE MESA"); }, ERRO_ECF);
  // Repete leaves the last answer in sMsg. Anything but "OK" means the cashier gave up, and the
  // groups below are skipped.
  if (sMsg == "OK") {
    sGNF = NumeroDocumento();
    sGRG = sGNF;
    ImprimeGrupo(CabecalhoConferencia(numero, registro), ERRO_RELATORIO);
  }
  if (sMsg == "OK" && !linhas.empty()) {
    ImprimeGrupo(TituloItensConferencia(), ERRO_RELATORIO);
    // Each item is a group of its own, so a retry repeats its two lines and not the items before
    // it.
    for (size_t i = 0; i < linhas.size() && sMsg == "OK"; ++i)
      ImprimeGrupo(ItemConferencia(static_cast<int>(i) + 1, linhas[i]), ERRO_ECF);
    if (sMsg == "OK") ImprimeGrupo(TotalConferencia(linhas), ERRO_RELATORIO);
  }
  // Sent once, without a question, even after a group was given up. Its answer replaces the
  // earlier one in sMsg and alone decides whether closing the report is tried.
  sMsg = Resposta([] {
    return LinhaGerencial(frmmodulo->Ajustes.Impressora.Porta, "*******   AGUARDE A EMISSAO DO CUPOM ********");
  });
  if (sMsg != "OK") return;
  Repete([] { return FechaGerencial(frmmodulo->Ajustes.Impressora.Porta); }, ERRO_ECF);
  if (sMsg != "OK") return;
  sCER = "-1";
  // Reached only once the report has closed; a check given up there leaves the table's row as it
  // was. For a table with lines but no row, the update matches nothing and changes nothing.
  LeNaRetaguarda([numero, coo, cer = sCER](TConnection& servidor) {
    TQuery q(&servidor, "update r000001 set COO = :coo, CER = :cer, ecf = '01' where codigo = :codigo");
    q.ParamByName("coo").SetString(coo);
    q.ParamByName("cer").SetString(cer);
    q.ParamByName("codigo").SetInteger(numero);
    q.ExecSQL();
  });
}

// Shared by keyPressEvent and eventFilter; true means the key was used and must go no further. Esc
// is not among them, as QDialog already rejects the window on it.
bool TfrmMesas::Tecla(int tecla) {
  switch (tecla) {
    case Qt::Key_F2:
      Application::Protect([this] { Concluir(); });
      return true;
    case Qt::Key_F5:
      Application::Protect([this] { Conferencia(); });
      return true;
    case Qt::Key_F8:
      MostraMenuFiscal(this);
      return true;
    default:
      return false;
  }
}

void TfrmMesas::keyPressEvent(QKeyEvent* evento) {
  if (!Tecla(evento->key())) QDialog::keyPressEvent(evento);
}

// The grid has the keyboard; the menu's keys are the window's.
bool TfrmMesas::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == grid && evento->type() == QEvent::KeyPress && Tecla(static_cast<QKeyEvent*>(evento)->key()))
    return true;
  return QDialog::eventFilter(objeto, evento);
}
