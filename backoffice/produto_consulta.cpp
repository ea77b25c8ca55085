#include "backoffice/produto_consulta.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/UCaixa.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// A product as the search lists it.
struct TProdutoLista {
  std::string Codigo, Barra, Referencia, Cor, Tamanho, Nome, Unidade, St, Aliquota, IAT, IPPT;
  double Preco = 0, PrecoPromocao = 0, Estoque = 0;
  TDateTime InicioPromocao = 0, FinalPromocao = 0;
};

const char* const COLUNAS_PRODUTO =
    "e.CODIGO, e.COD_BARRA, e.REFERENCIA, e.COR, e.TAMANHO, e.NOME, e.UNIDADE, e.PRECO_VENDA, e.PRECO_PROMOCAO,"
    " e.INICIO_PROMOCAO, e.FINAL_PROMOCAO, e.ESTOQUE, e.ST, e.ALIQUOTA, e.IAT, e.IPPT";

std::vector<TProdutoLista> Produtos(TQuery& q) {
  std::vector<TProdutoLista> lista;
  for (q.Open(); !q.Eof(); q.Next()) {
    TProdutoLista p;
    p.Codigo = q.FieldByName("CODIGO").AsString();
    p.Barra = q.FieldByName("COD_BARRA").AsString();
    p.Referencia = q.FieldByName("REFERENCIA").AsString();
    p.Cor = q.FieldByName("COR").AsString();
    p.Tamanho = q.FieldByName("TAMANHO").AsString();
    p.Nome = q.FieldByName("NOME").AsString();
    p.Unidade = q.FieldByName("UNIDADE").AsString();
    p.Preco = q.FieldByName("PRECO_VENDA").AsFloat();
    p.PrecoPromocao = q.FieldByName("PRECO_PROMOCAO").AsFloat();
    p.InicioPromocao = q.FieldByName("INICIO_PROMOCAO").IsNull() ? 0 : q.FieldByName("INICIO_PROMOCAO").AsDateTime();
    p.FinalPromocao = q.FieldByName("FINAL_PROMOCAO").IsNull() ? 0 : q.FieldByName("FINAL_PROMOCAO").AsDateTime();
    p.Estoque = q.FieldByName("ESTOQUE").AsFloat();
    p.St = q.FieldByName("ST").AsString();
    p.Aliquota = q.FieldByName("ALIQUOTA").AsString();
    p.IAT = q.FieldByName("IAT").AsString();
    p.IPPT = q.FieldByName("IPPT").AsString();
    lista.push_back(p);
  }
  return lista;
}

// The price in force on the business date: the promotion's, when above 0
// and its period (both days included) holds the date.
double PrecoVigente(const TProdutoLista& p) {
  if (p.PrecoPromocao > 0 && DateOf(p.InicioPromocao) <= dData_Sistema && dData_Sistema <= p.FinalPromocao)
    return p.PrecoPromocao;
  return p.Preco;
}

// The grid is filled a page at a time: the first with the search, the next
// ones as the cashier scrolls to the end.
constexpr int PAGINA = 100;

// The products of a search, a page at a time: the rows from `inicio`, at
// most `quantos`.
using TPaginaProdutos = std::function<std::vector<TProdutoLista>(int inicio, int quantos)>;

