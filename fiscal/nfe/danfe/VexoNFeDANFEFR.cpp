/*
 * Turns NF-e, event and voiding data into laid-out pages, then prints, previews or writes them as
 * a PDF. The three PrepareReport methods share one path: load the template, take over the owner's
 * options, point NFe, Evento or Inutilizacao at the data, fill the tables, lay out and adjust
 * margins. The output methods work on the document kept in frxReport, so a preparation must come
 * first. During layout the engine calls frxReportBeforePrint, which depends on the NFe and tables
 * loaded just before. An ERelatorio from loading, layout or output leaves as EVexoNFeDANFEFR.
 */
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"

#include <filesystem>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "report/RelCodigoBarras.h"

namespace {

// The printer's paper numbers the print modes know, in millimetres.
QSizeF Folha(int PrintOnSheet) {
  // An unlisted number is no error: 13, say, gives 0 by 0 exactly as 0 does.
  switch (PrintOnSheet) {
    case 1: return {215.9, 279.4};  // Letter
    case 5: return {215.9, 355.6};  // Legal
    case 8: return {297, 420};      // A3
    case 9: return {210, 297};      // A4
    case 11: return {148, 210};     // A5
    default: return {0, 0};         // the printer's own
  }
}

// Indexed by TModelo, so the order must stay DANFE, event, voiding; the same goes for
// kArquivoInvalido.
const char* const kSemArquivo[] = {"Caminho do arquivo de impressão do DANFE não assinalado.",
                                   "Caminho do arquivo de impressão do EVENTO não assinalado.",
                                   "Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."};
const char* const kArquivoInvalido[] = {"Caminho do arquivo de impressão do DANFE \"%s\" inválido.",
                                        "Caminho do arquivo de impressão do EVENTO \"%s\" inválido.",
                                        "Caminho do arquivo de impressão de INUTILIZAÇÃO \"%s\" inválido."};

}  // namespace

TVexoNFeFRClass::TVexoNFeFRClass(TVexoDFeDANFeReport* AOwner) : DANFEClassOwner(AOwner) {
  // The other methods use DANFEClassOwner without testing it, so a null owner has to stop
  // construction here.
  if (!AOwner) throw EVexoNFeException("AOwner deve ser do tipo TVexoDFeDANFeReport");
  DefinirDataSets();
  // The callback holds this object's address; the deleted copy operations keep it from pointing at
  // another instance.
  frxReport.AntesDeImprimir = [this](TRelObjeto& Sender) { frxReportBeforePrint(Sender); };
}

void TVexoNFeFRClass::SetDataSetsToFrxReport() {
  // This runs at each template load, so the list is emptied before the tables are registered
  // again.
  frxReport.LimparDataSets();
  for (TRelDataSet* ds : {&cdsIdentificacao, &cdsEmitente, &cdsDestinatario, &cdsDadosProdutos, &cdsCalculoImposto,
                          &cdsTransportador, &cdsVeiculo, &cdsVolumes, &cdsEventos, &cdsISSQN, &cdsFatura,
                          &cdsLocalRetirada, &cdsLocalEntrega, &cdsInformacoesAdicionais, &cdsPagamento,
                          &cdsParametros, &cdsDuplicatas, &cdsInutilizacao})
    frxReport.RegistrarDataSet(*ds);
}

TVexoNFe& TVexoNFeFRClass::ComponenteVinculado() const {
  // The link is looked up at each call, so the component may be assigned or changed between
  // requests.
  if (!DANFEClassOwner->VexoNFe()) throw EVexoNFeDANFEFR("Propriedade VexoNFe não assinalada.");
  return *DANFEClassOwner->VexoNFe();
}

// Gives nullptr when the owner is another kind of printer, so the result must be tested before
// use.
TVexoNFeDANFEClass* TVexoNFeFRClass::ImpressoraNFe() const { return dynamic_cast<TVexoNFeDANFEClass*>(DANFEClassOwner); }

TVexoNFeDANFCEClass* TVexoNFeFRClass::ImpressoraNFCe() const {
  return dynamic_cast<TVexoNFeDANFCEClass*>(DANFEClassOwner);
}

// ============================================================ template and settings
// A template that cannot be read raises with the file's name (and the
// reason on a second line); the report keeps none then.
void TVexoNFeFRClass::CarregarModelo(TModelo Modelo) {
  SetDataSetsToFrxReport();
  const std::string& modelo = Modelo == mdDANFE ? FastFile : Modelo == mdEvento ? FastFileEvento : FastFileInutilizacao;
  if (Trim(modelo).empty()) throw EVexoNFeDANFEFR(kSemArquivo[Modelo]);
  const std::string invalido = Format(kArquivoInvalido[Modelo], modelo);
  try {
    // Text that is not a file name is loaded as the template itself. The exception for a missing
    // file is not an ERelatorio, so it passes the handler below without a reason added.
    if (!TRelatorio::NomeDeArquivo(modelo))
      frxReport.CarregarDoTexto(modelo, ApplicationPath());
    else if (FileExists(modelo))
      frxReport.CarregarDoArquivo(modelo);
    else
      throw EVexoNFeDANFEFR(invalido);
  } catch (const ERelatorio& e) {
    throw EVexoNFeDANFEFR(invalido + "\n" + e.what());
  }
}

