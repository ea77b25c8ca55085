/*
 * Sends documents' copies to a print queue and writes their PDF files in the background, so that
 * the screen does not wait. Both Agenda forms go through Poe, which queues in FFila and starts the
 * timer; Inicia lays the queue out on the calling thread and starts a thread that prints and
 * writes; Recolhe then takes the results and queues again those whose file failed. Copies get one
 * attempt, files are retried at an interval. A document with a Registro is also noted on disk
 * while something of it is left to do.
 */
#include "sale/PDFsDaVenda.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/ArquivoLog.h"
#include "devices/VexoDevice.h"
#include "sale/ImpressaoPendente.h"
#include "sale/PassosDaVenda.h"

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

// One "key=value" per line, the values written as they are, so none may hold a line break. A key
// added here needs its branch in LeDocumentoAImprimir, which passes over those it does not know.
std::string TextoDoDocumentoAImprimir(const TDocumentoAImprimir& d) {
  return "Venda=" + d.Venda + "\nTipo=" + d.Tipo + "\nArquivo=" + d.Arquivo + "\nNumero=" + d.Numero +
         "\nTroco=" + d.Troco.ToString() + "\nResumido=" + (d.Resumido ? "1" : "0") + "\nFila=" + d.Copias.Fila +
         "\nCopias=" + std::to_string(d.Copias.Quantas) + "\nTitulo=" + d.Copias.Titulo +
         "\nPDF=" + (d.PDF ? "1" : "0") + "\nEnviando=" + std::to_string(static_cast<long long>(d.Enviando)) + "\n";
}

TDocumentoAImprimir LeDocumentoAImprimir(const std::string& texto) {
  TDocumentoAImprimir d;
  size_t inicio = 0;
  while (inicio < texto.size()) {
    size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    const std::string linha = texto.substr(inicio, fim - inicio);
    inicio = fim + 1;
    // Split at the first '=', so a value may hold others: "Titulo=A=B" gives Titulo the text
    // "A=B". A key that is absent leaves its field at the default.
    const size_t igual = linha.find('=');
    if (igual == std::string::npos) continue;
    const std::string chave = linha.substr(0, igual), valor = linha.substr(igual + 1);
    if (chave == "Venda") d.Venda = valor;
    else if (chave == "Tipo") d.Tipo = valor;
    else if (chave == "Arquivo") d.Arquivo = valor;
    else if (chave == "Numero") d.Numero = valor;
    else if (chave == "Troco") Currency::TryFromString(valor, d.Troco);
    else if (chave == "Resumido") d.Resumido = valor == "1";
    else if (chave == "Fila") d.Copias.Fila = valor;
    else if (chave == "Copias") d.Copias.Quantas = std::atoi(valor.c_str());
    else if (chave == "Titulo") d.Copias.Titulo = valor;
    else if (chave == "PDF") d.PDF = valor == "1";
    else if (chave == "Enviando") d.Enviando = static_cast<time_t>(std::atoll(valor.c_str()));
  }
  return d;
}

TPDFsDaVenda::TPDFsDaVenda(std::function<void(const std::string& causa)> AvisaNaoImpresso)
    : FAvisaNaoImpresso(std::move(AvisaNaoImpresso)), FImpressora(std::make_unique<TVexoDevice>()) {
  // What a print queue takes of a receipt.
  FImpressora->SetFormatoDocumento("application/pdf");
  FTimer.setSingleShot(true);
  QObject::connect(&FTimer, &QTimer::timeout, [this] {
    // A firing while held does nothing; Libera starts the timer again for what waits.
    if (FRetido) return;
    AvisaNaoImpressas();
    Inicia();
  });
}

TPDFsDaVenda::~TPDFsDaVenda() {
  // Cleared before Grava, so that copies failing now are logged and call nobody. Grava also waits
  // for the writing thread, which uses this object.
  FAvisaNaoImpresso = nullptr;
  if (Grava()) return;
  for (const TPDF& pdf : FFila) RegistraNoLog("PDF " + pdf.Destino.Arquivo + " não gravado ao fechar a tela de venda");
}

void TPDFsDaVenda::Agenda(TRelDocumento Documento, TRelDestinoPDF Destino, TCopiasNaFila Copias,
                          std::optional<TDocumentoAImprimir> Registro) {
  TPDF pdf;
  pdf.Documento = std::move(Documento);
  pdf.Destino = std::move(Destino);
  pdf.Copias = std::move(Copias);
  pdf.Registro = std::move(Registro);
  Poe(std::move(pdf), nullptr);
}

