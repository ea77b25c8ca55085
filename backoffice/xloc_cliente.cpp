#include "backoffice/xloc_cliente.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/UDialog.h"
#include "app/identifica.h"
#include "app/modulo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/UCaixa.h"
#include "backoffice/cliente.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// The list's columns and their widths in characters.
const std::pair<const char*, int> COLUNAS[] = {
    {"CODIGO", 10},     {"CPF", 15},       {"NOME", 40},       {"ENDERECO", 80},  {"COMPLEMENTO", 60},
    {"BAIRRO", 40},     {"CIDADE", 50},    {"UF", 2},          {"CEP", 9},        {"SITUACAO", 10},
    {"OBS", 10},        {"LIMITE", 10},    {"UTILIZADO", 10},  {"DISPONIVEL", 10}, {"ATUALIZADO", 30},
    {"PRECOAPRAZO", 10}, {"PRECOAVISTA", 10}, {"END_NUM", 10}, {"CODIGO_MUNICIPIO", 10}};
constexpr int NCOLUNAS = sizeof COLUNAS / sizeof COLUNAS[0];
// The list is filled a page of customers at a time.
constexpr int PAGINA_CLIENTES = 100;

int Coluna(const char* nome) {
  for (int i = 0; i < NCOLUNAS; ++i)
    if (std::string(COLUNAS[i].first) == nome) return i;
  return -1;
}

}  // namespace

Tfrmxloc_cliente::Tfrmxloc_cliente(QWidget* dono) : QDialog(dono) {
  setObjectName("frmxloc_cliente");
  setWindowTitle(" CLIENTE | Localizar");
  auto* titulo = new QLabel("Identificação de Clientes", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");
  auto* grupo = new QGroupBox("Consulta por", this);
  grupo->setToolTip("CNPJ | NOME");
  ed_localizar = new QLineEdit(grupo);
  ed_localizar->setObjectName("ed_localizar");
  ed_localizar->setStyleSheet("QLineEdit { font-size: 14pt; } QLineEdit:focus { background: #ffffe0; }");
  auto* g = new QVBoxLayout(grupo);
  g->addWidget(new QLabel("F5 | INFORME OS PARÂMETROS DA PESQUISA", grupo));
  g->addWidget(ed_localizar);

  lista = new QTableWidget(0, NCOLUNAS, this);
  lista->setObjectName("lista");
  QStringList titulos;
  for (const auto& [nome, largura] : COLUNAS) titulos << nome;
  lista->setHorizontalHeaderLabels(titulos);
  const int letra = lista->fontMetrics().averageCharWidth();
  for (int i = 0; i < NCOLUNAS; ++i) lista->setColumnWidth(i, std::max(COLUNAS[i].second, 4) * letra + 12);
  lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lista->setSelectionBehavior(QAbstractItemView::SelectRows);
  lista->setSelectionMode(QAbstractItemView::SingleSelection);
  lista->setAlternatingRowColors(true);
  lista->verticalHeader()->hide();
  connect(lista->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
    if (valor == lista->verticalScrollBar()->maximum()) Application::Protect([this] { ProximaPagina(); });
  });
  connect(lista, &QTableWidget::currentCellChanged, this, [this](int linha) {
    if (linha >= 0 && linha == lista->rowCount() - 1) Application::Protect([this] { ProximaPagina(); });
  });
  connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Application::Protect([this] { Escolhe(); }); });
  connect(lista, &QTableWidget::currentCellChanged, this, [this](int linha) {
    const QTableWidgetItem* limite = linha >= 0 ? lista->item(linha, Coluna("LIMITE")) : nullptr;
    lbLimite->setText(limite ? QString::fromStdString(FormatFloat("###,###,##0.00", StrToFloatDef(
                                                                                        limite->text().toStdString(), 0)))
                             : QString());
  });

  lbLimite = new QLabel(this);
  lbLimite->setObjectName("lbLimite");
  bt_cadastrar = new QPushButton("F2 | Cadastrar Cliente", this);
  bt_cadastrar->setObjectName("bt_cadastrar");
  bt_cpf = new QPushButton("F3 | Usar somente CPF", this);
  bt_cpf->setObjectName("bt_cpf");
  for (QPushButton* b : {bt_cadastrar, bt_cpf}) {
    b->setMinimumHeight(40);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(bt_cadastrar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_cadastrarClick(); }); });
  connect(bt_cpf, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_cpfClick(); }); });
  lbEsc = new QLabel("ESC | FECHAR", this);
  lbEsc->setObjectName("lbEsc");

  auto* rodape = new QHBoxLayout;
  rodape->addWidget(new QLabel("Limite de Crédito:", this));
  rodape->addWidget(lbLimite);
  rodape->addStretch();
  rodape->addWidget(bt_cadastrar);
  rodape->addWidget(bt_cpf);
  rodape->addWidget(lbEsc);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addWidget(grupo);
  layout->addWidget(lista, 1);
  layout->addLayout(rodape);
  resize(1000, 600);

  ed_localizar->installEventFilter(this);
  lista->installEventFilter(this);
  connect(ed_localizar, &QLineEdit::textEdited, this, [this](const QString& texto) {
    // The field takes capitals.
    const QString maiusculas = texto.toUpper();
    if (maiusculas != texto) {
      const int cursor = ed_localizar->cursorPosition();
      ed_localizar->setText(maiusculas);
      ed_localizar->setCursorPosition(cursor);
    }
    Application::Protect([this, maiusculas] { Pesquisa(maiusculas.toStdString()); });
  });
}

