// TfrmSangria: money taken out of the drawer (withdrawal): a NAO_FISCAL
// row 'SANGRIA' with the supervisor who authorised it, the counter
// SEQUENCIA.SANGRIA, one or two receipts (PARAMETROS.HAB_2V_SANGRIA = 0:
// two).
#pragma once

#include "backoffice/movimento_caixa.h"

class TfrmSangria : public TfrmMovimentoCaixa {
public:
  // coo: the number of the till's last document (the sale screen's), which
  // the withdrawal's row keeps.
  explicit TfrmSangria(const std::string& coo, QWidget* dono = nullptr);
  // The sale screen's menu entry (after the supervisor's authorisation).
  static void Executar(const std::string& coo, QWidget* dono = nullptr);
  // The external order module's command 9: "value;reason".
  // True when the movement was recorded.
  static bool ComandoModulo(const std::string& texto, const std::string& coo, QWidget* dono = nullptr);

protected:
  void GravaDocumento(TQuery& q, const std::string& codigo, Currency valor) override;
  int Vias() override;

private:
  std::string FCOO;
};
