/*
 * Shows the fuel dispensings still pending at the station and lets the cashier charge them in a
 * sale or record one as a pump calibration. Atualiza reads them into FLista and fills the grid in
 * the same order, so a grid row number is also an index into FLista; every later step relies on
 * that. Charging goes through Cobra and ItensDasLinhas, and leaves the sale's items in Itens for
 * Executar to return once the window closes. A calibration goes through Afere, which claims the
 * dispensing, records it in the till's database and prints a receipt. Timer1 is stopped before a
 * question is asked, so that a reload cannot change the rows beneath it.
 */
#include "backoffice/abastecimento.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/ImpressaoRelatorio.h"
#include "app/UDialog.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "backoffice/UCaixa.h"
#include "backoffice/movimento_caixa.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/DateUtils.h"
#include "platform/db/Database.h"
#include "report/Relatorio.h"

namespace {

// The order must match the header labels set in the constructor; `colunas` comes last and so is
// the number of columns.
enum Coluna { colX, colBico, colHora, colLitros, colTotal, colCombustivel, colPreco, colRegistro, colunas };

// Asked both when charging ticked dispensings and when recording a calibration.
const char* const PERGUNTA = "Confirma a impressão do cupom para estes abastecimentos?";

// The calibration receipt: 72 mm by 80 mm.
const char* const MODELO_AFERICAO = R"(<?xml version="1.0" encoding="UTF-8"?>
<relatorio titulo="Afericao">
  <variavel nome="Data" valor=""/>
  <variavel nome="Hora" valor=""/>
  <variavel nome="Caixa" valor=""/>
  <variavel nome="Operador" valor=""/>
  <variavel nome="Retirada" valor=""/>
  <variavel nome="lts" valor=""/>
  <variavel nome="Valor" valor=""/>
  <pagina largura="72" altura="80" margem-esquerda="5" margem-direita="5" margem-superior="3" margem-inferior="3" fonte="DejaVu Sans" tamanho="8">
    <banda tipo="titulo" nome="Comprovante" altura="72">
      <texto largura="62" altura="4">--------------------------------------------------------</texto>
      <texto y="4" largura="62" altura="6" alinhamento="centro" negrito="sim" tamanho="12">AFERIÇÃO</texto>
      <texto y="10" largura="62" altura="4">--------------------------------------------------------</texto>
      <texto y="14" largura="62" altura="4.5">DATA: [Data]</texto>
      <texto y="18.5" largura="62" altura="4.5">HORA: [Hora]</texto>
      <texto y="23" largura="62" altura="4.5">Caixa: [Caixa]</texto>
      <texto y="27.5" largura="62" altura="4.5">Operador : [Operador]</texto>
      <texto y="32" largura="62" altura="4.5">Motivo [Retirada]</texto>
      <texto y="36.5" largura="62" altura="4.5">Lts: [lts]</texto>
      <texto y="41" largura="62" altura="5" negrito="sim" tamanho="10">Valor: [Valor]</texto>
      <texto y="46.5" largura="62" altura="4">--------------------------------------------------------</texto>
      <texto y="60" largura="62" altura="4" alinhamento="centro">-----------------------------------------</texto>
      <texto y="64" largura="62" altura="4" alinhamento="centro">Ass: Supervisor(a)</texto>
    </banda>
  </pagina>
</relatorio>
)";

// The cell is created without an owner; the table takes ownership when setItem receives it.
QTableWidgetItem* Celula(const std::string& texto, bool direita = false) {
  auto* c = new QTableWidgetItem(QString::fromStdString(texto));
  if (direita) c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return c;
}

std::string DescreveAbastecimento(const TAbastecimentoPendente& a) {
  return "O abastecimento do bico " + a.Bico + " às " + a.Hora + " (" + a.Combustivel + ", " +
         ValorRecibo(a.Total) + ")";
}

