/*
 * Converts the network settings object to and from XML, in memory or through a file. Saving and
 * loading are thin layers over the two string methods, which hand the object to a short-lived
 * writer or reader. The tables below tie each enumerated value to its text.
 */
#include "sat/vuzRede.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzConversao.h"
#include "platform/CodePages.h"
#include "sat/vuzRedeR.h"
#include "sat/vuzRedeW.h"

namespace {
// One table serves both directions, so changing a row alters the text written and the text
// recognised together.
constexpr TLinhaConversao<TTipoInterface> CTipoInterface[] = {{"ETHE", infETHE}, {"WIFI", infWIFI}};
constexpr TLinhaConversao<TSegSemFio> CSegSemFio[] = {{"", segNONE},
                                                      {"WEP", segWEP},
                                                      {"WPA", segWPA},
                                                      {"WPA2", segWPA2},
                                                      {"WPAPERSONAL", segWPA_PERSONAL},
                                                      {"WPAENTERPRISE", segWPA_ENTERPRISE}};
constexpr TLinhaConversao<TTipoLan> CTipoLan[] = {{"DHCP", lanDHCP}, {"PPPoE", lanPPPoE}, {"IPFIX", lanIPFIX}};
}  // namespace

std::string TipoInterfaceToStr(TTipoInterface t) { return EnumeradoToStr(t, CTipoInterface); }
TTipoInterface StrToTipoInterface(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTipoInterface); }
std::string SegSemFioToStr(TSegSemFio t) { return EnumeradoToStr(t, CSegSemFio); }
TSegSemFio StrToSegSemFio(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CSegSemFio); }
std::string TipoLanToStr(TTipoLan t) { return EnumeradoToStr(t, CTipoLan); }
TTipoLan StrToTipoLan(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTipoLan); }

AnsiString TRede::AsXMLString() const {
  TRedeW writer(*this);
  writer.GerarXml();
  return writer.Gerador.ArquivoFormatoXML;
}

void TRede::SetAsXMLString(const AnsiString& AValue) {
  TRedeR reader(*this);
  // The text must be in place before LerXml runs; the reader is bound to this object, so nothing
  // is copied back afterwards.
  reader.Leitor.Arquivo = AValue;
  reader.LerXml();
}

bool TRede::LoadFromFile(const std::string& AFileName) {
  // Bytes become UTF-8 before parsing; SaveToFile has no matching conversion step and passes on
  // the writer's text as built.
  SetAsXMLString(TextFileToUtf8(ReadFileBytes(AFileName)));
  return true;
}

bool TRede::SaveToFile(const std::string& AFileName) const {
  WriteFileBytes(AFileName, AsXMLString());
  return true;
}
