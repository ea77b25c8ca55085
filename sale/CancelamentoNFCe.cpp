/*
 * Cancels an NFC-e at the tax authority and keeps the files in step. CancelaNFCe loads the
 * document and EnviaEvento sends the event; only a registered one reaches GuardaCancelada, which
 * queries the authority, writes the cancelled copy and deletes the transmitted one. These steps
 * share one component and change its loaded documents, its events and its PathNFe, so their order
 * matters, and it is configured again at the end. The operator's texts and the printed report are
 * separate calls, left to the caller.
 */
#include "sale/CancelamentoNFCe.h"

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/ImpressaoRelatorio.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "platform/SysUtils.h"
#include "report/Relatorio.h"
#include "sale/ArquivosEnvio.h"

std::string PastaNFCeDaVenda(const TCaixaDaVenda& caixa, double data) {
  TArquivosConfNFe& arquivos = caixa.NFCe().Configuracoes().Arquivos();
  const TEmitenteCaixa emitente = caixa.Ajustes().Emitente;
  return PathWithDelim(arquivos.GetPathNFe(data, OnlyNumber(emitente.CNPJ), OnlyNumber(emitente.IE), 55));
}

std::string ArquivoNFCeDaVenda(const TCaixaDaVenda& caixa, const std::string& chave, double data) {
  return PastaNFCeDaVenda(caixa, data) + Trim(chave) + "-nfe.xml";
}

std::string ArquivoNFCe(const TCaixaDaVenda& caixa, const std::string& pasta, const std::string& chave) {
  TArquivosConfNFe& arquivos = caixa.NFCe().Configuracoes().Arquivos();
  const TEmitenteCaixa emitente = caixa.Ajustes().Emitente;
  const std::string anterior = arquivos.PathNFe;
  // The key's year and month (digits 3 to 6, "AAMM").
  const std::string digitos = OnlyNumber(chave);
  // A key whose digits begin "352405" gives "24" and "05", so the first of May 2024. Without 44
  // digits there is no month to read and the current one is used.
  const TDateTime mes = digitos.size() == 44 ? EncodeDate(2000 + StrToIntDef(digitos.substr(2, 2), 0),
                                                          StrToIntDef(digitos.substr(4, 2), 1), 1)
                                             : Now();
  // GetPathNFe works from the component's own setting, so the wanted folder is put there for the
  // call and the former one put back after it.
  arquivos.PathNFe = pasta;
  const std::string arquivo =
      PathWithDelim(arquivos.GetPathNFe(mes, OnlyNumber(emitente.CNPJ), OnlyNumber(emitente.IE), 55)) + digitos +
      "-nfe.xml";
  arquivos.PathNFe = anterior;
  return arquivo;
}

// The length is taken without the spaces around the text, so blanks cannot make up the minimum,
// and the message shows that same count. CancelaNFCe does not ask this itself: the caller does so
// first.
std::string ConfereJustificativaCancelamento(const std::string& justificativa) {
  const int tamanho = LengthNativeString(Trim(justificativa));
  if (tamanho >= 15 && tamanho <= 255) return "";
  return "A justificativa do cancelamento deve ter de 15 a 255 caracteres (informados: " + IntToStr(tamanho) + ").";
}

