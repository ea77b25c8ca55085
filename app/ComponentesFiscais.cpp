// The fiscal components' fixed settings and the NFC-e settings of the till.
// cfg/cfg.ini is described where the data module hooks the components
// (app/moduloFiscal.cpp).
#include "app/ComponentesFiscais.h"

#include "app/Aplicacao.h"
#include "app/CaixaDaVenda.h"
#include "app/ConfiguracaoLocal.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "sat/VexoSAT.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"

namespace {

// The application's signature when the settings give none.
constexpr const char* CSignACPadrao = "PLB-MUK FORNILO VA TIBRUZ O HELMACOVIN KU YEP";

}  // namespace

// The handler for the activation code keeps a reference to `banco`, so the connection must outlive
// the SAT component's use. Several values set here are starting points: Aplica later replaces the
// NFC-e save path, state and time limit, and ConfiguraSat the till number.
TComponentesFiscais::TComponentesFiscais(TConnection& banco) {
  NFCe = std::make_unique<TVexoNFe>();
  DANFE = std::make_unique<TVexoNFeDANFCEFR>();
  SAT = std::make_unique<TVexoSAT>();
  Extrato = std::make_unique<TVexoSATExtratoFortes>();
  const std::string pasta = Application::Folder();

  // The NF-e component: the certificate store, libcurl and libxml2; NFC-e
  // documents saved by month; Mato Grosso until the till's state is set.
  TConfiguracoesNFe& cfg = NFCe->Configuracoes();
  cfg.Geral().SetSSLCryptLib(cryWinCrypt);
  cfg.Geral().SetSSLHttpLib(httpWinINet);
  cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
  cfg.Geral().SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  cfg.Geral().SetModeloDF(moNFCe);
  cfg.Arquivos().SetPathSalvar(pasta + "NFCe");
  cfg.Arquivos().SetSepararPorMes(true);
  // Holds until the till's settings are applied; Aplica turns it off.
  cfg.WebServices().Visualizar = true;
  cfg.WebServices().SetUF("MT");
  cfg.WebServices().AguardarConsultaRet = 0;
  cfg.WebServices().AjustaAguardaConsultaRet = true;
  cfg.WebServices().SetTentativas(2);
  cfg.WebServices().SetTimeOut(2000);
  cfg.WebServices().QuebradeLinha = "|";
  cfg.Certificados().VerificarValidade = false;
  // A plain pointer: the receipt printer stays owned by the DANFE member of this structure.
  NFCe->SetDANFE(DANFE.get());

  DANFE->SetPathPDF(pasta + "PDF");
  DANFE->Logo = pasta + "Img/logo-nfce.jpg";
  DANFE->Sistema = "QuorSys PDV";
  DANFE->CasasDecimais().Formato = tdetInteger;
  DANFE->CasasDecimais().SetqCom(2);
  DANFE->CasasDecimais().SetvUnCom(2);
  DANFE->CasasDecimais().MaskqCom = ",0.00";
  DANFE->CasasDecimais().MaskvUnCom = ",0.00";
  DANFE->ImprimeTributos = trbSeparadamente;
  DANFE->ImprimeNomeFantasia = true;
  // Each item at its price, its discount once under it and in the totals:
  // what the receipt prints adds up to what is paid.
  DANFE->ImprimeTotalLiquido = false;
  DANFE->SetThreadSafe(false);

  // The SAT: its library, answers paired with their requests, the log, the
  // sale data of layout 0.08 (the one that carries each product's CEST), a
  // Simples Nacional shop in production, UTF-8, the documents filed by year
  // and month.
  TVexoSAT& sat = *SAT;
  sat.SetModelo(satDinamico_stdcall);
  // The default library beside the program; ConfiguraSat may put another in its place while the
  // component is not yet initialised.
  sat.SetNomeDLL(pasta + std::string(CNomeDLLSATPadrao));
  sat.ValidarNumeroSessaoResposta = true;
  sat.ArqLOG = pasta + "LogSAT.txt";
  sat.Config.infCFe_versaoDadosEnt = 0.08;
  sat.Config.ide_numeroCaixa = 1;
  sat.Config.ide_tpAmb = taProducao;
  sat.Config.emit_cRegTrib = RTSimplesNacional;
  sat.Config.emit_cRegTribISSQN = RTISSNenhum;
  sat.Config.emit_indRatISSQN = irNao;
  sat.Config.SetEhUTF8(true);
  sat.Config.SetXmlSignLib(xsLibXml2);
  // This schema belongs to the 0.08 layout chosen above, so the two have to change together.
  sat.Config.ArqSchema = pasta + "SCHEMAS/CfeDadosVendaAPL_0008.xsd";
  TVexoSATConfigArquivos& arquivos = sat.ConfigArquivos;
  arquivos.SalvarCFe = arquivos.SalvarCFeCanc = arquivos.SalvarEnvio = true;
  arquivos.SepararPorAno = true;
  arquivos.SetSepararPorMes(true);
  arquivos.SetPastaCFeVenda(pasta + "SAT/Transmitidas");
  arquivos.SetPastaCFeCancelamento(pasta + "SAT/Cancelamentos");
  arquivos.SetPastaEnvio(pasta + "SAT/Enviadas");
  arquivos.PrefixoArqCFe = " ";
  arquivos.PrefixoArqCFeCanc = " ";
  // Queried each time the component asks, so a code changed in PARAMETROS is used at the next
  // request without rebuilding the components.
  sat.OnGetcodigoDeAtivacao = [&banco](AnsiString& Chave) {
    TQuery q(&banco, "select * from parametros");
    q.Open();
    Chave = q.FieldByName("COD_ATIV_SAT").AsString();
  };
  // Also read at each request; the constant is the fallback handed to Ler.
  sat.OnGetsignAC = [](AnsiString& Chave) { Chave = ConfiguracaoLocal::Ler("SAT", "AssinaturaAC", CSignACPadrao); };

  TVexoSATExtratoFortes& extrato = *Extrato;
  extrato.MostraPreview = false;
  extrato.CasasDecimais().Formato = tdetInteger;
  extrato.CasasDecimais().SetqCom(2);
  extrato.CasasDecimais().SetvUnCom(2);
  extrato.CasasDecimais().MaskqCom = ",0.00";
  extrato.CasasDecimais().MaskvUnCom = ",0.00";
  extrato.AlterarEscalaPadrao = true;
  extrato.FormularioContinuo = true;
  extrato.LarguraBobina = 250;
  extrato.MsgAppQRCode =
      "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore (Android)";
  extrato.Sistema = "QuorSys PDV";
  // The receipt refers to the SAT component without owning it. Members are destroyed in reverse
  // order of declaration, so Extrato goes before the SAT it points to.
  extrato.SetVexoSAT(SAT.get());
}

