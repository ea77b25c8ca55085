#include "sale/ConfirmacaoVenda.h"

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Estado.h"
#include "app/IntegracaoTEF.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/DocumentoVenda.h"
#include "sale/FechamentoCupom.h"
#include "sale/ImpressaoPendente.h"
#include "sale/PagamentoVenda.h"
#include "sale/Troca.h"
#include "sale/uVendaClass.h"
#include "sale/ClienteVenda.h"
#include "sale/PassosDaVenda.h"
#include "sale/RecuperacaoVenda.h"
#include "sale/RegistrosVenda.h"
#include "sale/TotaisVenda.h"
#include "sat/VexoSAT.h"

namespace {

// The card approvals an attempt of the sale left pending are undone.
void DesfazCartoesPendentes() {
  try {
    if (PagamentosCartaoPendentes()) IntegracaoTEF().CancelarVendaTef();
  } catch (const std::exception& e) {
    RegistraNoLog("CancelarVendaTef: " + std::string(e.what()));
  }
}

}  // namespace

// ============================================================ CONFIRMAR

bool TConfirmacaoVenda::NumeroDoCaixa() {
  const std::string recusa =
      FCaixa.RecusaDoNumero([this] { FTela.Mensagem(kConfirmandoNumero, TTomMensagem::Espera); });
  if (recusa.empty()) return true;
  FTela.Exige(recusa);
  return false;
}

TDesfechoConfirmacao TConfirmacaoVenda::Confirma() {
  FDesfecho = TDesfechoConfirmacao::NaoGravada;
  try {
    Etapas();
  } catch (const EVendaNaoGravada&) {
    // Told already; the document waits for the next CONFIRMAR.
    FDesfecho = TDesfechoConfirmacao::NaoGravada;
  }
  return FDesfecho;
}

void TConfirmacaoVenda::Etapas() {
  if (!NumeroDoCaixa()) return;
  // A document the last attempt issued and could not note is noted first:
  // the sale is finished with it.
  if (FDocumento.PorAnotar && !AnotaDocumento(*FDocumento.PorAnotar)) return;
  TDocumentoVenda doc = DocumentoVenda::Ler(FCaixa.Banco());
  if (doc.Etapa == 1) {
    // The last attempt handed a document over and its fate is not known:
    // the authority (or the SAT) is asked before anything else is issued.
    const TDesfechoDocumento desfecho = FDocumento.RecuperaDocumentoPendente();
    if (desfecho == ddEmitido) {
      // It exists: the sale is finished with it, and with the payment forms
      // it was issued with.
      RestauraPagamento();
      if (ImprimeDocumentoEmitido(true)) Conclui();
      return;
    }
    if (desfecho == ddIndefinido && doc.Tipo == "S") {
      FDesfecho = TDesfechoConfirmacao::Pendente;
      FTela.Recusa("CF-E DA VENDA EM VERIFICAÇÃO NO SAT! TENTE NOVAMENTE.", true);
      return;
    }
    // Never issued, or an NFC-e left to the manager: the sale is issued
    // anew (in contingency for the latter).
  } else if (doc.Etapa >= 2) {
    // The document of this sale exists: only its closing is left, with the
    // payment forms it was issued with (and its printing, when the failure
    // came before it).
    RestauraPagamento();
    if (doc.Etapa == 2 && !Impresso && !ImprimeDocumentoEmitido(true)) return;
    Conclui();
    return;
  }

  // No document is made of a sale with no item: the cashier is told why,
  // back at the item's code.
  if (!FVenda.Itens.TemItemAtivo()) {
    FDesfecho = TDesfechoConfirmacao::Recusada;
    FTela.VoltaAosItens();
    FTela.Recusa(kVendaSemItens);
    return;
  }

  // What the sale holds on the back office, settled when a stop or a back
  // office that did not answer left it unsettled.
  switch (FOrigem.Acerta(false)) {
    case TAcertoOrigem::Segue: break;
    case TAcertoOrigem::Desistida: FDesfecho = TDesfechoConfirmacao::Desistida; return;
    case TAcertoOrigem::SemResposta:
      FDesfecho = TDesfechoConfirmacao::Recusada;
      if (FVenda.Aberta) FTela.Exige("RETAGUARDA NÃO RESPONDE! CONFIRME NOVAMENTE.");
      return;
  }
  FDesfecho = TDesfechoConfirmacao::Recusada;
  try {
    const std::string recusa = ConfereValores();
    if (!recusa.empty()) {
      FTela.Recusa(recusa, true);
      return;
    }
    if (!ConfereConvenio()) return;
    if (!FOrigem.TomaMesaDaVenda()) {
      // Sold or changed at another till: the sale was given up.
      if (!FVenda.Aberta) FDesfecho = TDesfechoConfirmacao::Desistida;
      return;
    }
    if (!PagaCartoes()) return;
  } catch (const std::exception& e) {
    // The card routine's approved transactions are undone with the sale's.
    RegistraNoLog("Pagamento da venda " + FVenda.NumeroVenda + " desfeito: " + e.what());
    DesfazCartoesPendentes();
    FTela.LiberaConfirmar(true);
    BlockInput(false);
    FTela.AvisaCartoesDesfeitos("Todas as operações foram canceladas, favor tentar novamente. Errp: \\n" +
                                std::string(e.what()));
    return;
  }
  std::string causa;
  if (!TentaNoBanco(FCaixa.Banco(), "Pagamento da venda " + FVenda.NumeroVenda, [this] { GravaPagamento(); }, causa)) {
    // Nothing of this attempt was kept: its cards are undone, and the sale
    // stays open on the payment panel.
    FDesfecho = TDesfechoConfirmacao::Desfeita;
    DesfazCartoesPendentes();
    FTela.AvisaVendaNaoConcluida(causa);
    return;
  }
  if (!EmiteDocumento()) return;
  Conclui();
}

