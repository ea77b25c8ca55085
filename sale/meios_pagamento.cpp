#include "sale/meios_pagamento.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/ImpressaoRelatorio.h"
#include "app/UDialog.h"
#include "app/modulo.h"
#include "report/Relatorio.h"

namespace {

TDateTime DataDe(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

std::string Valor(Currency v) { return FormatFloat("###,###,##0.00", v.ToDouble()); }

}  // namespace

TfrmMeios_Pagamento::TfrmMeios_Pagamento(QWidget* parent) : QDialog(parent) {
  setObjectName("frmMeios_Pagamento");
  setWindowTitle("Meios de Pagamento");
  auto* layout = new QGridLayout(this);
  auto data = [this](const char* nome) {
    auto* d = new QDateEdit(this);
    d->setObjectName(nome);
    d->setCalendarPopup(true);
    d->setDisplayFormat("dd/MM/yyyy");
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
  bt_ok->setDefault(true);
  connect(bt_ok, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_okClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMeios_Pagamento::Executar(QWidget* owner) {
  TfrmMeios_Pagamento meios(owner);
  ShowModal(meios);
}

void TfrmMeios_Pagamento::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmMeios_Pagamento::FormShow() {
  ed_data_ini->setDate(QDate::currentDate());
  ed_data_fim->setDate(QDate::currentDate());
  ed_data_ini->setFocus();
}

// Enter in a date moves on to the next field.
bool TfrmMeios_Pagamento::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      (watched == ed_data_ini ? static_cast<QWidget*>(ed_data_fim) : bt_ok)->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::vector<TfrmMeios_Pagamento::TLinha> TfrmMeios_Pagamento::Totais(TDateTime inicio, TDateTime fim) {
  // UNION ALL: two payments alike (same form, type, day and amount) are two
  // payments.
  TQuery q(&frmmodulo->Conexao_pdv,
           "select\n"
           "  Forma,\n"
           "  tipo,\n"
           "  data,\n"
           "  sum(Valor) as total\n"
           "from\n"
           "  (Select\n"
           "     cupom_forma.forma as Forma,\n"
           "     cupom_forma.tipo as tipo,\n"
           "     cupom.data as data,\n"
           "     cupom_forma.valor as Valor\n"
           "   from\n"
           "     cupom_forma, cupom\n"
           "   where\n"
           "     cupom_forma.cod_cupom = cupom.codigo and\n"
           "     cupom.ecf = :ecf and\n"
           "     cupom.data between :datai and :dataf and cupom.cancelado = 0\n"
           "   union all\n"
           "   Select\n"
           "     cupom_forma.forma as Forma,\n"
           "     cupom_forma.tipo as tipo,\n"
           "     nao_fiscal.data as data,\n"
           "     cupom_forma.valor as Valor\n"
           "   from\n"
           "     cupom_forma, nao_fiscal\n"
           "   where\n"
           "     cupom_forma.cod_cupom = nao_fiscal.codigo and\n"
           "     nao_fiscal.ecf = :ecf2 and\n"
           "     nao_fiscal.data between :datai2 and :dataf2 ) TMP\n"
           "   group by Forma, tipo, data\n"
           "   order by forma, tipo, data");
  q.ParamByName("ecf").SetString(sECF_Serial);
  q.ParamByName("ecf2").SetString(sECF_Serial);
  q.ParamByName("datai").SetDateTime(inicio);
  q.ParamByName("dataf").SetDateTime(fim);
  q.ParamByName("datai2").SetDateTime(inicio);
  q.ParamByName("dataf2").SetDateTime(fim);
  q.Open();
  std::vector<TLinha> linhas;
  for (; !q.Eof(); q.Next())
    linhas.push_back({q.FieldByName("Forma").AsString(), q.FieldByName("tipo").AsString(),
                      q.FieldByName("data").AsDateTime(), Currency(q.FieldByName("total").AsFloat())});
  return linhas;
}

std::string TfrmMeios_Pagamento::Imprime(const std::vector<TLinha>& linhas, TDateTime inicio, TDateTime fim) {
  TRelDataSet Meios("MeiosPagamento");
  Meios.DefinirCampos({{"Forma", TRelTipoCampo::Texto, 30},
                       {"Tipo", TRelTipoCampo::Texto, 30},
                       {"Data", TRelTipoCampo::DataHora},
                       {"Total", TRelTipoCampo::Texto, 20},
                       {"FimDoGrupo", TRelTipoCampo::Booleano},
                       {"TotalDoGrupo", TRelTipoCampo::Texto, 20}});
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
    Meios.SetTexto("Total", Valor(l.Total));
    Meios.SetBooleano("FimDoGrupo", fimDoGrupo);
    Meios.SetTexto("TotalDoGrupo", fimDoGrupo ? "R$ " + Valor(grupo) : "");
    if (fimDoGrupo) grupo = Currency();
  }
  TRelatorio relatorio;
  relatorio.CarregarModelo(Application::Folder() + "Report/MeiosPagamento.fr3");
  relatorio.RegistrarDataSet(Meios);
  relatorio.SetVariavelTexto("periodo", "Periodo: " + FormatDateTime("dd/mm/yyyy", inicio) + " a " +
                                            FormatDateTime("dd/mm/yyyy", fim));
  relatorio.SetVariavelTexto("caixa", "Caixa: " + sECF_Serial);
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
  const std::vector<TLinha> linhas = Totais(inicio, fim);
  if (linhas.empty()) {
    KDialog("Nenhum pagamento deste caixa no período.", "Meios de Pagamento", tdtInfo, false, 0);
    return;
  }
  Imprime(linhas, inicio, fim);
  accept();
}
