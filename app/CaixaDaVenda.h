// The till a sale runs on, as the sale's model sees it: the till's local
// database, its settings and the operator at it, the receipt printer, the
// fiscal components with their NFC-e settings, the payment names it shows
// and where its back office and fuel station are. The sale screen and the
// models of the sale are handed one and reach nothing of the data module:
// in the program the data module builds it (Tfrmmodulo::CaixaDaVenda), a
// test builds it from a connection and the components.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ComponentesFiscais.h"
#include "app/TiposPagamento.h"
#include "platform/Classes.h"
#include "platform/DateUtils.h"
#include "platform/db/Database.h"

// PARAMETROS columns of this till that the sale and back-office screens
// consult as they work, as stored (each reader states its rule). Read at
// start, and again whenever the program itself changes PARAMETROS (web
// import, printer-kind switch), so that no screen queries a column at each
// use. The counters the sale moves (NFCE_NUMERO,
// MODULO_NUMPED, MODULO_LAVRENCA_NUMBAT) and the open-sale state (PDV_ABERTO)
// are not settings: the data module reads them where they are used.
struct TParametrosCaixa {
  int ATIVA_N_FISCAL = 0;
  int ATIVA_PRE_VENDA = 0;
  int BALANCA_PUXA_PESO = 0;
  int CONFERE_CASA_DECIMAL = 0;
  int ENVIA_EST = 0;
  int GAVETA_TIPO = 0;
  int HAB_2V_SANGRIA = 0;
  int IDENTIFICA_VENDEDOR = 0;
  int IMP_ENC = 0;
  int IMP_PRODUTOS = 0;
  int IMPRESSORA_TIPO = 0;
  int LIMITE_PRECO = 0;
  int MOSTRA_BALAO_PRODUTO = 0;
  int NFCE_GERAR_PDF = 0;
  int NFCE_MOSTRAPREVIEW_DANFE = 0;
  int NFCE_SAT = 0;
  int NFCE_SERIE = 0;
  int NFCE_TIPO_DANFE = 0;
  int PERGUNTA_DELIVERY = 0;
  int PERGUNTA_EMAIL = 0;
  int PERGUNTA_IMPRESSAO = 0;
  int PERGUNTA_PLACA = 0;
  int PERGUNTAR_NFCE = 0;
  int QTD_VIAS_FECHAMENTO = 0;
  int SOLICITA_DES = 0;
  int TIPO_Z = 0;
  std::string IMPRESSORA_MODELO;
  std::string MODULO_TIPO;
  std::string NFCE_PASTA_CANCELADAS;
  std::string NFCE_PASTA_CONTINGENCIAS;
  std::string NFCE_PASTA_PDF;
  std::string NFCE_PASTA_TRANSMITIDAS;
  std::string NFCE_PASTA_VALIDADAS;
  std::string NFCE_PATHSALVAR;
  std::string PASTA_XML_COMPROVANTES;
  std::string TEXTO_RODAPE;
};
// The kinds of receipt printer and cash drawer (PARAMETROS IMPRESSORA_TIPO
// and GAVETA_TIPO of this till).
enum TImpressora { SemImpressora = 0, NaoFiscal = 1, Fiscal = 2 };
enum TGaveta { SemGaveta = 0, GavImpNaoFiscal = 1, GavImpFiscal = 2 };
// The pause after every line written straight to the receipt printer's
// device, in milliseconds (its buffer is small): cfg/cfg.ini [Impressora]
// Pausa, 50 when absent.
inline constexpr int kPausaImpressoraPadrao = 50;

struct TFormaPgto {
  std::string Nome;
  int id = 0;
  int forma_tipo = 0;
};

// The receipt printer the sale prints on: its kind, its port, its serial
// settings, the pause after every line (milliseconds) and the blank lines
// that end a printout.
struct TImpressoraCaixa {
  TImpressora Tipo = SemImpressora;
  std::string Porta;
  std::string Serial;
  int Pausa = kPausaImpressoraPadrao;
  int LinhasFinal = 5;
};

