#include "sale/TelaLista.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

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
  for (QPushButton* b : tela->findChildren<QPushButton*>()) b->setAutoDefault(false);
  auto* sair = new QShortcut(QKeySequence(Qt::Key_Escape), tela);
  QObject::connect(sair, &QShortcut::activated, tela, &QDialog::reject);
  tela->setWindowState(tela->windowState() | Qt::WindowMaximized);
  return mensagem;
}
