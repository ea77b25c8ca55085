/*
 * Shows the sale's lines in a table view that stays in step with them. The model holds no copy: it
 * reads each cell from the sale's item list when the view asks, and registers itself as that
 * list's observer, so every add, remove, change or clear there is passed on as the matching Qt
 * model signal. The view shows one column, the line's HTML, which a delegate paints from laid-out
 * documents it keeps between repaints; the other columns are hidden and only carry data.
 */
#include "sale/GradeVenda.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace {

// Indexed by column number, so the order must follow TColunaGrade: "Total", at position 9, is the
// title of colTotal.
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
    // With the text emptied, the style draws only the cell's background, selection and focus;
    // otherwise the raw tags would show under the formatted line.
    opcao.text.clear();
    opcao.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opcao, painter, opcao.widget);
    painter->save();
    // The document draws from its own origin, so the painter is moved to the cell's corner, and
    // the rectangle given to drawContents clips what does not fit.
    painter->translate(opcao.rect.topLeft());
    Documento(html, opcao.font).drawContents(painter, QRectF(0, 0, opcao.rect.width(), opcao.rect.height()));
    painter->restore();
  }

private:
  // Laying a row's HTML out is most of a repaint of the grid, and the screen
  // repaints at every message of a sale: each row's document is kept.
  mutable QCache<QString, QTextDocument> FDocumentos{1000};

  // The cache owns the document and may delete it at a later insert, so the reference is for
  // immediate use and must not be kept.
  QTextDocument& Documento(const QString& html, const QFont& fonte) const {
    // The font is part of the key because the layout depends on it: the same line in another font
    // gets a document of its own.
    const QString chave = fonte.key() + QChar(0x1F) + html;
    if (QTextDocument* pronto = FDocumentos.object(chave)) return *pronto;
    auto* doc = new QTextDocument;
    doc->setDefaultFont(fonte);
    doc->setDocumentMargin(1);
    // Blanks line the columns up, as on the printed receipt. A FONT size is
    // in points, as the sale's texts give it (HTML's sizes go from 1 to 7).
    static const QRegularExpression tamanho(R"x(<FONT size="(\d+)")x", QRegularExpression::CaseInsensitiveOption);
    // For example, <FONT size="12" becomes <FONT style="font-size:12pt". The replacement works on
    // a copy, as html is also part of the key.
    doc->setHtml("<pre style=\"margin:0\">" + QString(html).replace(tamanho, R"x(<FONT style="font-size:\1pt")x") +
                 "</pre>");
    FDocumentos.insert(chave, doc);
    return *doc;
  }
};

}  // namespace

QStyledItemDelegate* CriaDelegadoHtml(QObject* parent) { return new TDelegadoHtml(parent); }

TModeloGradeVenda::TModeloGradeVenda(TItensVenda& itens, QObject* parent)
    : QAbstractTableModel(parent), FItens(itens) {
  FItens.SetObservador(this);
}


// A valid parent means a cell, and cells have no children in a flat table, hence 0.
int TModeloGradeVenda::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FItens.Tamanho(); }

int TModeloGradeVenda::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : NUM_COLUNAS_GRADE; }

QVariant TModeloGradeVenda::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= FItens.Tamanho()) return {};
  const TItemVenda& i = FItens[index.row()];
  auto texto = [](const std::string& t) { return QVariant(QString::fromStdString(t)); };
  switch (index.column()) {
    case colTexto: return texto(i.Texto);
    case colTipo: return i.Tipo;
    case colItem: return texto(i.Item);
    case colCodigo: return i.Codigo;
    case colProduto: return texto(i.Produto);
    case colQtde: return i.Qtde;
    case colPreco: return i.Preco.ToDouble();
    case colDesconto: return i.Desconto.ToDouble();
    case colAcrescimo: return i.Acrescimo.ToDouble();
    case colTotal: return i.Total.ToDouble();
    case colAliquota: return i.Aliquota;
    case colCST: return texto(i.CST);
    case colUnidade: return texto(i.Unidade);
    case colCancelado: return i.Cancelado;
    case colTamanho: return texto(i.Tamanho);
    case colCor: return texto(i.Cor);
    case colGrade: return i.Grade;
    case colCodigoBarras: return texto(i.CodigoBarras);
    case colGrupo: return texto(i.Grupo);
    case colSubGrupo: return texto(i.SubGrupo);
    case colPrecoCusto: return i.PrecoCusto.ToDouble();
    case colAbastecimento: return texto(i.Abastecimento);
    default: return {};
  }
}

QVariant TModeloGradeVenda::headerData(int section, Qt::Orientation orientation, int role) const {
  // The range check also guards the index into TITULOS.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= NUM_COLUNAS_GRADE)
    return QAbstractTableModel::headerData(section, orientation, role);
  return QString::fromUtf8(TITULOS[section]);
}

// Qt needs the begin call before the list changes and its end call after, so the list must call
// this first, then change, then call FimMudanca with the same kind of change. An altered line
// moves no rows and is announced only afterwards.
void TModeloGradeVenda::InicioMudanca(TMudancaItens mudanca, int linha) {
  switch (mudanca) {
    case miLimpa: beginResetModel(); break;
    case miAdiciona: beginInsertRows(QModelIndex(), linha, linha); break;
    case miRemove: beginRemoveRows(QModelIndex(), linha, linha); break;
    case miAltera: break;
  }
}

void TModeloGradeVenda::FimMudanca(TMudancaItens mudanca, int linha) {
  switch (mudanca) {
    case miLimpa: endResetModel(); break;
    case miAdiciona: endInsertRows(); break;
    case miRemove: endRemoveRows(); break;
    case miAltera: emit dataChanged(index(linha, 0), index(linha, NUM_COLUNAS_GRADE - 1)); break;
  }
}

TGradeVenda::TGradeVenda(TItensVenda& itens, QWidget* parent) : QTableView(parent) {
  setModel(new TModeloGradeVenda(itens, this));
  // Starts at 1 to leave colTexto, column 0, visible. The model must already be set, since the
  // header has no columns to hide before that.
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

// A row outside the table leaves the selection as it is; SelecionaUltima relies on this, passing
// -1 when the sale has no lines.
void TGradeVenda::SelecionaLinha(int linha) {
  if (linha < 0 || linha >= model()->rowCount()) return;
  const QModelIndex i = model()->index(linha, colTexto);
  setCurrentIndex(i);
  scrollTo(i);
}