// The clock of the fiscal printer (its time of day), as the calibration
// records it; raises when it gives no date and time.
TDateTime HoraDaAfericao() {
  // The time is cut from a fixed place: a 10-character date, one separator, then 8 characters of
  // time, 19 in all. For "dd/mm/yyyy 14:07:09", position 11 starts "14:07:09". A shorter text is
  // refused before substr, which would throw an unrelated error if position 11 lay past its end.
  const std::string relogio = cECF_Data_Hora(0);
  TDateTime hora = 0;
  if (relogio.size() < 19 || !TryStrToTime(relogio.substr(11, 8), hora, FormatSettings))
    throw Exception("Não foi possível ler a hora da impressora fiscal (\"" + relogio +
                    "\").\rA aferição não foi registrada.");
  return hora;
}

}  // namespace

Tfrm_abastecimento::Tfrm_abastecimento(std::function<bool()> abreVenda, QWidget* dono)
    : QDialog(dono), FAbreVenda(std::move(abreVenda)) {
  setObjectName("frm_abastecimento");
  setWindowTitle("Abastecimentos");

  auto* menu = new QMenuBar(this);
  menu->setObjectName("MainMenu1");
  // The keys (F2, F5, F9, Esc) are the window's: keyPressEvent.
  auto acao = [&](const char* nome, const char* texto, std::function<void()> trabalho) {
    QAction* a = menu->addAction(texto);
    a->setObjectName(nome);
    // Protect wraps the work here, as in the key, label and timer handlers, because an exception
    // must not travel out through Qt's event loop. The rethrows in Cobra and AfericaoClick end
    // there.
    connect(a, &QAction::triggered, this, [trabalho] { Application::Protect(trabalho); });
  };
  acao("Concluir1", "Concluir", [this] { ConcluirClick(); });
  acao("BaixarTudo1", "Baixar Tudo", [this] { BaixarTudoClick(); });
  acao("Afericao1", "Aferição", [this] { AfericaoClick(); });
  acao("Retornar1", "Retornar", [this] { reject(); });

  auto* titulo = new QLabel("Abastecimentos Pendentes", this);
  titulo->setObjectName("lbTitulo");
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  grid = new QTableWidget(0, colunas, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"x", "Bico", "Hora", "Total Lt", "Total R$", "Combustivel", "Preço", "Registro"});
  // Price and record number are filled in but kept out of sight; the charging code takes both from
  // FLista, not from these cells.
  grid->setColumnHidden(colPreco, true);
  grid->setColumnHidden(colRegistro, true);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setColumnWidth(colX, 30);
  grid->setStyleSheet("font-size: 12pt;");
  // A double click delivers a single click first, so the row's mark goes to "1" and then to "0":
  // one click ticks, a double click unticks.
  connect(grid, &QTableWidget::cellClicked, this, [this](int linha, int) { gridClick(linha); });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { gridDblClick(linha); });

  auto rotulo = [&](const char* nome, const char* texto) {
    auto* l = new QLabel(texto, this);
    l->setObjectName(nome);
    l->setStyleSheet("font-size: 12pt; font-weight: bold; color: #1f3b5a; padding: 4px;");
    l->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the mouse release is caught in eventFilter, which
    // compares the object with these three labels.
    l->installEventFilter(this);
    return l;
  };
  lbBaixar = rotulo("lbBaixar", "F2 - Baixar");
  lbBaixarTodos = rotulo("lbBaixarTodos", "F5 - Baixar Todos");
  lbAfericao = rotulo("lbAfericao", "F9 - Aferição");
  auto* teclas = new QHBoxLayout;
  for (QLabel* l : {lbBaixar, lbBaixarTodos, lbAfericao}) teclas->addWidget(l);
  teclas->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menu);
  layout->addWidget(titulo);
  layout->addWidget(grid, 1);
  layout->addLayout(teclas);

  // Only configured here. Atualiza starts it once the list is on screen, so the timer does not
  // fire before the first load.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(3000);
  connect(Timer1, &QTimer::timeout, this, [this] { Application::Protect([this] { Timer1Timer(); }); });
  resize(760, 480);
}

// The result comes from Itens and not from how the dialog ended. Itens is filled just before
// accept in Cobra, so closing the window in another way, or ending with a calibration, returns
// nullopt.
std::optional<std::vector<TItemAbastecimento>> Tfrm_abastecimento::Executar(const std::function<bool()>& abreVenda,
                                                                           QWidget* dono) {
  Tfrm_abastecimento form(abreVenda, dono);
  ShowModal(form);
  return form.Itens;
}