// The active products whose column, as the search compares it (ChaveBusca),
// begins with the text, in the order of that key (capitals and accents
// aside, as a database's case-insensitive order has them), then of the
// columns given (the product's code last). On SQLite the till's index of
// that key, which holds the columns of the order, finds them in that order,
// and only the page's rows are read from the table. Elsewhere the active
// products are read once and compared here.
TPaginaProdutos BuscaPorInicio(TConnection& conexao, const std::string& texto, const std::string& coluna,
                               const std::vector<std::string>& ordem, std::string TProdutoLista::*campo,
                               std::function<bool(const TProdutoLista&, const TProdutoLista&)> antes) {
  const std::string chave = ChaveBusca(texto);
  if (conexao.Dialect() != TSqlDialect::sdSQLite) {
    auto achados = std::make_shared<std::vector<TProdutoLista>>();
    auto lidos = std::make_shared<bool>(false);
    return [&conexao, chave, campo, antes, achados, lidos](int inicio, int quantos) {
      if (!*lidos) {
        TQuery q(&conexao, std::string("select ") + COLUNAS_PRODUTO + " from ESTOQUE e where SITUACAO = 0");
        for (TProdutoLista& p : Produtos(q))
          if (StartsStr(chave, ChaveBusca(p.*campo))) achados->push_back(std::move(p));
        std::stable_sort(achados->begin(), achados->end(), [&](const TProdutoLista& a, const TProdutoLista& b) {
          const std::string ca = ChaveBusca(a.*campo), cb = ChaveBusca(b.*campo);
          return ca != cb ? ca < cb : antes(a, b);
        });
        *lidos = true;
      }
      const size_t de = std::min<size_t>(inicio, achados->size());
      const size_t ate = std::min<size_t>(de + quantos, achados->size());
      return std::vector<TProdutoLista>(achados->begin() + de, achados->begin() + ate);
    };
  }
  std::string interna = "CHAVE_BUSCA(" + coluna + ")", externa = "CHAVE_BUSCA(e." + coluna + ")";
  for (const std::string& c : ordem) {
    interna += ", " + c;
    externa += ", e." + c;
  }
  const std::string sql = std::string("select ") + COLUNAS_PRODUTO + " from (select CODIGO from ESTOQUE where CHAVE_BUSCA(" +
                          coluna + ") >= :de and CHAVE_BUSCA(" + coluna + ") < :ate and SITUACAO = 0 order by " +
                          interna + " limit :quantos offset :inicio) p join ESTOQUE e on e.CODIGO = p.CODIGO order by " +
                          externa;
  return [&conexao, chave, sql](int inicio, int quantos) {
    TQuery q(&conexao, sql);
    q.ParamByName("de").SetString(chave);
    // Every key that begins with the text sorts below the text followed by
    // a byte that UTF-8 never uses.
    q.ParamByName("ate").SetString(chave + "\xFF");
    q.ParamByName("quantos").SetInteger(quantos);
    q.ParamByName("inicio").SetInteger(inicio);
    return Produtos(q);
  };
}

// A short number: the product of that barcode, else of that code.
std::vector<TProdutoLista> BuscaPorNumero(TConnection& conexao, const std::string& texto, int numero) {
  TQuery q(&conexao, std::string("select ") + COLUNAS_PRODUTO + " from ESTOQUE e where COD_BARRA = :barra and SITUACAO = 0");
  q.ParamByName("barra").SetString(texto);
  std::vector<TProdutoLista> lista = Produtos(q);
  if (!lista.empty()) return lista;
  q.SetSQL(std::string("select ") + COLUNAS_PRODUTO +
           " from ESTOQUE e where CAST(CODIGO AS INTEGER) = :codigo and SITUACAO = 0");
  q.ParamByName("codigo").SetInteger(numero);
  return Produtos(q);
}

// The products as grid rows, after the rows already there.
void AcrescentaLinhas(QTableWidget* grid, const std::vector<TProdutoLista>& lista) {
  const int layout = std::clamp(iColunaCOnsultaProdutos, 0, 2);
  int r = grid->rowCount();
  grid->setRowCount(r + static_cast<int>(lista.size()));
  for (const TProdutoLista& p : lista) {
    auto* codigo = new QTableWidgetItem(QString::fromStdString(Zerar(p.Codigo, 14)));
    codigo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    codigo->setData(Qt::UserRole, QString::fromStdString(p.Codigo));
    codigo->setData(Qt::UserRole + 1, StrToIntDef(Trim(p.Codigo), 0));
    grid->setItem(r, 0, codigo);
    const std::string segunda = layout == 0 ? p.Barra : layout == 1 ? p.Referencia : p.Referencia + "/" + p.Tamanho + "/" + p.Cor;
    const std::string colunas[] = {segunda,      p.Nome, p.Unidade, FormatFloat("###,###,##0.00", PrecoVigente(p)),
                                   FloatToStr(p.Estoque), p.St, p.Aliquota, p.IAT, p.IPPT};
    for (int c = 0; c < 9; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(colunas[c]));
      if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c + 1, item);
    }
    ++r;
  }
}

