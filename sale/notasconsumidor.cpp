/*
 * Lists the sales of a period with their fiscal documents and runs the commands on the chosen one:
 * cancel, reprint, consult, send a contingency document and resolve the pending ones. btnOKClick
 * fills the grid and FLinhas together, and the commands find their sale through LinhaAtual.
 * OFFLINE steers most decisions: 1 is a contingency document still to be sent, 2 a sale with a
 * non-fiscal receipt, 3 a contingency document since sent. The commands share the till's one NFC-e
 * component, so each sets the configuration, folder and loaded documents it needs before using it.
 */
#include "sale/notasconsumidor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/DatasQt.h"
#include "app/Dialogos.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/senha_supervisor.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "sale/ArquivosEnvio.h"
#include "sale/CancelamentoNFCe.h"
#include "sale/NFCePendente.h"
#include "sale/TelaLista.h"
#include "sale/VendaGravada.h"
#include "sale/notascomprovantes.h"

namespace {

// The positions matter: btnOKClick tests the index, where 1 asks for cancelled sales, 2 for
// OFFLINE 1 and 3 for OFFLINE 3. A new entry in the middle would shift those filters.
const QStringList CombosSituacao = {"Todas", "Canceladas", "Em Contingencia(Não Enviada)", "Emitidas em Contingencia"};
const QColor COR_CONTINGENCIA(84, 154, 224);
const QColor COR_NAO_ENVIADA(226, 151, 82);
const QColor COR_COMPROVANTE(192, 192, 192);

}  // namespace

// A log that cannot be written is ignored, so that it does not interrupt the sending it describes.
void LogNotasOffline(const std::string& texto) {
  try {
    AdicionaLinhaLog(Application::Folder() + "logNotasOffline.txt", texto, LIMITE_LINHAS_LOG);
  } catch (const std::exception&) {
  }
}

// Counts over the whole table, whatever the period. An aggregate without grouping returns one row
// even when nothing matches, so no end test is needed.
int64_t NFCeEmContingenciaPorEnviar(TConnection& c) {
  TQuery q(&c, "select count(*) as contagem from cupom where offline = 1");
  q.Open();
  return q.FieldByName("contagem").AsInteger();
}

TfrmNotasconsumidor::TfrmNotasconsumidor(const TCaixaDaVenda& caixa, QWidget* parent)
    : TTelaListaPeriodo(parent, "Notas Fiscais de Vendas", CombosSituacao,
                        {"Data", "Cod Venda", "Série", "Número", "Nome do Cliente", "Total Venda"}, 4),
      FCaixa(caixa) {
  setObjectName("frmNotasconsumidor");
  setWindowTitle("NFC-e");
  btnConsultarTodas = BotaoTelaLista(this, Comandos, "btnConsultarTodas", "Consultar Todas");
  btnConsultarTodas->hide();
  btnConsultarTodas->setEnabled(false);
  btnConsultar = BotaoTelaLista(this, Comandos, "btnConsultar", "Consultar Entrega");
  btnVerMensagem = BotaoTelaLista(this, Comandos, "btnVerMensagem", "Ver erro envio.");
  // Offered: a contingency NFC-e is sent from here.
  btnEnviaOFF = BotaoTelaLista(this, Comandos, "btnEnviaOFF", "Enviar");
  btnPendentes = BotaoTelaLista(this, Comandos, "btnPendentes", "NFC-e pendentes");
  auto* legenda = new QGroupBox("Legenda", this);
  LegendaTelaLista(legenda, new QVBoxLayout(legenda),
                   {{"Autorizada", COR_AUTORIZADA},
                    {"Cancelada", COR_CANCELADA},
                    {"Contingencia", COR_CONTINGENCIA},
                    {"Não enviada", COR_NAO_ENVIADA},
                    {"Comprovante", COR_COMPROVANTE}});
  FechaMoldura(legenda);

  // Pairs each button with its handler, so that the loop gives them the same Protegido wrapper.
  const std::pair<QPushButton*, void (TfrmNotasconsumidor::*)()> comandos[] = {
      {btnCancelar, &TfrmNotasconsumidor::btnCancelarClick},
      {btnImprimir, &TfrmNotasconsumidor::btnImprimirClick},
      {btnConsultar, &TfrmNotasconsumidor::btnConsultarClick},
      {btnVerMensagem, &TfrmNotasconsumidor::btnVerMensagemClick},
      {btnEnviaOFF, &TfrmNotasconsumidor::btnEnviaOFFClick},
      {btnPendentes, &TfrmNotasconsumidor::btnPendentesClick}};
  for (const auto& [botao, acao] : comandos)
    connect(botao, &QPushButton::clicked, this, Application::Protegido(this, acao));
  connect(DBGrid1, &QTableWidget::currentCellChanged, this,
          Application::Protegido(this, &TfrmNotasconsumidor::ds_nfceDataChange));
}

