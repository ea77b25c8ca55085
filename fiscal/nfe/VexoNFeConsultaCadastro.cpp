// The taxpayer register query (TNFeConsultaCadastro).
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"
#include "fiscal/nfe/vuzConsCad.h"

TNFeConsultaCadastro::TNFeConsultaCadastro(TVexoNFe& AOwner)
    : TNFeWebService(AOwner), FRetConsCad(std::make_unique<TRetConsCad>()) {}

// Besides resetting the answer fields, it replaces FRetConsCad, so a reference taken to the
// earlier answer object is no longer valid after this call. cUF goes back to the configured state
// until TratarResposta overwrites it.
void TNFeConsultaCadastro::Clear() {
  TNFeWebService::Clear();
  Status = stNFeCadastro;
  Layout = LayNfeCadastro;
  ArqEnv = "ped-cad";
  ArqResp = "cad";
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  versao.clear();
  DhCons = 0;
  cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FRetConsCad = std::make_unique<TRetConsCad>();
}

// The three setters keep at most one search key filled: a non-empty value clears the other two,
// while an empty one clears only its own field. So SetCNPJ("") after SetIE("123") leaves the IE in
// place.
void TNFeConsultaCadastro::SetIE(const std::string& AValue) {
  FIE = AValue;
  if (AValue.empty()) return;
  FCNPJ.clear();
  FCPF.clear();
}

void TNFeConsultaCadastro::SetCNPJ(const std::string& AValue) {
  FCNPJ = AValue;
  if (AValue.empty()) return;
  FIE.clear();
  FCPF.clear();
}

void TNFeConsultaCadastro::SetCPF(const std::string& AValue) {
  FCPF = AValue;
  if (AValue.empty()) return;
  FIE.clear();
  FCNPJ.clear();
}

bool TNFeConsultaCadastro::MatoGrosso400() const { return Layout400() && UpperCase(UF) == "MT"; }

void TNFeConsultaCadastro::InicializarServico() {
  TNFeWebService::InicializarServico();
  // Saved before the Mato Grosso name replaces it, so that FinalizarServico can put it back.
  // Without the pair, the changed element would carry over to a later query for another state.
  FBodyElementOriginal = BodyElement;
  if (MatoGrosso400()) BodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::FinalizarServico() {
  TNFeWebService::FinalizarServico();
  BodyElement = FBodyElementOriginal;
}

void TNFeConsultaCadastro::DefinirURL() {
  VersaoServico.clear();
  URL.clear();
  // The configured state is written into UF itself and stays there. GerarUFSoap, DefinirDadosMsg
  // and MatoGrosso400 read the same field.
  if (UF.empty()) UF = FPConfiguracoesNFe.WebServices().UF();
  const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
  LerServico(ModeloDFToPrefixo(geral.ModeloDF()), UF, FPConfiguracoesNFe.WebServices().Ambiente,
             VersaoDFToDbl(geral.VersaoDF()));
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
  if (Layout400()) {
    ServicoPadrao400("CadConsultaCadastro4", "/consultaCadastro");
    return;
  }
  Servico = GetUrlWsd() + "CadConsultaCadastro2";
  SoapAction = Servico;
}

std::string TNFeConsultaCadastro::GerarUFSoap() { return "<cUF>" + IntToStr(UFparaCodigo(UF)) + "</cUF>"; }

void TNFeConsultaCadastro::DefinirDadosMsg() {
  TConsCad consulta;
  AjustarOpcoes(consulta.Gerador.Opcoes);
  consulta.UF = UF;
  consulta.IE = FIE;
  consulta.CNPJ = FCNPJ;
  consulta.CPF = FCPF;
  consulta.Versao = "2.00";
  consulta.GerarXML();
  DadosMsg = consulta.Gerador.ArquivoFormatoXML;
  // Same condition as the element name in InicializarServico; the two must change together.
  if (MatoGrosso400()) DadosMsg = "<nfeDadosMsg>" + DadosMsg + "</nfeDadosMsg>";
}

bool TNFeConsultaCadastro::TratarResposta() {
  TRetConsCad& retorno = *FRetConsCad;
  retorno.Leitor.Arquivo = CorpoDaResposta({"consultaCadastro2Result", "nfeResultMsg", "consultaCadastro4Result"});
  // An answer that parses but carries no positive cStat counts as not read.
  FRespostaLida = retorno.LerXML() && retorno.cStat > 0;
  versao = retorno.versao;
  verAplic = retorno.verAplic;
  cStat = retorno.cStat;
  xMotivo = retorno.xMotivo;
  DhCons = retorno.dhCons;
  cUF = retorno.cUF;
  Msg = xMotivo;
  // Codes other than these two return false, but the fields above are already filled, so xMotivo
  // can still be shown.
  return cStat == 111 || cStat == 112;
}

std::string TNFeConsultaCadastro::GerarMsgLog() {
  return Format(
      "Versão Layout: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\nUF: %s "
      "\r\nConsulta: %s \r\n",
      versao, verAplic, IntToStr(cStat), xMotivo, CodigoParaUF(cUF), DataHoraLog(DhCons));
}

std::string TNFeConsultaCadastro::GerarMsgErro(const std::exception&) {
  return "WebService Consulta Cadastro:\r\n- Inativo ou Inoperante tente novamente.";
}
