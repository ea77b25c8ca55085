/*
 * Drives receipt printers through their makers' libraries, loaded at run time. The base class
 * keeps the initialised and connected state, and each brand adds its library calls around the base
 * steps: Init loads the library and binds the functions, Open and Close manage the port, and
 * Shutdown closes and unloads. Reads and writes need a connected hook, and connecting needs an
 * initialised one. A registry lists the available brands; the printer component picks one from the
 * port name, creates its hook and routes the device's open, close, send and receive calls to it.
 */
#include "devices/VexoPosPrinterHook.h"

#include "fiscal/base/VexoUtil.h"

EVexoPosPrinterHook::EVexoPosPrinterHook(const std::string& Mensagem) : EVexoException(VexoStr(Mensagem)) {}

// ============================================================ base

void TVexoPosPrinterHook::CheckInitialized() const {
  if (!GetInitialized()) throw EVexoPosPrinterHook(Format("%s não foi inicializada", NomeClasse()));
}

void TVexoPosPrinterHook::CheckConnected() const {
  if (!GetConnected()) throw EVexoPosPrinterHook(Format("Não conectado a impressora %s", PrinterName));
}

void TVexoPosPrinterHook::UnLoadLibFunctions() {
  if (FInitialized) UnLoadLibrary(LibName);
}

// The flag is set only after the functions are loaded, so an exception from LoadLibFunctions
// leaves the hook uninitialised and Init can be called again.
void TVexoPosPrinterHook::Init() {
  if (GetInitialized()) return;
  LoadLibFunctions();
  FInitialized = true;
  FConnected = false;
  FPort.clear();
}

void TVexoPosPrinterHook::Shutdown() {
  if (!GetInitialized()) return;
  Close();
  // Must run while FInitialized is still true, because the base unloading does nothing once the
  // flag is cleared.
  UnLoadLibFunctions();
  FInitialized = false;
}

void TVexoPosPrinterHook::Open(const std::string& APort) {
  if (FConnected) return;
  // Only the first three characters are compared, in upper case: "dll:epson" and "usb" both become
  // "USB", while a port such as "/dev/lp0" is kept as given. An empty port also becomes "USB",
  // since an empty string is found at position 0.
  FPort = std::string("USB|DLL").find(UpperCase(APort.substr(0, 3))) != std::string::npos ? "USB" : APort;
  CheckInitialized();
  FConnected = true;
}

void TVexoPosPrinterHook::Close() {
  if (!FConnected) return;
  FPort.clear();
  FConnected = false;
}

void TVexoPosPrinterHook::FunctionDetectLib(const std::string& FuncName, void*& LibPointer) {
  if (!FunctionDetect(LibName, FuncName, LibPointer)) {
    // The caller's pointer is cleared before the exception, so it never keeps an address that was
    // not resolved.
    LibPointer = nullptr;
    throw EVexoPosPrinterHook(Format("Erro ao carregar a função: %s na Biblioteca: %s", FuncName, LibName));
  }
}

std::string CaminhoBibliotecaHook(const std::string& ANome) {
  return ANome.find('/') == std::string::npos ? ApplicationPath() + ANome : ANome;
}

// ============================================================ registry

namespace {

std::vector<TVexoPosPrinterHookClass>& Registro() {
  // Built on first use, so a registration made during static initialisation elsewhere already
  // finds the list with its two built-in kinds.
  static std::vector<TVexoPosPrinterHookClass> registro = {
      {"TElginUSBPrinter", &TElginUSBPrinter::Brand, &TElginUSBPrinter::CanInitilize,
       [] { return std::unique_ptr<TVexoPosPrinterHook>(new TElginUSBPrinter()); }},
      {"TEpsonUSBPrinter", &TEpsonUSBPrinter::Brand, &TEpsonUSBPrinter::CanInitilize,
       [] { return std::unique_ptr<TVexoPosPrinterHook>(new TEpsonUSBPrinter()); }},
  };
  return registro;
}

}  // namespace

const std::vector<TVexoPosPrinterHookClass>& HookClasses() { return Registro(); }

// Adding may reallocate the list, which invalidates references and iterators taken from
// HookClasses; do not register while walking it.
void RegisterHookClass(const TVexoPosPrinterHookClass& AClass) {
  for (const TVexoPosPrinterHookClass& c : Registro())
    if (c.Nome == AClass.Nome) return;
  Registro().push_back(AClass);
}

// ============================================================ Elgin

std::string TElginUSBPrinter::NomeBiblioteca = "libHprtPrinter.so";

