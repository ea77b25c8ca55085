/*
 * Shows the fiscal sales of a period in a grid and turns the same rows into a printable report.
 * Opening the dialog only resets the filter; btnOKClick then runs the query and fills FLinhas, the
 * state that the grid, the footer text and the report share. A grid row and its FLinhas entry have
 * the same index, so both must be filled together and in the same order. Changing the selection
 * updates the footer, and btnImprimirClick regroups a copy of FLinhas by day without querying the
 * sales again.
 */
#include "sale/cupom_menu.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Aplicacao.h"
#include "app/CaixaDaVenda.h"
#include "app/DatasQt.h"
#include "app/Dialogos.h"
#include "app/ImpressaoRelatorio.h"
#include "app/UDialog.h"
#include "fiscal/base/VexoUtil.h"
#include "report/Relatorio.h"
#include "sale/TelaLista.h"

namespace {

std::string ValorDoMenu(Currency v) { return FormatFloat("#,##0.00", v); }
std::string Moeda(Currency v) { return "R$ " + ValorDoMenu(v); }

// Only 1 counts as cancelled. A sale whose flag was null is held as -1, so it is summed with the
// valid sales although CorDaLinha gives it no colour.
bool Cancelada(const TfrmCupom_Menu::TLinha& l) { return l.CANCELADO == 1; }

}  // namespace

// The title is built first because it yields imgClose, which the footer needs. The signals are
// connected last, once the widgets they use exist.
TfrmCupom_Menu::TfrmCupom_Menu(TConnection& banco, QWidget* parent) : QDialog(parent), FBanco(banco) {
  setObjectName("frmCupom_Menu");
  setWindowTitle("Cupons Fiscais");
  auto* layout = new QVBoxLayout(this);
  imgClose = TituloTelaLista(this, layout, "Relatórios Gerenciais");

  auto* filtros = new QGroupBox("Filtros", this);
  auto* fl = new QHBoxLayout(filtros);
  auto* periodo = new QGroupBox("Período", filtros);
  auto* pl = new QHBoxLayout(periodo);
  auto data = [&](const char* nome, const char* legenda) {
    pl->addWidget(new QLabel(legenda, periodo));
    QDateEdit* d = DataTelaLista(periodo, nome);
    pl->addWidget(d);
    return d;
  };
  dataini = data("dataini", "Início");
  datafin = data("datafin", "Fim");
  fl->addWidget(periodo);
  auto lista = [&](const char* nome, const char* legenda) {
    auto* grupo = new QGroupBox(QString::fromUtf8(legenda), filtros);
    auto* gl = new QHBoxLayout(grupo);
    auto* c = new QComboBox(grupo);
    c->setObjectName(nome);
    c->setMinimumWidth(160);
    gl->addWidget(c);
    fl->addWidget(grupo);
    return c;
  };
  CbSituacao = lista("CbSituacao", "Situação");
  // The positions carry meaning: Filtro adds no condition for 0, and ParametrosDoFiltro turns 1
  // into CANCELADO = 0 and 2 into CANCELADO = 1. Reordering these texts would change what is
  // filtered.
  CbSituacao->addItems({"Todas", "Ativas", "Canceladas"});
  CBOperador = lista("CBOperador", "Operador");
  btnOK = new QPushButton("Filtrar", filtros);
  btnOK->setObjectName("btnOK");
  btnOK->setMinimumHeight(40);
  fl->addWidget(btnOK);
  btnImprimir = new QPushButton("Imprimir", filtros);
  btnImprimir->setObjectName("btnImprimir");
  btnImprimir->setMinimumHeight(40);
  fl->addWidget(btnImprimir);
  fl->addStretch();
  auto* legenda = new QVBoxLayout;
  LegendaTelaLista(filtros, legenda, {{"Autorizada", COR_AUTORIZADA}, {"Cancelada", COR_CANCELADA}});
  fl->addLayout(legenda);
  layout->addWidget(filtros);

  // btnOKClick fills the cells by position, so a column added or moved here must be added or moved
  // there too, along with the amount indexes it passes.
  DBGrid1 = GradeTelaLista(
      this, {"Data", "Cod Venda", "Num NFCe", "Nome Cliente", "Desconto", "Acréscimo", "Total", "Operador"}, 3);
  layout->addWidget(DBGrid1, 1);

  pnMen = RodapeTelaLista(this, layout, imgClose);

  connect(btnOK, &QPushButton::clicked, this, Application::Protegido(this, &TfrmCupom_Menu::btnOKClick));
  connect(btnImprimir, &QPushButton::clicked, this, Application::Protegido(this, &TfrmCupom_Menu::btnImprimirClick));
  connect(DBGrid1, &QTableWidget::currentCellChanged, this,
          Application::Protegido(this, &TfrmCupom_Menu::ds_VendasDataChange));
}

