// The frame the sale's lists of documents share (the NFC-e manager, the
// receipts manager, the sales list): a bold title with its close button
// "X" on top and the message line at the foot. Escape and "X" leave; Enter
// runs no button by itself (a command here is always chosen); the window
// opens maximized.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// The rows' colours the lists and their legends share.
inline const QColor COR_CANCELADA(255, 145, 145);
inline const QColor COR_AUTORIZADA(187, 255, 187);

// The title row; its close button.
QPushButton* TituloTelaLista(QDialog* tela, QVBoxLayout* layout, const QString& titulo);
// The list of documents: read-only, one whole row selected at a time, the
// column `larga` taking the room left.
QTableWidget* GradeTelaLista(QDialog* tela, const QStringList& colunas, int larga);
// The message line, once every button of the screen exists; the line.
QLabel* RodapeTelaLista(QDialog* tela, QVBoxLayout* layout, QPushButton* fechar);
// A date of the period's filter (day/month/year, with its calendar).
QDateEdit* DataTelaLista(QWidget* pai, const char* nome);
// A button of the column of commands beside the list.
QPushButton* BotaoTelaLista(QWidget* pai, QBoxLayout* coluna, const char* nome, const char* texto);
// The colours' legend, a square and its name a line.
void LegendaTelaLista(QWidget* pai, QBoxLayout* layout, const std::vector<std::pair<const char*, QColor>>& cores);

// One row of the list: its cells' texts and its background (an invalid
// colour: the grid's own).
struct TLinhaTelaLista {
  std::vector<std::string> Textos;
  QColor Cor;
};
// The list's rows, the columns `aDireita` aligned right, the first row
// chosen; the grid's signals held meanwhile.
void PreencheGradeTelaLista(QTableWidget* grade, const std::vector<TLinhaTelaLista>& linhas,
                            const std::vector<int>& aDireita = {});
// The row chosen among the list's `total`; -1 for none.
int LinhaTelaLista(const QTableWidget* grade, size_t total);
// That row chosen again (after the list was read anew), if it still is.
void EscolheLinhaTelaLista(QTableWidget* grade, int linha);

// The till's sales of a period and situation, listed with their commands in
// a column beside them (the NFC-e manager, the receipts manager): the
// title, the filter's row ("Período de", the two dates, "à", the
// situations and "Filtrar"), the list and, first in the column, "Cancelar"
// and "Imprimir Danfe". The screen adds its other commands to `Comandos`,
// then closes the frame with `FechaMoldura`.
class TTelaListaPeriodo : public QDialog {
public:
  // The list read anew from the filter.
  virtual void btnOKClick() = 0;

  QDateEdit* dataini;
  QDateEdit* datafin;
  QComboBox* Combo;
  QPushButton* btnOK;
  QTableWidget* DBGrid1;
  QPushButton* btnCancelar;
  QPushButton* btnImprimir;
  QPushButton* imgClose;
  QLabel* pnMen;

protected:
  TTelaListaPeriodo(QWidget* parent, const QString& titulo, const QStringList& situacoes, const QStringList& colunas,
                    int larga);
  // The column's end (below what `depois` adds to it) and the message line.
  void FechaMoldura(QWidget* depois = nullptr);
  // Today's sales of every situation.
  void FiltroDeHoje();
  // The list read anew, the row that was chosen chosen again.
  void VoltaParaLinha(int linha);

  QVBoxLayout* Comandos;

private:
  QVBoxLayout* FLayout;
  QHBoxLayout* FMeio;
};