TElginUSBPrinter::TElginUSBPrinter() {
  PrinterName = "ELGIN";
  // The path is fixed here, so a later change of NomeBiblioteca affects CanInitilize and new
  // objects but not this one.
  LibName = CaminhoBibliotecaHook(NomeBiblioteca);
}

// Shutdown is called here because the base destructor could no longer reach this class's
// overrides. Exceptions are swallowed, as one leaving a destructor would end the program.
TElginUSBPrinter::~TElginUSBPrinter() {
  try {
    Shutdown();
  } catch (...) {
  }
}

// Only tests that the file exists; a library that fails to load or lacks a function shows up
// later, in Init.
bool TElginUSBPrinter::CanInitilize() { return FileExists(CaminhoBibliotecaHook(NomeBiblioteca)); }

void TElginUSBPrinter::LoadLibFunctions() {
  if (GetInitialized()) return;
  BindFunction("PrtPrinterCreatorW", xPrtPrinterCreatorW);
  BindFunction("PrtPortOpenW", xPrtPortOpenW);
  BindFunction("PrtPortClose", xPrtPortClose);
  BindFunction("PrtDirectIO", xPrtDirectIO);
}

void TElginUSBPrinter::UnLoadLibFunctions() {
  UnLoadLibrary(LibName);
  // After unloading, the old addresses no longer point to valid code, so every bound pointer is
  // reset.
  xPrtPrinterCreatorW = nullptr;
  xPrtPortOpenW = nullptr;
  xPrtPortClose = nullptr;
  xPrtDirectIO = nullptr;
}

void TElginUSBPrinter::Init() {
  if (GetInitialized()) return;
  try {
    // The base step calls this class's LoadLibFunctions, which must bind the creator function
    // before the next line uses it.
    TVexoPosPrinterHook::Init();
    const int r = xPrtPrinterCreatorW(&FPrinter, L"i7");
    if (r != 0) {
      // GetInitialized tests this pointer, so it has to be null after a failure, whatever the
      // library stored in it.
      FPrinter = nullptr;
      throw EVexoPosPrinterHook(Format("Erro ao criar instância do Objeto da impressora ELGIN: %d", r));
    }
  } catch (...) {
    FInitialized = false;
    throw;
  }
}

void TElginUSBPrinter::Shutdown() {
  if (!GetInitialized()) return;
  Close();
  UnLoadLibFunctions();
  FInitialized = false;
  FPrinter = nullptr;
}

void TElginUSBPrinter::Open(const std::string& APort) {
  if (FConnected) return;
  try {
    // The base step marks the hook connected before the library has opened the port, so the
    // handler below must undo both the flag and the port name. The error text is formatted before
    // that, while FPort still holds the name.
    TVexoPosPrinterHook::Open(APort);
    // Widens character by character, which suits plain ASCII names such as "USB".
    const std::wstring porta(FPort.begin(), FPort.end());
    if (xPrtPortOpenW(FPrinter, porta.c_str()) != 0)
      throw EVexoException(Format("Erro ao Abrir porta %s da impressora %s", FPort, PrinterName));
  } catch (...) {
    FConnected = false;
    FPort.clear();
    throw;
  }
}

// The library closes first; if it reports an error, the hook stays connected and keeps its port
// name.
void TElginUSBPrinter::Close() {
  if (!FConnected) return;
  if (xPrtPortClose(FPrinter) != 0)
    throw EVexoException(Format("Erro ao Fechar a porta %s da impressora %s", FPort, PrinterName));
  TVexoPosPrinterHook::Close();
}

void TElginUSBPrinter::WriteData(const AnsiString& AData) {
  CheckConnected();
  unsigned lidos = 0;
  // The null buffer of size zero makes this exchange write only; ReadData does the reverse,
  // passing nothing to write.
  xPrtDirectIO(FPrinter, reinterpret_cast<const unsigned char*>(AData.data()), static_cast<unsigned>(AData.size()),
               nullptr, 0, &lidos);
}

AnsiString TElginUSBPrinter::ReadData(int NumBytes, int ATimeOut) {
  CheckConnected();
  unsigned char buffer[1024];
  unsigned lidos = 0;
  xPrtDirectIO(FPrinter, nullptr, 0, buffer, sizeof buffer, &lidos);
  // The reported count is capped at the buffer size, so a larger figure cannot cause a read beyond
  // the 1024 bytes.
  return AnsiString(reinterpret_cast<const char*>(buffer), std::min<unsigned>(lidos, sizeof buffer));
}

// ============================================================ Epson

std::string TEpsonUSBPrinter::NomeBiblioteca = "libInterfaceEpsonNF.so";