// The issuer of the till's documents (the first EMITENTE row).
struct TEmitenteCaixa {
  std::string Nome, Fantasia, CEP, Telefone, CNPJ, IE, CNAE, IM;
};

// What the till is set to and who works at it: one object for the program's
// run, owned by the data module (Tfrmmodulo::Ajustes) and handed by reference
// to every till it builds. The data module reads it from cfg/cfg.ini,
// PARAMETROS, CONFIG, EMITENTE and FORMAS at start and again when the shop
// changes them (the settings screen, a load or web import, the printer-kind
// switch); the login writes the operator, the till's opening its state.
// The sale writes none of it: what is one sale's (its seller, the vehicle
// on its receipt, the order's kind of document, the customer's address) is
// the open sale's, TVendaAberta.
struct TAjustesVenda {
  // ---- the till and its run mode
  // The till: its number, its series ("CX" and the number), its run mode
  // for the program's life (1 when it issues fiscal documents, NFC-e or
  // CF-e, 0 for receipts only; an order of the order module may ask its
  // own sale otherwise, TVendaAberta::Fiscal); whether its local database
  // is Firebird.
  int Caixa = 0;
  std::string Serie;
  int Fiscal = 0;
  bool Firebird = false;
  // Whether the till is open, and since when (date and time).
  bool CaixaAberto = false;
  TDateTime AberturaCaixa = 0;
  // The till's business date; when the operator's shift began (ADM
  // DATA_USUARIO).
  TDateTime Data = 0;
  TDateTime AberturaOperador = 0;

  // ---- operator and supervisor
  // The operator logged in, and the name shown and printed.
  int Operador = 0;
  std::string NomeOperador;
  // The supervisor who authorised last, recorded with what the
  // authorisation let through (withdrawal, supply, cancellation).
  int Supervisor = 0;

  // ---- devices
  TImpressoraCaixa Impressora;
  // The cash drawer's kind, and its port and the kitchen printer's (empty:
  // none of its own).
  TGaveta Gaveta = SemGaveta;
  std::string PortaGaveta;
  std::string PortaCozinha;
  // The scale: the digits of a weighed item's code, its reading timeout.
  int DigitosBalanca = 0;
  int TempoBalanca = 0;
  // The keyboard model (1: the one with its own display).
  int ModeloTeclado = 0;
  // The touch-screen login form and keypads (PARAMETROS HAB_TOUCH).
  bool Touch = false;

  // ---- PARAMETROS of the till (yes/no columns 0 for yes where they stay ints)
  TParametrosCaixa Parametros;
  int CopiasDanfe = 0;
  int IdentificaCodCupom = 0;
  bool BloqueiaEstoqueNegativo = false;
  bool FechamentoAgrupaVendedor = false;
  // Whether the product's stock shows as an item is sold.
  bool ExibirEstoque = false;
  bool Web = false;
  // The fuel station's till.
  bool Posto = false;
  bool ImprimeFechamento = false;
  std::string DescontoAcrescimo;
  std::string TipoDanfe;
  // The supervisor's password asked to cancel an item, a receipt, to give
  // a discount or surcharge and to close the till.
  bool SenhaCancelaItem = false;
  bool SenhaCancelaCupom = false;
  bool SenhaDescontoAcrescimo = false;
  bool SenhaFechamento = false;
  // Whether store credit is taken at this till (CADASTRA_CRED).
  bool CadastraCrediario = false;
  // The logo on the printouts: whether, and its file.
  bool LogoHabilitado = false;
  std::string CaminhoLogo;
  int CasasDecimais = 2;
  bool TEF = false;
  bool TEFTecBan = false;
  // Whether the till's closing is e-mailed.
  bool EmailFechamento = false;
  // Whether the customer is identified as the item is entered (none asks it).
  bool IdentificaConsumidor = false;
  // The external order module drives the sale screen (MODULO_ATIVADO), and
  // its name: its folder and program are named after it.
  bool ModuloExterno = false;
  std::string NomeModulo = "quorsys";