// The dialog lives on the stack until ShowModal returns, and it keeps a reference to the
// connection, which must outlive it.
void TfrmCupom_Menu::Executar(TConnection& banco, QWidget* owner) {
  TfrmCupom_Menu lista(banco, owner);
  ShowModal(lista);
}

// FormShow queries the database and may raise, and Qt does not support exceptions leaving an event
// handler, so the call goes through Application::Protect.
void TfrmCupom_Menu::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Application::Protect([this] { FormShow(); });
}

void TfrmCupom_Menu::FormShow() {
  dataini->setDate(QDate::currentDate());
  datafin->setDate(QDate::currentDate());
  // The operators by name; each keeps its code, which the filter uses.
  CBOperador->clear();
  CBOperador->addItem("Todos", 0);
  TQuery q(&FBanco, "select CODIGO, INFO1 from ADM order by CODIGO");
  q.Open();
  for (; !q.Eof(); q.Next())
    CBOperador->addItem(QString::fromStdString(q.FieldByName("INFO1").AsString()),
                        static_cast<int>(q.FieldByName("CODIGO").AsInteger()));
  CBOperador->setCurrentIndex(0);
}

// A flag that is neither 0 nor 1, such as the -1 stored for null, gets an invalid QColor, meaning
// no colour of its own.
QColor TfrmCupom_Menu::CorDaLinha(const TLinha& l) {
  if (l.CANCELADO == 1) return COR_CANCELADA;
  if (l.CANCELADO == 0) return COR_AUTORIZADA;
  return QColor();
}

std::string TfrmCupom_Menu::Filtro() const {
  return "V.DATA BETWEEN :DATAINI AND :DATAFIM \n" +
         std::string(CbSituacao->currentIndex() > 0 ? "AND V.CANCELADO = :CANCELADA \n" : "") +
         (CBOperador->currentIndex() > 0 ? "AND V.COD_OPERADOR = :OPERADOR\n" : "");
}

// BETWEEN includes both ends, so a one-day period binds the same date twice, and a start later
// than the end finds nothing.
void TfrmCupom_Menu::ParametrosDoFiltro(TQuery& q) const {
  q.ParamByName("DATAINI").SetDateTime(DataDe(dataini->date()));
  q.ParamByName("DATAFIM").SetDateTime(DataDe(datafin->date()));
  if (CbSituacao->currentIndex() > 0) q.ParamByName("CANCELADA").SetInteger(CbSituacao->currentIndex() == 2 ? 1 : 0);
  if (CBOperador->currentIndex() > 0) q.ParamByName("OPERADOR").SetInteger(CBOperador->currentData().toInt());
}

// Counts the sales with OFFLINE = 2, exactly those the list's query leaves out, under the same
// filter. A count without grouping returns one row even when nothing matches, so the field is read
// without testing for the end.
int64_t TfrmCupom_Menu::ComprovantesDoFiltro() const {
  TQuery q(&FBanco, "SELECT count(*) FROM CUPOM V WHERE " + Filtro() + " AND V.OFFLINE = 2");
  ParametrosDoFiltro(q);
  q.Open();
  return q.Fields(0).AsInteger();
}

