// TfrmVenda: the cashier's sale screen. It keeps the sale in progress in
// `Venda` (whose lines the item grid `grid` shows) and in fields of its
// own, mirrors it in the recovery tables cupom_temp
// and cupom_item_temp so that an unfinished sale survives a crash, prints
// the non-fiscal receipt as the sale happens, and leads to the payment
// panel. Commands are the shortcuts of two command sets: the item screen's
// (pop_principal) and the payment panel's (pop_fechamento).
#pragma once

#include <QColor>
#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateUtils.h"
#include "app/Dialogos.h"
#include "app/PassoRemoto.h"
#include "app/TrabalhoRemoto.h"
#include "platform/db/Database.h"
#include "sale/Balanca.h"
#include "sale/BloqueioEntrada.h"
#include "sale/ClienteVenda.h"
#include "sale/Cozinha.h"
#include "sale/ConfirmacaoVenda.h"
#include "sale/DocumentoDaVenda.h"
#include "sale/DocumentoVenda.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/ItensVenda.h"
#include "sale/ModuloExterno.h"
#include "sale/LinhasDoCupom.h"
#include "sale/OrigemDaVenda.h"
#include "sale/PDFsDaVenda.h"
#include "sale/PassosDaVenda.h"
#include "sale/RecuperacaoVenda.h"
#include "sale/RetomadaVenda.h"
#include "sale/RegistrosVenda.h"
#include "sale/StatusSefaz.h"
#include "sale/TelaDaVenda.h"
#include "sale/TotaisVenda.h"
#include "sale/UImpressao.h"
#include "sale/VendaAberta.h"
#include "sale/VendaGravada.h"
#include "sale/prevenda.h"
#include "sale/uVendaClass.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;
class TGradeVenda;
class TPainelPosto;
struct TItemAbastecimento;
struct TOrcamentoEscolhido;
struct TItemOrdemServico;
struct TPreVenda;

// The item being typed: the product the lookup found (code -1: none
// looked up; 0: several of the name) and its quantity, price and total as
// the entry changes them, until it is registered. The tax rate is a
// percent; the quantity and the stock are not money.
struct TItemDigitado {
  int Codigo = -1;
  std::string Nome, Barra, Unidade, CST, Grupo, SubGrupo, Tamanho, Cor;
  bool Grade = false;
  bool Promocao = false;
  double Aliquota = -1, Estoque = 0, Qtde = 1;
  Currency Preco, Total, Custo, Desconto, Acrescimo;
};

// Colours of the message line.
inline const QColor clWhite{0xFF, 0xFF, 0xFF};
inline const QColor clRed{0xFF, 0x00, 0x00};
inline const QColor clYellow{0xFF, 0xFF, 0x00};

// A numeric edit: shows its value with a display format, reads what the
// cashier typed with either separator (the last one is decimal).
class TEditNumerico : public QLineEdit {
public:
  explicit TEditNumerico(QWidget* parent, std::string formato);
  // A quantity or a number.
  double Value() const;
  // An amount of money as typed ("1.234,56", "0,285", "19.99": ValorDigitado,
  // up to four decimals), never through a double; 0 when the text is none.
  Currency Dinheiro() const;
  void SetValue(double valor);
  void SetValue(Currency valor) { SetValue(valor.ToDouble()); }
  const std::string& DisplayFormat() const { return FFormato; }
  void SetDisplayFormat(const std::string& formato);
  // Told when a typed character is refused: only digits, the separators
  // and the minus sign are taken.
  std::function<void()> AoRecusar;

protected:
  // Entering the field selects its value: what is typed replaces it.
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::string FFormato;
};

// ------------------------------------------------------------ the form
class TfrmVenda : public QDialog, public TTelaDaVenda, public TTelaDoModulo, public TVendaDaFila {
public:
  // The screen of a sale on `caixa`, the till it reaches the database, the
  // fiscal components and the back office through.
  TfrmVenda(QWidget* owner, TCaixaDaVenda caixa);
  ~TfrmVenda() override;

  // Form events.
  void FormCreate();
  void FormShow();
  // False when the form must stay (a sale is open).
  bool FormClose();

