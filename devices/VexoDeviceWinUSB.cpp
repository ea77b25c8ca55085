/*
 * Finds USB devices, names them from an ID database and exchanges bytes with the chosen one.
 * TVexoUSBWinDeviceAPI fills a TVexoUSBWinDeviceList from what SistemaUSB reports, and each device
 * looks up its vendor, model, kind and protocol in the list's TVexoUSBIDDataBase when first asked.
 * Connect picks a device by name or path and opens it; sending and receiving need that open
 * connection. Bytes received beyond what a read asked for wait in FBuffer for the next one.
 * TVexoDeviceWinUSB offers all this as a device transport.
 */
#include "devices/VexoDeviceWinUSB.h"

#include "devices/VexoCanal.h"
#include "devices/VexoDeviceRecursos.h"
#include "fiscal/base/VexoUtil.h"

namespace {

void ValidarID(const std::string& Campo, const std::string& Valor) {
  if (!StrIsHexa(Valor)) throw EVexoException(Format("%s inválido [%s]", Campo, Valor));
}

std::string HoraLog() { return FormatDateTime("dd/mm hh:nn:ss:zzz", Now()); }

}  // namespace

// ============================================================ database

TVexoUSBIDDataBase::TVexoUSBIDDataBase() : FFileName(ApplicationPath() + "VexoUSBID.ini") {}

// Lowering FLoaded makes the next FindDeviceByID load the data again.
void TVexoUSBIDDataBase::Clear() {
  FIni.Clear();
  FLoaded = false;
}

bool TVexoUSBIDDataBase::LoadFromFile() {
  if (!FileExists(FFileName)) return false;
  TStringList linhas;
  linhas.LoadFromFile(FFileName);
  FIni.SetStrings(linhas);
  return true;
}

bool TVexoUSBIDDataBase::LoadFromResource() {
  std::string conteudo;
  if (!LerRecursoDevices(ResourceName, conteudo)) return false;
  TStringList linhas;
  linhas.SetText(conteudo);
  FIni.SetStrings(linhas);
  return true;
}

// The file comes first and replaces the embedded data as a whole; the two are not merged. If
// neither can be read FLoaded stays false, and the next lookup tries again.
bool TVexoUSBIDDataBase::Load() {
  Clear();
  FLoaded = LoadFromFile() || LoadFromResource();
  return FLoaded;
}

void TVexoUSBIDDataBase::SetFileName(const std::string& AValue) {
  if (AValue == FFileName) return;
  // Checked before anything changes, so a refused name leaves the old file name and its data in
  // use. An empty name skips the check.
  if (!AValue.empty() && !FileExists(AValue)) throw EVexoException(Format("Arquivo: %s não encontrado", AValue));
  FFileName = AValue;
  Load();
}

// The "Vendors" section gives the vendor's name by VendorID; a section named after the VendorID
// gives "model;kind;protocol" by ProductID. An entry "P1;1;4" yields model "P1", kind 1 and
// protocol 4. The outputs are reset first, so missing parts read as unknown, 0 or empty. True when
// the vendor or the model was found.
bool TVexoUSBIDDataBase::FindDeviceByID(const std::string& AVendorID, const std::string& AProductID,
                                        TVexoUSBHardwareType& AType, int& AProtocol, std::string& AModel,
                                        std::string& AVendorName) {
  AType = htUnknown;
  AProtocol = 0;
  AModel.clear();
  AVendorName.clear();
  ValidarID("VendorID", AVendorID);
  ValidarID("ProductID", AProductID);
  if (!FLoaded) Load();
  // The IDs are looked up in lower case, the form the device setters also keep.
  const std::string vid = LowerCase(AVendorID);
  AVendorName = FIni.ReadString("Vendors", vid, "");
  TStringList partes;
  AddDelimitedTextToList(FIni.ReadString(vid, LowerCase(AProductID), ""), ';', partes, '\0');
  if (partes.Count() > 0) AModel = partes[0];
  // Clamped so that a number outside the enum cannot get in: 7 becomes 3, and text that is no
  // number becomes 0.
  if (partes.Count() > 1) AType = static_cast<TVexoUSBHardwareType>(std::clamp(StrToIntDef(partes[1], 0), 0, 3));
  if (partes.Count() > 2) AProtocol = StrToIntDef(partes[2], 0);
  return !AVendorName.empty() || !AModel.empty();
}