  // ---- CONFIG of the shop (yes/no columns 1 for yes)
  int SenhaDesconto = 0;
  double DescontoMaximo = 0;
  // Whether the sale prints the credit-sale voucher and the voucher the
  // second copy of the items.
  int ComprovanteCrediario = 0;
  int ComprovanteCrediarioProduto = 0;
  std::string TotalizadorRecebimento, NomeTotalizadorRecebimento;
  std::string IndiceSangria, IndiceSuprimento;
  bool MudaQuantidade = false;
  bool MudaUnitario = false;
  bool MudaTotal = false;

  // ---- cfg/cfg.ini and the screens' own choices
  // The product lookup's sort column, and the copies of the till's closing.
  int ColunaConsultaProdutos = 0;
  int ViasFechamento = 1;
  // What the local settings file allows: service orders charged at the
  // till ([Retaguarda] OrdensServico), the quotes' DAV printed from their
  // list ([Retaguarda] ImprimeDAV), the shop's line of business ([Posto]
  // Ramo; "3" a fuel station with its panel).
  bool PermiteOS = false;
  bool PermiteDAV = false;
  std::string Ramo;

  TEmitenteCaixa Emitente;
  // The payment names by kind (app/TiposPagamento.h).
  std::array<TStringList, TIPOS_PAGAMENTO> Formas;
};

// The issuer of the first EMITENTE row the till names; none when there is none.
std::optional<TEmitenteCaixa> LeEmitente(TConnection& banco);
// This till's settings of PARAMETROS as stored (the row of `caixa`).
TParametrosCaixa LeParametrosCaixa(TConnection& banco, int caixa);
// The number the till's next NFC-e takes, and the order module's order
// number, as PARAMETROS holds them now (0 when no row or null).
int NumeroNFCeDoCaixa(TConnection& banco, int caixa);
int NumeroPedidoDoCaixa(TConnection& banco, int caixa);
// The module's count of items made through it, as PARAMETROS holds it now.
int NumeroBatidosDoCaixa(TConnection& banco, int caixa);
// "SIM" while a sale is open on the till (PDV_ABERTO), as PARAMETROS holds it
// now; empty when no row or null.
std::string SituacaoDoCaixa(TConnection& banco, int caixa);
// Whether the till serves restaurant tables (HABILITA_MESA "1").
bool MesasNoCaixa(TConnection& banco, int caixa);
// The till's payment names by kind, as FORMAS holds them (in code order).
std::array<TStringList, TIPOS_PAGAMENTO> LeFormasPorTipo(TConnection& banco);
// The payment names the till shows, in the till's order of kinds, each with
// its kind's forma_tipo; those this till's FORMAS_PGTO flags ("0" at their
// place) hide left out.
std::vector<TFormaPgto> FormasMostradas(const std::array<TStringList, TIPOS_PAGAMENTO>& formas, TConnection& banco,
                                        int caixa);
// The name of the user of that code (ADM); empty when there is none.
std::string NomeDoUsuario(TConnection& banco, int codigo);
// The forma_tipo of the payment name (exact; the last in id order); -1
// when none.
int TipoDaForma(const std::vector<TFormaPgto>& formas, const std::string& forma);

// The back office of the till: its shared connection, where it is (none:
// the till has none), and the connection opened again from the settings
// (raising its failure; a till without one left unconnected).
struct TRetaguardaCaixa {
  // The shared connection closed, so that the next use opens it anew.
  void Fecha() const {
    if (Conexao) Conexao->Close();
  }

