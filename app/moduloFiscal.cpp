// The fiscal components on the data module: the NF-e component VEXONFCe
// with its NFC-e receipt printer, the SAT component with its receipt, their
// fixed settings, the settings each till gives them (PARAMETROS and the
// [NFCe] and [SAT] sections of cfg/cfg.ini), their events, and the e-mail
// sender of receipts and closing reports.
//
// cfg/cfg.ini, read each time the component is configured (a sale's
// document takes what was read last, until the settings change):
//   [NFCe]  PastaCertificados (the certificate store, default "Certificados"
//           in the till folder; its certificate is PARAMETROS
//           .NFCE_NUMERO_SERIE_CERTIFICADO), SenhaCertificado (the password of
//           the certificate's PFX file), ArquivoCA (the authority's CA chain,
//           PEM; empty: the system's store), TabelaServicos (a services table
//           replacing the one built in), TempoLimite (milliseconds per call,
//           default 2000)
//   [SAT]   Biblioteca (the SAT library, default "libsat.so" in the till
//           folder), CNPJSoftwareHouse, AssinaturaAC (the application's
//           signature registered for the shop)
//   [Email] Servidor, Porta (default 465), Seguranca ("SSL" implicit TLS, the
//           default; "STARTTLS"; "Nenhuma" for a relay of the shop's own
//           network), Usuario, Senha, Remetente (default the user)
#include <QApplication>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/status.h"
#include "fiscal/base/VexoMail.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "sat/VexoSAT.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"

namespace {

// The application's signature when the settings give none.
constexpr const char* CSignACPadrao = "PLB-MUK FORNILO VA TIBRUZ O HELMACOVIN KU YEP";

}  // namespace

void Tfrmmodulo::CriaComponentesFiscais() {
  VEXONFCe = std::make_unique<TVexoNFe>();
  VEXODANFENFCe = std::make_unique<TVexoNFeDANFCEFR>();
  VexoSAT = std::make_unique<TVexoSAT>();
  VexoSATExtratoFortes = std::make_unique<TVexoSATExtratoFortes>();
  const std::string pasta = Application::Folder();

  // The NF-e component: the certificate store, libcurl and libxml2; NFC-e
  // documents saved by month; Mato Grosso until the till's state is set.
  TConfiguracoesNFe& cfg = VEXONFCe->Configuracoes();
  cfg.Geral().SetSSLCryptLib(cryWinCrypt);
  cfg.Geral().SetSSLHttpLib(httpWinINet);
  cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
  cfg.Geral().SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  cfg.Geral().SetModeloDF(moNFCe);
  cfg.Arquivos().SetPathSalvar(pasta + "NFCe");
  cfg.Arquivos().SetSepararPorMes(true);
  cfg.WebServices().Visualizar = true;
  cfg.WebServices().SetUF("MT");
  cfg.WebServices().AguardarConsultaRet = 0;
  cfg.WebServices().AjustaAguardaConsultaRet = true;
  cfg.WebServices().SetTentativas(2);
  cfg.WebServices().SetTimeOut(2000);
  cfg.WebServices().QuebradeLinha = "|";
  cfg.Certificados().VerificarValidade = false;
  VEXONFCe->SetDANFE(VEXODANFENFCe.get());
  VEXONFCe->OnStatusChange = [this](TVexoDFe*) { VEXONFCeStatusChange(); };

  VEXODANFENFCe->SetPathPDF(pasta + "PDF");
  VEXODANFENFCe->Logo = pasta + "Img/logo-nfce.jpg";
  VEXODANFENFCe->Sistema = "QuorSys PDV";
  VEXODANFENFCe->CasasDecimais().Formato = tdetInteger;
  VEXODANFENFCe->CasasDecimais().SetqCom(2);
  VEXODANFENFCe->CasasDecimais().SetvUnCom(2);
  VEXODANFENFCe->CasasDecimais().MaskqCom = ",0.00";
  VEXODANFENFCe->CasasDecimais().MaskvUnCom = ",0.00";
  VEXODANFENFCe->ImprimeTributos = trbSeparadamente;
  VEXODANFENFCe->ImprimeNomeFantasia = true;
  // Each item at its price, its discount once under it and in the totals:
  // what the receipt prints adds up to what is paid.
  VEXODANFENFCe->ImprimeTotalLiquido = false;
  VEXODANFENFCe->SetThreadSafe(false);

  // The SAT: its library, answers paired with their requests, the log, the
  // sale data of layout 0.08 (the one that carries each product's CEST), a
  // Simples Nacional shop in production, UTF-8, the documents filed by year
  // and month.
  TVexoSAT& sat = *VexoSAT;
  sat.SetModelo(satDinamico_stdcall);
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
  sat.OnGetcodigoDeAtivacao = [this](AnsiString& Chave) { VexoSATGetcodigoDeAtivacao(Chave); };
  sat.OnGetsignAC = [this](AnsiString& Chave) { VexoSATGetsignAC(Chave); };
  sat.OnMensagemSEFAZ = [this](int ACod, const std::string& AMensagem) { VexoSATMensagemSEFAZ(ACod, AMensagem); };

  TVexoSATExtratoFortes& extrato = *VexoSATExtratoFortes;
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
  extrato.SetVexoSAT(VexoSAT.get());
}