void TfrmNotasconsumidor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Sets today's filter and the pending count but does not itself call btnOKClick.
void TfrmNotasconsumidor::FormShow() {
  FiltroDeHoje();
  MenCaption("");
  MostraPendentes();
}

void TfrmNotasconsumidor::MenCaption(const std::string& texto) {
  pnMen->setText(QString::fromStdString(texto));
  // Painted at once, because the callers go on to blocking work during which the event loop would
  // not get to repaint the text.
  pnMen->repaint();
}

QColor TfrmNotasconsumidor::CorDaLinha(const TLinha& l) {
  // The first matching test decides. A cancelled sale is red whatever its OFFLINE value; OFFLINE 1
  // fails the second test and stays unsent even with a protocol; OFFLINE 3 with a protocol passes
  // it and is shown as authorised.
  if (l.NFCE_CANCELADA == "S") return COR_CANCELADA;
  if (l.OFFLINE != 1 && !Trim(l.NFCE_PROTOCOLO).empty()) return COR_AUTORIZADA;
  if (l.OFFLINE == 1) return COR_NAO_ENVIADA;
  if (l.OFFLINE == 2) return COR_COMPROVANTE;
  if (l.OFFLINE == 3) return COR_CONTINGENCIA;
  return QColor();
}

void TfrmNotasconsumidor::btnOKClick() {
  // Every sale of the period with its document, also one whose customer is
  // no longer in the customers table.
  TQuery QNFCe(&FCaixa.Banco(),
               "select v.codigo,v.data , v.numero, v.nfce_serie,\n"
               "v.nfce_num, c.nome, v.valor_total,V.COD_SUP_AUT,\n"
               "v.nfce_cancelada, v.chave_nfce, v.offline,\n"
               "v.nfce_protocolo, v.cod_cliente, v.erro_contingencia, v.CHAVE_NFCE_OFF from cupom v\n"
               "left join cliente c\n"
               "on ( c.codigo = v.cod_cliente )\n"
               "where v.data between :dataini and :datafim\n"
               "and v.nfce_cancelada like :cancelada" +
                   std::string(Combo->currentIndex() >= 2 ? "\nand v.offline like :offline" : "") +
                   "\n order by 3 desc");
  QNFCe.ParamByName("dataini").SetDateTime(DataDe(dataini->date()));
  QNFCe.ParamByName("datafim").SetDateTime(DataDe(datafin->date()));
  // The wildcard lets the same clause serve the choices that do not ask for cancelled sales.
  QNFCe.ParamByName("cancelada").SetString(Combo->currentIndex() == 1 ? "S" : "%");
  // The clause and its parameter appear under the same condition; binding without the clause would
  // name a parameter the SQL lacks.
  if (Combo->currentIndex() >= 2) QNFCe.ParamByName("offline").SetString(Combo->currentIndex() == 2 ? "1" : "3");
  QNFCe.Open();
  FLinhas.clear();
  std::vector<TLinhaTelaLista> grade;
  for (; !QNFCe.Eof(); QNFCe.Next()) {
    auto campo = [&](const char* nome) { return QNFCe.FieldByName(nome); };
    TLinha l;
    l.CODIGO = campo("codigo").AsString();
    l.DATA = campo("data").AsDateTime();
    l.NUMERO = campo("numero").AsString();
    l.NFCE_SERIE = static_cast<int>(campo("nfce_serie").AsInteger());
    // Kept apart from the number, so that a sale without one shows a blank cell instead of 0 and
    // btnConsultarClick can refuse it.
    l.NFCeNumNulo = campo("nfce_num").IsNull();
    l.NFCE_NUM = static_cast<int>(campo("nfce_num").AsInteger());
    l.NOME = campo("nome").AsString();
    l.VALOR_TOTAL = campo("valor_total").AsCurrency();
    l.COD_SUP_AUT = static_cast<int>(campo("COD_SUP_AUT").AsInteger());
    // Trimmed because the rest of the class compares it with exactly "S"; padding from the
    // database would make a cancelled sale look active.
    l.NFCE_CANCELADA = Trim(campo("nfce_cancelada").AsString());
    l.CHAVE_NFCE = campo("chave_nfce").AsString();
    l.OFFLINE = static_cast<int>(campo("offline").AsInteger());
    l.NFCE_PROTOCOLO = campo("nfce_protocolo").AsString();
    l.COD_CLIENTE = static_cast<int>(campo("cod_cliente").AsInteger());
    l.ERRO_CONTINGENCIA = campo("erro_contingencia").AsString();
    l.CHAVE_NFCE_OFF = campo("CHAVE_NFCE_OFF").AsString();
    grade.push_back({{FormatDateTime("dd/mm/yyyy", l.DATA), l.NUMERO, IntToStr(l.NFCE_SERIE),
                      l.NFCeNumNulo ? "" : IntToStr(l.NFCE_NUM), l.NOME, FormatFloat("#,##0.00", l.VALOR_TOTAL)},
                     CorDaLinha(l)});
    FLinhas.push_back(l);
  }
  PreencheGradeTelaLista(DBGrid1, grade);
  // Called directly, because Qt does not emit currentCellChanged when the current cell stays the
  // same, though the sale in that row may be another.
  ds_nfceDataChange();
  MostraPendentes();
}

