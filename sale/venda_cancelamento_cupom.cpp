// Cancelling the open sale or a finished one, and printing a finished sale's
// document again.
#include <QLabel>
#include <QTableWidget>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/IntegracaoTEF.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "sale/BloqueioEntrada.h"
#include "sale/CancelamentoNFCe.h"
#include "sale/DocumentoVenda.h"
#include "sale/GradeVenda.h"
#include "sale/ModuloExterno.h"
#include "sale/UFuncoes.h"
#include "sale/VendaGravada.h"
#include "sale/uVendaClass.h"
#include "sale/Troca.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/venda.h"
#include "sale/notascomprovantes.h"
#include "sat/VexoSAT.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"

namespace {

// The cancellation report; a printer that fails does not undo what was
// cancelled.
void Relatorio(const std::string& titulo, const std::string& numero, const std::string& chave,
               const std::string& protocolo, Currency valor) {
  try {
    ImprimeCancelamento(titulo, numero, chave, protocolo, valor);
  } catch (const std::exception& e) {
    RegistraNoLog("Relatório de cancelamento da venda " + numero + ": " + e.what());
  }
}

// The sale's cancellation on the till's receipt printer: its answer ("OK"),
// or why it failed.
std::string CancelamentoNaImpressora(const TCaixaDaVenda& caixa) {
  try {
    return Imp_Cancela_Cupom(caixa, caixa.Ajustes().Impressora);
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

// ============================================================ the open sale

void TfrmVenda::Cancela_cupom_aberto() { DesistirDaVenda(true); }

void TfrmVenda::DesistirDaVenda(bool cancela) {
  // A sale whose document may exist is finished, then cancelled as a
  // finished sale: its document is never left behind.
  TDocumentoVenda doc = DocumentoVenda::Ler(Caixa.Banco());
  if (doc.Etapa == 1) {
    // An NFC-e whose outcome stays unknown is left to the NFC-e manager,
    // which cancels or voids it; a CF-e may not be left behind.
    if (Documento.RecuperaDocumentoPendente() == ddIndefinido && doc.Tipo == "S") {
      MostraRecusa("CF-E DA VENDA EM VERIFICAÇÃO NO SAT! TENTE NOVAMENTE.");
      FocoCodigo();
      return;
    }
    doc = DocumentoVenda::Ler(Caixa.Banco());
  }
  if (doc.Etapa >= 2 || Documento.PorAnotar) {
    MostraRecusa("DOCUMENTO JÁ EMITIDO! CONFIRME A VENDA E CANCELE-A DEPOIS.");
    FocoCodigo();
    return;
  }

  Imprime_display("Aguarde! Cancelando cupom " + Venda.Numero + "!", clYellow);
  // Cards an attempt of this sale left approved are undone with it.
  try {
    if (PagamentosCartaoPendentes()) IntegracaoTEF().CancelarVendaTef();
  } catch (const std::exception& e) {
    RegistraNoLog("CancelarVendaTef: " + std::string(e.what()));
  }
  TConnection& c = Caixa.Banco();
  // A pre-sale or a service order cancelled with its sale is recorded as
  // sold and cancelled as a finished sale.
  const bool importada = cancela && DadosDaOrigem(Venda.Origem.Tipo).CanceladoComAVenda;
  // A sale of an imported document is cancelled on paper once its record
  // says so: a stop before the record gives the sale up again at the
  // restart, which then prints it, once. Any other sale is cancelled on its
  // receipt first. A dispensing's sale prints nothing.
  const bool imprimeDepois = DadosDaOrigem(Venda.Origem.Tipo).CancelaNoPapelDepois;
  const bool imprime = !LancaAbastecimento;
  if (imprime && !imprimeDepois) {
    const std::string resposta = CancelamentoNaImpressora(Caixa);
    if (resposta != "OK") {
      MostraRecusa(resposta);
      FocoCodigo();
      return;
    }
  }
  // What the sale took goes back (noted with the sale, so that a stop
  // finishes it) before the sale is recorded given up; a back office that
  // does not answer keeps the sale open.
  if (!FOrigem.Devolve(cancela)) return;
  const std::string codigo =
      GravaVendaDesistida(Caixa, Venda, importada ? vdImportada : LancaAbastecimento ? vdAbastecimento : vdComum);
  const std::string numero = Venda.Numero;
  // Recorded given up: a slip the printer did not take is told once the
  // screen is ready for the next sale.
  std::string naoImpresso;
  if (imprime && imprimeDepois) {
    const std::string resposta = CancelamentoNaImpressora(Caixa);
    if (resposta != "OK") {
      RegistraNoLog("Cancelamento da venda " + numero + " não impresso: " + resposta);
      naoImpresso = resposta;
    }
  }
  PassoDaVenda(Venda.NumeroVenda, PASSO_VENDA_DESISTIDA);
  if (importada) ImprimeVendaDesistida(codigo);
  LancaAbastecimento = false;
  Venda.Encerra();
  Limpa_controles();
  if (Caixa.Ajustes().Posto) {
    LinhaAbastecimento = 0;
    CodigoAbastecimento = 0;
  }
  TQuery sup(&c, "UPDATE CUPOM SET COD_SUP_AUT=:COD WHERE NUMERO=:NUMERO");
  sup.ParamByName("COD").SetInteger(Caixa.Ajustes().Supervisor);
  sup.ParamByName("NUMERO").SetString(Venda.Numero);
  sup.ExecSQL();
  pn_fechamento->hide();
  pn_principal->setEnabled(true);
  SetMenuAtivo(pop_principal);
  DefineSitPDV();
  if (VendaDoCartao()) VendaDoCartao()->Clear();
  LiberaMesa();
  if (!naoImpresso.empty()) {
    BlockInput(false);
    MessageBox("A venda " + numero + " foi cancelada, mas o cancelamento não foi impresso:\r" + naoImpresso,
               "Aviso", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  }
}

void TfrmVenda::ImprimeVendaDesistida(const std::string& codigo) {
  TQuery venda(&Caixa.Banco(), "select numero, valor_total from cupom where codigo = :codigo");
  venda.ParamByName("codigo").SetString(codigo);
  venda.Open();
  const std::string numero = venda.FieldByName("numero").AsString();
  Pausa(1000);
  Relatorio(EmiteDocumentoFiscal(Caixa.Ajustes(), Venda) ? TITULO_CUPOM_FISCAL_CANCELADO : TITULO_CUPOM_NAO_FISCAL_CANCELADO, numero,
            "Sem Chave", "Sem Protocolo", venda.FieldByName("valor_total").AsCurrency());
}

// ============================================================ a finished sale

bool TfrmVenda::Cancela_cupom_fechado(const std::string& numcup) {
  const std::string numero = NumeroDaVenda(Caixa, numcup);
  Venda.Numero = numero;
  TQuery venda(&Caixa.Banco(), numcup.empty()
                                   ? "select * from cupom where numero = :numcup"
                                   : "select * from cupom where numero = :numcup or NFCE_NUM = :numnfce");
  venda.ParamByName("numcup").SetString(numero);
  if (!numcup.empty()) venda.ParamByName("numnfce").SetInteger(IsInteger(numcup));
  venda.Open();
  return CancelaVenda(venda);
}

bool TfrmVenda::CancelaVendaGravada(const std::string& codigo) {
  TQuery venda(&Caixa.Banco(), "select * from cupom where codigo = :codigo");
  venda.ParamByName("codigo").SetString(codigo);
  venda.Open();
  return CancelaVenda(venda);
}

bool TfrmVenda::CancelaVenda(TQuery& venda) {
  if (venda.IsEmpty()) {
    MostraRecusa("Cupom não encontrado!");
    FocoCodigo();
    return false;
  }
  const std::string codigo = venda.FieldByName("codigo").AsString();
  const std::string numeroVenda = venda.FieldByName("numero").AsString();
  const int offline = static_cast<int>(venda.FieldByName("offline").AsInteger());
  const std::string chave = Trim(venda.FieldByName("CHAVE_NFCE").AsString());
  const std::string protocolo = Trim(venda.FieldByName("NFCE_PROTOCOLO").AsString());
  const Currency valor = venda.FieldByName("VALOR_TOTAL").AsCurrency();
  const TDateTime data = venda.FieldByName("data").AsDateTime();
  const std::string codCliente = venda.FieldByName("cod_cliente").AsString();
  // A sale already cancelled here (a receipt, a sale given up, a CF-e) is
  // not cancelled again; an authorised NFC-e is answered by its own state.
  if (venda.FieldByName("cancelado").AsInteger() == 1 && protocolo.empty()) {
    MostraRecusa("Cupom já cancelado!");
    FocoCodigo();
    return false;
  }

  Imprime_display("Aguarde! Cancelando cupom " + numeroVenda + "!", clYellow);
  Pausa(1000);
  const std::string resposta = CancelamentoNaImpressora(Caixa);
  if (resposta != "OK") {
    MostraRecusa(resposta);
    FocoCodigo();
    DefineSitPDV();
    return false;
  }

  bool cancelado = false, gravado = false;
  const int codSupervisor = Caixa.Ajustes().Supervisor;
  if (offline == 2) {
    // A non-fiscal receipt: the sale is cancelled here.
    if (Caixa.Ajustes().Web) try {
        SubirCupomWeb(chave, true, codCliente);
      } catch (const std::exception& e) {
        RegistraNoLog("Cópia para a web: " + std::string(e.what()));
      }
    Relatorio(TITULO_CUPOM_NAO_FISCAL_CANCELADO, numeroVenda, "Sem Chave", "Sem Protocolo", valor);
    cancelado = true;
  } else if (Documento.Sat) {
    TVexoSAT& sat = Caixa.SAT();
    try {
      sat.CFe.LoadFromFile(chave);
      sat.CFe2CFeCanc();
      sat.CancelarUltimaVenda(sat.CFeCanc.infCFe.chCanc, sat.CFeCanc.GerarXML(true));
      cancelado = true;
      try {
        Caixa.Extrato().Impressora = "";
        sat.ImprimirExtratoCancelamento();
      } catch (const std::exception& e) {
        RegistraNoLog("Extrato de cancelamento do CF-e: " + std::string(e.what()));
      }
    } catch (const std::exception& e) {
      // The SAT refused it: nothing is recorded as cancelled.
      BlockInput(false);
      KDialog("Cancelamento do CF-e não realizado:\r" +
                  (sat.Resposta.mensagemRetorno.empty() ? std::string(e.what()) : sat.Resposta.mensagemRetorno),
              "SAT", tdtErro, false, 0);
    }
  } else if (protocolo.empty()) {
    // An NFC-e the authority never authorised.
    Relatorio(TITULO_CUPOM_FISCAL_CANCELADO, numeroVenda, "Sem Chave", "Sem Protocolo", valor);
    cancelado = true;
  } else if (Trim(venda.FieldByName("NFCE_CANCELADA").AsString()) == "S") {
    BlockInput(false);
    KDialog("NFCe já Cancelada", "Gerenciamento de NFCe", tdtInfo, false, 0);
  } else {
    Caixa.ConfigurarNFCe();
    Caixa.NFCe().Configuracoes().Arquivos().PathNFe = Caixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS;
    const std::string arquivo = ArquivoNFCeDaVenda(Caixa, chave, data);
    std::string justificativa;
    if (Caixa.Ajustes().ModuloExterno)
      justificativa = "Cancelamento realizado pelo frentista de loja.";
    else {
      BlockInput(false);
      if (!InputQuery("WebServices Cancelamento", "Justificativa", "", false, justificativa)) {
        DefineSitPDV();
        return false;
      }
    }
    if (const std::string erro = ConfereJustificativaCancelamento(justificativa); !erro.empty()) {
      KDialog(erro, "NFCe", tdtInfo, false, 0);
      DefineSitPDV();
      return false;
    }
    Imprime_display("Aguarde tentando cancelamento da NFCe", clYellow);
    const TCancelamentoNFCe r = CancelaNFCe(Caixa, chave, arquivo, justificativa);
    if (!r.Erro.empty()) {
      KDialog(TextoDaFalha(r), "NFCe", tdtErro, false, 0);
      MostraRecusa("Erro no cancelamento da NFCe");
    } else if (!r.Cancelada()) {
      KDialog(TextoDoEvento(r), "NFCe", tdtInfo, false, 0);
    } else {
      // Registered by the authority: the sale is cancelled at once, whatever
      // a lagging query said (CancelaNFCe logged it), with who authorised it.
      AvisaAbastecimentosPresos(CancelaVendaRegistrada(Caixa, {codigo, codSupervisor, true}));
      gravado = true;
      KDialog(TextoDoEvento(r), "NFCe", tdtInfo, false, 0);
      if (Caixa.Ajustes().Web) try {
          Caixa.NFCe().Configuracoes().Arquivos().PathNFe = Caixa.Ajustes().Parametros.NFCE_PASTA_CANCELADAS;
          SubirCupomWeb(ArquivoNFCeDaVenda(Caixa, chave, data), false, codCliente);
        } catch (const std::exception& e) {
          RegistraNoLog("Cópia para a web: " + std::string(e.what()));
        }
      try {
        Relatorio(TITULO_CUPOM_FISCAL_CANCELADO, IntToStr(r.nNF), r.Chave, r.Protocolo, r.vNF);
      } catch (const std::exception& e) {
        RegistraNoLog("Relatório de cancelamento: " + std::string(e.what()));
      }
      cancelado = true;
    }
  }

  if (!cancelado) {
    DefineSitPDV();
    return false;
  }
  // A receipt is cancelled here as a whole: its document with it, as the
  // receipts manager flags it.
  if (!gravado) AvisaAbastecimentosPresos(CancelaVendaRegistrada(Caixa, {codigo, codSupervisor, offline == 2}));
  Venda.Encerra();
  Limpa_controles();
  DefineSitPDV();
  return true;
}

// ============================================================ reprint

bool TfrmVenda::reimprime_cupom_fechado(const std::string& numcup) {
  return MostraReimpressao(ReimprimeVenda(Caixa, numcup));
}

void TfrmVenda::ReimprimirCupom1Click() {
  if (Venda.Aberta) {
    MostraRecusa("CUPOM ABERTO!");
    return;
  }
  grid->viewport()->update();
  Imprime_display("REIMPRIMIR CUPOM...", clWhite);
  pn_numero_cupom->show();
  pn_numero_cupom->raise();
  ed_numero_cupom->SetValue(0);
  ed_numero_cupom->setFocus();
  ed_numero_cupom->selectAll();
}
