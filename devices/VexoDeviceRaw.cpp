/*
 * Prints through CUPS, sending each text as a job of its own. The port text is resolved to a queue
 * name when connecting, and that name is cached for later sends and job queries. A failed send or
 * query drops the cached name, so the next call looks the queue up again. Every lookup takes a
 * fresh list of queues from CUPS.
 */
#include "devices/VexoDeviceRaw.h"

#include <cups/cups.h>

void FilasDeImpressao(TStringList& AFilas, std::string& APadrao) {
  AFilas.Clear();
  APadrao.clear();
  cups_dest_t* destinos = nullptr;
  const int quantidade = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
  for (int i = 0; i < quantidade; ++i) {
    // CUPS lists saved option sets of a queue as extra entries with an instance name; skipping
    // them keeps each queue from appearing again.
    if (destinos[i].instance) continue;
    AFilas.Add(destinos[i].name);
    if (destinos[i].is_default) APadrao = destinos[i].name;
  }
  cupsFreeDests(quantidade, destinos);
}

namespace {

// The position among `filas` of the queue `nome` names ("*": the default
// one, else the first); -1 when none.
int IndiceDaFila(TStringList& filas, const std::string& padrao, const std::string& nome) {
  filas.CaseSensitive = true;
  // "*" gives -1 only on an empty list or when the default is not in it; with no default set, the
  // first queue is taken.
  if (nome == "*") return filas.Count() == 0 ? -1 : padrao.empty() ? 0 : filas.IndexOf(padrao);
  int indice = filas.IndexOf(nome);
  // A shared printer named \\server\share answers to its share name.
  for (int i = 0; indice < 0 && i < filas.Count(); ++i) {
    const std::string& fila = filas[i];
    // The search starts at 2 to pass the leading pair of backslashes: in "\\srv\HP" it finds the
    // one before "HP", which then matches "hp" in any case. An exact name found earlier wins.
    const size_t barra = fila.find('\\', 2);
    if (StartsStr("\\\\", fila) && barra != std::string::npos && SameText(fila.substr(barra + 1), nome)) indice = i;
  }
  return indice;
}

}  // namespace

// True only when the absence is certain. An empty list after a CUPS error gives false, except for
// "not found", which is itself an answer that there are no queues.
bool FilaInexistente(const std::string& AFila) {
  const std::string nome = UpperCase(AFila.substr(0, 4)) == "RAW:" ? AFila.substr(4) : AFila;
  TStringList filas;
  std::string padrao;
  FilasDeImpressao(filas, padrao);
  // No queue listed is also what a print system that did not answer gives.
  const ipp_status_t resposta = cupsLastError();
  if (filas.Count() == 0 && resposta != IPP_STATUS_OK && resposta != IPP_STATUS_ERROR_NOT_FOUND) return false;
  return IndiceDaFila(filas, padrao, nome) < 0;
}

void TVexoDeviceRaw::AcharPortasRAW(TStringList& AStringList) {
  TStringList filas;
  std::string padrao;
  FilasDeImpressao(filas, padrao);
  for (const std::string& fila : filas) AStringList.Add("RAW:" + fila);
}

int TVexoDeviceRaw::GetLabelPrinterIndex(const std::string& ANome) {
  TStringList filas;
  std::string padrao;
  FilasDeImpressao(filas, padrao);
  filas.CaseSensitive = true;
  return filas.IndexOf(ANome);
}

int TVexoDeviceRaw::GetPrinterIndex() {
  std::string nome;
  return LocalizarFila(nome);
}

// ANome is set only on success, because DoException does not return.
int TVexoDeviceRaw::LocalizarFila(std::string& ANome) {
  GravaLog("GetPrinterIndex");
  std::string nome = Porta();
  if (UpperCase(nome.substr(0, 4)) == "RAW:") nome = nome.substr(4);
  TStringList filas;
  std::string padrao;
  FilasDeImpressao(filas, padrao);
  if (nome == "*" && padrao.empty() && filas.Count() == 0)
    DoException(EVexoException("Erro Nenhuma impressora Padrão foi detectada"));
  const int indice = IndiceDaFila(filas, padrao, nome);
  if (indice < 0) DoException(EVexoException(Format("Impressora não encontrada [%s]", nome)));
  GravaLog("  " + IntToStr(indice));
  ANome = filas[indice];
  return indice;
}

