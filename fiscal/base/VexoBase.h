// VexoBase: the small base classes of the fiscal pack: component base, base
// exception, owning object list with binary search, thread timer,
// information value, byte-string list and HTTP header list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Classes.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"

// ------------------------------------------------------------ component base
enum TVexoAboutInfo { VexoAbout };

// Base of every pack component. The owner is the component (form, data
// module, component) it sits on; it does not free the component here: the
// owner holds it by value or unique_ptr.
class TVexoComponent {
public:
  explicit TVexoComponent(TVexoComponent* AOwner = nullptr) : FOwner(AOwner) {}
  virtual ~TVexoComponent() = default;
  TVexoComponent(const TVexoComponent&) = delete;
  TVexoComponent& operator=(const TVexoComponent&) = delete;

  TVexoComponent* Owner() const { return FOwner; }
  TVexoAboutInfo AboutVexo() const { return VexoAbout; }
  std::string Name;

private:
  TVexoComponent* FOwner;
};

// Base exception of the pack.
class EVexoException : public Exception {
public:
  using Exception::Exception;
};

// The log event of the pack: a handler that sets `Tratado` declares an error
// handled.
using TVexoGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
// A component's log line: first to its event; unless the handler took it,
// appended to ArqLOG (when named) after the time stamp "dd/mm/yy
// hh:nn:ss:zzz - ". Write errors are ignored.
void GravarLogComponente(const TVexoGravarLog& OnGravarLog, const std::string& ArqLOG, const std::string& Linha);

// ------------------------------------------------------------ object list
// Owning list of objects: `Add` takes ownership when the list owns its items.
// Items(i) outside 0..Count-1 raises EListError.
template <class T>
class TVexoObjectList {
public:
  explicit TVexoObjectList(bool FreeObjects = true) : FOwnsObjects(FreeObjects) {}
  virtual ~TVexoObjectList() { Clear(); }
  TVexoObjectList(const TVexoObjectList&) = delete;
  TVexoObjectList& operator=(const TVexoObjectList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  T* Items(int Index) const { CheckIndex(Index); return FItems[Index]; }
  T* operator[](int Index) const { return Items(Index); }
  // Puts another object at Index; an owning list frees the one it replaces.
  void SetItems(int Index, T* AObject) {
    CheckIndex(Index);
    if (FItems[Index] != AObject) {
      if (FOwnsObjects) delete FItems[Index];
      FItems[Index] = AObject;
    }
  }
  int Add(T* AObject) { FItems.push_back(AObject); FIsSorted = false; return Count() - 1; }
  void Insert(int Index, T* AObject) {
    if (Index < 0 || Index > Count()) RaiseIndexError(Index);
    FItems.insert(FItems.begin() + Index, AObject);
    FIsSorted = false;
  }
  void Delete(int Index) {
    T* item = Extract(Index);
    if (FOwnsObjects) delete item;
  }
  // Takes the object out without freeing it.
  T* Extract(int Index) {
    CheckIndex(Index);
    T* item = FItems[Index];
    FItems.erase(FItems.begin() + Index);
    return item;
  }
  int IndexOf(const T* AObject) const {
    auto it = std::find(FItems.begin(), FItems.end(), AObject);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
  }
  // The items leave the list before they are freed, so that a destructor
  // never sees a list holding freed objects.
  void Clear() {
    std::vector<T*> items;
    items.swap(FItems);
    if (FOwnsObjects)
      for (T* item : items) delete item;
  }
  bool OwnsObjects() const { return FOwnsObjects; }
  bool IsSorted() const { return FIsSorted; }

  // Compare answers -1, 0 or 1 for (A, B).
  using TCompare = std::function<int(const T* A, const T* B)>;
  void Sort(const TCompare& Compare) {
    std::stable_sort(FItems.begin(), FItems.end(), [&](const T* a, const T* b) { return Compare(a, b) < 0; });
    FIsSorted = true;
  }
  // Binary search of a sorted list: the index of the first object equal to
  // Item; -1 when none, or the insertion point when `Nearest`.
  int FindObject(const T* Item, const TCompare& AComparer, bool Nearest = false) const {
    if (!FIsSorted)
      throw Exception("Lista de Objetos não foi ordenada por chamada ao método \"Sort\"");
    int Low = 0, High = Count() - 1, Result = -1;
    while (Result < 0 && High >= Low) {
      int Mid = (Low + High) >> 1;
      int C = AComparer(Item, FItems[Mid]);
      if (C == -1)
        High = Mid - 1;
      else if (C == 1)
        Low = Mid + 1;
      else {
        Result = Mid;
        while (Result > Low && AComparer(Item, FItems[Result - 1]) == 0) --Result;
      }
    }
    if (Result < 0 && Nearest) Result = Low;
    return Result;
  }

  typename std::vector<T*>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return FItems.end(); }

private:
  void CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
  }
  [[noreturn]] static void RaiseIndexError(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  std::vector<T*> FItems;
  bool FOwnsObjects;
  bool FIsSorted = false;
};

