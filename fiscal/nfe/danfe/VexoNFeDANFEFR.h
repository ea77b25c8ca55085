// VexoNFeDANFEFR: the DANFE and NFC-e receipt printers over our report
// engine. TVexoNFeFRClass is the driver behind both: for a print request it
// loads the template, fills the eighteen tables the templates read (from
// the NF-e document, the printer's options, the event or the voiding data of
// the linked NF-e component), prepares the report, applies the printer's
// margins and prints, previews or writes a PDF. While the NFC-e receipt is
// laid out it paints the QR code and shows or hides the logo, tax and
// contingency bands. TVexoNFeDANFEFR (NF-e DANFE) and TVexoNFeDANFCEFR
// (NFC-e receipt) are the printers the program links to its NF-e component.
#pragma once

#include <set>
#include <string>

#include "fiscal/nfe/danfe/VexoNFeDANFEOpcoes.h"
#include "platform/SysUtils.h"
#include "report/Relatorio.h"

class TEventoNFe;
class TRetInutNFe;

// The driver's errors (a plain exception with a message).
class EVexoNFeDANFEFR : public Exception {
public:
  using Exception::Exception;
};

// A PDF file to write and the properties it gets.
struct TRelDestinoPDF {
  std::string Arquivo;
  TRelPropriedadesPDF Propriedades;
};

// How the pages are put on the printer's sheets.
enum TfrxPrintMode : uint8_t { pmDefault, pmSplit, pmJoin, pmScale };
enum TfrxZoomMode : uint8_t { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::set<TBorderIcon>;

class TVexoNFeFRClass {
public:
  // AOwner is the printer whose options drive the report; nullptr raises
  // EVexoNFeException "AOwner deve ser do tipo TVexoDFeDANFeReport".
  explicit TVexoNFeFRClass(TVexoDFeDANFeReport* AOwner);
  TVexoNFeFRClass(const TVexoNFeFRClass&) = delete;
  TVexoNFeFRClass& operator=(const TVexoNFeFRClass&) = delete;

  TVexoDFeDANFeReport* DANFEClassOwner;
  // What the last request printed (references only).
  TNFe* NFe = nullptr;
  TEventoNFe* Evento = nullptr;
  const TRetInutNFe* Inutilizacao = nullptr;

  // Templates of the DANFE, the event report and the voiding report: a
  // name ending in ".fr3" is a file, anything else the template itself.
  std::string FastFile;
  std::string FastFileEvento;
  std::string FastFileInutilizacao;
  TfrxPrintMode PrintMode = pmDefault;
  // The sheet the print modes use, by the printer's paper numbers (9 A4,
  // 11 A5, 8 A3, 1 Letter, 5 Legal); 0: the printer's own.
  int PrintOnSheet = 0;
  bool ExibeCaptionButton = false;
  TfrxZoomMode ZoomModePadrao = zmDefault;
  TBorderIcons BorderIcon{biSystemMenu, biMinimize, biMaximize};
  // Our PDF files always embed their fonts, have no page backgrounds and
  // are print-ready; the three options are kept for the settings that set
  // them.
  bool IncorporarFontesPdf = true;
  bool IncorporarBackgroundPdf = true;
  bool OtimizaImpressaoPdf = true;
  // No dialog, preview progress or print progress window.
  bool ThreadSafe = false;

  TRelatorio frxReport;
  // The tables the templates read, registered in this order.
  TRelDataSet cdsIdentificacao{"Identificacao"}, cdsEmitente{"Emitente"}, cdsDestinatario{"Destinatario"},
      cdsDadosProdutos{"DadosProdutos"}, cdsCalculoImposto{"CalculoImposto"}, cdsTransportador{"Transportador"},
      cdsVeiculo{"Veiculo"}, cdsVolumes{"Volumes"}, cdsEventos{"Eventos"}, cdsISSQN{"ISSQN"}, cdsFatura{"Fatura"},
      cdsLocalRetirada{"LocalRetirada"}, cdsLocalEntrega{"LocalEntrega"},
      cdsInformacoesAdicionais{"InformacoesAdicionais"}, cdsPagamento{"Pagamento"}, cdsParametros{"Parametros"},
      cdsDuplicatas{"Duplicatas"}, cdsInutilizacao{"Inutilizacao"};

  void SetDataSetsToFrxReport();
  // True when pages came out. ANFe nullptr: every note loaded in the linked
  // component (the DANFE), or its event data.
  bool PrepareReport(TNFe* ANFe = nullptr);
  bool PrepareReportEvento(TNFe* ANFe = nullptr);
  bool PrepareReportInutilizacao();
  // The prepared report of every note (or of the events, or the voiding);
  // nullptr when the template is blank or nothing was prepared.
  TRelDocumento* GetPreparedReport();
  TRelDocumento* GetPreparedReportEvento();
  TRelDocumento* GetPreparedReportInutilizacao();