  TConnection* Conexao = nullptr;
  std::function<std::optional<TConnectionParams>()> Onde = [] { return std::optional<TConnectionParams>(); };
  std::function<void()> Abre = [] {};
  // The till's number proven held on it, or the back office found away
  // (ConfereNumeroCaixa, app/CaixaUnico.h), raising why not, the function
  // given told before it waits for a renewal; `exige`: proven only. A till
  // built apart holds none.
  std::function<void(const std::function<void()>& aoRenovar, bool exige)> ConfereNumero =
      [](const std::function<void()>&, bool) {};
  // Whether the number's renewal found the back office away
  // (RetaguardaFora); a till built apart never does.
  std::function<bool()> Fora = [] { return false; };
};

// The contingency window of the till's NFC-e, which lives as long as the
// program: whether contingency is forced (by the cashier, or by the
// authority's failures), until when, and how many minutes the next window
// of failures lasts.
struct TJanelaContingencia {
  bool Forcada = false;
  TDateTime Ate = 0;
  int Minutos = 5;
  // A window of failures opened now; the next one lasts five minutes more.
  void Abre() {
    Ate = Now() + Minutos / 1440.0;
    Minutos += 5;
  }
};

// Where the till's receipt printer (TImpressao, sale/UImpressao.h) is kept
// once made: the sale's printing routines make it the first time they are
// asked for it (ImpressaoDoCaixa, sale/UFuncoes.h), as this library builds
// none.
class TImpressao;
struct TLocalImpressao {
  std::shared_ptr<TImpressao> Impressao;
};

// What the screen says while a step waits for the back office to renew the
// till's number (TCaixaDaVenda::RecusaDoNumero).
inline const std::string kConfirmandoNumero = "AGUARDE! CONFIRMANDO NA RETAGUARDA O NÚMERO DESTE CAIXA...";

class TCaixaDaVenda {
public:
  // `ajustes` is what the till is set to, shared with its owner (in the
  // program the data module's) for the till's whole life; `formas` are the
  // payment names the till shows, in their order.
  TCaixaDaVenda(TConnection& banco, TComponentesFiscais& fiscais, TConfiguracaoNFCe& configuracao,
                TAjustesVenda& ajustes, const std::vector<TFormaPgto>& formas)
      : FBanco(banco), FFiscais(fiscais), FConfiguracao(configuracao), FAjustes(ajustes), FFormas(formas) {}

  TConnection& Banco() const { return FBanco; }
  // Read-only to the sale: what the shop changes while the till runs goes
  // through the data module's routines below (GerenteLiberou,
  // TrocaImpressora, LeColunaConsulta...), and what is one sale's is the
  // open sale's (TVendaAberta, sale/VendaAberta.h).
  const TAjustesVenda& Ajustes() const { return FAjustes; }

  TVexoNFe& NFCe() const { return *FFiscais.NFCe; }
  TVexoNFeDANFCEFR& DANFE() const { return *FFiscais.DANFE; }
  TVexoSAT& SAT() const { return *FFiscais.SAT; }
  // The NFC-e settings read now and applied; the last read applied again.
  void ConfigurarNFCe() const { FConfiguracao.Configura(); }
  void ReaplicarNFCe() const { FConfiguracao.Reaplica(); }

  const std::vector<TFormaPgto>& FormasPagamento() const { return FFormas; }
  int TipoDaForma(const std::string& forma) const { return ::TipoDaForma(FFormas, forma); }

  // What the sale moves in the till's PARAMETROS, read as it is used: the
  // number the next NFC-e takes, the order module's order number and its
  // count of items made.
  int NumeroNFCe() const { return NumeroNFCeDoCaixa(FBanco, Ajustes().Caixa); }
  int NumeroPedidoModulo() const { return NumeroPedidoDoCaixa(FBanco, Ajustes().Caixa); }
  int NumeroBatidosModulo() const { return NumeroBatidosDoCaixa(FBanco, Ajustes().Caixa); }
  std::string NomeDoUsuario(int codigo) const { return ::NomeDoUsuario(FBanco, codigo); }

