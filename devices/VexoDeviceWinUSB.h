// The USB transport: lets a device talk to a USB receipt or label printer
// without a driver. It lists the USB devices present (libusb and sysfs),
// names them with a small vendor and product database, opens the chosen one
// for bulk transfers and sends and reads with time-outs.
//
// A device's path is "\\?\usb#vid_VVVV&pid_PPPP#B-P.P" (bus and port
// numbers), so that the port text of a Windows till keeps its form; a USB
// serial adapter names its tty in parentheses ("... (/dev/ttyUSB0)"), and is
// then used through the serial transport.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/VexoDevice.h"
#include "fiscal/base/VexoBase.h"
#include "platform/IniFiles.h"

// Interface classes a device can be searched by.
inline constexpr const char* cGUID_DEVINTERFACE_USBPRINT = "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}";
inline constexpr const char* cGUID_DEVCLASS_PORTS = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* cGUID_DEVCLASS_PRINTER = "{4D36E979-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* cGUID_DEVINTERFACE_EPSON_TM = "{5DD901C0-BCF4-11D1-9738-008029E6A5B3}";
inline constexpr const char* cGUID_DEVINTERFACE_USB_DEVICE = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

// ------------------------------------------------------------ the system's USB
// One device present on the machine.
struct TVexoUSBPresente {
  std::string VendorID;     // 4 hexadecimal digits
  std::string ProductID;
  std::string Caminho;      // the device path (see above)
  std::string Localizacao;  // bus and ports ("1-2.3")
  std::string Identidade;   // one text per physical device
  std::string NomeAmigavel; // the product's name, with its tty in parentheses
  std::string HardwareID;   // "USB\VID_VVVV&PID_PPPP"
  std::vector<std::string> Interfaces;  // the interface classes it offers (GUIDs above)
};

// An opened device. Errors raise EVexoException with their cause.
class TVexoUSBConexao {
public:
  virtual ~TVexoUSBConexao() = default;
  // Writes within Milissegundos; the count written, fewer with TimeOut set.
  virtual int Escrever(std::string_view Dados, int Milissegundos, bool& TimeOut) = 0;
  // Up to Maximo bytes within Milissegundos; empty when nothing came.
  virtual AnsiString Ler(int Maximo, int Milissegundos) = 0;
};

class TVexoUSBSistema {
public:
  virtual ~TVexoUSBSistema() = default;
  // False when the system's USB cannot be reached at all.
  virtual bool Listar(std::vector<TVexoUSBPresente>& Dispositivos) = 0;
  // Opens the device with that path; raises EVexoException, the message
  // being the cause (the error's name).
  virtual std::unique_ptr<TVexoUSBConexao> Abrir(const std::string& Caminho) = 0;
};

// The USB of the machine (libusb), unless another was put in its place.
TVexoUSBSistema& SistemaUSB();
// nullptr goes back to the machine's.
void SetSistemaUSB(TVexoUSBSistema* ASistema);

// ------------------------------------------------------------ database
class TVexoUSBIDDataBase {
public:
  TVexoUSBIDDataBase();
  bool Load();
  bool LoadFromFile();
  bool LoadFromResource();
  void Clear();
  const std::string& FileName() const { return FFileName; }
  // A missing file raises "Arquivo: %s não encontrado".
  void SetFileName(const std::string& AValue);
  std::string ResourceName = "VexoUSBID";
  bool Loaded() const { return FLoaded; }
  // Raises "%S inválido [%s]" for IDs that are not hexadecimal.
  bool FindDeviceByID(const std::string& AVendorID, const std::string& AProductID, TVexoUSBHardwareType& AType,
                      int& AProtocol, std::string& AModel, std::string& AVendorName);

private:
  TMemIniFile FIni;
  std::string FFileName;
  bool FLoaded = false;
};

// ------------------------------------------------------------ devices found
class TVexoUSBWinDeviceList;

class TVexoUSBWinDevice {
public:
  explicit TVexoUSBWinDevice(TVexoUSBWinDeviceList* AOwner) : FOwner(AOwner) {}

  const std::string& VendorID() const { return FVendorID; }
  void SetVendorID(const std::string& AValue);
  const std::string& ProductID() const { return FProductID; }
  void SetProductID(const std::string& AValue);
  const std::string& ClassGUID() const { return FClassGUID; }
  void SetClassGUID(const std::string& AValue);
  const std::string& GUID() const { return FGUID; }
  void SetGUID(const std::string& AValue);
  std::string FrendlyName;
  std::string HardwareID;
  std::string DeviceInterface;
  std::string USBPort;

  // Taken from the database on first use.
  const std::string& VendorName();
  const std::string& ProductModel();
  TVexoUSBHardwareType DeviceKind();
  int VexoProtocol();
  // "vendor, model" (the model alone when it holds a ","), or "VID, PID".
  std::string DeviceVexoName();
  // FrendlyName, or DeviceVexoName when empty.
  std::string DeviceName();

private:
  void CarregarDescricoes();
  TVexoUSBWinDeviceList* FOwner;
  std::string FVendorID, FProductID, FClassGUID, FGUID, FVendorName, FProductModel;
  TVexoUSBHardwareType FDeviceKind = htUnknown;
  int FVexoProtocol = 0;
  bool FDescricoesCarregadas = false;
};