void Tfrm_abastecimento::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Application::Protect([this] { FormShow(); });
}

// The handled keys return without reaching QDialog. The rest go on to it, which is how Esc closes
// the window as a rejection.
void Tfrm_abastecimento::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F2:
      Application::Protect([this] { ConcluirClick(); });
      return;
    case Qt::Key_F5:
      Application::Protect([this] { BaixarTudoClick(); });
      return;
    case Qt::Key_F9:
      Application::Protect([this] { AfericaoClick(); });
      return;
  }
  QDialog::keyPressEvent(event);
}

// The release is acted on and still passed on to the base class. If the window was accepted by the
// action, the labels still exist, since Executar holds the form until ShowModal returns.
bool Tfrm_abastecimento::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::MouseButtonRelease) {
    if (objeto == lbBaixar) Application::Protect([this] { ConcluirClick(); });
    if (objeto == lbBaixarTodos) Application::Protect([this] { BaixarTudoClick(); });
    if (objeto == lbAfericao) Application::Protect([this] { AfericaoClick(); });
  }
  return QDialog::eventFilter(objeto, evento);
}

void Tfrm_abastecimento::FormShow() { Atualiza(); }

// A reload wipes the ticks, so it happens only while the current row's mark is "0", the value a
// double click leaves. Freshly loaded rows hold an empty mark and ticked ones hold "1"; on either
// of those the tick of the clock changes nothing.
void Tfrm_abastecimento::Timer1Timer() {
  const int linha = grid->currentRow();
  if (linha >= 0 && grid->item(linha, colX)->text() == "0") Atualiza();
}