std::string TConfirmacaoVenda::ConfereValores() const {
  if (std::string recusa = FVenda.Pagamento.Confere(); !recusa.empty()) return recusa;
  // The voucher of the TROCA is still this sale's on the till's records.
  const std::string ident = FVenda.Pagamento.VoucherDaForma1();
  if (ident.empty()) return "";
  const std::optional<TVoucherTroca> tomado =
      VoucherDaVenda(FCaixa.Banco(), codifica_cupom(FCaixa.Ajustes().Serie, FVenda.Numero));
  return tomado && tomado->Ident == ident ? "" : "Voucher não encontrado ou já resgatado.";
}

bool TConfirmacaoVenda::ConfereConvenio() {
  const TPagamentoVenda& p = FVenda.Pagamento;
  if (p.Soma(p.Regras.Formas.Tipos[tpConvenio]) <= Currency() || FVenda.Cliente.Codigo.empty()) return true;
  TQuery cliente(&FCaixa.Banco(), "select limite from cliente where codigo = :codigo");
  cliente.ParamByName("codigo").SetInteger(IsInteger(FVenda.Cliente.Codigo));
  cliente.Open();
  if (cliente.IsEmpty()) return true;
  const Currency limite = cliente.FieldByName("limite").AsCurrency();
  if (limite <= Currency()) return true;
  // The customer's open instalments, read off the screen's thread on the
  // step's own connection.
  Currency aberto;
  try {
    const TPassoDaVenda passo(FTela, TBaseRemota::Retaguarda);
    aberto = ForaDaTela([retaguarda = FCaixa.Retaguarda,
                         codigo = Zerar(FVenda.Cliente.Codigo, 6)](const TTrabalhoDoPasso& passo) {
      TQuery q(&Retaguarda(retaguarda, passo),
               "select sum(valor_atual) as Total from c000049 where codcliente = :codcli AND SITUACAO = 1");
      q.ParamByName("codcli").SetString(codigo);
      q.Open();
      return q.FieldByName("Total").AsCurrency();
    });
  } catch (const std::exception& e) {
    // Not checked: not sold on the agreement until it is.
    RegistraNoLog("Limite do convênio do cliente " + FVenda.Cliente.Codigo + " não conferido: " + e.what());
    FTela.Exige(AnsiUpperCase(MotivoRetaguarda(e, "o cadastro do cliente")) + "! CONFIRME NOVAMENTE.");
    return false;
  }
  // Exactly, as money: a sale that reaches the limit is within it.
  if (aberto + FVenda.rTotal_Venda <= limite) return true;
  BlockInput(false);
  FTela.Informa("O cliente " + FVenda.Cliente.Nome + " atingiu o limite de compras em convênio.");
  FTela.MensagemAnterior();
  FTela.LiberaConfirmar(true);
  return false;
}

