// CONFIRMAR as the sale screen shows it: the press on the payment panel
// handed to the confirmation's steps (TConfirmacaoVenda, ConfirmacaoVenda.h)
// with the screen held still meanwhile, and what those steps ask of the
// screen (TTelaDaVenda): the refusals on the message line, CONFIRMAR and the
// panel, the card routine's cancel button, the document's and the closing's
// printouts, the delivery note, the screen made ready for the next sale and
// the e-mail offer.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/ImpressaoRelatorio.h"
#include "app/IntegracaoTEF.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "report/Relatorio.h"
#include "sale/BloqueioEntrada.h"
#include "sale/CancelamentoNFCe.h"
#include "sale/DocumentoVenda.h"
#include "sale/GradeVenda.h"
#include "sale/ImpressaoPendente.h"
#include "sale/RecuperacaoVenda.h"
#include "sale/UFuncoes.h"
#include "sale/VendaGravada.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"
#include "sat/VexoSAT.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"

namespace {

// While the cashier waits on a confirmation only the message line is
// painted: each step shows itself there and lets pending events run, which
// would paint every pending change of the screen with it (the panel's focus
// and state at the press, the closing lines added block by block, the
// screen emptied for the next sale). The screen is painted once, when
// released. No receipt PDF is written meanwhile either, nor a print queue's
// job sent: they follow once the screen is free.
class TEsperaConfirmacao {
public:
  TEsperaConfirmacao(QWidget& tela, TPDFsDaVenda& pdfs, TImpressao& impressao)
      : FTela(tela), FPDFs(pdfs), FImpressao(impressao) {
    FTela.setUpdatesEnabled(false);
    FPDFs.Retem();
    FImpressao.Retem();
  }
  ~TEsperaConfirmacao() {
    FTela.setUpdatesEnabled(true);
    FPDFs.Libera();
    FImpressao.Libera();
  }
  TEsperaConfirmacao(const TEsperaConfirmacao&) = delete;
  TEsperaConfirmacao& operator=(const TEsperaConfirmacao&) = delete;

private:
  QWidget& FTela;
  TPDFsDaVenda& FPDFs;
  TImpressao& FImpressao;
};

// The XML file of a document as the recovery row keeps it.
std::string ArquivoDocumento(const TCaixaDaVenda& Caixa, const TDocumentoVenda& doc) {
  if (doc.Tipo == "C" || doc.Tipo == "S") return doc.Chave;
  if (doc.Offline == 1) return doc.ChaveOff;
  Caixa.NFCe().Configuracoes().Arquivos().PathNFe = Caixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS;
  return ArquivoNFCeDaVenda(Caixa, doc.Chave, Caixa.Ajustes().Data);
}

// The document loaded again into the NF-e component from its XML file.
void CarregaDocumento(const TCaixaDaVenda& Caixa, const std::string& arquivo) {
  TVexoNFe& nfe = Caixa.NFCe();
  Caixa.ConfigurarNFCe();
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(arquivo);
}

// The number the receipt's printouts and messages give it.
std::string NumeroDoRecibo(const TDocumentoVenda& doc, const std::string& venda) {
  return doc.Tipo == "C" ? venda : IntToStr(doc.NFCeNum);
}

// The receipt printer set for the document, with the sale's change while
// it lives: whatever prints next (a reprint, the NFC-e manager) takes its
// own change from its document.
struct TDANFEDaVenda {
  // `tipo`: the document's kind ("N" an NFC-e, "C" a receipt).
  TDANFEDaVenda(TVexoNFeDANFCEFR& danfe, const TAjustesVenda& ajustes, const std::string& tipo, Currency troco)
      : Danfe(danfe) {
    const std::string modelo = ajustes.Parametros.CONFERE_CASA_DECIMAL != 0 ? "Report/DANFeNFCePosto.fr3"
                               : tipo == "C" ? "Report/DANFeComprovante" + ajustes.TipoDanfe + ".fr3"
                                             : "Report/DANFeNFCe" + ajustes.TipoDanfe + ".fr3";
    Danfe.Impressora = ajustes.Impressora.Porta;
    Danfe.vTribFed = 0;
    Danfe.SetFastFile(Application::Folder() + modelo);
    if (FileExists(ajustes.CaminhoLogo)) Danfe.Logo = ajustes.CaminhoLogo;
    Danfe.ImprimeItens = true;
    Danfe.vTroco = troco;
  }
  ~TDANFEDaVenda() { Danfe.vTroco = Currency(); }
  TDANFEDaVenda(const TDANFEDaVenda&) = delete;
  TDANFEDaVenda& operator=(const TDANFEDaVenda&) = delete;
  TVexoNFeDANFCEFR& Danfe;
};

}  // namespace

