/*
 * Moves bytes through one owned, non-blocking descriptor within deadlines. The receive methods
 * clear the last error, then call Receber until FBuffer holds what they need; what is left over
 * stays in FBuffer for the next call. Sending loops over partial writes and polls when the
 * descriptor is full. Failures go through Falhar, which raises or only records according to
 * RaiseExcept, so its callers must also handle its return. TVexoDeviceCanal puts the device
 * interface on top and hands exceptions to DoException for logging.
 */
#include "devices/VexoCanal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

int RestanteAte(uint64_t Prazo) {
  const uint64_t agora = GetTickCount64();
  // The values are unsigned, so a past deadline must be caught before subtracting.
  return agora >= Prazo ? 0 : static_cast<int>(Prazo - agora);
}

TVexoCanal::~TVexoCanal() { CloseSocket(); }

void TVexoCanal::Assumir(int Fd, const std::string& Nome) {
  CloseSocket();
  // Poll can report data that read then does not find, and Purge reads until nothing is left; both
  // would hang on a blocking descriptor.
  fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK);
  FFd = Fd;
  FNome = Nome;
  FBuffer.clear();
  LimparErro();
}

void TVexoCanal::CloseSocket() {
  if (FFd >= 0) close(FFd);
  // The -1 keeps a second call, such as the destructor's, from closing a number that the system
  // may have given to another file.
  FFd = -1;
  FBuffer.clear();
}

void TVexoCanal::LimparErro() {
  FLastError = 0;
  FLastErrorDesc.clear();
}

void TVexoCanal::Falhar(int Codigo, const std::string& Mensagem) {
  // Stored before the throw, so LastError is right whichever way RaiseExcept is set.
  FLastError = Codigo;
  FLastErrorDesc = Mensagem;
  if (RaiseExcept) throw EVexoCanal(Mensagem, Codigo);
}

void TVexoCanal::FalharSistema(int Codigo, const std::string& Acao) {
  Falhar(Codigo, Acao + ": " + std::strerror(Codigo));
}

void TVexoCanal::VerificarAberto() {
  if (FFd < 0) Falhar(ErroCanalNaoAberto, Descricao() + ": não está aberta");
}

bool TVexoCanal::Receber(int Milissegundos) {
  if (FFd < 0) {
    VerificarAberto();
    return false;
  }
  // Fixed once, so interrupted polls and empty reads do not lengthen the wait.
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(Milissegundos, 0));
  for (;;) {
    pollfd p{FFd, POLLIN, 0};
    const int r = poll(&p, 1, RestanteAte(prazo));
    if (r < 0) {
      if (errno == EINTR) continue;
      FalharSistema(errno, Descricao() + ": erro aguardando dados");
      return false;
    }
    if (r == 0) return false;
    char bloco[4096];
    const ssize_t n = read(FFd, bloco, sizeof bloco);
    if (n > 0) {
      FBuffer.append(bloco, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // End of data, a hang-up or EIO: the peer closed or the device is gone.
    Falhar(ErroCanalFechado, Descricao() + ": comunicação interrompida");
    return false;
  }
}

AnsiString TVexoCanal::RecvBufferStr(int Quantidade, int TimeOut) {
  LimparErro();
  if (Quantidade <= 0) return {};
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(TimeOut, 0));
  while (FBuffer.size() < static_cast<size_t>(Quantidade)) {
    if (!Receber(RestanteAte(prazo))) {
      // Receber has already recorded a broken channel; a zero error here means that time ran out.
      // The bytes that did arrive stay in FBuffer: after 6 of 10, the next read begins with those
      // 6.
      if (FLastError == 0) Falhar(ErroCanalTimeOut, Descricao() + ": tempo esgotado aguardando dados");
      return {};
    }
  }
  AnsiString resultado = FBuffer.substr(0, static_cast<size_t>(Quantidade));
  FBuffer.erase(0, static_cast<size_t>(Quantidade));
  return resultado;
}

AnsiString TVexoCanal::RecvTerminated(int TimeOut, std::string_view Terminador) {
  LimparErro();
  if (Terminador.empty()) return RecvPacket(TimeOut);
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(TimeOut, 0));
  size_t pos;
  // Searching the whole buffer again finds a terminator split between two reads.
  while ((pos = FBuffer.find(Terminador)) == std::string::npos) {
    if (!Receber(RestanteAte(prazo))) {
      if (FLastError == 0) Falhar(ErroCanalTimeOut, Descricao() + ": tempo esgotado aguardando dados");
      return {};
    }
  }
  AnsiString resultado = FBuffer.substr(0, pos);
  FBuffer.erase(0, pos + Terminador.size());
  return resultado;
}

