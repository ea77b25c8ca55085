#include "sale/GradeVenda.h"

#include <QAbstractTextDocumentLayout>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace {

const char* const TITULOS[NUM_COLUNAS_GRADE] = {
    "Texto", "Tipo", "Item", "Codigo", "Produto", "Qtde.", "Preço", "Desconto", "Acrescimo", "Total", "Aliquota",
    "CST", "Unidade", "Cancelado", "Tamanho", "Cor", "Grade", "Codigo de Barras", "Grupo", "SubGrupo",
    "Preço Custo", "Abastecimento"};

class TDelegadoHtml : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opcao = option;
    initStyleOption(&opcao, index);
    const QString html = opcao.text;
    opcao.text.clear();
    opcao.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opcao, painter, opcao.widget);
    QTextDocument doc;
    doc.setDefaultFont(opcao.font);
    doc.setDocumentMargin(1);
    // Blanks line the columns up, as on the printed receipt. A FONT size is
    // in points, as the sale's texts give it (HTML's sizes go from 1 to 7).
    static const QRegularExpression tamanho(R"x(<FONT size="(\d+)")x", QRegularExpression::CaseInsensitiveOption);
    doc.setHtml("<pre style=\"margin:0\">" + QString(html).replace(tamanho, R"x(<FONT style="font-size:\1pt")x") +
                "</pre>");
    painter->save();
    painter->translate(opcao.rect.topLeft());
    doc.drawContents(painter, QRectF(0, 0, opcao.rect.width(), opcao.rect.height()));
    painter->restore();
  }
};

}  // namespace

QStyledItemDelegate* CriaDelegadoHtml(QObject* parent) { return new TDelegadoHtml(parent); }

TGradeVenda::TGradeVenda(QWidget* parent) : QTableWidget(0, NUM_COLUNAS_GRADE, parent) {
  QStringList titulos;
  for (const char* t : TITULOS) titulos << QString::fromUtf8(t);
  setHorizontalHeaderLabels(titulos);
  for (int c = 1; c < NUM_COLUNAS_GRADE; ++c) setColumnHidden(c, true);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(22);
  setShowGrid(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegateForColumn(colTexto, CriaDelegadoHtml(this));
}

int TGradeVenda::AdicionaLinha() {
  const int linha = rowCount();
  insertRow(linha);
  for (int c = 0; c < NUM_COLUNAS_GRADE; ++c) setItem(linha, c, new QTableWidgetItem);
  return linha;
}

void TGradeVenda::Limpa() { setRowCount(0); }

void TGradeVenda::SelecionaLinha(int linha) {
  if (linha < 0 || linha >= rowCount()) return;
  setCurrentCell(linha, colTexto);
  scrollToItem(item(linha, colTexto));
}

std::string TGradeVenda::Texto(int col, int linha) const {
  const QTableWidgetItem* i = item(linha, col);
  return i ? i->data(Qt::DisplayRole).toString().toStdString() : std::string();
}

double TGradeVenda::Numero(int col, int linha) const {
  const QTableWidgetItem* i = item(linha, col);
  return i ? i->data(Qt::DisplayRole).toDouble() : 0;
}

void TGradeVenda::Define(int col, int linha, const std::string& valor) {
  item(linha, col)->setData(Qt::DisplayRole, QString::fromStdString(valor));
}

void TGradeVenda::Define(int col, int linha, double valor) { item(linha, col)->setData(Qt::DisplayRole, valor); }
