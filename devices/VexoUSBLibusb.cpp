// The machine's USB through libusb-1.0, with the names and ttys the kernel
// publishes in sysfs.
#include <libusb-1.0/libusb.h>

#include <filesystem>
#include <fstream>

#include "devices/VexoDeviceWinUSB.h"
#include "fiscal/base/VexoUtil.h"

namespace {

namespace fs = std::filesystem;

// Only the first line is read, and a file that can't be opened gives an empty string, because
// getline fails and leaves linha empty.
std::string LerArquivoSys(const fs::path& Arquivo) {
  std::ifstream f(Arquivo);
  std::string linha;
  std::getline(f, linha);
  return Trim(linha);
}

// "1-2.3": the kernel's name of a device by its bus and port numbers.
std::string NomeSysfs(libusb_device* Dispositivo) {
  // Ports are joined from the bus down: bus 1 with ports 2 and 3 gives "1-2.3". On a libusb error
  // n is negative, the loop doesn't run and the name stays "1-".
  uint8_t portas[8];
  const int n = libusb_get_port_numbers(Dispositivo, portas, sizeof portas);
  std::string nome = IntToStr(libusb_get_bus_number(Dispositivo)) + "-";
  for (int i = 0; i < n; ++i) nome += (i ? "." : "") + IntToStr(portas[i]);
  return nome;
}

// The tty a USB serial adapter gives ("/dev/ttyUSB0"); empty when none.
std::string TtyDoDispositivo(const std::string& NomeUSB) {
  std::error_code erro;
  for (const auto& tty : fs::directory_iterator("/sys/class/tty", erro)) {
    // The class entry is a link; once resolved, its path passes through the directory of the USB
    // interface, such as "1-2.3:1.0". The colon in the comparison keeps "1-2" from matching
    // "1-2.3:1.0", a device behind a hub on that port.
    const fs::path destino = fs::canonical(tty.path(), erro);
    if (erro) continue;
    for (const auto& parte : destino)
      if (StartsStr(NomeUSB + ":", parte.string())) return "/dev/" + tty.path().filename().string();
  }
  return {};
}

bool TemInterfaceDeImpressora(libusb_device* Dispositivo) {
  libusb_config_descriptor* config = nullptr;
  // A device that isn't configured has no active descriptor, so its first configuration is read
  // instead; only when both fail is the answer no.
  if (libusb_get_active_config_descriptor(Dispositivo, &config) != 0 &&
      libusb_get_config_descriptor(Dispositivo, 0, &config) != 0)
    return false;
  bool impressora = false;
  for (int i = 0; i < config->bNumInterfaces && !impressora; ++i)
    for (int a = 0; a < config->interface[i].num_altsetting; ++a)
      if (config->interface[i].altsetting[a].bInterfaceClass == LIBUSB_CLASS_PRINTER) impressora = true;
  libusb_free_config_descriptor(config);
  return impressora;
}

std::string Hex4(uint16_t Valor) { return LowerCase(IntToHex(Valor, 4)); }

std::string CaminhoUSB(const std::string& Vid, const std::string& Pid, const std::string& Nome) {
  return "\\\\?\\usb#vid_" + Vid + "&pid_" + Pid + "#" + Nome;
}

class TConexaoLibusb : public TVexoUSBConexao {
public:
  // Takes over Handle with Interface already claimed. The destructor releases the interface before
  // it closes the handle, since the release needs the handle open.
  TConexaoLibusb(libusb_device_handle* Handle, int Interface, uint8_t Saida, uint8_t Entrada)
      : FHandle(Handle), FInterface(Interface), FSaida(Saida), FEntrada(Entrada) {}
  ~TConexaoLibusb() override {
    libusb_release_interface(FHandle, FInterface);
    libusb_close(FHandle);
  }
  int Escrever(std::string_view Dados, int Milissegundos, bool& TimeOut) override {
    int escritos = 0;
    const int r = libusb_bulk_transfer(FHandle, FSaida,
                                       reinterpret_cast<unsigned char*>(const_cast<char*>(Dados.data())),
                                       static_cast<int>(Dados.size()), &escritos, static_cast<unsigned>(Milissegundos));
    // A timeout isn't thrown: part of the data may have gone out, so the caller gets the flag
    // together with the count of bytes sent.
    TimeOut = r == LIBUSB_ERROR_TIMEOUT;
    if (r != 0 && !TimeOut) throw EVexoException(libusb_error_name(r));
    return escritos;
  }
  AnsiString Ler(int Maximo, int Milissegundos) override {
    // Input endpoint addresses have bit 7 set, so 0 can't be one; it means the interface has no
    // bulk input, and the read returns empty at once.
    if (FEntrada == 0) return {};
    AnsiString dados(static_cast<size_t>(Maximo), '\0');
    int lidos = 0;
    const int r = libusb_bulk_transfer(FHandle, FEntrada, reinterpret_cast<unsigned char*>(dados.data()), Maximo,
                                       &lidos, static_cast<unsigned>(Milissegundos));
    if (r != 0 && r != LIBUSB_ERROR_TIMEOUT) throw EVexoException(libusb_error_name(r));
    // Bytes that arrived before a timeout are kept: with Maximo 64 and 10 received, the string
    // shrinks from 64 to 10.
    dados.resize(static_cast<size_t>(lidos));
    return dados;
  }

private:
  libusb_device_handle* FHandle;
  int FInterface;
  uint8_t FSaida, FEntrada;
};

class TSistemaLibusb : public TVexoUSBSistema {
public:
  ~TSistemaLibusb() override {
    if (FContexto) libusb_exit(FContexto);
  }