TEpsonUSBPrinter::TEpsonUSBPrinter() {
  PrinterName = "EPSON";
  LibName = CaminhoBibliotecaHook(NomeBiblioteca);
}

// The inherited Shutdown still reaches this class's Close and UnLoadLibFunctions, because the
// object is an Epson hook until this body ends.
TEpsonUSBPrinter::~TEpsonUSBPrinter() {
  try {
    Shutdown();
  } catch (...) {
  }
}

bool TEpsonUSBPrinter::CanInitilize() { return FileExists(CaminhoBibliotecaHook(NomeBiblioteca)); }

void TEpsonUSBPrinter::LoadLibFunctions() {
  if (GetInitialized()) return;
  BindFunction("IniciaPorta", xIniciaPorta);
  BindFunction("FechaPorta", xFechaPorta);
  BindFunction("ComandoTX", xComandoTX);
  BindFunction("Le_Status", xLe_Status);
  BindFunction("Le_Status_Gaveta", xLe_Status_Gaveta);
  BindFunction("Le_Status_Slip", xLe_Status_Slip);
  BindFunction("LeModelo", xLeModelo);
  BindFunction("LeNumeroSerie", xLeNumeroSerie);
  BindFunction("LeMICR", xLeMICR);
}

void TEpsonUSBPrinter::UnLoadLibFunctions() {
  // The base version unloads only while FInitialized is set; the pointers are cleared either way.
  TVexoPosPrinterHook::UnLoadLibFunctions();
  xIniciaPorta = nullptr;
  xFechaPorta = nullptr;
  xComandoTX = nullptr;
  xLe_Status = nullptr;
  xLe_Status_Gaveta = nullptr;
  xLe_Status_Slip = nullptr;
  xLeModelo = nullptr;
  xLeNumeroSerie = nullptr;
  xLeMICR = nullptr;
}

void TEpsonUSBPrinter::Init() {
  if (GetInitialized()) return;
  TVexoPosPrinterHook::Init();
  // Queries left pending and the cached model belong to an earlier session and must not answer for
  // the new one.
  FStatusPendente = 0;
  FInfoPendente = ' ';
  FModelo.clear();
}

// Same rollback as the Elgin hook, but here success is 1, not 0.
void TEpsonUSBPrinter::Open(const std::string& APort) {
  if (FConnected) return;
  try {
    TVexoPosPrinterHook::Open(APort);
    if (xIniciaPorta(FPort.c_str()) != 1)
      throw EVexoException(Format("Erro ao Abrir porta %s da impressora %s", FPort, PrinterName));
  } catch (...) {
    FConnected = false;
    FPort.clear();
    throw;
  }
}

void TEpsonUSBPrinter::Close() {
  if (!FConnected) return;
  if (xFechaPorta() != 1) throw EVexoException(Format("Erro ao Fechar a porta %s da impressora %s", FPort, PrinterName));
  TVexoPosPrinterHook::Close();
}

// Query commands are not sent to the library. They are recognised by their first two bytes and
// remembered, and the next ReadData builds the answer from the library's own calls. Anything else
// is sent as it is. For example, 10 04 02 in hex stores 2 as the pending status and sends nothing.
void TEpsonUSBPrinter::WriteData(const AnsiString& AData) {
  CheckConnected();
  // A query cut off after two bytes takes the default: zero leaves no status pending, and a blank
  // leads to an empty answer.
  const auto terceiro = [&AData](char Padrao) { return AData.size() > 2 ? AData[2] : Padrao; };
  if (StartsStr("\x10\x04", AData)) {
    FStatusPendente = static_cast<uint8_t>(terceiro('\0'));
  } else if (StartsStr("\x1D\x49", AData)) {
    FInfoPendente = terceiro(' ');
  } else if (StartsStr("\x1C\x62", AData)) {
    FInfoPendente = 'b';
  } else if (xComandoTX(AData.data(), static_cast<int>(AData.size())) != 1) {
    throw EVexoException(Format("Erro ao Enviar Dados para porta %s da impressora %s", FPort, PrinterName));
  }
}

// Asked once and then cached; a failed or blank answer leaves the cache empty, so the next call
// asks again.
std::string TEpsonUSBPrinter::Modelo() {
  if (FModelo.empty()) {
    char buffer[33];
    std::fill(buffer, buffer + 32, ' ');
    // The blanks and the final zero keep the buffer a terminated string even if the library fills
    // all 32 characters.
    buffer[32] = '\0';
    if (xLeModelo(buffer) == 1) FModelo = Trim(buffer);
  }
  return FModelo;
}