// ORDER BY 2 means the second selected column, V.CODIGO, so inserting a column before it would
// change the order of the list. The COALESCE on OFFLINE keeps sales where it is null, because a
// plain null <> 2 is not true in SQL and would drop them.
void TfrmCupom_Menu::btnOKClick() {
  // Every fiscal sale of the period: also one without a customer (most of
  // them), or whose customer or operator is no longer registered.
  TQuery QVendas(&FBanco,
                 "SELECT V.DATA, V.CODIGO, V.CANCELADO,V.NUMERO,v.nfce_num, v.nfce_serie, V.COD_CLIENTE, C.NOME,\n"
                 "COALESCE (V.VALOR_TOTAL,0) VALOR_TOTAL,V.COD_SUP_AUT,\n"
                 "COALESCE (V.VALOR_PRODUTO,0) VALOR_PRODUTO,\n"
                 "COALESCE (V.VALOR_PAGO,0)VALOR_PAGO, COALESCE (V.VALOR_TROCO,0)VALOR_TROCO,\n"
                 "V.COD_OPERADOR, COALESCE (V.VALOR_DESCONTO,0)VALOR_DESCONTO, COALESCE (V.VALOR_ACRESCIMO,0)"
                 "VALOR_ACRESCIMO, OP.INFO1\n"
                 "FROM CUPOM V\n"
                 "LEFT JOIN CLIENTE C ON ( C.CODIGO = V.COD_CLIENTE )\n"
                 "LEFT JOIN ADM OP ON ( V.COD_OPERADOR = OP.CODIGO )\n"
                 "WHERE " + Filtro() +
                     " AND COALESCE(V.OFFLINE, 0) <> 2\n"
                     " ORDER BY 2 DESC");
  ParametrosDoFiltro(QVendas);
  QVendas.Open();
  // Cleared only after the query has opened: if opening raises, the previous rows and the grid
  // still match.
  FLinhas.clear();
  std::vector<TLinhaTelaLista> grade;
  for (; !QVendas.Eof(); QVendas.Next()) {
    auto campo = [&](const char* nome) { return QVendas.FieldByName(nome); };
    auto moeda = [&](const char* nome) { return campo(nome).AsCurrency(); };
    TLinha l;
    l.DATA = campo("DATA").AsDateTime();
    l.CODIGO = campo("CODIGO").AsString();
    // Null is kept apart as -1; read as 0 it would be shown as an authorised sale.
    l.CANCELADO = campo("CANCELADO").IsNull() ? -1 : static_cast<int>(campo("CANCELADO").AsInteger());
    l.NUMERO = campo("NUMERO").AsString();
    l.nfce_num = campo("nfce_num").AsString();
    l.nfce_serie = campo("nfce_serie").AsString();
    l.COD_CLIENTE = campo("COD_CLIENTE").AsString();
    l.NOME = campo("NOME").AsString();
    l.VALOR_TOTAL = moeda("VALOR_TOTAL");
    l.COD_SUP_AUT = static_cast<int>(campo("COD_SUP_AUT").AsInteger());
    l.VALOR_PRODUTO = moeda("VALOR_PRODUTO");
    l.VALOR_PAGO = moeda("VALOR_PAGO");
    l.VALOR_TROCO = moeda("VALOR_TROCO");
    l.COD_OPERADOR = static_cast<int>(campo("COD_OPERADOR").AsInteger());
    l.VALOR_DESCONTO = moeda("VALOR_DESCONTO");
    l.VALOR_ACRESCIMO = moeda("VALOR_ACRESCIMO");
    l.INFO1 = campo("INFO1").AsString();
    // The cells follow the grid's headings. "Cod Venda" shows NUMERO, while CODIGO, which orders
    // the list, is not displayed.
    grade.push_back({{FormatDateTime("dd/mm/yyyy", l.DATA), l.NUMERO, l.nfce_num, l.NOME, ValorDoMenu(l.VALOR_DESCONTO),
                      ValorDoMenu(l.VALOR_ACRESCIMO), ValorDoMenu(l.VALOR_TOTAL), l.INFO1},
                     CorDaLinha(l)});
    FLinhas.push_back(l);
  }
  // 4, 5 and 6 are the discount, surcharge and total columns, counted from 0.
  PreencheGradeTelaLista(DBGrid1, grade, {4, 5, 6});
  // Called directly because currentCellChanged is emitted only when the current cell changes. It
  // must come before the receipts notice below, since it clears the footer when no cancelled sale
  // is selected.
  ds_VendasDataChange();
  // The second query runs only for an empty list. Otherwise the count returns to 0, so a notice
  // from an earlier filter is not repeated; btnImprimirClick reads it too.
  FComprovantes = FLinhas.empty() ? ComprovantesDoFiltro() : 0;
  if (FComprovantes > 0) pnMen->setText(VENDAS_EM_COMPROVANTES);
}

// The pointer leads into FLinhas and is valid only until btnOKClick refills it; it is null when no
// row is current.
const TfrmCupom_Menu::TLinha* TfrmCupom_Menu::LinhaAtual() const {
  const int r = LinhaTelaLista(DBGrid1, FLinhas.size());
  return r < 0 ? nullptr : &FLinhas[r];
}

