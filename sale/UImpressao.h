// TImpressao: the line printer of the non-fiscal receipt. Each line is
// plain text between the printer's font bytes, sent to the port the till's
// settings name: a file path (the file grows line by line; "FILE:" before
// it is taken off), a device ("/dev/usb/lp0", "/dev/ttyUSB0", any path of
// /dev/, a character device or a FIFO a spooler reads, links followed;
// "LPT1" is /dev/lp0 and "COM1" /dev/ttyS0), or a CUPS raw queue by its
// name or as "RAW:queue". There is no status read-back.
//
// A regular file is written at once. A device is written by the printer's
// own worker thread, in the order the lines were given, so that the screen
// goes on meanwhile: paced (its buffer is small), and a serial one (a
// terminal) set first as the till's settings say (SetSerial). Its printout
// (a receipt from its header to its end, a report) is kept in the till's
// print spool (ImpressaoPendente.h) from its first line until its last one
// has been written and the port has drained, the spool noting how much of
// it the printer has: drained onto the wire on a serial port; taken by the
// system (write returned) on a printer device or a FIFO, which cannot be
// asked more. One a stopped till left unprinted goes again, whole, at the
// next start, and the open sale's receipt goes on with the sale (Retoma). A queue gets one job per printout: its lines are
// kept in the spool as they come, and the printout goes as one job when it
// ends (Conclui), sent by the worker, so that another till's jobs never
// fall within it; one a stopped till left goes at the next start. A line or a job that fails there is
// told, in the words the line itself would have raised, to the screen that
// printed it (TTelaQueImprime), on the screen's thread, once for each
// printout: a job kept after its queue refused it goes again first with
// the next printout, and is not told again. Where the caller
// acts on the printer's answer, a cancellation takes a printer that prints
// at its word (Confere) and waits only for one whose last line or job
// failed; the end of a management report, whose answer its caller records,
// waits for it (Aguarda). A wait keeps the screen live and tells it that it
// waits.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/VexoDeviceSerial.h"
#include "platform/SysUtils.h"
#include "sale/ImpressaoPendente.h"

class QObject;

// Told by the printer's worker each time a printer took what it was given:
// a device one line (the spool noting it), a queue one job (before the spool
// lets go of it). Tests stop the program there.
inline std::function<void()> ObservadorImpressora;

enum TFonteItem { fNegrito, fItalico, t10cpi, t12cpi, t17cpi, tExp, Justif, Esquerda, Centraliza, Direita };

// A set of TFonteItem: one bit per element.
class TFonte {
public:
  TFonte() = default;
  TFonte(std::initializer_list<TFonteItem> itens) {
    for (TFonteItem i : itens) FBits |= 1u << i;
  }
  bool Tem(TFonteItem i) const { return (FBits & (1u << i)) != 0; }

private:
  unsigned FBits = 0;
};

inline const AnsiString cINegrito = "\x1B\x47";
inline const AnsiString cFNegrito = "\x1B\x48";
inline const AnsiString cIItalico = "\x1B\x34";
inline const AnsiString cFItalico = "\x1B\x35";
inline const AnsiString cIExpandido = "\x0E";
inline const AnsiString cFExpandido = "\x14";
inline const AnsiString c10cpi = "\x12";
inline const AnsiString c12cpi = "\x1B\x4D";
inline const AnsiString c17cpi = "\x0F";
inline const AnsiString cJustif = "\x1B\x61\x33";

// The screen that prints while it lives: a line it printed that fails once
// its routine has returned is told to it (Avisa, on the screen's thread,
// with the line's own error message), and so is a wait for the printer's
// answer that lasts more than a moment (Espera(true), then Espera(false)
// when it ends). The last one made is the one that prints; with none, a
// failure is only logged.
class TTelaQueImprime {
public:
  using TAviso = std::function<void(const std::string& mensagem)>;
  using TEspera = std::function<void(bool esperando)>;
  explicit TTelaQueImprime(TAviso avisa, TEspera espera = {});
  ~TTelaQueImprime();
  TTelaQueImprime(const TTelaQueImprime&) = delete;
  TTelaQueImprime& operator=(const TTelaQueImprime&) = delete;

  struct TDestino;

private:
  std::shared_ptr<TDestino> FDestino;
};

class TImpressao {
public:
  TImpressao();
  ~TImpressao();

