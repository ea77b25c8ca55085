// Object list, thread timer, information value, byte-string list, headers.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <memory>
#include <thread>

#include "fiscal/base/VexoBase.h"
#include "platform/Threads.h"

namespace {

// ------------------------------------------------------------ object list

struct TItem {
  // The counter is optional; without one the destruction goes unrecorded.
  TItem(int AChave, int* AContador = nullptr) : Chave(AChave), Contador(AContador) {}
  ~TItem() {
    if (Contador) ++*Contador;
  }
  int Chave;
  int* Contador;
};

// Equal keys give 0, so the three items with key 20 are interchangeable to Sort and FindObject.
int CompararChave(const TItem* A, const TItem* B) {
  return A->Chave < B->Chave ? -1 : (A->Chave > B->Chave ? 1 : 0);
}

class ObjectListTest : public ::testing::Test {
protected:
  // Keys 10, 20, 20, 20, 30 after sorting; the object of each is known.
  void SetUp() override {
    // Added out of order on purpose: a test that searches has to call Sort first.
    for (int chave : {30, 20, 10, 20, 20}) Lista.Add(new TItem(chave));
  }
  int Procurar(int chave, bool nearest = false) {
    // A temporary item carrying just the key is enough, because the comparer reads nothing else.
    TItem procurado(chave);
    return Lista.FindObject(&procurado, CompararChave, nearest);
  }
  TVexoObjectList<TItem> Lista;
};

// Add and Insert cancel the sorted state even where the new key fits the order: 40 goes after 30
// and 5 goes before 10, yet both searches raise until Sort runs again.
TEST_F(ObjectListTest, FindObjectOnAnUnsortedListRaises) {
  // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
  try {
    Procurar(10);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Lista de Objetos não foi ordenada por chamada ao método \"Sort\"");
  }
  Lista.Sort(CompararChave);
  EXPECT_NO_THROW(Procurar(10));
  Lista.Add(new TItem(40));
  EXPECT_THROW(Procurar(10), Exception);
  Lista.Sort(CompararChave);
  Lista.Insert(0, new TItem(5));
  EXPECT_THROW(Procurar(10), Exception);
}

TEST_F(ObjectListTest, DeletingKeepsTheListSorted) {
  Lista.Sort(CompararChave);
  Lista.Delete(0);
  // Removing key 10 moves 30 from index 4 to 3; no new Sort is needed, since a removal cannot
  // break the order.
  EXPECT_EQ(Procurar(30), 3);
}

// Key 20 fills indexes 1 to 3 and the answer is 1, the first of them. Without nearest a missing
// key gives -1; with it, the index where the key would keep the order: 25 gives 4, and 35 gives 5,
// one past the last item.
TEST_F(ObjectListTest, FindObjectGivesTheFirstEqualOrTheInsertionPoint) {
  Lista.Sort(CompararChave);
  struct Caso { int chave; bool nearest; int esperado; };
  for (const Caso& c : std::vector<Caso>{
           {10, false, 0}, {20, false, 1}, {30, false, 4},
           {15, false, -1}, {5, false, -1}, {35, false, -1},
           {5, true, 0}, {15, true, 1}, {25, true, 4}, {35, true, 5},
           {20, true, 1},
       }) {
    EXPECT_EQ(Procurar(c.chave, c.nearest), c.esperado) << c.chave << (c.nearest ? " nearest" : "");
  }
}

TEST_F(ObjectListTest, FindObjectOnAnEmptySortedList) {
  TVexoObjectList<TItem> vazia;
  // Sort is called although there is nothing to order, because a search requires a sorted list.
  vazia.Sort(CompararChave);
  TItem procurado(1);
  EXPECT_EQ(vazia.FindObject(&procurado, CompararChave), -1);
  EXPECT_EQ(vazia.FindObject(&procurado, CompararChave, true), 0);
}

