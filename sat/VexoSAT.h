// VexoSAT: the component through which the till talks to a SAT device: its
// settings, the library binding chosen by Modelo, the session-numbered
// command cycle (with recovery of a lost answer through a session query),
// the log, the events through which the application gives the activation
// code and the application's signature or answers an operation itself, the
// fifteen SAT operations, the sale and cancellation with their files, the
// status, the device log, batch files, e-mail and the receipt calls.
//
// Everything runs on the user-interface thread; a command blocks until the
// library answers, and AguardandoResposta forbids a second one meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "fiscal/base/VexoBase.h"
#include "fiscal/dfe/VexoDFeSSL.h"
#include "fiscal/dfe/vuzConversao.h"
#include "platform/Classes.h"
#include "platform/DateUtils.h"
#include "sat/VexoSATClass.h"
#include "sat/vuzCFe.h"
#include "sat/vuzCFeCanc.h"
#include "sat/vuzRede.h"

class TVexoMail;
class TVexoIntegrador;
class TVexoSATExtratoClass;
class TVexoSAT;

// Errors of the SAT component, its bindings and its files.
class EVexoSATErro : public EVexoException {
public:
  using EVexoException::EVexoException;
};

enum TVexoSATModelo : uint8_t { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };

// The library's name when NomeDLL names a folder or nothing.
inline constexpr std::string_view CNomeDLLSATPadrao = "libsat.so";

// What stands in the log for an activation or emergency code.
inline constexpr std::string_view CCodigoOculto = "********";
// The network document as the log shows it: the Wi-Fi key and the PPPoE and
// proxy passwords hidden.
std::string OcultarSenhasDaRede(std::string Dados);

// ============================================================ answer line
// "session|return code|[error code|]message|SEFAZ code|SEFAZ message|...".
class TVexoSATResposta {
public:
  int codigoDeErro = 0;
  int numeroSessao = 0;
  int codigoDeRetorno = 0;
  std::string mensagemRetorno;
  int codigoSEFAZ = 0;
  std::string mensagemSEFAZ;
  TStringList RetornoLst;  // one entry per field

  const std::string& RetornoStr() const { return FRetornoStr; }
  // Keeps the text and parses it into the fields above.
  void SetRetornoStr(const std::string& AValue);
  void Clear();

private:
  std::string FRetornoStr;
};

// ============================================================ operational status
enum TVexoSATStatusLan : uint8_t { lanCONECTADO, lanNAO_CONECTADO };
enum TVexoSATNivelBateria : uint8_t { batALTO, batMEDIO, batBAIXO };
enum TVexoSATEstadoOperacao : uint8_t {
  opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE, opBLOQUEIO_AUTONOMO, opBLOQUEIO_DESATIVACAO
};

class TVexoSATStatus {
public:
  TDateTime CERT_EMISSAO = 0, CERT_VENCIMENTO = 0, DH_ATUAL = 0, DH_CFe = 0, DH_ULTIMA = 0;
  TVexoSATEstadoOperacao ESTADO_OPERACAO = opDESBLOQUEADO;
  std::string LAN_MAC, LISTA_FINAL, LISTA_INICIAL, MT_TOTAL, MT_USADA;
  TVexoSATNivelBateria NIVEL_BATERIA = batALTO;
  std::string NSERIE;
  TVexoSATStatusLan STATUS_LAN = lanCONECTADO;
  std::string ULTIMO_CFe, VER_LAYOUT, VER_SB;

  void Clear() { *this = TVexoSATStatus(); }

  static std::string StatusLanToStr(TVexoSATStatusLan t);
  // "CONECTADO" in any case, anything else is not connected.
  static TVexoSATStatusLan StrToStatusLan(std::string_view s);
  static std::string NivelBateriaToStr(TVexoSATNivelBateria t);
  static TVexoSATNivelBateria StrToNivelBateria(std::string_view s);
  static std::string EstadoOperacaoToStr(TVexoSATEstadoOperacao t);
  static TVexoSATEstadoOperacao StrToEstadoOperacao(std::string_view s);
};

// ============================================================ settings
class TVexoSATConfig {
public:
  explicit TVexoSATConfig(TVexoSAT& AOwner) : FOwner(AOwner) {}
  TVexoSATConfig(const TVexoSATConfig&) = delete;
  TVexoSATConfig& operator=(const TVexoSATConfig&) = delete;