const QStringList CABECALHOS = {"Código", "Cód.Barras", "Produto", "Un.", "Preço", "Estoque", "ST", "Alíq.", "IAT",
                                "IPPT"};

}  // namespace

TfrmProduto_consulta::TfrmProduto_consulta(QWidget* dono) : QDialog(dono) {
  setObjectName("frmProduto_consulta");
  setWindowTitle("Pesquisa de Produtos");
  btSair = new QToolButton(this);
  btSair->setObjectName("btSair");
  btSair->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  btSair->setIconSize(QSize(32, 32));
  connect(btSair, &QToolButton::clicked, this, &QDialog::reject);
  lbTitulo = new QLabel("Pesquisa de produtos", this);
  lbTitulo->setObjectName("lbTitulo");
  lbTitulo->setStyleSheet("color: white;");
  auto* faixa = new QWidget(this);
  faixa->setStyleSheet("background: #1f3b5a;");
  QFont fonte = lbTitulo->font();
  fonte.setPointSize(16);
  fonte.setBold(true);
  lbTitulo->setFont(fonte);
  auto* topo = new QHBoxLayout(faixa);
  topo->addWidget(btSair);
  topo->addWidget(lbTitulo, 1);

  ed_pesquisa = new QLineEdit(this);
  ed_pesquisa->setObjectName("ed_pesquisa");
  fonte.setPointSize(14);
  fonte.setBold(false);
  ed_pesquisa->setFont(fonte);
  ed_pesquisa->installEventFilter(this);

  grid = new QTableWidget(0, CABECALHOS.size(), this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels(CABECALHOS);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->setColumnHidden(5, true);
  grid->setColumnWidth(0, 130);
  grid->setColumnWidth(1, 130);
  grid->setColumnWidth(2, 360);
  grid->installEventFilter(this);
  connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
    if (valor == grid->verticalScrollBar()->maximum()) Application::Protect([this] { ProximaPagina(); });
  });
  connect(grid, &QTableWidget::currentCellChanged, this, [this](int linha) {
    if (linha >= 0 && linha == grid->rowCount() - 1) Application::Protect([this] { ProximaPagina(); });
  });

  lbEstoque = new QLabel(this);
  lbEstoque->setObjectName("lbEstoque");
  FMostraEstoque = frmmodulo->RetornaIntegerTabela("EXIBE_ESTQ_VENDA", "PARAMETROS", iNumCaixa, "COD_CAIXA") == 0;
  lbEstoque->setVisible(FMostraEstoque);

  lvGrupos = new QListWidget(this);
  lvGrupos->setObjectName("lvGrupos");
  lvGrupos->setViewMode(QListView::IconMode);
  lvGrupos->setIconSize(QSize(48, 48));
  lvProdutos = new QListWidget(this);
  lvProdutos->setObjectName("lvProdutos");
  connect(lvGrupos, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    Application::Protect([this, item] { lvGruposClick(item->data(Qt::UserRole).toInt()); });
  });
  connect(lvProdutos, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    iProd_codigo = item->data(Qt::UserRole).toInt();
    accept();
  });
  if (hab_touch) {
    TQuery q(&frmmodulo->Conexao_pdv, "select * from GRUPO order by GRUPO");
    for (q.Open(); !q.Eof(); q.Next()) {
      auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon),
                                       QString::fromStdString(q.FieldByName("GRUPO").AsString()), lvGrupos);
      item->setData(Qt::UserRole, StrToIntDef(q.FieldByName("CODIGO").AsString(), 0));
    }
  } else {
    lvGrupos->hide();
    lvProdutos->hide();
  }

  auto* toque = new QHBoxLayout;
  toque->addWidget(lvGrupos);
  toque->addWidget(lvProdutos);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(faixa);
  layout->addWidget(ed_pesquisa);
  layout->addLayout(toque);
  layout->addWidget(grid, 1);
  layout->addWidget(lbEstoque);
  setWindowState(Qt::WindowFullScreen);
  resize(1024, 700);
  iProd_codigo = 0;
}

