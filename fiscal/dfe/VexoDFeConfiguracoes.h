// VexoDFeConfiguracoes: the configuration tree of a fiscal component
// (TConfiguracoes) with its general, web-service, certificate, file and
// technical-responsible parts. The settings the signing and transport
// facade also needs are pushed into the owning component's facade by their
// setters. The tree copies itself (Assign) and reads and writes its INI form,
// where passwords keep the old scrambled form (Base64 of StrCrypt) that
// existing files hold; in memory they are kept as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fiscal/base/VexoBase.h"
#include "fiscal/dfe/VexoDFeSSL.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/dfe/vuzConversao.h"
#include "platform/Classes.h"
#include "platform/IniFiles.h"

// What a configuration asks of the fiscal component that owns it (the
// component base, TVexoDFe, implements it): the facade its settings are
// pushed into and the name of its document model ("NFe", "NFCe").
class IVexoDFeOwner {
public:
  virtual ~IVexoDFeOwner() = default;
  virtual TDFeSSL& SSL() = 0;
  virtual std::string GetNomeModeloDFe() = 0;
};

// The texts compiled into the program in place of the original's RCDATA
// resources (the services tables, VexoDFeRecursos). Names compare without
// regard to case; raises EResNotFound "Resource <name> not found".
class EResNotFound : public Exception {
public:
  using Exception::Exception;
};
std::string LerRecursoRCDATA(const std::string& Nome);

class TConfiguracoes;

// An ordinal read from the INI form; a value outside the enumeration keeps
// the current one.
template <class T>
T LerEnumeracao(const TCustomIniFile& AIni, std::string_view Sessao, std::string_view Chave, T Atual, T Maximo) {
  int valor = AIni.ReadInteger(Sessao, Chave, static_cast<int>(Atual));
  return valor >= 0 && valor <= static_cast<int>(Maximo) ? static_cast<T>(valor) : Atual;
}

// ============================================================ general
class TGeralConf : public TVexoComponent {
public:
  explicit TGeralConf(TConfiguracoes& AConfiguracoes);

  virtual void Assign(const TGeralConf& Source);
  virtual void GravarIni(TCustomIniFile& AIni);
  virtual void LerIni(const TCustomIniFile& AIni);

  bool IdentarXML = false;
  TvuzTipoEmissao FormaEmissao = teNormal;
  bool Salvar = true;
  bool ExibirErroSchema = true;
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  bool ValidarDigest = true;

  TSSLLib SSLLib() const { return FSSLLib; }
  // Sets the three kinds of the row (libCustom changes none).
  void SetSSLLib(TSSLLib AValue);
  // Each kind is set on the facade first: a refusal there leaves the
  // configuration as it was. SSLLib then follows the three kinds.
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib AValue);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib AValue);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib AValue);
  // The XML code of FormaEmissao as a number (1 to 9).
  int FormaEmissaoCodigo() const;
  // The default pattern when the stored one is empty or has no placeholder.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(const std::string& AValue) { FFormatoAlerta = AValue; }

protected:
  TConfiguracoes& fpConfiguracoes;

private:
  void CalcularSSLLib();

  TSSLLib FSSLLib = libNone;
  TSSLCryptLib FSSLCryptLib = cryNone;
  TSSLHttpLib FSSLHttpLib = httpNone;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
  std::string FFormatoAlerta;
  bool FCalcSSLLib = true;
};

// ============================================================ web services
class TWebServicesConf : public TVexoComponent {
public:
  explicit TWebServicesConf(TConfiguracoes& AConfiguracoes);

  // The services table's text: the file Arquivos.IniServicos when it
  // exists, else the built-in resource ResourceName; into Params.
  virtual std::string LerParamsIniServicos();
  virtual std::string LerParamsInterno();
  virtual void Assign(const TWebServicesConf& Source);
  virtual void GravarIni(TCustomIniFile& AIni);
  virtual void LerIni(const TCustomIniFile& AIni);
  virtual void LerParams();

  std::string ResourceName = "VexoServicos";
  TTimeZoneConf TimeZoneConf;
  bool Visualizar = false;
  TvuzTipoAmbiente Ambiente = taHomologacao;
  uint32_t AguardarConsultaRet = 0;
  bool AjustaAguardaConsultaRet = false;
  bool Salvar = false;
  std::string QuebradeLinha = "|";

