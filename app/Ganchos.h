// Where this library calls work that lives in the libraries built on top of
// it or beside it (the sale, the cash drawer, the devices).
// The program entry connects each one as those libraries come; a hook left
// empty skips its step.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Clientes.h"
#include "app/ConsumoMesa.h"
#include "app/OrdemServico.h"
#include "app/Posto.h"

struct TGanchos {
  // Sale: the sale object FVenda bound to "venda.ini" (main window creation),
  // its status set free (StatusVenda := stsLivre, main window show), the
  // sale form TfrmVenda shown modally after a login (with lb_numero_serie =
  // Ajustes.Serie, lb_ecf_caixa = "01", lb_operador = the operator's first 10
  // characters), and whether that form exists and is visible (KDialog).
  std::function<void()> CriarVenda;
  std::function<void()> StatusVendaLivre;
  std::function<void()> MostrarVenda;
  std::function<bool()> VendaVisivel;
  // Cash drawer: the till-opening form TfrmCaixa_Abertura, created at start.
  std::function<void()> CriarCaixaAbertura;
  // The main window's screens of other libraries: the NFC-e manager
  // TfrmNotasconsumidor, the sales list TfrmCupom_Menu and the stock
  // write-off TFrm_Baixa, each shown modally.
  std::function<void()> NotasConsumidor;
  std::function<void()> CupomMenu;
  std::function<void()> BaixaEstoque;
  // Devices: the scale set up from the till's settings (deactivated, then
  // given model, speed and port when the model is not 0); the fiscal
  // printer's serial number and port closing (cECF_Numero_Serie,
  // cECF_Fecha); the POS keyboard's display.
  std::function<void(int modelo, int velocidade, const std::string& porta)> ConfigurarBalanca;
  std::function<std::string(int modelo)> ECF_Numero_Serie;
  std::function<void(int modelo)> ECF_Fecha;
  std::function<void(const std::string& linha1, const std::string& linha2)> DisplayTeclado;
  // The main window's contingency warning (lblAlertaContingencia), set by
  // the sale screen as it closes.
  std::function<void(const std::string& texto)> AlertaContingencia;

  // Cash-drawer and lookup screens the sale screen shows modally: the till
  // opening TfrmCaixa_Abertura (sets Ajustes.CaixaAberto when opened); the till
  // closing TfrmCaixa_Fechamento (bFecharCaixa: the till, else only the
  // operator; bAutorizado: a supervisor authorised this closing already, and
  // its close asks no other password); the seller TfrmVendedor (true, with the seller's code and
  // name, when one was confirmed); the product search TfrmProduto_consulta
  // with the text typed (the code chosen, 0 for none); the price table
  // Tfrmtabela_preco of a product (the price chosen with F1 to F10, 0 for
  // Esc, none when closed by its exit picture: the price stays); the
  // vehicle plate Tfrm_placa (the vehicle stored, none when cancelled).
  std::function<void()> MostrarCaixaAbertura;
  std::function<void(bool bFecharCaixa, bool bAutorizado)> MostrarCaixaFechamento;
  std::function<bool(int& codigo, std::string& nome)> Vendedor;
  std::function<int(const std::string& texto)> ProdutoConsulta;
  std::function<std::optional<Currency>(const std::string& codigo, const std::string& nome)> TabelaPreco;
  std::function<std::optional<TVeiculo>()> Placa;
  // Screens of the sale form's commands: the price lookup
  // TfrmPreco_consulta, the customer search TfrmCliente_consulta, the
  // customer locator Tfrmxloc_cliente (the customer chosen, none when left
  // with Esc), the receivables Tfrmcontasreceber, the cash supply
  // TfrmSuprimento and withdrawal TfrmSangria, the empty fiscal menu
  // TfrmMenu_Fiscal and the receipts manager TfrmNotasComprovantes.
  std::function<void()> PrecoConsulta;
  std::function<void()> ClienteConsulta;
  std::function<std::optional<TCliente>()> LocalizaCliente;
  std::function<void()> ContasReceber;
  std::function<void()> Suprimento;
  std::function<void()> Sangria;
  std::function<void()> MenuFiscal;
  std::function<void()> NotasComprovantes;
  // The external order module's withdrawal and supply ("value;reason"):
  // true when the movement was recorded.
  std::function<bool(const std::string& texto)> SangriaModulo;
  std::function<bool(const std::string& texto)> SuprimentoModulo;
  // The fuel dispensings list Tfrm_abastecimento, modal: it opens the sale
  // with the sale screen's Abre_Venda as it charges, and gives the items of
  // the dispensings charged for the sale screen to register (nothing when
  // it was left).
  std::function<std::optional<std::vector<TItemAbastecimento>>(const std::function<bool()>& Abre_Venda)>
      Abastecimentos;

  // Restaurant tables and tabs on the back office: the table list TfrmMesas
  // (given a table in mesa_consumida, it concludes that one without
  // questions) and the tab dialog TFComanda, each the consumption concluded
  // (nothing when none was). The sale's claim on it is app/Mesa.h.
  std::function<std::optional<TConsumoMesa>(const std::string& mesa_consumida)> Mesas;
  std::function<std::optional<TConsumoMesa>()> Comandas;
  // The service-order list TfrmOS: the order to be charged in a new sale,
  // none when the cashier chose none.
  std::function<std::optional<TOrdemServicoEntregue>()> OrdemServico;
  // A receivables payment of this till whose outcome the back office had
  // not confirmed, settled as the sale screen starts (AcertaRecebimento of
  // the cash drawer: its receipt printed when it was made).
  std::function<void()> AcertaRecebimento;
  // The sale screen waiting on the back office (TPassoDaVenda)
  // for as long as what it gives lives: a list's read (app/LeituraRetaguarda.h).
  std::function<std::shared_ptr<void>()> EsperaRetaguarda;
};

inline TGanchos Ganchos;
