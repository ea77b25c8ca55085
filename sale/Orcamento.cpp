/*
 * Lists the back office's quotes, hands the one picked to the sale and prints a quote's DAV.
 * Back-office work runs in lambdas given to LeOuAvisa or LeNaRetaguarda, which receive the server
 * connection, while pdv is the till's own database. Filtering fills FOrcamentos and the grid
 * together, so a row index serves for both, and it also numbers the quotes that have no DAV yet.
 * Choosing a quote stores it with its items in FEscolhido, which Executar returns once the dialog
 * closes. Printing takes or reuses a number, builds and prints the lines, and only then records
 * the number at the till and in the back office, in that order.
 */
#include "sale/Orcamento.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/DAV.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/ImpressaoRelatorio.h"
#include "app/LeituraRetaguarda.h"
#include "app/OrdemServico.h"
#include "app/PassoRemoto.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "report/Relatorio.h"
#include "sale/BloqueioEntrada.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/TotaisVenda.h"

void LogGancho(const std::string& nome);

namespace {

// Columns of the list; from "Código" on hidden.
enum { colNumero, colDav, colData, colCliente, colValor, colCodigo, colCPF, colSubtotal, colDesconto, colAcrescimo,
       // colunas stands last and so equals the number of columns, 12. A new column goes before it
       // and needs its place in the header labels and in the texts of bt_filtrarClick.
       colDavAnterior, colCodCliente, colunas };

std::string Texto(const TQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }


// The quote's DAV number as the back office holds it now; nullopt when the
// quote is not there.
std::optional<std::string> DavNaRetaguarda(TConnection& servidor, const std::string& codigo) {
  TQuery q(&servidor, "select dav from c000074 where codigo = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  // Keeps two cases apart: nullopt is a quote that is gone, an empty string a quote that has no
  // number yet.
  if (q.IsEmpty()) return std::nullopt;
  return Trim(q.Fields(0).AsString());
}

// A DAV number some quote or service order of the back office holds.
bool DavUsado(TConnection& servidor, const std::string& numero) {
  TQuery q(&servidor, "select count(*) from c000074 where dav = :numero");
  q.ParamByName("numero").SetString(numero);
  q.Open();
  if (q.Fields(0).AsInteger() > 0) return true;
  // The same query object is given new SQL, so its parameter is set again. This second table is
  // asked only when the first has no match.
  q.SetSQL("select count(*) from c000051 where dav_atual = :numero");
  q.ParamByName("numero").SetString(numero);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

QDate DataTela(TDateTime d) {
  int a, m, dia;
  DecodeDate(d, a, m, dia);
  return QDate(a, m, dia);
}

TDateTime DataDaTela(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

}  // namespace

// ============================================================ the back office

std::vector<TOrcamento> OrcamentosAbertos(TConnection& servidor, const TFiltroOrcamento& filtro) {
  // The join leaves out a quote whose customer is not in c000007. The where clause is already
  // open, so the conditions below are appended with "and".
  TQuery q(&servidor,
           "select c000074.*, c000007.nome, c000007.cpf from c000074, c000007"
           " where c000074.codcliente = c000007.codigo and c000074.tipo = 9");
  // Trimmed first, so a field holding only blanks counts as no number and the period applies.
  const std::string numero = Trim(filtro.Numero);
  // Codes are up to six digits: any other text finds none.
  if (!numero.empty() && (numero.size() > 6 || numero.find_first_not_of("0123456789") != std::string::npos)) return {};
  if (!numero.empty()) {
    // A number alone: the period and the customer do not count.
    q.AddSQL(" and c000074.codigo = :numero");
    // The comparison is an exact match on the code, so the typed number is brought to width 6
    // first.
    q.ParamByName("numero").SetString(Zerar(numero, 6));
  } else {
    q.AddSQL(" and c000074.data between :datai and :dataf");
    // DateOf drops the time from both bounds, and between includes the bounds themselves.
    q.ParamByName("datai").SetDateTime(DateOf(filtro.Inicial));
    q.ParamByName("dataf").SetDateTime(DateOf(filtro.Final));
    if (!Trim(filtro.CodCliente).empty()) {
      q.AddSQL(" and c000074.codcliente = :cliente");
      q.ParamByName("cliente").SetString(Zerar(Trim(filtro.CodCliente), 6));
    }
  }
  // Has to be appended after the last condition, since order by closes the statement.
  q.AddSQL(" order by c000074.data, c000074.codigo");
  std::vector<TOrcamento> orcamentos;
  for (q.Open(); !q.Eof(); q.Next()) {
    TOrcamento o;
    o.Codigo = Texto(q, "codigo");
    o.Dav = Trim(Texto(q, "dav"));
    // A null date becomes 0, which the list shows as an empty cell.
    o.Data = q.FieldByName("data").IsNull() ? 0 : q.FieldByName("data").AsDateTime();
    o.Cliente = Texto(q, "nome");
    o.CPF = Texto(q, "cpf");
    o.CodCliente = Texto(q, "codcliente");
    o.Total = q.FieldByName("total").AsCurrency();
    o.Subtotal = q.FieldByName("subtotal").AsCurrency();
    o.Desconto = q.FieldByName("desconto").AsCurrency();
    o.Acrescimo = q.FieldByName("acrescimo").AsCurrency();
    o.DavAnterior = Trim(Texto(q, "dav_anterior"));
    orcamentos.push_back(o);
  }
  return orcamentos;
}

std::string ReservaNumeroDAVOrcamento(const TTrabalhoDoPasso& passo, TConnection& pdv, TConnection& servidor) {
  // The lambda is the test for a number already in use in the back office; it holds servidor by
  // reference, for use during this call.
  return ReservaNumeroDAV(passo, pdv, [&servidor](const std::string& n) { return DavUsado(servidor, n); });
}

std::string NumeraDAVOrcamento(const TTrabalhoDoPasso& passo, TConnection& pdv, TConnection& servidor,
                               const TOrcamento& orcamento) {
  // The number is reserved before anyone knows whether the quote still needs it; if another till
  // was quicker, it goes unused.
  const std::string numero = ReservaNumeroDAVOrcamento(passo, pdv, servidor);
  // Only while the quote has no number.
  TQuery q(&servidor, "update c000074 set dav = :numero where codigo = :codigo and (dav is null or dav = '')");
  q.ParamByName("numero").SetString(numero);
  q.ParamByName("codigo").SetString(orcamento.Codigo);
  // One changed row means the quote took this number. Zero means that it already had one or no
  // longer exists, which the code after this block tells apart.
  if (q.ExecSQL() == 1) {
    try {
      // The till's record comes second, through passo.NaTela, and a failure there lands in the
      // catch that takes the number off the quote again.
      passo.NaTela([&] { GravaDAV(pdv, numero, "", numero, "ORÇAMENTO", orcamento.Total); });
    } catch (...) {
      // The quote without the number the till could not record.
      TQuery desfaz(&servidor, "update c000074 set dav = null where codigo = :codigo and dav = :numero");
      desfaz.ParamByName("codigo").SetString(orcamento.Codigo);
      desfaz.ParamByName("numero").SetString(numero);
      desfaz.ExecSQL();
      throw;
    }
    return numero;
  }
  // The number that won is read back and used. If two tills reserve 41 and 42 and the first update
  // stores 41, the second till returns 41 and logs 42 as unused.
  const std::optional<std::string> atual = DavNaRetaguarda(servidor, orcamento.Codigo);
  // An empty result tells the caller that the quote has disappeared.
  if (!atual) return "";
  LogPDV("Orçamento " + orcamento.Codigo + " numerado por outro caixa com o DAV " + *atual + "; o número " + numero +
         " não foi usado");
  return *atual;
}

std::vector<TItemOrdemServico> ItensOrcamento(TConnection& servidor, const std::string& codigo) {
  // The order by fixes the sequence in which the DAV numbers its items. An item whose product is
  // not in c000025 is dropped by the join.
  TQuery q(&servidor,
           "select orc.codproduto, orc.unidade, orc.qtde, orc.unitario, orc.total, orc.desconto, orc.acrescimo,"
           " prod.produto, prod.codbarra, prod.cst, prod.comissao, prod.aliquota"
           " from c000075 orc, c000025 prod where orc.codproduto = prod.codigo and orc.codnota = :codigo"
           " order by orc.codigo");
  q.ParamByName("codigo").SetString(codigo);
  std::vector<TItemOrdemServico> itens;
  for (q.Open(); !q.Eof(); q.Next()) itens.push_back(ItemDaLinha(q));
  return itens;
}

TOrigemVenda OrigemOrcamento(const TOrcamento& orcamento) {
  // The code passes through an integer, so 000123 becomes 123 before Zerar sets the width to 6; a
  // code that is not a number becomes 0.
  TOrigemVenda origem{toOrcamento, Zerar(IntToStr(StrToIntDef(orcamento.Codigo, 0)), 6)};
  origem.Cliente = StrToIntDef(orcamento.CodCliente, 0);
  origem.Dav = orcamento.Dav;
  return origem;
}

// ============================================================ the list

TfrmOrcamento_Abrir::TfrmOrcamento_Abrir(TConnection& pdv, bool imprimeDAV, QWidget* dono)
    : QDialog(dono), FPdv(pdv), FImprimeDAV(imprimeDAV) {
  setObjectName("frmOrcamento_Abrir");
  setWindowTitle("Orçamentos");
  resize(960, 600);

  auto rotulo = [this](const char* texto) {
    auto* l = new QLabel(QString::fromUtf8(texto), this);
    l->setStyleSheet("font-weight: bold; color: #1f3b5a;");
    return l;
  };
  auto data = [this](const char* nome) {
    auto* d = new QDateEdit(this);
    d->setObjectName(nome);
    d->setDisplayFormat("dd/MM/yyyy");
    d->setCalendarPopup(true);
    // The filter on each field lets eventFilter decide what Enter does there.
    d->installEventFilter(this);
    return d;
  };
  auto edit = [this](const char* nome, int largura) {
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    e->setFixedWidth(largura);
    e->installEventFilter(this);
    return e;
  };
  ed_inicial = data("ed_inicial");
  ed_final = data("ed_final");
  ed_numero = edit("ed_numero", 110);
  ed_cod_cliente = edit("ed_cod_cliente", 90);
  ed_nome_cliente = edit("ed_nome_cliente", 300);
  ed_nome_cliente->setReadOnly(true);
  ed_nome_cliente->setFocusPolicy(Qt::NoFocus);
  // editingFinished also fires when the field loses focus. Enter is consumed by eventFilter, which
  // moves the focus to the filter button, and that move is what starts the name lookup.
  connect(ed_cod_cliente, &QLineEdit::editingFinished, this,
          Application::Protegido(this, &TfrmOrcamento_Abrir::ed_cod_clienteExit));

  // Takes the slot as a member pointer, so every button made here runs its handler through
  // Application::Protegido.
  auto botao = [this](const char* nome, const char* texto, void (TfrmOrcamento_Abrir::*trabalho)()) {
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(nome);
    b->setMinimumHeight(34);
    connect(b, &QPushButton::clicked, this, Application::Protegido(this, trabalho));
    return b;
  };
  bt_filtrar = botao("bt_filtrar", "&Filtrar", &TfrmOrcamento_Abrir::bt_filtrarClick);
  bt_filtrar->installEventFilter(this);
  Button2 = botao("Button2", "F3 Cupom Fiscal", &TfrmOrcamento_Abrir::Button2Click);
  bt_imprimir = botao("bt_imprimir", "F2 &Imprimir DAV", &TfrmOrcamento_Abrir::bt_imprimirClick);
  Button3 = botao("Button3", "Esc Sair", &TfrmOrcamento_Abrir::Button3Click);
  // These three never take the focus, so it stays in the fields or the grid; their keys are read
  // in keyPressEvent.
  for (QPushButton* b : {Button2, bt_imprimir, Button3}) b->setFocusPolicy(Qt::NoFocus);

  grid = new QTableWidget(0, colunas, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Número", "DAV", "Data", "Cliente", "Valor-R$", "Código", "CPF", "subtotal",
                                   "desconto", "acrescimo", "dav_anterior", "COD_CLIENTE"});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->setAlternatingRowColors(true);
  // One width for each of the five visible columns; the loop stops at colCodigo, which is 5. The
  // customer's 380 then gives way to the stretch mode set below.
  const int larguras[] = {90, 120, 100, 380, 120};
  for (int c = 0; c < colCodigo; ++c) grid->setColumnWidth(c, larguras[c]);
  grid->horizontalHeader()->setSectionResizeMode(colCliente, QHeaderView::Stretch);
  for (int c = colCodigo; c < colunas; ++c) grid->setColumnHidden(c, true);

  auto* titulo = new QLabel("Orçamentos", this);
  titulo->setObjectName("lbTitulo");
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  auto* filtros = new QHBoxLayout;
  filtros->addWidget(rotulo("Período:"));
  filtros->addWidget(ed_inicial);
  filtros->addWidget(rotulo("a"));
  filtros->addWidget(ed_final);
  filtros->addSpacing(16);
  filtros->addWidget(rotulo("Número:"));
  filtros->addWidget(ed_numero);
  filtros->addSpacing(16);
  filtros->addWidget(rotulo("Cliente:"));
  filtros->addWidget(ed_cod_cliente);
  filtros->addWidget(ed_nome_cliente);
  filtros->addStretch();
  filtros->addWidget(bt_filtrar);

  auto* botoes = new QHBoxLayout;
  botoes->addWidget(Button2);
  botoes->addWidget(bt_imprimir);
  botoes->addStretch();
  botoes->addWidget(Button3);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addLayout(filtros);
  layout->addWidget(grid, 1);
  layout->addLayout(botoes);
}

std::optional<TOrcamentoEscolhido> TfrmOrcamento_Abrir::Executar(TConnection& pdv, bool imprimeDAV, QWidget* dono) {
  // The form lives only during this call, and the choice is read from it after the modal loop
  // ends; leaving with Esc returns no quote.
  TfrmOrcamento_Abrir form(pdv, imprimeDAV, dono);
  ShowModal(form);
  return form.Escolhido();
}

void TfrmOrcamento_Abrir::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // Qt sends a show event each time the window is shown again; the flag keeps the dates and the
  // first search to the first time.
  if (FMostrado) return;
  FMostrado = true;
  Application::Protect([this] { FormShow(); });
}

void TfrmOrcamento_Abrir::FormShow() {
  // Only a till whose settings allow DAV prints has the button and its key.
  bt_imprimir->setVisible(FImprimeDAV);
  ed_inicial->setDate(DataTela(Date()));
  ed_final->setDate(DataTela(Date()));
  // Comes last because the search reads the two dates just set.
  bt_filtrarClick();
}

TFiltroOrcamento TfrmOrcamento_Abrir::Filtro() const {
  // Copies the fields into a plain value, so the back-office step works from it and touches no
  // widget.
  TFiltroOrcamento f;
  f.Inicial = DataDaTela(ed_inicial->date());
  f.Final = DataDaTela(ed_final->date());
  f.Numero = ed_numero->text().toStdString();
  f.CodCliente = ed_cod_cliente->text().toStdString();
  return f;
}

void TfrmOrcamento_Abrir::bt_filtrarClick() {
  // The filter is captured by value and the till's connection as a pointer. No value back means
  // the read failed, and the old list stays on screen as it was.
  std::optional<std::vector<TOrcamento>> orcamentos =
      LeOuAvisa("Orçamentos", [filtro = Filtro(), pdv = &FPdv](TConnection& servidor,
                                                                                const TTrabalhoDoPasso& passo) {
        std::vector<TOrcamento> lidos = OrcamentosAbertos(servidor, filtro);
        // Listing also writes: a quote without a DAV gets one here, so each search can use up
        // numbers. One deleted in the meantime keeps an empty DAV in the list.
        for (TOrcamento& o : lidos)
          if (o.Dav.empty()) o.Dav = NumeraDAVOrcamento(passo, *pdv, servidor, o);
        return lidos;
      });
  if (!orcamentos) return;
  // Replaced together with the rows below; the buttons use the grid's row as an index into this
  // vector.
  FOrcamentos = std::move(*orcamentos);
  grid->setRowCount(0);
  grid->setRowCount(static_cast<int>(FOrcamentos.size()));
  for (int linha = 0; linha < grid->rowCount(); ++linha) {
    const TOrcamento& o = FOrcamentos[linha];
    // The texts follow the order of the column enum. The hidden colCodigo cell stays empty, since
    // the code is already in the first column.
    const std::string textos[colunas] = {o.Codigo,          o.Dav,
                                         o.Data > 0 ? DateToStr(o.Data) : "",
                                         o.Cliente,         ValorDaLista(o.Total),
                                         "",                o.CPF,
                                         ValorDaLista(o.Subtotal), ValorDaLista(o.Desconto),
                                         ValorDaLista(o.Acrescimo), o.DavAnterior,
                                         o.CodCliente};
    for (int c = 0; c < colunas; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(textos[c]));
      if (c == colValor) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The grid takes ownership of the item and deletes it when the row goes, so nothing is freed
      // here.
      grid->setItem(linha, c, item);
    }
  }
  // Selecting the first row gives F2 and F3 a quote to act on without a click.
  if (grid->rowCount() > 0) grid->selectRow(0);
  grid->setFocus();
}

