// CONFIRMAR of the payment panel: the checks of the amounts and of the
// agreement's credit limit, the card payments, the sale's document (NFC-e,
// SAT CF-e or non-fiscal receipt) issued and printed, the closing printout,
// the sale's records, the cards confirmed, the screen ready for the next
// sale and the e-mail offer.
//
// Nothing is lost on the way: the payment forms and the panel's values are
// kept with the sale's recovery row before the document is asked for, the
// document is noted there as soon as it exists (DocumentoVenda.h), the
// records are written in one transaction that also removes the recovery
// rows, and the cards are confirmed only after that. A failure before the
// document undoes the cards; once the document exists the sale is always
// finished with it, by a second CONFIRMAR or at the next start.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/ImpressaoRelatorio.h"
#include "app/IntegracaoTEF.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "report/Relatorio.h"
#include "sale/BloqueioEntrada.h"
#include "sale/CancelamentoNFCe.h"
#include "sale/DocumentoVenda.h"
#include "sale/GradeVenda.h"
#include "sale/UFuncoes.h"
#include "sale/VendaGravada.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"
#include "sat/VexoSAT.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"

namespace {

void Passo(const char* passo) { PassoDaVenda(passo); }

// While the cashier waits on a confirmation only the message line is
// painted: each step shows itself there and lets pending events run, which
// would paint every pending change of the screen with it (the panel's focus
// and state at the press, the closing lines added block by block, the
// screen emptied for the next sale). The screen is painted once, when
// released. No receipt PDF is written meanwhile either, nor a print queue's
// job sent: they follow once the screen is free.
class TEsperaConfirmacao {
public:
  TEsperaConfirmacao(QWidget& tela, TPDFsDaVenda& pdfs) : FTela(tela), FPDFs(pdfs) {
    FTela.setUpdatesEnabled(false);
    FPDFs.Retem();
    InicializaVariaveis();
    Imp->Retem();
  }
  ~TEsperaConfirmacao() {
    FTela.setUpdatesEnabled(true);
    FPDFs.Libera();
    Imp->Libera();
  }
  TEsperaConfirmacao(const TEsperaConfirmacao&) = delete;
  TEsperaConfirmacao& operator=(const TEsperaConfirmacao&) = delete;

private:
  QWidget& FTela;
  TPDFsDaVenda& FPDFs;
};

// The card approvals an attempt of the sale left pending are undone.
void DesfazCartoesPendentes() {
  try {
    if (PagamentosCartaoPendentes()) IntegracaoTEF().CancelarVendaTef();
  } catch (const std::exception& e) {
    RegistraNoLog("CancelarVendaTef: " + std::string(e.what()));
  }
}

// What failed on the till's database and what the cashier does about it.
struct TFalhaBanco {
  std::string Oque, Fazer;
};

TFalhaBanco FalhaBanco(const std::string& causa) {
  const std::string c = LowerCase(causa);
  const auto tem = [&c](const char* texto) { return c.find(texto) != std::string::npos; };
  if (tem("locked") || tem("busy"))
    return {"O banco de dados do caixa está em uso por outro programa.",
            "Aguarde ou feche o outro programa e confirme a venda novamente."};
  if (tem("full")) return {"O disco do caixa está cheio.", "Libere espaço no disco e confirme a venda novamente."};
  if (tem("readonly") || tem("read-only") || tem("read only"))
    return {"O banco de dados do caixa não pode ser gravado (somente leitura).",
            "Verifique a permissão de gravação do banco de dados e confirme a venda novamente."};
  return {"Houve um erro ao concluir a venda.", "Confirme a venda novamente; se persistir, chame o suporte."};
}

// The XML file of a document as the recovery row keeps it.
std::string ArquivoDocumento(const TDocumentoVenda& doc) {
  if (doc.Tipo == "C" || doc.Tipo == "S") return doc.Chave;
  if (doc.Offline == 1) return doc.ChaveOff;
  frmmodulo->VEXONFCe->Configuracoes().Arquivos().PathNFe = ParametrosCaixa.NFCE_PASTA_TRANSMITIDAS;
  return ArquivoNFCeDaVenda(doc.Chave, dData_Sistema);
}

// The document loaded again into the NF-e component from its XML file.
void CarregaDocumento(const TDocumentoVenda& doc) {
  TVexoNFe& nfe = *frmmodulo->VEXONFCe;
  frmmodulo->ConfigurarNFCe();
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(ArquivoDocumento(doc));
}

// The number the receipt's printouts and messages give it.
std::string NumeroDoRecibo(const TDocumentoVenda& doc) {
  return doc.Tipo == "C" ? sNumero_Venda : IntToStr(doc.NFCeNum);
}

// The receipt printer set for the document, with the sale's change while
// it lives: whatever prints next (a reprint, the NFC-e manager) takes its
// own change from its document.
struct TDANFEDaVenda {
  TDANFEDaVenda(const TDocumentoVenda& doc, Currency troco) : Danfe(*frmmodulo->VEXODANFENFCe) {
    const std::string modelo = ParametrosCaixa.CONFERE_CASA_DECIMAL != 0 ? "Report/DANFeNFCePosto.fr3"
                               : doc.Tipo == "C" ? "Report/DANFeComprovante" + sTipoDanfe + ".fr3"
                                                 : "Report/DANFeNFCe" + sTipoDanfe + ".fr3";
    Danfe.Impressora = sPortaNaoFiscal;
    Danfe.vTribFed = 0;
    Danfe.SetFastFile(Application::Folder() + modelo);
    if (FileExists(sLogoMarca)) Danfe.Logo = sLogoMarca;
    Danfe.ImprimeItens = true;
    Danfe.vTroco = troco;
  }
  ~TDANFEDaVenda() { Danfe.vTroco = Currency(); }
  TDANFEDaVenda(const TDANFEDaVenda&) = delete;
  TDANFEDaVenda& operator=(const TDANFEDaVenda&) = delete;
  TVexoNFeDANFCEFR& Danfe;
};

}  // namespace