  // The sale it shows (Venda): open, and its number.
  bool VendaAberta() const override { return Venda.Aberta; }
  const std::string& NumeroDaVendaAberta() const override { return Venda.Numero; }

  // Message line and screen.
  void Imprime_display(const std::string& texto, const QColor& cor);
  // The same message, painted with the rest of the screen once the event
  // being handled returns: for a step that does not hold the screen.
  void MostraDisplay(const std::string& texto, const QColor& cor);
  // A refusal of what the cashier asked: what was typed ahead dropped whole
  // (and listed) before it shows, in red until the cashier's next key. The
  // one routine of the message line that drops keys: a message that refuses
  // nothing (Imprime_display, whatever its colour) drops none.
  void MostraRecusa(const std::string& texto);
  // The same, and the next key brings back `depois` (the prompt the screen
  // now waits on) rather than the line shown before the refusal.
  void MostraRecusa(const std::string& texto, const std::string& depois);
  // The same once the focus moves to `campo` after the focus change under
  // way (whose own prompt it would cover).
  void RecusaEm(QWidget* campo, const std::string& texto);
  void Imprime_display_anterior() override;
  // The same, painted with the rest of the screen (as MostraDisplay).
  void MostraDisplayAnterior();
  void Limpa_controles();
  // "Vendedor: " and the name of the seller the sale will be recorded with;
  // empty when it is the operator's.
  void MostraVendedor();
  void AtualizaFormatoCasasDecimais();
  // The decimal places the till's money is rounded to.
  int Casas() const { return Caixa.Ajustes().CasasDecimais; }

  // Opening a sale and the product lookup: a sale of a document of the back
  // office (`origem`) is its customer's.
  bool Abre_Venda(const TOrigemVenda& origem = {}) override;
  // Abre_Venda with the keyboard and mouse held meanwhile, given back
  // whatever happens.
  bool AbreVendaBloqueada(const TOrigemVenda& origem = {});
  // What the importers (tables, fuel, pre-sales, quotes, service orders)
  // share: an import refused while a sale is open, with the message shown a
  // moment; and the sale it fills opened with the keyboard blocked, `desfaz`
  // (if any) undoing what the import set when the sale cannot be opened.
  bool RecusaSeVendaAberta();
  bool AbreVendaImportada(const TOrigemVenda& origem, const std::function<void()>& desfaz = {});
  // A document brought into the sale just opened for it: taken for this
  // sale on the back office (pre-sales, quotes, service orders; taken by
  // another till: the cashier told and the sale given up), then its origin
  // and items handed to the sale (ImportaDocumento). An item the sale
  // refused is told; unless `parcial` and the cashier sells the rest, the
  // sale is given up and the document given back as it was. True when the
  // sale goes on with the document.
  bool ImportaNaVenda(const TOrigemVenda& origem, const std::vector<TItemImportado>& itens, bool parcial);
  // A document cancelled through a sale opened and cancelled at once (the
  // pre-sale queue's and the service-order list's cancellation): in the
  // sale just opened for it, the document taken (from this till's merge of
  // pre-sales when `daConciliacao`), its items joined, and the sale
  // cancelled, which cancels the document. True when the sale was cancelled.
  bool CancelaNaVenda(const TOrigemVenda& origem, const std::vector<TItemImportado>& itens, bool daConciliacao) override;
  const TCaixaDaVenda& CaixaDaFila() const override { return Caixa; }
  // The product of the code, barcode or name typed into ItemDigitado; a
  // name of several products opens the product search when `pesquisa`.
  bool Localizar_Produto(std::string referencia, bool pesquisa = false);
  TItemDigitado ItemDigitado;
  // The touch screen's product keypad stays up for the next item.
  bool ManterTelaProd = false;
  // What the sale under way was brought from: a dispensing of the fuel
  // list (its sale opened and its items registered), a table or a tab of the
  // back office and its number; and the dispensing the fuel panel sold in
  // it (its record and the panel's row), which leaves the panel once the
  // sale is made.
  bool LancaAbastecimento = false, LancaMesa = false, LancaComanda = false;
  int MesaCodigo = 0;
  int CodigoAbastecimento = 0, LinhaAbastecimento = 0;