void TfrmCupom_Menu::ds_VendasDataChange() {
  const TLinha* l = LinhaAtual();
  if (l && Cancelada(*l))
    pnMen->setText(QString::fromStdString("Cancelamento autorizado por: " +
                                          NomeDoUsuario(FBanco, l->COD_SUP_AUT)));
  else
    pnMen->clear();
}

// Used for each day and for the whole list. Given a cancelled sale of 30.00 and a valid one with
// products 50.00, discount 5.00, surcharge 2.00 and total 47.00, it returns Canceladas 30.00,
// SubTotal 50.00, Descontos 5.00, Acrescimos 2.00, Total 47.00 and Tickets 1. Total adds the
// stored totals and is not worked out from the other sums.
TfrmCupom_Menu::TTotais TfrmCupom_Menu::Totais(const std::vector<TLinha>& linhas) {
  TTotais t;
  for (const TLinha& l : linhas) {
    if (Cancelada(l)) {
      t.Canceladas += l.VALOR_TOTAL;
      continue;
    }
    t.SubTotal += l.VALOR_PRODUTO;
    t.Descontos += l.VALOR_DESCONTO;
    t.Acrescimos += l.VALOR_ACRESCIMO;
    t.Total += l.VALOR_TOTAL;
    ++t.Tickets;
  }
  return t;
}