void TVexoNFeFRClass::AplicarOpcoes(bool DoDANFE) {
  TVexoDFeDANFeReport& o = *DANFEClassOwner;
  // Both option sets start from their defaults, so the sheet and mode of an earlier DANFE do not
  // carry over to an event or voiding report.
  FImpressao = TRelOpcoesImpressao{};
  FImpressao.Copias = o.NumCopias();
  FImpressao.MostrarDialogo = o.MostraSetup;
  FImpressao.MostrarProgresso = o.MostraStatus;
  FImpressao.NomeDocumento = o.NomeDocumento();
  FImpressao.Impressora = o.Impressora;
  FVisualizacao = TRelOpcoesVisualizacao{};
  FVisualizacao.LegendasNosBotoes = ExibeCaptionButton;
  // Converted by number: TRelZoom has to keep its values in the order of TfrxZoomMode.
  FVisualizacao.Zoom = static_cast<TRelZoom>(ZoomModePadrao);
  FVisualizacao.BotaoSistema = BorderIcon.count(biSystemMenu) > 0;
  FVisualizacao.BotaoMinimizar = BorderIcon.count(biMinimize) > 0;
  FVisualizacao.BotaoMaximizar = BorderIcon.count(biMaximize) > 0;
  FVisualizacao.BotaoAjuda = BorderIcon.count(biHelp) > 0;
  if (DoDANFE) {
    // Indexed by PrintMode and tied to the order of TfrxPrintMode: pmJoin is 2 and picks Juntar.
    static const TRelModoImpressao modos[] = {TRelModoImpressao::Padrao, TRelModoImpressao::Dividir,
                                              TRelModoImpressao::Juntar, TRelModoImpressao::Escala};
    FImpressao.Modo = modos[PrintMode];
    const QSizeF folha = Folha(PrintOnSheet);
    FImpressao.LarguraFolha = folha.width();
    FImpressao.AlturaFolha = folha.height();
    FImpressao.Silencioso = ThreadSafe;
  }
  // Copied only once FImpressao is complete; an earlier copy would lack the DANFE's mode and
  // sheet.
  FVisualizacao.Impressao = FImpressao;
  // The title comes from the loaded template, so CarregarModelo must run before this method.
  FVisualizacao.Titulo = frxReport.Modelo() ? frxReport.Modelo()->Titulo : "";
}

// ============================================================ preparation
bool TVexoNFeFRClass::Preparar(bool LimparAnteriores) {
  try {
    return frxReport.Preparar(LimparAnteriores);
  } catch (const ERelatorio& e) {
    throw EVexoNFeDANFEFR(e.what());
  }
}

bool TVexoNFeFRClass::PrepareReport(TNFe* ANFe) {
  CarregarModelo(mdDANFE);
  AplicarOpcoes(true);
  bool preparado = false;
  if (ANFe) {
    NFe = ANFe;
    CarregaDadosNFe();
    preparado = Preparar(true);
  } else {
    TNotasFiscais& notas = ComponenteVinculado().NotasFiscais();
    // With no notes the loop never calls Preparar, and the pages of an earlier request would stay
    // for ImprimirPreparado to print.
    if (notas.Count() == 0) frxReport.Documento().Limpar();
    for (int i = 0; i < notas.Count(); ++i) {
      NFe = &notas.Items(i)->NFe;
      CarregaDadosNFe();
      // Only the first note clears the document; with three notes the flags are true, false, false
      // and all their pages end up in one document.
      preparado = Preparar(i == 0);
    }
  }
  // Done once after the last note, since the margins are set on every page of the joined document.
  if (NFe) AjustaMargensReports();
  return preparado;
}

bool TVexoNFeFRClass::PrepareReportEvento(TNFe* ANFe) {
  CarregarModelo(mdEvento);
  AplicarOpcoes(false);
  TVexoNFe& componente = ComponenteVinculado();
  // ImprimirEVENTOPDF relies on this check when it reads event 0 for the file name.
  if (componente.EventoNFe().Evento.Count() == 0) throw EVexoNFeDANFEFR("Evento não foi assinalado.");
  Evento = &componente.EventoNFe();
  CarregaDadosEventos();
  // Assigned even when null, so a note left by an earlier DANFE is not mixed into this event
  // report.
  NFe = ANFe;
  if (!NFe && componente.NotasFiscais().Count() > 0) NFe = &componente.NotasFiscais().Items(0)->NFe;
  if (NFe) {
    frxReport.SetVariavel("PossuiNFe", "'S'");
    CarregaDadosNFe();
  }
  const bool preparado = Preparar(true);
  AjustaMargensReports();
  return preparado;
}