void Tfrmmodulo::ConfigurarNFCe() {
  LerConfiguracaoNFCe();
  AplicarConfiguracaoNFCe();
}

void Tfrmmodulo::ReaplicarNFCe() {
  if (!FConfiguracaoNFCe) LerConfiguracaoNFCe();
  AplicarConfiguracaoNFCe();
}

void Tfrmmodulo::LerConfiguracaoNFCe() {
  auto c = std::make_unique<TConfiguracaoNFCe>();
  QConsulta.SetSQL("SELECT * FROM PARAMETROS");
  QConsulta.Open();
  auto texto = [this](const char* coluna) { return QConsulta.FieldByName(coluna).AsString(); };
  auto inteiro = [this](const char* coluna) { return static_cast<int>(QConsulta.FieldByName(coluna).AsInteger()); };
  c->FormaEmissao = inteiro("NFCE_FORMA_EMISSAO");
  c->PathSalvar = texto("NFCE_PATHSALVAR");
  c->NumeroSerie = texto("NFCE_NUMERO_SERIE_CERTIFICADO");
  c->Ambiente = inteiro("NFCE_AMBIENTE");
  c->UF = texto("NFCE_UF");
  c->PastaTransmitidas = texto("NFCE_PASTA_TRANSMITIDAS");
  c->PastaCanceladas = texto("NFCE_PASTA_CANCELADAS");
  c->PastaInutilizadas = texto("NFCE_PASTA_INUTILIZADAS");
  c->IdToken = Trim(texto("NFCE_ID_TOKEN"));
  c->Token = Trim(texto("NFCE_TOKEN"));
  QConsulta.Close();

  // What Windows' certificate store and its trusted roots gave the original.
  c->PastaCertificados = ConfiguracaoLocal::Caminho("NFCe", "PastaCertificados", "Certificados");
  c->SenhaCertificado = ConfiguracaoLocal::Ler("NFCe", "SenhaCertificado");
  if (!ConfiguracaoLocal::Ler("NFCe", "ArquivoCA").empty())
    c->ArquivoCA = ConfiguracaoLocal::Caminho("NFCe", "ArquivoCA", "");
  if (!ConfiguracaoLocal::Ler("NFCe", "TabelaServicos").empty())
    c->TabelaServicos = ConfiguracaoLocal::Caminho("NFCe", "TabelaServicos", "");
  c->TempoLimite = StrToIntDef(ConfiguracaoLocal::Ler("NFCe", "TempoLimite", "2000"), 2000);
  FConfiguracaoNFCe = std::move(c);
}

