// TfrmCliente_consulta: the customer search of the sale screen: by the
// beginning of the name (without regard to case or accents), else by code,
// else by the document exactly as typed; Enter on a customer shows its
// credit panel, and Enter there closes with that customer.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "app/Clientes.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QFrame;

class TfrmCliente_consulta : public QDialog {
public:
  explicit TfrmCliente_consulta(QWidget* dono = nullptr);

  // The sale screen's entry ("Consulta de Clientes"): the customer chosen,
  // nothing when none was.
  static std::optional<TCliente> Executar(const std::string& texto = "", QWidget* dono = nullptr);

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

private:
  std::optional<TCliente> FCliente;  // the one on the panel
};