void TfrmNotasconsumidor::MostraPendentes() {
  const size_t n = NFCePendente::Pendentes(FCaixa.Banco()).size();
  // With 3 pending the button reads "NFC-e pendentes (3)"; with none the number is left out.
  btnPendentes->setText(QString::fromUtf8("NFC-e pendentes") + (n ? QString(" (%1)").arg(n) : QString()));
}

// Null when no row is current. The pointer is valid until btnOKClick rebuilds FLinhas, so commands
// that may refresh the list copy the row first.
const TfrmNotasconsumidor::TLinha* TfrmNotasconsumidor::LinhaAtual() const {
  const int r = LinhaTelaLista(DBGrid1, FLinhas.size());
  return r < 0 ? nullptr : &FLinhas[r];
}

void TfrmNotasconsumidor::ds_nfceDataChange() {
  const TLinha* l = LinhaAtual();
  if (l && l->NFCE_CANCELADA == "S")
    MenCaption("Cancelamento autorizado por: " +
               FCaixa.NomeDoUsuario(l->COD_SUP_AUT));
  else
    MenCaption("");
}

// Cancels in a fixed order: supervisor, local checks, justification, the authority, and then the
// sale on the till's database. The sale is touched last, so a refused or failed request leaves it
// standing.
void TfrmNotasconsumidor::btnCancelarClick() {
  const TLinha* atual = LinhaAtual();
  if (!atual) return;
  const TLinha l = *atual;
  // The supervisor the password authenticated, never another user who
  // happens to have the same password.
  const std::optional<int> supervisor = TfrmSenha_Supervisor::Autoriza();
  if (!supervisor) return;
  const int autorizou = *supervisor;
  const int linha = DBGrid1->currentRow();

  // A receipt sale has no document at the authority, so it takes the receipts' own cancellation
  // and never reaches the protocol check below, which would stop it.
  if (l.OFFLINE == 2) {
    MostraComprovanteCancelado(CancelaComprovante(
        FCaixa, {l.CODIGO, l.NUMERO, l.CHAVE_NFCE, IntToStr(l.COD_CLIENTE), l.NFCE_CANCELADA == "S"}, autorizou));
    return;
  }

  FCaixa.ConfigurarNFCe();
  const TAjustesVenda& ajustes = FCaixa.Ajustes();
  if (Trim(l.NFCE_PROTOCOLO).empty()) {
    KDialog("NFCe sem protocolo", "Gerenciamento de NFCe", tdtInfo, false, 0);
    return;
  }
  if (l.NFCE_CANCELADA == "S") {
    KDialog("NFCe já Cancelada", "Gerenciamento de NFCe", tdtInfo, false, 0);
    return;
  }
  // The folder is set before the file is looked for, since an earlier command may have left the
  // shared component pointing at another one.
  FCaixa.NFCe().Configuracoes().Arquivos().PathNFe = ajustes.Parametros.NFCE_PASTA_TRANSMITIDAS;
  const std::string arquivo = ArquivoNFCeDaVenda(FCaixa, l.CHAVE_NFCE, l.DATA);
  std::string justificativa;
  if (!InputQuery("WebServices Cancelamento", "Justificativa", "", false, justificativa)) return;
  if (const std::string erro = ConfereJustificativaCancelamento(justificativa); !erro.empty()) {
    KDialog(erro, "Gerenciamento de NFCe", tdtInfo, false, 0);
    return;
  }
  MenCaption("Aguarde tentando cancelamento da NFCe");
  const TCancelamentoNFCe r = CancelaNFCe(FCaixa, l.CHAVE_NFCE, arquivo, justificativa);
  // Three outcomes follow: a failure to get an answer, an answer that does not cancel, and a
  // cancellation. The last alone changes the sale.
  if (!r.Erro.empty()) {
    KDialog(TextoDaFalha(r), "NFCe - Código Erro: 000005", tdtErro, false, 0);
    MenCaption("");
    return;
  }
  if (!r.Cancelada()) {
    KDialog(TextoDoEvento(r), "NFCe", tdtInfo, false, 0);
    // 128 is the authority's status for an event batch that was processed. With it the method goes
    // on to return to the row even though the event itself was not accepted; another status ends
    // it here.
    if (r.cStatLote != 128) return;
  } else {
    // Its fuel dispensings go back to the pumps with it.
    AvisaAbastecimentosPresos(CancelaVendaRegistrada(FCaixa, {l.CODIGO, autorizou, true}));
    KDialog(TextoDoEvento(r), "NFCe", tdtInfo, false, 0);
    // By now the document and the sale are both cancelled, so a failed web copy is logged and does
    // not stop the printing below.
    if (ajustes.Web) try {
        TArquivosConfNFe& arquivos = FCaixa.NFCe().Configuracoes().Arquivos();
        arquivos.PathNFe = ajustes.Parametros.NFCE_PASTA_CANCELADAS;
        SubirCupomWeb(ArquivoNFCeDaVenda(FCaixa, l.CHAVE_NFCE, l.DATA), false, IntToStr(l.COD_CLIENTE));
      } catch (const std::exception& e) {
        LogPDV("Cópia para a web: " + std::string(e.what()));
      }
    // Has its own try for the same reason: a printer problem must not look like a failed
    // cancellation.
    try {
      ImprimeCancelamento(TITULO_CUPOM_FISCAL_CANCELADO, IntToStr(r.nNF), r.Chave, r.Protocolo, r.vNF);
    } catch (const std::exception& e) {
      LogPDV("Relatório de cancelamento: " + std::string(e.what()));
    }
  }
  VoltaParaLinha(linha);
  MenCaption("");
}