bool TConfirmacaoVenda::PagaCartoes() {
  const TCartoesPagamento cartoes = FVenda.Pagamento.Cartoes();
  if (const std::string recusa = FVenda.Pagamento.ConfereCartoes(); !recusa.empty()) {
    FTela.Recusa(recusa, false);
    return false;
  }
  // TEF for this sale: the till's setting, or a form named "TEF".
  TEF = FCaixa.Ajustes().TEF || FVenda.Pagamento.FormaTEF();
  if (!TEF || cartoes.Tipos.empty()) {
    TEF = false;
    return true;
  }
  if (!FCaixa.Ajustes().TEF && !TEFConfigurado) IntegracaoTEF().ConfigurarTEF();
  TEFConfigurado = true;
  // Transactions an earlier attempt of this sale left pending are undone
  // first: a card is never charged twice for one sale.
  if (PagamentosCartaoPendentes()) IntegracaoTEF().CancelarVendaTef();
  BlockInput(false);
  FTela.PagaComCartoes(cartoes);
  PassoDaVenda(FVenda.NumeroVenda, PASSO_CARTOES_APROVADOS);
  return true;
}

void TConfirmacaoVenda::RestauraPagamento() {
  TQuery temp(&FCaixa.Banco(), "select * from cupom_temp");
  temp.Open();
  if (temp.IsEmpty()) return;
  TEF = temp.FieldByName("TEF").AsInteger() == 1;
  FVenda.RestauraPagamento(LePagamento(FCaixa, FVenda.Numero));
  LeClienteTemp(temp, FVenda.Cliente);
  FTela.PagamentoRestaurado();
}

bool TConfirmacaoVenda::VerificaDuplicidadeCupom() const {
  TQuery q(&FCaixa.Banco(), "select numero from cupom where numero = :numero");
  q.ParamByName("numero").SetString(FVenda.Numero);
  q.Open();
  return q.IsEmpty();
}

// ============================================================ the document

void TConfirmacaoVenda::DesfazConfirmacao(const std::string& motivo, bool desfazCartoes) {
  if (!motivo.empty()) FTela.ConfirmacaoDesfeita(motivo);
  const bool guardado = DesfazDocumentoNaoEmitido();
  FDesfecho = guardado ? TDesfechoConfirmacao::Pendente : TDesfechoConfirmacao::Desfeita;
  if (desfazCartoes) DesfazCartoesPendentes();
  FTela.LiberaConfirmar(true);
  BlockInput(false);
}

void TConfirmacaoVenda::AvisaDocumentoNaoGerado() {
  if (!FDocumento.ErroGeracao.empty()) FTela.Recusa("O DOCUMENTO DA VENDA NÃO FOI GERADO: " + FDocumento.ErroGeracao, true);
}

