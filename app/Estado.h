// The application state every screen shares: the till and the run mode,
// the operator and the supervisor, the devices' ports, the settings copied
// from PARAMETROS and CONFIG at start, the payment names by kind and what
// the back-office screens keep of the sale document. The data module fills
// the settings at start and the login fills the operator; the screens read
// and write the rest directly. Read and written only on the user-interface
// thread.
#pragma once

#include <array>
#include <string>

#include "app/TiposPagamento.h"
#include "platform/Classes.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"

// ------------------------------------------------------------ sale status
// The status of the sale's card-payment operation, kept by the sale object
// (saved in "venda.ini" as its ordinal) and read by the TEF routines.
enum TStatusVenda {
  stsLivre = 0, stsIniciada, stsEmPagamento, stsCancelada, stsAguardandoTEF, stsOperacaoTEF, stsFinalizada
};

// ------------------------------------------------------------ till and run mode
inline int iNumCaixa = 0;
inline std::string sECF_Serial;
inline int nfce_ou_comprovante = 0;  // 1: fiscal instance (NFC-e); 0: receipts only
inline bool usa_firebird = false;
inline int iForcaLogin = 0;          // 0: the login shows with the main window
inline bool bCaixa_aberto = false;
inline bool bativa_venda = false;
inline TDateTime dData_Sistema = 0;
inline TDateTime dData_Abertura = 0;
inline TDateTime dData_Abertura_Caixa = 0;

// ------------------------------------------------------------ operator and supervisor
inline std::string sFuncao_Senha;    // "001": operator login
inline bool busuario_autenticado = false;
inline int icodigo_Usuario = 0;
inline std::string sNome_Operador;
// The supervisor who authorised last, recorded with what the authorisation
// let through (withdrawal, supply, cancellation).
inline int iCodSuper = 0;
inline bool bSair_campo = false;

// ------------------------------------------------------------ devices
inline std::string sPortaNaoFiscal, sPortaImpressoraCozinha, sPortaGaveta;
// The receipt printer's serial settings, cfg/cfg.ini [Impressora] Serial, in
// the device component's parameter text ("BAUD=19200 PARITY=E").
inline std::string sSerialImpressora;
// The pause after every line written straight to the receipt printer's
// device, in milliseconds (its buffer is small): cfg/cfg.ini [Impressora]
// Pausa, 50 when absent.
inline constexpr int kPausaImpressoraPadrao = 50;
inline int iPausaImpressora = kPausaImpressoraPadrao;
inline int iQtdLinhasFinal = 0;
inline int iTamanho_codigo_balanca = 0;
inline int iBal_time = 0;
inline int iTeclado_Modelo = 0;

// ------------------------------------------------------------ settings copied at start
// PARAMETROS of this till (yes/no columns: 0 is yes).
inline int idanfeCopias = 0;
inline int bIdentificarVendedor = 0;
inline int bIdentificaCodCupom = 0;
inline bool bBlockEstoqueNegativo = false;
inline bool bFechamento_agruparvendedor = false;
inline bool bExibir_Estoque_Venda = false;
inline bool bWeb = false;
inline std::string sDesc_Acres;
inline bool bHabilita_posto = false;
inline bool bimp_fechamento = false;
inline std::string sTipoDanfe;
inline bool bSenha_Cancel_Item = false;
inline bool bSenha_Cancel_Cupom = false;
inline bool bSenha_Desc_acres = false;
inline bool bSenha_Fechamento = false;
inline bool bCadastra_Cheque = false;
inline bool bCadastra_Crediario = false;
inline bool bHabLogoMarca = false;
inline std::string sLogoMarca;
inline int iCasasDecimais = 2;
inline bool bTEF = false;
inline bool bTEF_TecBan = false;
inline bool femail_bfechamentodecaixa = false;
// CONFIG of the shop (yes/no columns: 1 is yes).
inline int isenha_desconto = 0;
inline double rDesconto_maximo = 0;
inline int iComprovente_Crediario = 0;
inline int iComprovante_Crediario_produto = 0;
inline std::string sTotalizador_Crediario, sNome_Totalizador_Crediario;
inline std::string sTotalizador_Recebimento, sNome_Totalizador_Recebimento;
inline std::string sIndice_Sangria, sIndice_Suprimento;
inline bool bMuda_qtde = false;
inline bool bMuda_unitario = false;
inline bool bMuda_total = false;
// Further PARAMETROS columns of this till that the sale and back-office
// screens consult as they work, as stored (each reader states its rule).
// Read with the settings above, and again whenever the program itself
// changes PARAMETROS (web import, printer-kind switch), so that no screen
// queries a column at each use. The counters the sale moves (NFCE_NUMERO,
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
inline TParametrosCaixa ParametrosCaixa;
// Derived at start.
inline bool bTruncar_valor = false;
inline bool bIdentifica_consumidor = false;

// ------------------------------------------------------------ receipt printer, drawer and login form
// Read by the receipt printing, the drawer pulse and the logins (PARAMETROS
// IMPRESSORA_TIPO, GAVETA_TIPO and HAB_TOUCH of this till). The sale form
// keeps an iImpressora of its own: the kind chosen on that screen.
enum TImpressora { SemImpressora = 0, NaoFiscal = 1, Fiscal = 2 };
enum TGaveta { SemGaveta = 0, GavImpNaoFiscal = 1, GavImpFiscal = 2 };
inline int iImpressora = 0;
inline TImpressora TipoImpressora = SemImpressora;
inline int iGaveta = 0;
inline TGaveta GavetaImpressora = SemGaveta;
inline bool hab_touch = false;  // the touch-screen login form and keypads

// ------------------------------------------------------------ payment names by kind (FORMAS.TIPO)
// Indexed by the kind (app/TiposPagamento.h).
inline std::array<TStringList, TIPOS_PAGAMENTO> lFormas;

// ------------------------------------------------------------ current sale document
inline std::string sGNF, sGRG, sCER;
inline bool bCadastra_Placa = false;
inline std::string Tef_Bandeira_escolhida;
inline bool bContinua = false;

// ------------------------------------------------------------ external order module
inline bool bModuloExterno = false;  // PARAMETROS.MODULO_ATIVADO 0: the module drives the sale screen
inline std::string sNomeModulo = "quorsys";

// ------------------------------------------------------------ others
inline int iColunaCOnsultaProdutos = 0;
inline int iFechamentoVias = 1;
inline std::string sMsg;  // last answer of the fiscal-printer bridge
// What the local settings file allows, read by the sale screen as it starts:
// service orders charged at the till ([Retaguarda] OrdensServico), the
// quotes' DAV printed from their list ([Retaguarda] ImprimeDAV), the shop's
// line of business ([Posto] Ramo; "3" a fuel station with its panel).
inline bool bPermite_DAV_ECF = false, bPermite_OS = false;
inline std::string sRamo_Tipo;