// ============================================================ devices

void TVexoUSBWinDevice::SetVendorID(const std::string& AValue) {
  ValidarID("VendorID", AValue);
  FVendorID = LowerCase(AValue);
  // What was looked up belonged to the old ID, so the next question must search again.
  FDescricoesCarregadas = false;
}

void TVexoUSBWinDevice::SetProductID(const std::string& AValue) {
  ValidarID("ProductID", AValue);
  FProductID = LowerCase(AValue);
  FDescricoesCarregadas = false;
}

void TVexoUSBWinDevice::SetClassGUID(const std::string& AValue) { FClassGUID = LowerCase(AValue); }
void TVexoUSBWinDevice::SetGUID(const std::string& AValue) { FGUID = LowerCase(AValue); }

void TVexoUSBWinDevice::CarregarDescricoes() {
  if (FDescricoesCarregadas) return;
  // Raised before the lookup, so one that fails with an exception is not repeated until an ID is
  // set again.
  FDescricoesCarregadas = true;
  FOwner->DataBase().FindDeviceByID(FVendorID, FProductID, FDeviceKind, FVexoProtocol, FProductModel, FVendorName);
}

const std::string& TVexoUSBWinDevice::VendorName() {
  CarregarDescricoes();
  return FVendorName;
}

const std::string& TVexoUSBWinDevice::ProductModel() {
  CarregarDescricoes();
  return FProductModel;
}

TVexoUSBHardwareType TVexoUSBWinDevice::DeviceKind() {
  CarregarDescricoes();
  return FDeviceKind;
}

int TVexoUSBWinDevice::VexoProtocol() {
  CarregarDescricoes();
  return FVexoProtocol;
}

// A model containing a comma is taken to carry its maker's name already. Vendor "Maker" with model
// "P1" gives "Maker, P1"; model "Brand, P1" stays as it is. With neither known, the two IDs serve
// as the name.
std::string TVexoUSBWinDevice::DeviceVexoName() {
  const std::string fabricante = ProductModel().find(',') == std::string::npos ? VendorName() : std::string();
  std::string nome = fabricante;
  if (!ProductModel().empty()) nome += (nome.empty() ? "" : ", ") + ProductModel();
  return nome.empty() ? FVendorID + ", " + FProductID : nome;
}

std::string TVexoUSBWinDevice::DeviceName() { return FrendlyName.empty() ? DeviceVexoName() : FrendlyName; }

// ============================================================ list

TVexoUSBWinDevice* TVexoUSBWinDeviceList::New(const std::string& AVendorID, const std::string& AProductID) {
  // Held by the unique_ptr until Add has taken it, so an invalid ID that raises in a setter does
  // not leak the device. Callers get a pointer to a device that belongs to the list.
  auto dispositivo = std::make_unique<TVexoUSBWinDevice>(this);
  dispositivo->SetVendorID(AVendorID);
  dispositivo->SetProductID(AProductID);
  Add(dispositivo.get());
  return dispositivo.release();
}

int TVexoUSBWinDeviceList::FindDeviceByGUID(const std::string& AGUID) const {
  // The devices keep their GUIDs in lower case, so the one sought must be lowered too.
  const std::string guid = LowerCase(AGUID);
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GUID() == guid) return i;
  return -1;
}

// An empty name takes the first device. Otherwise AName needs to be just the start of the device's
// name, without regard to case, and the first match wins. Virtual port numbers are masked on both
// sides, so a device is still found after its port changes from COM3 to COM5.
int TVexoUSBWinDeviceList::FindDeviceByDescription(const std::string& AName) const {
  if (Count() == 0) return -1;
  if (AName.empty()) return 0;
  const std::string procurado = AnsiUpperCase(DeviceNameWithoutCOMPort(AName));
  for (int i = 0; i < Count(); ++i)
    if (StartsStr(procurado, AnsiUpperCase(DeviceNameWithoutCOMPort(Items(i)->DeviceName())))) return i;
  return -1;
}