bool TVexoNFeFRClass::PrepareReportInutilizacao() {
  CarregarModelo(mdInutilizacao);
  AplicarOpcoes(false);
  TinutNFe& pedido = ComponenteVinculado().InutNFe();
  // Either identifier is enough; the error is raised only when both the request's and the reply's
  // are empty.
  if (pedido.ID.empty() && pedido.RetInutNFe.Id.empty()) throw EVexoNFeDANFEFR("INUTILIZAÇÃO não foi assinalada.");
  Inutilizacao = &pedido.RetInutNFe;
  CarregaDadosInutilizacao();
  const bool preparado = Preparar(true);
  AjustaMargensReports();
  return preparado;
}

TRelDocumento* TVexoNFeFRClass::GetPreparedReport() {
  // A blank template gives nullptr here, where PrepareReport would raise. The returned document
  // belongs to frxReport, and the next preparation changes it.
  if (Trim(FastFile).empty() || !PrepareReport(nullptr)) return nullptr;
  return &frxReport.Documento();
}

TRelDocumento* TVexoNFeFRClass::GetPreparedReportEvento() {
  if (Trim(FastFileEvento).empty() || !PrepareReportEvento(nullptr)) return nullptr;
  return &frxReport.Documento();
}

TRelDocumento* TVexoNFeFRClass::GetPreparedReportInutilizacao() {
  if (Trim(FastFileInutilizacao).empty() || !PrepareReportInutilizacao()) return nullptr;
  return &frxReport.Documento();
}

void TVexoNFeFRClass::AjustaMargensReports() {
  const TVexoDFeDANFeReport& o = *DANFEClassOwner;
  for (TRelPaginaPreparada& pagina : frxReport.Documento().Paginas) {
    if (o.MargemSuperior() > 0) pagina.MargemSuperior = o.MargemSuperior();
    if (o.MargemInferior() > 0) pagina.MargemInferior = o.MargemInferior();
    if (o.MargemEsquerda() > 0) pagina.MargemEsquerda = o.MargemEsquerda();
    if (o.MargemDireita() > 0) pagina.MargemDireita = o.MargemDireita();
  }
}

// ============================================================ output
void TVexoNFeFRClass::Imprimir(bool Preparado) {
  // Nothing prepared is not an error: the request ends without output.
  if (!Preparado) return;
  try {
    // Read at output time, unlike the stored options, so a prepared report can be previewed first
    // and then printed.
    if (DANFEClassOwner->MostraPreview)
      frxReport.Documento().Visualizar(FVisualizacao);
    else
      frxReport.Documento().Imprimir(FImpressao);
  } catch (const ERelatorio& e) {
    throw EVexoNFeDANFEFR(e.what());
  }
}

void TVexoNFeFRClass::ImprimirDANFE(TNFe* ANFe) { Imprimir(PrepareReport(ANFe)); }

void TVexoNFeFRClass::ImprimirDANFEResumido(TNFe* ANFe) { Imprimir(PrepareReport(ANFe)); }

void TVexoNFeFRClass::ImprimirEVENTO(TNFe*) { Imprimir(PrepareReportEvento(nullptr)); }

void TVexoNFeFRClass::ImprimirINUTILIZACAO(TNFe*) { Imprimir(PrepareReportInutilizacao()); }

// Loads and lays out nothing again; an empty document makes this a no-op.
void TVexoNFeFRClass::ImprimirPreparado() { Imprimir(!frxReport.Documento().Vazio()); }

TRelDestinoPDF TVexoNFeFRClass::DestinoPDF(const std::string& Titulo, const std::string& NomePadrao) const {
  const std::string& sistema = DANFEClassOwner->Sistema;
  // A document name set on the owner wins over the default, which is used only when that name is
  // blank.
  std::string nome = Trim(DANFEClassOwner->NomeDocumento());
  if (nome.empty()) nome = NomePadrao;
  return {PathWithDelim(DANFEClassOwner->GetPathPDF()) + nome, {Titulo, sistema, sistema, sistema, Titulo, Titulo}};
}

TRelDestinoPDF TVexoNFeFRClass::DestinoPDFDoDANFE(const TNFe& ANFe) const {
  // OnlyNumber drops the letters of the identifier: "NFe123" would give "123-nfe.pdf".
  return DestinoPDF("Nota Fiscal Eletrônica", OnlyNumber(ANFe.infNFe.ID) + "-nfe.pdf");
}