  // Pushed to the facade when they change.
  TSSLType SSLType() const { return FSSLType; }
  void SetSSLType(TSSLType AValue);
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int AValue);
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void SetTimeOutPorThread(bool AValue);
  const std::string& ProxyHost() const { return FProxyHost; }
  void SetProxyHost(const std::string& AValue);
  const std::string& ProxyPort() const { return FProxyPort; }
  void SetProxyPort(const std::string& AValue);
  const std::string& ProxyUser() const { return FProxyUser; }
  void SetProxyUser(const std::string& AValue);
  const std::string& ProxyPass() const { return FProxyPass; }
  void SetProxyPass(const std::string& AValue);
  // The tax authority's server certificate is verified against this CA
  // bundle (a PEM file with the ICP-Brasil chain; empty: the system's
  // store). Turning the verification off is an explicit choice. Both are
  // pushed to the facade when they change.
  const std::string& ArquivoCA() const { return FArquivoCA; }
  void SetArquivoCA(const std::string& AValue);
  bool VerificarCertificadoServidor() const { return FVerificarCertificadoServidor; }
  void SetVerificarCertificadoServidor(bool AValue);

  // Only the 27 state letters are taken (anything else is ignored); the
  // IBGE code follows.
  const std::string& UF() const { return FUF; }
  void SetUF(const std::string& AValue);
  int UFCodigo() const { return FUFCodigo; }
  int AmbienteCodigo() const;
  int Tentativas() const { return FTentativas; }
  void SetTentativas(int AValue);  // below 1: 5
  uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
  void SetIntervaloTentativas(uint32_t AValue);  // at least 1000
  TStringList& Params() { return FParams; }
  void SetParams(const TStringList& AValue) { FParams.Assign(AValue); }

protected:
  TConfiguracoes& fpConfiguracoes;

private:
  TSSLType FSSLType = LT_all;
  int FTimeOut = 5000;
  bool FTimeOutPorThread = false;
  std::string FUF = "SP";
  int FUFCodigo = 35;
  std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
  std::string FArquivoCA;
  bool FVerificarCertificadoServidor = true;
  int FTentativas = 5;
  uint32_t FIntervaloTentativas = 1000;
  TStringList FParams;
};

// ============================================================ certificates
class TCertificadosConf : public TVexoComponent {
public:
  explicit TCertificadosConf(TConfiguracoes& AConfiguracoes);

  virtual void Assign(const TCertificadosConf& Source);
  virtual void GravarIni(TCustomIniFile& AIni);
  virtual void LerIni(const TCustomIniFile& AIni);

  bool VerificarValidade = true;

  // Pushed to the facade when they change; the facade decides which of the
  // sources it keeps.
  const AnsiString& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const AnsiString& AValue);
  const AnsiString& Senha() const { return FSenha; }
  void SetSenha(const AnsiString& AValue);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  // Blanks removed, upper-cased.
  void SetNumeroSerie(const std::string& AValue);
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& AValue);
  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string& AValue);
  // Folder of the certificate store (the facade's StorePath).
  const std::string& StorePath() const { return FStorePath; }
  void SetStorePath(const std::string& AValue);

protected:
  TConfiguracoes& fpConfiguracoes;

private:
  AnsiString FDadosPFX, FSenha;
  std::string FNumeroSerie, FArquivoPFX, FURLPFX, FStorePath;
};

// ============================================================ files
enum TTagOrdenacaoPath : uint8_t { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

class TOrdenacaoPathItem {
public:
  TTagOrdenacaoPath Item = opNenhum;
  void Assign(const TOrdenacaoPathItem& Source) { Item = Source.Item; }
  std::string GetDisplayName() const;
};

class TOrdenacaoPath : public TVexoObjectList<TOrdenacaoPathItem> {
public:
  TOrdenacaoPath() : TVexoObjectList<TOrdenacaoPathItem>(true) {}
  TOrdenacaoPathItem* Add();
};

class TDownloadConf {
public:
  std::string PathDownload;
  bool SepararPorNome = false;
  void Assign(const TDownloadConf& Source);
};

class TArquivosConf : public TVexoComponent {
public:
  explicit TArquivosConf(TConfiguracoes& AConfiguracoes);

  virtual void Assign(TArquivosConf& Source);
  virtual void GravarIni(TCustomIniFile& AIni);
  virtual void LerIni(const TCustomIniFile& AIni);
  // The folder of a document: APath (else PathSalvar) with the levels of
  // OrdenacaoPath; created when missing.
  virtual std::string GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ = "",
                              const std::string& IE = "", TDateTime Data = 0, const std::string& ModeloDescr = "");
  std::string GetPathDownload(const std::string& xNome = "", const std::string& CNPJ = "",
                              const std::string& IE = "", TDateTime Data = 0);
  std::string GetPathDownloadEvento(TvuzTpEvento tipoEvento, const std::string& xNome = "",
                                    const std::string& CNPJ = "", const std::string& IE = "", TDateTime Data = 0);