  std::string emit_CNPJ;
  TvuzRegTrib emit_cRegTrib = RTSimplesNacional;
  TvuzRegTribISSQN emit_cRegTribISSQN = RTISSMicroempresaMunicipal;
  std::string emit_IE;
  std::string emit_IM;
  TvuzindRatISSQN emit_indRatISSQN = irSim;
  std::string ide_CNPJ;  // the software house's
  int ide_numeroCaixa = 0;
  double infCFe_versaoDadosEnt = 0.07;  // 0 or less: asked from the device at start
  TvuzTipoAmbiente ide_tpAmb = taHomologacao;
  uint16_t PaginaDeCodigo = 0;  // code page of the library's answers; 0: ANSI
  std::string ArqSchema;        // schema file of ValidarDadosVenda

  TSSLXmlSignLib XmlSignLib() const { return FXmlSignLib; }
  // Also given to the owner's SSL.
  void SetXmlSignLib(TSSLXmlSignLib AValue);
  bool EhUTF8() const { return PaginaDeCodigo == 65001; }
  // true: 65001; false: back to 0 only from 65001.
  void SetEhUTF8(bool AValue);

private:
  TVexoSAT& FOwner;
  TSSLXmlSignLib FXmlSignLib = xsNone;
};

// Where the documents are filed and under which names.
class TVexoSATConfigArquivos {
public:
  explicit TVexoSATConfigArquivos(TVexoSAT& AOwner) : FOwner(AOwner) {}
  TVexoSATConfigArquivos(const TVexoSATConfigArquivos&) = delete;
  TVexoSATConfigArquivos& operator=(const TVexoSATConfigArquivos&) = delete;

  std::string PrefixoArqCFe = "AD";
  std::string PrefixoArqCFeCanc = "ADC";
  bool SalvarCFe = false;      // each authorised CF-e
  bool SalvarCFeCanc = false;  // each authorised cancellation
  bool SalvarEnvio = false;    // a copy of each sale, cancellation or test sent
  bool SepararPorCNPJ = false;
  bool SepararPorAno = false;
  bool SepararPorModelo = false;

  // Empty: the program's folder + "Vendas", "Cancelamentos" or "Enviado",
  // stored from then on. The setters drop blanks and trailing delimiters.
  std::string PastaCFeVenda();
  std::string PastaCFeCancelamento();
  std::string PastaEnvio();
  void SetPastaCFeVenda(std::string_view AValue);
  void SetPastaCFeCancelamento(std::string_view AValue);
  void SetPastaEnvio(std::string_view AValue);

  bool SepararPorMes() const { return FSepararPorMes; }
  bool SepararPorDia() const { return FSepararPorDia; }
  void SetSepararPorMes(bool AValue);  // false also clears SepararPorDia
  void SetSepararPorDia(bool AValue);  // true also sets SepararPorMes

  // The folder of a document of that CNPJ and date (APath empty: the sales
  // folder), with its CNPJ, model, year, month and day sub-folders as set;
  // ends with a delimiter.
  std::string CalcPath(const std::string& APath, const std::string& CNPJ, TDateTime Data);

private:
  std::string Pasta(std::string& Valor, std::string_view Padrao);

  TVexoSAT& FOwner;
  std::string FPastaCFeVenda, FPastaCFeCancelamento, FPastaEnvio;
  bool FSepararPorMes = false;
  bool FSepararPorDia = false;
};

// ============================================================ events
using TVexoSATGetChave = std::function<void(AnsiString& Chave)>;
using TVexoSATGetNumeroSessao = std::function<void(int& NumeroSessao)>;
using TVexoSATNotifyEvent = std::function<void(TVexoSAT* Sender)>;
using TVexoSATMensagem = std::function<void(int Codigo, const std::string& Mensagem)>;
using TVexoSATCalcPathEvent = std::function<void(std::string& APath, const std::string& CNPJ, TDateTime Data)>;
// An operation the application answers itself: a non-empty answer replaces
// the library call.
using TVexoSATEventoDados = std::function<void(const AnsiString& Dados, AnsiString& Resposta)>;
using TVexoSATEvento = std::function<void(AnsiString& Resposta)>;

// ============================================================ the component
class TVexoSAT : public TVexoComponent {
public:
  explicit TVexoSAT(TVexoComponent* AOwner = nullptr);
  ~TVexoSAT() override;

  TCFe CFe;
  TCFeCanc CFeCanc;
  TVexoSATResposta Resposta;
  TVexoSATConfig Config;
  TVexoSATConfigArquivos ConfigArquivos;
  TRede Rede;
  TVexoSATStatus Status;
  TDFeSSL SSL;  // schema validation only
  TLoteCFeCollection LoteCFe;
  TLoteCFeCancCollection LoteCFeCanc;