// Any answer other than -1 and 1 counts as equal.
TEST_F(ObjectListTest, AComparerAnsweringTwoReportsAMatch) {
  Lista.Sort(CompararChave);
  auto respondeDois = [](const TItem* A, const TItem* B) {
    int c = CompararChave(A, B);
    return c == 1 ? 2 : c;
  };
  TItem procurado(30);
  // Key 30 is really at index 4. The comparer's 2 for the middle item, key 20 at index 2, is taken
  // as a match and ends the search there.
  EXPECT_EQ(Lista.FindObject(&procurado, respondeDois), 2);
}

TEST(VexoObjectList, AnOwningListFreesWhatItLoses) {
  int liberados = 0;
  {
    TVexoObjectList<TItem> lista(true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lista.Add(new TItem(i, &liberados)), i);
    // Replacing an item frees the old one, so the count is already 1 before anything is deleted.
    lista.SetItems(0, new TItem(9, &liberados));
    EXPECT_EQ(liberados, 1);
    lista.Delete(1);
    EXPECT_EQ(liberados, 2);
    // Extract hands ownership to the caller without freeing, so the count stays at 2 and the
    // unique_ptr must release the item.
    std::unique_ptr<TItem> extraido(lista.Extract(0));
    EXPECT_EQ(extraido->Chave, 9);
    EXPECT_EQ(liberados, 2);
    EXPECT_EQ(lista.Count(), 2);
  }
  EXPECT_EQ(liberados, 5);  // the two left freed with the list, the extracted one by its owner
}

TEST(VexoObjectList, ANonOwningListFreesNothing) {
  int liberados = 0;
  // These items live on the stack, so a list that freed them would corrupt memory. The count is
  // read before their own destructors raise it.
  TItem a(1, &liberados), b(2, &liberados);
  {
    TVexoObjectList<TItem> lista(false);
    lista.Add(&a);
    lista.Add(&b);
    lista.Delete(0);
    lista.Clear();
  }
  EXPECT_EQ(liberados, 0);
}

TEST(VexoObjectList, AnIndexOutsideTheListRaisesTheListError) {
  TVexoObjectList<TItem> lista;
  lista.Add(new TItem(1));
  EXPECT_EQ(lista.Items(0)->Chave, 1);
  EXPECT_THROW(lista.Items(1), EListError);
  EXPECT_THROW(lista.Items(-1), EListError);
  EXPECT_THROW(lista.Delete(1), EListError);
  // Index 3 lies beyond the end of a one-item list. Null is passed so that the refused call leaves
  // no object without an owner.
  EXPECT_THROW(lista.Insert(3, nullptr), EListError);
  EXPECT_EQ(lista.Count(), 1);
}

// ------------------------------------------------------------ thread timer

// Runs the work the timer hands to this (the user-interface) thread until
// `pronto` holds, or for at most `limiteMs`.
template <class Predicado>
void Processar(Predicado pronto, int limiteMs = 10000) {
  // Reaching the deadline ends the loop without a failure, so the caller has to check its
  // condition afterwards.
  uint64_t fim = GetTickCount64() + static_cast<uint64_t>(limiteMs);
  while (!pronto() && GetTickCount64() < fim) CheckSynchronize(10);
}

TEST(VexoThreadTimer, StartsDisabledWithAHundredMilliseconds) {
  TVexoThreadTimer timer;
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 100);
}