  bool Salvar = true;
  bool AdicionarLiteral = false;
  bool SepararPorCNPJ = false;
  bool SepararPorIE = false;
  bool SepararPorModelo = false;
  bool SepararPorAno = false;
  TOrdenacaoPath OrdenacaoPath;
  TDownloadConf DownloadDFe;

  // With an owner, an empty value becomes the program's folder + "Docs"
  // ("Schemas"; the services file for IniServicos) and is kept; folders end
  // with the path delimiter.
  std::string PathSalvar();
  void SetPathSalvar(const std::string& AValue) { FPathSalvar = AValue; }
  std::string PathSchemas();
  void SetPathSchemas(const std::string& AValue) { FPathSchemas = AValue; }
  std::string IniServicos();
  void SetIniServicos(const std::string& AValue) { FIniServicos = AValue; }
  bool SepararPorMes() const { return FSepararPorMes; }
  void SetSepararPorMes(bool AValue);  // false also clears SepararPorDia
  bool SepararPorDia() const { return FSepararPorDia; }
  void SetSepararPorDia(bool AValue);  // true also sets SepararPorMes

protected:
  // The events' folder of GetPath, with the event's own folder below it
  // when AdicionarLiteral asks for one; created when missing.
  std::string PastaDoEvento(const std::string& APath, TvuzTpEvento tipoEvento, const std::string& CNPJ,
                            const std::string& IE, TDateTime Data);

  TConfiguracoes& fpConfiguracoes;

private:
  std::string Pasta(std::string& AValor, const std::string& APadrao);
  // The download folder, with the sender's name when separated by it.
  std::string BaseDownload(const std::string& xNome);

  std::string FPathSalvar, FPathSchemas, FIniServicos;
  bool FSepararPorMes = false;
  bool FSepararPorDia = false;
};

// ============================================================ technical responsible
class TRespTecConf : public TVexoComponent {
public:
  explicit TRespTecConf(TConfiguracoes& AConfiguracoes);

  virtual void Assign(const TRespTecConf& Source);
  virtual void GravarIni(TCustomIniFile& AIni);
  virtual void LerIni(const TCustomIniFile& AIni);

  int IdCSRT = 0;
  std::string CSRT;

protected:
  TConfiguracoes& fpConfiguracoes;
};

// ============================================================ root
class TConfiguracoes : public TVexoComponent {
public:
  // The owner, when given, must be a fiscal component (IVexoDFeOwner):
  // otherwise EVexoDFeException "Owner de TConfiguracoes deve ser do tipo
  // TVexoDFe".
  explicit TConfiguracoes(TVexoComponent* AOwner = nullptr);

  TGeralConf& Geral() const { return *FPGeral; }
  TWebServicesConf& WebServices() const { return *FPWebServices; }
  TCertificadosConf& Certificados() const { return *FPCertificados; }
  TArquivosConf& Arquivos() const { return *FPArquivos; }
  TRespTecConf& RespTec() const { return *FPRespTec; }

  // Section of the component's own keys; empty: those keys are neither
  // read nor written.
  std::string SessaoIni;
  // Key of the scrambled passwords of the INI form.
  AnsiString ChaveCryptINI;

  virtual void Assign(const TConfiguracoes& Source);
  virtual void GravarIni(TCustomIniFile& AIni);
  virtual void LerIni(const TCustomIniFile& AIni);
  // The INI form in a file, written with mode 0600 (it holds passwords);
  // other sections of the file are kept.
  void GravarIni(const std::string& ArquivoINI);
  void LerIni(const std::string& ArquivoINI);
  // Reads the INI form from the file; "Arquivo de Parâmetro não
  // encontrado: " + name when it is missing.
  void LerParams(const std::string& NomeArquivo);

  // The owning component, and its facade; null without an owner.
  IVexoDFeOwner* DFeOwner() const { return FDFeOwner; }
  TDFeSSL* SSL() const { return FDFeOwner == nullptr ? nullptr : &FDFeOwner->SSL(); }

protected:
  // A derived configuration overrides these to create derived parts, and
  // calls CriarPartes in its own constructor.
  virtual std::unique_ptr<TGeralConf> CreateGeralConf();
  virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
  virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
  virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();
  virtual std::unique_ptr<TRespTecConf> CreateRespTecConf();
  void CriarPartes();

private:
  IVexoDFeOwner* FDFeOwner;
  std::unique_ptr<TGeralConf> FPGeral;
  std::unique_ptr<TWebServicesConf> FPWebServices;
  std::unique_ptr<TCertificadosConf> FPCertificados;
  std::unique_ptr<TArquivosConf> FPArquivos;
  std::unique_ptr<TRespTecConf> FPRespTec;
};