void TConfirmacaoVenda::ExcecaoDocumento(const std::string& mensagem, bool cancelaCartoes) {
  BlockInput(false);
  // A document that exists, or may exist, stays noted with the sale and
  // its cards, and so does the payment panel: the next CONFIRMAR finishes
  // the sale with it (asking the authority or the SAT first when its
  // outcome is not known). Cards are undone only when no document may exist.
  const bool guardado = DesfazDocumentoNaoEmitido();
  FDesfecho = guardado ? TDesfechoConfirmacao::Pendente : TDesfechoConfirmacao::Desfeita;
  if (guardado) cancelaCartoes = false;
  RegistraNoLog(mensagem);
  FTela.AvisaErro("Essa ação gerou o erro:\r\n" + mensagem);
  if (cancelaCartoes) DesfazCartoesPendentes();
  if (guardado) {
    FTela.LiberaConfirmar(true);
    return;
  }
  FTela.VoltaAosItens();
  FTela.LiberaConfirmar(false);
}

bool TConfirmacaoVenda::EmiteDocumento() {
  // 8. One document per sale: the receipt when the till's mode or the
  // operator asks for it, else the CF-e on a SAT till, else the NFC-e.
  bool comprovante = !EmiteDocumentoFiscal(FCaixa.Ajustes(), FVenda);
  if (FCaixa.Ajustes().Parametros.NFCE_SAT == 1) FDocumento.Sat = true;
  if (FCaixa.Ajustes().Parametros.PERGUNTAR_NFCE == 0) {
    BlockInput(false);
    comprovante = FTela.PerguntaAoCaixa("Cancelar impressão de Nota Fiscal?");
  }
  BlockInput(true);
  if (!NumeroDoCaixa()) {
    // Nothing issued: the attempt undone with its cards, the sale open on
    // the payment panel.
    DesfazConfirmacao({}, true);
    return false;
  }

  bool emitido = false;
  try {
    if (comprovante)
      emitido = EmiteComprovante();
    else if (FDocumento.Sat)
      emitido = EmiteCFe();
    else
      emitido = EmiteNFCe();
  } catch (const EVendaNaoGravada&) {
    FDesfecho = TDesfechoConfirmacao::NaoGravada;
    return false;
  } catch (const std::exception& e) {
    ExcecaoDocumento(e.what(), true);
    return false;
  }
  if (!emitido) return false;
  return ImprimeDocumentoEmitido(FDocumentoRecuperado);
}

bool TConfirmacaoVenda::ImprimeDocumentoEmitido(bool carregar) {
  FDesfecho = TDesfechoConfirmacao::NaoGravada;
  if (!NumeroDoCaixa()) return false;
  if (TEF) SetStatusVenda(stsFinalizada);
  const TDocumentoVenda doc = DocumentoVenda::Ler(FCaixa.Banco());
  try {
    FTela.ImprimeDocumento(doc, carregar);
  } catch (const std::exception& e) {
    RegistraNoLog("Impressão do documento da venda " + FVenda.NumeroVenda + ": " + e.what());
    FTela.AvisaDocumentoNaoImpresso(e.what());
  }
  if (!DocumentoImpresso()) return false;
  BlockInput(true);
  return true;
}

bool TConfirmacaoVenda::EmiteNFCe() {
  FDocumentoRecuperado = false;
  FTela.Mensagem("          AGUARDE...  CONFIGURANDO NFC-E", TTomMensagem::Normal);
  FCaixa.ReaplicarNFCe();
  FTela.Mensagem("          AGUARDE...  PREPARANDO NFC-E", TTomMensagem::Normal);
  bool ok = FDocumento.PrepararNFCE();
  if (ok && DocumentoVenda::Ler(FCaixa.Banco()).Etapa >= 2) {
    // The authority had authorised it although its answer never came: the
    // query recorded it.
    FTela.MostraModoDoDocumento();
    FDocumentoRecuperado = true;
    PassoDaVenda(FVenda.NumeroVenda, PASSO_DOCUMENTO_EMITIDO);
    return true;
  }
  if (!ok) {
    FVenda.Documento.Autorizada = FVenda.Documento.Contingencia = false;
    if (FCaixa.Ajustes().ModuloExterno && FVenda.Documento.FalhaGeracao) {
      DesfazConfirmacao("Erro na Geração de nota, Favor tentar novamente");
      return false;
    }
    if (FCaixa.Ajustes().ModuloExterno) {
      FCaixa.Contingencia->Forcada = true;
      FCaixa.Contingencia->Abre();
      ok = FDocumento.PrepararNFCE();
      if (!ok) {
        FVenda.Documento.Autorizada = FVenda.Documento.Contingencia = false;
        DesfazConfirmacao("Erro GRAVE na SEFAZ, Favor tentar novamente");
        return false;
      }
    } else {
      DesfazConfirmacao("Erro na Sefaz, Favor tentar novamente");
      AvisaDocumentoNaoGerado();
      return false;
    }
  }
  FTela.MostraModoDoDocumento();
  FTela.Mensagem("          AGUARDE...  GRAVANDO NFC-E NO BANCO", TTomMensagem::Normal);
  if (FVenda.Documento.Autorizada || FVenda.Documento.Contingencia) return NFCeEmitida();
  return true;
}