void TfrmNotasconsumidor::btnImprimirClick() {
  const TLinha* atual = LinhaAtual();
  if (!atual || atual->NFCE_CANCELADA == "S") return;
  const TLinha l = *atual;
  const int linha = DBGrid1->currentRow();
  if (l.OFFLINE == 2) {
    MostraReimpressao(ReimprimeComprovante(FCaixa, l.CHAVE_NFCE, l.DATA, l.NUMERO));
    VoltaParaLinha(linha);
    return;
  }
  FCaixa.ConfigurarNFCe();
  TVexoNFe& nfe = FCaixa.NFCe();
  nfe.Configuracoes().Arquivos().PathNFe = FCaixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS;
  // CHAVE_NFCE_OFF is used as a file path, not as a key. When that file does not exist, the path
  // is worked out from the key and the sale's date.
  std::string arquivo = l.CHAVE_NFCE_OFF;
  if (!FileExists(arquivo)) arquivo = ArquivoNFCeDaVenda(FCaixa, l.CHAVE_NFCE, l.DATA);
  if (!FileExists(arquivo)) {
    AvisaXmlNaoEncontrado(arquivo);
    return;
  }
  // Cleared first so that index 0 below is the document just loaded and not one left by an earlier
  // command.
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(arquivo);
  // A document still in contingency is printed as one.
  if (l.OFFLINE == 1) nfe.NotasFiscais()[0]->NFe.Ide.tpEmis = teOffLine;
  CasasDecimaisDoRecibo(FCaixa, FCaixa.DANFE());
  FCaixa.DANFE().ImprimirDANFE(&nfe.NotasFiscais()[0]->NFe);
  VoltaParaLinha(linha);
}