int TfrmProduto_consulta::Executar(const std::string& texto, QWidget* dono) {
  TfrmProduto_consulta form(dono);
  form.ed_pesquisa->setText(QString::fromStdString(texto));
  ShowModal(form);
  return iProd_codigo;
}

void TfrmProduto_consulta::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  move(0, 0);
  if (!ed_pesquisa->text().isEmpty())
    Application::Protect([this] { LocalizarProduto(ed_pesquisa->text().toStdString()); });
  else
    ed_pesquisa->setFocus();
}

void TfrmProduto_consulta::done(int resultado) {
  iPesquisa_produto = 0;
  // The sale screen finds its query on the chosen product.
  if (iProd_codigo > 0 && GanchosCaixa.QueryVenda)
    if (TQuery* q = GanchosCaixa.QueryVenda()) {
      q->SetSQL("select * from ESTOQUE where CAST(CODIGO AS INTEGER) = :codigo");
      q->ParamByName("codigo").SetInteger(iProd_codigo);
      Application::Protect([q] { q->Open(); });
    }
  QDialog::done(resultado);
}

bool TfrmProduto_consulta::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::KeyRelease && objeto == grid) {
    Application::Protect([this] { AtualizaEstoque(true); });
    return false;
  }
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  auto* tecla = static_cast<QKeyEvent*>(evento);
  const int k = tecla->key();
  if (k == Qt::Key_F2) return true;
  if (k == Qt::Key_F8) {
    if (VendaAberta())
      MessageBox("Existe uma venda aberta! Favor finalizar para acessar o menu fiscal!", "Atenção",
                 TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
    else
      MostraMenuFiscal(this);
    return true;
  }
  const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
  if (objeto == ed_pesquisa) {
    if (enter && !ed_pesquisa->text().isEmpty()) {
      iPesquisa_produto = VendaAberta() ? 1 : 0;
      Application::Protect([this] { LocalizarProduto(AnsiUpperCase(ed_pesquisa->text().toStdString())); });
      return true;
    }
    if (k == Qt::Key_Escape) {
      reject();
      return true;
    }
    return false;
  }
  if (objeto == grid) {
    if (enter) {
      const int linha = grid->currentRow();
      const int codigo = linha >= 0 ? grid->item(linha, 0)->data(Qt::UserRole + 1).toInt() : 0;
      if (grid->rowCount() > 0 && codigo > 0) {
        iProd_codigo = codigo;
        accept();
      }
      return true;
    }
    if (k == Qt::Key_Escape) {
      ed_pesquisa->setFocus();
      return true;
    }
    Application::Protect([this] { AtualizaEstoque(false); });
  }
  return false;
}