  bool Listar(std::vector<TVexoUSBPresente>& Dispositivos) override {
    Dispositivos.clear();
    libusb_device** lista = nullptr;
    if (!Iniciar()) return false;
    const ssize_t n = libusb_get_device_list(FContexto, &lista);
    if (n < 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor d{};
      if (libusb_get_device_descriptor(lista[i], &d) != 0 || d.bDeviceClass == LIBUSB_CLASS_HUB) continue;
      TVexoUSBPresente p;
      p.VendorID = Hex4(d.idVendor);
      p.ProductID = Hex4(d.idProduct);
      p.Localizacao = NomeSysfs(lista[i]);
      p.Identidade = "usb:" + p.Localizacao;
      // Abrir rebuilds this string to find the device again, so both must go through CaminhoUSB
      // with the same three parts.
      p.Caminho = CaminhoUSB(p.VendorID, p.ProductID, p.Localizacao);
      p.HardwareID = "USB\\VID_" + UpperCase(p.VendorID) + "&PID_" + UpperCase(p.ProductID);
      p.NomeAmigavel = LerArquivoSys(fs::path("/sys/bus/usb/devices") / p.Localizacao / "product");
      p.Interfaces.push_back(cGUID_DEVINTERFACE_USB_DEVICE);
      if (TemInterfaceDeImpressora(lista[i])) p.Interfaces.push_back(cGUID_DEVINTERFACE_USBPRINT);
      const std::string tty = TtyDoDispositivo(p.Localizacao);
      if (!tty.empty()) {
        p.Interfaces.push_back(cGUID_DEVCLASS_PORTS);
        p.NomeAmigavel = Trim(p.NomeAmigavel + " (" + tty + ")");
      }
      Dispositivos.push_back(std::move(p));
    }
    libusb_free_device_list(lista, 1);
    return true;
  }

  std::unique_ptr<TVexoUSBConexao> Abrir(const std::string& Caminho) override {
    if (!Iniciar()) throw EVexoException("LIBUSB_ERROR_NOT_SUPPORTED");
    libusb_device** lista = nullptr;
    const ssize_t n = libusb_get_device_list(FContexto, &lista);
    libusb_device* escolhido = nullptr;
    for (ssize_t i = 0; i < n && !escolhido; ++i) {
      libusb_device_descriptor d{};
      if (libusb_get_device_descriptor(lista[i], &d) == 0 &&
          SameText(CaminhoUSB(Hex4(d.idVendor), Hex4(d.idProduct), NomeSysfs(lista[i])), Caminho))
        escolhido = lista[i];
    }
    libusb_device_handle* handle = nullptr;
    const int r = escolhido ? libusb_open(escolhido, &handle) : LIBUSB_ERROR_NO_DEVICE;
    // libusb_open holds its own reference to the device, so the list can go now; freed any
    // earlier, escolhido could dangle.
    libusb_free_device_list(lista, 1);
    if (r != 0) throw EVexoException(libusb_error_name(r));
    try {
      // Until Reivindicar returns, this method alone answers for the handle, so an exception has
      // to close it here; afterwards the connection's destructor does.
      return Reivindicar(handle);
    } catch (...) {
      libusb_close(handle);
      throw;
    }
  }

private:
  bool Iniciar() {
    // libusb starts at the first use. A failure is remembered, so later calls return false without
    // trying again.
    if (!FContexto && !FFalhou) FFalhou = libusb_init(&FContexto) != 0;
    return FContexto != nullptr;
  }

  // Claims the first interface with a bulk output (a printer interface
  // first) and takes its bulk endpoints.
  static std::unique_ptr<TVexoUSBConexao> Reivindicar(libusb_device_handle* Handle) {
    libusb_config_descriptor* config = nullptr;
    int r = libusb_get_active_config_descriptor(libusb_get_device(Handle), &config);
    if (r != 0) throw EVexoException(libusb_error_name(r));
    int interface = -1, prioridade = -1;
    uint8_t saida = 0, entrada = 0;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
      const libusb_interface_descriptor& alt = config->interface[i].altsetting[0];
      uint8_t out = 0, in = 0;
      for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = alt.endpoint[e];
        if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
        if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
          if (!in) in = ep.bEndpointAddress;
        } else if (!out) {
          out = ep.bEndpointAddress;
        }
      }
      const int p = alt.bInterfaceClass == LIBUSB_CLASS_PRINTER ? 1 : 0;
      // Strictly greater keeps the first interface of equal rank. A printer ranks 1, others 0, and
      // the initial -1 lets a plain one win: for ranks 0, 1, 1 the second interface is taken.
      if (out && p > prioridade) {
        interface = alt.bInterfaceNumber;
        prioridade = p;
        saida = out;
        entrada = in;
      }
    }
    libusb_free_config_descriptor(config);
    if (interface < 0) throw EVexoException("LIBUSB_ERROR_NOT_FOUND");
    // Has to precede the claim, which would fail as busy while a kernel driver such as usblp holds
    // the interface. libusb hands the interface back to that driver on release.
    libusb_set_auto_detach_kernel_driver(Handle, 1);
    r = libusb_claim_interface(Handle, interface);
    if (r != 0) throw EVexoException(libusb_error_name(r));
    return std::make_unique<TConexaoLibusb>(Handle, interface, saida, entrada);
  }

  libusb_context* FContexto = nullptr;
  bool FFalhou = false;
};

TVexoUSBSistema* SistemaDeTeste = nullptr;

}  // namespace

TVexoUSBSistema& SistemaUSB() {
  // Built at the first call, but libusb itself isn't started until Listar or Abrir runs.
  static TSistemaLibusb maquina;
  return SistemaDeTeste ? *SistemaDeTeste : maquina;
}

// Only the pointer is kept: ASistema must outlive its use, and null brings the machine's own
// system back.
void SetSistemaUSB(TVexoUSBSistema* ASistema) { SistemaDeTeste = ASistema; }
