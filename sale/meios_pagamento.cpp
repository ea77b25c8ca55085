/*
 * Adds up what a till took by payment form, type and day over a period and prints it as a report.
 * The Ok handler reads the two dates, gets the merged lines from Totais and hands them to Imprime.
 * Totais joins two sources in one map keyed by form, type and day: the payments of sales and the
 * non-fiscal documents. Imprime depends on the order that map gives, since it finds the end of a
 * group by comparing neighbouring lines.
 */
#include "sale/meios_pagamento.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <tuple>

#include "app/Aplicacao.h"
#include "app/DatasQt.h"
#include "app/Dialogos.h"
#include "app/ImpressaoRelatorio.h"
#include "app/UDialog.h"
#include "app/MovimentoNaoFiscal.h"
#include "report/Relatorio.h"

namespace {

// Money reaches the report as text, so its two decimals are fixed here, before the template sees
// it.
std::string ValorDoRelatorio(Currency v) { return FormatFloat("###,###,##0.00", v); }

}  // namespace

TfrmMeios_Pagamento::TfrmMeios_Pagamento(const TCaixaDaVenda& caixa, QWidget* parent)
    : QDialog(parent), FCaixa(caixa) {
  setObjectName("frmMeios_Pagamento");
  setWindowTitle("Meios de Pagamento");
  auto* layout = new QGridLayout(this);
  auto data = [this](const char* nome) {
    auto* d = new QDateEdit(this);
    d->setObjectName(nome);
    d->setCalendarPopup(true);
    d->setDisplayFormat("dd/MM/yyyy");
    // eventFilter takes a watched object other than ed_data_ini for the second date, so a further
    // widget given this filter would press Ok on Enter.
    d->installEventFilter(this);
    return d;
  };
  ed_data_ini = data("ed_data_ini");
  ed_data_fim = data("ed_data_fim");
  layout->addWidget(new QLabel("Período Inicial:", this), 0, 0);
  layout->addWidget(ed_data_ini, 0, 1);
  layout->addWidget(new QLabel("Final:", this), 0, 2);
  layout->addWidget(ed_data_fim, 0, 3);
  auto* botoes = new QHBoxLayout;
  bt_ok = new QPushButton("&Ok", this);
  bt_ok->setObjectName("bt_ok");
  bt_cancelar = new QPushButton("&Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  botoes->addStretch();
  botoes->addWidget(bt_ok);
  botoes->addWidget(bt_cancelar);
  layout->addLayout(botoes, 1, 0, 1, 4);
  // Enter walks the dates and then runs "Ok".
  bt_cancelar->setAutoDefault(false);
  // In a Qt dialog a focused auto-default button takes over Enter, which is why Cancelar gives
  // that property up and Ok keeps it.
  bt_ok->setDefault(true);
  connect(bt_ok, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_okClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog lives on the stack, so it and its child widgets are destroyed once ShowModal returns.
void TfrmMeios_Pagamento::Executar(const TCaixaDaVenda& caixa, QWidget* owner) {
  TfrmMeios_Pagamento meios(caixa, owner);
  ShowModal(meios);
}

void TfrmMeios_Pagamento::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmMeios_Pagamento::FormShow() {
  // Runs at each show, so dates typed earlier are replaced and an unedited dialog covers just
  // today.
  ed_data_ini->setDate(QDate::currentDate());
  ed_data_fim->setDate(QDate::currentDate());
  ed_data_ini->setFocus();
}

// Enter in the first date moves on to the second; in the second it runs
// "Ok".
bool TfrmMeios_Pagamento::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      if (watched == ed_data_ini)
        ed_data_fim->setFocus();
      else
        bt_ok->click();
      // The key is consumed. Passed on, Enter in the first date would also reach the dialog and
      // press its default button, printing before the second date was seen.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

namespace {

using TChave = std::tuple<std::string, std::string, TDateTime>;  // form, type, day

// A sale's payment lines, the change given taken off its cash (whatever it
// was paid by, the change leaves the drawer in cash).
struct TVendaMeios {
  TDateTime Data = 0;
  Currency Troco;
  // Holds at least one line when SomaVenda runs, because Totais starts a sale on a payment row and
  // adds that row at once. SomaVenda relies on this when it reads front().
  std::vector<TfrmMeios_Pagamento::TLinha> Linhas;
};

// Changes the sale it is given, so it must run once per sale: a second call would take the change
// off again.
void SomaVenda(TVendaMeios& venda, std::map<TChave, TfrmMeios_Pagamento::TLinha>& totais) {
  // Paid 100 in cash with 20 of change, the cash line becomes 80. Paid by other means with 10 of
  // change, there is no cash line to lower, so a TROCO line of -10 is added, marked as cash and
  // carrying the first line's type.
  if (venda.Troco != Currency()) {
    auto dinheiro = std::find_if(venda.Linhas.begin(), venda.Linhas.end(),
                                 [](const TfrmMeios_Pagamento::TLinha& l) { return l.Dinheiro; });
    if (dinheiro != venda.Linhas.end())
      dinheiro->Total -= venda.Troco;
    else
      venda.Linhas.push_back({"TROCO", venda.Linhas.front().Tipo, venda.Data, -venda.Troco, true});
  }
  for (const TfrmMeios_Pagamento::TLinha& l : venda.Linhas) {
    // The first use of a key creates a zeroed line; later sales with the same form, type and day
    // add to it.
    TfrmMeios_Pagamento::TLinha& t = totais[{l.Forma, l.Tipo, l.Data}];
    t.Forma = l.Forma;
    t.Tipo = l.Tipo;
    t.Data = l.Data;
    t.Total += l.Total;
    t.Dinheiro = l.Dinheiro;
  }
}

}  // namespace

std::vector<TfrmMeios_Pagamento::TLinha> TfrmMeios_Pagamento::Totais(TConnection& banco, const std::string& serie,
                                                                     TDateTime inicio, TDateTime fim) {
  std::map<TChave, TLinha> totais;
  // The order by sale code is required: the loop recognises a new sale by the code changing, and
  // rows out of order would split a sale and take its change off more than once.
  TQuery q(&banco,
           "select c.CODIGO as cupom, c.DATA as data, c.VALOR_TROCO as troco, f.FORMA as forma, f.TIPO as tipo,"
           " f.FORMA_TIPO as forma_tipo, f.VALOR as valor from CUPOM_FORMA f inner join CUPOM c on f.COD_CUPOM ="
           " c.CODIGO where c.ECF = :ecf and c.DATA between :datai and :dataf and c.CANCELADO = 0 order by c.CODIGO,"
           " f.CODIGO");
  q.ParamByName("ecf").SetString(serie);
  q.ParamByName("datai").SetDateTime(inicio);
  q.ParamByName("dataf").SetDateTime(fim);
  TVendaMeios venda;
  std::string cupom;
  for (q.Open(); !q.Eof(); q.Next()) {
    if (q.FieldByName("cupom").AsString() != cupom) {
      // The code is empty until the first row is read, so there is no finished sale to add yet.
      if (!cupom.empty()) SomaVenda(venda, totais);
      cupom = q.FieldByName("cupom").AsString();
      // The time is dropped so that sales of the same day share a key.
      venda = {DateOf(q.FieldByName("data").AsDateTime()), q.FieldByName("troco").AsCurrency(), {}};
    }
    // A null FORMA_TIPO is tested apart, so that it is not mistaken for type 0, the one counted as
    // cash.
    venda.Linhas.push_back({q.FieldByName("forma").AsString(), q.FieldByName("tipo").AsString(), venda.Data,
                            q.FieldByName("valor").AsCurrency(),
                            !q.FieldByName("forma_tipo").IsNull() && q.FieldByName("forma_tipo").AsInteger() == 0});
  }
  // The loop adds a sale when the next one begins, so the last sale has to be added here.
  if (!cupom.empty()) SomaVenda(venda, totais);

  // The till's non-fiscal documents: its own, and the receipts it booked.
  for (const TMovimentoNaoFiscal& m : MovimentosNaoFiscais(
           banco, "n.ECF in (:ecf, 'NAO FISCAL') and n.DATA between :datai and :dataf",
           [&](TQuery& n) {
             n.ParamByName("ecf").SetString(serie);
             n.ParamByName("datai").SetDateTime(inicio);
             n.ParamByName("dataf").SetDateTime(fim);
           },
           true)) {
    // A document without a means of payment goes under its own description, contributes its
    // Dinheiro() amount and counts as cash. One with a means contributes its Total, and is cash
    // when that means has type 0.
    const std::string forma = m.Meio.empty() ? m.Descricao : m.Meio;
    TLinha& t = totais[{forma, m.Descricao, DateOf(m.Data)}];
    t.Forma = forma;
    t.Tipo = m.Descricao;
    t.Data = DateOf(m.Data);
    t.Total += m.Meio.empty() ? m.Dinheiro() : m.Total;
    t.Dinheiro = m.Meio.empty() || m.MeioTipo == 0;
  }
  std::vector<TLinha> linhas;
  // The map iterates in key order, which gives the form, type and day order Imprime needs.
  for (const auto& [chave, linha] : totais) linhas.push_back(linha);
  return linhas;
}

Currency TfrmMeios_Pagamento::DinheiroEmCaixa(const std::vector<TLinha>& linhas) {
  Currency dinheiro;
  // Change lines are negative, so they lower the sum.
  for (const TLinha& l : linhas)
    if (l.Dinheiro) dinheiro += l.Total;
  return dinheiro;
}

std::string TfrmMeios_Pagamento::Imprime(const std::vector<TLinha>& linhas, const std::string& serie, TDateTime inicio,
                                         TDateTime fim) {
  TRelDataSet Meios("MeiosPagamento");
  Meios.DefinirCampos({{"Forma", TRelTipoCampo::Texto, 30},
                       {"Tipo", TRelTipoCampo::Texto, 30},
                       {"Data", TRelTipoCampo::DataHora},
                       {"Total", TRelTipoCampo::Texto, 20},
                       {"FimDoGrupo", TRelTipoCampo::Booleano},
                       {"TotalDoGrupo", TRelTipoCampo::Texto, 20}});
  // Running total of the current form and type, reset after the group's last line. Two days of 10
  // and 5 give a first row with an empty TotalDoGrupo and a second with 15.
  Currency grupo;
  for (size_t i = 0; i < linhas.size(); ++i) {
    const TLinha& l = linhas[i];
    grupo += l.Total;
    const bool fimDoGrupo =
        i + 1 == linhas.size() || linhas[i + 1].Forma != l.Forma || linhas[i + 1].Tipo != l.Tipo;
    Meios.Acrescentar();
    Meios.SetTexto("Forma", l.Forma);
    Meios.SetTexto("Tipo", l.Tipo);
    Meios.SetDataHora("Data", l.Data);
    Meios.SetTexto("Total", ValorDoRelatorio(l.Total));
    Meios.SetBooleano("FimDoGrupo", fimDoGrupo);
    Meios.SetTexto("TotalDoGrupo", fimDoGrupo ? "R$ " + ValorDoRelatorio(grupo) : "");
    if (fimDoGrupo) grupo = Currency();
  }
  TRelatorio relatorio;
  relatorio.CarregarModelo(Application::Folder() + "Report/MeiosPagamento.fr3");
  relatorio.RegistrarDataSet(Meios);
  relatorio.SetVariavelTexto("periodo", "Periodo: " + FormatDateTime("dd/mm/yyyy", inicio) + " a " +
                                            FormatDateTime("dd/mm/yyyy", fim));
  relatorio.SetVariavelTexto("caixa", "Caixa: " + serie);
  relatorio.SetVariavelTexto("dinheiro", "R$ " + ValorDoRelatorio(DinheiroEmCaixa(linhas)));
  // An empty result therefore also means that the report could not be prepared and nothing was
  // printed.
  if (!relatorio.Preparar()) return {};
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarDialogo = false;
  opcoes.MostrarProgresso = false;
  opcoes.NomeDocumento = "Meios de Pagamento";
  return ImprimeRelatorio(relatorio.Documento(), opcoes, "MeiosPagamento",
                          FormatDateTime("yyyymmdd", inicio) + "-" + FormatDateTime("yyyymmdd", fim));
}

void TfrmMeios_Pagamento::bt_okClick() {
  const TDateTime inicio = DataDe(ed_data_ini->date()), fim = DataDe(ed_data_fim->date());
  const std::string serie = FCaixa.Ajustes().Serie;
  const std::vector<TLinha> linhas = Totais(FCaixa.Banco(), serie, inicio, fim);
  // The dialog stays open here, so another period can be tried; after printing it closes.
  if (linhas.empty()) {
    KDialog("Nenhum pagamento deste caixa no período.", "Meios de Pagamento", tdtInfo, false, 0);
    return;
  }
  Imprime(linhas, serie, inicio, fim);
  accept();
}
