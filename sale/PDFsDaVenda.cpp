#include "sale/PDFsDaVenda.h"

#include <filesystem>

#include "app/ArquivoLog.h"
#include "devices/VexoDevice.h"

namespace {

// Writes the file, its folder made first; the cause when it cannot be.
std::string GravaArquivo(const std::string& bytes, const TRelDestinoPDF& destino) {
  try {
    const std::filesystem::path pasta = std::filesystem::path(destino.Arquivo).parent_path();
    std::error_code erro;
    std::filesystem::create_directories(pasta, erro);
    if (erro) throw std::runtime_error("pasta " + pasta.string() + ": " + erro.message());
    WriteFileBytes(destino.Arquivo, bytes);
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

TPDFsDaVenda::TPDFsDaVenda(std::function<void(const std::string& causa)> AvisaNaoImpresso)
    : FAvisaNaoImpresso(std::move(AvisaNaoImpresso)), FImpressora(std::make_unique<TVexoDevice>()) {
  // What a print queue takes of a receipt.
  FImpressora->SetFormatoDocumento("application/pdf");
  FTimer.setSingleShot(true);
  QObject::connect(&FTimer, &QTimer::timeout, [this] {
    if (FRetido) return;
    AvisaNaoImpressas();
    Inicia();
  });
}

TPDFsDaVenda::~TPDFsDaVenda() {
  FAvisaNaoImpresso = nullptr;
  if (Grava()) return;
  for (const TPDF& pdf : FFila) RegistraNoLog("PDF " + pdf.Destino.Arquivo + " não gravado ao fechar a tela de venda");
}

void TPDFsDaVenda::Agenda(TRelDocumento Documento, TRelDestinoPDF Destino, TCopiasNaFila Copias) {
  TPDF pdf;
  pdf.Documento = std::move(Documento);
  pdf.Destino = std::move(Destino);
  pdf.Copias = std::move(Copias);
  FFila.push_back(std::move(pdf));
  if (!FRetido) FTimer.start(0);
}

void TPDFsDaVenda::Agenda(std::function<TRelDocumento()> Diagramar, TRelDestinoPDF Destino, TCopiasNaFila Copias) {
  TPDF pdf;
  pdf.Diagramar = std::move(Diagramar);
  pdf.Destino = std::move(Destino);
  pdf.Copias = std::move(Copias);
  FFila.push_back(std::move(pdf));
  if (!FRetido) FTimer.start(0);
}

void TPDFsDaVenda::Libera() {
  FRetido = false;
  if (!FFila.empty() || !FNaoImpressas.empty()) FTimer.start(0);
}

void TPDFsDaVenda::Falhou(TPDF& pdf, std::deque<TPDF>& falharam) {
  ++pdf.Falhas;
  RegistraNoLog("PDF " + pdf.Destino.Arquivo + " não gravado, nova tentativa em " +
                std::to_string(kIntervaloNovaTentativa / 1000) + " s: " + pdf.Erro);
  falharam.push_back(std::move(pdf));
}

void TPDFsDaVenda::NaoImpressas(TPDF& pdf, const std::string& causa) {
  pdf.Copias.Quantas = 0;
  RegistraNoLog("Cópias de " + pdf.Copias.Titulo + " não impressas na impressora " + pdf.Copias.Fila + ": " + causa);
  if (FAvisaNaoImpresso) FNaoImpressas.push_back(causa);
}

void TPDFsDaVenda::AvisaNaoImpressas() {
  // With the screen gone they were logged only.
  if (!FAvisaNaoImpresso) FNaoImpressas.clear();
  while (!FNaoImpressas.empty() && !FRetido) {
    const std::string causa = std::move(FNaoImpressas.front());
    FNaoImpressas.pop_front();
    FAvisaNaoImpresso(causa);
  }
}

void TPDFsDaVenda::Diagrama(std::deque<TPDF>& pdfs, std::deque<TPDF>& falharam) {
  std::deque<TPDF> prontos;
  for (TPDF& pdf : pdfs) {
    if (pdf.Copias.Quantas > 0 && pdf.Copias.Fila.empty()) {
      pdf.Copias.Fila = TRelDocumento::FilaDaPorta("");
      if (pdf.Copias.Fila.empty()) {
        NaoImpressas(pdf, "Nenhuma impressora padrão definida no sistema de impressão (CUPS)");
        if (pdf.Destino.Arquivo.empty()) continue;
      }
    }
    if (!pdf.Documento) try {
        pdf.Documento = pdf.Diagramar();
      } catch (const std::exception& e) {
        pdf.Erro = e.what();
        if (pdf.Copias.Quantas > 0) NaoImpressas(pdf, pdf.Erro);
        if (!pdf.Destino.Arquivo.empty()) Falhou(pdf, falharam);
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
  AvisaNaoImpressas();
  if (lote.empty()) return;
  FEscrevendo = lote.size();
  FEscrita = std::async(std::launch::async, [this, lote = std::move(lote)]() mutable {
    for (TPDF& pdf : lote) Escreve(pdf);
    // The outcome is taken on the screen's thread.
    QMetaObject::invokeMethod(&FTimer, [this] { AguardaGravacao(); }, Qt::QueuedConnection);
    return std::move(lote);
  });
}

void TPDFsDaVenda::Escreve(TPDF& pdf) {
  const bool arquivo = !pdf.Destino.Arquivo.empty();
  std::string bytes;
  try {
    bytes = pdf.Documento->PDF(arquivo ? pdf.Destino.Propriedades : TRelPropriedadesPDF{pdf.Copias.Titulo});
  } catch (const std::exception& e) {
    if (pdf.Copias.Quantas > 0) pdf.ErroCopias = e.what();
    if (arquivo) pdf.Erro = e.what();
    return;
  }
  // The customer waits for the paper: the copies go first.
  if (pdf.Copias.Quantas > 0) pdf.ErroCopias = Imprime(bytes, pdf.Copias);
  if (arquivo) pdf.Erro = GravaArquivo(bytes, pdf.Destino);
}

std::string TPDFsDaVenda::Imprime(const std::string& bytes, const TCopiasNaFila& copias) {
  try {
    TVexoDevice& fila = *FImpressora;
    const std::string porta = "RAW:" + copias.Fila;
    if (fila.Porta() != porta) {
      fila.Desativar();
      fila.SetPorta(porta);
    }
    fila.SetNomeDocumento(copias.Titulo);
    // The queue is looked up at the first copy; the device looks it up
    // again after a job CUPS did not take.
    fila.Ativar();
    for (int i = 0; i < copias.Quantas; ++i) fila.EnviaString(bytes);
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

void TPDFsDaVenda::AguardaGravacao() {
  if (!FEscrita.valid()) return;
  std::deque<TPDF> escritos = FEscrita.get();
  FEscrevendo = 0;
  Recolhe(std::move(escritos));
}

void TPDFsDaVenda::Recolhe(std::deque<TPDF> escritos) {
  for (TPDF& pdf : escritos) {
    if (!pdf.ErroCopias.empty())
      NaoImpressas(pdf, pdf.ErroCopias);
    else if (pdf.Copias.Quantas > 0)
      RegistraNoLog("Cópias de " + pdf.Copias.Titulo + " enviadas à impressora " + pdf.Copias.Fila);
    pdf.Copias.Quantas = 0;
    if (pdf.Destino.Arquivo.empty()) continue;
    if (!pdf.Erro.empty())
      Falhou(pdf, FFila);
    else if (pdf.Falhas > 0)
      RegistraNoLog("PDF " + pdf.Destino.Arquivo + " gravado");
  }
  AvisaNaoImpressas();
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
  for (TPDF& pdf : lote) Escreve(pdf);
  Recolhe(std::move(lote));
  return FFila.empty();
}