// Defined here because the header only declares the component types, and unique_ptr needs them
// complete to delete them.
TComponentesFiscais::~TComponentesFiscais() = default;

// One reading of the settings, kept between uses so that Reaplica needs neither the database nor
// the ini file. The numbers stay as stored; Aplica converts them to the component's own types.
struct TConfiguracaoNFCe::TLidos {
  int FormaEmissao = 0, Ambiente = 0, TempoLimite = 0;
  std::string PathSalvar, NumeroSerie, UF, PastaTransmitidas, PastaCanceladas, PastaInutilizadas, IdToken, Token;
  std::string PastaCertificados, SenhaCertificado, ArquivoCA, TabelaServicos;
};

// Nothing is read yet. The connection and both components are held by reference and must outlive
// this object.
TConfiguracaoNFCe::TConfiguracaoNFCe(TConnection& banco, TVexoNFe& nfce, TVexoNFeDANFCEFR& danfe)
    : FBanco(banco), FNFCe(nfce), FDANFE(danfe) {}

// Placed after TLidos is defined, since deleting FLidos needs the complete type.
TConfiguracaoNFCe::~TConfiguracaoNFCe() = default;

void TConfiguracaoNFCe::Configura() {
  Le();
  Aplica();
}

// After the first reading this costs no query, until Esquece empties FLidos.
void TConfiguracaoNFCe::Reaplica() {
  if (!FLidos) Le();
  Aplica();
}

// Drops the stored reading and leaves the component as it is; the next Reaplica finds the null
// pointer and reads again.
void TConfiguracaoNFCe::Esquece() { FLidos.reset(); }

