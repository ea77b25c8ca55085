// TfrmCliente_consulta: the customer search of the sale screen: by the
// beginning of the name (without regard to case or accents), else by code,
// else by the document exactly as typed; Enter on a customer shows its
// credit panel, and Enter there closes with the data module's general
// query on that customer.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QTableWidget;
class QFrame;

class TfrmCliente_consulta : public QDialog {
public:
  explicit TfrmCliente_consulta(QWidget* dono = nullptr);

  // The sale screen's entry ("Consulta de Clientes"); true when a customer
  // was chosen (the data module's query holds its row).
  static bool Executar(const std::string& texto = "", QWidget* dono = nullptr);

  void Pesquisa(const std::string& texto);
  void MostraCliente(int codigo);

  QLabel* lbTitulo;
  QLineEdit* ed_pesquisa;
  QTableWidget* grid;
  QLabel* lbStatus;
  QFrame* pnInformacoes;
  QLabel* lbNome;
  QLabel* lbCpf;
  QLabel* lbEndereco;
  QLabel* lbBairro;
  QLabel* lbComplemento;
  QLabel* lbCidade;
  QLabel* lbCadastro;
  QLabel* lbLimite;
  QLabel* lbUtilizado;
  QLabel* lbDisponivel;
  QLabel* lbAtualizado;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* event) override;
};