TEST(VexoThreadTimer, FiresOnTheUserInterfaceThreadWhileEnabled) {
  TVexoThreadTimer timer;
  std::atomic<int> disparos{0};
  bool naThreadPrincipal = true;
  TVexoThreadTimer* remetente = nullptr;
  std::thread::id principal = std::this_thread::get_id();
  timer.OnTimer = [&](TVexoThreadTimer* Sender) {
    // Accumulates over the calls: a single one on another thread leaves it false for good.
    naThreadPrincipal = naThreadPrincipal && std::this_thread::get_id() == principal;
    remetente = Sender;
    ++disparos;
  };
  timer.SetInterval(5);
  timer.SetEnabled(true);
  // The handler runs inside CheckSynchronize, so without this loop the count would not move.
  Processar([&] { return disparos >= 3; });
  EXPECT_GE(disparos, 3);
  EXPECT_TRUE(naThreadPrincipal);
  EXPECT_EQ(remetente, &timer);

  // Disabled: a call already handed over finds it disabled; none follows.
  timer.SetEnabled(false);
  // Takes whatever was already queued before the count is noted; the next 200 ms, forty intervals
  // of 5 ms, must then add nothing.
  CheckSynchronize(0);
  int depois = disparos;
  CheckSynchronize(200);
  EXPECT_EQ(disparos, depois);
}

TEST(VexoThreadTimer, AnIntervalOfZeroDisablesAndKeepsItDisabled) {
  TVexoThreadTimer timer;
  std::atomic<int> disparos{0};
  timer.OnTimer = [&](TVexoThreadTimer*) { ++disparos; };
  timer.SetInterval(5);
  timer.SetEnabled(true);
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Enabled());
  // Enabling is refused while the interval is 0, so a positive interval has to be set first, as
  // done further down.
  timer.SetEnabled(true);
  EXPECT_FALSE(timer.Enabled());
  CheckSynchronize(0);
  int depois = disparos;
  CheckSynchronize(200);
  EXPECT_EQ(disparos, depois);

  timer.SetInterval(5);
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Enabled());
  // The count is not reset after the first phase, so progress is measured against the noted value.
  Processar([&] { return disparos > depois; });
  EXPECT_GT(disparos, depois);
}

// Destroyed on the user-interface thread while its thread waits to hand a
// call over: the destructor neither hangs nor lets the handler run later.
TEST(VexoThreadTimer, DestructionEndsTheThreadAndNoCallFollows) {
  std::atomic<int> disparos{0};
  auto timer = std::make_unique<TVexoThreadTimer>();
  timer->OnTimer = [&](TVexoThreadTimer*) { ++disparos; };
  timer->SetInterval(1);
  timer->SetEnabled(true);
  Processar([&] { return disparos >= 1; });
  ASSERT_GE(disparos, 1);
  Sleep(50);  // not processing: the timer thread is now waiting for this thread
  // The timer thread is waiting for this very thread, so a destructor that merely joined it would
  // never return.
  timer.reset();
  int depois = disparos;
  // Gives any call left in the queue a chance to run; the handler must not be reached through it.
  CheckSynchronize(200);
  EXPECT_EQ(disparos, depois);
}

TEST(VexoThreadTimer, DestructionFromAnotherThreadWhileEnabled) {
  std::atomic<int> disparos{0};
  auto timer = std::make_unique<TVexoThreadTimer>();
  timer->OnTimer = [&](TVexoThreadTimer*) { ++disparos; };
  timer->SetInterval(1);
  timer->SetEnabled(true);
  std::atomic<bool> destruido{false};
  std::thread outra([&] {
    timer.reset();
    // Set after the destructor has returned, so the loop below ends only once the timer is really
    // gone.
    destruido = true;
  });
  // This thread must go on processing, since the timer thread may be waiting for it while the
  // other thread destroys the timer.
  Processar([&] { return destruido.load(); });
  outra.join();
  int depois = disparos;
  CheckSynchronize(200);
  EXPECT_EQ(disparos, depois);
}

TEST(VexoThreadTimer, AHandlerThatRaisesDoesNotEndTheTimer) {
  TVexoThreadTimer timer;
  std::atomic<int> disparos{0};
  timer.OnTimer = [&](TVexoThreadTimer*) {
    // The count rises before the throw, so only the first call raises. Reaching 3 shows that later
    // calls still come and that the exception did not escape through Processar.
    if (++disparos == 1) throw Exception("falha do tratador");
  };
  timer.SetInterval(1);
  timer.SetEnabled(true);
  Processar([&] { return disparos >= 3; });
  EXPECT_GE(disparos, 3);
}

