// VexoDFe: the base component of every electronic fiscal document component
// (TVexoDFe). It owns the configuration, the signing and transport facade
// and the services table (an INI text giving, per model, state and
// environment, the address of each tax-authority service and version, with
// "Usar" redirections to shared authorities). It finds a service's address,
// version, namespace and SOAP action, finds the XSD file of a schema and
// version, writes fiscal XML files, sends documents by e-mail through a
// linked mail component, and is the one place where the fiscal layer's log
// lines and exceptions go out.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "fiscal/base/VexoMail.h"
#include "fiscal/dfe/VexoDFeConfiguracoes.h"
#include "fiscal/dfe/VexoDFeSSL.h"
#include "platform/IniFiles.h"
#include "platform/Threads.h"

// Replaces the transport of every SOAP call: receives the envelope, the
// address, the action and the MIME type, and gives back the answer and the
// codes (a non-zero internal code is a failure).
using TVexoDFeOnTransmit =
    std::function<void(const std::string& Dados, const std::string& URL, const std::string& SoapAction,
                       const std::string& MimeType, std::string& Resposta, int& HTTPResultCode,
                       int& InternalErrorCode)>;
// Decides after a failed send: Retentar sends again, Tratado swallows the
// error.
using TVexoDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
                       const std::string& SoapAction, bool& Retentar, bool& Tratado)>;

// The Integrador: the state's program reached through two exchange folders
// (the SAT library's TVexoIntegrador). When one is linked to the component,
// the SOAP envelope of every call travels through it in place of HTTPS.
class IVexoIntegrador {
public:
  virtual ~IVexoIntegrador() = default;
  // Session 0, method and component names and parameters emptied.
  virtual void Clear() = 0;
  // The command's name=value lines, in order.
  virtual TStringList& Parametros() = 0;
  virtual void SetNomeComponente(const std::string& AValue) = 0;
  // The method name, with "H" in front in homologation.
  virtual void SetNomeMetodo(const std::string& ANomeMetodo, bool Homologacao) = 0;
  // Sends the command and waits for its answer, split on "|" into Respostas.
  virtual std::string Enviar(bool AdicionarNumeroSessao) = 0;
  virtual const TStringList& Respostas() const = 0;
};

class TVexoDFe : public TVexoComponent, public IVexoDFeOwner {
public:
  // A derived component calls CriarConfiguracoes in its constructor, so
  // that its own configuration and namespace reach the facade.
  explicit TVexoDFe(TVexoComponent* AOwner = nullptr);
  ~TVexoDFe() override;

  TConfiguracoes& Configuracoes() { return *FPConfiguracoes; }
  TDFeSSL& SSL() override { return *FSSL; }

  // The linked mail component, not owned: its owner unlinks it
  // (SetMAIL(nullptr)) before freeing it.
  TVexoMail* MAIL() const { return FMAIL; }
  void SetMAIL(TVexoMail* AValue) { FMAIL = AValue; }
  // The linked Integrador, not owned: its owner unlinks it before freeing it.
  IVexoIntegrador* Integrador() const { return FIntegrador; }
  void SetIntegrador(IVexoIntegrador* AValue) { FIntegrador = AValue; }

