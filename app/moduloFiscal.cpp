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

void Tfrmmodulo::LigaComponentesFiscais() {
  VEXONFCe->OnStatusChange = [this](TVexoDFe*) { VEXONFCeStatusChange(); };
  VexoSAT->OnMensagemSEFAZ = [this](int ACod, const std::string& AMensagem) { VexoSATMensagemSEFAZ(ACod, AMensagem); };
}

void Tfrmmodulo::ConfigurarNFCe() { FConfiguracaoNFCe.Configura(); }

void Tfrmmodulo::ReaplicarNFCe() { FConfiguracaoNFCe.Reaplica(); }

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
  return falha;
}