  // Before a sale opens, is issued, printed or recorded: empty when the
  // till's number is proven held or its back office was found away (the
  // sale goes on on the till's own database), otherwise what the cashier is
  // told (the real cause logged). A number another till took stops the till
  // from the screen's thread. `aoEsperar` is told before the check waits on
  // the back office (the screen says so). `exigeRetaguarda`, before the
  // sale takes a document of the back office under the till's number: only
  // a number proven held will do.
  std::string RecusaDoNumero(const std::function<void()>& aoEsperar = {}, bool exigeRetaguarda = false) const;

  TRetaguardaCaixa Retaguarda;
  // The till's contingency window, shared by the copies of the till: the
  // program's is the data module's; a till built apart has one of its own.
  std::shared_ptr<TJanelaContingencia> Contingencia = std::make_shared<TJanelaContingencia>();
  // The order of the external order module the sale is made for: the
  // number the module last read (its command 2) or the last order done, 1
  // before any; shared by the copies of the till: the program's is the
  // data module's.
  std::shared_ptr<int> PedidoDoModulo = std::make_shared<int>(1);
  // The till's receipt printer, shared by the copies of the till so that
  // all print on one: the program's is the data module's, which ends it
  // with the program; a till built apart has one of its own.
  std::shared_ptr<TLocalImpressao> Impressao = std::make_shared<TLocalImpressao>();
  // Where the fuel station's database is (null: nowhere set).
  const TConnectionParams* Posto = nullptr;

  // ---- what the sale screen asks of its till besides the models
  std::string SituacaoPDV() const { return SituacaoDoCaixa(FBanco, Ajustes().Caixa); }
  bool MesasHabilitadas() const { return MesasNoCaixa(FBanco, Ajustes().Caixa); }
  // The SAT's receipt, and the SAT's settings of this till and of
  // cfg/cfg.ini [SAT] applied to SAT() (ConfiguraSat).
  TVexoSATExtratoFortes& Extrato() const { return *FFiscais.Extrato; }
  void ConfigurarSat() const { ConfiguraSat(SAT(), FBanco, Ajustes().Emitente); }
  // The till's non-fiscal counters (GNF, GRG) as the back office's last
  // report left them: the marks of a sale opened now.
  std::pair<std::string, std::string> ContadoresNaoFiscais() const;
  // What stays the data module's, since it moves the program's state (the
  // program's wiring, Tfrmmodulo::CaixaDaVenda): a password of a user of
  // that level, which records the supervisor; the issuer read again for the
  // receipts (false when there is none); the till's settings of the screens
  // read again after PARAMETROS changed; the printer kind the cashier
  // switched to (Ctrl+F8), stored and taken; the product search's column
  // read again from CONFIG; an e-mail through the till's account (its
  // failure's text, empty when sent). A till built apart lets no supervisor
  // in, has its issuer, reads and stores nothing and sends nothing.
  std::function<bool(const std::string& senha, const std::string& nivel)> GerenteLiberou =
      [](const std::string&, const std::string&) { return false; };
  std::function<bool()> CarregaEmitente = [] { return true; };
  std::function<void()> RelerParametros = [] {};
  std::function<void(int tipo)> TrocaImpressora = [](int) {};
  std::function<void()> LeColunaConsulta = [] {};
  std::function<std::string(const std::string& titulo, const std::string& corpo, const std::string& anexo,
                            const std::string& email)>
      EnviarEmail = [](const std::string&, const std::string&, const std::string&, const std::string&) {
        return std::string("e-mail não configurado");
      };

private:
  TConnection& FBanco;
  TComponentesFiscais& FFiscais;
  TConfiguracaoNFCe& FConfiguracao;
  TAjustesVenda& FAjustes;
  const std::vector<TFormaPgto>& FFormas;
};