void TPDFsDaVenda::Agenda(std::function<TRelDocumento()> Diagramar, TRelDestinoPDF Destino, TCopiasNaFila Copias,
                          std::optional<TDocumentoAImprimir> Registro, std::unique_ptr<TArquivoPendente> Pendente) {
  TPDF pdf;
  pdf.Diagramar = std::move(Diagramar);
  pdf.Destino = std::move(Destino);
  pdf.Copias = std::move(Copias);
  pdf.Registro = std::move(Registro);
  Poe(std::move(pdf), std::move(Pendente));
}

void TPDFsDaVenda::Poe(TPDF pdf, std::unique_ptr<TArquivoPendente> pendente) {
  if (pdf.Registro) {
    // Noted before it counts as printed: a note the disk does not take
    // leaves the copies to this run alone.
    try {
      // A note handed in stays this document's; otherwise a new one is made. Pendente is set only
      // here, under a Registro, which is why Anota can read Registro without checking it.
      pdf.Pendente = pendente ? std::move(pendente) : TArquivoPendente::Novo(".doc");
      Anota(pdf);
    } catch (const std::exception& e) {
      RegistraNoLog("Impressão de " + pdf.Copias.Titulo + " não anotada: " + e.what());
    }
  }
  FFila.push_back(std::move(pdf));
  if (!FRetido) FTimer.start(0);
}

void TPDFsDaVenda::Anota(TPDF& pdf) {
  if (!pdf.Pendente) return;
  TDocumentoAImprimir& r = *pdf.Registro;
  // The note follows what is left to do: after Recolhe zeroes Quantas, it asks for no more copies.
  r.Copias = pdf.Copias;
  r.PDF = !pdf.Destino.Arquivo.empty();
  pdf.Pendente->Regrava(TextoDoDocumentoAImprimir(r));
}

void TPDFsDaVenda::Esquece(TPDF& pdf) {
  if (!pdf.Pendente) return;
  try {
    pdf.Pendente->Apaga();
  } catch (const std::exception& e) {
    RegistraNoLog("Impressão de " + pdf.Copias.Titulo + ": " + e.what());
  }
  pdf.Pendente.reset();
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
  // Zero copies left means later passes neither send them nor look for a queue.
  pdf.Copias.Quantas = 0;
  RegistraNoLog("Cópias de " + pdf.Copias.Titulo + " não impressas na impressora " + pdf.Copias.Fila + ": " + causa);
  if (FAvisaNaoImpresso) FNaoImpressas.push_back(causa);
}

void TPDFsDaVenda::AvisaNaoImpressas() {
  // With the screen gone they were logged only.
  if (!FAvisaNaoImpresso) FNaoImpressas.clear();
  while (!FNaoImpressas.empty() && !FRetido) {
    const std::string causa = std::move(FNaoImpressas.front());
    // Taken out before the call, so that a call leading back here does not tell the same cause
    // twice. FRetido is read again at each turn, as it may change meanwhile.
    FNaoImpressas.pop_front();
    FAvisaNaoImpresso(causa);
  }
}

// Leaves in `pdfs` the documents ready to write and moves to `falharam` those whose layout failed
// but whose file is still wanted. One with nothing left, such as copies without a queue and no
// file, is forgotten.
void TPDFsDaVenda::Diagrama(std::deque<TPDF>& pdfs, std::deque<TPDF>& falharam) {
  std::deque<TPDF> prontos;
  for (TPDF& pdf : pdfs) {
    if (pdf.Copias.Quantas > 0 && pdf.Copias.Fila.empty()) {
      pdf.Copias.Fila = TRelDocumento::FilaDaPorta("");
      if (pdf.Copias.Fila.empty()) {
        NaoImpressas(pdf, "Nenhuma impressora padrão definida no sistema de impressão (CUPS)");
        if (pdf.Destino.Arquivo.empty()) {
          Esquece(pdf);
          continue;
        }
      }
    }
    // A document put back because its file could not be written is already laid out and skips
    // this.
    if (!pdf.Documento) try {
        pdf.Documento = pdf.Diagramar();
      } catch (const std::exception& e) {
        pdf.Erro = e.what();
        // Quantas is already 0 when no default queue was found above, so only one cause is
        // reported.
        if (pdf.Copias.Quantas > 0) NaoImpressas(pdf, pdf.Erro);
        if (!pdf.Destino.Arquivo.empty())
          Falhou(pdf, falharam);
        else
          Esquece(pdf);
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
    // The captured batch is not a local of the lambda, so it would be copied without the move, and
    // the notes' unique_ptr cannot be copied.
    return std::move(lote);
  });
}

