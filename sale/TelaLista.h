// The frame the sale's lists of documents share (the NFC-e manager, the
// receipts manager, the sales list): a bold title with its close button
// "X" on top and the message line at the foot. Escape and "X" leave; Enter
// runs no button by itself (a command here is always chosen); the window
// opens maximized.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The title row; its close button.
QPushButton* TituloTelaLista(QDialog* tela, QVBoxLayout* layout, const QString& titulo);
// The list of documents: read-only, one whole row selected at a time, the
// column `larga` taking the room left.
QTableWidget* GradeTelaLista(QDialog* tela, const QStringList& colunas, int larga);
// The message line, once every button of the screen exists; the line.
QLabel* RodapeTelaLista(QDialog* tela, QVBoxLayout* layout, QPushButton* fechar);