  // Item entry and registration.
  void ed_barraKeyPress(QKeyEvent* key, bool& tratada);
  void EntradaItem();
  void Registra_Item();
  void ed_qtdeExit();
  void ed_unitarioExit();
  void ed_total_itemKeyPress();
  void AcionaBalana1Click();
  void timer_balancaTimer();
  void Retornar1Click();
  void Sair1Click();
  void PesquisaProdutos1Click();
  void Opcoes1Click();

  // Item cancellation, item discount and the password panel.
  void CancelarItem1Click();
  void ed_cancelar_itemKeyPress(int key);
  void bt_cancelar_item_simClick();
  void bt_cancelar_item_naoClick();
  void Cancela_Item(const std::string& sItem);
  void DescAcresItemClick();
  void ed_desc_acres_itemKeyPress(int key);
  void bt_desc_acres_item_simClick();
  void bt_desc_acres_item_naoClick();
  void Desconto_Item(const std::string& sItem, Currency desconto);
  void AbreSenha(const std::string& titulo);
  void ed_senhaKeyPress(int key);

  // Payment panel.
  void FecharCupom1Click();
  void ED_DESC_ACREEnter();
  void ED_DESC_ACREExit();
  void DescontoouAcrscimo1Click();
  void cb_desc_acreChange();
  void cb_formaEnter(int forma);
  void cb_formaKeyPress(int forma);
  bool cb_formaExit(int forma);
  void cb_forma_parcelaKeyPress(int forma);
  void ed_formaEnter(int forma);
  void ed_formaExit(int forma);
  void FinalizarForma(int posicao);
  void F1Click() { FinalizarForma(0); }
  void FinalizarForma14Click() { FinalizarForma(1); }
  void FinalizarForma13Click() { FinalizarForma(2); }
  void FinalizarForma12Click() { FinalizarForma(3); }
  void FinalizarForma11Click() { FinalizarForma(4); }
  void Voltar1Click();
  void Cancelar1Click();
  void bt_cancelar_fechamentoClick();
  void bt_confirmar_fechamentoClick();
  void bt_confirmar_fechamentoEnter();
  // The refusal of the payment's values (empty: none).
  std::string ConfereValores();
  // The panel drawn from the sale's payment.
  void MostraPagamento();
  // The sale's discount or surcharge worked out from the payment's kind and
  // value, the panel drawn and a refusal told.
  void CalculoDescontoPainel();
  void btncancelartefClick();

  // What the restart of an unfinished sale left (FormShow), done.
  void MostraRetomada(TRetomadaVenda retomada);
  // Stores in PARAMETROS whether a sale is open ("SIM" / "NAO").
  void DefineSitPDV();

  // ---- the confirmation (venda_confirmacao.cpp; its steps in ConfirmacaoVenda.h)
  // The card payments of the sale (codes "02", "03", "04", "05"); raises when
  // one is refused or fails.
  void TratarPagamentoComCartao(const std::vector<std::string>& CartoesTipo, const std::vector<Currency>& CartoesValor);
  // The closing printout (FechamentoCupom.h), drawn on this screen.
  void FechamentoTotalizado() override;
  void MostraUltimaLinha() override;
  void MostraAvanco() override;
  bool TentaOutraVez(const std::string& falha) override;
  void FechamentoInterrompido(const std::string& causa) override;

  // ---- the document's contingency forced (venda_confirmacao.cpp)
  void btnmodocontingenciaClick();

  // ---- cancellation and reprint (venda_cancelamento_cupom.cpp)
  // The open sale given up by the cashier: its document cancelled with it
  // (a pre-sale or a service order) or given back (DesistirDaVenda(true)).
  void Cancela_cupom_aberto();
  // The open sale given up: the cards of an attempt undone, the sale
  // recorded cancelled, its dispensings and voucher given back, and the
  // document it came from cancelled with it (`cancela`, a pre-sale or a
  // service order) or given back. A back office that does not answer keeps
  // the sale open.
  void DesistirDaVenda(bool cancela);
  bool Cancela_cupom_fechado(const std::string& numcup) override;
  // The finished sale whose record has this key.
  bool CancelaVendaGravada(const std::string& codigo) override;
  bool reimprime_cupom_fechado(const std::string& numcup) override;
  void ReimprimirCupom1Click();