// The application's dispatcher blocks the timer thread until the
// user-interface thread takes the call, as the Qt event loop does.
TEST(VexoThreadTimer, DestructionWhileADispatcherHoldsTheCallNeitherHangsNorCalls) {
  // The hand-over point between the timer thread and the test, with its fields used under the
  // lock. trabalho points at the dispatcher's argument and is valid only while the dispatcher is
  // blocked, that is until feito becomes true.
  struct TFila {
    std::mutex lock;
    std::condition_variable mudou;
    const std::function<void()>* trabalho = nullptr;
    bool feito = false;
  };
  // Shared, and captured by value in the dispatcher, so the queue lives as long as the dispatcher
  // does.
  auto fila = std::make_shared<TFila>();
  SetSynchronizeDispatcher([fila](const std::function<void()>& trabalho) {
    std::unique_lock<std::mutex> lock(fila->lock);
    fila->trabalho = &trabalho;
    fila->feito = false;
    fila->mudou.notify_all();
    // Waiting releases the lock, which lets tomarChamada take it, run the work and set feito.
    fila->mudou.wait(lock, [&] { return fila->feito; });
  });
  // Plays the user-interface thread: waits for a call, runs it while the dispatcher is blocked,
  // then lets the dispatcher go.
  auto tomarChamada = [&] {
    std::unique_lock<std::mutex> lock(fila->lock);
    // On a timeout the ASSERT leaves only this lambda, not the test.
    ASSERT_TRUE(fila->mudou.wait_for(lock, std::chrono::seconds(10), [&] { return fila->trabalho != nullptr; }));
    (*fila->trabalho)();
    // Cleared before the dispatcher is released, so that the next wait sees a new call and not
    // this one again.
    fila->trabalho = nullptr;
    fila->feito = true;
    fila->mudou.notify_all();
  };

  std::atomic<int> disparos{0};
  auto timer = std::make_unique<TVexoThreadTimer>();
  timer->OnTimer = [&](TVexoThreadTimer*) { ++disparos; };
  timer->SetInterval(1);
  timer->SetEnabled(true);
  tomarChamada();
  EXPECT_EQ(disparos, 1);
  {
    // The next call is being held when the timer goes.
    std::unique_lock<std::mutex> lock(fila->lock);
    // The enclosing block drops the lock afterwards; tomarChamada locks the same mutex, which
    // cannot be taken twice by one thread.
    ASSERT_TRUE(fila->mudou.wait_for(lock, std::chrono::seconds(10), [&] { return fila->trabalho != nullptr; }));
  }
  // Must return although the held call has not been answered yet.
  timer.reset();
  // The held call now runs with its timer gone, so it must end without reaching the handler and
  // the count stays at 1.
  tomarChamada();
  EXPECT_EQ(disparos, 1);
  // The dispatcher is global, so it is replaced by an empty one before other tests run.
  SetSynchronizeDispatcher({});
}

// ------------------------------------------------------------ information value

TEST(VexoInformacao, StartsAsAnEmptyTextWithTwoDecimalDigits) {
  TVexoInformacao info;
  EXPECT_EQ(info.Info, "");
  EXPECT_EQ(info.Nome, "");
  EXPECT_EQ(info.Tipo, tiString);
  EXPECT_EQ(info.FloatDecimalDigits(), 2);
  // The sign is dropped: -3 gives three decimals.
  info.SetFloatDecimalDigits(-3);
  EXPECT_EQ(info.FloatDecimalDigits(), 3);
}