namespace {

// The position and length of the virtual COM port in "(COM3)" or
// "(/dev/ttyUSB0)"; false when there is none.
bool AcharPortaNoNome(const std::string& AName, size_t& Inicio, size_t& Tamanho) {
  for (const char* prefixo : {"(COM", "(/dev/tty"}) {
    const size_t p = AName.find(prefixo);
    if (p == std::string::npos) continue;
    const size_t fim = AName.find(')', p);
    // The opening parenthesis stays outside the range. Without a closing one, the range runs to
    // the end of the name.
    Inicio = p + 1;
    Tamanho = (fim == std::string::npos ? AName.size() : fim) - Inicio;
    return true;
  }
  return false;
}

}  // namespace

// "Scale (COM3)" becomes "Scale (VCOM)". The loop ends because "(VCOM" matches neither prefix, so
// each pass leaves one port fewer.
std::string DeviceNameWithoutCOMPort(const std::string& AName) {
  std::string nome = AName;
  size_t inicio, tamanho;
  while (AcharPortaNoNome(nome, inicio, tamanho)) nome.replace(inicio, tamanho, "VCOM");
  return nome;
}

std::string FindCOMPortInDeviceName(const std::string& AName) {
  size_t inicio, tamanho;
  return AcharPortaNoNome(AName, inicio, tamanho) ? AName.substr(inicio, tamanho) : std::string();
}

// ============================================================ enumeration and I/O

TVexoUSBWinDeviceAPI::TVexoUSBWinDeviceAPI() = default;

TVexoUSBWinDeviceAPI::~TVexoUSBWinDeviceAPI() {
  FConexao.reset();
  UnLoadAPI();
}

// There is no library to load here; the two methods just move the flag.
void TVexoUSBWinDeviceAPI::LoadAPI() { FLoaded = true; }
void TVexoUSBWinDeviceAPI::UnLoadAPI() { FLoaded = false; }

// The hook sees the message before the time is added, and by setting tratado it keeps the message
// out of the file.
void TVexoUSBWinDeviceAPI::DoLog(const std::string& AString, bool Translate, bool AddTime) {
  std::string mensagem = Translate ? TranslateUnprintable(AString) : AString;
  bool tratado = false;
  if (OnLog) OnLog(mensagem, tratado);
  if (tratado || LogFile.empty()) return;
  if (AddTime) mensagem = "-- " + HoraLog() + " - " + mensagem;
  WriteLog(LogFile, mensagem);
}

// Adds to the list without clearing it, so several calls can build one list. Returns how many
// devices were added, or -1 when the system could not list them. Without AList the object's own
// list is used.
int TVexoUSBWinDeviceAPI::FindUSBDevicesByGUID(const std::string& AGUID, TVexoUSBWinDeviceList* AList,
                                               const std::string& APathSuffix) {
  LoadAPI();
  TVexoUSBWinDeviceList& lista = AList ? *AList : FDeviceList;
  std::vector<TVexoUSBPresente> presentes;
  if (!SistemaUSB().Listar(presentes)) return -1;
  int quantidade = 0;
  for (const TVexoUSBPresente& p : presentes) {
    bool oferece = false;
    for (const std::string& i : p.Interfaces) oferece = oferece || SameText(i, AGUID);
    // Devices lacking either ID are passed over, since New validates both.
    if (!oferece || p.VendorID.empty() || p.ProductID.empty()) continue;
    TVexoUSBWinDevice* d = lista.New(p.VendorID, p.ProductID);
    d->SetClassGUID(AGUID);
    // The suffix becomes part of the path that Connect later opens.
    d->DeviceInterface = p.Caminho + APathSuffix;
    d->USBPort = p.Localizacao;
    d->SetGUID(p.Identidade);
    d->FrendlyName = p.NomeAmigavel;
    d->HardwareID = p.HardwareID;
    ++quantidade;
  }
  return quantidade;
}