// ============================================================ small routines

bool TentaNoBanco(const std::string& oque, const std::function<void()>& passo, std::string& causa) {
  TEsperaCurtaBanco espera(frmmodulo->Conexao_pdv);
  for (int tentativa = 1; tentativa <= 3; ++tentativa) {
    try {
      passo();
      return true;
    } catch (const std::exception& e) {
      causa = e.what();
      RegistraNoLog(oque + " (tentativa " + IntToStr(tentativa) + "): " + causa);
      if (tentativa < 3) Pausa(300);
    }
  }
  return false;
}

void PassoDaVenda(const char* passo) {
  RegistraNoLog("Venda " + sNumero_Venda + ": " + passo);
  if (ObservadorPassos) ObservadorPassos(passo);
}

bool TfrmVenda::VerificaDuplicidadeCupom() {
  query.SetSQL("select numero from cupom where numero = :numero");
  query.ParamByName("numero").SetString(sNumero_Cupom);
  query.Open();
  const bool livre = query.IsEmpty();
  query.Close();
  return livre;
}

void TfrmVenda::Recusa(const std::string& mensagem, bool foca) {
  Imprime_display(mensagem, clRed);
  Pausa(1500);
  Imprime_display_anterior();
  bt_confirmar_fechamento->setEnabled(true);
  if (foca) bt_confirmar_fechamento->setFocus();
  BlockInput(false);
}

// ============================================================ CONFIRMAR

void TfrmVenda::bt_confirmar_fechamentoClick() {
  // A second press while a confirmation runs (its questions let events in)
  // starts nothing.
  if (FConfirmando) return;
  // A discount that waits for the supervisor's password is not confirmed
  // past it (with the mouse).
  if (pn_senha_cancelar->isVisible()) return;
  FConfirmando = true;
  const TEsperaConfirmacao espera(*FConteudo, PDFsDaVenda);
  BlockInput(true);
  ED_FOCUS->setFocus();
  bt_confirmar_fechamento->setEnabled(false);
  Venda.bFinalizado = false;
  try {
    Confirma();
  } catch (const EVendaNaoGravada&) {
    // Told already; the document waits for the next CONFIRMAR.
  } catch (...) {
    BlockInput(false);
    bt_confirmar_fechamento->setEnabled(true);
    FConfirmando = false;
    throw;
  }
  BlockInput(false);
  bt_confirmar_fechamento->setEnabled(true);
  FConfirmando = false;
}

void TfrmVenda::Confirma() {
  // A document the last attempt issued and could not note is noted first:
  // the sale is finished with it.
  if (Documento.PorAnotar && !AnotaDocumento(*Documento.PorAnotar)) return;
  TDocumentoVenda doc = DocumentoVenda::Ler();
  if (doc.Etapa == 1) {
    // The last attempt handed a document over and its fate is not known:
    // the authority (or the SAT) is asked before anything else is issued.
    const TDesfechoDocumento desfecho = Documento.RecuperaDocumentoPendente();
    if (desfecho == ddEmitido) {
      // It exists: the sale is finished with it, and with the payment forms
      // it was issued with.
      RestauraPainel();
      if (ImprimeDocumentoEmitido(true)) Conclui();
      return;
    }
    if (desfecho == ddIndefinido && doc.Tipo == "S") {
      Recusa("CF-E DA VENDA EM VERIFICAÇÃO NO SAT! TENTE NOVAMENTE.", true);
      return;
    }
    // Never issued, or an NFC-e left to the manager: the sale is issued
    // anew (in contingency for the latter).
  } else if (doc.Etapa >= 2) {
    // The document of this sale exists: only its closing is left, with the
    // payment forms it was issued with (and its printing, when the failure
    // came before it).
    RestauraPainel();
    if (doc.Etapa == 2 && !FDocumentoImpresso && !ImprimeDocumentoEmitido(true)) return;
    Conclui();
    return;
  }

  // What the sale holds on the back office, settled when a stop or a back
  // office that did not answer left it unsettled.
  switch (FOrigem.Acerta(false)) {
    case TAcertoOrigem::Segue: break;
    case TAcertoOrigem::Desistida: return;
    case TAcertoOrigem::SemResposta:
      if (bVenda) Recusa("RETAGUARDA NÃO RESPONDE! CONFIRME NOVAMENTE.", true);
      return;
  }
  try {
    const std::string recusa = ConfereValores();
    if (!recusa.empty()) {
      Recusa(recusa, true);
      return;
    }
    if (!ConfereConvenio()) return;
    if (!TomaMesaDaVenda()) return;
    if (!PagaCartoes()) return;
  } catch (const std::exception& e) {
    // The card routine's approved transactions are undone with the sale's.
    DesfazCartoesPendentes();
    bt_confirmar_fechamento->setEnabled(true);
    bt_confirmar_fechamento->setFocus();
    BlockInput(false);
    KDialog("Todas as operações foram canceladas, favor tentar novamente. Errp: \\n" + std::string(e.what()), "TEF",
            tdtErro, false, 0);
    return;
  }
  std::string causa;
  if (!TentaNoBanco("Pagamento da venda " + sNumero_Venda, [this] { GravaPainelTemp(); }, causa)) {
    // Nothing of this attempt was kept: its cards are undone, and the sale
    // stays open on the payment panel.
    DesfazCartoesPendentes();
    sErroModulo = "Erro no banco de dados, Favor tentar novamente";
    Imprime_display("VENDA NÃO CONCLUÍDA! CONFIRME NOVAMENTE.", clRed);
    bt_confirmar_fechamento->setEnabled(true);
    bt_confirmar_fechamento->setFocus();
    BlockInput(false);
    if (!bModuloExterno)
      MessageBox(MensagemVendaNaoConcluida(causa), "Venda não concluída", TBotoesMensagem::bmOk,
                 TIconeMensagem::imErro);
    return;
  }
  if (!EmiteDocumento()) return;
  Conclui();
}