void TfrmOrcamento_Abrir::Button2Click() {
  // With an empty list F3 does nothing, not even a message; the warning below is for a filled list
  // with no row chosen.
  if (FOrcamentos.empty()) return;
  const int linha = grid->currentRow();
  if (linha < 0 || linha >= static_cast<int>(FOrcamentos.size())) {
    MessageBox("Favor selecionar uma orçamento!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  // A copy, so the choice stays whole even if the list is refilled before the dialog closes.
  const TOrcamento orcamento = FOrcamentos[linha];
  std::optional<std::vector<TItemOrdemServico>> itens = LeOuAvisa(
      "Orçamentos", [codigo = orcamento.Codigo](TConnection& servidor) { return ItensOrcamento(servidor, codigo); });
  // A failed read ends here; an empty list of items is a valid answer and gets its own message
  // below.
  if (!itens) return;
  if (itens->empty()) {
    MessageBox("Não itens ou serviços lançados para este Orçamento!", "Atenção!", TBotoesMensagem::bmOk,
               TIconeMensagem::imAviso);
    return;
  }
  if (MessageBox("Confirma a impressão do cupom para este orçamento?", "Atenção", TBotoesMensagem::bmSimNao,
                 TIconeMensagem::imPergunta) != TRespostaMensagem::rmSim)
    return;
  // Set just before accept and nowhere else in these handlers, so a dialog left by any other way
  // carries no choice.
  FEscolhido = TOrcamentoEscolhido{orcamento, std::move(*itens)};
  accept();
}

void TfrmOrcamento_Abrir::bt_imprimirClick() {
  // Acts only where the button is there (a till that prints DAVs).
  if (!bt_imprimir->isVisible()) return;
  const int linha = grid->currentRow();
  if (linha < 0 || linha >= static_cast<int>(FOrcamentos.size())) {
    MessageBox("Favor selecionar um orçamento!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  // Prints straight from the stored row, so its Dav and DavAnterior decide whether a new number is
  // taken.
  const TDAVImpresso dav = ImprimeDAVOrcamento(FPdv, FOrcamentos[linha]);
  ShowMessage("Nº do DAV: " + dav.Numero + (dav.Arquivo.empty() ? "" : "\rGravado em PDF:\r" + dav.Arquivo));
  // Printing changes the quote's numbers in the back office. Without this reload, a second print
  // would work from the old Dav and DavAnterior.
  bt_filtrarClick();
}

void TfrmOrcamento_Abrir::Button3Click() { reject(); }

void TfrmOrcamento_Abrir::MenuFiscal2Click() {
  // The fiscal menu is reached through an optional hook; when none is set, the key press is only
  // logged.
  if (Ganchos.MenuFiscal)
    Ganchos.MenuFiscal();
  else
    LogGancho("TfrmMenu_Fiscal");
}

void TfrmOrcamento_Abrir::ed_numeroKeyPress() {
  // Called for Enter alone. A typed number searches at once, because OrcamentosAbertos then
  // ignores period and customer.
  if (!Trim(ed_numero->text().toStdString()).empty())
    bt_filtrarClick();
  else
    ed_cod_cliente->setFocus();
}

void TfrmOrcamento_Abrir::ed_cod_clienteExit() {
  const std::string codigo = Trim(ed_cod_cliente->text().toStdString());
  // Cleared before the lookup, so a name from an earlier code does not remain when the new one is
  // empty, unknown or cannot be read.
  ed_nome_cliente->clear();
  if (codigo.empty()) return;
  const std::optional<std::string> nome =
      LeOuAvisa("Orçamentos", [codigo = Zerar(codigo, 6)](TConnection& servidor) {
        TQuery q(&servidor, "select nome from c000007 where codigo = :codigo");
        q.ParamByName("codigo").SetString(codigo);
        q.Open();
        // An unknown code gives an empty name, which differs from the missing value of a failed
        // read, though both leave the field blank.
        return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
      });
  if (nome) ed_nome_cliente->setText(QString::fromStdString(*nome));
}

// The form reads its keys itself: the sale screen's keys are the same.
void TfrmOrcamento_Abrir::keyPressEvent(QKeyEvent* evento) {
  switch (evento->key()) {
    case Qt::Key_F3:
      // Called directly and not through a connected button, so the handler needs its own
      // Application::Protect.
      Application::Protect([this] { Button2Click(); });
      return;
    case Qt::Key_F2:
      Application::Protect([this] { bt_imprimirClick(); });
      return;
    case Qt::Key_F8:
      Application::Protect([this] { MenuFiscal2Click(); });
      return;
    case Qt::Key_Escape:
      Button3Click();
      return;
    default:
      QDialog::keyPressEvent(evento);
  }
}

// Enter: the number filters (or moves on to the customer); the dates and
// the customer move to the next field.
bool TfrmOrcamento_Abrir::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  const int tecla = static_cast<QKeyEvent*>(evento)->key();
  // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter; both must behave
  // alike.
  if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return QDialog::eventFilter(objeto, evento);
  if (objeto == ed_numero) {
    Application::Protect([this] { ed_numeroKeyPress(); });
  } else if (objeto == ed_inicial) {
    ed_final->setFocus();
  } else if (objeto == ed_final) {
    ed_numero->setFocus();
  } else if (objeto == ed_cod_cliente) {
    bt_filtrar->setFocus();
  } else if (objeto == bt_filtrar) {
    Application::Protect([this] { bt_filtrarClick(); });
  } else {
    return QDialog::eventFilter(objeto, evento);
  }
  // Returning true consumes the key. Passed on, Enter would reach QDialog, which can press a
  // default button.
  return true;
}

// ============================================================ the DAV of a quote
//
// Printed through the report engine where the till's reports go: no fiscal
// printer is addressed here, so the management report's lines go to the
// template Report/DAV.fr3, one line a row.

namespace {

// The earlier numbers as the report lists them: the quote's current number
// before the earlier ones, once.
std::string Anteriores(const TOrcamento& o, const std::string& separador) {
  // With Dav and DavAnterior both 10 the result is 10; with Dav 11 and DavAnterior 10 and a comma
  // as separador it is 11,10.
  return o.Dav == o.DavAnterior ? o.DavAnterior : o.Dav + separador + o.DavAnterior;
}

void Acrescenta(std::vector<std::string>& linhas, const std::vector<std::string>& outras) {
  linhas.insert(linhas.end(), outras.begin(), outras.end());
}

// The quote's DAV at the till: the row its numbering wrote, or a new one for
// a number taken for a reprint.
void RegistraDAV(TConnection& pdv, const TOrcamento& o, const std::string& numero) {
  TQuery q(&pdv, "select count(*) from DAV where NUMERO = :numero");
  q.ParamByName("numero").SetString(numero);
  q.Open();
  if (q.Fields(0).AsInteger() == 0) GravaDAV(pdv, numero, "", numero, "ORÇAMENTO", o.Total);
}

}  // namespace

std::vector<std::string> LinhasDAVOrcamento(TConnection& servidor, const TOrcamento& o, const std::string& numero) {
  // Only reads the back office and returns the text; the lines print in the order they are added
  // here.
  const std::string traco = TracoDAV();
  std::vector<std::string> linhas = AvisosEDestinatarioDAV(o.Cliente, o.CPF);
  Acrescenta(linhas, {traco, LinhaNumeroDAV(numero)});
  // The line of earlier numbers appears only on a reprint, since DavAnterior is empty until the
  // first print is recorded.
  if (!o.DavAnterior.empty()) linhas.push_back(LinhaAnterioresDAV(Anteriores(o, ", ")));
  Acrescenta(linhas, {"Nº do Documento Fiscal: xxxxxx", traco, "Item Codigo        Descricao",
                      "                    Qtde Un.  Vl.Unit    Vl.Item", traco});
  int n = 0;
  // The increment comes before use, so items are numbered from 1 in the order ItensOrcamento
  // returns them.
  for (const TItemOrdemServico& i : ItensOrcamento(servidor, o.Codigo))
    Acrescenta(linhas, LinhasProdutoDAV(++n, i.Codigo, i.Nome, i.Qtde, i.Unidade, i.Preco, i.Total, i.Desconto));
  Acrescenta(linhas, {traco, LinhaTotalDAV("Subtotal:", o.Subtotal), LinhaTotalDAV("Desconto:", o.Desconto),
                      LinhaTotalDAV("Acrescimo:", o.Acrescimo), LinhaTotalDAV("Total:", o.Total), traco});
  TQuery q(&servidor,
           "select data_vencimento, valor from c000076 where codvenda = :codigo order by data_vencimento");
  // The instalments are found by the quote's own code, held in codvenda.
  q.ParamByName("codigo").SetString(o.Codigo);
  q.Open();
  // The heading is added only when there are instalments. Testing for emptiness does not move the
  // cursor, so the loop below still starts at the first row.
  if (!q.IsEmpty())
    Acrescenta(linhas, {"                  Prestações                    ", traco,
                        "Vencimento      Valor - R$                      ", traco});
  for (; !q.Eof(); q.Next()) {
    const TField& vencimento = q.FieldByName("data_vencimento");
    const std::string data = vencimento.IsNull() ? "" : FormatDateTime("dd/mm/yyyy", vencimento.AsDateTime());
    const Currency valor = q.FieldByName("valor").AsCurrency();
    // Ten places for the date on the left, one blank and fifteen for the value on the right. A
    // missing due date is an empty text filled up to ten, so the value keeps its column.
    linhas.push_back(TextoDAV(data, 10, " ", taEsquerda) + " " + TextoDAV(ValorDAV(valor), 15, " ", taDireita));
  }
  return linhas;
}

TDAVImpresso ImprimeDAVOrcamento(TConnection& pdv, const TOrcamento& o) {
  // A quote printed before gets a new number; the one it had joins the
  // earlier ones.
  const bool novoNumero = !o.DavAnterior.empty() || o.Dav.empty();
  // Number and lines come from one step because the text contains the number. A first print of a
  // listed quote reuses the DAV it already has; a reprint, or a quote with none, reserves another.
  const auto [numero, texto] = LeNaRetaguarda([o, novoNumero, pdv = &pdv](TConnection& servidor,
                                                                           const TTrabalhoDoPasso& passo) {
    const std::string n = novoNumero ? ReservaNumeroDAVOrcamento(passo, *pdv, servidor) : o.Dav;
    return std::pair(n, LinhasDAVOrcamento(servidor, o, n));
  });
  TRelDataSet linhas("Linhas");
  linhas.DefinirCampos({{"Texto", TRelTipoCampo::Texto, 4 * LARGURA_DAV}});
  // Each line becomes one row of the data set, which the template prints in the same order.
  for (const std::string& l : texto) {
    linhas.Acrescentar();
    linhas.SetTexto("Texto", l);
  }
  TRelatorio relatorio;
  relatorio.CarregarModelo(Application::Folder() + "Report/DAV.fr3");
  relatorio.RegistrarDataSet(linhas);
  relatorio.SetVariavelTexto("titulo", "DOCUMENTO AUXILIAR DE VENDA - ORCAMENTO");
  // Data set and title are registered before this call, and the prepared document is what gets
  // printed below.
  relatorio.Preparar();
  TRelOpcoesImpressao opcoes;
  opcoes.NomeDocumento = "DAV " + numero;
  opcoes.Silencioso = true;  // told below, with the number
  const std::string arquivo = ImprimeRelatorio(relatorio.Documento(), opcoes, "DAV", numero);

  // Recorded only after ImprimeRelatorio has returned: if printing throws, the quote keeps its old
  // dav and dav_anterior and the next attempt decides afresh.
  RegistraDAV(pdv, o, numero);
  // numero comes from a structured binding, which a lambda could not capture by plain name before
  // C++20, hence the copy under the same name.
  LeNaRetaguarda([o, numero = numero](TConnection& servidor) {
    TQuery q(&servidor, "update c000074 set dav = :numero, dav_anterior = :anteriores where codigo = :codigo");
    q.ParamByName("numero").SetString(numero);
    // A first print with 10 stores 10 in both columns. A reprint with 11 finds them equal and
    // keeps 10 as the earlier number; the next, with 12, stores 11,10. A filled dav_anterior is
    // also what marks the quote as printed.
    q.ParamByName("anteriores").SetString(o.DavAnterior.empty() ? numero : Anteriores(o, ","));
    q.ParamByName("codigo").SetString(o.Codigo);
    q.ExecSQL();
  });
  LogPDV("DAV " + numero + " do orçamento " + o.Codigo + " impresso");
  // The file name may be empty; the caller then shows the number alone.
  return {numero, arquivo};
}
