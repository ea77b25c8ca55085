// vuzRede: the SAT's network settings (interface, Wi-Fi, LAN address, PPPoE
// and proxy) and their XML document, root "config", which the SAT takes to
// configure its network interface and whose LAN fields its status reports.
#pragma once

#include <string>
#include <string_view>

#include "platform/SysUtils.h"

enum TTipoInterface : uint8_t { infETHE, infWIFI };
enum TSegSemFio : uint8_t { segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE };
enum TTipoLan : uint8_t { lanDHCP, lanPPPoE, lanIPFIX };

// Codes of the document; a code outside a table reads as its first value.
std::string TipoInterfaceToStr(TTipoInterface t);
TTipoInterface StrToTipoInterface(bool& ok, std::string_view s);
std::string SegSemFioToStr(TSegSemFio t);  // segNONE: ""
TSegSemFio StrToSegSemFio(bool& ok, std::string_view s);
std::string TipoLanToStr(TTipoLan t);
TTipoLan StrToTipoLan(bool& ok, std::string_view s);

class TRede {
public:
  TTipoInterface tipoInter = infETHE;
  std::string SSID;
  TSegSemFio seg = segNONE;
  std::string codigo;  // the Wi-Fi key
  TTipoLan tipoLan = lanDHCP;
  std::string lanIP, lanMask, lanGW, lanDNS1, lanDNS2;
  std::string usuario, senha;  // PPPoE
  int proxy = 0;  // 0 none, 1 with settings, 2 transparent
  std::string proxy_ip;
  int proxy_porta = 0;
  std::string proxy_user, proxy_senha;

  void Clear() { *this = TRede(); }

  // The settings as the XML document (declaration, indented), and back: the
  // settings cleared, then every field read whatever the interface and LAN
  // type.
  AnsiString AsXMLString() const;
  void SetAsXMLString(const AnsiString& AValue);

  // The file's text read as the document; raises EFOpenError.
  bool LoadFromFile(const std::string& AFileName);
  // The document written to the file (replaced); raises EFCreateError.
  bool SaveToFile(const std::string& AFileName) const;
};
