// TfrmOS ("Ordens de Serviço"): the open service orders of the back office
// (c000051). Each order gets its DAV number (the number of its auxiliary
// sale document) the first time it is listed; F2 hands the order to the
// sale screen to be charged, F4 cancels it through a sale opened and
// cancelled at once, F5 prints its DAV as a management report on the
// fiscal printer.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/OrdemServico.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"

class QAction;
class QLabel;
class QTableWidget;
class QTimer;
class TConnection;

// One open order as the list shows it.
struct TOrdemServico {
  std::string Codigo;  // "Número", as the back office keys it
  std::string Dav;     // the current DAV number (dav_atual)
  TDateTime Data = 0;
  std::string Cliente, Atendente;  // names
  Currency Valor;                  // the order's total
  std::string CodCliente, CodVendedor;
  std::string DavAnterior;  // the earlier DAV numbers (dav)
  bool DavImpresso = false;
  // Read for the print only.
  std::string Cnpj, Marca, Modelo, Serial;
  Currency Subtotal, Desconto;
  Currency ServicoSubtotal, ServicoDesconto, ServicoTotal;
  Currency ProdutoSubtotal, ProdutoDesconto, ProdutoTotal;
};

// The open orders (situacao beginning with "ABERTA") with their customer's
// and attendant's names, by code; `codigo` not empty: that order alone,
// while open.
std::vector<TOrdemServico> OrdensAbertas(TConnection& servidor, const std::string& codigo = "");

// Takes a DAV number from the local counter (ReservaNumeroDAV of
// app/OrdemServico.h), passing over a number some order of the back office
// already holds.
std::string ReservaNumeroDAV(const TTrabalhoDoPasso& passo, TConnection& pdv, TConnection& servidor);

// Gives the order its DAV number once: a number taken as above is written
// to the order only while it has none, with the till's DAV record; when
// another till numbered the order first, its number is returned and
// nothing is recorded here. Empty when the order is gone.
std::string NumeraDAV(const TTrabalhoDoPasso& passo, TConnection& pdv, TConnection& servidor,
                      const TOrdemServico& ordem);

class TfrmOS : public QDialog {
public:
  explicit TfrmOS(QWidget* dono = nullptr);

  // The sale screen's service-order entry: the window, modal; the order
  // concluded (F2) to be charged in a sale, none when the cashier left.
  static std::optional<TOrdemServicoEntregue> Executar(QWidget* dono = nullptr);

  // The list read again (the timer's work; app/LeituraRetaguarda.h), the
  // selection kept; a back office out of reach told once, the refresh going
  // on.
  void Atualiza();
  // F2, F4, F5, F8.
  void Concluir();
  void Cancelar();
  void Imprimir();
  void MenuFiscal();

  const std::vector<TOrdemServico>& Ordens() const { return FOrdens; }
  int LinhaAtual() const;
  const std::optional<TOrdemServicoEntregue>& Entregue() const { return FEntregue; }

  // The fiscal printer's model for the DAV print (the bridge's numbering;
  // 0: none, every call answers "ERRO").
  int ModeloECF = 0;

  QTableWidget* grid;
  QTimer* Timer1;
  QLabel *lbConcluir, *lbCancelar, *lbImprimir, *lbMenuFiscal;
  QAction *acConcluir, *acCancelar, *acImprimir, *acMenuFiscal, *acRetornar;

protected:
  void showEvent(QShowEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;

private:
  const TOrdemServico* Selecionada(const std::string& semSelecao);
  bool AindaAberta(const TOrdemServico& ordem);
  void CancelaOrdem(const TOrdemServico& ordem);
  bool ImprimeDAV(const TOrdemServico& ordem);
  // coo: the report's number; numero: the DAV's.
  void GravaImpressao(const TOrdemServico& ordem, const std::string& coo, const std::string& numero, bool reimpressao);

  std::vector<TOrdemServico> FOrdens;
  std::optional<TOrdemServicoEntregue> FEntregue;
  QWidget* FConteudo = nullptr;
};
