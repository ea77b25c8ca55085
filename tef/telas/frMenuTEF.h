// TFormMenuTEF: the menu a TEF library asks the operator to choose from:
// a title, the options, and a detail text on the right when there is one.
// With shortcut keys on, a digit typed selects the option that starts with
// it and answers at once. The screen knows nothing of TEF.
#pragma once

#include <QDialog>

#include <string>

#include "platform/Classes.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

// The result of the "Voltar" button (the other two: Accepted and Rejected).
inline constexpr int mrVoltarTEF = 4;

class TFormMenuTEF : public QDialog {
public:
  explicit TFormMenuTEF(QWidget* AOwner = nullptr);

  std::string Titulo() const;
  void SetTitulo(const std::string& AValue);
  TStringList Opcoes() const;
  void SetOpcoes(const TStringList& AValue);
  int ItemSelecionado() const;
  void SetItemSelecionado(int AValue);
  bool UsaTeclasDeAtalho = false;

  QLabel* pTitulo;
  QListWidget* lbOpcoes;
  QSplitter* Splitter1;
  QPlainTextEdit* mOpcao;
  QPushButton* btOK;
  QPushButton* btCancel;
  QPushButton* btVoltar;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void lbOpcoesClick();
  bool FTeclaDigito = false;
};