void Tfrmxloc_cliente::Executar(QWidget* dono) {
  Tfrmxloc_cliente form(dono);
  ShowModal(form);
}

void Tfrmxloc_cliente::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!parametro_pesquisa.empty()) {
    ed_localizar->setText(QString::fromStdString(AnsiUpperCase(parametro_pesquisa)));
    Application::Protect([this] { Pesquisa(ed_localizar->text().toStdString()); });
    if (lista->rowCount() > 0) lista->selectRow(0);
    lista->setFocus();
  } else {
    ed_localizar->setFocus();
  }
}

// Every customer in which the text occurs in the name, the document or a
// telephone (without regard to accents), by name; customers of a city the
// city table does not know are listed too. The list is filled a page at a
// time, the next ones as it reaches its end.
void Tfrmxloc_cliente::Pesquisa(const std::string& texto) {
  lista->setRowCount(0);
  FProximaPagina = nullptr;
  FTexto = texto;
  if (AcrescentaPagina() == PAGINA_CLIENTES)
    FProximaPagina = [this] { return AcrescentaPagina() == PAGINA_CLIENTES; };
}

void Tfrmxloc_cliente::ProximaPagina() {
  if (FProximaPagina && !FProximaPagina()) FProximaPagina = nullptr;
}

int Tfrmxloc_cliente::AcrescentaPagina() {
  TConnection& conexao = frmmodulo->Conexao_pdv;
  const std::string chave = ChaveBusca(FTexto);
  const int inicio = lista->rowCount();
  const bool sqlite = conexao.Dialect() == TSqlDialect::sdSQLite;
  TQuery q(&conexao);
  if (sqlite) {
    // The customers' key texts (name, document and telephones, as keys), in
    // the order of the names: read until the page is full.
    q.SetSQL("select C.*, M.CODIGO_MUNICIPIO from (select CODIGO from CLIENTE_BUSCA where instr(TEXTO, :chave) > 0"
             " order by NOME, CODIGO limit :quantos offset :inicio) p join CLIENTE C on C.CODIGO = p.CODIGO"
             " left join MUNICIPIOS M on (C.CIDADE = M.DESCRICAO) order by C.NOME, C.CODIGO");
    q.ParamByName("chave").SetString(chave);
    q.ParamByName("quantos").SetInteger(PAGINA_CLIENTES);
    q.ParamByName("inicio").SetInteger(inicio);
  } else {
    // Elsewhere the key is compared here, on every customer.
    q.SetSQL("SELECT C.*, M.CODIGO_MUNICIPIO FROM CLIENTE C LEFT JOIN MUNICIPIOS M ON (C.CIDADE = M.DESCRICAO)"
             " ORDER BY C.NOME, C.CODIGO");
  }
  int achados = 0, lidos = 0;
  for (q.Open(); !q.Eof(); q.Next()) {
    if (!sqlite) {
      bool achou = false;
      for (const char* coluna : {"NOME", "CPF", "TELEFONE1", "TELEFONE2", "TELEFONE3"})
        achou = achou || ContainsStr(ChaveBusca(q.FieldByName(coluna).AsString()), chave);
      if (!achou || lidos++ < inicio) continue;
      if (achados == PAGINA_CLIENTES) break;
    }
    ++achados;
    const int r = lista->rowCount();
    lista->insertRow(r);
    for (int c = 0; c < NCOLUNAS; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(q.FieldByName(COLUNAS[c].first).AsString()));
      item->setData(Qt::UserRole, QString::fromStdString(q.FieldByName(COLUNAS[c].first).AsString()));
      lista->setItem(r, c, item);
    }
    // The fields the list does not show, for the sale's customer.
    lista->item(r, 0)->setData(Qt::UserRole + 1, QString::fromStdString(q.FieldByName("EMAIL").AsString()));
  }
  return achados;
}