void TVexoNFeFRClass::ExportarPDF(bool Preparado, const TRelDestinoPDF& Destino) {
  // Cleared first and set only after the export succeeds, so a failed export does not leave the
  // previous file's name behind.
  FArquivoPDF.clear();
  if (!Preparado) return;
  ForceDirectories(std::filesystem::path(Destino.Arquivo).parent_path().string());
  try {
    frxReport.Documento().ExportarPDF(Destino.Arquivo, Destino.Propriedades);
  } catch (const ERelatorio& e) {
    throw EVexoNFeDANFEFR(e.what());
  }
  FArquivoPDF = Destino.Arquivo;
}

void TVexoNFeFRClass::ImprimirDANFEPDF(TNFe* ANFe) {
  const bool preparado = PrepareReport(ANFe);
  // The destination is worked out only after a successful preparation, because it dereferences
  // NFe. After several notes NFe is the last one, which then names the file.
  ExportarPDF(preparado, preparado ? DestinoPDFDoDANFE() : TRelDestinoPDF{});
}

void TVexoNFeFRClass::ImprimirEVENTOPDF(TNFe* ANFe) {
  const bool preparado = PrepareReportEvento(ANFe);
  ExportarPDF(preparado, preparado ? DestinoPDF("Eventos Nota Fiscal Eletrônica",
                                                OnlyNumber(Evento->Evento.Items(0)->InfEvento.id) + "-procEventoNFe.pdf")
                                   : TRelDestinoPDF{});
}

void TVexoNFeFRClass::ImprimirINUTILIZACAOPDF(TNFe*) {
  const bool preparado = PrepareReportInutilizacao();
  ExportarPDF(preparado, preparado ? DestinoPDF("Inutilização de Numeração",
                                                OnlyNumber(Inutilizacao->Id) + "-procInutNFe.pdf")
                                   : TRelDestinoPDF{});
}

// ============================================================ while laying out
std::string TVexoNFeFRClass::TextoQRCode() const {
  // A QR code text already in the document is used unchanged; only without one is it built through
  // the linked component, which must then be assigned.
  if (!Trim(NFe->infNFeSupl.qrCode).empty()) return NFe->infNFeSupl.qrCode;
  // A foreign identifier takes precedence over the CNPJ or CPF.
  const std::string destinatario = NFe->Dest.idEstrangeiro.empty() ? NFe->Dest.CNPJCPF : NFe->Dest.idEstrangeiro;
  return ComponenteVinculado().GetURLQRCode(NFe->Ide.cUF, NFe->Ide.tpAmb, OnlyNumber(NFe->infNFe.ID), destinatario,
                                            NFe->Ide.dEmi, NFe->Total.ICMSTot.vNF, NFe->Total.ICMSTot.vICMS,
                                            NFe->signature.DigestValue, NFe->infNFe.GetVersao());
}

void TVexoNFeFRClass::frxReportBeforePrint(TRelObjeto& Sender) {
  // An event report can be laid out without any note; the template's own visibility then stands.
  if (!NFe) return;
  const bool temLogo = !cdsParametros.Texto("Imagem").empty();
  const auto mostrar = [&](const char* Nome, bool Visivel) {
    // Templates need not contain every object named here; a missing one is skipped.
    if (TRelObjeto* objeto = frxReport.Objeto(Nome)) objeto->Visivel = Visivel;
  };
  const auto logoComo = [&](const char* Banda) {
    if (TRelObjeto* banda = frxReport.Objeto(Banda)) {
      banda->Visivel = temLogo;
      mostrar("ImgLogo", banda->Visivel);
    }
  };
  // Model 55 is handled only in the simplified layout; its other layouts keep the visibility set
  // in the template.
  if (NFe->Ide.modelo == 55 && NFe->Ide.tpImp == tiSimplificado) {
    logoComo("PageHeader1");
  } else if (NFe->Ide.modelo == 65) {
    logoComo("ReportTitle1");
    // Compares the first nine characters, so "ImgQrCode1" matches too. Testing Sender means the
    // picture is made only when that object's turn comes.
    if (Sender.Nome.compare(0, 9, "ImgQrCode") == 0)
      if (auto* imagem = dynamic_cast<TRelImagem*>(&Sender)) imagem->Figura = RelImagemQRCode(TextoQRCode());
    mostrar("Memo25", !cdsParametros.Texto("Contingencia_Valor").empty());
    mostrar("ValorTributos", cdsCalculoImposto.Float("VTotTrib") > 0);
    // Both contingency bands appear for any emission type other than normal.
    mostrar("ChildContingenciaCabecalho", NFe->Ide.tpEmis != teNormal);
    mostrar("ChildContingenciaIdentificacao", NFe->Ide.tpEmis != teNormal);
  }
}