bool TConfirmacaoVenda::EmiteCFe() {
  FDocumentoRecuperado = false;
  FTela.Mensagem("          AGUARDE...  GRAVANDO CF-E NO BANCO", TTomMensagem::Normal);
  const bool ok = FDocumento.PrepararCFE();
  TCFe& cfe = FCaixa.SAT().CFe;
  if (!ok || cfe.NomeArquivo.empty() || !FileExists(cfe.NomeArquivo)) {
    // Whatever failed once the SAT had the sale, the answer of its session
    // says whether a CF-e exists: a second sale is never sent meanwhile.
    const TDocumentoVenda enviado = DocumentoVenda::Ler(FCaixa.Banco());
    const TDesfechoDocumento desfecho =
        enviado.Etapa == 1 && enviado.Tipo == "S" ? FDocumento.RecuperaDocumentoPendente() : ddNaoEmitido;
    if (desfecho == ddEmitido) {
      FDocumentoRecuperado = true;
      PassoDaVenda(FVenda.NumeroVenda, PASSO_DOCUMENTO_EMITIDO);
      return true;
    }
    FVenda.Documento.Autorizada = FVenda.Documento.Contingencia = false;
    if (desfecho == ddIndefinido) {
      BlockInput(false);
      FTela.Avisa("O SAT não confirmou se emitiu o CF-e desta venda.\r\nNenhuma outra venda será enviada ao SAT "
                  "antes da sua resposta: confirme de novo quando o SAT estiver disponível.");
      DesfazConfirmacao("", false);
    } else {
      DesfazConfirmacao("");
      AvisaDocumentoNaoGerado();
    }
    return false;
  }
  return CFeEmitido();
}

bool TConfirmacaoVenda::EmiteComprovante() {
  FTela.Mensagem("          AGUARDE...  PREPARANDO COMPROVANTE", TTomMensagem::Normal);
  if (!FDocumento.PreparaComprovante()) {
    // A receipt that could not be made is no document of the sale.
    FVenda.Documento.Autorizada = false;
    FVenda.Documento.Contingencia = true;
    DesfazConfirmacao(FCaixa.Ajustes().ModuloExterno ? "Erro na Geração de nota, Favor tentar novamente" : "");
    AvisaDocumentoNaoGerado();
    return false;
  }
  FTela.Mensagem("          AGUARDE...  GRAVANDO COMPROVANTE NO BANCO", TTomMensagem::Normal);
  return ComprovanteEmitido();
}

// ============================================================ closing the sale

