// Receipt printers reached through their maker's library instead of a port
// (port "DLL", "DLL:ELGIN", "DLL:EPSON"). A hook opens, writes to, reads
// from and closes the printer through the library, which is loaded at run
// time: its file name comes from the till's settings (NomeBiblioteca),
// looked for in the program's folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/VexoPosPrinter.h"

class EVexoPosPrinterHook : public EVexoException {
public:
  explicit EVexoPosPrinterHook(const std::string& Mensagem);
};

class TVexoPosPrinterHook {
public:
  TVexoPosPrinterHook() = default;
  virtual ~TVexoPosPrinterHook() = default;
  TVexoPosPrinterHook(const TVexoPosPrinterHook&) = delete;
  TVexoPosPrinterHook& operator=(const TVexoPosPrinterHook&) = delete;

  virtual bool GetInitialized() const { return FInitialized; }
  virtual bool GetConnected() const { return FConnected; }
  void CheckInitialized() const;
  void CheckConnected() const;
  virtual void LoadLibFunctions() {}
  virtual void UnLoadLibFunctions();
  virtual void Init();
  virtual void Shutdown();
  virtual void Open(const std::string& APort);
  virtual void Close();
  virtual void WriteData(const AnsiString& AData) { CheckConnected(); }
  virtual AnsiString ReadData(int NumBytes, int ATimeOut) {
    CheckConnected();
    return {};
  }
  virtual std::string NomeClasse() const { return "TVexoPosPrinterHook"; }

  std::string PrinterName = "NONE";
  std::string LibName;
  int PosPrinterModel = ppEscPosEpson;
  const std::string& Port() const { return FPort; }

protected:
  // Binds a function of LibName; raises "Erro ao carregar a função: %s na Biblioteca: %s".
  void FunctionDetectLib(const std::string& FuncName, void*& LibPointer);
  template <class F>
  void BindFunction(const std::string& FuncName, F*& Ponteiro) {
    void* p = nullptr;
    FunctionDetectLib(FuncName, p);
    Ponteiro = reinterpret_cast<F*>(p);
  }
  bool FInitialized = false;
  bool FConnected = false;
  std::string FPort;
};

// The library's file: a name without "/" is looked for in the program's folder.
std::string CaminhoBibliotecaHook(const std::string& ANome);

// A kind of hook: its brand, whether its library is there, and a maker.
struct TVexoPosPrinterHookClass {
  std::string Nome;
  std::function<std::string()> Brand;
  std::function<bool()> CanInitilize;
  std::function<std::unique_ptr<TVexoPosPrinterHook>()> Create;
};
// The registered kinds, in registration order (Elgin, then Epson).
const std::vector<TVexoPosPrinterHookClass>& HookClasses();
// Adds a kind; one of the same name already there is kept.
void RegisterHookClass(const TVexoPosPrinterHookClass& AClass);

// Elgin printers through HprtPrinter.
class TElginUSBPrinter : public TVexoPosPrinterHook {
public:
  TElginUSBPrinter();
  ~TElginUSBPrinter() override;
  // The library's file name (settings); "libHprtPrinter.so" by default.
  static std::string NomeBiblioteca;
  static bool CanInitilize();
  static std::string Brand() { return "ELGIN"; }

  bool GetInitialized() const override { return FPrinter != nullptr; }
  void LoadLibFunctions() override;
  void UnLoadLibFunctions() override;
  void Init() override;
  void Shutdown() override;
  void Open(const std::string& APort) override;
  void Close() override;
  void WriteData(const AnsiString& AData) override;
  AnsiString ReadData(int NumBytes, int ATimeOut) override;
  std::string NomeClasse() const override { return "TElginUSBPrinter"; }

private:
  void* FPrinter = nullptr;
  int (*xPrtPrinterCreatorW)(void** Printer, const wchar_t* Modelo) = nullptr;
  int (*xPrtPortOpenW)(void* Printer, const wchar_t* Porta) = nullptr;
  int (*xPrtPortClose)(void* Printer) = nullptr;
  int (*xPrtDirectIO)(void* Printer, const unsigned char* Escrever, unsigned QtdEscrever, unsigned char* Ler,
                      unsigned TamanhoLer, unsigned* QtdLida) = nullptr;
};

// Epson printers through InterfaceEpsonNF; status and information queries
// are answered from the library's own calls.
class TEpsonUSBPrinter : public TVexoPosPrinterHook {
public:
  TEpsonUSBPrinter();
  ~TEpsonUSBPrinter() override;
  // The library's file name (settings); "libInterfaceEpsonNF.so" by default.
  static std::string NomeBiblioteca;
  static bool CanInitilize();
  static std::string Brand() { return "EPSON"; }

  void LoadLibFunctions() override;
  void UnLoadLibFunctions() override;
  void Init() override;
  void Open(const std::string& APort) override;
  void Close() override;
  void WriteData(const AnsiString& AData) override;
  AnsiString ReadData(int NumBytes, int ATimeOut) override;
  std::string NomeClasse() const override { return "TEpsonUSBPrinter"; }

private:
  std::string Modelo();
  int FStatusPendente = 0;
  char FInfoPendente = ' ';
  std::string FModelo;
  int (*xIniciaPorta)(const char* Porta) = nullptr;
  int (*xFechaPorta)() = nullptr;
  int (*xComandoTX)(const char* Dados, int Quantidade) = nullptr;
  int (*xLe_Status)() = nullptr;
  int (*xLe_Status_Gaveta)() = nullptr;
  int (*xLe_Status_Slip)(char* Buffer) = nullptr;
  int (*xLeModelo)(char* Buffer) = nullptr;
  int (*xLeNumeroSerie)(char* Buffer) = nullptr;
  int (*xLeMICR)(char* Buffer) = nullptr;
};
