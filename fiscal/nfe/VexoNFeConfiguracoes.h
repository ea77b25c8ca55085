// VexoNFeConfiguracoes: the settings of the NF-e component: the
// configuration root TConfiguracoesNFe with its NF-e parts TGeralConfNFe
// (model, layout, CSC and QR code, writer switches) and TArquivosConfNFe
// (where document, voiding and event files go).
#pragma once

#include <memory>
#include <string>

#include "fiscal/dfe/VexoDFeConfiguracoes.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"

class TGeralConfNFe : public TGeralConf {
public:
  explicit TGeralConfNFe(TConfiguracoes& AConfiguracoes);

  void Assign(const TGeralConf& Source) override;
  void GravarIni(TCustomIniFile& AIni) override;
  void LerIni(const TCustomIniFile& AIni) override;

  // A protocol query that finds the document cancelled rewrites its stored
  // XML with the cancellation protocol.
  bool AtualizarXMLCancelado = false;
  TvuzVersaoQrCode VersaoQRCode = veqr200;
  bool CamposFatObrigatorios = true;
  TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;

  TvuzModeloDF ModeloDF() const { return FModeloDF; }
  // ModeloDFCodigo follows (55 or 65).
  void SetModeloDF(TvuzModeloDF AValue);
  int ModeloDFCodigo() const { return FModeloDFCodigo; }
  TvuzVersaoDF VersaoDF() const { return FVersaoDF; }
  void SetVersaoDF(TvuzVersaoDF AValue) { FVersaoDF = AValue; }
  // The CSC id, held as six digits (0 when the text is no number).
  const std::string& IdCSC() const { return FIdCSC; }
  void SetIdCSC(const std::string& AValue);
  // The taxpayer's secret token of the NFC-e QR code, trimmed. It is never
  // logged.
  const std::string& CSC() const { return FCSC; }
  void SetCSC(const std::string& AValue);

private:
  TvuzModeloDF FModeloDF = moNFe;
  int FModeloDFCodigo = 55;
  TvuzVersaoDF FVersaoDF = ve400;
  std::string FIdCSC;
  std::string FCSC;
};

class TArquivosConfNFe : public TArquivosConf {
public:
  explicit TArquivosConfNFe(TConfiguracoes& AConfiguracoes);

  void Assign(TArquivosConf& Source) override;
  void GravarIni(TCustomIniFile& AIni) override;
  void LerIni(const TCustomIniFile& AIni) override;

  // Date folders follow the document's emission date, not today's.
  bool EmissaoPathNFe = false;
  bool SalvarEvento = false;
  // A document's XML is saved only once it is authorised.
  bool SalvarApenasNFeProcessadas = false;
  bool NormatizarMunicipios = false;
  std::string PathNFe;
  std::string PathInu;
  std::string PathEvento;
  std::string PathArquivoMunicipios;

  // The folder of document XML files ("NFe" for 55, "NFCe" for 65, the
  // component's model for 0), created when missing.
  std::string GetPathNFe(TDateTime Data = 0, const std::string& CNPJ = "", const std::string& IE = "",
                         int Modelo = 0);
  std::string GetPathInu(const std::string& CNPJ = "", const std::string& IE = "");
  // With AdicionarLiteral, one more folder named after the event
  // ("Cancelamento", "CCe"...).
  std::string GetPathEvento(TvuzTpEvento tipoEvento, const std::string& CNPJ = "", const std::string& IE = "",
                            TDateTime Data = 0);
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
  explicit TConfiguracoesNFe(TVexoComponent* AOwner = nullptr);

  TGeralConfNFe& Geral() const { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
  TArquivosConfNFe& Arquivos() const { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }

protected:
  std::unique_ptr<TGeralConf> CreateGeralConf() override;
  std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
};