AnsiString TVexoCanal::RecvPacket(int TimeOut) {
  LimparErro();
  if (FBuffer.empty()) {
    if (!Receber(TimeOut)) {
      if (FLastError == 0) Falhar(ErroCanalTimeOut, Descricao() + ": tempo esgotado aguardando dados");
      return {};
    }
    // What else is already there belongs to the same packet.
    while (WaitingData() > static_cast<int>(FBuffer.size()) && Receber(0)) {
    }
  }
  AnsiString resultado;
  resultado.swap(FBuffer);
  return resultado;
}

uint8_t TVexoCanal::RecvByte(int TimeOut) {
  const AnsiString b = RecvBufferStr(1, TimeOut);
  // A received zero byte and a failure both give 0; LastError tells them apart when RaiseExcept is
  // off.
  return b.empty() ? 0 : static_cast<uint8_t>(b[0]);
}

int TVexoCanal::WaitingData() {
  int pendentes = 0;
  if (FFd >= 0 && ioctl(FFd, FIONREAD, &pendentes) < 0) pendentes = 0;
  return static_cast<int>(FBuffer.size()) + pendentes;
}

void TVexoCanal::Purge() {
  FBuffer.clear();
  if (FFd < 0) return;
  char bloco[4096];
  while (read(FFd, bloco, sizeof bloco) > 0) {
  }
}

int TVexoCanal::SendBuffer(std::string_view Dados) {
  LimparErro();
  if (FFd < 0) {
    VerificarAberto();
    return 0;
  }
  struct stat st {};
  const bool soquete = fstat(FFd, &st) == 0 && S_ISSOCK(st.st_mode);
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(DeadlockTimeout, 0));
  size_t enviados = 0;
  while (enviados < Dados.size()) {
    const char* p = Dados.data() + enviados;
    const size_t resto = Dados.size() - enviados;
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, but send works on sockets
    // only, so other descriptors use write.
    const ssize_t n = soquete ? send(FFd, p, resto, MSG_NOSIGNAL) : write(FFd, p, resto);
    if (n > 0) {
      enviados += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      FalharSistema(errno, Descricao() + ": erro enviando dados");
      break;
    }
    pollfd pf{FFd, POLLOUT, 0};
    const int espera = RestanteAte(prazo);
    // Running out of time is not an error here: the count so far is returned, and SendString makes
    // a time-out of a short one.
    if (espera == 0 || poll(&pf, 1, espera) == 0) break;
  }
  LimitarBanda(enviados);
  return static_cast<int>(enviados);
}

void TVexoCanal::SendString(std::string_view Dados) {
  const int enviados = SendBuffer(Dados);
  if (FLastError == 0 && enviados < static_cast<int>(Dados.size()))
    Falhar(ErroCanalTimeOut, Descricao() + ": tempo esgotado enviando dados");
}

void TVexoCanal::LimitarBanda(size_t Enviados) {
  // Sleeps after sending for as long as the bytes should take: 500 bytes at 1000 per second wait
  // 500 ms.
  if (MaxSendBandwidth > 0 && Enviados > 0)
    Sleep(static_cast<unsigned>(Enviados * 1000 / static_cast<size_t>(MaxSendBandwidth)));
}

// ============================================================ transports over a channel

void TVexoDeviceCanal::EnviaByte(uint8_t AByte) {
  try {
    FCanal.SendByte(AByte);
  } catch (...) {
    // DoException rethrows, so control does not go on past the catch.
    DoException(std::current_exception());
  }
}

AnsiString TVexoDeviceCanal::LeString(int ATimeOutMilissegundos, int NumBytes, const AnsiString& Terminador) {
  try {
    // A count takes precedence over a terminator.
    if (NumBytes > 0) return FCanal.RecvBufferStr(NumBytes, ATimeOutMilissegundos);
    if (!Terminador.empty()) return FCanal.RecvTerminated(ATimeOutMilissegundos, Terminador);
    return FCanal.RecvPacket(ATimeOutMilissegundos);
  } catch (...) {
    DoException(std::current_exception());
  }
}

uint8_t TVexoDeviceCanal::LeByte(int ATimeOutMilissegundos) {
  try {
    return FCanal.RecvByte(ATimeOutMilissegundos);
  } catch (...) {
    DoException(std::current_exception());
  }
}