  // Opens the port; false on any error. A device or a queue is opened by
  // the worker with its first line.
  bool AbreImpressao();
  void FechaImpressao();
  // One line; raises when a file cannot be opened or written (on a queue,
  // the spool's). On a device it is handed to the worker; on a queue it is
  // kept with its printout.
  bool Imprime(const std::string& sTexto, const TFonte& Fonte);
  // The end of a printout: on a queue, its lines go as one job; on a
  // device, the spool lets it go once the printer has it all. Nothing to do
  // on a file.
  void Conclui();
  // While held (a confirmation running) a queue gets no job, so that the
  // print system's work never falls within the cashier's wait: printouts
  // that end meanwhile go once released and the screen's thread is back in
  // its event loop. Aguarda and Esvazia still send what they wait for.
  void Retem();
  void Libera();
  // Waits until the printer has taken every line handed over so far (on a
  // queue, the job of every printout that ended), the screen's events
  // running meanwhile, the keys typed then held and the screen told after a
  // moment that it waits; raises EInOutError with the first of their
  // failures not yet told to a screen (it is not told then).
  void Aguarda();
  // Where the caller acts on the printer's answer and the screen that
  // printed is told of a failure (a cancellation): a printer that prints is
  // taken at its word, its lines coming out after what it still has, in
  // order; one whose last line or job failed is waited for (Aguarda). On a
  // queue an item's cancellation is a line of the receipt's printout, whose
  // job goes when it ends.
  void Confere();
  // What waits goes to the printer, and the printer is waited for; its
  // failures are told as any other. At the program's end. A printout not
  // ended stays in the spool.
  void Esvazia();
  // `comando` run after every line handed over so far has gone to its
  // printer (a printout held meanwhile, once it has gone), on the printer's
  // worker: raw bytes for a port (the drawer's pulse) that never fall
  // inside a line.
  void EmOrdem(std::function<void()> comando);
  // The printout that begins next (on a device) belongs to `dono` (a sale's
  // receipt): a start that finds it left while its owner is still open goes
  // on with it (Retoma). A printout of another owner still open is ended
  // first.
  void Identifica(const std::string& dono);
  // The device's printout being written is whole up to here, at a point the
  // caller names and is about to note elsewhere (a step of a receipt's
  // closing): noted in the printout and on disk first, so that a start
  // that finds it left goes on from the last point, and what was handed
  // over after it is handed over again by its owner. Raises EInOutError
  // when the disk does not take it; nothing without a device's printout.
  void Marca(const std::string& ponto);
  // What a start did with the printouts a stopped till left.
  struct TRetomada {
    // Printed again whole from their first line: those a till that stopped
    // had not printed whole, and those whose line the printer did not take
    // while the till ran on.
    int Reimpressas = 0, ReimpressasDaImpressora = 0;
    bool Continua = false;    // the owner's printout goes on with its next line
    std::string Ponto;        // the last point the owner's printout reached (Marca)
  };
  // The printouts a till that stopped left in the spool (ended or not), and
  // a device's that ended with a line the printer did not take, go to their
  // queue or device, each once: a job the queue already has is not sent
  // again.
  // One a device had printed whole is let go; one whose every line of text
  // it had, only the paper's feed missing, gets what was missing (logged,
  // no reprint); any other goes to it again, whole, from its first line.
  // The printout of `dono`, not ended (its owner goes on), is cut back to
  // its last point and stays the printout being written: printed again
  // whole up to there unless the printer had all its text up to there (it
  // then gets the feed it lacked, if any), so that the owner's next lines
  // make it whole once. At the sale screen's start, the
  // port set to the till's: a printout meant for another port, for a device
  // that is not there, or for a queue the print system does not have, is set
  // aside (TArquivoPendente::Separa) and told once, never sent again.
  TRetomada Retoma(const std::string& dono = "");
  // The pause after each line on this port, in milliseconds: the one set
  // for a device (its buffer is small; 50 unless set), none for a file or a
  // queue.
  int PausaPorLinha() const;
  void SetPausaPorLinha(int ms) { FPausa = ms; }
  std::string JustificaTexto(const std::string& texto, int qtde_caracteres, const TFonte& tipo,
                             const std::string& caracter);
  std::string tiraacento(const std::string& texto);
  // LinhasFinal + 1 form feeds.
  void Expulsa();

  const std::string& Porta() const { return FPorta; }
  void SetPorta(const std::string& AValue) { FPorta = AValue; }
  bool Concomitante() const { return FConcomitante; }
  void SetConcomitante(bool AValue) { FConcomitante = AValue; }
  int LinhasFinal() const { return FLinhasFinal; }
  void SetLinhasFinal(int AValue) { FLinhasFinal = AValue; }
  // A serial port's settings in the device component's parameter text
  // ("BAUD=19200 PARITY=E HANDSHAKE=RTS/CTS"; empty: 9600 baud, 8 bits, no
  // parity, one stop bit, no flow control); a value out of range raises.
  void SetSerial(const std::string& parametros);

  // How long a wait for the printer's answer goes before the screen is
  // told (ms): a printer that answers at once shows nothing.
  static constexpr int kAntesDoAviso = 250;

private:
  class TEnvio;
  struct TNoDispositivo;
  void Escreve(const AnsiString& bytes);
  // The device's printout being written, begun with its first line (of
  // `dono`'s).
  TNoDispositivo& NoDispositivo(const std::string& dono);
  // A device's printout a stopped till left, taken back as one of this
  // till's.
  static std::shared_ptr<TNoDispositivo> TomaDeixada(TImpressaoDeixada& deixada);
  // A device's printout's lines from byte `de` of its content, handed to
  // the worker as they were first written, then its end when `conclui`.
  void ReenviaLinhas(const std::shared_ptr<TNoDispositivo>& impressao, const TImpressaoDeixada& deixada, size_t de,
                     bool conclui);
  // The worker, started with the first line it gets.
  TEnvio& Envio();

  std::string FPorta = "LPT1";
  bool FImpressaoAberta = false;
  bool FConcomitante = false;
  int FLinhasFinal = 0;
  int FPausa = kPausaImpressoraPadrao;
  int FArquivo = -1;                // a file
  // A queue's printout being written: its spool file, until it ends.
  void EscreveNaFila(const AnsiString& bytes);
  std::string FDestino;             // a device's file or a queue ("RAW:")
  bool FDispositivo = false;        // FDestino is a device (paced)
  bool FRetida = false;
  std::string FSerialTexto;
  TParametrosSerial FSerial;
  std::shared_ptr<TArquivoPendente> FAberta;  // a queue's printout not ended
  std::shared_ptr<TNoDispositivo> FNoDispositivo;  // a device's printout not ended
  std::string FDono;                // the owner of the device's printout that begins next
  std::string FAbertaDestino, FAbertaPorta;
  std::unique_ptr<TEnvio> FEnvio;   // writes a device, sends a queue's jobs
};