void Tfrmmodulo::AplicarConfiguracaoNFCe() {
  const TConfiguracaoNFCe& c = *FConfiguracaoNFCe;
  const std::string pasta = Application::Folder();
  TConfiguracoesNFe& cfg = VEXONFCe->Configuracoes();
  bool ok = false;

  cfg.Geral().AtualizarXMLCancelado = true;
  cfg.Geral().FormaEmissao = StrToTpEmis(ok, IntToStr(c.FormaEmissao));
  cfg.Geral().Salvar = true;
  cfg.Arquivos().SetPathSalvar(c.PathSalvar);
  cfg.Arquivos().SetPathSchemas(pasta + "Schemas");
  cfg.Geral().SetModeloDF(moNFCe);
  cfg.Geral().SetVersaoDF(ve400);
  cfg.Certificados().SetNumeroSerie(c.NumeroSerie);
  cfg.WebServices().Ambiente = StrToTpAmb(ok, IntToStr(c.Ambiente + 1));
  cfg.WebServices().SetUF(c.UF);
  cfg.WebServices().Visualizar = false;
  cfg.Geral().ExibirErroSchema = true;
  cfg.Arquivos().SetSepararPorMes(true);
  cfg.Arquivos().PathNFe = c.PastaTransmitidas;
  cfg.Arquivos().PathEvento = c.PastaCanceladas;
  cfg.Arquivos().PathInu = c.PastaInutilizadas;
  VEXODANFENFCe->SetFastFile(pasta + "Schemas/DANFeNFCe.fr3");
  if (!c.IdToken.empty()) {
    cfg.Geral().SetIdCSC(c.IdToken);
    cfg.Geral().SetCSC(c.Token);
  }

  cfg.Certificados().SetStorePath(c.PastaCertificados);
  cfg.Certificados().SetSenha(c.SenhaCertificado);
  cfg.WebServices().SetArquivoCA(c.ArquivoCA);
  if (c.TabelaServicos != cfg.Arquivos().IniServicos() || cfg.WebServices().Params().Count() == 0) {
    cfg.Arquivos().SetIniServicos(c.TabelaServicos);
    cfg.WebServices().LerParams();
  }
  cfg.WebServices().SetTimeOut(c.TempoLimite);
}

void Tfrmmodulo::ConfigurarSat() {
  TVexoSAT& sat = *VexoSAT;
  sat.CFe.IdentarXML = true;
  sat.CFe.TamanhoIdentacao = 3;
  sat.CFe.RetirarAcentos = true;
  qr_parametros.Open();
  sat.Config.ide_numeroCaixa = static_cast<int>(qr_parametros.FieldByName("COD_CAIXA").AsInteger());
  qr_parametros.Close();
  // The library and the shop's registration, which the settings file holds.
  if (!sat.Inicializado()) {
    const std::string biblioteca = ConfiguracaoLocal::Ler("SAT", "Biblioteca");
    if (!biblioteca.empty()) sat.SetNomeDLL(ConfiguracaoLocal::Caminho("SAT", "Biblioteca", ""));
  }
  sat.Config.ide_CNPJ = OnlyNumber(ConfiguracaoLocal::Ler("SAT", "CNPJSoftwareHouse", sat.Config.ide_CNPJ));
  sat.Config.emit_CNPJ = OnlyNumber(emitente_cnpj);
  sat.Config.emit_IE = OnlyNumber(emitente_ie);
  sat.Config.emit_IM = OnlyNumber(emitente_im);
}

void Tfrmmodulo::VexoSATGetcodigoDeAtivacao(AnsiString& Chave) {
  qr_parametros.Open();
  Chave = qr_parametros.FieldByName("COD_ATIV_SAT").AsString();
  qr_parametros.Close();
}

void Tfrmmodulo::VexoSATGetsignAC(AnsiString& Chave) {
  Chave = ConfiguracaoLocal::Ler("SAT", "AssinaturaAC", CSignACPadrao);
}

