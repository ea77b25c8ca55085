/*
 * Writes print data to a text file or a printer device, opening the target for each block handed
 * to EnviarStringNormal and closing it afterwards, so no descriptor stays open between sends.
 * Connecting makes an empty send to prove that the target opens. With UsarThread a worker sends
 * the text in pieces through that same path while the caller watches its progress. Errors from
 * either route end in DoException on the calling thread.
 */
#include "devices/VexoDeviceLPT.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "devices/VexoCanal.h"
#include "platform/Threads.h"

// ============================================================ send thread

TVexoThreadEnviaLPT::TVexoThreadEnviaLPT(TVexoDeviceClass* AOwner, const AnsiString& AString)
    : FOwner(dynamic_cast<TVexoDeviceLPT*>(AOwner)), FString(AString) {
  if (!FOwner) throw EVexoException("Uso Inválido da TVexoThreadEnviaLPT");
  // Started in the constructor body, when all the fields Execute reads are already set.
  FThread = std::thread([this] { Execute(); });
}

TVexoThreadEnviaLPT::~TVexoThreadEnviaLPT() {
  FTerminar = true;
  if (FThread.joinable()) FThread.join();
}

// A 300-byte text goes as blocks of 256 and 44 bytes, and FBytesSent ends at 512: it marks
// progress and is not an exact count. An exception must not leave the thread function, which would
// end the program, so it is kept for the caller.
void TVexoThreadEnviaLPT::Execute() {
  try {
    for (size_t pos = 0; pos < FString.size() && !FTerminar; pos += 256) {
      FOwner->EnviarStringNormal(FString.substr(pos, 256));
      FBytesSent += 256;
    }
  } catch (...) {
    FErro = std::current_exception();
  }
  // Set last: once Terminado() is true, FErro is no longer written and the caller can read it.
  FTerminado = true;
}

// ============================================================ transport

TVexoDeviceLPT::~TVexoDeviceLPT() { FecharArquivo(); }

// "file:/tmp/a.txt" gives "/tmp/a.txt", as the prefix is matched in any case; "LPT1" becomes
// /dev/lp0 only when the device type is dtParallel.
std::string TVexoDeviceLPT::ObterNomeArquivo(const std::string& APorta) const {
  if (UpperCase(APorta.substr(0, 5)) == "FILE:") return APorta.substr(5);
  return Owner().DeviceType() == dtParallel ? DispositivoParalelo(APorta) : APorta;
}

void TVexoDeviceLPT::Conectar(const std::string& APorta, int ATimeOutMilissegundos) {
  TVexoDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  const std::string nome = ObterNomeArquivo(APorta);
  GravaLog("  NomeArq: " + nome);
  // Only a regular file is emptied: a device named as a file stays.
  if (Owner().DeviceType() == dtFile && FileExists(nome)) {
    GravaLog("  DeleteFile(" + nome + ")");
    DeleteFile(nome);
  }
  try {
    // Opens and closes the target with nothing to write, so a bad path or absent printer fails
    // here and not at the first print. A missing text file is created by this.
    EnviarStringNormal("");
  } catch (const EFOpenError&) {
    DoException(std::current_exception());
  } catch (const EVexoException&) {
    DoException(std::current_exception());
  } catch (const std::exception& e) {
    DoException(EVexoException(NomeClasseExcecao(e) + ": " + e.what()));
  }
}

void TVexoDeviceLPT::Desconectar(bool IgnorarErros) {
  TVexoDeviceClass::Desconectar(IgnorarErros);
  FecharArquivo();
}

