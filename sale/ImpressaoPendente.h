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
#include <string>
#include <vector>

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