  std::string ArqLOG;  // empty: no log file
  std::string ComandoLog;  // the command in progress, for the log
  bool ValidarNumeroSessaoResposta = false;
  int NumeroTentativasValidarSessao = 1;

  TVexoSATNotifyEvent OnAguardandoRespostaChange;
  TVexoSATGetChave OnGetcodigoDeAtivacao;
  TVexoSATGetNumeroSessao OnGetNumeroSessao;
  TVexoSATGetChave OnGetsignAC;
  TVexoGravarLog OnGravarLog;
  TVexoSATEventoDados OnEnviarDadosVenda;
  TVexoSATEventoDados OnCancelarUltimaVenda;
  TVexoSATEventoDados OnConsultarNumeroSessao;
  TVexoSATEvento OnConsultarSAT;
  TVexoSATEvento OnConsultaStatusOperacional;
  TVexoSATEvento OnExtrairLogs;
  TVexoSATMensagem OnMensagemSEFAZ;
  TVexoSATCalcPathEvent OnCalcPath;

  // ---------------------------------------------------- state and links
  int numeroSessao() const { return FnumeroSessao; }
  bool AguardandoResposta() const { return FAguardandoResposta; }
  const std::string& RespostaComando() const { return FRespostaComando; }
  int ErrosSessaoCount() const { return FErrosSessaoCount; }
  int SessaoAVerificar() const { return FSessaoAVerificar; }
  const std::string& PrefixoCFe() const { return FPrefixoCFe; }
  std::string GetNomeModeloCFe() const { return FPrefixoCFe; }
  TVexoSATClass& SAT() const { return *FSAT; }
  std::string ModeloStr() const { return FSAT->ModeloStr(); }
  // Asked from their events at every read; empty without a handler.
  AnsiString codigoDeAtivacao() const;
  AnsiString signAC() const;

  const std::string& NomeDLL() const { return FNomeDLL; }
  // Trimmed; a folder or nothing gets CNomeDLLSATPadrao as its file.
  void SetNomeDLL(const std::string& AValue);
  TVexoSATModelo Modelo() const { return FModelo; }
  // A new binding; refused while initialised.
  void SetModelo(TVexoSATModelo AValue);
  bool Inicializado() const { return FInicializado; }
  void SetInicializado(bool AValue);

  TVexoSATExtratoClass* Extrato() const { return FExtrato; }
  // Both ways: the receipt component links back to this one.
  void SetExtrato(TVexoSATExtratoClass* AValue);
  TVexoMail* MAIL = nullptr;  // not owned
  TVexoIntegrador* Integrador() const { return FIntegrador; }
  void SetIntegrador(TVexoIntegrador* AValue) { FIntegrador = AValue; }

  // ---------------------------------------------------- life cycle and command cycle
  void Inicializar();
  void DesInicializar();
  void IniciaComando();
  // Ends the command in progress with the library's answer: decoded, logged,
  // parsed and checked against the session sent (a mismatch recovered
  // through a session query when validation is on). Without ConferirSessao
  // (a failed call, or an answer that is no SAT answer line) the session is
  // not checked. Without a command in progress the text is only decoded and
  // returned: nothing is parsed, checked or queried.
  std::string FinalizaComando(const AnsiString& AResult, bool ConferirSessao = true);
  // Text as the bytes of an answer in Config.PaginaDeCodigo: what
  // FinalizaComando decodes back to the same text.
  AnsiString CodificarPaginaDeCodigo(const std::string& Texto) const;
  void DoLog(const std::string& AString);
  int GerarnumeroSessao();
  double VerificarVersaoSAT(double VersaoLayout = 0);