// The value is rounded to its decimals and written without a separator, padded to three digits:
// 0.05 gives 005 and 7 without decimals gives 007. Zero gives an empty text. 1.005 gives 101
// although its double lies slightly below 1.005.
TEST(VexoInformacao, FloatIsWrittenWithImpliedDecimals) {
  // lido differs from valor where writing rounds: 0.125 is stored as 013 and read back as 0.13.
  struct Caso { double valor; int casas; std::string texto; double lido; };
  for (const Caso& c : std::vector<Caso>{
           {0, 2, "", 0},
           {1.5, 2, "150", 1.5},
           {0.05, 2, "005", 0.05},
           {123.45, 2, "12345", 123.45},
           {1.005, 2, "101", 1.01},
           {0.125, 2, "013", 0.13},
           {-1.5, 2, "-150", -1.5},
           {1.5, 3, "1500", 1.5},
           {7, 0, "007", 7},
       }) {
    TVexoInformacao info;
    info.SetFloatDecimalDigits(c.casas);
    info.SetAsFloat(c.valor);
    EXPECT_EQ(info.Info, c.texto) << c.valor;
    EXPECT_EQ(info.Tipo, tiFloat);
    EXPECT_DOUBLE_EQ(info.GetAsFloat(), c.lido) << c.valor;
  }
}

// Separators are dropped and the last two digits taken as decimals, so "1.234,56" becomes 123456
// and then 1234.56. Empty or non-numeric text gives 0.
TEST(VexoInformacao, FloatIsReadWithoutSeparators) {
  struct Caso { std::string texto; double esperado; };
  for (const Caso& c : std::vector<Caso>{
           {"12345", 123.45}, {" 150 ", 1.5}, {"1.234,56", 1234.56}, {"12,34", 12.34}, {"", 0}, {"abc", 0}}) {
    TVexoInformacao info;
    info.Info = c.texto;
    EXPECT_DOUBLE_EQ(info.GetAsFloat(), c.esperado) << c.texto;
  }
}

// Text that does not fit gives 0 rather than a cut value: 12345678901 exceeds 32 bits, so only the
// 64-bit reader returns it. Of these texts just "1" reads as true; neither "S" nor 12 does.
TEST(VexoInformacao, IntegersAndBooleans) {
  TVexoInformacao info;
  struct Caso { std::string texto; int inteiro; int64_t inteiro64; bool booleano; };
  for (const Caso& c : std::vector<Caso>{
           {" 12 ", 12, 12, false},
           {"1", 1, 1, true},
           {"S", 0, 0, false},
           {"0", 0, 0, false},
           {"", 0, 0, false},
           {"-7", -7, -7, false},
           {"12345678901", 0, 12345678901LL, false},
       }) {
    info.Info = c.texto;
    EXPECT_EQ(info.GetAsInteger(), c.inteiro) << c.texto;
    EXPECT_EQ(info.GetAsInt64(), c.inteiro64) << c.texto;
    EXPECT_EQ(info.GetAsBoolean(), c.booleano) << c.texto;
  }

  // Zero is written as an empty text, while false, further down, is written as "0".
  info.SetAsInteger(0);
  EXPECT_EQ(info.Info, "");
  EXPECT_EQ(info.Tipo, tiInteger);
  info.SetAsInteger(-42);
  EXPECT_EQ(info.Info, "-42");
  info.SetAsInt64(0);
  EXPECT_EQ(info.Info, "");
  EXPECT_EQ(info.Tipo, tiInt64);
  info.SetAsInt64(9876543210LL);
  EXPECT_EQ(info.Info, "9876543210");
  info.SetAsBoolean(false);
  EXPECT_EQ(info.Info, "0");
  EXPECT_EQ(info.Tipo, tiBoolean);
  info.SetAsBoolean(true);
  EXPECT_EQ(info.Info, "1");
  info.SetAsString("");
  EXPECT_EQ(info.Tipo, tiString);
}

