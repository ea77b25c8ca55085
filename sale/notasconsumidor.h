// TfrmNotasconsumidor: the NFC-e manager. It lists the till's sales of a
// period with the state of their document (authorised, cancelled, in
// contingency, sent later, receipt) and, for the sale chosen, cancels its
// document, prints it again, queries it at the tax authority, shows the
// error kept with a contingency document, and sends a contingency NFC-e.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "sale/TelaLista.h"

class TfrmNotasconsumidor : public TTelaListaPeriodo {
public:
  // The documents of the sales of that till.
  explicit TfrmNotasconsumidor(const TCaixaDaVenda& caixa, QWidget* parent = nullptr);

  void FormShow();
  void btnOKClick() override;
  void ds_nfceDataChange();
  void btnCancelarClick();
  void btnImprimirClick();
  void btnConsultarClick();
  void btnVerMensagemClick();
  void btnEnviaOFFClick();
  // The NFC-e whose outcome the authority never told, settled at the
  // authority: cancelled by substitution, cancelled or voided.
  void btnPendentesClick();
  void MenCaption(const std::string& texto);

  // One row of the list (QNFCe).
  struct TLinha {
    std::string CODIGO;
    TDateTime DATA = 0;
    std::string NUMERO;
    int NFCE_SERIE = 0;
    int NFCE_NUM = 0;
    bool NFCeNumNulo = true;
    std::string NOME;
    Currency VALOR_TOTAL;
    int COD_SUP_AUT = 0;
    std::string NFCE_CANCELADA;
    std::string CHAVE_NFCE;
    int OFFLINE = 0;
    std::string NFCE_PROTOCOLO;
    int COD_CLIENTE = 0;
    std::string ERRO_CONTINGENCIA;
    std::string CHAVE_NFCE_OFF;
  };
  const std::vector<TLinha>& Linhas() const { return FLinhas; }
  // The row's background by its state; an invalid colour for none.
  static QColor CorDaLinha(const TLinha& linha);

  QPushButton* btnConsultarTodas;
  QPushButton* btnConsultar;
  QPushButton* btnVerMensagem;
  QPushButton* btnEnviaOFF;
  QPushButton* btnPendentes;

protected:
  void showEvent(QShowEvent* event) override;

private:
  const TLinha* LinhaAtual() const;
  // The number of NFC-e waiting to be settled, on their button.
  void MostraPendentes();
  const TCaixaDaVenda FCaixa;
  std::vector<TLinha> FLinhas;
};

// logNotasOffline.txt in the till folder.
void LogNotasOffline(const std::string& texto);
// How many of the till's NFC-e issued in contingency are not sent yet (on
// the till's database).
int64_t NFCeEmContingenciaPorEnviar(TConnection& c);