namespace {

// The document carries the cancellation as the authority registered it:
// its protocol, status and time (kept in the authority's zone).
void ComOCancelamento(NotaFiscal& nota, const TRetInfEvento& evento) {
  TProcNFe& proc = nota.NFe.procNFe;
  proc.tpAmb = evento.tpAmb;
  proc.verAplic = evento.verAplic;
  proc.chNFe = evento.chNFe;
  proc.dhRecbto = evento.dhRegEvento;
  proc.dhRecbtoUTC = evento.dhRegEventoUTC;
  proc.nProt = evento.nProt;
  proc.cStat = evento.cStat;
  proc.xMotivo = evento.xMotivo;
  // Generated after the fields are set, so that the XML carries them.
  nota.GerarXML();
}

// The cancellation event of the loaded document, sent; `r` takes the
// authority's answer and `registrado` the event's. A batch the authority
// answered (refused or processed) is its answer; a failure on the way raises
// unless the event was registered all the same.
void EnviaEvento(TVexoNFe& nfe, const TParametrosCaixa& parametros, NotaFiscal& nota,
                 const std::string& justificativa, TCancelamentoNFCe& r, TRetInfEvento& registrado) {
  // The component keeps its events between calls; one left from before would go out in the same
  // batch.
  TInfEventoCollection& eventos = nfe.EventoNFe().Evento;
  eventos.Clear();
  TInfEvento& evento = eventos.New()->InfEvento;
  evento.chNFe = nota.NumID();
  evento.dhEvento = Now();
  evento.tpEvento = teCancelamento;
  evento.detEvento.xJust = justificativa;
  nfe.Configuracoes().Arquivos().PathNFe = parametros.NFCE_PATHSALVAR;
  std::string falha;
  try {
    const TArquivosDoEnvio arquivos(nfe, "1", nota.NumID());
    nfe.EnviarEvento(1);
  } catch (const std::exception& e) {
    // The failure is only noted here: the authority may have registered the event before things
    // went wrong, and the answer read below decides what the failure means.
    falha = e.what();
  }
  TNFeEnvEvento& envio = nfe.WebServices().EnvEvento;
  r.cStatLote = envio.cStat;
  // A batch refused as a whole may bring no event result; cStatEvento then stays 0, which does not
  // count as registered.
  if (envio.EventoRetorno().retEvento.Count() > 0) {
    registrado.Assign(envio.EventoRetorno().retEvento[0]->RetInfEvento);
    r.cStatEvento = registrado.cStat;
    r.xMotivo = registrado.xMotivo;
  }
  // With a batch that was not processed, the reason to show is the batch's, not an event's.
  if (r.cStatLote != 128) r.xMotivo = envio.xMotivo;
  // After a failure, three cases: batch 128 with event 135 is registered, so the failure is only
  // logged; batch 0 (no answer) or 128 without a registered event raises it; another batch status
  // is the authority's refusal, which is returned as the answer.
  if (falha.empty()) return;
  if (r.Cancelada())
    LogPDV("NFC-e " + IntToStr(r.nNF) + ": cancelamento registrado, depois: " + falha);
  else if (r.cStatLote == 0 || r.cStatLote == 128)
    throw Exception(falha);
}

// The registered cancellation's document goes from the transmitted folder
// to the cancelled one: as the authority's query rewrote it, or, when the
// query fails or still says authorised, carrying the event's protocol.
void GuardaCancelada(TVexoNFe& nfe, const TParametrosCaixa& parametros, const std::string& arquivo,
                     const TRetInfEvento& registrado, TCancelamentoNFCe& r) {
  const std::string quem = "NFC-e " + IntToStr(r.nNF) + " (" + r.Chave + ")";
  try {
    // The document is loaded afresh, alone and with no events pending, so that the query and the
    // saving below deal with this file only.
    nfe.EventoNFe().Evento.Clear();
    nfe.NotasFiscais().Clear();
    nfe.NotasFiscais().LoadFromFile(arquivo);
    TNFeConsulta& consulta = nfe.WebServices().Consulta;
    try {
      // If this raises, cStatConsulta keeps its 0 and the work goes on: the query confirms the
      // cancellation but does not decide it.
      r.cStatConsulta = ConsultaGuardada(nfe, r.Chave).cStat;
    } catch (const std::exception& e) {
      r.ConsultaFalhou = true;
      LogPDV(quem + ": cancelamento registrado (protocolo " + r.Protocolo +
             "), a consulta que o confirmaria falhou: " + e.what());
    }
    NotaFiscal& nota = *nfe.NotasFiscais()[0];
    // Both the authority's status and the document must say cancelled for the query's version to
    // be kept. An answer of 100, for example, leads to the other branch, where the event's own
    // data is written in.
    if (TVexoNFe::CstatCancelada(r.cStatConsulta) && nota.Cancelada()) {
      if (!consulta.Protocolo.empty()) r.Protocolo = consulta.Protocolo;
    } else {
      // A query that failed was logged above, so only an answer that disagrees is logged here.
      if (!r.ConsultaFalhou && !TVexoNFe::CstatCancelada(r.cStatConsulta))
        LogPDV(quem + ": cancelamento registrado (protocolo " + r.Protocolo + "), a consulta ainda responde " +
               IntToStr(r.cStatConsulta) + " - " + consulta.XMotivo);
      ComOCancelamento(nota, registrado);
    }
    // Changed before the saving, so that the copy goes to the cancelled folder.
    nfe.Configuracoes().Arquivos().PathNFe = parametros.NFCE_PASTA_CANCELADAS;
    // A false result becomes an exception so that the deletion below is skipped: the transmitted
    // file goes only once the cancelled one is written.
    if (!nota.GravarXML()) throw Exception("não foi possível gravar o XML cancelado");
    DeleteFile(arquivo);
  } catch (const std::exception& e) {
    // The cancellation stands: only its copy of the document is missing.
    LogPDV(quem + ": cancelamento registrado (protocolo " + r.Protocolo + "), XML cancelado não gravado: " +
           e.what());
  }
}

}  // namespace

