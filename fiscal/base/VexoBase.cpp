/*
 * Base pieces for the fiscal components: a timer whose thread hands its ticks to the
 * user-interface thread, a value kept as text with typed views, a byte-string list, an HTTP header
 * list and a log routine. The timer and its thread meet only in a shared state block guarded by a
 * mutex, which can outlive the timer. The typed setters write the text and a type tag, while the
 * getters parse the text alone, so a value can be read as another type than it was written.
 */
#include "fiscal/base/VexoBase.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "fiscal/base/VexoUtil.h"
#include "platform/Threads.h"

// ============================================================ thread timer

struct TVexoThreadTimer::TEstado {
  explicit TEstado(TVexoThreadTimer* ATimer) : Timer(ATimer) {}
  std::mutex Lock;
  std::condition_variable Evento;  // the wake-up event
  // Tested as the wait condition, so a signal sent just before the wait is not lost and a spurious
  // wake-up is ignored.
  bool Sinalizado = false;
  bool Terminado = false;
  bool Sincronizando = false;  // a call handed to the user-interface thread
  TVexoThreadTimer* Timer;     // nullptr once the timer is destroyed
  // Atomic because the getters and setters reach it without the lock.
  std::atomic<bool> Enabled{false};
  std::atomic<int> Interval{100};
};

TVexoThreadTimer::TVexoThreadTimer()
    : FEstado(std::make_shared<TEstado>(this)), FThread(Execute, FEstado) {}

// Once Terminado is set under the lock, the thread starts no new call. If none was pending, join
// returns soon; if one was, the detached thread finishes later on the shared state, where Disparar
// finds a null Timer.
TVexoThreadTimer::~TVexoThreadTimer() {
  bool sincronizando;
  {
    std::lock_guard<std::mutex> lock(FEstado->Lock);
    FEstado->Enabled = false;
    FEstado->Terminado = true;
    FEstado->Sinalizado = true;
    FEstado->Timer = nullptr;
    sincronizando = FEstado->Sincronizando;
  }
  FEstado->Evento.notify_all();
  // A thread waiting for this thread to take its call would wait forever.
  if (sincronizando && IsMainThread())
    FThread.detach();
  else
    FThread.join();
}

bool TVexoThreadTimer::Enabled() const {
  return FEstado->Enabled;
}

int TVexoThreadTimer::Interval() const {
  return FEstado->Interval;
}

void TVexoThreadTimer::SetEnabled(bool AValue) {
  if (AValue && FEstado->Interval <= 0) return;
  // Setting the same value again must not signal: the thread would take the wake-up as a reason to
  // fire early.
  if (FEstado->Enabled.exchange(AValue) == AValue) return;
  {
    std::lock_guard<std::mutex> lock(FEstado->Lock);
    FEstado->Sinalizado = true;
  }
  FEstado->Evento.notify_all();
}

// A positive value does not wake the thread, so a wait already running keeps its old length. Zero
// or less disables the timer, and a later positive interval does not enable it again.
void TVexoThreadTimer::SetInterval(int AValue) {
  FEstado->Interval = AValue;
  if (AValue <= 0) SetEnabled(false);
}

void TVexoThreadTimer::Execute(const std::shared_ptr<TEstado>& Estado) {
  TEstado& e = *Estado;
  std::unique_lock<std::mutex> lock(e.Lock);
  while (!e.Terminado) {
    // Cleared under the lock, after Terminado was tested, so the destructor's signal cannot be
    // wiped out unseen.
    e.Sinalizado = false;
    if (!e.Enabled) {
      e.Evento.wait(lock, [&] { return e.Sinalizado; });
      continue;
    }
    // A wake-up by the event while still enabled also fires.
    e.Evento.wait_for(lock, std::chrono::milliseconds(e.Interval.load()), [&] { return e.Sinalizado; });
    if (e.Terminado || !e.Enabled) continue;
    // Set before the lock is released, so that the destructor sees the pending call and does not
    // join.
    e.Sincronizando = true;
    // The lock must be free during the call: Disparar takes it, and so does a handler that calls
    // SetEnabled. The next wait starts only after the call returns, so the handler's time adds to
    // the period.
    lock.unlock();
    try {
      Synchronize([&e] { Disparar(e); });
    } catch (...) {
      // A failing handler ends neither the timer nor the program.
    }
    lock.lock();
    e.Sincronizando = false;
  }
}