// Rebuilds the list: first the devices offering each printer or port interface, then the other USB
// devices the database knows. A search that fails counts as zero, so its -1 does not spoil the
// total.
int TVexoUSBWinDeviceAPI::FindUSBPrinters(TVexoUSBWinDeviceList* AList) {
  TVexoUSBWinDeviceList& lista = AList ? *AList : FDeviceList;
  lista.Clear();
  int total = 0;
  for (const auto& [guid, sufixo] : {std::pair{cGUID_DEVINTERFACE_USBPRINT, ""}, std::pair{cGUID_DEVCLASS_PORTS, ""},
                                     std::pair{cGUID_DEVCLASS_PRINTER, ""},
                                     std::pair{cGUID_DEVINTERFACE_EPSON_TM, "\\TM"}})
    total += std::max(FindUSBDevicesByGUID(guid, &lista, sufixo), 0);
  // Must run last, because FindUSBKnownDevices drops devices whose GUID is already in the list.
  return total + std::max(FindUSBKnownDevices(&lista), 0);
}

// Adds every USB device, then removes from the added ones those of another kind, those of unknown
// vendor and those already listed. Entries present before the call are left alone. HardwareType at
// htUnknown accepts any kind.
int TVexoUSBWinDeviceAPI::FindUSBKnownDevices(TVexoUSBWinDeviceList* AList) {
  TVexoUSBWinDeviceList& lista = AList ? *AList : FDeviceList;
  const int inicio = lista.Count();
  if (FindUSBDevicesByGUID(cGUID_DEVINTERFACE_USB_DEVICE, &lista) < 0) return -1;
  int i = inicio;
  while (i < lista.Count()) {
    TVexoUSBWinDevice* d = lista[i];
    const bool tipoServe = HardwareType == htUnknown || HardwareType == d->DeviceKind();
    // The first position holding this GUID; when it is not i, an earlier entry is the same device.
    const int primeiro = lista.FindDeviceByGUID(d->GUID());
    if (tipoServe && !d->VendorName().empty() && primeiro == i)
      ++i;
    else
      lista.Delete(i);
  }
  return lista.Count() - inicio;
}

// Accepts "USB", "USB:name" or a device path beginning with two backslashes. "USB:Scale" looks for
// "Scale"; "USB" alone leaves an empty name, which takes the first device. The old connection is
// closed first, so after a failure none is open.
void TVexoUSBWinDeviceAPI::Connect(const std::string& AName) {
  Close();
  std::string nome = Trim(AName);
  if (UpperCase(nome.substr(0, 3)) == "USB") nome = nome.size() > 4 ? nome.substr(4) : std::string();
  // The system is searched just when the list is empty; later connections reuse what was found.
  if (FDeviceList.Count() == 0) FindUSBPrinters();
  std::string caminho;
  if (StartsStr("\\\\", nome)) {
    caminho = nome;
  } else {
    const int indice = FDeviceList.FindDeviceByDescription(nome);
    if (indice < 0) {
      if (nome.empty()) throw EVexoException("Nenhum dispositivo USB encontrado");
      throw EVexoException(Format("Erro, dispositivo [%s] não encontrado", AName));
    }
    // Choosing another position closes the open connection, so this has to come before the open
    // below.
    SetDeviceIndex(indice);
    caminho = FDeviceList[indice]->DeviceInterface;
  }
  try {
    FConexao = SistemaUSB().Abrir(caminho);
  } catch (const std::exception& e) {
    throw EVexoException(Format("Erro %s ao abrir o Porta USB %s", std::string(e.what()), AName));
  }
  FInterfaceName = AName;
  // Bytes left from the former connection must not be read as answers from this one.
  FBuffer.clear();
}

// Any negative value means no device. The range is checked before Close, so a refused index leaves
// the connection open.
void TVexoUSBWinDeviceAPI::SetDeviceIndex(int AValue) {
  if (AValue == FDeviceIndex) return;
  if (AValue < 0) AValue = -1;
  if (AValue >= FDeviceList.Count()) throw EVexoException(Format("Dispositivo USB num: %d não existe", AValue));
  Close();
  FDeviceIndex = AValue;
}

void TVexoUSBWinDeviceAPI::Close() {
  if (!FConexao) return;
  FConexao.reset();
  FInterfaceName.clear();
}

void TVexoUSBWinDeviceAPI::VerificarAberto() {
  if (!FConexao) throw EVexoException("Dispositivo USB não está aberto");
}