bool TfrmVenda::ConfereConvenio() {
  const TPagamentoVenda& p = Venda.Pagamento;
  if (p.Soma(p.Regras.Formas.Tipos[tpConvenio]) <= Currency() || Venda.Cliente.Codigo.empty()) return true;
  TQuery cliente(&frmmodulo->Conexao_pdv, "select limite from cliente where codigo = :codigo");
  cliente.ParamByName("codigo").SetInteger(IsInteger(Venda.Cliente.Codigo));
  cliente.Open();
  if (cliente.IsEmpty()) return true;
  const double limite = cliente.FieldByName("limite").AsFloat();
  if (limite <= 0) return true;
  ConectaBaseServidor();
  frmmodulo->ConectaRetaguarda();
  TQuery& q = frmmodulo->qr_servidor;
  q.SetSQL("select sum(valor_atual) as Total from c000049 where codcliente = :codcli AND SITUACAO = 1");
  q.ParamByName("codcli").SetString(Zerar(Venda.Cliente.Codigo, 6));
  q.Open();
  const double aberto = q.FieldByName("Total").AsFloat();
  q.Close();
  // In cents: a sale that reaches the limit exactly is within it.
  if (Currency(aberto) + Currency(Venda.rTotal_Venda) <= Currency(limite)) return true;
  BlockInput(false);
  KDialog("O cliente " + Venda.Cliente.Nome + " atingiu o limite de compras em convênio.", "", tdtInfo, false, 0);
  Imprime_display_anterior();
  bt_confirmar_fechamento->setEnabled(true);
  bt_confirmar_fechamento->setFocus();
  return false;
}

bool TfrmVenda::PagaCartoes() {
  const TCartoesPagamento cartoes = Venda.Pagamento.Cartoes();
  if (const std::string recusa = Venda.Pagamento.ConfereCartoes(); !recusa.empty()) {
    Recusa(recusa, false);
    return false;
  }
  // TEF for this sale: the till's setting, or a form named "TEF".
  FTEFVenda = bTEF || Venda.Pagamento.FormaTEF();
  if (!FTEFVenda || cartoes.Tipos.empty()) {
    FTEFVenda = false;
    return true;
  }
  if (!bTEF && !FTEFConfigurado) IntegracaoTEF().ConfigurarTEF();
  FTEFConfigurado = true;
  // Transactions an earlier attempt of this sale left pending are undone
  // first: a card is never charged twice for one sale.
  if (PagamentosCartaoPendentes()) IntegracaoTEF().CancelarVendaTef();
  BlockInput(false);
  btncancelartef->show();
  try {
    TratarPagamentoComCartao(cartoes.Tipos, cartoes.Valores);
  } catch (...) {
    btncancelartef->hide();
    throw;
  }
  btncancelartef->hide();
  Passo(PASSO_CARTOES_APROVADOS);
  return true;
}

// The sale's payment, its customer and whether its cards go through TEF
// kept with the recovery row, in one transaction.
void TfrmVenda::GravaPainelTemp() {
  TConnection& c = frmmodulo->Conexao_pdv;
  c.StartTransaction();
  try {
    GravaPagamento(c, Venda.Pagamento);
    TQuery etapa(&c, "update cupom_temp set DOC_ETAPA = 0, TEF = :tef");
    etapa.ParamByName("tef").SetInteger(FTEFVenda ? 1 : 0);
    etapa.ExecSQL();
    GravaClienteTemp(c, Venda.Cliente);
    c.Commit();
  } catch (...) {
    if (c.InTransaction()) c.Rollback();
    throw;
  }
}

// The sale's customer as the recovery row keeps it, from the moment it is
// known (the sale's opening, the identification, the payment).
void ParametrosClienteTemp(TQuery& q, const TClienteVenda& cli) {
  q.ParamByName("cliente").SetString(cli.Codigo);
  q.ParamByName("cpf").SetString(cli.ConsumidorCPF);
  q.ParamByName("nome").SetString(Utf32ToUtf8(Utf8ToUtf32(cli.ConsumidorNome).substr(0, 40)));
  q.ParamByName("importado").SetInteger(cli.Importado ? 1 : 0);
}

void GravaClienteTemp(TConnection& c, const TClienteVenda& cli) {
  TQuery q(&c,
           "update cupom_temp set COD_CLIENTE = :cliente, CPF_CONSUMIDOR = :cpf, NOME_CONSUMIDOR = :nome, "
           "CLIENTE_IMPORTADO = :importado");
  ParametrosClienteTemp(q, cli);
  q.ExecSQL();
}

// The customer of the recovery row taken again: a registered one with its
// register's data, as when it was chosen.
void TfrmVenda::RestauraCliente(TQuery& temp) {
  TClienteVenda& cli = Venda.Cliente;
  if (!temp.FieldByName("COD_CLIENTE").IsNull()) {
    const std::string codigo = temp.FieldByName("COD_CLIENTE").AsString();
    if (IsInteger(codigo) != IsInteger(cli.Codigo))
      if (const std::optional<TClienteVenda> c = ClienteCadastrado(IsInteger(codigo))) ClienteEscolhido(*c, cli);
    cli.Codigo = codigo;
  }
  cli.Importado = temp.FieldByName("CLIENTE_IMPORTADO").AsInteger() == 1;
  cli.ConsumidorCPF = temp.FieldByName("CPF_CONSUMIDOR").AsString();
  if (!temp.FieldByName("NOME_CONSUMIDOR").IsNull())
    cli.ConsumidorNome = temp.FieldByName("NOME_CONSUMIDOR").AsString();
  lblconsumidor->setText(QString::fromStdString("Consumidor: " + cli.Nome));
}