// The cached name counts only for the port it was found for. It is cleared before the lookup, so a
// failed one leaves it empty and the next call tries again.
const std::string& TVexoDeviceRaw::Fila() {
  if (FFila.empty() || FPortaDaFila != Porta()) {
    FFila.clear();
    LocalizarFila(FFila);
    FPortaDaFila = Porta();
  }
  return FFila;
}

void TVexoDeviceRaw::Conectar(const std::string& APorta, int ATimeOutMilissegundos) {
  TVexoDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  Fila();
}

void TVexoDeviceRaw::EnviaString(const AnsiString& AString) {
  GravaLog("  TVexoDeviceRaw.EnviaStringWindows");
  // A copy, not a reference: FFila is cleared on failure while the messages below still need the
  // name.
  const std::string fila = Fila();
  const std::string documento = GetNomeDocumento();
  const std::string& formato = Owner().FormatoDocumento();
  const int trabalho = cupsCreateJob(CUPS_HTTP_DEFAULT, fila.c_str(), documento.c_str(), 0, nullptr);
  // Judged right after cupsCreateJob, before another CUPS call can replace the last error.
  const bool recusada = trabalho <= 0 && cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
  bool enviado = false;
  if (trabalho > 0) {
    // The final 1 marks this as the job's last document, so CUPS expects no more after it.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, fila.c_str(), trabalho, documento.c_str(),
                          formato.empty() ? CUPS_FORMAT_RAW : formato.c_str(), 1) == HTTP_STATUS_CONTINUE) {
      enviado = cupsWriteRequestData(CUPS_HTTP_DEFAULT, AString.data(), AString.size()) == HTTP_STATUS_CONTINUE;
      // The document is closed in every case: a job left open would hold the queue.
      enviado = cupsFinishDocument(CUPS_HTTP_DEFAULT, fila.c_str()) == IPP_STATUS_OK && enviado;
    } else {
      cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.c_str(), trabalho, 0);
    }
  }
  if (!enviado) {
    // The queue may be gone or renamed: the next send looks it up again.
    FFila.clear();
    const std::string causa = cupsLastErrorString();
    GravaLog("  " + fila + ": " + causa);
    // A job CUPS did not create: a queue there that takes no jobs now, or
    // a printer that could not be opened.
    if (recusada) DoException(EVexoException(Format("Impressora recusando trabalhos [%s]", fila)));
    if (trabalho <= 0) DoException(EVexoException(Format("Impressora não encontrada [%s]", fila)));
    DoException(EVexoException(Format("Erro ao imprimir em [%s]: %s", fila, causa)));
  }
}

// Asks for jobs of all users and in all states, finished ones included. With Desde 1000 and equal
// titles, a job completed at 990 is skipped, one printing at 1005 counts, one held at 1010 is
// cancelled and one aborted at 1012 is ignored: the result is 1.
int TVexoDeviceRaw::TrabalhosRecebidos(const std::string& Titulo, time_t Desde) {
  const std::string fila = Fila();
  cups_job_t* trabalhos = nullptr;
  const int quantos = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabalhos, fila.c_str(), 0, CUPS_WHICHJOBS_ALL);
  if (quantos < 0) {
    const std::string causa = cupsLastErrorString();
    FFila.clear();
    DoException(EVexoException(Format("Erro ao consultar a fila [%s]: %s", fila, causa)));
  }
  int recebidos = 0;
  for (int i = 0; i < quantos; ++i) {
    const cups_job_t& t = trabalhos[i];
    if (!t.title || Titulo != t.title || t.creation_time < Desde) continue;
    if (t.state == IPP_JSTATE_HELD)
      cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.c_str(), t.id, 0);
    else if (t.state != IPP_JSTATE_CANCELED && t.state != IPP_JSTATE_ABORTED)
      ++recebidos;
  }
  cupsFreeJobs(quantos, trabalhos);
  GravaLog("  " + IntToStr(recebidos));
  return recebidos;
}