// ------------------------------------------------------------ thread timer
// A timer that waits in its own thread and runs OnTimer on the user-interface
// thread (platform Synchronize), waiting for it to finish.
class TVexoThreadTimer {
public:
  TVexoThreadTimer();
  // Nothing runs OnTimer after it returns. The thread is joined, unless it is
  // waiting for this very (user-interface) thread to take its call: it is
  // then let go, and ends once that call is taken, without running OnTimer.
  ~TVexoThreadTimer();
  TVexoThreadTimer(const TVexoThreadTimer&) = delete;
  TVexoThreadTimer& operator=(const TVexoThreadTimer&) = delete;

  // Set before enabling; called on the user-interface thread only.
  std::function<void(TVexoThreadTimer* Sender)> OnTimer;
  bool Enabled() const;
  // A timer without a positive interval stays disabled: it would fire
  // without pause.
  void SetEnabled(bool AValue);
  int Interval() const;
  void SetInterval(int AValue);  // 0 (or less) also disables

private:
  // Shared with the thread, which may outlive the timer.
  struct TEstado;
  static void Execute(const std::shared_ptr<TEstado>& Estado);
  static void Disparar(TEstado& Estado);
  std::shared_ptr<TEstado> FEstado;
  std::thread FThread;
};

// ------------------------------------------------------------ information value
enum TVexoInformacaoTipo {
  tiString = 0, tiAnsiString, tiBoolean, tiInteger, tiInt64, tiFloat, tiDate, tiTime, tiDateTime
};

// A named value kept as text, with typed views in the fixed-width formats of
// the card-payment file protocols.
class TVexoInformacao {
public:
  std::string Nome;
  std::string Info;
  TVexoInformacaoTipo Tipo = tiString;

  int FloatDecimalDigits() const { return FFloatDecimalDigits; }
  void SetFloatDecimalDigits(int AValue);

  std::string GetAsString() const;
  AnsiString GetAsBinary() const;
  bool GetAsBoolean() const;
  int GetAsInteger() const;
  int64_t GetAsInt64() const;
  double GetAsFloat() const;
  TDateTime GetAsDate() const;
  TDateTime GetAsTime() const;
  TDateTime GetAsTimeStamp() const;
  TDateTime GetAsTimeStampSQL() const;

  void SetAsString(const std::string& AValue);
  void SetAsBinary(std::string_view AValue);
  void SetAsBoolean(bool AValue);
  void SetAsInteger(int AValue);
  void SetAsInt64(int64_t AValue);
  void SetAsFloat(double AValue);
  void SetAsDate(TDateTime AValue);
  void SetAsTime(TDateTime AValue);
  void SetAsTimeStamp(TDateTime AValue);
  void SetAsTimeStampSQL(TDateTime AValue);

private:
  int FFloatDecimalDigits = 2;
};

// ------------------------------------------------------------ byte-string list
class TAnsiStringList {
public:
  void Clear() { FList.clear(); }
  int Add(const AnsiString& AAnsiString) { FList.push_back(AAnsiString); return Count() - 1; }
  int Count() const { return static_cast<int>(FList.size()); }
  const AnsiString& Items(int Index) const { return FList.at(Index); }
  void SetItem(int Index, const AnsiString& AValue) { FList.at(Index) = AValue; }
  // All items concatenated, no separators.
  AnsiString Text() const;

private:
  std::vector<AnsiString> FList;
};

// ------------------------------------------------------------ HTTP header list
// One header a line: name, ": ", value. Lookups match the first line that
// starts with the name (case-sensitive prefix).
class THttpHeader : public TStringList {
public:
  int GetHeaderIndex(std::string_view AHeader) const;
  std::string GetHeaderValue(std::string_view AHeader) const;
  std::string GetHeaderValue(int AIndex) const;
  int AddHeader(std::string_view AHeader, std::string_view AValue);
};