  // ---- menu commands (venda_menu.cpp)
  void CancelarCupom1Click();
  void ConsultadePreos1Click();
  void ConsultadeClientes1Click();
  void MenuFiscal2Click();
  void N4Click();
  // The sales list TfrmCupom_Menu and the payment-means report
  // TfrmMeios_Pagamento.
  void Cupons1Click();
  void MeiosdePagamento1Click();
  // The open dialog for a text file to sign; no menu entry runs it, and the
  // file chosen is not used.
  void Assinararquivo1Click();
  void CaixaIndisponvel1Click();
  void ImprimirdadosclienteClick();
  void AcionaGaveta1Click();
  void alterar_num_cupomClick();
  void Recebimento1Click();
  void FecharCaixa1Click();
  void FecharUsuario1Click();
  // Runs a cash screen with this one hidden; the sale screen comes back
  // after it unless that screen closed it.
  void SobOutraTela(const std::function<void()>& tela) override;
  // The screen and the main window minimised (the order module's command).
  void Minimiza() override;
  // The order module's whole sale (venda_modulo.cpp).
  void VendaDoModulo(TModuloExterno& modulo, const std::string& texto, const std::string& id, int& tipo) override;
  void Suprimento1Click();
  void Sangria1Click();
  void rocarOperador1Click();
  void EFModoAdministrativo1Click();
  void EFCancelamento1Click() {}
  void trocaImpressaoClick();
  int ImgTipoImpressora(int Tipo);
  void MostraLogoMarca(bool Value);
  void ed_numero_cupomKeyPress(int key);

  // ---- quotes and service orders brought into the sale (venda_importacoes.cpp)
  // Ctrl+M: a quote of the back office chosen in its list becomes the sale.
  void Oramento1Click();
  void ImportaOrcamento(const TOrcamentoEscolhido& escolhido);
  // "Ordem de Serviço" (only where service orders are allowed): the order
  // the list hands over becomes the sale.
  void Menu_osClick();
  void ImportaOrdemServico(const TOrdemServicoEntregue& ordem);
  // ---- restaurant tables, tabs and kitchen tickets (venda_mesas.cpp)
  // "Mesas": the table list, its table rung up and taken to the payment
  // (confirmed at once when FMesaConsumir names it); "Comandas": a tab.
  void menu_mesaClick();
  void Comandas1Click();
  // Each consumption line without its kitchen ticket printed and marked,
  // and a table paid on ordering closed; only while no sale is open.
  void tmr_consumo_mesaTimer();
  // The kitchen poll's read of the back office is under way.
  bool CozinhaLendo() const { return FLeituraCozinha.Ocupado(); }
  // ---- pre-sales (venda_importacoes.cpp): the queue (F9), and the pre-sale it
  // concluded rung up with its items and taken to the payment panel.
  void menu_PrevendaClick();
  void ImportaPreVenda(const TPreVenda& preVenda, const std::vector<TItemOrdemServico>& itens);

  // ---- exchanges and vouchers (venda_troca.cpp)
  void troca_produtoClick();
  // The exchange form of the sale of that number (the sale-number panel).
  void TrocaDaVenda(const std::string& numero);
  void I1Click();
  void rz_voucher_trocaKeyPress(int key);
  // Form 1 chosen: the voucher's TROCA takes the voucher's value, fixed.
  void TrocaNaForma1();