void TfrmNotasconsumidor::btnConsultarClick() {
  MenCaption("Aguarde consultando NFCe");
  const TLinha* atual = LinhaAtual();
  if (!atual) return;
  const TLinha l = *atual;
  const int linha = DBGrid1->currentRow();
  // Without a document number there is nothing to ask the authority about.
  if (l.NFCeNumNulo) {
    KDialog("Venda ainda não enviada para a sefaz!!!", "NFC-e", tdtInfo, false, 0);
    return;
  }
  FCaixa.ConfigurarNFCe();
  TVexoNFe& nfe = FCaixa.NFCe();
  nfe.NotasFiscais().Clear();
  // Only two answers change the sale: 101, cancelled, and 100, authorised. Any other status is
  // just shown to the operator.
  const int cStat = ConsultaGuardada(nfe, Trim(l.CHAVE_NFCE)).cStat;
  TQuery q(&FCaixa.Banco());
  if (cStat == 101) {
    // Cancelled at the authority (from another program, or an answer this
    // till never got): the sale is cancelled here as from the manager.
    AvisaAbastecimentosPresos(CancelaVendaRegistrada(FCaixa, {l.CODIGO, 0, true}));
  } else if (cStat == 100) {
    q.SetSQL("update CUPOM SET OFFLINE=:OFFLINE, NFCE_PROTOCOLO=:PROT Where CODIGO=:CODIGO");
    // Keeps the trace of a contingency: 1 or 3 is stored as 3, while an ordinary sale with 0 stays
    // at 0.
    q.ParamByName("OFFLINE").SetInteger(l.OFFLINE == 1 || l.OFFLINE == 3 ? 3 : 0);
    q.ParamByName("PROT").SetString(nfe.WebServices().Consulta.protNFe().nProt);
    q.ParamByName("CODIGO").SetString(l.CODIGO);
    q.ExecSQL();
  }
  MenCaption("");
  KDialog(IntToStr(cStat) + ": " + nfe.WebServices().Consulta.XMotivo, "Gerenciador NFCe", tdtInfo, false, 0);
  VoltaParaLinha(linha);
}

void TfrmNotasconsumidor::btnVerMensagemClick() {
  const TLinha* l = LinhaAtual();
  if (!l) return;
  // The stored message is shown as it is; an empty one means no error was recorded.
  KDialog(l->ERRO_CONTINGENCIA.empty() ? "NFC-e sem erros!" : l->ERRO_CONTINGENCIA,
          "Mensagem de erro da nota " + IntToStr(l->NFCE_NUM), tdtInfo, false, 0);
}

