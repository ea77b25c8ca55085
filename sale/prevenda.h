// TfrmPre_Venda ("Atendimento de Pré-Venda"): the queue of open pre-sales,
// refreshed every 10 seconds (new pre-sales are appended). F2 concludes
// the selected one (handed to the sale screen with its items, the sale
// takes it for this till), F4 cancels it through a sale opened and
// cancelled at once, F5 merges the checked ones into a new pre-sale of one
// customer (TfrmPrevenda_conciliar), F8 shows the fiscal menu, Esc returns.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "sale/PreVendasRetaguarda.h"

class QAction;
class QLabel;
class QTableWidget;
class QTimer;

// What the queue asks of the sale screen: its message line back as it was
// (after the supervisor's password), and a pre-sale cancelled through a
// sale opened for it and cancelled at once.
class TVendaDaFila {
public:
  virtual ~TVendaDaFila() = default;
  // The open sale's (or the last sale's) number, and whether one is open.
  virtual const std::string& NumeroDaVendaAberta() const = 0;
  virtual bool VendaAberta() const = 0;
  virtual void Imprime_display_anterior() = 0;
  virtual bool Abre_Venda(const TOrigemVenda& origem = {}) = 0;
  virtual bool CancelaNaVenda(const TOrigemVenda& origem, const std::vector<TItemImportado>& itens,
                              bool daConciliacao) = 0;
  // The till the sale runs on: its back office is where the queue's merges
  // are made and settled.
  virtual const TCaixaDaVenda& CaixaDaFila() const = 0;
};

class TfrmPre_Venda : public QDialog {
public:
  TfrmPre_Venda(TVendaDaFila& venda, QWidget* dono = nullptr);

  // Form events and commands.
  void FormShow();
  void tm_AtualizaTimer();
  void Finalizar1Click();
  void Cancelar1Click();
  void Conciliar1Click();
  void MenuFiscal1Click();
  void Retornar1Click();

  // The pre-sale concluded (taken for this till, the hand-over globals set)
  // and its items; none when the queue was left without one.
  const std::optional<TPreVenda>& Concluida() const { return FConcluida; }
  const std::vector<TItemRetaguarda>& ItensConcluida() const { return FItens; }

  // The pre-sales the grid shows, row by row.
  const std::vector<TPreVenda>& PreVendas() const { return FPreVendas; }

  QWidget* pnFundo;
  QTableWidget* grid_venda;
  QTimer* tm_Atualiza;
  QAction *Finalizar1, *Cancelar1, *Conciliar1, *MenuFiscal1, *Retornar1;

protected:
  void resizeEvent(QResizeEvent* evento) override;
  void showEvent(QShowEvent* evento) override;
  void hideEvent(QHideEvent* evento) override;

private:
  int LinhaAtual() const;
  const TPreVenda* Selecionada();
  bool AindaAberta(const TPreVenda& p);
  void Conclui(const TPreVenda& p);
  // The cancellation of the pre-sale: `tomada` when this till took it
  // already (a merge).
  void Cancela(const TPreVenda& p, bool tomada);
  void LimpaGrade();
  std::vector<TPreVenda> Marcadas() const;

  TVendaDaFila& FVenda;
  std::vector<TPreVenda> FPreVendas;
  std::optional<TPreVenda> FConcluida;
  std::vector<TItemRetaguarda> FItens;
  // A merge is being carried out: no questions, no supervisor.
  bool bConcilia = false;
};