void Tfrmxloc_cliente::Escolhe() {
  const int r = lista->currentRow();
  if (r < 0) return;
  auto campo = [&](const char* nome) { return lista->item(r, Coluna(nome))->data(Qt::UserRole).toString().toStdString(); };
  resultado_pesquisa1 = campo("CODIGO");
  resultado_pesquisa2 = campo("NOME");
  resultado_pesquisa3 = campo("ENDERECO") + "  " + campo("BAIRRO");
  resultado_pesquisa4 = campo("CIDADE");
  resultado_pesquisa5 = campo("UF");
  resultado_pesquisa6 = campo("CPF");
  sCli_codigo = campo("CODIGO");
  sCli_Nome = campo("NOME");
  sCli_Endereco = campo("ENDERECO");
  sCli_End_num = campo("END_NUM");
  sCli_Complemento = campo("COMPLEMENTO");
  sCli_Bairro = campo("BAIRRO");
  sCli_Cidade = campo("CIDADE");
  sCli_uf = campo("UF");
  sCli_CPF = campo("CPF");
  sCli_Cmun = campo("CODIGO_MUNICIPIO");
  scliemail = lista->item(r, 0)->data(Qt::UserRole + 1).toString().toStdString();
  accept();
}

void Tfrmxloc_cliente::bt_cadastrarClick() { Tfrm_cliente::Executar(this); }

void Tfrmxloc_cliente::bt_cpfClick() {
  const std::string documento = ed_localizar->text().toStdString();
  if (documento.empty()) {
    sCli_Nome.clear();
    sCli_CPF.clear();
    accept();
    return;
  }
  sCli_CPF = FormataDocumento(documento, LengthNativeString(documento) <= 11 ? "999.999.999-99" : "99.999.999/9999-99");
  TVexoValidador& validador = frmmodulo->docValidador;
  validador.SetDocumento(sCli_CPF);
  validador.TipoDocto = docCPF;
  bool valido = validador.Validar();
  if (!valido) {
    validador.TipoDocto = docCNPJ;
    valido = validador.Validar();
  }
  if (!valido) {
    // A document that is not one never reaches the sale.
    sCli_CPF.clear();
    KDialog("Documento inválido", "DoriReduru", tdtErro, false, 0);
    ed_localizar->clear();
    ed_localizar->setFocus();
    return;
  }
  sCli_Nome = "Consumidor Final";
  sCli_CPF = documento;
  accept();
}

void Tfrmxloc_cliente::keyPressEvent(QKeyEvent* evento) {
  switch (evento->key()) {
    case Qt::Key_F2: Application::Protect([this] { bt_cadastrarClick(); }); return;
    case Qt::Key_F3: Application::Protect([this] { bt_cpfClick(); }); return;
    case Qt::Key_F5: ed_localizar->setFocus(); return;
    case Qt::Key_Escape:
      if (focusWidget() == lista) {
        ed_localizar->setFocus();
      } else {
        resultado_pesquisa1.clear();
        resultado_pesquisa2.clear();
        reject();
      }
      return;
  }
  QDialog::keyPressEvent(evento);
}

bool Tfrmxloc_cliente::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut)
    lbEsc->setText(evento->type() == QEvent::FocusIn && objeto == lista ? "ESC | VOLTAR" : "ESC | FECHAR");
  if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
  auto* tecla = static_cast<QKeyEvent*>(evento);
  const int k = tecla->key();
  const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
  if (objeto == ed_localizar && (enter || k == Qt::Key_Down) && lista->rowCount() > 0) {
    lista->selectRow(0);
    lista->setFocus();
    return true;
  }
  if (objeto == lista && enter) {
    Application::Protect([this] { Escolhe(); });
    return true;
  }
  if (k == Qt::Key_F2 || k == Qt::Key_F3 || k == Qt::Key_F5 || k == Qt::Key_Escape) {
    keyPressEvent(tecla);
    return true;
  }
  return QDialog::eventFilter(objeto, evento);
}

void Tfrmxloc_cliente::done(int resultado) {
  parametro_pesquisa.clear();
  if (GanchosCaixa.MostraConsumidor) GanchosCaixa.MostraConsumidor("Consumidor: " + sCli_Nome);
  QDialog::done(resultado);
}