TEST(VexoInformacao, BinaryIsKeptWithEscapes) {
  TVexoInformacao info;
  // The literal is split because "\x01A" would be read as the single byte 0x1A. The length is
  // given since the last byte is zero.
  std::string bytes("\x01" "A\xFF\x00", 4);
  info.SetAsBinary(bytes);
  EXPECT_EQ(info.Tipo, tiAnsiString);
  // The printable A stays as it is; each other byte becomes a backslash, an x and two upper-case
  // hex digits, so 4 bytes turn into 13 characters.
  EXPECT_EQ(info.Info, "\\x01A\\xFF\\x00");
  EXPECT_EQ(info.GetAsBinary(), bytes);
}

TEST(VexoInformacao, DatesAndTimesAreReadFromTheirDigits) {
  // A two-digit year belongs to the current century: with today in 2031, 2031 / 100 * 100 is 2000
  // and 22 means 2022.
  int seculo = YearOf(Date()) / 100 * 100;
  // The short timestamp form carries no year, so the reader supplies the current one.
  int ano = YearOf(Date());
  using TGetter = TDateTime (TVexoInformacao::*)() const;
  // Pointers to the getters let one table drive the four readers.
  const TGetter data = &TVexoInformacao::GetAsDate, hora = &TVexoInformacao::GetAsTime,
                timeStamp = &TVexoInformacao::GetAsTimeStamp, sql = &TVexoInformacao::GetAsTimeStampSQL;
  // An expected 0 marks a rejected text: day 32, hour 25, minute 60, month 13, or a digit count
  // the reader does not accept, such as the seven of "2305202".
  struct Caso { TGetter getter; std::string texto; TDateTime esperado; };
  for (const Caso& c : std::vector<Caso>{
           {data, "23052022", EncodeDate(2022, 5, 23)},
           {data, "230522", EncodeDate(seculo + 22, 5, 23)},
           {data, " 23/05/2022 ", EncodeDate(2022, 5, 23)},
           {data, "32012022", 0},
           {data, "2305202", 0},
           {data, "S", 0},
           {hora, "123456", EncodeTime(12, 34, 56, 0)},
           {hora, "1234", EncodeTime(12, 34, 0, 0)},
           {hora, "12:34:56", EncodeTime(12, 34, 56, 0)},
           {hora, "250000", 0},
           {hora, "126000", 0},
           {timeStamp, "2305123456", EncodeDateTime(ano, 5, 23, 12, 34, 56, 0)},
           {timeStamp, "2305", EncodeDate(ano, 5, 23)},
           {timeStamp, "3202", 0},
           {timeStamp, "", 0},
           {sql, "20220523123456", EncodeDateTime(2022, 5, 23, 12, 34, 56, 0)},
           {sql, "20220523", EncodeDate(2022, 5, 23)},
           {sql, "20221323", 0},
           {sql, "2022", 0},
       }) {
    TVexoInformacao info;
    info.Info = c.texto;
    // TDateTime is a floating-point count of days, so times are compared within a millisecond
    // instead of exactly.
    EXPECT_NEAR((info.*c.getter)(), c.esperado, OneMillisecond) << c.texto;
  }
}

TEST(VexoInformacao, DatesAndTimesAreWrittenAsDigits) {
  TDateTime momento = EncodeDateTime(2022, 5, 23, 8, 4, 9, 0);
  TVexoInformacao info;
  info.SetAsDate(momento);
  EXPECT_EQ(info.Info, "23052022");
  EXPECT_EQ(info.Tipo, tiDate);
  info.SetAsTime(momento);
  EXPECT_EQ(info.Info, "080409");
  EXPECT_EQ(info.Tipo, tiTime);
  info.SetAsTimeStamp(momento);
  // Day, month and time without the year: 23 05 08 04 09. The SQL form below starts with the full
  // year, so only that one keeps the whole moment.
  EXPECT_EQ(info.Info, "2305080409");
  EXPECT_EQ(info.Tipo, tiDateTime);
  info.SetAsTimeStampSQL(momento);
  EXPECT_EQ(info.Info, "20220523080409");
  EXPECT_EQ(info.Tipo, tiDateTime);
  // A zero date means no date and leaves the text empty.
  info.SetAsDate(0);
  EXPECT_EQ(info.Info, "");
  info.SetAsTimeStampSQL(0);
  EXPECT_EQ(info.Info, "");
}