void TfrmNotasconsumidor::btnEnviaOFFClick() {
  // An authorised sale has nothing to send: sending it again would only be
  // refused as a duplicate.
  if (const TLinha* l = LinhaAtual(); l && l->OFFLINE != 1 && !Trim(l->NFCE_PROTOCOLO).empty()) {
    KDialog("A NFC-e " + IntToStr(l->NFCE_NUM) + " já está autorizada (protocolo " + Trim(l->NFCE_PROTOCOLO) +
                "): não há o que enviar.",
            "NFC-e", tdtInfo, false, 0);
    return;
  }
  if (const TLinha* l = LinhaAtual(); l && l->OFFLINE == 2) {
    KDialog("A venda " + l->NUMERO + " teve comprovante não fiscal: não há NFC-e a enviar.", "NFC-e", tdtInfo, false,
            0);
    return;
  }
  MenCaption("Aguarde tentando enviar nota OFFLINE");
  // Lets Qt handle waiting events before the blocking work. These may change the current row, so
  // it is read again below instead of reusing the pointers tested above.
  Application::ProcessMessages();
  int enviadas = 0, falhas = 0;
  std::string erros;
  const TLinha* atual = LinhaAtual();
  // The sale is read again from the database, so the sending works from its present file path and
  // date and not from the list's copy.
  TQuery QVendasOFFLINE(&FCaixa.Banco(), "SELECT * FROM CUPOM WHERE CODIGO = :CODIGO");
  QVendasOFFLINE.ParamByName("CODIGO").SetString(atual ? atual->CODIGO : "");
  QVendasOFFLINE.Open();
  if (QVendasOFFLINE.IsEmpty()) {
    KDialog("Não Existe notas em offline!", "NFC-e", tdtInfo, false, 0);
  } else {
    const std::string codigo = QVendasOFFLINE.FieldByName("CODIGO").AsString();
    const std::string numero = QVendasOFFLINE.FieldByName("NFCE_NUM").AsString();
    try {
      TVexoNFe& nfe = FCaixa.NFCe();
      try {
        FCaixa.ConfigurarNFCe();
        nfe.NotasFiscais().Clear();
        nfe.NotasFiscais().LoadFromFile(QVendasOFFLINE.FieldByName("CHAVE_NFCE_OFF").AsString());
        // The stored document is signed before the component is switched to normal emission for
        // the transmission.
        nfe.NotasFiscais().Assinar();
        nfe.Configuracoes().Geral().FormaEmissao = teNormal;
        MenCaption("Aguarde tentando enviar nota: " + numero);
        LogNotasOffline("Aguarde tentando enviar nota: " + numero);
        try {
          // The object needs its name: an unnamed temporary would be destroyed at the end of this
          // statement, before Envia runs. It goes out of scope with this try, ahead of the
          // consultation.
          const TArquivosDoEnvio arquivos(nfe, "1", nfe.NotasFiscais()[0]->NumID());
          nfe.WebServices().Envia("1", false, false);
        } catch (const std::exception& e) {
          LogNotasOffline("Erro ao Enviar nota em contingencia: " + std::string(e.what()));
          // An error here does not end the attempt. The authority may have received the document
          // although its answer was lost, so the consultation below decides.
          ++falhas;
        }
        NotaFiscal& nota = *nfe.NotasFiscais()[0];
        // The ID is the prefix "NFe" followed by the 44-digit access key, so skipping 3 characters
        // leaves the key alone.
        if (ConsultaGuardada(nfe, nota.NFe.infNFe.ID.substr(3, 44)).cStat == 100) {
          const TParametrosCaixa parametros = FCaixa.Ajustes().Parametros;
          // The authorised XML is saved twice, first in the validated folder and then in the
          // transmitted one, with PathNFe changed before each save.
          nfe.Configuracoes().Arquivos().PathNFe = parametros.NFCE_PASTA_VALIDADAS;
          nota.GravarXML();
          // Also where the cancellation and the reprint look for it.
          nfe.Configuracoes().Arquivos().PathNFe = parametros.NFCE_PASTA_TRANSMITIDAS;
          nota.GravarXML(nota.CalcularNomeArquivo(), PastaNFCeDaVenda(FCaixa, QVendasOFFLINE.FieldByName("DATA").AsDateTime()));
          // Runs after both files are written: if saving throws, the sale keeps its old OFFLINE
          // value and can be sent again.
          TQuery q(&FCaixa.Banco(),
                   "update cupom set OFFLINE = 3, NFCE_PROTOCOLO = :prot where CODIGO = :CODIGO");
          q.ParamByName("prot").SetString(nota.NFe.procNFe.nProt);
          q.ParamByName("CODIGO").SetString(codigo);
          q.ExecSQL();
          // The value 0 is the one that produces the PDF.
          if (parametros.NFCE_GERAR_PDF == 0) {
            FCaixa.DANFE().SetPathPDF(parametros.NFCE_PASTA_PDF);
            nfe.NotasFiscais().ImprimirPDF();
          }
          LogNotasOffline("Nota Fiscal: OK");
          ++enviadas;
        }
      } catch (const std::exception& e) {
        LogNotasOffline("Erro ao Processar: " + std::string(e.what()));
        ++falhas;
      }
    } catch (const std::exception& e) {
      erros += "NFCe: " + numero + "\r\n" + e.what();
    }
  }
  MenCaption("");
  if (!erros.empty()) KDialog("Notas não Enviadas: \r" + erros, "NFC-e", tdtInfo, false, 0);
  KDialog("Processo concluído!\r\n" + IntToStr(enviadas) + " NFC-e enviadas." + "\r\n" + IntToStr(falhas) +
              " NFC-e não enviadas.",
          "QuorSys", tdtInfo, false, 0);
  // Reloads the list so that the new OFFLINE value and protocol appear, and with it the pending
  // count.
  btnOKClick();
}

void TfrmNotasconsumidor::btnPendentesClick() {
  // The list is taken once, before anything is resolved, so each document in it is tried one time
  // per click even if it remains pending.
  std::vector<TNFCePendente> pendentes = NFCePendente::Pendentes(FCaixa.Banco());
  if (pendentes.empty()) {
    KDialog("Nenhuma NFC-e pendente.", "NFC-e", tdtInfo, false, 0);
    return;
  }
  std::string resultado;
  for (TNFCePendente& p : pendentes) {
    MenCaption("Aguarde consultando a NFC-e pendente " + IntToStr(p.Numero));
    // Each result becomes a line of one final message, so the operator closes a single box at the
    // end instead of one per document.
    resultado += NFCePendente::Resolve(FCaixa, p) + "\r";
  }
  MenCaption("");
  KDialog(resultado, "NFC-e pendentes", tdtInfo, false, 0);
  btnOKClick();
}