  void ImprimirDANFE(TNFe* ANFe = nullptr);
  void ImprimirDANFEResumido(TNFe* ANFe = nullptr);
  void ImprimirDANFEPDF(TNFe* ANFe = nullptr);
  void ImprimirEVENTO(TNFe* ANFe = nullptr);
  void ImprimirEVENTOPDF(TNFe* ANFe = nullptr);
  void ImprimirINUTILIZACAO(TNFe* ANFe = nullptr);
  void ImprimirINUTILIZACAOPDF(TNFe* ANFe = nullptr);
  // The report prepared last printed or previewed again, with the options
  // it was prepared with: one layout for several copies.
  void ImprimirPreparado();
  // Where ImprimirDANFEPDF writes the PDF of the DANFE prepared last (one
  // is), or of the document given, and its properties: for a program that
  // writes a copy of the prepared document itself, later.
  TRelDestinoPDF DestinoPDFDoDANFE() const { return DestinoPDFDoDANFE(*NFe); }
  TRelDestinoPDF DestinoPDFDoDANFE(const TNFe& ANFe) const;
  // The full name of the PDF file the last PDF operation wrote; empty when
  // nothing was prepared.
  const std::string& ArquivoPDF() const { return FArquivoPDF; }

  // Called by the engine before each band and object is laid out.
  void frxReportBeforePrint(TRelObjeto& Sender);
  // The printer's margins that are above 0 replace each page's.
  void AjustaMargensReports();

  // ---- the tables (VexoNFeDANFEFRDados.cpp)
  void CarregaDadosNFe();
  void CarregaParametros();
  void CarregaIdentificacao();
  void CarregaEmitente();
  void CarregaDestinatario();
  void CarregaDadosProdutos();
  void CarregaCalculoImposto();
  void CarregaTransportador();
  void CarregaVeiculo();
  void CarregaVolumes();
  void CarregaDuplicatas();
  void CarregaISSQN();
  void CarregaLocalRetirada();
  void CarregaLocalEntrega();
  void CarregaFatura();
  void CarregaPagamento();
  void CarregaInformacoesAdicionais();
  void CarregaDadosEventos();
  void CarregaDadosInutilizacao();
  // Upper case without accents; digits, letters, blanks, apostrophes and
  // hyphens kept, any other character below 128 dropped.
  static std::string CollateBr(std::string_view Texto);

private:
  enum TModelo { mdDANFE, mdEvento, mdInutilizacao };
  void CarregarModelo(TModelo Modelo);
  bool Preparar(bool LimparAnteriores);
  void AplicarOpcoes(bool DoDANFE);
  void Imprimir(bool Preparado);
  TRelDestinoPDF DestinoPDF(const std::string& Titulo, const std::string& NomePadrao) const;
  void ExportarPDF(bool Preparado, const TRelDestinoPDF& Destino);
  void DefinirDataSets();
  TVexoNFe& ComponenteVinculado() const;
  TVexoNFeDANFEClass* ImpressoraNFe() const;
  TVexoNFeDANFCEClass* ImpressoraNFCe() const;
  std::string TextoQRCode() const;

  TRelOpcoesImpressao FImpressao;
  TRelOpcoesVisualizacao FVisualizacao;
  std::string FArquivoPDF;
};

// What both printers share: the driver, its settings published as the
// printer's own, and the print operations handed to it. The operations the
// driver does not offer (summarised PDF, the stream variants) keep the
// not-implemented error of the base.
template <class TBase>
class TVexoNFeFR : public TBase {
public:
  explicit TVexoNFeFR(TVexoComponent* AOwner) : TBase(AOwner) {}

  TVexoNFeFRClass& dmDanfe() { return FDanfe; }

