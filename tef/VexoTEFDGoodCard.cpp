/*
 * Puts the four exchange files in one folder, C:\good, so only their names tell request, answer,
 * status and temporary apart.
 */
#include "tef/VexoTEFDGoodCard.h"

TVexoTEFDGoodCard::TVexoTEFDGoodCard(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpGoodCard, "GoodCard") {
  SetArqReq(CaminhoTEF("C:\\good\\getreq.dat"));
  SetArqResp(CaminhoTEF("C:\\good\\getresp.dat"));
  SetArqSTS(CaminhoTEF("C:\\good\\getstat.dat"));
  SetArqTemp(CaminhoTEF("C:\\good\\gettemp.dat"));
  SetGPExeName(CaminhoTEF("C:\\good\\GETGoodMed.exe"));
}
