#include "sale/PDFsDaVenda.h"

#include <filesystem>

#include "app/ArquivoLog.h"

namespace {

// Writes the file, its folder made first; the cause when it cannot be.
std::string Escreve(const TRelDocumento& documento, const TRelDestinoPDF& destino) {
  try {
    const std::filesystem::path pasta = std::filesystem::path(destino.Arquivo).parent_path();
    std::error_code erro;
    std::filesystem::create_directories(pasta, erro);
    if (erro) throw std::runtime_error("pasta " + pasta.string() + ": " + erro.message());
    documento.ExportarPDF(destino.Arquivo, destino.Propriedades);
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

TPDFsDaVenda::TPDFsDaVenda() {
  FTimer.setSingleShot(true);
  QObject::connect(&FTimer, &QTimer::timeout, [this] {
    if (!FRetido) Inicia();
  });
}

TPDFsDaVenda::~TPDFsDaVenda() {
  if (Grava()) return;
  for (const TPDF& pdf : FFila) RegistraNoLog("PDF " + pdf.Destino.Arquivo + " não gravado ao fechar a tela de venda");
}

void TPDFsDaVenda::Agenda(TRelDocumento Documento, TRelDestinoPDF Destino) {
  TPDF pdf;
  pdf.Documento = std::move(Documento);
  pdf.Destino = std::move(Destino);
  FFila.push_back(std::move(pdf));
  if (!FRetido) FTimer.start(0);
}

void TPDFsDaVenda::Agenda(std::function<TRelDocumento()> Diagramar, TRelDestinoPDF Destino) {
  TPDF pdf;
  pdf.Diagramar = std::move(Diagramar);
  pdf.Destino = std::move(Destino);
  FFila.push_back(std::move(pdf));
  if (!FRetido) FTimer.start(0);
}

void TPDFsDaVenda::Libera() {
  FRetido = false;
  if (!FFila.empty()) FTimer.start(0);
}

void TPDFsDaVenda::Falhou(TPDF& pdf, std::deque<TPDF>& falharam) {
  ++pdf.Falhas;
  RegistraNoLog("PDF " + pdf.Destino.Arquivo + " não gravado, nova tentativa em " +
                std::to_string(kIntervaloNovaTentativa / 1000) + " s: " + pdf.Erro);
  falharam.push_back(std::move(pdf));
}

void TPDFsDaVenda::Diagrama(std::deque<TPDF>& pdfs, std::deque<TPDF>& falharam) {
  std::deque<TPDF> prontos;
  for (TPDF& pdf : pdfs) {
    if (!pdf.Documento) try {
        pdf.Documento = pdf.Diagramar();
      } catch (const std::exception& e) {
        pdf.Erro = e.what();
        Falhou(pdf, falharam);
        continue;
      }
    prontos.push_back(std::move(pdf));
  }
  pdfs = std::move(prontos);
}

void TPDFsDaVenda::Inicia() {
  // One writing at a time: its end starts the next.
  if (FEscrita.valid() || FFila.empty()) return;
  std::deque<TPDF> lote, falharam;
  lote.swap(FFila);
  Diagrama(lote, falharam);
  FFila = std::move(falharam);
  if (!FFila.empty()) FTimer.start(kIntervaloNovaTentativa);
  if (lote.empty()) return;
  FEscrevendo = lote.size();
  FEscrita = std::async(std::launch::async, [this, lote = std::move(lote)]() mutable {
    for (TPDF& pdf : lote) pdf.Erro = Escreve(*pdf.Documento, pdf.Destino);
    // The outcome is taken on the screen's thread.
    QMetaObject::invokeMethod(&FTimer, [this] { AguardaGravacao(); }, Qt::QueuedConnection);
    return std::move(lote);
  });
}

void TPDFsDaVenda::AguardaGravacao() {
  if (!FEscrita.valid()) return;
  std::deque<TPDF> escritos = FEscrita.get();
  FEscrevendo = 0;
  Recolhe(std::move(escritos));
}

void TPDFsDaVenda::Recolhe(std::deque<TPDF> escritos) {
  for (TPDF& pdf : escritos) {
    if (!pdf.Erro.empty())
      Falhou(pdf, FFila);
    else if (pdf.Falhas > 0)
      RegistraNoLog("PDF " + pdf.Destino.Arquivo + " gravado");
  }
  // Receipts that came meanwhile go at once; those that failed, later.
  bool novos = false;
  for (const TPDF& pdf : FFila) novos = novos || pdf.Falhas == 0;
  if (!FFila.empty()) FTimer.start(novos ? 0 : kIntervaloNovaTentativa);
}

bool TPDFsDaVenda::Grava() {
  AguardaGravacao();
  std::deque<TPDF> lote, falharam;
  lote.swap(FFila);
  Diagrama(lote, falharam);
  FFila = std::move(falharam);
  for (TPDF& pdf : lote) pdf.Erro = Escreve(*pdf.Documento, pdf.Destino);
  Recolhe(std::move(lote));
  return FFila.empty();
}
