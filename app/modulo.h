// Tfrmmodulo: the shared data module, created once at start. It holds the
// three database connections (the local database, the back office, the fuel
// station), the shared queries the screens use, the in-memory payment-form
// and tax-rate tables, and the one-value lookups by which every screen reads
// single settings. Creating it connects the local database, normalises the
// settings tables, loads this till's settings into its settings object (Ajustes),
// connects the back office and prepares the fuel-station connection.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <memory>

#include "app/CaixaDaVenda.h"
#include "app/ComponentesFiscais.h"
#include "fiscal/base/VexoValidador.h"
#include "platform/db/Database.h"
#include "platform/Variants.h"

class TVexoNFe;
class TVexoNFeDANFCEFR;
class TVexoSAT;
class TVexoSATExtratoFortes;
class TVexoMail;

class Tfrmmodulo {
public:
  // DataModuleCreate.
  Tfrmmodulo();
  ~Tfrmmodulo();
  Tfrmmodulo(const Tfrmmodulo&) = delete;
  Tfrmmodulo& operator=(const Tfrmmodulo&) = delete;

  // One value of the first row of a table ("SELECT campo FROM tabela");
  // null when the table is empty. Names come from the program only.
  Variant RetornaCampoTabela(const std::string& CampoRetorno, const std::string& TABELA);
  // The column of the row whose key column equals the value: as integer (0
  // when no row or null) or as text (empty when no row or null).
  int RetornaIntegerTabela(const std::string& CampoRetorno, const std::string& TABELA, int ValorChave,
                           const std::string& Campochave);
  std::string RetornaStringTabela(const std::string& CampoRetorno, const std::string& TABELA, int ValorChave,
                                  const std::string& Campochave);

  // This till's settings of the screens (Ajustes.Parametros) read again: after
  // the program itself changed PARAMETROS.
  void LerParametrosTelas();
  // The printer kind the cashier switched to on the sale screen (Ctrl+F8):
  // the till's kind when it is one (0 none, 1 non-fiscal, 2 fiscal), stored
  // in every PARAMETROS row (IMPRESSORA_TIPO) and the screens' settings read
  // again.
  void TrocaImpressora(int tipo);
  // The product search's second column (CONFIG COLUNA_CONSULTA_PRODUTOS,
  // Ajustes.ColunaConsultaProdutos), read as the sale screen shows.
  void LeColunaConsultaProdutos();
  // The number the next NFC-e takes (NFCE_NUMERO), read at the moment it is
  // used.
  int NumeroNFCe();

  // The issuer's data of the receipts (Ajustes.Emitente) from the first
  // EMITENTE row of the till; false when there is none.
  bool CarregaDadosEmitente();

  // A password of a user of that level (active users only): sets Ajustes.Supervisor.
  bool GerenteLiberou(const std::string& senha, const std::string& nivel);

  // The payment forms of the local table, by kind, and the names this till
  // shows: at start, and again when an import brought new ones (the next
  // sale screen offers them).
  void CarregaFormas();
  // The payment names this till shows (tbForma_Pgto); false after showing
  // "Erro ao carregar formas de pagamento".
  bool LerFormasPagto();
  // The forma_tipo of the name (exact; the last in id order); -1 when none.
  int tbeFormaparaIntTipo(const std::string& forma) const;

  // Connections.
  TConnection Conexao_pdv;
  TConnection Conexao_server;
  TConnection conexao_posto;
  // Parameters of the fuel-station connection, opened by the fuel screens.
  TConnectionParams ParametrosPosto;
  // The NFC-e's contingency window, for the program's whole run: every till
  // the data module builds shares it.
  std::shared_ptr<TJanelaContingencia> JanelaContingencia = std::make_shared<TJanelaContingencia>();
  // The order module's order the sales are made for, for the program's
  // whole run: every till the data module builds shares it.
  std::shared_ptr<int> PedidoDoModulo = std::make_shared<int>(1);
  // The receipt printer, for the program's whole run: every till the data
  // module builds prints on it, and it prints (or tells) what still waits
  // as the data module ends.
  std::shared_ptr<TLocalImpressao> Impressao = std::make_shared<TLocalImpressao>();

  // Shared queries on the local connection.
  TQuery qr_parametros{&Conexao_pdv, "select * from parametros"};
  TQuery qr_NAO_FISCAL{&Conexao_pdv, "select * from NAO_FISCAL;"};
  TQuery QConsulta{&Conexao_pdv};
  TQuery query{&Conexao_pdv};
  // Shared queries on the back office, each on one of its tables.
  TQuery qradic_mestre{&Conexao_server, "select * from C000000"};
  TQuery qr_servidor{&Conexao_server};
  TQuery query_servidor{&Conexao_server};
  // On the fuel-station connection.
  TQuery qr_baixa_abast{&conexao_posto};