// Running out of time raises even if part of the data was written, and that part is not reported
// to the caller.
int TVexoUSBWinDeviceAPI::SendData(const AnsiString& AData, int ATimeOut) {
  VerificarAberto();
  bool estourou = false;
  int escritos = 0;
  try {
    escritos = FConexao->Escrever(AData, Prazo(ATimeOut), estourou);
  } catch (const std::exception& e) {
    throw EVexoException(Format("Erro %s, ao enviar %d bytes para USB", std::string(e.what()), AData.size()));
  }
  if (estourou) throw EVexoException(Format("Erro %s, ao enviar %d bytes para USB", "TimeOut", AData.size()));
  return escritos;
}

// Makes one read of up to 1024 bytes and returns what came, possibly less than a whole answer;
// empty means the time ran out. It leaves FBuffer alone: the callers that gather longer answers
// add the result to it.
AnsiString TVexoUSBWinDeviceAPI::ReceivePacket(int ATimeOut) {
  VerificarAberto();
  const int ms = Prazo(ATimeOut);
  DoLog("ReceivePacket: TimeOut: " + IntToStr(ms));
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(ms);
  AnsiString resultado;
  do {
    // The wait is kept at 1 ms or more, even when the deadline has already passed.
    const AnsiString lido = FConexao->Ler(1024, std::max(RestanteAte(prazo), 1));
    if (lido.empty()) {
      DoLog("  ReadFile: TimeOut");
      break;
    }
    DoLog("  Err: 0, BytesReaded: " + IntToStr(static_cast<int64_t>(lido.size())));
    DoLog("  Buffer Lido: " + lido, true);
    resultado += lido;
  } while (resultado.empty() && RestanteAte(prazo) > 0);
  return resultado;
}

AnsiString TVexoUSBWinDeviceAPI::ReceiveData(int ATimeOut) {
  // Bytes left by an earlier read are handed over first, at once and without touching the device.
  if (FBuffer.empty()) return ReceivePacket(ATimeOut);
  AnsiString guardado;
  guardado.swap(FBuffer);
  return guardado;
}

// Gathers packets in FBuffer until there are enough bytes or the time is up. Asked for 4 with 10
// received, it returns 4 and keeps 6. On a timeout it returns the fewer bytes it has and takes
// them out of the buffer.
AnsiString TVexoUSBWinDeviceAPI::ReceiveNumBytes(int BytesToRead, int ATimeOut) {
  if (BytesToRead < 1) return {};
  const int ms = Prazo(ATimeOut);
  DoLog("ReceiveNumBytes: BytesToRead: " + IntToStr(BytesToRead) + ", TimeOut: " + IntToStr(ms));
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(ms);
  while (FBuffer.size() < static_cast<size_t>(BytesToRead) && RestanteAte(prazo) > 0)
    FBuffer += ReceivePacket(RestanteAte(prazo));
  AnsiString resultado = FBuffer.substr(0, static_cast<size_t>(BytesToRead));
  FBuffer.erase(0, resultado.size());
  return resultado;
}

// Returns the text before the terminator and drops the terminator itself: with ";" and "AB;CD"
// received, the result is "AB" and "CD" waits for the next read. On a timeout the result is empty,
// but the bytes stay in FBuffer, so a later call can complete the answer.
AnsiString TVexoUSBWinDeviceAPI::ReceiveTerminated(const AnsiString& ATerminator, int ATimeOut) {
  if (ATerminator.empty()) return {};
  const int ms = Prazo(ATimeOut);
  DoLog("ReceiveTerminated: Terminator: " + ATerminator + ", TimeOut: " + IntToStr(ms), true);
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(ms);
  // The whole buffer is searched after each packet, so a terminator split between two packets is
  // still found.
  while (FBuffer.find(ATerminator) == std::string::npos && RestanteAte(prazo) > 0)
    FBuffer += ReceivePacket(RestanteAte(prazo));
  const size_t pos = FBuffer.find(ATerminator);
  if (pos == std::string::npos) return {};
  AnsiString resultado = FBuffer.substr(0, pos);
  FBuffer.erase(0, pos + ATerminator.size());
  return resultado;
}