// Fills a separate object and hands it to FLidos as the last step, so an exception on the way
// leaves the previous reading in place.
void TConfiguracaoNFCe::Le() {
  auto c = std::make_unique<TLidos>();
  TQuery q(&FBanco, "SELECT * FROM PARAMETROS");
  q.Open();
  auto texto = [&q](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  auto inteiro = [&q](const char* coluna) { return static_cast<int>(q.FieldByName(coluna).AsInteger()); };
  c->FormaEmissao = inteiro("NFCE_FORMA_EMISSAO");
  c->PathSalvar = texto("NFCE_PATHSALVAR");
  c->NumeroSerie = texto("NFCE_NUMERO_SERIE_CERTIFICADO");
  c->Ambiente = inteiro("NFCE_AMBIENTE");
  c->UF = texto("NFCE_UF");
  c->PastaTransmitidas = texto("NFCE_PASTA_TRANSMITIDAS");
  c->PastaCanceladas = texto("NFCE_PASTA_CANCELADAS");
  c->PastaInutilizadas = texto("NFCE_PASTA_INUTILIZADAS");
  // Trimmed because Aplica tests the id for emptiness: an id made of blanks must count as none.
  c->IdToken = Trim(texto("NFCE_ID_TOKEN"));
  c->Token = Trim(texto("NFCE_TOKEN"));
  q.Close();

  // What Windows' certificate store and its trusted roots gave the original.
  c->PastaCertificados = ConfiguracaoLocal::Caminho("NFCe", "PastaCertificados", "Certificados");
  c->SenhaCertificado = ConfiguracaoLocal::Ler("NFCe", "SenhaCertificado");
  // Tested before the path is worked out, so a setting left empty stays an empty text in the
  // reading. TabelaServicos below follows the same rule.
  if (!ConfiguracaoLocal::Ler("NFCe", "ArquivoCA").empty())
    c->ArquivoCA = ConfiguracaoLocal::Caminho("NFCe", "ArquivoCA", "");
  if (!ConfiguracaoLocal::Ler("NFCe", "TabelaServicos").empty())
    c->TabelaServicos = ConfiguracaoLocal::Caminho("NFCe", "TabelaServicos", "");
  // The first 2000 serves a missing setting, the second a text that is not a number: "abc" gives
  // 2000 and "5000" gives 5000.
  c->TempoLimite = StrToIntDef(ConfiguracaoLocal::Ler("NFCe", "TempoLimite", "2000"), 2000);
  FLidos = std::move(c);
}

// Needs FLidos filled, which both callers see to. It assigns the settings again even when nothing
// was reread, and that is what undoes changes made by another use of the component.
void TConfiguracaoNFCe::Aplica() {
  const TLidos& c = *FLidos;
  const std::string pasta = Application::Folder();
  TConfiguracoesNFe& cfg = FNFCe.Configuracoes();
  bool ok = false;

  cfg.Geral().AtualizarXMLCancelado = true;
  cfg.Geral().FormaEmissao = StrToTpEmis(ok, IntToStr(c.FormaEmissao));
  cfg.Geral().Salvar = true;
  cfg.Arquivos().SetPathSalvar(c.PathSalvar);
  cfg.Arquivos().SetPathSchemas(pasta + "Schemas");
  cfg.Geral().SetModeloDF(moNFCe);
  cfg.Geral().SetVersaoDF(ve400);
  cfg.Certificados().SetNumeroSerie(c.NumeroSerie);
  // The column counts from 0 while the NF-e environment codes start at 1: a stored 0 becomes "1",
  // production, and a stored 1 becomes "2", the test environment.
  cfg.WebServices().Ambiente = StrToTpAmb(ok, IntToStr(c.Ambiente + 1));
  cfg.WebServices().SetUF(c.UF);
  cfg.WebServices().Visualizar = false;
  cfg.Geral().ExibirErroSchema = true;
  cfg.Arquivos().SetSepararPorMes(true);
  cfg.Arquivos().PathNFe = c.PastaTransmitidas;
  cfg.Arquivos().PathEvento = c.PastaCanceladas;
  cfg.Arquivos().PathInu = c.PastaInutilizadas;
  FDANFE.SetFastFile(pasta + "Schemas/DANFeNFCe.fr3");
  // The security code and its id go in as a pair and the id decides: without one, neither is
  // touched.
  if (!c.IdToken.empty()) {
    cfg.Geral().SetIdCSC(c.IdToken);
    cfg.Geral().SetCSC(c.Token);
  }

  cfg.Certificados().SetStorePath(c.PastaCertificados);
  cfg.Certificados().SetSenha(c.SenhaCertificado);
  cfg.WebServices().SetArquivoCA(c.ArquivoCA);
  // Loading the service table is skipped when it is already in place, as Reaplica runs often. The
  // count covers the first use, when both paths may be empty and so equal although nothing has
  // been loaded. The path has to be set before LerParams reads from it.
  if (c.TabelaServicos != cfg.Arquivos().IniServicos() || cfg.WebServices().Params().Count() == 0) {
    cfg.Arquivos().SetIniServicos(c.TabelaServicos);
    cfg.WebServices().LerParams();
  }
  cfg.WebServices().SetTimeOut(c.TempoLimite);
}

// Completes the fixed settings of the constructor with the values that differ from till to till,
// taken from the first PARAMETROS row, the ini file and the issuer.
void ConfiguraSat(TVexoSAT& sat, TConnection& banco, const TEmitenteCaixa& emitente) {
  sat.CFe.IdentarXML = true;
  sat.CFe.TamanhoIdentacao = 3;
  sat.CFe.RetirarAcentos = true;
  TQuery parametros(&banco, "select * from parametros");
  parametros.Open();
  // Replaces the 1 that the constructor put here.
  sat.Config.ide_numeroCaixa = static_cast<int>(parametros.FieldByName("COD_CAIXA").AsInteger());
  // The library and the shop's registration, which the settings file holds.
  if (!sat.Inicializado()) {
    const std::string biblioteca = ConfiguracaoLocal::Ler("SAT", "Biblioteca");
    if (!biblioteca.empty()) sat.SetNomeDLL(ConfiguracaoLocal::Caminho("SAT", "Biblioteca", ""));
  }
  // The component's present value is the fallback, so a missing setting leaves the number as it
  // was. OnlyNumber drops the punctuation: "12.345.678/0001-95" becomes "12345678000195".
  sat.Config.ide_CNPJ = OnlyNumber(ConfiguracaoLocal::Ler("SAT", "CNPJSoftwareHouse", sat.Config.ide_CNPJ));
  sat.Config.emit_CNPJ = OnlyNumber(emitente.CNPJ);
  sat.Config.emit_IE = OnlyNumber(emitente.IE);
  sat.Config.emit_IM = OnlyNumber(emitente.IM);
}
