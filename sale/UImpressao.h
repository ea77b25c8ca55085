// TImpressao: the line printer of the non-fiscal receipt. Each line is
// plain text between the printer's font bytes, sent to the port the till's
// settings name: a file path (the file grows line by line; "FILE:" before
// it is taken off), a device ("/dev/usb/lp0", "/dev/ttyUSB0"; "LPT1" is
// /dev/lp0 and "COM1" /dev/ttyS0), or a CUPS raw queue by its name or as
// "RAW:queue". There is no status read-back.
//
// Only a device is paced (its buffer is small): a file or a queue has no
// printer's buffer behind it. A queue gets one job per printout: the lines
// wait until the printout ends (Conclui) or until no line has come for a
// moment, so that the customer still sees them come out during the sale and
// another till's jobs never fall between them.
#pragma once

#include <memory>
#include <string>

#include "platform/SysUtils.h"

class QTimer;
class TVexoDevice;

// A port that cannot be opened or written.
class EInOutError : public Exception {
  using Exception::Exception;
};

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

// The pause after every line written straight to a printer device, in
// milliseconds (its buffer is small).
inline int iPausaLinhaImpressao = 50;

class TImpressao {
public:
  TImpressao();
  ~TImpressao();

  // Opens the port; false on any error.
  bool AbreImpressao();
  void FechaImpressao();
  // One line; raises when the port cannot be opened or written, or when
  // what waits for a queue that failed still cannot be sent.
  bool Imprime(const std::string& sTexto, const TFonte& Fonte);
  // The end of a printout: on a queue, the lines not yet sent go as one
  // job; raises when the queue does not take them (they wait for the next
  // attempt). Nothing to do on a file or a device.
  void Conclui();
  // The same where nobody waits for the outcome: a failure is logged and
  // the lines wait for the next attempt.
  void EnviaPendentes();
  // The pause after each line on this port: iPausaLinhaImpressao for a
  // device, none for a file or a queue.
  int PausaPorLinha() const;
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

  // How long a queue's lines wait for the next one before they are sent
  // (ms).
  static constexpr int kOcioFila = 300;

private:
  void Escreve(const AnsiString& bytes);

  std::string FPorta = "LPT1";
  bool FImpressaoAberta = false;
  bool FConcomitante = false;
  int FLinhasFinal = 0;
  std::unique_ptr<TVexoDevice> FFila;  // a CUPS raw queue
  AnsiString FPendente;                // its lines not yet sent
  bool FEnvioFalhou = false;           // the last job was not taken
  std::unique_ptr<QTimer> FOcio;       // sends them when no line comes
  int FArquivo = -1;                   // a file or a device
};