void TVexoDeviceLPT::AbrirArquivo() {
  FecharArquivo();
  const std::string nome = ObterNomeArquivo(Porta());
  const bool arquivoTexto = Owner().DeviceType() == dtFile;
  struct stat st {};
  const bool existe = stat(nome.c_str(), &st) == 0;
  FDispositivo = existe && !S_ISREG(st.st_mode);
  int flags = O_CLOEXEC | (UsarStream ? O_RDWR : O_WRONLY);
  if (FDispositivo)
    flags |= O_NONBLOCK;  // a printer device, written as it is
  else if (arquivoTexto && existe)
    flags |= UsarStream ? 0 : O_APPEND;  // the text file grows
  else if (arquivoTexto || existe)
    flags |= O_CREAT | O_TRUNC;
  // Otherwise a parallel port whose device is missing: nothing is created.
  FArquivo = open(nome.c_str(), flags, 0644);
  if (FArquivo < 0) {
    // Kept at once, since building the message may change errno.
    const int erro = errno;
    const std::string mensagem = arquivoTexto
                                     ? "Não foi possível abrir o arquivo " + nome + ": " + std::strerror(erro)
                                     : Format("Porta %s não acessível", Porta());
    if (UsarStream) throw EFOpenError(mensagem);
    throw EVexoException(mensagem);
  }
  // Stream mode opens an existing text file without O_APPEND, so the position is moved to the end
  // to keep what earlier sends wrote.
  if (UsarStream) lseek(FArquivo, 0, SEEK_END);
}

// Returns only when the whole block is written, else raises. One deadline covers the block and
// partial writes do not extend it. The wait works because devices are opened with O_NONBLOCK: a
// full printer gives EAGAIN instead of blocking in write.
void TVexoDeviceLPT::EnviarDados(std::string_view ABloco) {
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(Owner().GetTimeOutMilissegundos(), 1));
  while (!ABloco.empty()) {
    const ssize_t n = write(FArquivo, ABloco.data(), ABloco.size());
    if (n > 0) {
      ABloco.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN)
      throw EVexoException("Erro gravando em " + Porta() + ": " + std::strerror(errno));
    // A printer that takes nothing (off line, out of paper) gets the device's time-out.
    pollfd p{FArquivo, POLLOUT, 0};
    if (poll(&p, 1, RestanteAte(prazo)) <= 0) throw EVexoException("Tempo esgotado gravando em " + Porta());
  }
}

void TVexoDeviceLPT::FecharArquivo() {
  if (FArquivo >= 0) close(FArquivo);
  FArquivo = -1;
}

void TVexoDeviceLPT::EnviarStringNormal(const AnsiString& AString) {
  AbrirArquivo();
  try {
    EnviarEmBlocos(AString, [this](std::string_view bloco) {
      EnviarDados(bloco);
      return static_cast<int>(bloco.size());
    });
  } catch (...) {
    FecharArquivo();
    throw;
  }
  FecharArquivo();
}

void TVexoDeviceLPT::EnviaString(const AnsiString& AString) {
  GravaLog(std::string("  TVexoDeviceLPT.EnviaString ") + (UsarThread ? " - UsarThread" : ""));
  try {
    if (UsarThread)
      EnviarStringThread(AString);
    else
      EnviarStringNormal(AString);
  } catch (...) {
    DoException(std::current_exception());
  }
}

// The deadline is renewed whenever a block is finished, so a long text may take longer than the
// time-out as long as it moves. Starting `ultimo` at -1 makes the first pass set the deadline. On
// leaving, by return or exception, the destructor of `envio` joins the worker, which still uses
// this object's file.
void TVexoDeviceLPT::EnviarStringThread(const AnsiString& AString) {
  TVexoThreadEnviaLPT envio(this, AString);
  int ultimo = -1;
  uint64_t prazo = 0;
  bool estourou = false;
  while (!envio.Terminado()) {
    if (envio.BytesSent() != ultimo) {
      ultimo = envio.BytesSent();
      prazo = GetTickCount64() + static_cast<uint64_t>(GetTimeOutMilissegundos());
    }
    if (Owner().ProcessMessages) CheckSynchronize();
    if (GetTickCount64() > prazo) {
      estourou = true;
      break;
    }
    Sleep(200);
  }
  envio.Terminate();
  if (estourou) throw EVexoException(Format("Erro gravando em: %s ", Porta()));
  if (envio.Erro()) std::rethrow_exception(envio.Erro());
}
