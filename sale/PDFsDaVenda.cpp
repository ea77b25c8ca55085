#include "sale/PDFsDaVenda.h"

#include <filesystem>

#include "app/ArquivoLog.h"

TPDFsDaVenda::TPDFsDaVenda() {
  FTimer.setSingleShot(true);
  QObject::connect(&FTimer, &QTimer::timeout, [this] {
    if (!FRetido) Grava();
  });
}

TPDFsDaVenda::~TPDFsDaVenda() {
  if (Grava()) return;
  for (const TPDF& pdf : FFila) RegistraNoLog("PDF " + pdf.Destino.Arquivo + " não gravado ao fechar a tela de venda");
}

void TPDFsDaVenda::Agenda(TRelDocumento Documento, TRelDestinoPDF Destino) {
  FFila.push_back({std::move(Documento), std::move(Destino)});
  if (!FRetido) FTimer.start(0);
}

void TPDFsDaVenda::Libera() {
  FRetido = false;
  if (!FFila.empty()) FTimer.start(0);
}

bool TPDFsDaVenda::Grava() {
  std::deque<TPDF> falharam;
  for (TPDF& pdf : FFila) {
    try {
      const std::filesystem::path pasta = std::filesystem::path(pdf.Destino.Arquivo).parent_path();
      std::error_code erro;
      std::filesystem::create_directories(pasta, erro);
      if (erro) throw std::runtime_error("pasta " + pasta.string() + ": " + erro.message());
      pdf.Documento.ExportarPDF(pdf.Destino.Arquivo, pdf.Destino.Propriedades);
      if (pdf.Falhas > 0) RegistraNoLog("PDF " + pdf.Destino.Arquivo + " gravado");
    } catch (const std::exception& e) {
      ++pdf.Falhas;
      RegistraNoLog("PDF " + pdf.Destino.Arquivo + " não gravado, nova tentativa em " +
               std::to_string(kIntervaloNovaTentativa / 1000) + " s: " + e.what());
      falharam.push_back(std::move(pdf));
    }
  }
  FFila = std::move(falharam);
  if (!FFila.empty()) FTimer.start(kIntervaloNovaTentativa);
  return FFila.empty();
}