void TVexoThreadTimer::Disparar(TEstado& Estado) {
  TVexoThreadTimer* timer;
  {
    std::lock_guard<std::mutex> lock(Estado.Lock);
    // Disabled or destroyed while this call waited its turn: nothing to do.
    timer = Estado.Enabled ? Estado.Timer : nullptr;
  }
  // Runs without the lock, so the handler may change or disable the timer.
  if (timer && timer->OnTimer) timer->OnTimer(timer);
}

// ============================================================ information value

namespace {

// The number in `tamanho` digits from the 0-based `inicio` (fewer when the
// text ends first); 0 when none is left.
int Campo(const std::string& digitos, size_t inicio, size_t tamanho) {
  if (inicio >= digitos.size()) return 0;
  return StrToIntDef(digitos.substr(inicio, tamanho), 0);
}

// An impossible date or time, such as 31 February, gives 0 instead of an exception.
TDateTime DataHoraOuZero(int ano, int mes, int dia, int hora, int minuto, int segundo) {
  TDateTime result = 0;
  return TryEncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0, result) ? result : 0;
}

int AnoAtual() {
  return YearOf(Date());
}

}  // namespace

void TVexoInformacao::SetFloatDecimalDigits(int AValue) {
  FFloatDecimalDigits = std::abs(AValue);
}

std::string TVexoInformacao::GetAsString() const {
  return Info;
}

AnsiString TVexoInformacao::GetAsBinary() const {
  return StringToBinaryString(Info);
}

// Compares without trimming: only the exact text "1" is true.
bool TVexoInformacao::GetAsBoolean() const {
  return Info == "1";
}

int TVexoInformacao::GetAsInteger() const {
  return StrToIntDef(Trim(Info), 0);
}

int64_t TVexoInformacao::GetAsInt64() const {
  return StrToInt64Def(Trim(Info), 0);
}

// Separators are dropped and the last FFloatDecimalDigits digits become the decimals. With two
// digits "1.234,56" gives 1234.56, but "12.5" gives 1.25, so the text must carry exactly that many
// decimals.
double TVexoInformacao::GetAsFloat() const {
  std::string numero = Trim(Info);
  std::erase_if(numero, [](char c) { return c == ',' || c == '.'; });
  return static_cast<double>(StrToInt64Def(numero, 0)) / std::pow(10.0, FFloatDecimalDigits);
}

TDateTime TVexoInformacao::GetAsDate() const {
  std::string digitos = OnlyNumber(Trim(Info));
  // The century comes from the current year: in a year 20xx, "251224" becomes "25122024".
  if (digitos.size() == 6) digitos.insert(4, IntToStr(AnoAtual()).substr(0, 2));  // DDMMYY
  if (digitos.size() != 8) return 0;
  return DataHoraOuZero(Campo(digitos, 4, 4), Campo(digitos, 2, 2), Campo(digitos, 0, 2), 0, 0, 0);
}

// Missing digits count as zero, so "1405" is 14:05:00 and an empty text is 0.
TDateTime TVexoInformacao::GetAsTime() const {
  std::string digitos = OnlyNumber(Trim(Info));
  TDateTime result = 0;
  return TryEncodeTime(Campo(digitos, 0, 2), Campo(digitos, 2, 2), Campo(digitos, 4, 2), 0, result) ? result : 0;
}

// Reads day, month, hour, minute and second, the layout SetAsTimeStamp writes; the text has no
// year, so the current one is used.
TDateTime TVexoInformacao::GetAsTimeStamp() const {
  std::string digitos = OnlyNumber(Trim(Info));
  return DataHoraOuZero(AnoAtual(), Campo(digitos, 2, 2), Campo(digitos, 0, 2), Campo(digitos, 4, 2),
                        Campo(digitos, 6, 2), Campo(digitos, 8, 2));
}

TDateTime TVexoInformacao::GetAsTimeStampSQL() const { return StoD(OnlyNumber(Trim(Info))); }

void TVexoInformacao::SetAsString(const std::string& AValue) {
  Info = AValue;
  Tipo = tiString;
}

void TVexoInformacao::SetAsBinary(std::string_view AValue) {
  Info = BinaryStringToString(AValue);
  Tipo = tiAnsiString;
}

void TVexoInformacao::SetAsBoolean(bool AValue) {
  Info = AValue ? "1" : "0";
  Tipo = tiBoolean;
}