AnsiString TEpsonUSBPrinter::ReadData(int NumBytes, int ATimeOut) {
  CheckConnected();
  // A pending status is answered before pending information, and each is cleared when taken, so
  // one query yields one answer. The library's codes are turned into bits of a single byte: with
  // query 2, a status of 32 returns 0x20. A query number not handled below returns a zero byte.
  if (FStatusPendente != 0) {
    const int consulta = FStatusPendente;
    FStatusPendente = 0;
    int b = 0;
    if (consulta == 1) {
      if (xLe_Status_Gaveta() == 2) b |= 0x04;
    } else if (consulta == 2) {
      const int s = xLe_Status();
      if (s == 0) b |= 0x40;
      if (s == 9) b |= 0x04;
      if (s == 32) b |= 0x20;
    } else if (consulta == 4) {
      const int s = xLe_Status();
      if (s == 5) b |= 0x04;
      if (s == 32) b |= 0x40;
    } else if (consulta == 5) {
      // Starts as blanks, so if the call fills nothing the tests below give 0x06 | 0x20 | 0x40 =
      // 0x66.
      char slip[5] = "    ";
      xLe_Status_Slip(slip);
      b = 0x06;
      if (slip[0] == '1') b |= 0x08;
      if (slip[1] != '1') b |= 0x20;
      if (slip[2] != '1') b |= 0x40;
    }
    return AnsiString(1, static_cast<char>(b));
  }
  const char consulta = FInfoPendente;
  FInfoPendente = ' ';
  switch (consulta) {
    case '2': return AnsiString(1, Modelo().find("H6000") != std::string::npos ? '\x0A' : '\x02');
    case 'A': return "A";
    case 'B': return "_EPSON";
    case 'C': return Modelo();
    case 'D': {
      char buffer[33];
      std::fill(buffer, buffer + 32, ' ');
      buffer[32] = '\0';
      return xLeNumeroSerie(buffer) == 1 ? Trim(buffer) : std::string();
    }
    // Reached with nothing pending, and also for the 'b' query, which is swallowed by WriteData
    // and answered with an empty string.
    default: return {};
  }
}

// ============================================================ the component's choice

void TVexoPosPrinter::DetectarECriarHook() {
  if (FDevice->DeviceType() != dtHook) {
    LiberarHook();
    return;
  }
  const std::string porta = UpperCase(FDevice->Porta());
  const size_t doisPontos = porta.find(':');
  // The brand is what follows the colon: "DLL:ELGIN" gives "ELGIN". With plain "DLL" it stays
  // empty, and the loop takes the first registered kind whose library file exists.
  std::string marca = doisPontos == std::string::npos ? std::string() : Trim(porta.substr(doisPontos + 1));
  for (size_t i = 0; marca.empty() && i < HookClasses().size(); ++i)
    if (HookClasses()[i].CanInitilize()) marca = HookClasses()[i].Brand();
  if (marca.empty()) throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
  if (FHook) {
    const bool mesma = std::any_of(HookClasses().begin(), HookClasses().end(), [&](const TVexoPosPrinterHookClass& c) {
      return c.Brand() == marca && c.Nome == FHook->NomeClasse();
    });
    // A hook of the wanted kind is kept as it is, with its library loaded and its callbacks in
    // place.
    if (mesma) return;
    LiberarHook();
  }
  for (const TVexoPosPrinterHookClass& c : HookClasses())
    if (c.Brand() == marca) {
      FHook = c.Create();
      break;
    }
  if (!FHook) throw EPosPrinterException("Marca " + marca + ", não tem suporte em modo USB");
  SetModelo(static_cast<TVexoPosPrinterModelo>(FHook->PosPrinterModel));
  FHook->Init();
  FDevice->SetHookAtivar([this](const std::string& APorta, const std::string&) { FHook->Open(APorta); });
  FDevice->SetHookDesativar([this](const std::string&) { FHook->Close(); });
  FDevice->SetHookEnviaString([this](const AnsiString& Dados) { FHook->WriteData(Dados); });
  FDevice->SetHookLeString([this](int NumBytes, int TimeOut, AnsiString& Retorno) {
    Retorno = FHook ? FHook->ReadData(NumBytes, TimeOut) : AnsiString();
  });
}

void TVexoPosPrinter::LiberarHook() {
  // The callbacks use FHook, so they are removed before the hook is destroyed.
  FDevice->SetHookAtivar(nullptr);
  FDevice->SetHookDesativar(nullptr);
  FDevice->SetHookEnviaString(nullptr);
  FDevice->SetHookLeString(nullptr);
  FHook.reset();
}