TCancelamentoNFCe CancelaNFCe(const TCaixaDaVenda& caixa, const std::string& chave, const std::string& arquivo,
                              const std::string& justificativa) {
  TVexoNFe& nfe = caixa.NFCe();
  const TParametrosCaixa parametros = caixa.Ajustes().Parametros;
  TCancelamentoNFCe r;
  // Configured again whatever the outcome.
  struct TReconfigura {
    const TCaixaDaVenda& caixa;
    // Runs at each way out of CancelaNFCe, as the steps leave PathNFe changed. Its failure is
    // swallowed because an exception leaving a destructor would end the program.
    ~TReconfigura() {
      try {
        caixa.ConfigurarNFCe();
      } catch (const std::exception&) {
      }
    }
  } reconfigura{caixa};

  TRetInfEvento registrado;
  try {
    nfe.NotasFiscais().Clear();
    nfe.NotasFiscais().LoadFromFile(arquivo);
    NotaFiscal& nota = *nfe.NotasFiscais()[0];
    r.nNF = nota.NFe.Ide.nNF;
    // The key in the document's protocol is preferred; a file without one gives the key of the
    // document itself.
    r.Chave = nota.NFe.procNFe.chNFe.empty() ? nota.NumID() : nota.NFe.procNFe.chNFe;
    r.vNF = nota.NFe.Total.ICMSTot.vNF;
    // Compared by digits alone, so a prefix or spaces in either make no difference. It must come
    // before the sending, or a wrong file would cancel another sale.
    if (OnlyNumber(r.Chave) != OnlyNumber(chave))
      throw Exception("o arquivo " + arquivo + " guarda a NFC-e " + OnlyNumber(r.Chave) + ", não a " +
                      OnlyNumber(chave));
    EnviaEvento(nfe, parametros, nota, justificativa, r, registrado);
  } catch (const std::exception& e) {
    // What was read before the failure stays in the result, so the message can still name the
    // document.
    r.Erro = e.what();
    return r;
  }
  // Answered but not registered: Erro stays empty, which tells a refusal from a failure.
  if (!r.Cancelada()) return r;
  // Set before the filing, which writes it in the log and may replace it with the one from the
  // query.
  r.Protocolo = registrado.nProt;
  GuardaCancelada(nfe, parametros, arquivo, registrado, r);
  return r;
}

// The batch's status is shown unless it is 128, when the event's is. Batch 128 with event 135
// shows 135 and the fixed text; 136 and 155 keep the authority's own reason.
std::string TextoDoEvento(const TCancelamentoNFCe& r) {
  const int cStat = r.cStatLote != 128 ? r.cStatLote : r.cStatEvento;
  const std::string mensagem =
      r.cStatLote == 128 && r.cStatEvento == 135 ? "Cancelamento de NF-e homologado" : r.xMotivo;
  return "Informação do Evento\rcStat: " + IntToStr(cStat) + "\rNúmero da NFCe: " + IntToStr(r.nNF) +
         "\rMensagem: " + mensagem;
}

// Here the event's status comes first and the batch's is used only without it. With both at 0 the
// status line is left out, and a number still at 0 is shown as "não lido".
std::string TextoDaFalha(const TCancelamentoNFCe& r) {
  const int cStat = r.cStatEvento != 0 ? r.cStatEvento : r.cStatLote;
  return "Erro ao enviar Evento\rNúmero da NFCe: " + (r.nNF > 0 ? IntToStr(r.nNF) : std::string("não lido")) +
         (cStat != 0 ? "\rcStat: " + IntToStr(cStat) + " - " + r.xMotivo : "") + "\r" + r.Erro;
}

void ImprimeCancelamento(const std::string& titulo, const std::string& numero, const std::string& chave,
                         const std::string& protocolo, Currency valor) {
  TRelatorio relatorio;
  relatorio.CarregarModelo(Application::Folder() + "Report/ImpCancelamento.fr3");
  relatorio.SetVariavel("titulo", TextoCitado(titulo));
  relatorio.SetVariavel("numero", TextoCitado(numero));
  relatorio.SetVariavel("chave", TextoCitado(chave));
  relatorio.SetVariavel("protocolo", TextoCitado(protocolo));
  relatorio.SetVariavel("valor", TextoCitado(FormatFloat("#,##0.00", valor)));
  // The time of printing, not the time the authority registered.
  relatorio.SetVariavel("hora", TextoCitado(FormatDateTime("dd/mm/yy hh:nn:ss", Now())));
  // A report that cannot be prepared prints nothing, and the caller is not told.
  if (!relatorio.Preparar()) return;
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarDialogo = false;
  opcoes.NomeDocumento = "Cancelamento " + numero;
  ImprimeRelatorio(relatorio.Documento(), opcoes, "Cancelamento", numero);
}
