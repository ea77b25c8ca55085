// The item grid of the sale screen: a view of the sale's lines, one row per
// line of the document, a visible column of simple HTML (the printed line)
// and 21 hidden typed columns carrying the line's data.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "sale/ItensVenda.h"

enum TColunaGrade {
  colTexto, colTipo, colItem, colCodigo, colProduto, colQtde, colPreco, colDesconto, colAcrescimo, colTotal,
  colAliquota, colCST, colUnidade, colCancelado, colTamanho, colCor, colGrade, colCodigoBarras, colGrupo,
  colSubGrupo, colPrecoCusto, colAbastecimento, NUM_COLUNAS_GRADE
};

// The sale's lines as a table of the 22 columns, read-only. The lines
// outlive it or are told to forget it first (TfrmVenda's destructor).
class TModeloGradeVenda : public QAbstractTableModel, private TObservadorItensVenda {
public:
  TModeloGradeVenda(TItensVenda& itens, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  void InicioMudanca(TMudancaItens mudanca, int linha) override;
  void FimMudanca(TMudancaItens mudanca, int linha) override;

  TItensVenda& FItens;
};

class TGradeVenda : public QTableView {
public:
  TGradeVenda(TItensVenda& itens, QWidget* parent);

  int LinhaSelecionada() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
  void SelecionaLinha(int linha);
  void SelecionaUltima() { SelecionaLinha(model()->rowCount() - 1); }
};

// The simple HTML column: bold, italic, font colour and size.
QStyledItemDelegate* CriaDelegadoHtml(QObject* parent);
