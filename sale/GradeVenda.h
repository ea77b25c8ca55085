// The item grid of the sale screen: one row per line of the document, a
// visible column of simple HTML (the printed line) and 21 hidden typed
// columns carrying the line's data, in the order every step of the sale
// reads them.
#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

#include <string>

enum TColunaGrade {
  colTexto, colTipo, colItem, colCodigo, colProduto, colQtde, colPreco, colDesconto, colAcrescimo, colTotal,
  colAliquota, colCST, colUnidade, colCancelado, colTamanho, colCor, colGrade, colCodigoBarras, colGrupo,
  colSubGrupo, colPrecoCusto, colAbastecimento, NUM_COLUNAS_GRADE
};

// Row kinds (column Tipo).
inline constexpr int tlItem = 1, tlCancelado = 3, tlDesconto = 4, tlAcrescimo = 5;

class TGradeVenda : public QTableWidget {
public:
  explicit TGradeVenda(QWidget* parent);

  // A new row at the end; its number.
  int AdicionaLinha();
  void Limpa();
  int LinhaSelecionada() const { return currentRow(); }
  void SelecionaLinha(int linha);
  void SelecionaUltima() { SelecionaLinha(rowCount() - 1); }

  std::string Texto(int col, int linha) const;
  double Numero(int col, int linha) const;
  int Inteiro(int col, int linha) const { return static_cast<int>(Numero(col, linha)); }
  void Define(int col, int linha, const std::string& valor);
  void Define(int col, int linha, double valor);
};

// The simple HTML column: bold, italic, font colour and size.
class QStyledItemDelegate;
QStyledItemDelegate* CriaDelegadoHtml(QObject* parent);
