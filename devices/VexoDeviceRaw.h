// The spooler transport: jobs to a CUPS queue ("RAW:queue", a queue name,
// or "*" for the default queue), one job per send, of the printer's own
// bytes or of the owner's FormatoDocumento. The queue the port names is
// looked up once and kept (the print system is asked for its queues again
// only after a send that failed, or for another port); a job that CUPS did
// not take raises: "Impressora recusando trabalhos [queue]" when the queue
// takes no jobs now, "Impressora não encontrada [queue]" when CUPS did not
// create it otherwise (the queue gone), the cause in the device's log.
#pragma once

#include "devices/VexoDevice.h"

class TVexoDeviceRaw : public TVexoDeviceClass {
public:
  explicit TVexoDeviceRaw(TVexoComponent* AOwner) : TVexoDeviceClass(AOwner) {}

  void Conectar(const std::string& APorta, int ATimeOutMilissegundos) override;
  void EnviaString(const AnsiString& AString) override;

  // "RAW:" + the name of every queue.
  void AcharPortasRAW(TStringList& AStringList);
  // The position of a queue among the installed ones; -1 when absent.
  int GetLabelPrinterIndex(const std::string& ANome);
  // The position of the queue the port names (raises when none).
  int GetPrinterIndex();
  std::string GetNomeDocumento() { return Owner().NomeDocumento(); }
  // The jobs of the port's queue titled so, made at `Desde` or after, that
  // CUPS took whole (waiting, printing, printed or stopped); one held
  // without its end (its sender gone) is cancelled and not counted.
  int TrabalhosRecebidos(const std::string& Titulo, time_t Desde);

protected:
  std::string NomeClasse() const override { return "TVexoDeviceRaw"; }

private:
  // The position and the name of the queue the port names, from the print
  // system's list (raises when none).
  int LocalizarFila(std::string& ANome);
  // The queue of the port: the one kept, or looked up.
  const std::string& Fila();

  std::string FFila;          // the queue found
  std::string FPortaDaFila;   // the port text it was found for
};

// The queues of the print system, in its order, and the default one (empty
// when there is none).
void FilasDeImpressao(TStringList& AFilas, std::string& APadrao);
// True when the print system answered and has no queue of that name (a
// port "RAW:queue" or the queue's name); false when it has one, or did not
// answer.
bool FilaInexistente(const std::string& AFila);
