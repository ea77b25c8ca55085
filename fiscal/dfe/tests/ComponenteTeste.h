// A fiscal component and a status service of the tests' own, standing in
// for the NF-e component and its status service (built with the NF-e
// services): the model name, the layout's namespace, the schema of the
// status service (the official schemas), and a status call that reads cStat
// and xMotivo.
#pragma once

#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFe.h"
#include "fiscal/dfe/VexoDFeHttpOpenSSL.h"
#include "fiscal/dfe/VexoDFeHttpWinApi.h"
#include "fiscal/dfe/VexoDFeWebService.h"

namespace teste {

inline const std::string CNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
inline const std::string CWsdlStatus = CNameSpaceNFe + "/wsdl/NFeStatusServico4";
inline const std::string CAcaoStatus = CWsdlStatus + "/nfeStatusServicoNF";

class TComponenteTeste : public TVexoDFe {
public:
  TComponenteTeste() {
    CriarConfiguracoes();
    Configuracoes().WebServices().ResourceName = "VexoNFeServicos";
    Configuracoes().SessaoIni = "NFe";
    Configuracoes().Arquivos().SetPathSchemas(QUORSYS_SHARED_DIR "/schemas/nfe-4.00");
  }

  std::string Modelo = "NFCe";
  std::string GetNomeModeloDFe() override { return Modelo; }
  std::string GetNameSpaceURI() override { return CNameSpaceNFe; }
  std::string NomeServicoToNomeSchema(const std::string& NomeServico) override {
    return SameText(NomeServico, "NfeStatusServico") ? "consStatServ" : "";
  }
};

// The status request of layout 4.00 and the reading of its answer.
class TStatusServicoTeste : public TDFeWebService {
public:
  using TDFeWebService::TDFeWebService;
  std::string ClassName() const override { return "TStatusServicoTeste"; }

  int cStat = 0;
  std::string xMotivo;
  bool Finalizado = false;
  int TratouResposta = 0;

protected:
  void DefinirURL() override {
    double versao = 4.00;
    TWebServicesConf& ws = FPConfiguracoes->WebServices();
    FPDFeOwner->LerServicoDeParams(FPDFeOwner->GetNomeModeloDFe(), ws.UF(), ws.Ambiente, "NfeStatusServico", versao,
                                   URL);
    VersaoServico = FloatToString(versao, '.', "0.00");
  }
  void DefinirServicoEAction() override {
    Servico = GetUrlWsd() + "NFeStatusServico4";
    SoapAction = Servico + "/nfeStatusServicoNF";
  }
  void DefinirDadosMsg() override {
    TWebServicesConf& ws = FPConfiguracoes->WebServices();
    DadosMsg = "<consStatServ xmlns=\"" + CNameSpaceNFe + "\" versao=\"" + VersaoServico + "\"><tpAmb>" +
               IntToStr(ws.AmbienteCodigo()) + "</tpAmb><cUF>" + IntToStr(ws.UFCodigo()) +
               "</cUF><xServ>STATUS</xServ></consStatServ>";
  }
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>" + VersaoServico + "</versaoDados>"; }
  bool TratarResposta() override {
    ++TratouResposta;
    RetWS = SeparaDados(RetornoWS, "nfeResultMsg");
    VerificarSemResposta();
    cStat = StrToIntDef(LerTagXML(RetWS, "cStat"), 0);
    xMotivo = LerTagXML(RetWS, "xMotivo");
    return cStat == 107;
  }
  std::string GerarMsgLog() override { return "Status: " + IntToStr(cStat) + " - " + xMotivo; }
  std::string GerarMsgErro(const std::exception&) override {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
  }
  void FinalizarServico() override { Finalizado = true; }
};

// The real transports for their kinds, whatever another test registered.
inline void RegistrarTransportesReais() {
  for (TSSLHttpLib tipo : {httpWinINet, httpWinHttp})
    RegistrarSSLHttpClass(tipo, [](TDFeSSL& ssl) { return std::make_unique<TDFeHttpWinHttp>(ssl); });
  RegistrarSSLHttpClass(httpOpenSSL, [](TDFeSSL& ssl) { return std::make_unique<TDFeHttpOpenSSL>(ssl); });
}

}  // namespace teste