// The payment as the recovery row keeps it (a sale whose document exists is
// closed with the forms it was issued with), shown on the panel.
void TfrmVenda::RestauraPainel() {
  TQuery temp(&frmmodulo->Conexao_pdv, "select * from cupom_temp");
  temp.Open();
  if (temp.IsEmpty()) return;
  FTEFVenda = temp.FieldByName("TEF").AsInteger() == 1;
  Venda.RestauraPagamento(LePagamento(frmmodulo->Conexao_pdv));
  RestauraCliente(temp);
  MostraPagamento();
}

// ============================================================ the document

// A document that may exist stays noted with the payment it was issued
// with: the next attempt asks the authority or the SAT first. Otherwise the
// payment rows and the note go (a database that does not let them go is
// logged: the next attempt writes them again). Whether it stays.
bool TfrmVenda::DesfazDocumentoNaoEmitido() {
  const TDocumentoVenda doc = DocumentoVenda::Ler();
  const bool guardado = doc.Etapa >= 2 || (doc.Etapa == 1 && (doc.Tipo == "N" || doc.Tipo == "S"));
  if (!guardado) {
    std::string causa;
    TentaNoBanco("Desfazendo o documento da venda " + sNumero_Venda, [] {
      DeletaFormaTemp(frmmodulo->Conexao_pdv);
      DocumentoVenda::Desfeito();
    }, causa);
  }
  return guardado;
}

void TfrmVenda::DesfazConfirmacao(const std::string& sErro, bool desfazCartoes) {
  sErroModulo = sErro;
  DesfazDocumentoNaoEmitido();
  if (desfazCartoes) DesfazCartoesPendentes();
  bt_confirmar_fechamento->setEnabled(true);
  bt_confirmar_fechamento->setFocus();
  BlockInput(false);
}

void TfrmVenda::ExcecaoDocumento(const std::string& mensagem, bool cancelaCartoes) {
  BlockInput(false);
  // A document that exists, or may exist, stays noted with the sale and
  // its cards, and so does the payment panel: the next CONFIRMAR finishes
  // the sale with it (asking the authority or the SAT first when its
  // outcome is not known). Cards are undone only when no document may exist.
  const bool guardado = DesfazDocumentoNaoEmitido();
  if (guardado) cancelaCartoes = false;
  if (bModuloExterno)
    RegistraNoLog(mensagem);
  else
    ShowMessage("Essa ação gerou o erro:\r\n" + mensagem);
  if (cancelaCartoes) DesfazCartoesPendentes();
  if (guardado) {
    bt_confirmar_fechamento->setEnabled(true);
    bt_confirmar_fechamento->setFocus();
    return;
  }
  pn_fechamento->hide();
  SetMenuAtivo(pop_principal);
  pn_principal->setEnabled(true);
  ed_barra->setFocus();
  bt_confirmar_fechamento->setEnabled(true);
}

bool TfrmVenda::EmiteDocumento() {
  // 8. One document per sale: the receipt when the till's mode or the
  // operator asks for it, else the CF-e on a SAT till, else the NFC-e.
  bool comprovante = !EmiteDocumentoFiscal();
  if (ParametrosCaixa.NFCE_SAT == 1) e_sat = true;
  if (ParametrosCaixa.PERGUNTAR_NFCE == 0) {
    BlockInput(false);
    comprovante = KDialog("Cancelar impressão de Nota Fiscal?", "DoriReduru", tdtPergunta, true, 0);
  }
  BlockInput(true);

  bool emitido = false;
  try {
    if (comprovante)
      emitido = EmiteComprovante();
    else if (e_sat)
      emitido = EmiteCFe();
    else
      emitido = EmiteNFCe();
  } catch (const EVendaNaoGravada&) {
    return false;
  } catch (const std::exception& e) {
    ExcecaoDocumento(e.what(), true);
    return false;
  }
  if (!emitido) return false;
  return ImprimeDocumentoEmitido(FDocumentoRecuperado);
}

// The document exists (also one the authority or the SAT had taken before a
// failure, loaded again when `carregar`): a printer that fails leaves it for
// a reprint.
bool TfrmVenda::ImprimeDocumentoEmitido(bool carregar) {
  if (FTEFVenda) SetStatusVenda(stsFinalizada);
  const TDocumentoVenda doc = DocumentoVenda::Ler();
  try {
    ImprimeDocumento(doc, carregar);
  } catch (const std::exception& e) {
    RegistraNoLog("Impressão do documento da venda " + sNumero_Venda + ": " + e.what());
    AvisaDocumentoNaoImpresso(e.what());
  }
  if (!DocumentoImpresso()) return false;
  BlockInput(true);
  return true;
}