// Runs on the writing thread, or on the caller's from Grava. It queues and warns nothing: failures
// stay in Erro (the file) and ErroCopias (the copies) for Recolhe.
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
  // The customer waits for the paper: the copies go first, noted as going
  // (a start after a stop asks the queue for those made since).
  if (pdf.Copias.Quantas > 0) {
    time_t desde = 0;
    if (pdf.Registro) {
      // Zero on a first sending, so the queue is not asked. A note read back with a time keeps
      // that first time, so that jobs received since then still count.
      desde = pdf.Registro->Enviando;
      if (desde == 0) pdf.Registro->Enviando = std::time(nullptr);
      try {
        Anota(pdf);
      } catch (const std::exception& e) {
        RegistraNoLog("Impressão de " + pdf.Copias.Titulo + " não anotada: " + e.what());
      }
    }
    pdf.ErroCopias = Imprime(bytes, pdf.Copias, desde);
  }
  if (arquivo) pdf.Erro = GravaArquivo(bytes, pdf.Destino);
}

std::string TPDFsDaVenda::Imprime(const std::string& bytes, const TCopiasNaFila& copias, time_t desde) {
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
    // Jobs are matched by title, the same one set above. With 3 copies wanted and 2 received since
    // `desde`, one more is sent; with 3 or more received, none.
    const int feitas = desde > 0 ? fila.TrabalhosRecebidos(copias.Titulo, desde) : 0;
    for (int i = feitas; i < copias.Quantas; ++i) fila.EnviaString(bytes);
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

void TPDFsDaVenda::AguardaGravacao() {
  if (!FEscrita.valid()) return;
  // The notice is posted just before the thread returns, so this may wait briefly for it. After
  // Grava has taken the batch, a late notice finds no valid future and stops above.
  std::deque<TPDF> escritos = FEscrita.get();
  FEscrevendo = 0;
  Recolhe(std::move(escritos));
}

void TPDFsDaVenda::Recolhe(std::deque<TPDF> escritos) {
  for (TPDF& pdf : escritos) {
    if (!pdf.ErroCopias.empty())
      NaoImpressas(pdf, pdf.ErroCopias);
    else if (pdf.Copias.Quantas > 0) {
      RegistraNoLog("Cópias de " + pdf.Copias.Titulo + " enviadas à impressora " + pdf.Copias.Fila);
      PassoDaImpressao(PASSO_COPIAS_IMPRESSAS);
    }
    pdf.Copias.Quantas = 0;
    // Copies that failed do not keep a document queued; only an unwritten file does.
    if (pdf.Destino.Arquivo.empty() || pdf.Erro.empty()) {
      if (!pdf.Destino.Arquivo.empty() && pdf.Falhas > 0) RegistraNoLog("PDF " + pdf.Destino.Arquivo + " gravado");
      Esquece(pdf);
      continue;
    }
    // Only its file is left.
    try {
      Anota(pdf);
    } catch (const std::exception& e) {
      RegistraNoLog("Impressão de " + pdf.Copias.Titulo + " não anotada: " + e.what());
    }
    Falhou(pdf, FFila);
  }
  AvisaNaoImpressas();
  // Receipts that came meanwhile go at once; those that failed, later.
  bool novos = false;
  // Falhou has counted at least one failure on those put back, so 0 marks a newcomer. One newcomer
  // brings the whole queue forward, failed ones included, since Inicia takes all of FFila.
  for (const TPDF& pdf : FFila) novos = novos || pdf.Falhas == 0;
  if (!FFila.empty()) FTimer.start(novos ? 0 : kIntervaloNovaTentativa);
}

// Does at once, on the caller's thread, what Inicia spreads over the timer and the writing thread,
// after waiting for a writing under way. Each document gets one attempt; false means some file is
// still unwritten, while failed copies alone still give true.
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