class TVexoUSBWinDeviceList : public TVexoObjectList<TVexoUSBWinDevice> {
public:
  TVexoUSBWinDeviceList() : TVexoObjectList<TVexoUSBWinDevice>(true) {}
  // A new device of the list; an invalid ID raises and adds nothing.
  TVexoUSBWinDevice* New(const std::string& AVendorID, const std::string& AProductID);
  int FindDeviceByGUID(const std::string& AGUID) const;
  // -1 for an empty list, 0 for an empty name, else the first device whose
  // name begins with the name (ignoring case and virtual COM numbers).
  int FindDeviceByDescription(const std::string& AName) const;
  TVexoUSBIDDataBase& DataBase() { return FDataBase; }

private:
  TVexoUSBIDDataBase FDataBase;
};

// The name with its virtual COM port "(COM3)" or "(/dev/ttyUSB0)" written
// "(VCOM)", so that names compare whatever port the system gave.
std::string DeviceNameWithoutCOMPort(const std::string& AName);
// That port ("COM3", "/dev/ttyUSB0"); empty when the name holds none.
std::string FindCOMPortInDeviceName(const std::string& AName);

// ------------------------------------------------------------ enumeration and I/O
class TVexoUSBWinDeviceAPI {
public:
  TVexoUSBWinDeviceAPI();
  ~TVexoUSBWinDeviceAPI();
  TVexoUSBWinDeviceAPI(const TVexoUSBWinDeviceAPI&) = delete;
  TVexoUSBWinDeviceAPI& operator=(const TVexoUSBWinDeviceAPI&) = delete;

  void LoadAPI();
  void UnLoadAPI();
  bool Loaded() const { return FLoaded; }
  // Each returns the count of devices added (-1 when the system could not
  // be asked); a null list is DeviceList.
  int FindUSBPrinters(TVexoUSBWinDeviceList* AList = nullptr);
  int FindUSBKnownDevices(TVexoUSBWinDeviceList* AList = nullptr);
  int FindUSBDevicesByGUID(const std::string& AGUID, TVexoUSBWinDeviceList* AList = nullptr,
                           const std::string& APathSuffix = "");
  void Connect(const std::string& AName);
  void Close();
  int SendData(const AnsiString& AData, int ATimeOut = 0);
  AnsiString ReceiveNumBytes(int BytesToRead, int ATimeOut = 0);
  AnsiString ReceiveTerminated(const AnsiString& ATerminator, int ATimeOut = 0);
  AnsiString ReceivePacket(int ATimeOut = 0);
  // The bytes an earlier counted or terminated read kept, else the next
  // packet: a plain read loses nothing that came before.
  AnsiString ReceiveData(int ATimeOut = 0);
  void SetDeviceIndex(int AValue);
  int DeviceIndex() const { return FDeviceIndex; }
  void DoLog(const std::string& AString, bool Translate = false, bool AddTime = true);

  bool Active() const { return static_cast<bool>(FConexao); }
  TVexoUSBWinDeviceList& DeviceList() { return FDeviceList; }
  TVexoUSBIDDataBase& DataBase() { return FDeviceList.DataBase(); }
  const std::string& InterfaceName() const { return FInterfaceName; }
  int TimeOut = 1000;
  std::string LogFile;
  std::function<void(const std::string& AMessage, bool& Tratado)> OnLog;
  // Filter of the known-device search; htUnknown takes every kind.
  TVexoUSBHardwareType HardwareType = htUnknown;

private:
  int Prazo(int ATimeOut) const { return ATimeOut > 0 ? ATimeOut : TimeOut; }
  void VerificarAberto();
  bool FLoaded = false;
  TVexoUSBWinDeviceList FDeviceList;
  std::unique_ptr<TVexoUSBConexao> FConexao;
  std::string FInterfaceName;
  int FDeviceIndex = -1;
  AnsiString FBuffer;
};

class TVexoDeviceWinUSB : public TVexoDeviceClass {
public:
  // The owner gives the USB access object its log file (TVexoDevice::SetArqLOG).
  explicit TVexoDeviceWinUSB(TVexoComponent* AOwner);

  int GetTimeOutMilissegundos() override { return FWinUSB.TimeOut; }
  void SetTimeOutMilissegundos(int AValue) override { FWinUSB.TimeOut = AValue; }
  void Conectar(const std::string& APorta, int ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros = true) override;
  void EnviaString(const AnsiString& AString) override;
  AnsiString LeString(int ATimeOutMilissegundos, int NumBytes, const AnsiString& Terminador) override;

  void AcharPortasUSB(TStringList& AList);
  void DetectarTipoEProtocoloDispositivoUSB(const std::string& APort, TVexoUSBHardwareType& AType, int& AProtocol);
  TVexoUSBWinDeviceAPI& WinUSB() { return FWinUSB; }

protected:
  std::string NomeClasse() const override { return "TVexoDeviceWinUSB"; }

private:
  TVexoUSBWinDeviceAPI FWinUSB;
};
