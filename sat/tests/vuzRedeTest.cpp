// The SAT network settings document.
#include "sat/vuzRede.h"

#include <gtest/gtest.h>

#include <string>

#include "sat/vuzRedeW.h"

namespace {

// Strips blanks and line breaks so that expectations need not repeat the indentation. Blanks
// inside values and in the declaration go too, hence "<?xmlversion" below, and test values should
// contain none.
std::string Corpo(const TRede& Rede) {
  std::string xml = Rede.AsXMLString();
  std::string semBrancos;
  for (char c : xml)
    if (c != ' ' && c != '\r' && c != '\n') semBrancos += c;
  return semBrancos;
}

TEST(Rede, EthernetWithDHCPAndNoProxy) {
  TRede rede;
  const std::string xml = rede.AsXMLString();
  // The indentation is checked on the raw text, since Corpo removes it.
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n   <tipoInter>ETHE</tipoInter>"))
      << xml;
  EXPECT_EQ(Corpo(rede),
            "<?xmlversion=\"1.0\"encoding=\"UTF-8\"?><config><tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan>"
            "<proxy>0</proxy></config>");
  EXPECT_TRUE(TRedeW(rede).GerarXml());
}

TEST(Rede, WifiWithoutSecurityLeavesTheSecurityOut) {
  TRede rede;
  rede.tipoInter = infWIFI;
  rede.SSID = "LOJA";
  // The security type is left unset. The key is still written, directly after the SSID.
  rede.codigo = "segredo123";
  EXPECT_NE(Corpo(rede).find("<tipoInter>WIFI</tipoInter><SSID>LOJA</SSID><codigo>segredo123</codigo><tipoLan>"),
            std::string::npos);
}

TEST(Rede, AddressFieldsFollowTheLanType) {
  TRede rede;
  rede.tipoLan = lanIPFIX;
  rede.lanIP = "10.0.0.2";
  rede.lanMask = "255.0.0.0";
  rede.lanGW = "10.0.0.1";
  rede.lanDNS1 = "10.0.0.1";
  rede.lanDNS2 = "8.8.8.8";
  EXPECT_NE(Corpo(rede).find("<tipoLan>IPFIX</tipoLan><lanIP>10.0.0.2</lanIP><lanMask>255.0.0.0</lanMask><lanGW>"
                             "10.0.0.1</lanGW><lanDNS1>10.0.0.1</lanDNS1><lanDNS2>8.8.8.8</lanDNS2><proxy>"),
            std::string::npos);
  rede.tipoLan = lanDHCP;
  // Writing selects fields by tipoLan but does not clear the others: lanIP keeps its value and
  // would return with lanIPFIX.
  EXPECT_EQ(Corpo(rede).find("lanIP"), std::string::npos);
  EXPECT_EQ(rede.lanIP, "10.0.0.2");
  rede.tipoLan = lanPPPoE;
  rede.usuario = "u";
  rede.senha = "s";
  // The address fields are still set at this point; the unbroken run from tipoLan to proxy shows
  // that none of them is written.
  EXPECT_NE(Corpo(rede).find("<tipoLan>PPPoE</tipoLan><usuario>u</usuario><senha>s</senha><proxy>"), std::string::npos);
}

TEST(Rede, WrittenAndReadBack) {
  TRede rede;
  rede.tipoInter = infWIFI;
  rede.SSID = "LOJA";
  rede.seg = segWPA2;
  rede.codigo = "chave";
  rede.tipoLan = lanIPFIX;
  rede.lanIP = "10.0.0.2";
  rede.proxy = 1;
  rede.proxy_ip = "10.0.0.9";
  rede.proxy_porta = 3128;
  rede.proxy_user = "p";
  TRede lida;
  lida.SetAsXMLString(rede.AsXMLString());
  // Comparing the second writing with the first covers the fields that were written. A field the
  // writer leaves out would go unnoticed this way, so two values are also checked directly.
  EXPECT_EQ(lida.AsXMLString(), rede.AsXMLString());
  EXPECT_EQ(lida.seg, segWPA2);
  EXPECT_EQ(lida.proxy_porta, 3128);
}

TEST(Rede, CodesOutsideTheTables) {
  TRede rede;
  // Letter case does not matter, as wifi and wpa show, and the unknown X25 gives DHCP instead of
  // an error.
  rede.SetAsXMLString("<config><tipoInter>wifi</tipoInter><tipoLan>X25</tipoLan><seg>wpa</seg></config>");
  EXPECT_EQ(rede.tipoInter, infWIFI);
  EXPECT_EQ(rede.tipoLan, lanDHCP);
  EXPECT_EQ(rede.seg, segWPA);
  // A document without a config element does not keep the earlier reading: the Wi-Fi setting
  // returns to Ethernet.
  rede.SetAsXMLString("<outro/>");
  EXPECT_EQ(rede.tipoInter, infETHE);
}

}  // namespace