  const std::string& FastFile() const { return FDanfe.FastFile; }
  void SetFastFile(const std::string& AValue) { FDanfe.FastFile = AValue; }
  const std::string& FastFileEvento() const { return FDanfe.FastFileEvento; }
  void SetFastFileEvento(const std::string& AValue) { FDanfe.FastFileEvento = AValue; }
  const std::string& FastFileInutilizacao() const { return FDanfe.FastFileInutilizacao; }
  void SetFastFileInutilizacao(const std::string& AValue) { FDanfe.FastFileInutilizacao = AValue; }
  TfrxPrintMode PrintMode() const { return FDanfe.PrintMode; }
  void SetPrintMode(TfrxPrintMode AValue) { FDanfe.PrintMode = AValue; }
  int PrintOnSheet() const { return FDanfe.PrintOnSheet; }
  void SetPrintOnSheet(int AValue) { FDanfe.PrintOnSheet = AValue; }
  const TBorderIcons& BorderIcon() const { return FDanfe.BorderIcon; }
  void SetBorderIcon(const TBorderIcons& AValue) { FDanfe.BorderIcon = AValue; }
  bool ExibeCaptionButton() const { return FDanfe.ExibeCaptionButton; }
  void SetExibeCaptionButton(bool AValue) { FDanfe.ExibeCaptionButton = AValue; }
  TfrxZoomMode ZoomModePadrao() const { return FDanfe.ZoomModePadrao; }
  void SetZoomModePadrao(TfrxZoomMode AValue) { FDanfe.ZoomModePadrao = AValue; }
  bool IncorporarBackgroundPdf() const { return FDanfe.IncorporarBackgroundPdf; }
  void SetIncorporarBackgroundPdf(bool AValue) { FDanfe.IncorporarBackgroundPdf = AValue; }
  bool IncorporarFontesPdf() const { return FDanfe.IncorporarFontesPdf; }
  void SetIncorporarFontesPdf(bool AValue) { FDanfe.IncorporarFontesPdf = AValue; }
  bool OtimizaImpressaoPdf() const { return FDanfe.OtimizaImpressaoPdf; }
  void SetOtimizaImpressaoPdf(bool AValue) { FDanfe.OtimizaImpressaoPdf = AValue; }
  bool ThreadSafe() const { return FDanfe.ThreadSafe; }
  void SetThreadSafe(bool AValue) { FDanfe.ThreadSafe = AValue; }
  TRelDocumento* PreparedReport() { return FDanfe.GetPreparedReport(); }
  TRelDocumento* PreparedReportEvento() { return FDanfe.GetPreparedReportEvento(); }
  TRelDocumento* PreparedReportInutilizacao() { return FDanfe.GetPreparedReportInutilizacao(); }

  void ImprimirDANFE(TNFe* ANFe = nullptr) override { FDanfe.ImprimirDANFE(ANFe); }
  void ImprimirDANFEResumido(TNFe* ANFe = nullptr) override { FDanfe.ImprimirDANFEResumido(ANFe); }
  void ImprimirDANFEPDF(TNFe* ANFe = nullptr) override {
    FDanfe.ImprimirDANFEPDF(ANFe);
    this->FPArquivoPDF = FDanfe.ArquivoPDF();
  }
  using TBase::ImprimirDANFEPDF;
  void ImprimirEVENTO(TNFe* ANFe = nullptr) override { FDanfe.ImprimirEVENTO(ANFe); }
  void ImprimirEVENTOPDF(TNFe* ANFe = nullptr) override {
    FDanfe.ImprimirEVENTOPDF(ANFe);
    this->FPArquivoPDF = FDanfe.ArquivoPDF();
  }
  using TBase::ImprimirEVENTOPDF;
  void ImprimirINUTILIZACAO(TNFe* ANFe = nullptr) override { FDanfe.ImprimirINUTILIZACAO(ANFe); }
  void ImprimirINUTILIZACAOPDF(TNFe* ANFe = nullptr) override {
    FDanfe.ImprimirINUTILIZACAOPDF(ANFe);
    this->FPArquivoPDF = FDanfe.ArquivoPDF();
  }
  using TBase::ImprimirINUTILIZACAOPDF;

private:
  TVexoNFeFRClass FDanfe{this};
};

// The NF-e DANFE printer.
class TVexoNFeDANFEFR : public TVexoNFeFR<TVexoNFeDANFEClass> {
public:
  explicit TVexoNFeDANFEFR(TVexoComponent* AOwner = nullptr) : TVexoNFeFR(AOwner) {}
  std::string ClassName() const override { return "TVexoNFeDANFEFR"; }

  // Border thickness offered to templates.
  int EspessuraBorda = 1;
  // Appended to the overprint message (Parametros.Mensagem0).
  std::string MarcaDaguaMSG;
};

// The NFC-e receipt printer.
class TVexoNFeDANFCEFR : public TVexoNFeFR<TVexoNFeDANFCEClass> {
public:
  explicit TVexoNFeDANFCEFR(TVexoComponent* AOwner = nullptr) : TVexoNFeFR(AOwner) {}
  std::string ClassName() const override { return "TVexoNFeDANFCEFR"; }
};