  // ---- fuel station (venda_posto.cpp)
  // The fuel panel's start, at the sale screen's start on a fuel station.
  void IniciaPosto();
  // Enter on the pending dispensings: the selected one sold.
  void grid_abastecimentoKeyPress();
  void grid_abastecimentoEnter();
  void Abastecimento1Click();
  void Button2Click();
  // The dispensings list: the dispensings it charges join the sale it opened.
  void abastClick();
  // A dispensing charged in the fuel database, only while still pending,
  // and registered as an item of the open sale that keeps it; refused when
  // another till charged it first or the sale refused it (given back), or
  // when the fuel database did not answer.
  enum TAbastecimentoRegistrado { arRegistrado, arRecusado, arPostoSemResposta };
  TAbastecimentoRegistrado RegistraAbastecimento(const TItemAbastecimento& item);
  // The screen reset after a sale: the dispensing sold leaves the panel, and
  // the panel comes back (true) when it runs.
  bool AbastecimentoVendido();
  // The dispensing of an item cancelled in the open sale is pending again.
  void AbastecimentoCancelado(int64_t registro);
  TPainelPosto* PN_POSTO = nullptr;

  // ---- item screen
  QWidget* pn_principal;
  QLabel* lb_produto;
  QLineEdit* ed_barra;
  TEditNumerico* ed_qtde;
  TEditNumerico* ed_unitario;
  TEditNumerico* ed_total_item;
  QLabel* lb_total;
  QLabel* lb_item;
  QTableWidget* grid_topo;
  // The sale in progress, and the grid that shows its lines.
  TVendaAberta Venda;
  TGradeVenda* grid;
  // The authority's last answer "in operation", reused by the next NFC-e.
  TStatusSefaz StatusSefaz;
  // The till the sale runs on, handed to the screen by whoever makes it and
  // by the screen to the sale's models.
  TCaixaDaVenda Caixa;
  // The sale's document (DocumentoDaVenda.h).
  TDocumentoDaVenda Documento{Caixa, Venda, *this, StatusSefaz};
  // The receipts' PDF files and copies waiting to be made once the screen
  // is free.
  TPDFsDaVenda PDFsDaVenda{[this](const std::string& causa) { AvisaDocumentoNaoImpresso(causa); }};
  QLabel* lbModo;
  QLabel* lblHoraAtual;
  QLabel* lb_carga;
  // The back office as the number's renewal last found it: away (the till
  // sells on its own database), or back; empty while it never was away.
  QLabel* lb_retaguarda;
  QLabel* lb_operador;
  QLabel* lb_ecf_caixa;
  QLabel* lb_numero_serie;
  QLabel* lbvendedor;
  QLabel* lblconsumidor;
  QLabel* img_logo;
  QLabel* img_foto_produto;
  QLabel* imgImpressora;

  // ---- cancel-item, item discount and password panels
  QFrame* pn_cancelar_item;
  QLabel* lb_cancelar_item;
  TEditNumerico* ed_cancelar_item;
  QPushButton* bt_cancelar_item_sim;
  QPushButton* bt_cancelar_item_nao;
  QFrame* pn_desc_acres_item;
  QLabel* lb_desc_acres_item;
  TEditNumerico* ed_desc_acres_item;
  QPushButton* bt_desc_acres_item_sim;
  QPushButton* bt_desc_acres_item_nao;
  QFrame* pn_senha_cancelar;
  QLabel* lb_cancelar;
  QLineEdit* ed_senha;
  QWidget* teclado;

  // ---- payment panel
  QFrame* pn_fechamento;
  TEditNumerico* ED_DESC_ACRE;
  QComboBox* cb_desc_acre;
  QComboBox* cb_forma1;
  QComboBox* cb_forma2;
  QComboBox* cb_forma3;
  TEditNumerico* ed_forma1;
  TEditNumerico* ed_forma2;
  TEditNumerico* ed_forma3;
  QComboBox* cb_forma_parcela1;
  QComboBox* cb_forma_parcela2;
  QComboBox* cb_forma_parcela3;
  TEditNumerico* ed_total_pagar;
  TEditNumerico* ed_totalizador;
  TEditNumerico* ed_troco;
  QLabel* lb_troco = nullptr;         // "TROCO:", or "FALTA:" while money is still due
  TEditNumerico* ed_falta = nullptr;  // what is missing, in the change's place
  QPushButton* bt_confirmar_fechamento;
  QPushButton* bt_cancelar_fechamento;
  QPushButton* btncancelartef;
  QWidget* ED_FOCUS;  // the hidden holder of the focus while a confirmation runs

