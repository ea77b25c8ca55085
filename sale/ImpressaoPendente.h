// What the till still owes a printer, kept as a file in "Impressao/" of the
// till folder from the moment a printout counts as printed (the raw
// receipt's lines, the copies of a sale's document) until the print queue
// has taken it, or a printer device has printed its last byte: a till
// stopped before that prints it at its next start. The document's printed
// stage is written once the spool is synced (SincronizaImpressaoPendente).
//
// The program that keeps a file holds it with a lock that ends with the
// program, from the moment the file has its name, so that another instance
// of the till, running on the same folder, never takes it; a program that
// starts takes over the files no running one holds (not one deleted or set
// aside by its holder meanwhile). A job whose answer was lost is asked of the queue by
// its title before it is sent again (TVexoDevice::TrabalhosRecebidos).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

// A file of the spool, its folder, or a printer's port that cannot be
// opened or written.
class EInOutError : public Exception {
  using Exception::Exception;
};

class TArquivoPendente {
public:
  // A new file of the spool, with a name no other file takes, ending in
  // `extensao` (".prn"); raises EInOutError when it cannot be made.
  static std::unique_ptr<TArquivoPendente> Novo(const std::string& extensao);
  // The files ending in `extensao` that no running program holds (left by
  // a till that stopped), taken over, oldest first.
  static std::vector<std::unique_ptr<TArquivoPendente>> Abandonados(const std::string& extensao);
  // Let go: the file stays for the next start.
  ~TArquivoPendente();
  TArquivoPendente(const TArquivoPendente&) = delete;
  TArquivoPendente& operator=(const TArquivoPendente&) = delete;

  const std::string& Caminho() const { return FCaminho; }
  // The file's name without its folder and extension, unique to it.
  std::string Nome() const;
  // Raise EInOutError with the cause when the disk does not take them.
  void Acrescenta(const std::string& bytes);
  void Regrava(const std::string& conteudo);
  // Its bytes from `tamanho` on dropped.
  void Corta(size_t tamanho);
  // Bytes written over the file's own at `posicao`, from any thread (what
  // another appends meanwhile is not touched).
  void Escreve(size_t posicao, const std::string& bytes);
  std::string Conteudo() const;
  // The same file under another extension (still held).
  void MudaExtensao(const std::string& extensao);
  // The queue took it: the file goes.
  void Apaga();
  // It cannot go where it was meant to: moved, whole and under its name,
  // to the folder of printouts set aside (PastaImpressoesSeparadas), which
  // no start sends again, for the shop to print or delete. Its new path;
  // raises EInOutError when it cannot be moved.
  std::string Separa();

private:
  TArquivoPendente(int fd, std::string caminho);
  friend void SincronizaImpressaoPendente();
  int FFd;
  std::string FCaminho;
  bool FSujo = false;  // written since its last sync (under the spool's lock)
};

// The spool's folder of this till ("Impressao/" in the till folder).
std::string PastaImpressaoPendente();
// The printouts set aside ("Impressao/Separadas/").
std::string PastaImpressoesSeparadas();

// Every file of the spool this program holds, and the folder, on disk as
// they stand (what was written since the last time only): before a step
// that counts a printout as printed is noted. Raises EInOutError when the
// disk does not take them.
void SincronizaImpressaoPendente();

// ---- A device's printout in the spool begins with its own line: the
// device, the port as the settings name it, the serial settings, the pause
// after a line, then fields of a fixed width, written over in place: how
// many of its bytes the printer has, its owner, and the last point it
// reached with its content's size there (a queue's has the destination and
// the port only; one an older till left ends with the bytes printed).

// The first line of a device's printout of `dono`, nothing printed yet;
// `campos`: where its fixed fields begin.
std::string CabecalhoDispositivo(const std::string& destino, const std::string& porta, const std::string& serial,
                                 int pausa, const std::string& dono, size_t& campos);
// A first line's fields.
std::vector<std::string> CamposDoCabecalho(const std::string& cabecalho);
// How much of the printout the printer has, noted in its first line.
void AnotaImpresso(TArquivoPendente& arquivo, size_t campos, size_t impresso);
// The last point the printout reached, with its content's size there.
void AnotaPonto(TArquivoPendente& arquivo, size_t campos, const std::string& ponto, size_t tamanho);

// A device's printout a stopped till left: its file, its first line's
// fields and where they are, its content, whether it had ended, and
// whether it was left because the printer did not take a line of it while
// the till ran on (an ended printout's file is then named ".falha"). What
// of it goes to the printer again is decided here, from what the printer
// had of it; the printer sends it.
struct TImpressaoDeixada {
  std::unique_ptr<TArquivoPendente> Arquivo;
  std::vector<std::string> Cabecalho;
  size_t Campos = 0;
  size_t Inicio = 0;
  std::string Conteudo;
  bool Concluida = false;
  bool Falhou = false;

  const std::string& Destino() const { return Cabecalho[0]; }
  const std::string& Porta() const { return Cabecalho[1]; }
  const std::string& Serial() const { return Cabecalho[2]; }
  const std::string& Pausa() const { return Cabecalho[3]; }
  bool TemPonto() const { return Cabecalho.size() >= 8; }
  size_t Impresso() const { return Campo(4); }
  std::string Dono() const;
  std::string Ponto() const;
  // It is the printout of `dono` (as its first line could keep the name).
  bool DoDono(const std::string& dono) const;

  // What goes to the printer again: its content from byte `De`, counted
  // as printed again whole (`Inteira`) when it goes from its first line.
  struct TReenvio {
    size_t De = 0;
    bool Inteira = false;
  };
  // An ended printout, or another owner's: nothing when the printer had
  // it all (its file deleted); what feeds the paper out when its text is
  // on the paper; else the whole of it. Logged.
  std::optional<TReenvio> Reimpressao();
  // The owner's printout, which goes on with its owner: cut back to its
  // last point, what was handed over after it being its owner's to hand
  // over again; then the paper's feed it lacked when its text up to there
  // is on the paper, else the whole of it again. Logged.
  TReenvio Continuacao();

private:
  size_t Campo(size_t i) const;
  // Why it goes again, as the log says it.
  std::string Causa() const;
  // Its content up to its last point, or whole without one.
  size_t AtePonto() const;
};

// The devices' printouts that a stopped till left (ended or not), taken
// over; a file that cannot be read is logged and left.
std::vector<TImpressaoDeixada> ImpressoesDeixadas();
