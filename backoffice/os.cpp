/*
 * Lists the back office's open service orders, gives a DAV number to those without one, and lets
 * the cashier conclude, cancel or print one. Atualiza fills FOrdens and the grid row for row,
 * first from showEvent and then by Timer1, and the actions find their order by the grid's row.
 * Orders live in the back office (servidor), the DAV and NAO_FISCAL records at the till (pdv), so
 * numbering and printing write to both in a set order. Concluir hands the order to the caller
 * through Executar, Cancelar works through the GanchosCaixa hooks, and Imprimir drives the fiscal
 * printer and records afterwards.
 */
#include "backoffice/os.h"

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/DAV.h"
#include "app/Dialogos.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/LeituraRetaguarda.h"
#include "app/OrdemServico.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/msg_operador.h"
#include "app/senha_supervisor.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/UCaixa.h"
#include "backoffice/suprimento.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"

namespace {

// Columns of the list; the last six hidden.
enum { colNumero, colDav, colData, colCliente, colValor, colAtendente, colCodCliente, colCodVendedor, colDesconto,
       // colunas comes last and so equals the number of columns, 12. The header labels and the
       // texts in Atualiza are listed in this same order and must change together with it.
       colAcrescimo, colDavAnterior, colDavImpresso, colunas };

const std::string TRACO = TracoDAV();

std::string Texto(const TQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }

// A block of totals.
std::vector<std::string> Totais(Currency subtotal, Currency desconto, Currency total) {
  return {LinhaTotalDAV("Subtotal:", subtotal), LinhaTotalDAV("Desconto:", desconto), LinhaTotalDAV("Total:", total)};
}

// The order's DAV number as the back office holds it now; nullopt when the
// order is not there.
std::optional<std::string> DavNaRetaguarda(TConnection& servidor, const std::string& codigo) {
  TQuery q(&servidor, "select dav_atual from c000051 where codigo = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return q.Fields(0).AsString();
}

// Counts orders in whatever situation, so the number of a closed or cancelled order is still
// taken.
bool NumeroUsado(TConnection& servidor, const std::string& numero) {
  TQuery q(&servidor, "select count(*) from c000051 where dav_atual = :numero");
  q.ParamByName("numero").SetString(numero);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

// The list's refresh stopped until the result goes (whatever happens).
std::unique_ptr<QTimer, void (*)(QTimer*)> PausaLista(QTimer* timer) {
  timer->stop();
  // The deleter does not free the timer, which belongs to the window; it only starts it again. The
  // restart therefore also happens on an early return or an exception.
  return {timer, [](QTimer* t) { t->start(); }};
}

// A hook nobody connected is logged, not raised; the caller decides whether it can go on without
// it.
void HookAusente(const char* nome) { LogPDV(std::string("Gancho ") + nome + " não ligado: passo ignorado"); }

// A management report on the fiscal printer of the bridge's model: each
// call's answer kept (sMsg) and compared with "OK"; a failing call or group
// of lines is asked about ("Deseja tentar outra vez?") and repeated while
// the cashier says yes. Every line is printed in a group, so that no line
// the printer refused is passed over by the answer of a line after it.
class TRelatorioGerencial {
public:
  explicit TRelatorioGerencial(int modelo) : FModelo(modelo) {}
  bool Ok() const { return sMsg == "OK"; }
  // The report's number (its COO), read as it opens.
  const std::string& Numero() const { return FNumero; }
  // The number is read again at each attempt, so a retry replaces what the failed opening left in
  // FNumero. False means the cashier answered No.
  bool Abre(const std::string& titulo) {
    do {
      sMsg = cECF_Abre_Gerencial(FModelo, titulo);
      FNumero = cECF_Numero_Cupom(FModelo);
    } while (!Ok() && Pergunta(ERRO_ECF));
    return Ok();
  }
  bool Fecha() {
    do sMsg = cECF_Fecha_Gerencial(FModelo);
    while (!Ok() && Pergunta(ERRO_ECF));
    return Ok();
  }
  // The lines, the group's answer the first the printer refused (not the
  // last line's); all printed again while the cashier asks for it.
  void Grupo(const std::vector<std::string>& linhas, const std::string& erro) {
    // Every line is sent even after a refusal, and only the first answer other than "OK" is kept.
    // With the answers OK, error, OK for three lines, sMsg ends as the error, and a Yes prints all
    // three again.
    do {
      std::string resposta = "OK";
      for (const std::string& l : linhas)
        if (const std::string r = cECF_Usa_Gerencial(FModelo, l); resposta == "OK") resposta = r;
      // Each group overwrites the answer of the one before, so Ok() speaks only of the latest
      // group. ImprimeCorpoDAV relies on this to go on after a No for a single item.
      sMsg = resposta;
    } while (!Ok() && Pergunta(erro));
  }

private:
  // The message shows the printer's latest answer, so sMsg must be set before the question is
  // asked.
  bool Pergunta(const std::string& erro) const {
    return MessageBox(erro + "\rMensagem: " + sMsg + "\rDeseja tentar outra vez?", "Erro", TBotoesMensagem::bmSimNao,
                      TIconeMensagem::imErro) == TRespostaMensagem::rmSim;
  }
  int FModelo;
  std::string sMsg, FNumero;
};

// A service of the order as its DAV prints it.
struct TServicoDAV {
  std::string Codigo, Nome;
  Currency Valor;
};

// What the DAV prints of the order, read from the back office once its
// report is open: its number, its services and the goods used.
struct TCorpoDAV {
  // On a reprint this is a newly reserved number, not the one the order still carries in Dav.
  std::string Numero;
  std::vector<TServicoDAV> Servicos;
  std::vector<TItemOrdemServico> Produtos;
};

std::vector<TServicoDAV> ServicosOrdem(TConnection& servidor, const std::string& codigo) {
  // The order by matters on paper: the item numbers printed are counted in the sequence read here.
  TQuery q(&servidor, "select codservico, servico, valor from c000053 where codos = :codigo order by codigo");
  q.ParamByName("codigo").SetString(codigo);
  std::vector<TServicoDAV> servicos;
  for (q.Open(); !q.Eof(); q.Next())
    servicos.push_back({Texto(q, "codservico"), Texto(q, "servico"), q.FieldByName("valor").AsCurrency()});
  return servicos;
}

// The DAV's lines after the opening: after a No the groups that follow are
// left out while the last answer is not "OK" (a No for one service or
// product goes on with the next one).
void ImprimeCorpoDAV(TRelatorioGerencial& r, const TOrdemServico& o, const TCorpoDAV& corpo, bool reimpressao) {
  // Taken from the body and not from o.Dav, which on a reprint is the number being replaced.
  const std::string& numero = corpo.Numero;
  std::vector<std::string> cabecalho = AvisosEDestinatarioDAV(o.Cliente, o.Cnpj);
  for (const std::string& l : {PadRight("Identificação do Equipamento", LARGURA_DAV), TRACO, "Marca.: " + o.Marca,
                               "Modelo: " + o.Modelo, "No.Fabricação: " + o.Serial, TRACO, LinhaNumeroDAV(numero)})
    cabecalho.push_back(l);
  // The line of earlier numbers. A first print shows only DavAnterior, if there is one. A reprint
  // adds the number it replaces: with Dav 120 and DavAnterior 110 it shows "120, 110", and with
  // DavAnterior empty just "120".
  if (!o.DavAnterior.empty())
    cabecalho.push_back(LinhaAnterioresDAV(reimpressao && o.Dav != o.DavAnterior ? o.Dav + ", " + o.DavAnterior
                                                                                   : o.DavAnterior));
  else if (reimpressao)
    cabecalho.push_back(LinhaAnterioresDAV(o.Dav));
  cabecalho.push_back("Nº do Documento Fiscal: xxxxxx");
  r.Grupo(cabecalho, ERRO_RELATORIO);

  // Tests the heading's answer: after a No there, the services, the goods and the final totals are
  // all skipped, since nothing changes the answer in between.
  if (r.Ok() && !corpo.Servicos.empty()) {
    r.Grupo({TRACO, "     S E R V I Ç O S    E X E C U T A D O S     ", TRACO, "Item Codigo Descricao",
             "                    Qtde Un.  Vl.Unit    V.Total", TRACO},
            ERRO_RELATORIO);
    int n = 0;
    // A service has no quantity of its own: it prints as 1 UN, with its value both as unit price
    // and as total. The field widths add up to 48 on both lines: 3+1+6+1+37 on the first and
    // 14+10+2+1+10+11 on the second.
    for (const TServicoDAV& s : corpo.Servicos)
      r.Grupo({TextoDAV(IntToStr(++n), 3, "0", taDireita) + " " + TextoDAV(s.Codigo, 6, "0", taDireita) + " " +
                   TextoDAV(s.Nome, 37, " ", taEsquerda),
               std::string(14, ' ') + TextoDAV("1", 10, " ", taDireita) + TextoDAV("UN", 2, " ", taEsquerda) + " " +
                   TextoDAV(QuantidadeDAV(s.Valor.ToDouble()), 10, " ", taDireita) +
                   TextoDAV(ValorDAV(s.Valor), 11, " ", taDireita)},
              ERRO_ECF);
    std::vector<std::string> totais = {TRACO};
    // These amounts are the order's own columns, not a sum of the lines above.
    for (const std::string& l : Totais(o.ServicoSubtotal, o.ServicoDesconto, o.ServicoTotal)) totais.push_back(l);
    totais.push_back(TRACO);
    // This answer replaces those of the single services, so it is the one that decides whether the
    // goods are printed.
    r.Grupo(totais, ERRO_RELATORIO);
  }
  if (r.Ok() && !corpo.Produtos.empty()) {
    r.Grupo({"  M E R C A D O R I A S    U T I L I Z A D A S  ", TRACO, "Item Codigo        Descricao",
             "                    Qtde Un.  Vl.Unit    Vl.Item", TRACO},
            ERRO_RELATORIO);
    // The goods are numbered from 1 again, apart from the services.
    int n = 0;
    for (const TItemOrdemServico& p : corpo.Produtos)
      r.Grupo(LinhasProdutoDAV(++n, p.Codigo, p.Nome, p.Qtde, p.Unidade, p.Preco, p.Total, p.Desconto), ERRO_ECF);
    std::vector<std::string> totais = {TRACO};
    for (const std::string& l : Totais(o.ProdutoSubtotal, o.ProdutoDesconto, o.ProdutoTotal)) totais.push_back(l);
    r.Grupo(totais, ERRO_RELATORIO);
  }
  // The last group's answer is also what ImprimeDAV tests before it closes and records the report.
  if (r.Ok()) {
    std::vector<std::string> totais = {TRACO, "    T O T A L I Z A Ç Ã O    D A    O . S .     ", TRACO};
    for (const std::string& l : Totais(o.Subtotal, o.Desconto, o.Valor)) totais.push_back(l);
    totais.push_back(TRACO);
    r.Grupo(totais, ERRO_RELATORIO);
  }
}

}  // namespace

// ============================================================ the back office

std::vector<TOrdemServico> OrdensAbertas(TConnection& servidor, const std::string& codigo) {
  // The joins leave out an order whose customer or attendant has no row in c000007 or c000008. The
  // situation is matched by its beginning, so "ABERTA" followed by other text counts as open too.
  TQuery q(&servidor,
           "select c000051.*, c000007.nome cliente, c000007.cpf cnpj, c000008.nome vendedor"
           " from c000051, c000007, c000008"
           " where c000051.codcliente = c000007.codigo and c000051.codatendente = c000008.codigo and"
           " c000051.situacao like 'ABERTA%'");
  // An empty code lists every open order; with a code the result has the order if it is still
  // open, or is empty, which is how AindaAberta and Imprimir check it.
  if (!codigo.empty()) {
    q.AddSQL(" and c000051.codigo = :codigo");
    q.ParamByName("codigo").SetString(codigo);
  }
  q.AddSQL(" order by c000051.codigo");
  std::vector<TOrdemServico> ordens;
  for (q.Open(); !q.Eof(); q.Next()) {
    TOrdemServico o;
    o.Codigo = Texto(q, "codigo");
    o.Dav = Trim(Texto(q, "dav_atual"));
    // A missing date becomes 0, which Atualiza shows as a blank cell.
    o.Data = q.FieldByName("data").IsNull() ? 0 : q.FieldByName("data").AsDateTime();
    o.Cliente = Texto(q, "cliente");
    o.Atendente = Texto(q, "vendedor");
    o.Valor = q.FieldByName("total").AsCurrency();
    o.CodCliente = Texto(q, "codcliente");
    o.CodVendedor = Texto(q, "codatendente");
    // dav holds the replaced numbers, newest first and joined by commas, while dav_atual holds the
    // current one.
    o.DavAnterior = Trim(Texto(q, "dav"));
    // A null flag counts as not printed, so the next print keeps the order's number instead of
    // reserving another.
    o.DavImpresso = !q.FieldByName("dav_impresso").IsNull() && q.FieldByName("dav_impresso").AsInteger() == 1;
    o.Cnpj = Texto(q, "cnpj");
    o.Marca = Texto(q, "marca");
    o.Modelo = Texto(q, "modelo");
    o.Serial = Texto(q, "serial");
    o.Subtotal = q.FieldByName("subtotal").AsCurrency();
    o.Desconto = q.FieldByName("desconto").AsCurrency();
    o.ServicoSubtotal = q.FieldByName("servico_subtotal").AsCurrency();
    o.ServicoDesconto = q.FieldByName("servico_desconto").AsCurrency();
    o.ServicoTotal = q.FieldByName("servico_total").AsCurrency();
    o.ProdutoSubtotal = q.FieldByName("produto_subtotal").AsCurrency();
    o.ProdutoDesconto = q.FieldByName("produto_desconto").AsCurrency();
    o.ProdutoTotal = q.FieldByName("produto_total").AsCurrency();
    ordens.push_back(o);
  }
  return ordens;
}

// Calls the overload that takes a test, giving it one that looks for the number among the back
// office's orders.
std::string ReservaNumeroDAV(const TTrabalhoDoPasso& passo, TConnection& pdv, TConnection& servidor) {
  return ReservaNumeroDAV(passo, pdv, [&servidor](const std::string& numero) { return NumeroUsado(servidor, numero); });
}

// Returns the number the order ends up with, which may be one another till gave it, or an empty
// text when the order is no longer there. The back office is written first and the till second;
// the two databases share no transaction, so a failure at the till is undone by hand.
std::string NumeraDAV(const TTrabalhoDoPasso& passo, TConnection& pdv, TConnection& servidor,
                      const TOrdemServico& ordem) {
  // Another round happens only when the order is still without a number because another order took
  // the reserved one. If 125 was reserved and another order got it first, the update changes no
  // row, dav_atual is still empty, and a new number is reserved. After ten such rounds it raises.
  for (int tentativa = 0; tentativa < 10; ++tentativa) {
    const std::string numero = ReservaNumeroDAV(passo, pdv, servidor);
    // Only while the order has no number, and no other order took this one
    // in the meantime.
    TQuery q(&servidor,
             "update c000051 set dav_atual = :numero where codigo = :codigo and (dav_atual is null or dav_atual = '')"
             " and not exists (select 1 from c000051 outra where outra.dav_atual = :usado)");
    q.ParamByName("numero").SetString(numero);
    q.ParamByName("codigo").SetString(ordem.Codigo);
    q.ParamByName("usado").SetString(numero);
    // One changed row means this till won the number. Both conditions are inside the update
    // itself, so there is no gap between testing and writing.
    if (q.ExecSQL() == 1) {
      try {
        // The till's row starts with an empty COO; GravaImpressao fills it in by the number once
        // the DAV has been printed.
        passo.NaTela([&] { GravaDAV(pdv, numero, "", numero, "OS", ordem.Valor); });
      } catch (...) {
        // The order without the number the till could not record.
        TQuery desfaz(&servidor, "update c000051 set dav_atual = null where codigo = :codigo and dav_atual = :numero");
        // Matching the number as well keeps the undo from erasing a number given to the order by
        // someone else.
        desfaz.ParamByName("codigo").SetString(ordem.Codigo);
        desfaz.ParamByName("numero").SetString(numero);
        desfaz.ExecSQL();
        throw;
      }
      return numero;
    }
    // No row was changed, and the order's present state tells why: it is gone, it already has a
    // number, or the reserved number was taken.
    const std::optional<std::string> atual = DavNaRetaguarda(servidor, ordem.Codigo);
    if (!atual) return "";
    if (!Trim(*atual).empty()) {
      LogPDV("O.S. " + ordem.Codigo + " numerada por outro caixa com o DAV " + Trim(*atual) + "; o número " + numero +
             " não foi usado");
      return Trim(*atual);
    }
  }
  throw Exception("Não foi possível numerar o DAV da O.S. " + ordem.Codigo + ": outro caixa toma os mesmos números");
}

// ============================================================ the window

TfrmOS::TfrmOS(QWidget* dono) : QDialog(dono) {
  setObjectName("frmOS");
  setWindowTitle("Ordens de Serviço");
  resize(1000, 620);

  auto* menu = new QMenuBar(this);
  menu->setObjectName("MainMenu1");
  // Builds one menu entry with its key. The work is copied into the connection, so it outlives
  // this constructor, and it runs through Application::Protect as the timer's refresh does.
  auto acao = [this, menu](const char* nome, const char* texto, Qt::Key tecla, std::function<void()> trabalho) {
    QAction* a = menu->addAction(texto);
    a->setObjectName(nome);
    a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [trabalho] { Application::Protect(trabalho); });
    return a;
  };
  acConcluir = acao("Concluir1", "Concluir", Qt::Key_F2, [this] { Concluir(); });
  acCancelar = acao("Cancelar1", "Cancelar", Qt::Key_F4, [this] { Cancelar(); });
  acImprimir = acao("Imprimir1", "Imprimir", Qt::Key_F5, [this] { Imprimir(); });
  acMenuFiscal = acao("MenuFiscal1", "Menu Fiscal", Qt::Key_F8, [this] { MenuFiscal(); });
  // Leaves without setting FEntregue, so Executar returns no order.
  acRetornar = acao("Retornar1", "Retornar", Qt::Key_Escape, [this] { reject(); });

  FConteudo = new QWidget(this);
  FConteudo->setObjectName("pnConteudo");
  FConteudo->setFixedSize(940, 540);
  FConteudo->setStyleSheet("#pnConteudo { background: rgba(255, 255, 255, 235); border: 1px solid #1f3b5a; }");
  auto* titulo = new QLabel("Relação de Ordens de Serviço", FConteudo);
  titulo->setObjectName("lbTitulo");
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");

  grid = new QTableWidget(0, colunas, FConteudo);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Número", "DAV", "Data", "Cliente", "Valor", "Atendente", "cod_cliente",
                                   "cod_vendedor", "desconto", "acrescimo", "dav_anterior", "dav_impresso"});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->setAlternatingRowColors(true);
  // One width for each visible column, 0 to 5. A new visible column before colCodCliente needs its
  // width here, or the loop reads past the array.
  const int larguras[] = {80, 110, 90, 300, 110, 200};
  for (int c = 0; c < colCodCliente; ++c) grid->setColumnWidth(c, larguras[c]);
  // The stretched column ignores its width of 300 and takes whatever space the others leave.
  grid->horizontalHeader()->setSectionResizeMode(colCliente, QHeaderView::Stretch);
  for (int c = colCodCliente; c < colunas; ++c) grid->setColumnHidden(c, true);

  auto rotulo = [this](const char* nome, const char* texto) {
    auto* l = new QLabel(texto, FConteudo);
    l->setObjectName(nome);
    l->setStyleSheet("font-size: 12pt; font-weight: bold; color: #1f3b5a;");
    return l;
  };
  lbConcluir = rotulo("lbConcluir", "F2 - Concluir");
  lbCancelar = rotulo("lbCancelar", "F4 - Cancelar");
  lbImprimir = rotulo("lbImprimir", "F5 - Imprimir DAV");
  lbMenuFiscal = rotulo("lbMenuFiscal", "F8 - Menu Fiscal");
  auto* teclas = new QHBoxLayout;
  teclas->setSpacing(36);
  for (QLabel* l : {lbConcluir, lbCancelar, lbImprimir, lbMenuFiscal}) teclas->addWidget(l);
  teclas->addStretch();

  auto* conteudo = new QVBoxLayout(FConteudo);
  conteudo->addWidget(titulo);
  conteudo->addWidget(grid, 1);
  conteudo->addLayout(teclas);

  // The content stays in the middle however the window is sized.
  auto* fora = new QGridLayout(this);
  fora->setMenuBar(menu);
  fora->addWidget(FConteudo, 1, 1);
  fora->setRowStretch(0, 1);
  fora->setRowStretch(2, 1);
  fora->setColumnStretch(0, 1);
  fora->setColumnStretch(2, 1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Five seconds. The timer is not started here: the first Atualiza, called by showEvent, starts
  // it when it ends.
  Timer1->setInterval(5000);
  connect(Timer1, &QTimer::timeout, this, [this] { Application::Protect([this] { Atualiza(); }); });
}

