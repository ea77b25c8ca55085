// TfrmNotasComprovantes: the receipts manager of a receipt-only till. It
// lists the receipt sales (non-fiscal, OFFLINE 2) of a period, cancelled
// ones in red and the others in green; a supervisor cancels the sale
// chosen, and its receipt is printed again from its XML.
#pragma once

#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "sale/TelaLista.h"

struct TComprovanteCancelado;
struct TReimpressao;

// What a sale's cancellation tells the cashier of the dispensings the fuel
// database kept charged (LiberaAbastecimentos), in a box the cashier
// closes; nothing when it released them all.
void AvisaAbastecimentosPresos(const std::string& aviso);
// What a receipt's cancellation tells the operator, in the boxes the
// operator closes; true when the receipt was cancelled now.
bool MostraComprovanteCancelado(const TComprovanteCancelado& cancelamento);
// A document's XML the reprint did not find, told with the path tried.
void AvisaXmlNaoEncontrado(const std::string& arquivo);
// What a reprint tells the operator (a receipt's XML not found); true when
// it printed.
bool MostraReimpressao(const TReimpressao& reimpressao);

class TfrmNotasComprovantes : public TTelaListaPeriodo {
public:
  // The receipts of the sales on the till's database.
  explicit TfrmNotasComprovantes(const TCaixaDaVenda& caixa, QWidget* parent = nullptr);

  void FormShow();
  void btnOKClick() override;
  void btnCancelarClick();
  void btnImprimirClick();

  // One row of the list (QComprovante).
  struct TLinha {
    std::string CODIGO;
    TDateTime DATA = 0;
    std::string NUMERO;
    std::string NOME;
    Currency VALOR_TOTAL;
    bool CanceladoNulo = true;
    int CANCELADO = 0;
    std::string CHAVE_NFCE;
    std::string COD_CLIENTE;
  };
  const std::vector<TLinha>& Linhas() const { return FLinhas; }
  // Light red for a cancelled sale, light green for an active one; an
  // invalid colour (the grid's own) for anything else.
  static QColor CorDaLinha(const TLinha& linha);

protected:
  void showEvent(QShowEvent* event) override;

private:
  const TLinha* LinhaAtual() const;
  const TCaixaDaVenda FCaixa;
  std::vector<TLinha> FLinhas;
};