// ============================================================ CONFIRMAR

void TfrmVenda::Recusa(const std::string& mensagem, bool foca) {
  // CONFIRMAR focused first: its own prompt does not cover the refusal,
  // which stays until the cashier's next key.
  LiberaConfirmar(foca);
  MostraRecusa(mensagem);
  BlockInput(false);
}

void TfrmVenda::Informa(const std::string& texto) { KDialog(texto, "", tdtInfo, false, 0); }

void TfrmVenda::AvisaCartoesDesfeitos(const std::string& texto) { KDialog(texto, "TEF", tdtErro, false, 0); }

void TfrmVenda::AvisaErro(const std::string& texto) {
  if (!Caixa.Ajustes().ModuloExterno) ShowMessage(texto);
}

bool TfrmVenda::PerguntaAoCaixa(const std::string& texto) {
  return KDialog(texto, "DoriReduru", tdtPergunta, true, 0);
}

namespace {
// The till's database failed before the sale's document left: nothing of it
// was issued.
void MostraVendaNaoConcluida(const std::string& causa) {
  MessageBox(MensagemVendaNaoConcluida(causa), "Venda não concluída", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
}
}  // namespace

void TfrmVenda::AvisaVendaNaoConcluida(const std::string& causa) {
  ErroParaOModulo("Erro no banco de dados, Favor tentar novamente");
  // CONFIRMAR focused first: its own prompt does not cover the message.
  LiberaConfirmar(true);
  MostraRecusa("VENDA NÃO CONCLUÍDA! CONFIRME NOVAMENTE.");
  BlockInput(false);
  if (!Caixa.Ajustes().ModuloExterno) MostraVendaNaoConcluida(causa);
}

void TfrmVenda::AvisaDocumentoNaoEmitido(const std::string& causa, TNaoEmitido porque) {
  switch (porque) {
    case TNaoEmitido::RecusaDoSat: MessageBox(causa, "", TBotoesMensagem::bmOk, TIconeMensagem::imNenhum); break;
    case TNaoEmitido::Erro:
      MessageBox("Essa Ação gerou erros!\r\n" + causa, "Aviso", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
      break;
    case TNaoEmitido::BancoDoCaixa: MostraVendaNaoConcluida(causa); break;
    case TNaoEmitido::XmlContingencia:
      KDialog("Não foi possível gerar o XML em contingencia: \r\n" + causa, "DoriReduru", tdtInfo, false, 0);
      break;
  }
}

// The order module answers its order with it.
void TfrmVenda::ConfirmacaoDesfeita(const std::string& motivo) { ErroParaOModulo(motivo); }

void TfrmVenda::ErroParaOModulo(const std::string& motivo) {
  if (TModuloExterno* modulo = ModuloExterno(*this)) modulo->ErroDaVenda = motivo;
}

void TfrmVenda::Exige(const std::string& mensagem) {
  // CONFIRMAR focused first: its own prompt does not cover the message.
  LiberaConfirmar(true);
  MostraRecusa(mensagem);
  BlockInput(false);
}

void TfrmVenda::LiberaConfirmar(bool foca) {
  bt_confirmar_fechamento->setEnabled(true);
  if (!foca) return;
  bt_confirmar_fechamento->setFocus();
  // Its prompt, whether or not the focus moved: what a refusal shown now
  // gives back at the cashier's next key.
  bt_confirmar_fechamentoEnter();
}

void TfrmVenda::FechamentoTotalizado() { pn_principal->setEnabled(true); }

void TfrmVenda::MostraUltimaLinha() {
  grid->SelecionaUltima();
  grid->setFocus();
}

void TfrmVenda::MostraAvanco() { Application::ProcessMessages(); }

bool TfrmVenda::TentaOutraVez(const std::string& falha) {
  BlockInput(false);
  // A till the order module drives has nobody to answer: the step is given
  // up, and the module told why (FechamentoInterrompido).
  if (Caixa.Ajustes().ModuloExterno) return false;
  return MessageBox(falha + "\rDeseja tentar outra vez?", "Erro", TBotoesMensagem::bmSimNao, TIconeMensagem::imErro) ==
         TRespostaMensagem::rmSim;
}

void TfrmVenda::FechamentoInterrompido(const std::string& causa) { ErroParaOModulo(causa); }

void TfrmVenda::bt_confirmar_fechamentoClick() {
  // A second press while a confirmation runs (its questions let events in)
  // starts nothing.
  if (FConfirmando) return;
  // A discount that waits for the supervisor's password is not confirmed
  // past it (with the mouse).
  if (pn_senha_cancelar->isVisible()) return;
  // Nor does a key typed while the till worked: the cashier confirms what
  // the screen shows.
  if (RecusaTeclaAdiantada()) return;
  FConfirmando = true;
  const TEsperaConfirmacao espera(*FConteudo, PDFsDaVenda, ImpressaoDoCaixa(Caixa));
  BlockInput(true);
  ED_FOCUS->setFocus();
  bt_confirmar_fechamento->setEnabled(false);
  try {
    FConfirmacao.Confirma();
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

void TfrmVenda::PagamentoRestaurado() {
  lblconsumidor->setText(QString::fromStdString("Consumidor: " + Venda.Cliente.Nome));
  MostraPagamento();
}

void TfrmVenda::PagaComCartoes(const TCartoesPagamento& cartoes) {
  btncancelartef->show();
  // Esc stops the card routine at once; what else is typed for the screen
  // meanwhile waits for the end of CONFIRMAR.
  const TTeclasLivres cancela(this, {Qt::Key_Escape});
  try {
    TratarPagamentoComCartao(cartoes.Tipos, cartoes.Valores);
  } catch (...) {
    btncancelartef->hide();
    throw;
  }
  btncancelartef->hide();
}

// ============================================================ the document

// A printout that failed refuses nothing the cashier typed: told in a
// notice, which neither takes the keyboard from the next sale nor drops
// what was typed for it.
void TfrmVenda::AvisaDocumentoNaoImpresso(const std::string& causa) {
  Notifica("O documento da venda foi emitido, mas não foi impresso:\r\n" + causa +
               "\r\nReimprima-o depois pelo gerenciador de notas.",
           "Impressora");
}

// The mode label says how the last NFC-e was issued.
void TfrmVenda::MostraModoDoDocumento() {
  if (Venda.Documento.Contingencia)
    MostraModo("MODO CONTINGENCIA", "red");
  else if (Venda.Documento.Autorizada)
    MostraStatusSefaz(true);
}

void TfrmVenda::AvisaVendaNaoGravada(const std::string& causa) {
  ErroParaOModulo("Erro no banco de dados, Favor tentar novamente");
  // CONFIRMAR focused first: its own prompt does not cover the message.
  bt_confirmar_fechamento->setEnabled(true);
  bt_confirmar_fechamento->setFocus();
  MostraRecusa("VENDA NÃO GRAVADA! CONFIRME NOVAMENTE.");
  BlockInput(false);
  if (!causa.empty() && !Caixa.Ajustes().ModuloExterno)
    MessageBox(MensagemVendaNaoGravada(causa), "Venda não gravada", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
}

// The receipt printer's copies, its preview, the print question and the
// delivery note.
void TfrmVenda::ImprimeCopias(bool& preview, const std::function<void()>& completo,
                              const std::function<void()>& resumido) {
  const bool layoutCompleto = Caixa.Ajustes().Parametros.NFCE_TIPO_DANFE == 1;
  auto imprime = [&] {
    for (int i = 0; i < Caixa.Ajustes().CopiasDanfe; ++i) (layoutCompleto ? completo : resumido)();
  };
  if (Caixa.Ajustes().Parametros.NFCE_MOSTRAPREVIEW_DANFE == 0) {
    BlockInput(false);
    preview = true;
    imprime();
    return;
  }
  preview = false;
  if (Venda.ImprimeDocumento) {
    if (Caixa.Ajustes().Parametros.PERGUNTA_IMPRESSAO != 0) {
      imprime();
    } else {
      BlockInput(false);
      if (KDialog("Deseja imprimir o cupom?", "DoriReduru", tdtPergunta, false, 0))
        imprime();
      else if (Caixa.Ajustes().Gaveta == GavImpNaoFiscal)
        AcionaGavetaNaoFiscal(Caixa, Caixa.Ajustes());
    }
  }
  if (Caixa.Ajustes().Parametros.PERGUNTA_DELIVERY == 0) {
    BlockInput(false);
    if (KDialog("É Delivery?", "DoriReduru", tdtPergunta, true, 0)) ImprimeDelivery();
  }
}

void TfrmVenda::ImprimeDelivery() {
  TQuery qr_destinatario(&Caixa.Banco(), "Select * from cliente where codigo = :codigo");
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
  opcoes.NomeDocumento = "Delivery " + Venda.NumeroVenda;
  const std::string pdf = ImprimeRelatorio(Impressao.Documento(), opcoes, "Delivery", Venda.NumeroVenda);
  if (!pdf.empty()) FPDFsGravados.emplace_back(opcoes.NomeDocumento, pdf);
}

void TfrmVenda::ImprimeDocumento(const TDocumentoVenda& doc, bool carregar) {
  if (doc.Tipo == "S") {
    const std::string logo = Caixa.Ajustes().CaminhoLogo;
    TVexoSAT& sat = Caixa.SAT();
    TVexoSATExtratoFortes& extrato = Caixa.Extrato();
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
    if (copias.Quantas > 0) {
      TDocumentoAImprimir registro;
      registro.Venda = Venda.NumeroVenda;
      registro.Tipo = doc.Tipo;
      registro.Arquivo = doc.Chave;
      registro.Resumido = resumido;
      registro.Copias = copias;
      AgendaExtrato(std::move(registro), sat.CFe.infCFe.ID);
    }
    BlockInput(true);
    return;
  }
  const std::string arquivo = ArquivoDocumento(Caixa, doc);
  if (carregar) CarregaDocumento(Caixa, arquivo);
  const TDANFEDaVenda recibo(Caixa.DANFE(), Caixa.Ajustes(), doc.Tipo, Venda.Pagamento.Troco);
  TVexoNFeDANFCEFR& danfe = recibo.Danfe;
  // Laid out once for every copy printed; for its PDF alone, once the
  // screen is free.
  TRelDocumento* preparado = nullptr;
  const bool comprovante = doc.Tipo == "C";
  const std::string numero = NumeroDoRecibo(doc, Venda.NumeroVenda);
  const std::string titulo = (comprovante ? "Comprovante " : "NFC-e ") + numero;
  // A file port (or a device) gets the receipt as a PDF in the till's PDF
  // folder, as every other printout; a print queue gets its copies once the
  // screen is free.
  TCopiasNaFila copias{TRelDocumento::FilaDaPorta(Caixa.Ajustes().Impressora.Porta), 0, titulo};
  bool emPDF = false;
  auto imprime = [&] {
    if (!copias.Fila.empty() && !danfe.MostraPreview) {
      ++copias.Quantas;
      return;
    }
    if (!preparado) preparado = &DANFEPreparado(Caixa, danfe, numero);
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
    TDocumentoAImprimir registro;
    registro.Venda = Venda.NumeroVenda;
    registro.Tipo = doc.Tipo;
    registro.Arquivo = arquivo;
    registro.Numero = numero;
    registro.Troco = Venda.Pagamento.Troco;
    registro.Copias = copias;
    registro.PDF = Caixa.Ajustes().Parametros.NFCE_GERAR_PDF == 0;
    if (registro.PDF || copias.Quantas > 0) AgendaPDFDocumento(std::move(registro), preparado);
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

void TfrmVenda::AgendaPDFDocumento(TDocumentoAImprimir registro, const TRelDocumento* recibo,
                                   std::unique_ptr<TArquivoPendente> pendente) {
  TVexoNFeDANFCEFR& danfe = Caixa.DANFE();
  const TNFe& nota = Caixa.NFCe().NotasFiscais()[0]->NFe;
  TRelDestinoPDF destino;
  if (registro.PDF) {
    danfe.SetPathPDF(Caixa.Ajustes().Parametros.NFCE_PASTA_PDF);
    destino = danfe.dmDanfe().DestinoPDFDoDANFE(nota);
    // A receipt is no NFC-e: its PDF is named as its XML ("CP" + the sale's
    // number), not by the key of its unsigned document.
    if (registro.Tipo == "C")
      destino.Arquivo = ExtractFilePath(destino.Arquivo) + ChangeFileExt(ExtractFileName(registro.Arquivo), ".pdf");
  }
  const TCopiasNaFila copias = registro.Copias;
  if (recibo) {
    PDFsDaVenda.Agenda(*recibo, std::move(destino), copias, std::move(registro));
    return;
  }
  // Laid out when written, of this document: by then the component may
  // hold another (a reprint, the next sale), and it is loaded again.
  auto diagrama = [arquivo = registro.Arquivo, tipo = registro.Tipo, id = nota.infNFe.ID, troco = registro.Troco,
                   numero = registro.Numero, caixa = Caixa] {
    TVexoNFe& nfe = caixa.NFCe();
    if (nfe.NotasFiscais().Count() == 0 || nfe.NotasFiscais()[0]->NFe.infNFe.ID != id) CarregaDocumento(caixa, arquivo);
    const TDANFEDaVenda danfe(caixa.DANFE(), caixa.Ajustes(), tipo, troco);
    return DANFEPreparado(caixa, danfe.Danfe, numero);
  };
  PDFsDaVenda.Agenda(std::move(diagrama), std::move(destino), copias, std::move(registro), std::move(pendente));
}

void TfrmVenda::AgendaExtrato(TDocumentoAImprimir registro, const std::string& id,
                              std::unique_ptr<TArquivoPendente> pendente) {
  const TCopiasNaFila copias = registro.Copias;
  auto diagrama = [chave = registro.Arquivo, id, resumido = registro.Resumido, caixa = Caixa] {
    TVexoSAT& sat = caixa.SAT();
    if (id.empty() || sat.CFe.infCFe.ID != id) sat.CFe.LoadFromFile(chave);
    return caixa.Extrato().DiagramarExtrato(resumido);
  };
  PDFsDaVenda.Agenda(std::move(diagrama), {}, copias, std::move(registro), std::move(pendente));
}

namespace {

// The printouts a start printed again whole, and why (`um`: of one
// receipt, `varias`: of several printouts), told and logged.
void AvisaReimpressas(int quantas, const std::string& um, const std::string& varias) {
  if (quantas <= 0) return;
  const std::string aviso = quantas == 1 ? "Um recibo " + um + " foi impresso novamente, inteiro."
                                         : IntToStr(quantas) + " impressões " + varias +
                                               " foram impressas novamente, inteiras.";
  LogPDV(aviso);
  Notifica(aviso, "Impressora");
}

}  // namespace

void TfrmVenda::RetomaImpressoes() {
  TImpressao& impressao = ImpressaoDoCaixa(Caixa);
  std::string numero, aberta;
  {
    TQuery temp(&Caixa.Banco(), "select numero, doc_etapa from cupom_temp");
    temp.Open();
    if (!temp.IsEmpty()) numero = temp.FieldByName("numero").AsString();
    // The open sale's document not yet noted printed is printed again as
    // the sale is finished: what an earlier attempt queued of it goes.
    if (!temp.IsEmpty() && temp.FieldByName("doc_etapa").AsInteger() == 2) aberta = numero;
  }
  // What a stopped till left goes to the till's port as it is set today.
  impressao.SetPorta(Caixa.Ajustes().Impressora.Porta);
  // A receipt the printer had not printed whole when the till stopped goes
  // again, whole: the cashier hands the customer that one. The open sale's
  // goes on as the sale does, from the last step of its closing it reached.
  const TImpressao::TRetomada retomada = impressao.Retoma(numero.empty() ? "" : ReciboDaVenda(numero));
  AvisaReimpressas(retomada.Reimpressas, "interrompido quando o caixa parou", "interrompidas quando o caixa parou");
  AvisaReimpressas(retomada.ReimpressasDaImpressora, "em que a impressora não recebeu uma linha",
                   "em que a impressora não recebeu uma linha");
  // The open sale's receipt had reached a step of its closing: the sale,
  // finished, prints only what follows.
  if (!retomada.Ponto.empty()) try {
      MarcaNoPapelAte(Caixa.Banco(), retomada.Ponto);
    } catch (const std::exception& e) {
      RegistraNoLog("Fechamento da venda " + numero + " retomado em " + retomada.Ponto + ": " + e.what());
    }
  for (std::unique_ptr<TArquivoPendente>& pendente : TArquivoPendente::Abandonados(".doc")) {
    const std::string nota = pendente->Caminho();
    try {
      TDocumentoAImprimir registro = LeDocumentoAImprimir(pendente->Conteudo());
      RegistraNoLog("Impressão de " + registro.Copias.Titulo + " deixada por um caixa parado: " + nota);
      if (!aberta.empty() && registro.Venda == aberta) {
        pendente->Apaga();
      } else if (registro.Tipo == "S") {
        AgendaExtrato(std::move(registro), "", std::move(pendente));
      } else {
        CarregaDocumento(Caixa, registro.Arquivo);
        AgendaPDFDocumento(std::move(registro), nullptr, std::move(pendente));
      }
    } catch (const std::exception& e) {
      // Its document cannot be laid out again: told as a copy not printed,
      // to be printed again by hand.
      RegistraNoLog("Impressão " + nota + " deixada por um caixa parado: " + e.what());
      try {
        if (pendente) pendente->Apaga();
      } catch (const std::exception& apagar) {
        RegistraNoLog(apagar.what());
      }
      AvisaDocumentoNaoImpresso(e.what());
    }
  }
}

// ============================================================ closing the sale

void TfrmVenda::VendaConcluida() {
  img_foto_produto->hide();
  LiberaMesa();
  // The address is this sale's: the screen made ready for the next sale
  // forgets it.
  const std::string email = Venda.Cliente.Email;
  ReiniciaTela();
  // The screen is ready, and shown during the question.
  FConteudo->setUpdatesEnabled(true);
  AvisaPDFsGravados();
  OfereceEmail(email);
}

void TfrmVenda::VoltaAosItens() {
  pn_fechamento->hide();
  SetMenuAtivo(pop_principal);
  pn_principal->setEnabled(true);
  ed_barra->setFocus();
}

void TfrmVenda::ReiniciaTela() {
  pn_fechamento->hide();
  SetMenuAtivo(pop_principal);
  pn_principal->setEnabled(true);
  Venda.Encerra();
  const Currency pago = Venda.Pagamento.Totalizador, troco = Venda.Pagamento.Troco;
  Limpa_controles();
  if (troco <= 0)
    Imprime_display("             C A I X A    L I V R E", clWhite);
  else
    Imprime_display("Pago: R$ " + formatfloat(FormatoValor(Venda.CasasExibidas), pago, Casas()) + std::string(12, ' ') +
                        "Troco: R$ " + formatfloat(FormatoValor(Venda.CasasExibidas), troco, Casas()),
                    clWhite);
  lbvendedor->clear();
  lblconsumidor->clear();
  TimerTroco->start();
  MostraLogoMarca(true);
  // What was typed meanwhile is the next sale's.
  ApontaTeclasRetidas(ed_barra);
  BlockInput(false);
  // The fuel panel takes the focus back while it runs.
  if (Caixa.Ajustes().Posto && AbastecimentoVendido()) return;
  if (!LancaMesa && !LancaComanda) FocoCodigo();
}

void TfrmVenda::AvisaPDFsGravados() {
  const std::vector<std::pair<std::string, std::string>> pdfs = std::move(FPDFsGravados);
  FPDFsGravados.clear();
  for (const auto& [titulo, arquivo] : pdfs) NotificaPDFGravado(titulo, arquivo);
}

void TfrmVenda::OfereceEmail(std::string email) {
  if (Caixa.Ajustes().Parametros.PERGUNTA_EMAIL != 0) return;
  BlockInput(false);
  if (!KDialog("Deseja Enviar por E-Mail?", "DoriReduru", tdtPergunta, true, 0)) return;
  if (email.empty()) {
    std::string digitado;
    if (!InputQuery("E-mail", "E-mail do cliente", "", false, digitado) || Trim(digitado).empty()) return;
    email = Trim(digitado);
  }
  TQuery q(&Caixa.Banco(), "Select chave_NFCE, data, offline from cupom where numero=:numero");
  q.ParamByName("numero").SetString(Venda.Numero);
  q.Open();
  if (q.IsEmpty()) return;
  // The XML in the transmitted documents' folder of the sale's own date.
  Caixa.NFCe().Configuracoes().Arquivos().PathNFe = Caixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS;
  const std::string chave = Trim(q.FieldByName("chave_NFCE").AsString());
  const std::string anexo =
      q.FieldByName("offline").AsInteger() == 2 ? chave : ArquivoNFCeDaVenda(Caixa, chave, q.FieldByName("data").AsDateTime());
  const std::string falha = Caixa.EnviarEmail(Caixa.Ajustes().Emitente.Nome + " - NFCE: " + Venda.Numero,
                                              "Segue sua solicitação de NFCE por E-Mail", anexo, email);
  // Asked for and not sent: the cashier is told why (the log has it too).
  if (!falha.empty())
    Notifica("O documento da venda " + Venda.Numero + " não foi enviado por e-mail para " + email + ":\r\n" + falha,
             "E-mail");
}

// ============================================================ a sale finished at the start

void TfrmVenda::ConcluiVendaRecuperada() {
  FConfirmando = true;
  const TEsperaConfirmacao espera(*FConteudo, PDFsDaVenda, ImpressaoDoCaixa(Caixa));
  try {
    FConfirmacao.ConcluiVendaRecuperada();
  } catch (...) {
    FConfirmando = false;
    BlockInput(false);
    throw;
  }
  FConfirmando = false;
  BlockInput(false);
}

// ============================================================ the document's contingency forced

void TfrmVenda::btnmodocontingenciaClick() {
  // Only an NFC-e is issued in contingency: a till of receipts or of the
  // SAT has nothing to switch, and its label would say what is not so.
  if (!EmiteDocumentoFiscal(Caixa.Ajustes()) || Caixa.Ajustes().Parametros.NFCE_SAT == 1) {
    MostraRecusa("ESTE CAIXA NÃO EMITE NFC-E: NÃO HÁ MODO CONTINGÊNCIA!");
    return;
  }
  Caixa.Contingencia->Forcada = true;
  MostraModo("EM CONTINGENCIA", "red");
  Caixa.Contingencia->Ate = Now() + 999999999999.0 / 1440.0;
}