// Zero is stored as an empty text, which the getter reads back as 0; zero and unset therefore look
// the same.
void TVexoInformacao::SetAsInteger(int AValue) {
  Info = AValue == 0 ? "" : IntToStr(AValue);
  Tipo = tiInteger;
}

void TVexoInformacao::SetAsInt64(int64_t AValue) {
  Info = AValue == 0 ? "" : IntToStr(AValue);
  Tipo = tiInt64;
}

// Stores the scaled value without a separator, so GetAsFloat needs the same number of decimal
// digits to read it back.
void TVexoInformacao::SetAsFloat(double AValue) {
  Tipo = tiFloat;
  if (AValue == 0) {
    Info = "";
    return;
  }
  // Representation noise below the ninth decimal goes first, so that 1.005
  // with two digits is 101 and not 100.
  long double escalado = SimpleRoundToEX(SimpleRoundToEX(AValue * std::pow(10.0L, FFloatDecimalDigits), -9), 0);
  auto inteiro = static_cast<int64_t>(escalado);
  std::string digitos = IntToStr(std::llabs(inteiro));
  // At least three digits are kept: 0.05 with two decimals becomes "005". A nonzero value that
  // rounds to nothing becomes "000", not an empty text.
  if (digitos.size() < 3) digitos.insert(0, 3 - digitos.size(), '0');
  Info = inteiro < 0 ? "-" + digitos : digitos;
}

void TVexoInformacao::SetAsDate(TDateTime AValue) {
  Info = AValue == 0 ? "" : FormatDateTime("ddmmyyyy", AValue);
  Tipo = tiDate;
}

// Midnight is the value 0 and becomes an empty text, which GetAsTime reads back as 0.
void TVexoInformacao::SetAsTime(TDateTime AValue) {
  Info = AValue == 0 ? "" : FormatDateTime("hhnnss", AValue);
  Tipo = tiTime;
}

void TVexoInformacao::SetAsTimeStamp(TDateTime AValue) {
  Info = AValue == 0 ? "" : FormatDateTime("ddmmhhnnss", AValue);
  Tipo = tiDateTime;
}

void TVexoInformacao::SetAsTimeStampSQL(TDateTime AValue) {
  Info = AValue == 0 ? "" : FormatDateTime("yyyymmddhhnnss", AValue);
  Tipo = tiDateTime;
}

// ============================================================ byte-string list

AnsiString TAnsiStringList::Text() const {
  AnsiString result;
  // Items are joined with no separator or line break, so the bytes stay exactly as added.
  for (const AnsiString& item : FList) result += item;
  return result;
}

// ============================================================ HTTP header list

int THttpHeader::GetHeaderIndex(std::string_view AHeader) const {
  // Matches by prefix and the first hit wins, so a shortened name may find another header:
  // "Content" also matches "Content-Type: ...".
  for (int i = 0; i < Count(); ++i)
    if (StartsStr(AHeader, Strings(i))) return i;
  return -1;
}

std::string THttpHeader::GetHeaderValue(std::string_view AHeader) const {
  return GetHeaderValue(GetHeaderIndex(AHeader));
}

std::string THttpHeader::GetHeaderValue(int AIndex) const {
  // Accepts the -1 of a failed search, so the overload by name needs no test of its own.
  if (AIndex < 0 || AIndex >= Count()) return "";
  const std::string& linha = Strings(AIndex);
  // Splits at the first colon only: "Host: server:8080" gives "server:8080".
  size_t doisPontos = linha.find(':');
  return doisPontos == std::string::npos ? "" : Trim(std::string_view(linha).substr(doisPontos + 1));
}

// Replaces the line found by GetHeaderIndex in place, keeping its position, and appends only when
// there is none.
int THttpHeader::AddHeader(std::string_view AHeader, std::string_view AValue) {
  std::string linha = std::string(AHeader) + ": " + std::string(AValue);
  int index = GetHeaderIndex(AHeader);
  if (index < 0) return Add(linha);
  SetStrings(index, linha);
  return index;
}

// ------------------------------------------------------------ component log
void GravarLogComponente(const TVexoGravarLog& OnGravarLog, const std::string& ArqLOG, const std::string& Linha) {
  // The callback sees the line first and can set tratado to keep it out of the file. Without a
  // callback or a file name the line is dropped.
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(Linha, tratado);
  if (tratado || ArqLOG.empty()) return;
  WriteLog(ArqLOG, FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Now()) + " - " + Linha);
}