void Tfrmmodulo::VexoSATMensagemSEFAZ(int ACod, const std::string& AMensagem) {
  MessageBox(IntToStr(ACod) + " - " + AMensagem, Application::Title(), TBotoesMensagem::bmOk,
             TIconeMensagem::imAviso);
}

void Tfrmmodulo::VEXONFCeStatusChange() {
  const std::string ambiente = VEXONFCe->Configuracoes().WebServices().Ambiente == taProducao
                                   ? "Ambiente de Produção: \r\n"
                                   : "Ambiente de Homologação: \r\n";
  std::string texto;
  switch (VEXONFCe->Status()) {
    case stIdle:
      // Hidden, and shown again by the next call: not made anew each time.
      if (frmStatus) frmStatus->hide();
      break;
    case stNFeStatusServico: texto = "Verificando Status do servico..."; break;
    case stNFeRecepcao: texto = "Enviando dados da NFCe..."; break;
    case stNFeRetRecepcao: texto = "Recebendo dados da NFCe..."; break;
    case stNFeConsulta: texto = "Consultando NFCe..."; break;
    case stNFeCancelamento: texto = "Enviando cancelamento de NFCe..."; break;
    case stNFeInutilizacao: texto = "Enviando pedido de inutilização..."; break;
    case stNFeRecibo: texto = "Consultando recibo de lote..."; break;
    case stNFeCadastro: texto = "Consultando cadastro..."; break;
    case stNFeEmail: texto = "Enviando nota eletrônica por e-mail..."; break;
    case stNFeCCe: texto = "Enviando carta de correção eletrônica..."; break;
    case stNFeEvento: texto = "Enviando evento..."; break;
    default: break;
  }
  if (!texto.empty() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    TfrmStatus::MensagemStatus(ambiente, texto);
  Application::ProcessMessages();
}

bool Tfrmmodulo::EmailConfigurado() { return !ConfiguracaoLocal::Ler("Email", "Servidor").empty(); }

std::string Tfrmmodulo::EnviarFEmail(const std::string& Titulo, const std::string& Corpo, const std::string& Anexo,
                                     const std::string& email) {
  std::string falha;
  TVexoMail mail;
  mail.Host = ConfiguracaoLocal::Ler("Email", "Servidor");
  mail.Port = ConfiguracaoLocal::Ler("Email", "Porta", "465");
  mail.Username = ConfiguracaoLocal::Ler("Email", "Usuario");
  mail.Password = ConfiguracaoLocal::Ler("Email", "Senha");
  const std::string textoSeguranca = ConfiguracaoLocal::Ler("Email", "Seguranca", "SSL");
  const std::string seguranca = UpperCase(textoSeguranca);
  mail.SetSSL = seguranca == "SSL";
  mail.SetTLS = seguranca == "STARTTLS";
  mail.From = ConfiguracaoLocal::Ler("Email", "Remetente", mail.Username);
  mail.FromName = "Quorsys Automail";
  try {
    if (mail.Host.empty()) throw Exception("servidor de e-mail não configurado (cfg/cfg.ini, [Email] Servidor)");
    // Only "Nenhuma" sends without encryption: a mistyped security is not it.
    if (!mail.SetSSL && !mail.SetTLS && seguranca != "NENHUMA")
      throw Exception("segurança de e-mail desconhecida: " + textoSeguranca + " (use SSL, STARTTLS ou Nenhuma)");
    mail.AddReplyTo(mail.From);
    mail.AddAddress(email.empty() ? femail_strDest : email);
    mail.Subject = Titulo;
    mail.AltBody.SetText(Corpo);
    if (!Anexo.empty() && FileExists(Anexo)) mail.AddAttachment(Anexo);
    mail.Send();
    RegistraNoLog("FEMAIL - Mensagem enviada com sucesso!");
  } catch (const std::exception& e) {
    falha = e.what();
    RegistraNoLog("FEMAIL - Erro ao enviar a mensagem: " + falha);
  }
  scliemail.clear();
  return falha;
}