void TfrmProduto_consulta::LocalizarProduto(const std::string& texto) {
  TConnection& conexao = frmmodulo->Conexao_pdv;
  TPaginaProdutos pagina;
  std::vector<TProdutoLista> primeira;
  int numero = 0;
  if (LengthNativeString(texto) < 8 && TryStrToInt(texto, numero)) {
    // A short number: a barcode, else a code.
    primeira = BuscaPorNumero(conexao, texto, numero);
  } else {
    // A reference, else a name, from its beginning.
    pagina = BuscaPorInicio(conexao, texto, "REFERENCIA", {"REFERENCIA", "COR", "TAMANHO", "CODIGO"},
                            &TProdutoLista::Referencia, [](const TProdutoLista& a, const TProdutoLista& b) {
                              return std::tie(a.Referencia, a.Cor, a.Tamanho) < std::tie(b.Referencia, b.Cor, b.Tamanho);
                            });
    primeira = pagina(0, PAGINA);
    if (primeira.empty()) {
      pagina = BuscaPorInicio(conexao, texto, "NOME", {"NOME", "CODIGO"}, &TProdutoLista::Nome,
                              [](const TProdutoLista& a, const TProdutoLista& b) { return a.Nome < b.Nome; });
      primeira = pagina(0, PAGINA);
    }
  }

  grid->setRowCount(0);
  static const char* const segundas[] = {"Cód.Barras", "Refêrência", "Ref/Tam/Cor"};
  grid->setHorizontalHeaderItem(1, new QTableWidgetItem(segundas[std::clamp(iColunaCOnsultaProdutos, 0, 2)]));
  FProximaPagina = nullptr;
  if (primeira.empty()) {
    NaoEncontrado();
    return;
  }
  AcrescentaLinhas(grid, primeira);
  // A full page may have more behind it: they come as the cashier reaches
  // the end of the grid.
  if (pagina && static_cast<int>(primeira.size()) == PAGINA)
    FProximaPagina = [this, pagina] {
      const std::vector<TProdutoLista> mais = pagina(grid->rowCount(), PAGINA);
      AcrescentaLinhas(grid, mais);
      return static_cast<int>(mais.size()) == PAGINA;
    };
  grid->selectRow(0);
  grid->setCurrentCell(0, 2);
  grid->setFocus();
}

void TfrmProduto_consulta::ProximaPagina() {
  if (FProximaPagina && !FProximaPagina()) FProximaPagina = nullptr;
}

void TfrmProduto_consulta::NaoEncontrado() {
  AvisoTemporario(lbTitulo, "Nenhum produto encontrado!", Qt::red, 1500, [this] {
    ed_pesquisa->setFocus();
    lbTitulo->setText("Pesquisa de produtos");
    lbTitulo->setStyleSheet("color: white;");
    ed_pesquisa->clear();
    ed_pesquisa->selectAll();
  });
}

void TfrmProduto_consulta::AtualizaEstoque(bool tecla_solta) {
  if (!FMostraEstoque || grid->currentRow() < 0) return;
  TQuery q(&frmmodulo->Conexao_pdv, "Select estoque, data_estoque from estoque where codigo = :codigo");
  q.ParamByName("codigo").SetString(grid->item(grid->currentRow(), 0)->data(Qt::UserRole).toString().toStdString());
  q.Open();
  if (q.IsEmpty()) return;
  const std::string data = q.FieldByName("data_estoque").IsNull() ? "" : DateTimeToStr(q.FieldByName("data_estoque").AsDateTime());
  lbEstoque->setText(QString::fromStdString("Estoque Atual: " + FloatToStr(q.FieldByName("estoque").AsFloat()) +
                                            (tecla_solta ? " - " : "  - ") + "Última Atualização: " + data));
}

void TfrmProduto_consulta::lvGruposClick(int grupo) {
  lvProdutos->clear();
  TQuery q(&frmmodulo->Conexao_pdv, "select nome,codigo from estoque where grupo = :grupo order by nome");
  q.ParamByName("grupo").SetString(Zerar(IntToStr(grupo), 6));
  for (q.Open(); !q.Eof(); q.Next()) {
    auto* item = new QListWidgetItem(QString::fromStdString(q.FieldByName("nome").AsString()), lvProdutos);
    item->setData(Qt::UserRole, StrToIntDef(Trim(q.FieldByName("codigo").AsString()), 0));
  }
}
