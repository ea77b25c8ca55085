/*
 * Points the common file exchange at C:\ger_convenio, with a status file ending in .ok; the
 * program sits apart, in C:\ger_convcard.
 */
#include "tef/VexoTEFDConvCard.h"

TVexoTEFDConvCard::TVexoTEFDConvCard(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpConvCard, "ConvCard") {
  SetArqReq(CaminhoTEF("C:\\ger_convenio\\tx\\crtsol.001"));
  SetArqResp(CaminhoTEF("C:\\ger_convenio\\rx\\crtsol.001"));
  SetArqSTS(CaminhoTEF("C:\\ger_convenio\\rx\\crtsol.ok"));
  SetArqTemp(CaminhoTEF("C:\\ger_convenio\\tx\\crtsol.tmp"));
  SetGPExeName(CaminhoTEF("C:\\ger_convcard\\convcard.exe"));
}
