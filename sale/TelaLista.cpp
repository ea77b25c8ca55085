/*
 * Builds the shared frame in steps: title row, filter row, list beside its command column, and
 * message line last. The close button does nothing until RodapeTelaLista connects it.
 * TTelaListaPeriodo's constructor stops before the end, so that a derived screen can add its
 * commands before calling FechaMoldura. Rows are chosen again by position, with no record of which
 * document they held.
 */
#include "sale/TelaLista.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Aplicacao.h"

QPushButton* TituloTelaLista(QDialog* tela, QVBoxLayout* layout, const QString& titulo) {
  tela->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  auto* linha = new QHBoxLayout;
  auto* rotulo = new QLabel(titulo, tela);
  QFont f = rotulo->font();
  f.setPointSize(16);
  f.setBold(true);
  rotulo->setFont(f);
  auto* fechar = new QPushButton("X", tela);
  fechar->setObjectName("imgClose");
  fechar->setFixedWidth(40);
  linha->addWidget(rotulo, 1);
  linha->addWidget(fechar);
  layout->addLayout(linha);
  return fechar;
}

QTableWidget* GradeTelaLista(QDialog* tela, const QStringList& colunas, int larga) {
  auto* grade = new QTableWidget(0, static_cast<int>(colunas.size()), tela);
  grade->setObjectName("DBGrid1");
  grade->setHorizontalHeaderLabels(colunas);
  grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->setSelectionMode(QAbstractItemView::SingleSelection);
  grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // `larga` counts from 0 and must be one of the columns created above.
  grade->horizontalHeader()->setSectionResizeMode(larga, QHeaderView::Stretch);
  grade->verticalHeader()->hide();
  return grade;
}

QLabel* RodapeTelaLista(QDialog* tela, QVBoxLayout* layout, QPushButton* fechar) {
  auto* mensagem = new QLabel(tela);
  mensagem->setObjectName("pnMen");
  mensagem->setMinimumHeight(30);
  layout->addWidget(mensagem);
  QObject::connect(fechar, &QPushButton::clicked, tela, &QDialog::reject);
  // Buttons in a QDialog are auto-default, so Enter would press one. The search reaches only the
  // buttons that exist by now; one made later would answer Enter again.
  for (QPushButton* b : tela->findChildren<QPushButton*>()) b->setAutoDefault(false);
  auto* sair = new QShortcut(QKeySequence(Qt::Key_Escape), tela);
  QObject::connect(sair, &QShortcut::activated, tela, &QDialog::reject);
  tela->setWindowState(tela->windowState() | Qt::WindowMaximized);
  return mensagem;
}

QDateEdit* DataTelaLista(QWidget* pai, const char* nome) {
  auto* data = new QDateEdit(pai);
  data->setObjectName(nome);
  data->setCalendarPopup(true);
  data->setDisplayFormat("dd/MM/yyyy");
  return data;
}

QPushButton* BotaoTelaLista(QWidget* pai, QBoxLayout* coluna, const char* nome, const char* texto) {
  auto* botao = new QPushButton(QString::fromUtf8(texto), pai);
  botao->setObjectName(nome);
  botao->setMinimumHeight(40);
  coluna->addWidget(botao);
  return botao;
}

void LegendaTelaLista(QWidget* pai, QBoxLayout* layout, const std::vector<std::pair<const char*, QColor>>& cores) {
  for (const auto& [texto, cor] : cores) {
    auto* linha = new QHBoxLayout;
    auto* quadrado = new QLabel(pai);
    quadrado->setFixedSize(14, 14);
    // name() gives the colour as hex text: 255, 145, 145 becomes #ff9191.
    quadrado->setStyleSheet(QString("background: %1; border: 1px solid #666;").arg(cor.name()));
    linha->addWidget(quadrado);
    linha->addWidget(new QLabel(QString::fromUtf8(texto), pai), 1);
    layout->addLayout(linha);
  }
}