  TVexoDFeOnTransmit OnTransmit;
  TVexoDFeOnTransmitError OnTransmitError;
  std::function<void(TVexoDFe* Sender)> OnStatusChange;
  TVexoGravarLog OnGerarLog;
  // Shows a service's message to the user (the application's dialog) when
  // WebServices.Visualizar is on; unset, nothing is shown.
  std::function<void(const std::string& Msg)> OnExibirMensagem;
  // The facade's hook before signing, read and written through.
  const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return FSSL->AntesDeAssinar; }
  void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar AValue) { FSSL->AntesDeAssinar = std::move(AValue); }

  // ---- services table
  // Loads the table from WebServices.Params (filled from the file
  // Arquivos.IniServicos or the built-in resource when empty); with
  // ApenasSeNecessario, only the first time.
  virtual void LerParamsIni(bool ApenasSeNecessario = false);
  // The value of NomeServico for the version Versao in a section: the exact
  // version, else the highest listed version not above it, else the key
  // without version. Versao becomes the version found (0 for the key without
  // version); a missing section gives "" and leaves Versao alone.
  std::string LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                      double& Versao);
  std::string LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao);
  // The address, namespace and action of a service for a model ("NFe",
  // "NFCe"), state and environment, following "Usar" redirections; Versao
  // becomes the version the call uses (Algorithms of the services table).
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TvuzTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TvuzTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL);
  virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TvuzTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase);
  virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TvuzTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase);

  // ---- schemas
  // The schema of a service ("" here; the document component names them).
  virtual std::string NomeServicoToNomeSchema(const std::string& NomeServico);
  // The file of NomeSchema for Versao in Arquivos.PathSchemas: the exact
  // version, else the highest one not above it. ArqSchema is "" and Versao 0
  // when there is none.
  virtual void AchaArquivoSchema(const std::string& NomeSchema, double& Versao, std::string& ArqSchema);
  // "4.00" of "nfe_v4.00.xsd"; "" without "_v".
  virtual std::string ExtrairVersaoNomeArquivoSchema(const std::string& NomeArquivo);
  // "" for 0 or less, else two decimals with ".".
  virtual std::string VersaoSchemaDoubleToString(double Versao);
  virtual double VersaoSchemaStringToDouble(const std::string& VersaoStr);

  // ---- the document component's own
  std::string GetNomeModeloDFe() override { return ""; }
  virtual std::string GetNameSpaceURI() { return ""; }

  // Writes fiscal XML as UTF-8 into the file's own folder, else aPath, else
  // Arquivos.PathSalvar (created when missing); false after a failure that
  // the log handler declared handled.
  bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = "",
              bool ConteudoEhUTF8 = true);
  // The record of an exchange with a web service (its request and answer,
  // Geral.Salvar and WebServices.Salvar), written as Gravar writes; while
  // records are held (TRegistrosAdiados) it is written after the caller's
  // wait: in order, on a thread of its own. A restart never reads one.
  void GravarRegistro(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                      bool ConteudoEhUTF8);
  // `trabalho` run once the records given so far are written: at once when
  // none waits, else after them on their thread.
  void AposRegistros(std::function<void()> trabalho);
  // Waits for the records given; one that could not be written is logged
  // (OnGerarLog).
  void AguardarRegistros();
  // Sends a document through the linked mail component; every list, the
  // stream and NomeArq may be absent.
  virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem = nullptr,
                           const TStringList* sCC = nullptr, const TStringList* Anexos = nullptr,
                           std::istream* StreamNFe = nullptr, const std::string& NomeArq = "",
                           const TStringList* sReplyTo = nullptr);

  // ---- log and errors
  // Hands the line to OnGerarLog, which may declare it handled.
  void FazerLog(const std::string& Msg, bool& Tratado);
  // Logs "ERRO: " + the text (Msg, and CR LF and E's message when given) and
  // raises EVexoDFeException with the text unless the log handler declared
  // it handled.
  void GerarException(const std::string& Msg, const std::exception* E = nullptr);

protected:
  virtual std::unique_ptr<TConfiguracoes> CreateConfiguracoes();
  // Creates the configuration (CreateConfiguracoes) and hands its settings
  // to the facade.
  void CriarConfiguracoes();

  const std::string FPSeparadorVersaoSchema = "_v";

private:
  friend class TRegistrosAdiados;
  void AtualizarSSL();
  // Where Gravar writes the file: its own folder, else aPath, else
  // Arquivos.PathSalvar.
  std::string CaminhoGravacao(const std::string& NomeArquivo, const std::string& aPath);

  TVexoMail* FMAIL = nullptr;
  IVexoIntegrador* FIntegrador = nullptr;
  std::unique_ptr<TDFeSSL> FSSL;
  TStringList FListaDeSchemas;
  std::string FPathSchemas;
  std::unique_ptr<TConfiguracoes> FPConfiguracoes;
  TMemIniFile FPIniParams;
  bool FPIniParamsCarregado = false;
  int FRegistrosAdiados = 0;
  TTrabalhoEmOrdem FRegistros;
};

// While it lives, the component's records of exchanges are written after
// the caller's wait (TVexoDFe::GravarRegistro).
class TRegistrosAdiados {
public:
  explicit TRegistrosAdiados(TVexoDFe& dfe) : FDFe(dfe) { ++FDFe.FRegistrosAdiados; }
  ~TRegistrosAdiados() { --FDFe.FRegistrosAdiados; }
  TRegistrosAdiados(const TRegistrosAdiados&) = delete;
  TRegistrosAdiados& operator=(const TRegistrosAdiados&) = delete;

private:
  TVexoDFe& FDFe;
};