  // ---- sale-number panel
  QFrame* pn_numero_cupom;
  TEditNumerico* ed_numero_cupom;
  // ---- exchange voucher panel
  QFrame* pn_voucher_troca;
  TEditNumerico* rz_voucher_troca;

  // ---- command sets, timers
  QMenu* pop_principal;
  QMenu* pop_fechamento;
  QAction* Oramento1;
  // Shown only where service orders are allowed (Ajustes.PermiteOS), and gone once
  // the fuel panel is.
  QAction* Menu_os;
  QTimer* timer_balanca;
  QTimer* TimerTroco;
  QTimer* tmrHoraAtual;
  QTimer* timer_carga;
  QTimer* tmr_consumo_mesa;

  int iImpressora = 0;

  // The command set in force (null: none) and the action of a menu entry by
  // caption (without the key it shows).
  QMenu* MenuAtivo() const { return FMenuAtivo; }
  // The scale's last weighing: its stable weight sells the item weighed.
  const TPesagem& Pesagem() const { return FPesagem; }
  void SetMenuAtivo(QMenu* menu);
  QAction* Comando(const QString& legenda) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  void MontaTela();
  void MontaPaineis();
  void MontaFechamento();
  void MontaComandos();
  void FocoCodigo();
  void MostraLogo();
  void AtualizaCarga();
  // lb_retaguarda told when the back office went away or came back.
  void MostraRetaguarda();
  bool FRetaguardaFora = false;
  void ModoDocumento();
  // The mode label (lbModo): a text in a colour; the service status; how
  // the last NFC-e was issued.
  void MostraModo(const char* texto, const char* cor);
  void MostraStatusSefaz(bool emOperacao) override;
  void AvisaSefazOffline(const std::string& texto) override;
  void AvisaDocumentoNaoEmitido(const std::string& causa, TNaoEmitido porque) override;
  void MostraModoDoDocumento() override;
  void CancelaVendaAberta();
  void MontaNumeroCupom();
  void MontaVoucherTroca();
  void MontaPosto();
  // The table's or tab's lines rung up into a new sale (venda_mesas.cpp).
  void LancaConsumo(const TConsumoMesa& consumo, bool automatico);
  // The hand-over flags of a table cleared.
  void LiberaMesa();
  // ---- what the sale holds on the back office (OrigemDaVenda.h)
  TOrigemDaVenda FOrigem{Caixa, Venda, *this};
  // ---- the screen as the sale's model sees it (venda_origem.cpp)
  void Mensagem(const std::string& texto, TTomMensagem tom) override;
  void MensagemAnterior() override;
  void Recusa(const std::string& texto) override;
  void Avisa(const std::string& texto) override;
  bool Pergunta(const std::string& texto) override;
  bool Desiste(bool cancela) override;
  void RetaguardaSilenciosa(const std::string& causa) override;
  bool TentaRetaguardaOutraVez(const std::string& texto) override;
  void AvisaRetaguardaFora(const std::string& texto) override;
  // The line's kitchen ticket printed (it is marked printed by the next
  // read); false when the printer failed (the line waits for the next tick).
  bool ImprimeTicket(const TConsumoCozinha& linha);
  // The kitchen poll's read of the back office started.
  void LeCozinha(const TConnectionParams& retaguarda, bool linhas);
  // The lines the kitchen poll read: their tickets, and a table paid on
  // ordering closed.
  void ImprimeCozinha(const std::vector<TConsumoCozinha>& linhas);
  // The back office did not answer the kitchen poll.
  void CozinhaSemRetaguarda(const std::string& causa);
  TEstadoCozinha FCozinha;
  // The kitchen poll's reads of the back office, off the screen's thread.
  TTrabalhoRemoto FLeituraCozinha{this};
  // The confirmation's steps (ConfirmacaoVenda.h).
  TConfirmacaoVenda FConfirmacao{Caixa, Venda, *this, Documento, FOrigem};
  // What the confirmation asks of the screen (venda_confirmacao.cpp).
  void AvisaVendaNaoGravada(const std::string& causa) override;
  void Recusa(const std::string& mensagem, bool foca) override;
  void Informa(const std::string& texto) override;
  void AvisaCartoesDesfeitos(const std::string& texto) override;
  void AvisaErro(const std::string& texto) override;
  bool PerguntaAoCaixa(const std::string& texto) override;
  void AvisaVendaNaoConcluida(const std::string& causa) override;
  void ConfirmacaoDesfeita(const std::string& motivo) override;
  void Exige(const std::string& mensagem) override;
  void LiberaConfirmar(bool foca) override;
  void PagamentoRestaurado() override;
  void PagaComCartoes(const TCartoesPagamento& cartoes) override;
  void ImprimeDocumento(const TDocumentoVenda& doc, bool carregar) override;
  void AvisaDocumentoNaoImpresso(const std::string& causa) override;
  void VoltaAosItens() override;
  void VendaConcluida() override;
  // What the restart asks of the screen (venda.cpp, venda_origem.cpp).
  void VendaRecuperada(bool achada) override;
  bool PerguntaObrigatoria(const std::string& texto) override;
  // The restart of a sale left open (RetomadaVenda.h).
  TRecuperacaoVenda FRecuperacao{Caixa, Venda, *this, FOrigem, FConfirmacao};
  void ReiniciaTela();
  // The document of the sale just recorded offered by e-mail to `email`,
  // the address its customer brought (none: the cashier types one); no
  // later sale is sent to it.
  void OfereceEmail(std::string email);
  // At the start: the sale whose document exists finished with it.
  void ConcluiVendaRecuperada();
  // The receipt's PDF in the till's PDF folder (when `registro.PDF`: an
  // NFC-e named by its key, a receipt as its XML) and its copies for a
  // print queue, queued with its layout (one the wait made), or to be laid
  // out when made; the document is the one the NF-e component holds.
  // `pendente`: its note in the print spool, when a start took it over.
  void AgendaPDFDocumento(TDocumentoAImprimir registro, const TRelDocumento* recibo,
                          std::unique_ptr<TArquivoPendente> pendente = {});
  // The SAT CF-e's copies, laid out when made (of the CF-e `id` the SAT
  // component holds then, or loaded again from its file).
  void AgendaExtrato(TDocumentoAImprimir registro, const std::string& id,
                     std::unique_ptr<TArquivoPendente> pendente = {});
  // At the start: what a till that stopped left in the print spool (its
  // receipt's lines, its documents' copies and PDFs) is made, each once.
  void RetomaImpressoes();
  void ImprimeCopias(bool& preview, const std::function<void()>& completo, const std::function<void()>& resumido);
  void ImprimeDelivery();
  // The PDFs this confirmation wrote (title, file), told to the cashier
  // once the sale is recorded: no dialog stands before the records.
  std::vector<std::pair<std::string, std::string>> FPDFsGravados;
  void AvisaPDFsGravados();
  // The cancellation report of a sale given up and recorded cancelled with
  // an imported document (its "VENDA CANCELADA" went to the receipt printer
  // once its record was committed; a printer that fails is logged: the sale
  // stays cancelled).
  void ImprimeVendaDesistida(const std::string& codigo);
  // Cancels the sale the query stands on (none: "Cupom não encontrado!").
  bool CancelaVenda(TQuery& venda);
  bool FConfirmando = false;
  // The message line says what the cashier must act on, or what was
  // refused, until the next key (MostraRecusa).
  bool FMensagemAteATecla = false;
  // The reason shown, in red until the next key, with nothing dropped (the
  // refusal dropped it already).
  void MostraAteATecla(const std::string& texto);
  // True when the key being acted on was typed while the till worked: what
  // commits a sale refuses it (RecusaTeclaRetida), and the cashier reads
  // why, as for any refusal.
  bool RecusaTeclaAdiantada();
  // The message line painted, nothing else changed.
  void PintaDisplay(const std::string& texto, const QColor& cor);
  // A receipt line or job that fails on the printer's worker, told in a
  // notice in the words the line's routine would have used: it refuses
  // nothing the cashier typed, so it neither takes the keyboard nor drops
  // the keys typed ahead; and a wait for a failing printer's answer told
  // while it lasts.
  TTelaQueImprime FTelaQueImprime{
      [](const std::string& mensagem) { Notifica(mensagem, "Impressora"); },
      [this](bool esperando) {
        if (esperando)
          Mensagem("AGUARDE... IMPRIMINDO", TTomMensagem::Espera);
        else
          MensagemAnterior();
      }};
  void RecusaItem(const std::string& mensagem);
  bool QuantidadeAceita(const std::string& texto);
  void PassoFinal();
  void AbrePainelDesconto();
  void FechaPainel(QFrame* painel);
  void Retoma(QWidget* campo);
  void AtualizaTotais();
  void Cabecalho(const std::string& numero, TDateTime hora);
  bool EncontraItem(const std::string& numero, bool& segundaLinha);
  int LinhaSelecionada() const;
  // Back on the payment panel from the password panel: its keys and form 1.
  void VoltaAoPainel();
  // What the cashier typed or chose in a field of the panel, into the
  // payment (nothing while the panel is being drawn).
  void PagamentoDigitado(QObject* campo);
  bool FMostrandoPagamento = false;
  TEditNumerico* EdForma(int forma) const;
  QComboBox* CbForma(int forma) const;
  QComboBox* CbParcela(int forma) const;
  // The panel's field of the payment's (none: null).
  QWidget* CampoDoPainel(const TCampoPagamento& campo) const;
  // The forms' lists with the payment forms of the till.
  void CarregaListas(const std::vector<std::string>& nomes);
  // A discount or surcharge the payment refused, told as the panel tells it
  // (a supervisor's password asked for one that waits for it).
  void MostraRecusaDesconto(const TRecusaDesconto& recusa);
  void MostraTroco();
  // Why the sale was not made, for the order module's answer (its bridge
  // holds it; a till without the module has none to tell).
  void ErroParaOModulo(const std::string& motivo);
  QWidget* DestinoDaVolta(QObject* campo) const;
  bool VoltaFoco(QObject* deixado);

