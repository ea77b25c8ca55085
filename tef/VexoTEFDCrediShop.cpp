/*
 * Request and temporary file share the req folder, answer and status the resp folder; the program,
 * vpos_tef.exe, lies directly above them.
 */
#include "tef/VexoTEFDCrediShop.h"

TVexoTEFDCrediShop::TVexoTEFDCrediShop(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpCrediShop, "CrediShop") {
  SetArqReq(CaminhoTEF("C:\\tef_cshp\\req\\intpos.001"));
  SetArqResp(CaminhoTEF("C:\\tef_cshp\\resp\\intpos.001"));
  SetArqSTS(CaminhoTEF("C:\\tef_cshp\\resp\\intpos.sts"));
  SetArqTemp(CaminhoTEF("C:\\tef_cshp\\req\\intpos.tmp"));
  SetGPExeName(CaminhoTEF("C:\\tef_cshp\\vpos_tef.exe"));
}