void TfrmVenda::AvisaDocumentoNaoImpresso(const std::string& causa) {
  BlockInput(false);
  MessageBox("O documento da venda foi emitido, mas não foi impresso:\r\n" + causa +
                 "\r\nReimprima-o depois pelo gerenciador de notas.",
             "Aviso", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
}

bool TfrmVenda::DocumentoImpresso() {
  // Not printed again by this run, noted or not.
  FDocumentoImpresso = true;
  std::string causa;
  if (!TentaNoBanco("Impressão do documento da venda " + sNumero_Venda, [] { DocumentoVenda::Impresso(); }, causa)) {
    AvisaVendaNaoGravada(causa);
    return false;
  }
  Passo(PASSO_DOCUMENTO_IMPRESSO);
  return true;
}

bool TfrmVenda::EmiteNFCe() {
  FDocumentoRecuperado = false;
  Imprime_display("          AGUARDE...  CONFIGURANDO NFC-E", clWhite);
  frmmodulo->ReaplicarNFCe();
  Imprime_display("          AGUARDE...  PREPARANDO NFC-E", clWhite);
  bool ok = Documento.PrepararNFCE();
  if (ok && DocumentoVenda::Ler().Etapa >= 2) {
    // The authority had authorised it although its answer never came: the
    // query recorded it.
    MostraModoDoDocumento();
    FDocumentoRecuperado = true;
    Passo(PASSO_DOCUMENTO_EMITIDO);
    return true;
  }
  if (!ok) {
    Venda.Documento.Autorizada = Venda.Documento.Contingencia = false;
    if (bModuloExterno && Venda.Documento.FalhaGeracao) {
      DesfazConfirmacao("Erro na Geração de nota, Favor tentar novamente");
      return false;
    }
    if (bModuloExterno) {
      bforca_contingencia = true;
      dt_tempo_contingencia = Now() + i_tempo_contingencia / 1440.0;
      i_tempo_contingencia += 5;
      ok = Documento.PrepararNFCE();
      if (!ok) {
        Venda.Documento.Autorizada = Venda.Documento.Contingencia = false;
        DesfazConfirmacao("Erro GRAVE na SEFAZ, Favor tentar novamente");
        return false;
      }
    } else {
      DesfazConfirmacao("Erro na Sefaz, Favor tentar novamente");
      return false;
    }
  }
  MostraModoDoDocumento();
  Imprime_display("          AGUARDE...  GRAVANDO NFC-E NO BANCO", clWhite);
  if (Venda.Documento.Autorizada || Venda.Documento.Contingencia) {
    Venda.Documento.Numero += 1;
    NotaFiscal& nota = *frmmodulo->VEXONFCe->NotasFiscais()[0];
    TDocumentoVenda doc;
    doc.Tipo = "N";
    doc.NFCeNum = Venda.Documento.Numero - 1;
    doc.Protocolo = nota.NFe.procNFe.nProt;
    if (Venda.Documento.Contingencia) {
      doc.Chave = nota.NumID();
      doc.ChaveOff = nota.NomeArq;
      doc.Offline = 1;
    } else {
      doc.Chave = nota.NFe.procNFe.chNFe;
      doc.Offline = 0;
    }
    return DocumentoEmitido({doc, Venda.Documento.Numero, Venda.Documento.Contingencia ? Documento.ChavePendente : ""});
  }
  return true;
}

// The mode label says how the last NFC-e was issued.
void TfrmVenda::MostraModoDoDocumento() {
  if (Venda.Documento.Contingencia)
    MostraModo("MODO CONTINGENCIA", "red");
  else if (Venda.Documento.Autorizada)
    MostraStatusSefaz(true);
}

bool TfrmVenda::EmiteCFe() {
  FDocumentoRecuperado = false;
  Imprime_display("          AGUARDE...  GRAVANDO CF-E NO BANCO", clWhite);
  const bool ok = Documento.PrepararCFE();
  TCFe& cfe = frmmodulo->VexoSAT->CFe;
  if (!ok || cfe.NomeArquivo.empty() || !FileExists(cfe.NomeArquivo)) {
    // Whatever failed once the SAT had the sale, the answer of its session
    // says whether a CF-e exists: a second sale is never sent meanwhile.
    const TDocumentoVenda enviado = DocumentoVenda::Ler();
    const TDesfechoDocumento desfecho =
        enviado.Etapa == 1 && enviado.Tipo == "S" ? Documento.RecuperaDocumentoPendente() : ddNaoEmitido;
    if (desfecho == ddEmitido) {
      FDocumentoRecuperado = true;
      Passo(PASSO_DOCUMENTO_EMITIDO);
      return true;
    }
    Venda.Documento.Autorizada = Venda.Documento.Contingencia = false;
    if (desfecho == ddIndefinido) {
      BlockInput(false);
      MessageBox("O SAT não confirmou se emitiu o CF-e desta venda.\r\nNenhuma outra venda será enviada ao SAT "
                 "antes da sua resposta: confirme de novo quando o SAT estiver disponível.",
                 "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
      DesfazConfirmacao(sErroModulo, false);
    } else {
      DesfazConfirmacao(sErroModulo);
    }
    return false;
  }
  TDocumentoVenda doc;
  doc.Tipo = "S";
  doc.NFCeNum = cfe.ide.nCFe;
  doc.Chave = cfe.NomeArquivo;
  doc.Offline = 0;
  return DocumentoEmitido({doc, 0, ""});
}

bool TfrmVenda::EmiteComprovante() {
  Imprime_display("          AGUARDE...  PREPARANDO COMPROVANTE", clWhite);
  if (!Documento.PreparaComprovante()) {
    // A receipt that could not be made is no document of the sale.
    Venda.Documento.Autorizada = false;
    Venda.Documento.Contingencia = true;
    DesfazConfirmacao(bModuloExterno ? "Erro na Geração de nota, Favor tentar novamente" : sErroModulo);
    return false;
  }
  Imprime_display("          AGUARDE...  GRAVANDO COMPROVANTE NO BANCO", clWhite);
  Venda.Documento.Numero += 1;
  TDocumentoVenda doc;
  doc.Tipo = "C";
  doc.NFCeNum = 0;
  doc.Chave = PathWithDelim(ParametrosCaixa.PASTA_XML_COMPROVANTES) + "CP" + sNumero_Cupom + ".xml";
  doc.Offline = 2;
  return DocumentoEmitido({doc, 0, ""});
}

// The document noted with the sale; from here the sale is finished with
// it, its cards included (a restarted till confirms them). A database that
// does not take the note within seconds is told, and the document kept for
// the next CONFIRMAR, which notes it and finishes the sale with it.
bool TfrmVenda::DocumentoEmitido(const TDocumentoPorAnotar& emitido) {
  FDocumentoImpresso = false;
  return AnotaDocumento(emitido);
}

bool TfrmVenda::AnotaDocumento(const TDocumentoPorAnotar& emitido) {
  Documento.PorAnotar = emitido;
  std::string causa;
  if (!TentaNoBanco("Documento da venda " + sNumero_Venda,
                    [&emitido] { DocumentoVenda::Emitido(emitido.Documento, emitido.ProximoNumero, emitido.ChavePendente); },
                    causa)) {
    AvisaVendaNaoGravada(causa);
    return false;
  }
  Documento.PorAnotar.reset();
  if (FTEFVenda) SetStatusVenda(stsFinalizada);
  Passo(PASSO_DOCUMENTO_EMITIDO);
  return true;
}

void TfrmVenda::AvisaVendaNaoGravada(const std::string& causa) {
  sErroModulo = "Erro no banco de dados, Favor tentar novamente";
  Imprime_display("VENDA NÃO GRAVADA! CONFIRME NOVAMENTE.", clRed);
  bt_confirmar_fechamento->setEnabled(true);
  bt_confirmar_fechamento->setFocus();
  BlockInput(false);
  if (!causa.empty() && !bModuloExterno)
    MessageBox(MensagemVendaNaoGravada(causa), "Venda não gravada", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
}

// The receipt printer's copies, its preview, the print question and the
// delivery note.
void TfrmVenda::ImprimeCopias(bool& preview, const std::function<void()>& completo,
                              const std::function<void()>& resumido) {
  const bool layoutCompleto = ParametrosCaixa.NFCE_TIPO_DANFE == 1;
  auto imprime = [&] {
    for (int i = 0; i < idanfeCopias; ++i) (layoutCompleto ? completo : resumido)();
  };
  if (ParametrosCaixa.NFCE_MOSTRAPREVIEW_DANFE == 0) {
    BlockInput(false);
    preview = true;
    imprime();
    return;
  }
  preview = false;
  if (bImprimirCupom) {
    if (ParametrosCaixa.PERGUNTA_IMPRESSAO != 0) {
      imprime();
    } else {
      BlockInput(false);
      if (KDialog("Deseja imprimir o cupom?", "DoriReduru", tdtPergunta, false, 0))
        imprime();
      else if (GavetaImpressora == GavImpNaoFiscal)
        AcionaGavetaNaoFiscal(sPortaGaveta);
    }
  }
  if (bImprimirDelivery && ParametrosCaixa.PERGUNTA_DELIVERY == 0) {
    BlockInput(false);
    if (KDialog("É Delivery?", "DoriReduru", tdtPergunta, true, 0)) ImprimeDelivery();
  }
}

void TfrmVenda::ImprimeDelivery() {
  TQuery qr_destinatario(&frmmodulo->Conexao_pdv, "Select * from cliente where codigo = :codigo");
  qr_destinatario.ParamByName("codigo").SetInteger(IsInteger(Venda.Cliente.Codigo));
  qr_destinatario.Open();
  TRelDataSet destinatario("Destinatario");
  std::vector<TRelCampo> campos;
  for (int i = 0; i < qr_destinatario.FieldCount(); ++i) campos.push_back({qr_destinatario.Fields(i).FieldName()});
  destinatario.DefinirCampos(campos);
  if (!qr_destinatario.IsEmpty()) {
    destinatario.Acrescentar();
    for (int i = 0; i < qr_destinatario.FieldCount(); ++i)
      destinatario.SetTexto(qr_destinatario.Fields(i).FieldName(), qr_destinatario.Fields(i).AsString());
  }
  TRelatorio Impressao;
  Impressao.CarregarModelo(Application::Folder() + "Report/delivery.fr3");
  Impressao.RegistrarDataSet(destinatario);
  if (!Impressao.Preparar()) return;
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarDialogo = false;
  opcoes.Silencioso = true;
  opcoes.NomeDocumento = "Delivery " + sNumero_Venda;
  const std::string pdf = ImprimeRelatorio(Impressao.Documento(), opcoes, "Delivery", sNumero_Venda);
  if (!pdf.empty()) FPDFsGravados.emplace_back(opcoes.NomeDocumento, pdf);
}

void TfrmVenda::ImprimeDocumento(const TDocumentoVenda& doc, bool carregar) {
  if (doc.Tipo == "S") {
    const std::string logo = sLogoMarca;
    TVexoSAT& sat = *frmmodulo->VexoSAT;
    TVexoSATExtratoFortes& extrato = *frmmodulo->VexoSATExtratoFortes;
    if (carregar) sat.CFe.LoadFromFile(doc.Chave);
    if (FileExists(logo)) extrato.Logo = logo;
    // The preview is shown here; the copies go to the system's printer once
    // the screen is free, laid out then, of this CF-e.
    TCopiasNaFila copias{"", 0, TVexoSATExtratoFortes::TituloExtrato(sat.CFe)};
    bool resumido = false;
    auto imprime = [&](bool r) {
      if (extrato.MostraPreview) return r ? sat.ImprimirExtratoResumido() : sat.ImprimirExtrato();
      ++copias.Quantas;
      resumido = r;
    };
    ImprimeCopias(extrato.MostraPreview, [&] { imprime(false); }, [&] { imprime(true); });
    if (copias.Quantas > 0)
      PDFsDaVenda.Agenda(
          [chave = doc.Chave, id = sat.CFe.infCFe.ID, resumido] {
            TVexoSAT& sat = *frmmodulo->VexoSAT;
            if (sat.CFe.infCFe.ID != id) sat.CFe.LoadFromFile(chave);
            return frmmodulo->VexoSATExtratoFortes->DiagramarExtrato(resumido);
          },
          {}, copias);
    BlockInput(true);
    return;
  }
  if (carregar) CarregaDocumento(doc);
  const TDANFEDaVenda recibo(doc, Venda.Pagamento.Troco);
  TVexoNFeDANFCEFR& danfe = recibo.Danfe;
  // Laid out once for every copy printed; for its PDF alone, once the
  // screen is free.
  TRelDocumento* preparado = nullptr;
  const bool comprovante = doc.Tipo == "C";
  const std::string numero = NumeroDoRecibo(doc);
  const std::string titulo = (comprovante ? "Comprovante " : "NFC-e ") + numero;
  // A file port (or a device) gets the receipt as a PDF in the till's PDF
  // folder, as every other printout; a print queue gets its copies once the
  // screen is free.
  TCopiasNaFila copias{TRelDocumento::FilaDaPorta(sPortaNaoFiscal), 0, titulo};
  bool emPDF = false;
  auto imprime = [&] {
    if (!copias.Fila.empty() && !danfe.MostraPreview) {
      ++copias.Quantas;
      return;
    }
    if (!preparado) preparado = &DANFEPreparado(danfe, numero);
    if (danfe.MostraPreview) {
      danfe.dmDanfe().ImprimirPreparado();
    } else if (!emPDF) {
      const std::string pdf = ImprimeDANFE(*preparado, comprovante ? "Comprovante" : "NFCe", titulo, numero, true);
      if (!pdf.empty()) FPDFsGravados.emplace_back(titulo, pdf);
      emPDF = true;
    }
  };
  // The PDF and the copies are queued however the printing ends: a
  // printer that fails still leaves them.
  auto agenda = [&] {
    const bool pdf = ParametrosCaixa.NFCE_GERAR_PDF == 0;
    if (pdf || copias.Quantas > 0) AgendaPDFDocumento(doc, preparado, pdf, copias);
  };
  try {
    // The full and the summarised layouts are one template here.
    ImprimeCopias(danfe.MostraPreview, imprime, imprime);
  } catch (...) {
    agenda();
    throw;
  }
  agenda();
  BlockInput(true);
}

void TfrmVenda::AgendaPDFDocumento(const TDocumentoVenda& doc, const TRelDocumento* recibo, bool pdf,
                                   const TCopiasNaFila& copias) {
  TVexoNFeDANFCEFR& danfe = *frmmodulo->VEXODANFENFCe;
  const TNFe& nota = frmmodulo->VEXONFCe->NotasFiscais()[0]->NFe;
  TRelDestinoPDF destino;
  if (pdf) {
    danfe.SetPathPDF(ParametrosCaixa.NFCE_PASTA_PDF);
    destino = danfe.dmDanfe().DestinoPDFDoDANFE(nota);
    // A receipt is no NFC-e: its PDF is named as its XML ("CP" + the sale's
    // number), not by the key of its unsigned document.
    if (doc.Tipo == "C")
      destino.Arquivo = ExtractFilePath(destino.Arquivo) + ChangeFileExt(ExtractFileName(doc.Chave), ".pdf");
  }
  if (recibo) {
    PDFsDaVenda.Agenda(*recibo, std::move(destino), copias);
    return;
  }
  // Laid out when written, of this document: by then the component may
  // hold another (a reprint, the next sale), and it is loaded again.
  PDFsDaVenda.Agenda(
      [doc, id = nota.infNFe.ID, troco = Venda.Pagamento.Troco, numero = NumeroDoRecibo(doc)] {
        TVexoNFe& nfe = *frmmodulo->VEXONFCe;
        if (nfe.NotasFiscais().Count() == 0 || nfe.NotasFiscais()[0]->NFe.infNFe.ID != id) CarregaDocumento(doc);
        const TDANFEDaVenda danfe(doc, troco);
        return DANFEPreparado(danfe.Danfe, numero);
      },
      std::move(destino), copias);
}

// ============================================================ closing the sale

std::string MensagemVendaNaoGravada(const std::string& causa) {
  const TFalhaBanco f = FalhaBanco(causa);
  return "A VENDA NÃO FOI GRAVADA.\r" + f.Oque + "\r" + f.Fazer +
         "\rO documento e os pagamentos da venda estão guardados e não serão repetidos.";
}

std::string MensagemVendaNaoConcluida(const std::string& causa) {
  const TFalhaBanco f = FalhaBanco(causa);
  return "A VENDA NÃO FOI CONCLUÍDA.\r" + f.Oque + "\r" + f.Fazer +
         "\rNenhum documento foi emitido, e os cartões aprovados foram desfeitos.";
}

TEsperaCurtaBanco::TEsperaCurtaBanco(TConnection& c) : FConexao(c) {
  if (FConexao.Dialect() == TSqlDialect::sdSQLite) FConexao.ExecSQL("PRAGMA busy_timeout = 1000");
}

TEsperaCurtaBanco::~TEsperaCurtaBanco() {
  try {
    if (FConexao.Dialect() == TSqlDialect::sdSQLite) FConexao.ExecSQL("PRAGMA busy_timeout = 10000");
  } catch (const std::exception& e) {
    RegistraNoLog("Espera do banco de dados: " + std::string(e.what()));
  }
}

void TfrmVenda::Conclui() {
  // The closing printout and the records, tried a few times within a
  // few seconds.
  bool gravado = false, desistiu = false;
  std::string causa;
  TentaNoBanco("Erro na venda " + sNumero_Venda,
               [&] {
                 if (!ImprimeFechamento()) {
                   desistiu = true;
                   return;
                 }
                 if (!Venda.bFinalizado) return;
                 Imprime_display("Aguarde!Finalizando Venda!", clWhite);
                 GravaVenda(frmmodulo->Conexao_pdv, Venda);
                 gravado = true;
               },
               causa);
  if (desistiu) return;
  if (gravado) Passo(PASSO_REGISTROS_GRAVADOS);
  if (!gravado) {
    // The sale stays open with its document: CONFIRMAR or the next start
    // finishes it.
    AvisaVendaNaoGravada(causa);
    return;
  }
  FDocumentoImpresso = false;

  // 12. The cards confirmed once the sale is recorded.
  if (FTEFVenda || PagamentosCartaoPendentes()) {
    IntegracaoTEF().FinalizarVendaTef();
    if (PagamentosCartaoPendentes())
      AvisaCartaoNaoConfirmado();
    else
      Passo(PASSO_CARTOES_CONFIRMADOS);
  }
  img_foto_produto->hide();
  if (FVenda()) FVenda()->Clear();
  LiberaMesa();

  ReiniciaTela();
  // The screen is ready, and shown during the question.
  FConteudo->setUpdatesEnabled(true);
  AvisaPDFsGravados();
  OfereceEmail();
  BlockInput(false);
  bt_confirmar_fechamento->setEnabled(true);
}

// A recorded sale whose card the host did not confirm: the card's record
// stays with the sale finished, and the next start confirms it.
void TfrmVenda::AvisaCartaoNaoConfirmado() {
  const std::string texto = "A venda " + sNumero_Venda +
                            " foi gravada, mas o pagamento em cartão não foi confirmado com a operadora.\r"
                            "Feche e abra o sistema: ao iniciar ele confirma o cartão desta venda (responda \"Sim\").";
  RegistraNoLog(texto);
  BlockInput(false);
  MessageBox(texto, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
}

void TfrmVenda::ReiniciaTela() {
  pn_fechamento->hide();
  SetMenuAtivo(pop_principal);
  pn_principal->setEnabled(true);
  bVenda = false;
  const double pago = Venda.Pagamento.Totalizador.ToDouble(), troco = Venda.Pagamento.Troco.ToDouble();
  Limpa_controles();
  if (troco <= 0)
    Imprime_display("             C A I X A    L I V R E", clWhite);
  else
    Imprime_display("Pago: R$ " + formatfloat(fCasasDecimais, pago) + std::string(12, ' ') + "Troco: R$ " +
                        formatfloat(fCasasDecimais, troco),
                    clWhite);
  lbvendedor->clear();
  lblconsumidor->clear();
  TimerTroco->start();
  MostraLogoMarca(true);
  BlockInput(false);
  // The fuel panel takes the focus back while it runs.
  if (bHabilita_posto && AbastecimentoVendido()) return;
  if (!bLanca_Mesa && !bLanca_Comanda) FocoCodigo();
}

void TfrmVenda::AvisaPDFsGravados() {
  const std::vector<std::pair<std::string, std::string>> pdfs = std::move(FPDFsGravados);
  FPDFsGravados.clear();
  if (pdfs.empty()) return;
  BlockInput(false);
  for (const auto& [titulo, arquivo] : pdfs) AvisaPDFGravado(titulo, arquivo);
}

void TfrmVenda::OfereceEmail() {
  if (ParametrosCaixa.PERGUNTA_EMAIL != 0) return;
  BlockInput(false);
  if (!KDialog("Deseja Enviar por E-Mail?", "DoriReduru", tdtPergunta, true, 0)) {
    scliemail.clear();
    return;
  }
  if (scliemail.empty()) {
    std::string email;
    if (!InputQuery("E-mail", "E-mail do cliente", "", false, email) || Trim(email).empty()) return;
    scliemail = Trim(email);
  }
  TQuery q(&frmmodulo->Conexao_pdv, "Select chave_NFCE, data, offline from cupom where numero=:numero");
  q.ParamByName("numero").SetString(sNumero_Cupom);
  q.Open();
  if (q.IsEmpty()) return;
  // The XML in the transmitted documents' folder of the sale's own date.
  frmmodulo->VEXONFCe->Configuracoes().Arquivos().PathNFe = ParametrosCaixa.NFCE_PASTA_TRANSMITIDAS;
  const std::string chave = Trim(q.FieldByName("chave_NFCE").AsString());
  const std::string anexo =
      q.FieldByName("offline").AsInteger() == 2 ? chave : ArquivoNFCeDaVenda(chave, q.FieldByName("data").AsDateTime());
  frmmodulo->EnviarFEmail(emitente_nome + " - NFCE: " + sNumero_Cupom, "Segue sua solicitação de NFCE por E-Mail", anexo,
                          scliemail);
}

// ============================================================ a sale finished at the start

void TfrmVenda::ConcluiVendaRecuperada() {
  const TDocumentoVenda doc = DocumentoVenda::Ler();
  RestauraPainel();
  MessageBox("Existe uma venda com o documento já emitido!\rNúmero: " + sNumero_Venda + "\r" +
                 "A venda será concluída com o seu documento.",
             "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  FConfirmando = true;
  const TEsperaConfirmacao espera(*FConteudo, PDFsDaVenda);
  try {
    if (doc.Etapa == 2) {
      try {
        ImprimeDocumento(doc, true);
      } catch (const std::exception& e) {
        RegistraNoLog("Impressão do documento da venda " + sNumero_Venda + ": " + e.what());
      }
      if (!DocumentoImpresso()) {
        FConfirmando = false;
        return;
      }
    }
    Venda.bFinalizado = false;
    Conclui();
  } catch (...) {
    FConfirmando = false;
    BlockInput(false);
    throw;
  }
  FConfirmando = false;
  BlockInput(false);
}