  // The back-office connection opened again from this till's settings;
  // failures are logged, or handed to `falha` when the caller keeps them.
  void ConectaRetaguarda(std::string* falha = nullptr);
  // The same, raising the connection's failure (EDatabaseError); a till
  // without a back office is left unconnected.
  void AbreRetaguarda();
  // Where this till's back office is (none: the till has none).
  std::optional<TConnectionParams> ParametrosRetaguarda();

  // The document validator of the screens (ignores "./-").
  TVexoValidador docValidador;

  // ---- the fiscal components (app/ComponentesFiscais.h, hooked to the
  // screen in moduloFiscal.cpp): the NF-e component with its NFC-e receipt
  // printer, the SAT component with its receipt, made with their fixed
  // settings when the module is created; below by the names the screens use.
  TComponentesFiscais Fiscais{Conexao_pdv};
  TVexoNFe* const VEXONFCe = Fiscais.NFCe.get();
  TVexoNFeDANFCEFR* const VEXODANFENFCe = Fiscais.DANFE.get();
  TVexoSAT* const VexoSAT = Fiscais.SAT.get();
  TVexoSATExtratoFortes* const VexoSATExtratoFortes = Fiscais.Extrato.get();
  // The NFC-e settings of the first PARAMETROS row and of cfg/cfg.ini [NFCe]
  // read and applied to VEXONFCe (before every use of the component).
  void ConfigurarNFCe();
  // The same settings as last read applied again (what another use of the
  // component changed is undone), read only when they changed since: a
  // sale's document does not read them at every sale.
  void ReaplicarNFCe();
  // The component's activity shown in the status window.
  void VEXONFCeStatusChange();
  void VexoSATMensagemSEFAZ(int ACod, const std::string& AMensagem);
  // An e-mail through the account of cfg/cfg.ini [Email]; to `email`, or to
  // femail_strDest when empty; the attachment when the file exists. A
  // failure is logged, and its text returned (empty when sent).
  std::string EnviarFEmail(const std::string& Titulo, const std::string& Corpo, const std::string& Anexo,
                           const std::string& email);
  // Whether cfg/cfg.ini names an e-mail server to send through.
  static bool EmailConfigurado();

  // What this till is set to and who works at it, for the program's whole
  // run: read at start, read again where the shop changes it; every till
  // the data module builds reads this one object.
  TAjustesVenda Ajustes;

  // The till the sale runs on: the local database, the fiscal components
  // with their NFC-e settings, the settings above, the payment names, the
  // back office and the fuel station of this module, and the routines of
  // this module the sale screen asks for.
  TCaixaDaVenda CaixaDaVenda();

  // In-memory table: payment names of this till (by id).
  std::vector<TFormaPgto> tbForma_Pgto;

private:
  void ConectaBancoLocal();
  void FalhaBancoLocal(const std::string& causa);
  // At start: whether the back office answers and this till holds its
  // number there, asked as a step (app/PassoRemoto.h: off the screen's
  // thread, bounded by TempoLimite), a notice telling the cashier that the
  // till waits once it takes a moment; then the connection opened. A back
  // office that does not answer is logged and start-up goes on without it;
  // so does one missing tables of the till's own that its user could not
  // make, told in one message with the statements that make them.
  void IniciaRetaguarda();
  void NormalizaParametros();
  void LerParametrosCaixa();
  void PreparaPosto();
  void LerFormas();
  void LerConfig();
  void LerParametrosRestantes();
  // What the local settings file allows the sale (service orders, the
  // quotes' DAV) and the shop's line of business.
  void LerConfiguracaoLocal();
  // What the components show on the screen: their activity and the SAT's
  // messages.
  void LigaComponentesFiscais();
  TConfiguracaoNFCe FConfiguracaoNFCe{Conexao_pdv, *VEXONFCe, *VEXODANFENFCe};
};

// The row of a new till in an empty PARAMETROS: every setting 1 ("1" for a
// text) but the back office's and fuel station's servers, which stay empty.
void InsereLinhaCaixa(TConnection& conexao);

// True when BANCO_CAMINHO_BASE names a Firebird back office: a Windows
// drive "C:" (any case) or a Linux path to a ".fdb" file.
bool RetaguardaFirebird(const std::string& caminho);

inline Tfrmmodulo* frmmodulo = nullptr;

// Results and argument of the lookup screens; default e-mail recipient.
inline std::string resultado_pesquisa1, resultado_pesquisa2, resultado_pesquisa3, resultado_pesquisa4,
    resultado_pesquisa5, resultado_pesquisa6, parametro_pesquisa;
inline std::string femail_strDest;
