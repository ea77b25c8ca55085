// USB devices that exist only in memory, put in the place of the machine's
// USB for as long as the object lives: each device is listed as the system
// would list it, records what is written to it and gives back, one packet a
// read, what the test queued for it.
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "devices/VexoDeviceWinUSB.h"

namespace fake {

class FakeUSB : public TVexoUSBSistema {
public:
  struct Device {
    TVexoUSBPresente Listing;
    std::string Written;
    std::deque<std::string> ToRead;
    bool TakesNothing = false;  // writes time out (a printer that is off line)
    bool Opened = false;
  };

  FakeUSB();
  ~FakeUSB() override;

  // A device; a printer offers the USB printing interface, a serial adapter
  // names its tty.
  Device& Add(const std::string& vendor, const std::string& product, const std::string& name, bool printer = true,
              const std::string& tty = "");
  // When false, listing fails as a machine without USB.
  bool Available = true;

  bool Listar(std::vector<TVexoUSBPresente>& devices) override;
  std::unique_ptr<TVexoUSBConexao> Abrir(const std::string& path) override;

private:
  std::list<Device> devices_;
};

}  // namespace fake