void TConfirmacaoVenda::Conclui() {
  FDesfecho = TDesfechoConfirmacao::NaoGravada;
  if (!NumeroDoCaixa()) return;
  std::string causa;
  // The closing printout, once: a retry of the records never reaches the
  // printer. Its marks on paper are noted with the recovery row as it goes,
  // so that the next CONFIRMAR or start prints only what is left.
  try {
    const TEsperaCurtaBanco espera(FCaixa.Banco());
    if (!ImprimeFechamento(FCaixa, FVenda, FTela)) return;
  } catch (const std::exception& e) {
    causa = e.what();
    RegistraNoLog("Fechamento da venda " + FVenda.NumeroVenda + ": " + causa);
    FTela.AvisaVendaNaoGravada(causa);
    return;
  }
  // The records, tried a few times within a few seconds, once the number
  // is proven again after the printout.
  if (!NumeroDoCaixa()) return;
  bool gravado = false;
  if (FVenda.bFinalizado)
    gravado = TentaNoBanco(FCaixa.Banco(), "Erro na venda " + FVenda.NumeroVenda,
                           [this] {
                             FTela.Mensagem("Aguarde!Finalizando Venda!", TTomMensagem::Normal);
                             GravaVenda(FCaixa, FVenda);
                           },
                           causa);
  if (gravado) {
    PassoDaVenda(FVenda.NumeroVenda, PASSO_REGISTROS_GRAVADOS);
    // Only a fuel station's dispensings have anything to mark again.
    ConcluiDocumento(FCaixa.Retaguarda, FTela, FVenda.Origem,
                     FCaixa.Ajustes().Posto ? FOrigem.Abastecimentos() : std::vector<int64_t>());
  }
  if (!gravado) {
    // The sale stays open with its document: CONFIRMAR or the next start
    // finishes it.
    FTela.AvisaVendaNaoGravada(causa);
    return;
  }
  FDesfecho = TDesfechoConfirmacao::Gravada;
  Impresso = false;

  // 12. The cards confirmed once the sale is recorded.
  if (TEF || PagamentosCartaoPendentes()) {
    IntegracaoTEF().FinalizarVendaTef();
    if (PagamentosCartaoPendentes())
      AvisaCartaoNaoConfirmado();
    else
      PassoDaVenda(FVenda.NumeroVenda, PASSO_CARTOES_CONFIRMADOS);
  }
  if (VendaDoCartao()) VendaDoCartao()->Clear();
  FTela.VendaConcluida();
  BlockInput(false);
  FTela.LiberaConfirmar(false);
}

// A recorded sale whose card the host did not confirm: the card's record
// stays with the sale finished, and the next start confirms it.
void TConfirmacaoVenda::AvisaCartaoNaoConfirmado() {
  const std::string texto = "A venda " + FVenda.NumeroVenda +
                            " foi gravada, mas o pagamento em cartão não foi confirmado com a operadora.\r"
                            "Feche e abra o sistema: ao iniciar ele confirma o cartão desta venda (responda \"Sim\").";
  RegistraNoLog(texto);
  BlockInput(false);
  FTela.Avisa(texto);
}

TDesfechoConfirmacao TConfirmacaoVenda::ConcluiVendaRecuperada() {
  if (!NumeroDoCaixa()) return TDesfechoConfirmacao::NaoGravada;
  const TDocumentoVenda doc = DocumentoVenda::Ler(FCaixa.Banco());
  if (doc.Etapa == 2) {
    try {
      FTela.ImprimeDocumento(doc, true);
    } catch (const std::exception& e) {
      RegistraNoLog("Impressão do documento da venda " + FVenda.NumeroVenda + ": " + e.what());
    }
    if (!DocumentoImpresso()) return TDesfechoConfirmacao::NaoGravada;
  }
  Conclui();
  return FDesfecho;
}

// ============================================================ the records

void TConfirmacaoVenda::GravaPagamento() {
  TConnection& c = FCaixa.Banco();
  c.StartTransaction();
  try {
    ::GravaPagamento(FCaixa, FVenda.Pagamento);
    TQuery etapa(&c, "update cupom_temp set DOC_ETAPA = 0, TEF = :tef");
    etapa.ParamByName("tef").SetInteger(TEF ? 1 : 0);
    etapa.ExecSQL();
    GravaClienteTemp(c, FVenda.Cliente);
    c.Commit();
  } catch (...) {
    if (c.InTransaction()) c.Rollback();
    throw;
  }
}

bool TConfirmacaoVenda::DocumentoEmitido(const TDocumentoPorAnotar& emitido) {
  Impresso = false;
  return AnotaDocumento(emitido);
}

