/*
 * Turns a TRede into its XML text in one pass of GerarXml, which appends to the generator in
 * document order. The interface, LAN type and proxy mode are written on every run, and each
 * decides whether the fields that depend on it follow. The caller picks up the text from
 * Gerador.ArquivoFormatoXML afterwards.
 */
#include "sat/vuzRedeW.h"

#include "fiscal/base/VexoUtil.h"

TRedeW::TRedeW(const TRede& ARede) : Rede(ARede) {
  Gerador.Opcoes.IdentarXML = true;
  Gerador.Opcoes.TamanhoIdentacao = 3;
}

bool TRedeW::GerarXml() {
  // Assigned, not appended, so a second run starts a new document instead of adding to the last.
  Gerador.ArquivoFormatoXML = std::string(CUTF8DeclaracaoXML) + std::string(sLineBreak);
  Gerador.wGrupo("config");
  Gerador.wCampo(tcStr, "C01", "tipoInter", 1, 4, 1, TipoInterfaceToStr(Rede.tipoInter),
                 "Tipo de interface de rede utilizada pelo Equipamento");
  // With infETHE an SSID or key still held in the object is left out, so it does not survive a
  // round trip through the text.
  if (Rede.tipoInter == infWIFI) {
    Gerador.wCampo(tcStr, "C02", "SSID", 1, 32, 0, Rede.SSID, "Nome da rede sem fio do estabelecimento");
    Gerador.wCampo(tcStr, "C03", "seg", 1, 25, 0, SegSemFioToStr(Rede.seg),
                   "Se a rede sem fio possui algum tipo de segurança");
    Gerador.wCampo(tcStr, "C04", "codigo", 1, 64, 0, Rede.codigo, "Frase ou chave de acesso à rede sem fio");
  }
  Gerador.wCampo(tcStr, "C05", "tipoLan", 1, 8, 1, TipoLanToStr(Rede.tipoLan), "Tipo de Rede LAN utilizada");
  if (Rede.tipoLan == lanPPPoE) {
    Gerador.wCampo(tcStr, "C11", "usuario", 1, 64, 0, Rede.usuario,
                   "Se a rede necessitar de usuário para obtenção do endereço IP");
    Gerador.wCampo(tcStr, "C12", "senha", 1, 64, 0, Rede.senha,
                   "Se a rede necessitar de senha para obtenção do endereço IP");
  }
  // This test and the PPPoE one exclude each other, and lanDHCP meets neither, so that type goes
  // out with no LAN fields after it.
  if (Rede.tipoLan == lanIPFIX) {
    Gerador.wCampo(tcStr, "C06", "lanIP", 1, 15, 0, Rede.lanIP, "Endereço IP");
    Gerador.wCampo(tcStr, "C07", "lanMask", 1, 15, 0, Rede.lanMask, "Máscara de sub-rede");
    Gerador.wCampo(tcStr, "C08", "lanGW", 1, 15, 0, Rede.lanGW, "Gateway Padrão");
    Gerador.wCampo(tcStr, "C09", "lanDNS1", 1, 15, 0, Rede.lanDNS1, "DNS preferencial");
    Gerador.wCampo(tcStr, "C10", "lanDNS2", 1, 15, 0, Rede.lanDNS2, "DNS alternativo");
  }
  Gerador.wCampo(tcInt, "C13", "proxy", 1, 1, 1, Rede.proxy,
                 "0= Não usa proxy, 1= Proxy com configuração, 2= Proxy transparente");
  // Modes 1 and 2 both write the proxy's address, port and login; mode 0 writes only the mode
  // itself.
  if (Rede.proxy > 0) {
    Gerador.wCampo(tcStr, "C14", "proxy_ip", 1, 15, 0, Rede.proxy_ip, "Endereço IP do Servidor Proxy");
    Gerador.wCampo(tcInt, "C15", "proxy_porta", 1, 5, 0, Rede.proxy_porta, "Porta TCP do Servidor Proxy");
    Gerador.wCampo(tcStr, "C16", "proxy_user", 1, 64, 0, Rede.proxy_user,
                   "Se o proxy necessitar de usuário para navegação");
    Gerador.wCampo(tcStr, "C17", "proxy_senha", 1, 64, 0, Rede.proxy_senha,
                   "Se o proxy necessitar de senha para navegação");
  }
  Gerador.wGrupo("/config");
  return Gerador.ListaDeAlertas.Count() == 0;
}
