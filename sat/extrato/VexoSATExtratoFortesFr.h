// VexoSATExtratoFortesFr: the SAT receipt drawn by the report engine: the
// sale's receipt (full or summary) and the cancellation's, printed, shown in
// the preview, or written to PDF or HTML. The report "form" fills its tables
// from the documents and lays out a template of its own (bands of the
// engine's format, built for the roll's width); the printing component
// chooses the output.
#pragma once

#include <QImage>

#include <memory>
#include <string>

#include "report/Relatorio.h"
#include "sat/VexoSATExtratoReportClass.h"

// The routines of the receipts' report forms.
class TDFeReportFortes {
public:
  // The memo's font made smaller, one point at a time and not below the
  // minimum (at least 1), until its text fits its width.
  static void DiminuirFonteSeNecessario(TRelTexto& ARLMemo, const std::string& Texto, double TamanhoMinimo);
  // The logo: an image file, or the image's own bytes; false (and the image
  // emptied) for a blank text or bytes that are no image.
  static bool CarregarLogo(QImage& ALogoImage, const std::string& ALogo);
};

class TVexoSATExtratoFortes;

// The report form of one print: its tables, its two templates (sale and
// cancellation) and the report laid out from one of them.
class TVexoSATExtratoFortesFr {
public:
  explicit TVexoSATExtratoFortesFr(TVexoSATExtratoFortes& AComponente);
  TVexoSATExtratoFortesFr(const TVexoSATExtratoFortesFr&) = delete;
  TVexoSATExtratoFortesFr& operator=(const TVexoSATExtratoFortesFr&) = delete;

  // Fills the tables from the component's documents and layout and lays the
  // receipt out; true when pages came out.
  bool Preparar();
  TRelatorio& Relatorio() { return FRelatorio; }
  // "CFe-" or "CFeCan-" and the key in groups of four joined by "_".
  std::string Titulo() const;

private:
  void CarregarLogo();
  void PreencherCabecalho(const TCFe& CFe);
  void PreencherVenda();
  void PreencherItens();
  void PreencherCancelamento();
  // The SAT block, key, barcodes and QR code of a document into the row of
  // its table.
  void PreencherRodape(TRelDataSet& Tabela, const std::string& ID, int nserieSAT, TDateTime DataHora,
                       double vCFe, const std::string& CNPJCPF, const std::string& assinaturaQRCODE,
                       const std::string& Consumidor);
  void AjustarFontes();
  // The item's printed text for the memo's width.
  std::string TextoItem(const vuzCFe::TDetCollectionItem& Item, int LarguraLinha);
  std::string ConsumidorLateral(const std::string& CNPJCPF, const std::string& xNome) const;

  TVexoSATExtratoFortes& FComponente;
  TRelatorio FRelatorio;
  TRelDataSet FExtrato{"Extrato"};          // the sale's (or cancelled sale's) one row
  TRelDataSet FCancelamento{"Cancelamento"};  // the cancellation's one row
  TRelDataSet FItens{"Itens"};
  TRelDataSet FPagamentos{"Pagamentos"};
  TRelDataSet FObservacoes{"Observacoes"};
  bool FResumido = false;
  bool FMostraLogo = false;
};

class TVexoSATExtratoFortes : public TVexoSATExtratoReportClass {
public:
  explicit TVexoSATExtratoFortes(TVexoComponent* AOwner = nullptr);

  std::string ClassName() const override { return "TVexoSATExtratoFortes"; }

  void ImprimirExtrato(TCFe* ACFe = nullptr) override;
  void ImprimirExtratoResumido(TCFe* ACFe = nullptr) override;
  void ImprimirExtratoCancelamento(TCFe* ACFe = nullptr, TCFeCanc* ACFeCanc = nullptr) override;
  // The sale's receipt (full or summary) of the CF-e given (none: the SAT
  // component's) laid out and not printed, for copies made later; raises
  // ERelatorio when no page comes out.
  TRelDocumento DiagramarExtrato(bool Resumido, TCFe* ACFe = nullptr);
  // The name of the sale's receipt: its print job's and its file's.
  static std::string TituloExtrato(const TCFe& CFe);

protected:
  // Lays the receipt out and sends it where Filtro and MostraPreview say.
  void Imprimir();
};