// Rebuilds both FLista and the grid from the station's database. The rows are collected in a local
// list first and moved into FLista only after the read, with the grid refilled right after, which
// keeps the two in step. All ticks are lost in the process.
void Tfrm_abastecimento::Atualiza() {
  // The error message below runs its own event loop; with the timer still running, a second reload
  // could begin inside this one.
  Timer1->stop();
  std::vector<TAbastecimentoPendente> lista;
  try {
    NaBasePosto(TTrabalhoDoPasso(), [&](TConnection& posto) {
      // A dispensing a till that is gone was giving back is pending.
      ConcluiSemDono(posto);
      // The join gives each dispensing the number of its pump nozzle by matching `canal` with
      // `hexa`; a dispensing with no match does not appear. Ordering by `registro` puts the
      // highest record number on the last row.
      TQuery q(&posto,
               "Select bico, hora, total_Lt, total_r, combustivel, ppu, registro from abastecimentos, bicos"
               " where canal=hexa and ex=0 order by registro");
      for (q.Open(); !q.Eof(); q.Next())
        lista.push_back({q.FieldByName("registro").AsInteger(), q.FieldByName("bico").AsString(),
                         FormatDateTime("hh:nn:ss", q.FieldByName("hora").AsDateTime()),
                         q.FieldByName("total_Lt").AsFloat(), q.FieldByName("total_r").AsCurrency(),
                         q.FieldByName("combustivel").AsString(), q.FieldByName("ppu").AsCurrency()});
    });
  } catch (const EPostoSemResposta& e) {
    // Shown, and the list left empty: nothing is charged from a stale list.
    MessageBox(e.what(), "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
  }
  FLista = std::move(lista);
  // Going through zero rows discards the old cells and the current row, so no mark or selection
  // survives from the previous list.
  grid->setRowCount(0);
  grid->setRowCount(static_cast<int>(FLista.size()));
  for (int r = 0; r < grid->rowCount(); ++r) {
    const TAbastecimentoPendente& a = FLista[r];
    grid->setItem(r, colX, Celula(""));
    grid->setItem(r, colBico, Celula(a.Bico));
    grid->setItem(r, colHora, Celula(a.Hora));
    grid->setItem(r, colLitros, Celula(FormatFloat("###,##0.000", a.Litros), true));
    grid->setItem(r, colTotal, Celula(FormatFloat("###,###,##0.00", a.Total.ToDouble()), true));
    grid->setItem(r, colCombustivel, Celula(a.Combustivel));
    grid->setItem(r, colPreco, Celula(FormatFloat("0.000", a.Preco.ToDouble()), true));
    grid->setItem(r, colRegistro, Celula(IntToStr(a.Registro), true));
  }
  grid->setFocus();
  // Selects the last row, the highest record number, so F2 or F9 has a dispensing to act on
  // without a click. An empty list leaves no current row, which the click handlers check for.
  if (grid->rowCount() > 0) grid->setCurrentCell(grid->rowCount() - 1, colBico);
  Timer1->start();
}

void Tfrm_abastecimento::gridClick(int linha) { grid->item(linha, colX)->setText("1"); }

void Tfrm_abastecimento::gridDblClick(int linha) { grid->item(linha, colX)->setText("0"); }

void Tfrm_abastecimento::ConcluirClick() { Cobra(false); }

void Tfrm_abastecimento::BaixarTudoClick() { Cobra(true); }

void Tfrm_abastecimento::Cobra(bool todos) {
  if (grid->rowCount() == 0) return;
  if (!todos && grid->currentRow() < 0) {
    MessageBox("Favor selecionar um abastecimento", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  // From here until the items are built, row numbers are held across message boxes, so a reload in
  // between could make them point to other dispensings.
  Timer1->stop();
  const char* pergunta = todos ? "Confirma a impressão do cupom de todos os abastecimentos?" : PERGUNTA;
  if (MessageBox(pergunta, "Atenção", TBotoesMensagem::bmSimNao, TIconeMensagem::imPergunta) !=
      TRespostaMensagem::rmSim) {
    Timer1->start();
    return;
  }
  std::vector<int> linhas;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (todos || grid->item(r, colX)->text() == "1") linhas.push_back(r);
  // Nothing ticked (the keyboard ticks nothing): the selected dispensing,
  // instead of a sale of nothing.
  if (linhas.empty()) linhas.push_back(grid->currentRow());
  try {
    // No items means that a row was refused and the cashier has already been told why. The reload
    // then brings the list up to date and restarts the timer.
    std::optional<std::vector<TItemAbastecimento>> itens = ItensDasLinhas(linhas);
    if (!itens) {
      Atualiza();
      return;
    }
    Imprime_display(todos ? "Iniciando impressão de todos Abastecimento!" : "Iniciando impressão do Abastecimento!",
                    Qt::white);
    if (!FAbreVenda) {
      // With no function to open a sale, the step is only logged and the items are still returned
      // to the caller.
      LogPDV("Passo não disponível nesta instalação: abertura da venda dos abastecimentos");
    } else if (!FAbreVenda()) {
      // The window stays, its list as it was, for the cashier to try again.
      Imprime_display("ERRO AO ABRIR O CUPOM!", Qt::red);
      return;
    }
    // Must come before accept, and only after the sale has opened, because a filled Itens is what
    // tells the caller of Executar that there is something to charge.
    Itens = std::move(itens);
    accept();
  } catch (...) {
    // Nothing charged: the list goes on as before.
    Timer1->start();
    throw;
  }
}

// All or nothing: the first row refused stops the work, and no items are returned even if earlier
// rows were good. The first pass checks price and product and builds the items; the second asks
// the station whether each dispensing is still pending, as late as possible before the sale opens.
// Nothing is claimed here with CobraAbastecimento, unlike in Afere. Each number in `linhas` must
// be a valid index into FLista.
std::optional<std::vector<TItemAbastecimento>> Tfrm_abastecimento::ItensDasLinhas(const std::vector<int>& linhas) {
  std::vector<TItemAbastecimento> itens;
  std::string recusa;
  for (const int linha : linhas) {
    const TAbastecimentoPendente& a = FLista[linha];
    // A default Currency is zero, so a price of 0.000 or below is refused before the item is built
    // from it.
    if (a.Preco <= Currency()) {
      recusa = DescreveAbastecimento(a) + " está sem preço por litro: não pode ser cobrado.";
      break;
    }
    std::optional<TItemAbastecimento> item =
        ItemDoAbastecimento(frmmodulo->Conexao_pdv, a.Registro, a.Combustivel, a.Total, a.Preco);
    // No item came back for this fuel name, so the message quotes the name as the station spells
    // it, for the cashier to find or register the product.
    if (!item) {
      recusa = DescreveAbastecimento(a) + " é de um combustível sem produto no estoque (\"" + a.Combustivel +
               "\"): cadastre o produto antes de cobrá-lo.";
      break;
    }
    itens.push_back(*item);
  }
  // A dispensing another till charged since the list was read.
  if (recusa.empty())
    for (const int linha : linhas)
      if (!AbastecimentoPendente(TTrabalhoDoPasso(), FLista[linha].Registro)) {
        recusa = DescreveAbastecimento(FLista[linha]) + " já foi cobrado ou aferido em outro caixa.";
        break;
      }
  // An empty `recusa` is the sign that every row passed both checks; otherwise its text goes to
  // the log and to the screen.
  if (recusa.empty()) return itens;
  LogPDV(recusa);
  MessageBox(recusa, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  return std::nullopt;
}

// Works on the current row and ignores the ticks. The list is reloaded however Afere ends, since
// the dispensing may have been claimed, given back or found taken; the reload also restarts the
// timer.
void Tfrm_abastecimento::AfericaoClick() {
  const int linha = grid->currentRow();
  if (grid->rowCount() == 0 || linha < 0) {
    MessageBox("Favor selecionar um abastecimento", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  Timer1->stop();
  try {
    Afere(linha);
  } catch (...) {
    // Reloaded before the rethrow, so the window is already current and its timer running when the
    // error is shown.
    Atualiza();
    throw;
  }
  Atualiza();
}

// Everything that can stop the calibration without leaving a trace comes first: the supervisor's
// approval, the confirmation and the printer's clock. Only then is the dispensing claimed, then
// recorded, then printed. Moving the claim earlier would mean giving the dispensing back on each
// of those exits. `a` is a copy, so it does not depend on FLista staying unchanged.
void Tfrm_abastecimento::Afere(int linha) {
  // Fuel drawn to check the pump is no sale: it needs neither a product nor
  // a price per litre, only the dispensing still pending (claimed below).
  const TAbastecimentoPendente a = FLista[linha];
  if (!TfrmSenha_Supervisor::Autoriza(this)) return;
  TQuery q(&frmmodulo->Conexao_pdv, "Select afericao from Sequencia");
  q.Open();
  // A missing SEQUENCIA row counts as 0. The code joins the printer series, "AFE" and this
  // counter: series "X1" and counter 12 give "X1AFE12", and GravaAfericao then stores 13 for the
  // next one.
  const int64_t contador = q.IsEmpty() ? 0 : q.FieldByName("afericao").AsInteger();
  const std::string codigo = frmmodulo->Ajustes.Serie + "AFE" + IntToStr(contador);
  if (MessageBox(PERGUNTA, "Atenção", TBotoesMensagem::bmSimNao, TIconeMensagem::imPergunta) !=
      TRespostaMensagem::rmSim)
    return;
  // Read before the claim because it throws when the printer gives no usable time; at this point
  // the dispensing is still untouched.
  const TDateTime hora = HoraDaAfericao();
  // The dispensing first: another till may have charged it meanwhile.
  if (!CobraAbastecimento(TTrabalhoDoPasso(), a.Registro)) {
    MessageBox(DescreveAbastecimento(a) + " já foi cobrado ou aferido em outro caixa.", "Atenção",
               TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  try {
    // The claim above is not part of the transaction in GravaAfericao, so its rollback does not
    // release the dispensing. The handler below has to do that itself.
    GravaAfericao(a, codigo, contador, hora);
  } catch (const std::exception& e) {
    LogPDV("Erro ao gravar a aferição " + codigo + ": " + e.what());
    // Not recorded here: the dispensing goes back to the list.
    DevolveAbastecimento(TTrabalhoDoPasso(), a.Registro);
    throw;
  }
  LogPDV("Aferição do registro: " + IntToStr(a.Registro));
  // By now the calibration is committed, and a failed receipt does not undo it. The test is
  // whether a result exists, not whether it is empty: an empty text means paper output and still
  // counts as done, while nullopt means the operator gave up printing and only the log tells of
  // it.
  if (const std::optional<std::string> pdf = ImprimeAfericao(a, codigo))
    AvisaConcluido("Aferição concluída com sucesso!", "Afericao", *pdf);
  else
    LogPDV("Aferição " + codigo + " gravada sem comprovante impresso");
}

// Writes the non-fiscal document, its payment line and the advanced counter in one transaction, so
// a failure in any of them leaves none behind. The error is rethrown after the rollback, because
// Afere needs it to give the dispensing back.
void Tfrm_abastecimento::GravaAfericao(const TAbastecimentoPendente& a, const std::string& codigo, int64_t contador,
                                       TDateTime hora) {
  TConnection& conexao = frmmodulo->Conexao_pdv;
  conexao.StartTransaction();
  try {
    TQuery q(&conexao,
             "insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, COO, VALOR, HORA, DENOMINACAO,"
             " CODVENDEDOR, COD_OPERADOR, MOTIVO, EX) values (:codigo, :ecf, :data, '50', 'AFERICAO', '', :valor,"
             " :hora, 'AF', :vendedor, :operador, 'AFERICAO', 0)");
    q.ParamByName("codigo").SetString(codigo);
    q.ParamByName("ecf").SetString(frmmodulo->Ajustes.Serie);
    // The day comes from the till's settings, while the time stored below is the one read from the
    // fiscal printer.
    q.ParamByName("data").SetDateTime(frmmodulo->Ajustes.Data);
    q.ParamByName("valor").SetCurrency(a.Total);
    q.ParamByName("hora").SetDateTime(hora);
    q.ParamByName("vendedor").SetInteger(frmmodulo->Ajustes.Operador);
    q.ParamByName("operador").SetInteger(frmmodulo->Ajustes.Operador);
    q.ExecSQL();
    q.SetSQL(
        "insert into CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO, EX)"
        " values (:codigo, :codigo, 'AFERICAO', :valor, 1, 'AFERICAO', 50, 0)");
    // One parameter fills both CODIGO and COD_CUPOM, tying the payment line to the document
    // inserted above by the same code.
    q.ParamByName("codigo").SetString(codigo);
    q.ParamByName("valor").SetCurrency(a.Total);
    q.ExecSQL();
    q.SetSQL("update SEQUENCIA set AFERICAO = :contador");
    // Uses the value that was read to build the code, not a fresh read, so the stored counter is
    // one above the number in `codigo`. The update has no condition and touches every row of
    // SEQUENCIA.
    q.ParamByName("contador").SetInteger(contador + 1);
    q.ExecSQL();
    conexao.Commit();
  } catch (...) {
    conexao.Rollback();
    throw;
  }
}

// Fills the built-in template and prints it with the shared retry. It takes no part in the
// transaction, so repeating or abandoning it does not alter the record. The calibration's code is
// passed as the document number used in naming a PDF.
std::optional<std::string> Tfrm_abastecimento::ImprimeAfericao(const TAbastecimentoPendente& a,
                                                               const std::string& codigo) {
  TRelatorio relatorio;
  relatorio.CarregarDoTexto(MODELO_AFERICAO);
  // Read once, so the printed date and time belong to the same instant even around midnight. This
  // is the computer's clock; the stored record carries the fiscal printer's time, and the two can
  // differ.
  const TDateTime agora = Now();
  relatorio.SetVariavel("Data", TextoCitado(FormatDateTime("dd/mm/yyyy", agora)));
  relatorio.SetVariavel("Hora", TextoCitado(FormatDateTime("hh:nn:ss", agora)));
  relatorio.SetVariavel("Caixa", TextoCitado(IntToStr(frmmodulo->Ajustes.Caixa)));
  relatorio.SetVariavel("Operador", TextoCitado(frmmodulo->Ajustes.NomeOperador));
  relatorio.SetVariavel("Retirada", TextoCitado("AFERICAO"));
  relatorio.SetVariavel("lts", TextoCitado(FloatToStr(a.Litros)));
  relatorio.SetVariavel("Valor", TextoCitado(ValorRecibo(a.Total)));
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarProgresso = false;
  opcoes.NomeDocumento = "Afericao";
  // Where a PDF went is told with the end of the check.
  opcoes.Silencioso = true;
  return ImprimirComNovaTentativa(relatorio, opcoes, "Afericao", codigo);
}
