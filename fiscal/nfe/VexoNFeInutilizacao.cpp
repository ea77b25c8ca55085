// The number-voiding service (TNFeInutilizacao) and the service set's call
// of it.
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"

// Asks the authority to void a range of note numbers and keeps the request and its answer together
// as one processed document. TWebServices::Inutiliza checks the input, fills the fields and runs
// the service; the overrides then supply the address, the action, the signed message and the
// reading of the answer. The ID made while the message is built later names the saved file, so
// DefinirDadosMsg must come before TratarResposta.
TNFeInutilizacao::TNFeInutilizacao(TVexoNFe& AOwner) : TNFeWebService(AOwner) {}

void TNFeInutilizacao::Clear() {
  TNFeWebService::Clear();
  Status = stNFeInutilizacao;
  Layout = LayNfeInutilizacao;
  ArqEnv = "ped-inu";
  ArqResp = "inu";
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  versao.clear();
  dhRecbto = 0;
  Protocolo.clear();
  XML_ProcInutNFe.clear();
  // Environment and state start from the settings; TratarResposta replaces both with what the
  // answer carries.
  TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeInutilizacao::SetJustificativa(const std::string& AValue) {
  // Trimmed before it is measured, so blanks at the ends do not count: ten letters with five
  // spaces after them count as 10 and fall short of the 15.
  const std::string justificativa = Trim(AValue);
  if (justificativa.empty())
    GerarException("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
  else if (LengthNativeString(justificativa) < 15)
    GerarException(
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
  FJustificativa = justificativa;
}

std::string TNFeInutilizacao::GerarPathPorCNPJ() {
  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  return arquivos.GetPathInu(arquivos.SepararPorCNPJ ? CNPJ : "");
}

void TNFeInutilizacao::DefinirURL() {
  bool ok = false;
  // The number goes through its text form to become a model value; one that does not convert stops
  // here, before an address is looked up for it.
  const TvuzModeloDF modelo = StrToModeloDF(ok, IntToStr(Modelo));
  if (!ok) throw EVexoNFeException("Modelo Inválido: " + IntToStr(Modelo));
  LerServico(ModeloDFToPrefixo(modelo), FPConfiguracoesNFe.WebServices().UF(), FPConfiguracoesNFe.WebServices().Ambiente,
             VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF()));
}

void TNFeInutilizacao::DefinirServicoEAction() {
  if (Layout400()) {
    ServicoPadrao400("NFeInutilizacao4", "/nfeInutilizacaoNF");
    return;
  }
  if (ServicosDaBahia310()) {
    // Here the service name is taken only when still empty, and the action adds the operation to
    // it. In the other branch the name is rebuilt on each call and serves as the action too.
    if (Servico.empty()) Servico = GetUrlWsd() + "NfeInutilizacao";
    SoapAction = Servico + "/NfeInutilizacao";
  } else {
    Servico = GetUrlWsd() + "NfeInutilizacao2";
    SoapAction = Servico;
  }
}

void TNFeInutilizacao::DefinirDadosMsg() {
  TinutNFe inutilizacao;
  AjustarOpcoes(inutilizacao.Gerador.Opcoes);
  inutilizacao.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  inutilizacao.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  inutilizacao.ano = Ano;
  inutilizacao.CNPJ = CNPJ;
  inutilizacao.modelo = Modelo;
  inutilizacao.serie = Serie;
  inutilizacao.nNFIni = NumeroInicial;
  inutilizacao.nNFFin = NumeroFinal;
  inutilizacao.xJust = FJustificativa;
  inutilizacao.Versao = VersaoServico;
  inutilizacao.GerarXML();
  AssinarXML(ConverteXMLtoUTF8(inutilizacao.Gerador.ArquivoFormatoXML), "inutNFe", "infInut",
             "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
  // The message goes inside the SOAP body and the processed voiding: no
  // XML declaration of its own.
  DadosMsg = RemoverDeclaracaoXML(DadosMsg);
  // Kept because GerarPrefixoArquivo takes the file name from it once the answer is in.
  ID = inutilizacao.ID;
}

bool TNFeInutilizacao::TratarResposta() {
  TRetInutNFe retorno;
  const std::string corpo = CorpoDaResposta({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
  retorno.Leitor.Arquivo = corpo;
  // An answer counts as read only when it parses and also carries a status above zero.
  FRespostaLida = retorno.LerXml() && retorno.cStat > 0;
  versao = retorno.versao;
  TpAmb = retorno.tpAmb;
  verAplic = retorno.verAplic;
  cStat = retorno.cStat;
  xMotivo = retorno.xMotivo;
  cUF = retorno.cUF;
  dhRecbto = retorno.dhRecbto;
  Protocolo = retorno.nProt;
  Msg = xMotivo;

  // A range voided now, or voided before (563), keeps its processed form.
  if (cStat == 102 || cStat == 563) {
    // DadosMsg is still the signed request here, so the saved document pairs the request with the
    // very body that answered it.
    XML_ProcInutNFe = std::string(CUTF8DeclaracaoXML) + "<ProcInutNFe versao=\"" + VersaoServico + "\" " +
                      AtributoNameSpace() + ">" + DadosMsg + corpo + "</ProcInutNFe>";
    const std::string pasta = GerarPathPorCNPJ();
    const std::string nome = GerarPrefixoArquivo() + "-procInutNFe.xml";
    // The full name is set even when saving is switched off; only the writing depends on Salvar.
    NomeArquivo = PathWithDelim(pasta) + nome;
    if (FPConfiguracoesNFe.Arquivos().Salvar) FPNFe.Gravar(nome, XML_ProcInutNFe, pasta);
  }
  // Only 102 is a success: a 563 answer builds the processed form above and still returns false.
  return cStat == 102;
}

std::string TNFeInutilizacao::GerarPrefixoArquivo() { return Trim(OnlyNumber(ID)); }

std::string TNFeInutilizacao::GerarMsgLog() {
  return Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nUF: %s \r\nRecebimento: %s \r\n",
      versao, TpAmbToStr(TpAmb), verAplic, IntToStr(cStat), xMotivo, CodigoParaUF(cUF), DataHoraLog(dhRecbto));
}

std::string TNFeInutilizacao::GerarMsgErro(const std::exception&) {
  return "WebService Inutilização:\r\n- Inativo ou Inoperante tente novamente.";
}

void TWebServices::Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                             int Serie, int NumeroInicial, int NumeroFinal) {
  const std::string documento = OnlyNumber(ACNPJ);
  // ValidarCNPJouCPF gives back an error text, empty for a good number. The check comes before the
  // first assignment, so a bad number leaves the fields of the service untouched.
  if (!ValidarCNPJouCPF(documento).empty()) throw EVexoNFeException("CNPJ: " + documento + ", inválido.");
  Inutilizacao.CNPJ = documento;
  Inutilizacao.Modelo = Modelo;
  Inutilizacao.Serie = Serie;
  Inutilizacao.Ano = Ano;
  Inutilizacao.NumeroInicial = NumeroInicial;
  Inutilizacao.NumeroFinal = NumeroFinal;
  Inutilizacao.SetJustificativa(AJustificativa);
  if (!Inutilizacao.Executar()) FOwner.GerarException(Inutilizacao.Msg);
}
