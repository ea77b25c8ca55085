/*
 * Fills a TRede from XML text that the caller puts in Leitor.Arquivo before calling LerXml.
 */
#include "sat/vuzRedeR.h"

TRedeR::TRedeR(TRede& ARede) : Rede(ARede) {}

bool TRedeR::LerXml() {
  Rede.Clear();
  // Besides testing for the group, this call makes config the text that the rCampo calls below
  // search, so it must come first.
  if (Leitor.rExtrai(1, "config").empty()) return true;
  auto texto = [&](std::string_view TAG) { return Leitor.rCampo(tcStr, TAG).AsString(); };
  auto inteiro = [&](std::string_view TAG) { return Leitor.rCampo(tcInt, TAG).AsInteger(); };
  // The lookups require this flag but it is not consulted: the value they return is used either
  // way.
  bool ok;
  Rede.tipoInter = StrToTipoInterface(ok, texto("tipoInter"));
  Rede.SSID = texto("SSID");
  Rede.seg = StrToSegSemFio(ok, texto("seg"));
  Rede.codigo = texto("codigo");
  Rede.tipoLan = StrToTipoLan(ok, texto("tipoLan"));
  Rede.lanIP = texto("lanIP");
  Rede.lanMask = texto("lanMask");
  Rede.lanGW = texto("lanGW");
  Rede.lanDNS1 = texto("lanDNS1");
  Rede.lanDNS2 = texto("lanDNS2");
  Rede.usuario = texto("usuario");
  Rede.senha = texto("senha");
  Rede.proxy = inteiro("proxy");
  Rede.proxy_ip = texto("proxy_ip");
  Rede.proxy_porta = inteiro("proxy_porta");
  Rede.proxy_user = texto("proxy_user");
  Rede.proxy_senha = texto("proxy_senha");
  return true;
}