// ============================================================ transport

TVexoDeviceWinUSB::TVexoDeviceWinUSB(TVexoComponent* AOwner) : TVexoDeviceClass(AOwner) {}

void TVexoDeviceWinUSB::Conectar(const std::string& APorta, int ATimeOutMilissegundos) {
  TVexoDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  try {
    // Connect closes what was open by itself, so no Desconectar is needed before it.
    FWinUSB.Connect(APorta);
  } catch (...) {
    DoException(std::current_exception());
  }
  FWinUSB.TimeOut = ATimeOutMilissegundos;
}

void TVexoDeviceWinUSB::Desconectar(bool IgnorarErros) {
  TVexoDeviceClass::Desconectar(IgnorarErros);
  FWinUSB.Close();
}

void TVexoDeviceWinUSB::EnviaString(const AnsiString& AString) {
  GravaLog("  TVexoDeviceWinUSB.EnviaString");
  try {
    EnviarEmBlocos(AString, [this](std::string_view bloco) { return FWinUSB.SendData(AnsiString(bloco)); });
  } catch (...) {
    DoException(std::current_exception());
  }
}

AnsiString TVexoDeviceWinUSB::LeString(int ATimeOutMilissegundos, int NumBytes, const AnsiString& Terminador) {
  try {
    // A byte count takes precedence over a terminator; with neither, whatever arrives first is
    // returned.
    if (NumBytes > 0) return FWinUSB.ReceiveNumBytes(NumBytes, ATimeOutMilissegundos);
    if (!Terminador.empty()) return FWinUSB.ReceiveTerminated(Terminador, ATimeOutMilissegundos);
    return FWinUSB.ReceiveData(ATimeOutMilissegundos);
  } catch (...) {
    DoException(std::current_exception());
  }
}

// Searches again on each call, and the "USB:" entries it adds are in the form Connect accepts.
void TVexoDeviceWinUSB::AcharPortasUSB(TStringList& AList) {
  GravaLog("AcharPortasUSB");
  FWinUSB.FindUSBPrinters();
  for (TVexoUSBWinDevice* d : FWinUSB.DeviceList()) AList.Add("USB:" + d->DeviceName());
}

// Finds the device behind a port and gives its kind and protocol; without a match both outputs
// stay as the caller set them. The form of the port decides what is compared: a COM or /dev/ port
// with the port in the friendly name, a path with the start of the interface path, and "USB:name"
// with the start of the device's name.
void TVexoDeviceWinUSB::DetectarTipoEProtocoloDispositivoUSB(const std::string& APort, TVexoUSBHardwareType& AType,
                                                            int& AProtocol) {
  TVexoUSBWinDeviceList& lista = FWinUSB.DeviceList();
  if (lista.Count() == 0) FWinUSB.FindUSBPrinters();
  const std::string u = AnsiUpperCase(APort);
  // The name after "USB:", with its virtual port masked as in FindDeviceByDescription.
  const std::string n = AnsiUpperCase(DeviceNameWithoutCOMPort(APort.size() > 4 ? APort.substr(4) : std::string()));
  for (TVexoUSBWinDevice* d : lista) {
    bool confere = false;
    if (StartsStr("COM", u) || StartsStr("/DEV/", u))
      confere = AnsiUpperCase(d->FrendlyName).find("(" + u + ")") != std::string::npos;
    else if (StartsStr("\\\\?", u))
      confere = StartsStr(u, AnsiUpperCase(d->DeviceInterface));
    else if (StartsStr("USB", u))
      confere = StartsStr(n, AnsiUpperCase(DeviceNameWithoutCOMPort(d->DeviceName())));
    if (!confere) continue;
    AType = d->DeviceKind();
    AProtocol = d->VexoProtocol();
    const std::string portaSerial = FindCOMPortInDeviceName(d->DeviceName());
    // A device reached as USB whose name shows a virtual serial port has its owner moved to that
    // port: "Scale (COM3)" sets the port to "COM3".
    if (Owner().DeviceType() == dtUSB && !portaSerial.empty()) Owner().SetPorta(portaSerial);
    return;
  }
}
