// TfrmSuprimento: money put into the drawer (supply): a NAO_FISCAL row
// 'SUPRIMENTO' timed by the fiscal printer's clock, a cash payment line of
// its own in CUPOM_FORMA (tied to no sale, so the sale totals never count
// it), the counter SEQUENCIA.SUPRIMENTO and one receipt. The reason starts
// as "Fundo de Caixa": the change fund of a till opening.
#pragma once

#include "backoffice/movimento_caixa.h"
#include "platform/DateUtils.h"

class TfrmSuprimento : public TfrmMovimentoCaixa {
public:
  explicit TfrmSuprimento(QWidget* dono = nullptr);
  static void Executar(QWidget* dono = nullptr);
  // The external order module's command 10: "value;reason".
  // True when the movement was recorded.
  static bool ComandoModulo(const std::string& texto, QWidget* dono = nullptr);

protected:
  void GravaDocumento(TQuery& q, const std::string& codigo, Currency valor) override;
  int Vias() override { return 1; }
};

// The time of day of the fiscal printer's clock ("dd/mm/yyyy hh:nn:ss",
// characters 12 to 19) of the bridge's model; the computer's when the
// printer gives none.
TDateTime HoraDoRelogio(int modelo = 0);