  // ---------------------------------------------------- the SAT operations
  std::string AssociarAssinatura(const AnsiString& CNPJvalue, const AnsiString& assinaturaCNPJs);
  std::string AtivarSAT(int subComando, const AnsiString& CNPJ, int cUF);
  std::string AtualizarSoftwareSAT();
  std::string BloquearSAT();
  // Raises EVexoSATErro with the SAT's message unless the SAT authorised the
  // cancellation (07000) and it was read (and filed, with SalvarCFeCanc).
  std::string CancelarUltimaVenda();
  std::string CancelarUltimaVenda(const AnsiString& chave, const AnsiString& dadosCancelamento);
  std::string ComunicarCertificadoICPBRASIL(const AnsiString& certificado);
  // Empty: the document of Rede is sent; otherwise the text is sent and read
  // into Rede.
  std::string ConfigurarInterfaceDeRede(const AnsiString& dadosConfiguracao = "");
  std::string ConsultarNumeroSessao(int cNumeroDeSessao);
  std::string ConsultarSAT();
  std::string ConsultarStatusOperacional();
  std::string DesbloquearSAT();
  // Raises EVexoSATErro with the SAT's message unless the SAT authorised the
  // sale (06000) and the CF-e came back, was read into CFe (and filed, with
  // SalvarCFe).
  std::string EnviarDadosVenda();
  std::string EnviarDadosVenda(const AnsiString& dadosVenda);
  // The device's log (15000): its bytes, its lines or a file.
  void ExtrairLogs(std::stringstream& AStream);
  void ExtrairLogs(TStringList& AStringList);
  void ExtrairLogs(const std::string& AFileName);
  std::string TesteFimAFim(const AnsiString& dadosVenda);
  std::string TrocarCodigoDeAtivacao(const AnsiString& codigoDeAtivacaoOuEmergencia, int opcao,
                                     const AnsiString& novoCodigo);

  // ---------------------------------------------------- documents, files, mail, receipt
  // Empties the CF-e (the component's own when none is given) and presets it
  // from the settings.
  void InicializaCFe(TCFe* ACFe = nullptr);
  // The cancellation request of the CF-e in memory.
  void CFe2CFeCanc();
  bool ValidarDadosVenda(const AnsiString& dadosVenda, std::string& MsgErro);
  // A batch of CF-e (<LoteCFe>) or cancellations (<LoteCFeCanc>) into
  // LoteCFe or LoteCFeCanc; each filed when AGravarXml. False without the
  // batch tags.
  bool LerLoteCFe(const std::string& AFileName, bool AGravarXml);
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::string& NomeArq,
                   const TStringList* sMensagem, const TStringList* sCC, const TStringList* Anexos,
                   std::istream* StreamCFe);
  // The CF-e in memory attached as "AD" + key + ".xml".
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem,
                   const TStringList* sCC, const TStringList* Anexos);
  void ImprimirExtrato();
  void ImprimirExtratoResumido();
  void ImprimirExtratoCancelamento();
  std::string CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo = "",
                             const std::string& Sufixo = "", const std::string& Extensao = ".xml");
  std::string CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo = "",
                                 const std::string& Sufixo = "", const std::string& Extensao = ".xml");

private:
  friend class TVexoSATExtratoClass;

  void SetAguardandoResposta(bool AValue);
  // The library's answer in this system's text.
  std::string DecodificarPaginaDeCodigo(const AnsiString& AResult) const;
  // Runs one command: its log text, the start, the call (or the hook's
  // answer) and the finish even when the call raised; the finish's text.
  std::string ExecutarComando(const std::string& Log, const std::function<AnsiString()>& Chamada);
  // The answer of a hook, or of the library when the hook left it empty.
  static AnsiString ComGancho(const TVexoSATEvento& Gancho, const std::function<AnsiString()>& Chamada);
  static AnsiString ComGancho(const TVexoSATEventoDados& Gancho, const AnsiString& Dados,
                              const std::function<AnsiString()>& Chamada);
  // Field n (1-based) of the last answer, decoded from Base64; raises
  // EVexoSATErro when it is missing or damaged.
  AnsiString CampoBase64(int n) const;
  // The decoders of authorised sales and cancellations, run after the
  // command and after a session query.
  void DecodificarVenda();
  void DecodificarCancelamento();
  // With SalvarEnvio, the copy of a sale or test request, named by the
  // moment and the session, and its log line.
  void GravarEnvio(const AnsiString& Dados, const std::string& Sufixo, const std::string& Documento);
  // The failure of a sale or cancellation the SAT did not authorise.
  [[noreturn]] void ErroNaoAutorizado() const;
  void ExigirExtrato() const;

  int FnumeroSessao = 0;
  bool FAguardandoResposta = false;
  std::string FRespostaComando;
  int FErrosSessaoCount = 0;
  int FSessaoAVerificar = 0;
  std::string FPrefixoCFe = "CFe";
  std::string FNomeDLL;
  TVexoSATModelo FModelo = satNenhum;
  bool FInicializado = false;
  std::unique_ptr<TVexoSATClass> FSAT;
  TVexoSATExtratoClass* FExtrato = nullptr;
  TVexoIntegrador* FIntegrador = nullptr;
  std::mt19937 FAleatorio;
};