// Blocks until the window closes. The order comes back only when Concluir accepted it; recording
// the sale is left to the caller.
std::optional<TOrdemServicoEntregue> TfrmOS::Executar(QWidget* dono) {
  TfrmOS form(dono);
  ShowModal(form);
  return form.Entregue();
}

void TfrmOS::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  Application::Protect([this] { Atualiza(); });
}

void TfrmOS::resizeEvent(QResizeEvent* evento) {
  QDialog::resizeEvent(evento);
  const QString fundo = QString::fromStdString(Application::Folder() + "img/fundo_pdv.jpg");
  // Without the picture the window keeps its plain background.
  if (!QFile::exists(fundo)) return;
  QPalette p = palette();
  p.setBrush(QPalette::Window, QBrush(QPixmap(fundo).scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  setPalette(p);
  setAutoFillBackground(true);
}

int TfrmOS::LinhaAtual() const {
  const int linha = grid->currentRow();
  // Also checked against FOrdens, which the result indexes; -1 means no usable selection.
  return linha >= 0 && linha < static_cast<int>(FOrdens.size()) ? linha : -1;
}

void TfrmOS::Atualiza() {
  // A refresh that falls in the middle of another back office read is dropped, and the timer is
  // left as it was.
  if (LendoNaRetaguarda()) return;
  const int lembrada = grid->currentRow();
  // Stopped so that no tick falls inside this refresh. Both ways out below start it again, so the
  // five seconds count from the end of one refresh to the next.
  Timer1->stop();
  std::vector<TOrdemServico> ordens;
  try {
    // Reads into a local list: if the read or the numbering fails, FOrdens and the grid keep what
    // they showed before.
    ordens = LeNaRetaguarda([pdv = &frmmodulo->Conexao_pdv](TConnection& servidor, const TTrabalhoDoPasso& passo) {
      std::vector<TOrdemServico> lidas = OrdensAbertas(servidor);
      for (TOrdemServico& o : lidas)
        if (o.Dav.empty()) o.Dav = NumeraDAV(passo, *pdv, servidor, o);
      return lidas;
    });
  } catch (const std::exception& e) {
    // Told once; the refresh goes on, and shows the orders once it answers.
    AvisaAtualizacaoFalhou("Ordens de serviço", e);
    Timer1->start();
    return;
  }
  FOrdens = std::move(ordens);
  // Going through zero rows drops the old cells and the selection, which is put back by row
  // position once the list is filled.
  grid->setRowCount(0);
  grid->setRowCount(static_cast<int>(FOrdens.size()));
  for (int linha = 0; linha < grid->rowCount(); ++linha) {
    const TOrdemServico& o = FOrdens[linha];
    // Follows the column enum. Row n of the grid is FOrdens[n], which LinhaAtual depends on, so
    // sorting the grid alone would make the actions pick the wrong order. The discount and
    // surcharge columns stay blank.
    const std::string textos[colunas] = {o.Codigo,       o.Dav,           o.Data > 0 ? DateToStr(o.Data) : "",
                                         o.Cliente,      ValorDAV(o.Valor), o.Atendente,
                                         o.CodCliente,   o.CodVendedor,   "",
                                         "",             o.DavAnterior,   o.DavImpresso ? "1" : "0"};
    for (int c = 0; c < colunas; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(textos[c]));
      if (c == colValor) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(linha, c, item);
    }
  }
  if (lembrada >= 0 && lembrada < grid->rowCount()) grid->selectRow(lembrada);
  grid->setFocus();
  Timer1->start();
}

const TOrdemServico* TfrmOS::Selecionada(const std::string& semSelecao) {
  const int linha = LinhaAtual();
  // Points into FOrdens and is valid only until the next refresh replaces the list. Callers copy
  // the order at once, because the timer can fire while a message is open.
  if (linha >= 0) return &FOrdens[linha];
  MessageBox(semSelecao, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  return nullptr;
}

// Another till may have charged or cancelled the order since it was listed.
bool TfrmOS::AindaAberta(const TOrdemServico& ordem) {
  const std::optional<std::vector<TOrdemServico>> aberta =
      LeOuAvisa("Ordens de serviço", [codigo = ordem.Codigo](TConnection& servidor) { return OrdensAbertas(servidor, codigo); });
  // The read failed: this counts as not open, so the action stops, but the list is not refreshed.
  if (!aberta) return false;
  if (!aberta->empty()) return true;
  MessageBox("A O.S. " + ordem.Codigo + " não está mais em aberto!", "Atenção", TBotoesMensagem::bmOk,
             TIconeMensagem::imAviso);
  // Replaces FOrdens, so the order passed in must not be a reference into it; Concluir and
  // Cancelar pass their own copies.
  Atualiza();
  return false;
}

namespace {

TOrdemServicoEntregue Entrega(const TOrdemServico& ordem) {
  // A customer code that is not a number is handed over as 0.
  return {ordem.Codigo, StrToIntDef(ordem.CodCliente, 0), ordem.Dav};
}

}  // namespace

void TfrmOS::Concluir() {
  if (FOrdens.empty()) return;
  const TOrdemServico* selecionada = Selecionada("Favor selecionar uma ordem de serviço!");
  if (!selecionada) return;
  const TOrdemServico ordem = *selecionada;
  // The refresh numbers the orders it lists; the number stays empty when NumeraDAV finds the order
  // gone.
  if (ordem.Dav.empty()) {
    MessageBox("O DAV desta OS não foi impresso!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  if (!AindaAberta(ordem)) return;
  const std::optional<std::vector<TItemOrdemServico>> itens =
      LeOuAvisa("Ordens de serviço", [codigo = ordem.Codigo](TConnection& servidor) { return ItensOrdemServico(servidor, codigo); });
  if (!itens) return;
  if (itens->empty()) {
    // Cancelar starts again from the grid's selection and asks for the supervisor itself.
    if (MessageBox("Não itens ou serviços lançados para esta O.S.! Deseja fazer o cancelamento?", "Atenção!",
                   TBotoesMensagem::bmSimNao, TIconeMensagem::imAviso) != TRespostaMensagem::rmNao)
      Cancelar();
    return;
  }
  if (MessageBox("Confirma a impressão do cupom para esta O.s.?", "Atenção", TBotoesMensagem::bmSimNao,
                 TIconeMensagem::imPergunta) != TRespostaMensagem::rmSim)
    return;
  // Nothing is recorded here; the sale is made by whoever called Executar, with the order
  // returned.
  FEntregue = Entrega(ordem);
  accept();
}

void TfrmOS::Cancelar() {
  if (FOrdens.empty()) return;
  const TOrdemServico* selecionada = Selecionada("Favor selecionar uma o.s.!");
  if (!selecionada) return;
  const TOrdemServico ordem = *selecionada;
  // The answer is kept and tested only after the display hook, which has to run whether or not the
  // supervisor agreed.
  const bool autorizou = TfrmSenha_Supervisor::Autoriza(this).has_value();
  if (GanchosCaixa.Imprime_display_anterior)
    GanchosCaixa.Imprime_display_anterior();
  else
    HookAusente("Imprime_display_anterior");
  if (!autorizou) return;
  if (MessageBox("Confirma o cancelamento desta o.s.?", "Atenção", TBotoesMensagem::bmSimNao,
                 TIconeMensagem::imAviso) != TRespostaMensagem::rmSim)
    return;
  // Asked after the password and the confirmation, since another till may have taken the order
  // while they were open.
  if (!AindaAberta(ordem)) return;
  CancelaOrdem(ordem);
}

// The order goes through a sale opened and cancelled at once: the sale
// screen takes the order, records the cancelled sale and the order as
// cancelled.
void TfrmOS::CancelaOrdem(const TOrdemServico& ordem) {
  // Read before the sale opens: a back office that fails leaves no sale.
  const std::optional<std::vector<TItemOrdemServico>> lidos =
      LeOuAvisa("Ordens de serviço", [codigo = ordem.Codigo](TConnection& servidor) { return ItensOrdemServico(servidor, codigo); });
  if (!lidos) return;
  const std::vector<TItemOrdemServico>& itens = *lidos;
  // No refresh while the sale screen works; the list comes back after.
  const auto pausa = PausaLista(Timer1);
  TAvisoOperador aviso("Aguarde cancelando o.s. nº " + ordem.Codigo + "...");
  const TGanchosCaixa& venda = GanchosCaixa;
  // Both hooks are required before anything opens: a sale opened without the second one would have
  // nothing to cancel it.
  const bool ligada = venda.Abre_Venda && venda.CancelaOrdemServico;
  if (!ligada) HookAusente("Abre_Venda/CancelaOrdemServico");
  const bool aberta = ligada && venda.Abre_Venda(Entrega(ordem));
  if (!aberta) {
    MessageBox("Erro ao abrir o cupom fiscal", "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return;
  }
  const bool cancelada = venda.CancelaOrdemServico(ordem.Codigo, itens);
  // Empties the list whatever the result, so the old rows cannot be acted on. It fills again at
  // the next tick, five seconds after the pause ends.
  FOrdens.clear();
  grid->setRowCount(0);
  LogPDV("O.S. " + ordem.Codigo + (cancelada ? " cancelada" : " não cancelada"));
}

void TfrmOS::MenuFiscal() { MostraMenuFiscal(this); }

void TfrmOS::Imprimir() {
  const int linha = LinhaAtual();
  if (FOrdens.empty()) return;
  if (linha < 0) {
    MessageBox("Favor selecionar uma O.S.!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    return;
  }
  // Only the code is kept. The order is read again below, so the print goes by its present DAV
  // number and printed flag, not by those last listed.
  const std::string codigo = FOrdens[linha].Codigo;
  // No refresh while the printer is being asked.
  const auto pausa = PausaLista(Timer1);
  const std::optional<std::vector<TOrdemServico>> ordem =
      LeOuAvisa("Ordens de serviço", [codigo](TConnection& servidor) { return OrdensAbertas(servidor, codigo); });
  if (!ordem) return;
  if (ordem->empty())
    MessageBox("A O.S. " + codigo + " não está mais em aberto!", "Atenção", TBotoesMensagem::bmOk,
               TIconeMensagem::imAviso);
  else
    ImprimeDAV(ordem->front());
  Atualiza();
}

// The DAV as a management report: the window's answers, the report's
// records once it closed whole.
bool TfrmOS::ImprimeDAV(const TOrdemServico& o) {
  // True only when the report printed, closed and was recorded. The report opens before a number
  // is reserved, so a printer that does not answer uses up no number.
  TRelatorioGerencial relatorio(ModeloECF);
  if (!relatorio.Abre("DOCUMENTO AUXILIAR DE VENDA - ORDEM DE SERVIÇO")) return false;
  // Both counters are read while the report is open and kept in shared variables, from which
  // GravaImpressao takes them.
  sGNF = cECF_Numero_Contador_Operacao_NF(ModeloECF);
  sGRG = cECF_Numero_Contador_Relatorio_Gerencial(ModeloECF);
  const bool reimpressao = o.DavImpresso;
  TCorpoDAV corpo;
  try {
    corpo = LeNaRetaguarda([o, reimpressao, pdv = &frmmodulo->Conexao_pdv](TConnection& servidor,
                                                                           const TTrabalhoDoPasso& passo) {
      TCorpoDAV lido;
      // A reprint always takes a new number. A first print uses the order's own, and numbers it
      // here if the refresh has not done so, since OrdensAbertas only reads.
      lido.Numero = reimpressao     ? ReservaNumeroDAV(passo, *pdv, servidor)
                    : o.Dav.empty() ? NumeraDAV(passo, *pdv, servidor, o)
                                    : o.Dav;
      lido.Servicos = ServicosOrdem(servidor, o.Codigo);
      lido.Produtos = ProdutosOrdemServico(servidor, o.Codigo);
      return lido;
    });
    ImprimeCorpoDAV(relatorio, o, corpo, reimpressao);
  } catch (...) {
    // The report is not left open on the printer.
    cECF_Fecha_Gerencial(ModeloECF);
    throw;
  }
  const std::string& numero = corpo.Numero;
  if (!relatorio.Ok() || !relatorio.Fecha()) return false;
  GravaImpressao(o, relatorio.Numero(), numero, reimpressao);
  ShowMessage("Número do DAV: " + numero);
  return true;
}

// The report's records at the till (NAO_FISCAL, DAV) together, then the
// order's DAV in the back office.
void TfrmOS::GravaImpressao(const TOrdemServico& o, const std::string& coo, const std::string& numero,
                            bool reimpressao) {
  TConnection& pdv = frmmodulo->Conexao_pdv;
  const std::string codigo = codifica_cupom(frmmodulo->Ajustes.Serie, coo);
  pdv.StartTransaction();
  try {
    TQuery q(&pdv,
             "insert into NAO_FISCAL (CODIGO, ECF, DATA, HORA, INDICE, DESCRICAO, VALOR, COO, GNF, GRG, CDC,"
             " DENOMINACAO) values (:codigo, :ecf, :data, :hora, 'RG', 'RELATÓRIO GERENCIAL', 0, :coo, :gnf, :grg,"
             " null, 'RG')");
    q.ParamByName("codigo").SetString(codigo);
    q.ParamByName("ecf").SetString(CabeNaColuna("NAO_FISCAL", "ECF", frmmodulo->Ajustes.Serie));
    q.ParamByName("data").SetDateTime(frmmodulo->Ajustes.Data);
    q.ParamByName("hora").SetDateTime(HoraDoRelogio(ModeloECF));
    q.ParamByName("coo").SetString(CabeNaColuna("NAO_FISCAL", "COO", coo));
    q.ParamByName("gnf").SetString(CabeNaColuna("NAO_FISCAL", "GNF", sGNF));
    q.ParamByName("grg").SetString(CabeNaColuna("NAO_FISCAL", "GRG", sGRG));
    q.ExecSQL();
    q.SetSQL("update DAV set COO = :coo where NUMERO = :numero");
    q.ParamByName("coo").SetString(CabeNaColuna("DAV", "COO", coo));
    q.ParamByName("numero").SetString(numero);
    // A number given by NumeraDAV already has its row, which only receives the COO. When no row
    // has the number, one is inserted with the COO already in it.
    if (q.ExecSQL() == 0) GravaDAV(pdv, codigo, coo, numero, "OS", o.Valor);
    pdv.Commit();
  } catch (...) {
    // A failed commit may have ended the transaction already, and then there is nothing to roll
    // back.
    if (pdv.InTransaction()) pdv.Rollback();
    throw;
  }
  // Runs after the till's commit and outside its transaction: the till's rows stay whatever the
  // back office answers.
  LeNaRetaguarda([o, numero, reimpressao](TConnection& servidor) {
    TQuery q(&servidor, reimpressao ? "update c000051 set dav_impresso = 1, dav_atual = :numero, dav = :anteriores"
                                      " where codigo = :codigo"
                                    : "update c000051 set dav_impresso = 1, dav_atual = :numero where codigo = :codigo");
    q.ParamByName("numero").SetString(numero);
    q.ParamByName("codigo").SetString(o.Codigo);
    // Bound only for the reprint, whose statement alone has this parameter. The replaced number
    // goes in front: with Dav 120 and DavAnterior "110", dav becomes "120,110" and dav_atual takes
    // the new number.
    if (reimpressao) q.ParamByName("anteriores").SetString(o.DavAnterior.empty() ? o.Dav : o.Dav + "," + o.DavAnterior);
    q.ExecSQL();
  });
}