bool TConfirmacaoVenda::AnotaDocumento(const TDocumentoPorAnotar& emitido) {
  FDocumento.PorAnotar = emitido;
  std::string causa;
  if (!TentaNoBanco(FCaixa.Banco(), "Documento da venda " + FVenda.NumeroVenda,
                    [this, &emitido] {
                      DocumentoVenda::Emitido(FCaixa.Banco(), emitido.Documento, emitido.ProximoNumero, emitido.ChavePendente);
                    },
                    causa)) {
    FTela.AvisaVendaNaoGravada(causa);
    return false;
  }
  FDocumento.PorAnotar.reset();
  if (TEF) SetStatusVenda(stsFinalizada);
  PassoDaVenda(FVenda.NumeroVenda, PASSO_DOCUMENTO_EMITIDO);
  return true;
}

bool TConfirmacaoVenda::NFCeEmitida() {
  FVenda.Documento.Numero += 1;
  NotaFiscal& nota = *FCaixa.NFCe().NotasFiscais()[0];
  TDocumentoVenda doc;
  doc.Tipo = "N";
  doc.NFCeNum = FVenda.Documento.Numero - 1;
  doc.Protocolo = nota.NFe.procNFe.nProt;
  if (FVenda.Documento.Contingencia) {
    doc.Chave = nota.NumID();
    doc.ChaveOff = nota.NomeArq;
    doc.Offline = 1;
  } else {
    doc.Chave = nota.NFe.procNFe.chNFe;
    doc.Offline = 0;
  }
  return DocumentoEmitido(
      {doc, FVenda.Documento.Numero, FVenda.Documento.Contingencia ? FDocumento.ChavePendente : ""});
}

bool TConfirmacaoVenda::CFeEmitido() {
  const TCFe& cfe = FCaixa.SAT().CFe;
  TDocumentoVenda doc;
  doc.Tipo = "S";
  doc.NFCeNum = cfe.ide.nCFe;
  doc.Chave = cfe.NomeArquivo;
  doc.Offline = 0;
  return DocumentoEmitido({doc, 0, ""});
}

bool TConfirmacaoVenda::ComprovanteEmitido() {
  FVenda.Documento.Numero += 1;
  TDocumentoVenda doc;
  doc.Tipo = "C";
  doc.NFCeNum = 0;
  doc.Chave = PathWithDelim(FCaixa.Ajustes().Parametros.PASTA_XML_COMPROVANTES) + "CP" + FVenda.Numero + ".xml";
  doc.Offline = 2;
  return DocumentoEmitido({doc, 0, ""});
}

bool TConfirmacaoVenda::DocumentoImpresso() {
  // Not printed again by this run, noted or not.
  Impresso = true;
  std::string causa;
  // What the spool holds of it is on disk before the stage is.
  if (!TentaNoBanco(FCaixa.Banco(), "Impressão do documento da venda " + FVenda.NumeroVenda,
                    [this] {
                      SincronizaImpressaoPendente();
                      DocumentoVenda::Impresso(FCaixa.Banco());
                    },
                    causa)) {
    FTela.AvisaVendaNaoGravada(causa);
    return false;
  }
  PassoDaVenda(FVenda.NumeroVenda, PASSO_DOCUMENTO_IMPRESSO);
  return true;
}

bool TConfirmacaoVenda::DesfazDocumentoNaoEmitido() {
  const TDocumentoVenda doc = DocumentoVenda::Ler(FCaixa.Banco());
  const bool guardado = doc.Etapa >= 2 || (doc.Etapa == 1 && (doc.Tipo == "N" || doc.Tipo == "S"));
  if (!guardado) {
    std::string causa;
    TentaNoBanco(FCaixa.Banco(), "Desfazendo o documento da venda " + FVenda.NumeroVenda, [this] {
      DeletaFormaTemp(FCaixa.Banco());
      DocumentoVenda::Desfeito(FCaixa.Banco());
    }, causa);
  }
  return guardado;
}