void PreencheGradeTelaLista(QTableWidget* grade, const std::vector<TLinhaTelaLista>& linhas,
                            const std::vector<int>& aDireita) {
  grade->blockSignals(true);
  grade->setRowCount(static_cast<int>(linhas.size()));
  for (int r = 0; r < static_cast<int>(linhas.size()); ++r) {
    const TLinhaTelaLista& l = linhas[r];
    for (int c = 0; c < static_cast<int>(l.Textos.size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(l.Textos[c]));
      if (std::find(aDireita.begin(), aDireita.end(), c) != aDireita.end())
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (l.Cor.isValid()) {
        item->setBackground(l.Cor);
        item->setForeground(Qt::black);
      }
      // The grid owns the item from here and deletes the one it replaces.
      grade->setItem(r, c, item);
    }
  }
  grade->blockSignals(false);
  // Done after the signals are released, so that listeners can hear the selection; an empty list
  // has no row to choose.
  if (!linhas.empty()) grade->selectRow(0);
}

int LinhaTelaLista(const QTableWidget* grade, size_t total) {
  // currentRow is -1 when no row is chosen. The check against `total` keeps the result a valid
  // index into the caller's own list: with a total of 3, row 2 gives 2 and row 3 gives -1.
  const int r = grade->currentRow();
  return r >= 0 && r < static_cast<int>(total) ? r : -1;
}

void EscolheLinhaTelaLista(QTableWidget* grade, int linha) {
  if (linha >= 0 && linha < grade->rowCount()) grade->selectRow(linha);
}

TTelaListaPeriodo::TTelaListaPeriodo(QWidget* parent, const QString& titulo, const QStringList& situacoes,
                                     const QStringList& colunas, int larga)
    : QDialog(parent) {
  FLayout = new QVBoxLayout(this);
  imgClose = TituloTelaLista(this, FLayout, titulo);

  auto* filtro = new QHBoxLayout;
  filtro->addWidget(new QLabel("Período de ", this));
  dataini = DataTelaLista(this, "dataini");
  filtro->addWidget(dataini);
  filtro->addWidget(new QLabel("à", this));
  datafin = DataTelaLista(this, "datafin");
  filtro->addWidget(datafin);
  auto* situacao = new QGroupBox("Situação", this);
  auto* sl = new QHBoxLayout(situacao);
  Combo = new QComboBox(situacao);
  Combo->setObjectName("Combo");
  Combo->addItems(situacoes);
  sl->addWidget(Combo);
  filtro->addWidget(situacao);
  btnOK = new QPushButton("Filtrar", this);
  btnOK->setObjectName("btnOK");
  filtro->addWidget(btnOK);
  filtro->addStretch();
  FLayout->addLayout(filtro);

  FMeio = new QHBoxLayout;
  DBGrid1 = GradeTelaLista(this, colunas, larga);
  FMeio->addWidget(DBGrid1, 1);
  Comandos = new QVBoxLayout;
  btnCancelar = BotaoTelaLista(this, Comandos, "btnCancelar", "Cancelar");
  btnImprimir = BotaoTelaLista(this, Comandos, "btnImprimir", "Imprimir Danfe");
  // btnOKClick is virtual, so a click runs the derived screen's own reading of the list.
  connect(btnOK, &QPushButton::clicked, this, Application::Protegido(this, &TTelaListaPeriodo::btnOKClick));
}

// Runs once, after the derived screen has made its last button, because RodapeTelaLista treats
// only existing ones. The stretch pushes `depois` to the foot of the column.
void TTelaListaPeriodo::FechaMoldura(QWidget* depois) {
  Comandos->addStretch();
  if (depois) Comandos->addWidget(depois);
  FMeio->addLayout(Comandos);
  FLayout->addLayout(FMeio, 1);
  pnMen = RodapeTelaLista(this, FLayout, imgClose);
}

// Sets the filter without reading the list. Index 0 stands for every situation only if the derived
// screen passes that entry first in `situacoes`.
void TTelaListaPeriodo::FiltroDeHoje() {
  Combo->setCurrentIndex(0);
  dataini->setDate(QDate::currentDate());
  datafin->setDate(QDate::currentDate());
}

// The list is read first, since refilling it moves the choice to the first row. If row 4 was
// chosen and only 4 rows (0 to 3) come back, the choice stays where the reading left it.
void TTelaListaPeriodo::VoltaParaLinha(int linha) {
  btnOKClick();
  EscolheLinhaTelaLista(DBGrid1, linha);
}
