// Tfrmxloc_cliente (" CLIENTE | Localizar"): the customer locator of the
// sale screen and of the receivables: a list that narrows as a part of a
// name, document or telephone is typed (without regard to accents); the
// chosen customer is handed back in resultado_pesquisa1..6 and returned.
// F2 registers a customer, F3 identifies a consumer by CPF or CNPJ alone
// (returned as a customer of no register, code 0, named "Consumidor Final";
// F3 with no document returns one with no name and no document).
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Clientes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class Tfrmxloc_cliente : public QDialog {
public:
  explicit Tfrmxloc_cliente(QWidget* dono = nullptr);

  // The entry of the sale screen ("Identificar Cliente") and of the
  // receivables (with parametro_pesquisa preset): the customer chosen, none
  // when the locator was left without a choice.
  static std::optional<TCliente> Executar(QWidget* dono = nullptr);
  const std::optional<TCliente>& Escolhido() const { return FEscolhido; }

  // Lists the customers of the text: the first page, the next ones as
  // the list reaches its end (ProximaPagina).
  void Pesquisa(const std::string& texto);
  void ProximaPagina();
  void Escolhe();
  void bt_cadastrarClick();
  void bt_cpfClick();

  QLineEdit* ed_localizar;
  QTableWidget* lista;
  QLabel* lbLimite;
  QLabel* lbEsc;
  QPushButton* bt_cadastrar;
  QPushButton* bt_cpf;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* evento) override;
  void done(int resultado) override;

private:
  // The next page of the search's customers added to the list; how many.
  int AcrescentaPagina();
  std::string FTexto;
  std::function<bool()> FProximaPagina;
  std::vector<TCliente> FClientes;  // the list's rows
  std::optional<TCliente> FEscolhido;
};