void TfrmCupom_Menu::btnImprimirClick() {
  if (FLinhas.empty()) {
    KDialog(FComprovantes > 0 ? VENDAS_EM_COMPROVANTES
                              : "Nenhuma venda na lista: escolha o período e filtre antes de imprimir.",
            "Relatório de Vendas", tdtInfo, false, 0);
    return;
  }
  // By day, each day's sales in the list's order, and each day's totals
  // on its last sale.
  std::vector<TLinha> linhas = FLinhas;
  // The latest day comes first. The loop below joins only neighbouring rows of one day, so it
  // depends on this sort; stability keeps the code order within a day, and sorting a copy leaves
  // FLinhas matching the grid.
  std::stable_sort(linhas.begin(), linhas.end(),
                   [](const TLinha& a, const TLinha& b) { return DateOf(a.DATA) > DateOf(b.DATA); });
  TRelDataSet Vendas("Vendas");
  Vendas.DefinirCampos({{"DATA", TRelTipoCampo::DataHora},       {"CODIGO", TRelTipoCampo::Texto, 50},
                        {"CANCELADO", TRelTipoCampo::Inteiro},   {"NUMERO", TRelTipoCampo::Texto, 10},
                        {"nfce_num", TRelTipoCampo::Texto, 10},  {"nfce_serie", TRelTipoCampo::Texto, 10},
                        {"COD_CLIENTE", TRelTipoCampo::Texto, 10}, {"NOME", TRelTipoCampo::Texto, 100},
                        {"VALOR_TOTAL", TRelTipoCampo::Float},   {"COD_SUP_AUT", TRelTipoCampo::Inteiro},
                        {"VALOR_PRODUTO", TRelTipoCampo::Float}, {"VALOR_PAGO", TRelTipoCampo::Float},
                        {"VALOR_TROCO", TRelTipoCampo::Float},   {"COD_OPERADOR", TRelTipoCampo::Inteiro},
                        {"VALOR_DESCONTO", TRelTipoCampo::Float}, {"VALOR_ACRESCIMO", TRelTipoCampo::Float},
                        {"INFO1", TRelTipoCampo::Texto, 150},    {"InicioDoDia", TRelTipoCampo::Booleano},
                        {"FimDoDia", TRelTipoCampo::Booleano},   {"TotalDoDia", TRelTipoCampo::Float},
                        {"TicketsDoDia", TRelTipoCampo::Inteiro}, {"CanceladasDoDia", TRelTipoCampo::Float}});
  // Each pass handles one day, rows i up to but not including fim. With three rows on days 5, 5
  // and 4, the first pass takes rows 0 and 1 and the second takes row 2. The first row always
  // matches itself, so fim moves past i and the loop ends.
  for (size_t i = 0; i < linhas.size();) {
    size_t fim = i;
    while (fim < linhas.size() && DateOf(linhas[fim].DATA) == DateOf(linhas[i].DATA)) ++fim;
    const TTotais dia = Totais({linhas.begin() + i, linhas.begin() + fim});
    for (size_t r = i; r < fim; ++r) {
      const TLinha& l = linhas[r];
      Vendas.Acrescentar();
      Vendas.SetDataHora("DATA", l.DATA);
      Vendas.SetTexto("CODIGO", l.CODIGO);
      Vendas.SetInteiro("CANCELADO", l.CANCELADO);
      Vendas.SetTexto("NUMERO", l.NUMERO);
      Vendas.SetTexto("nfce_num", l.nfce_num);
      Vendas.SetTexto("nfce_serie", l.nfce_serie);
      Vendas.SetTexto("COD_CLIENTE", l.COD_CLIENTE);
      Vendas.SetTexto("NOME", l.NOME);
      Vendas.SetCurrency("VALOR_TOTAL", l.VALOR_TOTAL);
      Vendas.SetInteiro("COD_SUP_AUT", l.COD_SUP_AUT);
      Vendas.SetCurrency("VALOR_PRODUTO", l.VALOR_PRODUTO);
      Vendas.SetCurrency("VALOR_PAGO", l.VALOR_PAGO);
      Vendas.SetCurrency("VALOR_TROCO", l.VALOR_TROCO);
      Vendas.SetInteiro("COD_OPERADOR", l.COD_OPERADOR);
      Vendas.SetCurrency("VALOR_DESCONTO", l.VALOR_DESCONTO);
      Vendas.SetCurrency("VALOR_ACRESCIMO", l.VALOR_ACRESCIMO);
      Vendas.SetTexto("INFO1", l.INFO1);
      Vendas.SetBooleano("InicioDoDia", r == i);
      Vendas.SetBooleano("FimDoDia", r + 1 == fim);
      // The day's figures are repeated on every row of that day; InicioDoDia and FimDoDia mark its
      // first and last rows, which are the same row when the day has one sale.
      Vendas.SetCurrency("TotalDoDia", dia.Total);
      Vendas.SetInteiro("TicketsDoDia", dia.Tickets);
      Vendas.SetCurrency("CanceladasDoDia", dia.Canceladas);
    }
    i = fim;
  }
  const TTotais totais = Totais(FLinhas);
  TRelatorio relatorio;
  relatorio.CarregarModelo(Application::Folder() + "Report/Vendas.fr3");
  relatorio.RegistrarDataSet(Vendas);
  const TDateTime inicio = DataDe(dataini->date()), fim = DataDe(datafin->date());
  relatorio.SetVariavelTexto("titulo", "Relatório de Vendas");
  relatorio.SetVariavelTexto("operador", "Operador: " + CBOperador->currentText().toStdString());
  relatorio.SetVariavelTexto("situacao", "Situação: " + CbSituacao->currentText().toStdString());
  relatorio.SetVariavelTexto("periodo", "Período: " + FormatDateTime("dd/mm/yy", inicio) + " à " +
                                            FormatDateTime("dd/mm/yy", fim));
  relatorio.SetVariavelTexto("totalcancelado", Moeda(totais.Canceladas));
  relatorio.SetVariavelTexto("subtotal", Moeda(totais.SubTotal));
  relatorio.SetVariavelTexto("descontos", Moeda(totais.Descontos));
  relatorio.SetVariavelTexto("acrescimos", Moeda(totais.Acrescimos));
  relatorio.SetVariavelTexto("total", Moeda(totais.Total));
  // The template, the data set and the variables must all be in place before this call; if it
  // returns false, no preview opens.
  if (!relatorio.Preparar()) return;
  // Seen first; printed from the preview where the till's reports go.
  TRelOpcoesVisualizacao vista;
  vista.Titulo = "Relatório de Vendas";
  vista.Zoom = TRelZoom::LarguraPagina;
  vista.Impressao.NomeDocumento = vista.Titulo;
  // The callback holds relatorio, vista and the two dates by reference, so it may run only while
  // Visualizar below has not returned.
  vista.Imprimir = [&] {
    Application::Protect([&] {
      ImprimeRelatorio(relatorio.Documento(), vista.Impressao, "Vendas",
                       FormatDateTime("yyyymmdd", inicio) + "-" + FormatDateTime("yyyymmdd", fim));
    });
  };
  relatorio.Documento().Visualizar(vista);
}