// ------------------------------------------------------------ byte-string list and headers

TEST(VexoAnsiStringList, TextJoinsTheItemsWithoutSeparators) {
  TAnsiStringList lista;
  EXPECT_EQ(lista.Add("AB"), 0);
  EXPECT_EQ(lista.Add(std::string("\x00\x1B", 2)), 1);
  EXPECT_EQ(lista.Add("CD"), 2);
  EXPECT_EQ(lista.Count(), 3);
  // Split after \x1B, since C and D are hex digits and would be read as part of the escape.
  EXPECT_EQ(lista.Text(), std::string("AB\x00\x1B" "CD", 6));
  // The item is emptied, not removed, and adds nothing to the joined text.
  lista.SetItem(1, "");
  EXPECT_EQ(lista.Text(), "ABCD");
  lista.Clear();
  EXPECT_EQ(lista.Text(), "");
}

TEST(VexoHttpHeader, AddHeaderReplacesTheLineOfTheSameName) {
  THttpHeader cabecalho;
  EXPECT_EQ(cabecalho.AddHeader("Content-Type", "text/xml"), 0);
  EXPECT_EQ(cabecalho.AddHeader("SOAPAction", "\"urn:x\""), 1);
  // The returned index 0 shows that the first line was overwritten in place, so the count stays at
  // 2.
  EXPECT_EQ(cabecalho.AddHeader("Content-Type", "application/soap+xml; charset=utf-8"), 0);
  EXPECT_EQ(cabecalho.Count(), 2);
  EXPECT_EQ(cabecalho[0], "Content-Type: application/soap+xml; charset=utf-8");
  EXPECT_EQ(cabecalho.GetHeaderValue("Content-Type"), "application/soap+xml; charset=utf-8");
}

// The value is what follows the first colon, trimmed, so the later colons of the Location address
// are kept. A line without a colon is still found by its start but has an empty value.
TEST(VexoHttpHeader, LookupsMatchTheStartOfTheLineWithCase) {
  THttpHeader cabecalho;
  cabecalho.Add("Content-Length:   120  ");
  cabecalho.Add("Sem dois pontos");
  cabecalho.Add("Location: http://host:8080/a");
  struct Caso { std::string nome; int indice; std::string valor; };
  for (const Caso& c : std::vector<Caso>{
           {"Content-Length", 0, "120"},
           {"Content", 0, "120"},  // a prefix of the name matches too
           {"content-length", -1, ""},
           {"Sem", 1, ""},
           {"Location", 2, "http://host:8080/a"},
           {"Ausente", -1, ""},
       }) {
    EXPECT_EQ(cabecalho.GetHeaderIndex(c.nome), c.indice) << c.nome;
    EXPECT_EQ(cabecalho.GetHeaderValue(c.nome), c.valor) << c.nome;
  }
  EXPECT_EQ(cabecalho.GetHeaderValue(0), "120");
  // By index, a position outside the list gives an empty text instead of raising an error.
  EXPECT_EQ(cabecalho.GetHeaderValue(3), "");
  EXPECT_EQ(cabecalho.GetHeaderValue(-1), "");
}

TEST(VexoComponent, KeepsItsOwner) {
  TVexoComponent dono;
  TVexoComponent componente(&dono);
  EXPECT_EQ(componente.Owner(), &dono);
  // A component created without an owner reports null.
  EXPECT_EQ(dono.Owner(), nullptr);
  EXPECT_EQ(componente.AboutVexo(), VexoAbout);
}

}  // namespace