  // The message line shown before the one now (Imprime_display_anterior).
  std::string FTextoAnterior;
  QColor FCorAnterior;
  // The keypad's display is cleared by the next key typed into the code.
  bool FLimpaDisplay = false;
  // The cashier changed the kind of the sale's discount (discount or
  // surcharge) on the payment panel.
  bool FAlteraTipoDesconto = false;
  // A field of the payment panel hands the focus back as it is left.
  bool FVoltaFoco = false;
  // The pre-sale queue is offered on this till.
  bool FPermitePrevenda = false;
  // The item number the discount panel asks to confirm.
  std::string FItemDesconto;
  // The restaurant table being closed automatically (its lines paid on
  // ordering); empty otherwise.
  std::string FMesaConsumir;
  // A panel's edit lets the focus go (Enter or Esc ended it).
  bool FSairCampo = false;
  QWidget* FConteudo;  // the design area, centred in the form
  QMenu* FMenuAtivo = nullptr;
  bool FPesoDaBalanca = false;
  bool FBalancaLigada = false;  // scale polling (F10) on
  TPesagem FPesagem;
  bool FMostrado = false;
  // A cash screen covers this one (SobOutraTela), and whether it closed it.
  bool FSobOutraTela = false;
  bool FFechadaSobOutraTela = false;
  std::string FDescontoTexto;  // the amount of the item discount in confirmation
  std::string FItemCancelar;   // the item number the cancel panel asks to confirm
  // Selects the row of the item a panel showed; false (panel closed, the
  // refusal shown) when it is gone or no longer live.
  bool SelecionaItemMostrado(const std::string& numero, QFrame* painel, const std::string& recusa);
  void CancelaItemMostrado();
  Currency FDescontoValor;
};

inline TfrmVenda* frmVenda = nullptr;

// The sale screen after a login, on the till given: created, given the
// operator's labels, shown modally and freed.
void MostraTelaVenda(QWidget* dono, TCaixaDaVenda caixa);

// True when the till, opened at `abertura`, was opened one whole day or more
// before now.
bool VerificaCaixaAbertoAtrasado(TDateTime abertura);
