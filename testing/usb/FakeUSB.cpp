/*
 * Stands in for the machine's USB by registering itself as the system for as long as the object
 * lives. A test adds devices, the code under test finds them through Listar and hands a listed
 * Caminho to Abrir, and the connection it gets reads from and writes to that same Device. The test
 * therefore sees the traffic directly in the Device's fields, which are shared without locking.
 */
#include "testing/usb/FakeUSB.h"

#include <strings.h>

#include <chrono>
#include <thread>

namespace fake {

namespace {

// Keeps a reference, so the FakeUSB must outlive its connections; adding devices later is
// harmless, because a std::list never moves its elements.
class FakeConnection : public TVexoUSBConexao {
public:
  explicit FakeConnection(FakeUSB::Device& device) : device_(device) {}
  int Escrever(std::string_view data, int timeoutMs, bool& timedOut) override {
    timedOut = device_.TakesNothing;
    if (timedOut) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      return 0;
    }
    device_.Written.append(data);
    return static_cast<int>(data.size());
  }
  AnsiString Ler(int maximum, int timeoutMs) override {
    if (device_.ToRead.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      return {};
    }
    // At most one packet per read, never joined with the next: 10 queued bytes read with a maximum
    // of 4 come back as 4, 4 and 2.
    std::string packet = device_.ToRead.front().substr(0, static_cast<size_t>(maximum));
    device_.ToRead.front().erase(0, packet.size());
    if (device_.ToRead.front().empty()) device_.ToRead.pop_front();
    return packet;
  }

private:
  FakeUSB::Device& device_;
};

}  // namespace

FakeUSB::FakeUSB() { SetSistemaUSB(this); }

FakeUSB::~FakeUSB() { SetSistemaUSB(nullptr); }

FakeUSB::Device& FakeUSB::Add(const std::string& vendor, const std::string& product, const std::string& name,
                              bool printer, const std::string& tty) {
  Device& d = devices_.emplace_back();
  // Counted after the insertion, so the first device is "1-1"; the number also keeps the paths of
  // identical devices apart.
  const std::string location = "1-" + std::to_string(devices_.size());
  d.Listing.VendorID = vendor;
  d.Listing.ProductID = product;
  d.Listing.Localizacao = location;
  d.Listing.Identidade = "usb:" + location;
  d.Listing.Caminho = "\\\\?\\usb#vid_" + vendor + "&pid_" + product + "#" + location;
  d.Listing.NomeAmigavel = tty.empty() ? name : name + " (" + tty + ")";
  d.Listing.HardwareID = "USB\\VID_" + vendor + "&PID_" + product;
  d.Listing.Interfaces.push_back(cGUID_DEVINTERFACE_USB_DEVICE);
  if (printer) d.Listing.Interfaces.push_back(cGUID_DEVINTERFACE_USBPRINT);
  if (!tty.empty()) d.Listing.Interfaces.push_back(cGUID_DEVCLASS_PORTS);
  return d;
}

bool FakeUSB::Listar(std::vector<TVexoUSBPresente>& devices) {
  // Cleared before the availability check, so a failed listing leaves no old entries behind.
  devices.clear();
  if (!Available) return false;
  for (const Device& d : devices_) devices.push_back(d.Listing);
  return true;
}

std::unique_ptr<TVexoUSBConexao> FakeUSB::Abrir(const std::string& path) {
  for (Device& d : devices_)
    if (strcasecmp(d.Listing.Caminho.c_str(), path.c_str()) == 0) {
      d.Opened = true;
      return std::make_unique<FakeConnection>(d);
    }
  throw EVexoException("LIBUSB_ERROR_NO_DEVICE");
}

}  // namespace fake
