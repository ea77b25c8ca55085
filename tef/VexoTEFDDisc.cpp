/*
 * Sets paths under C:\TEF_Disc: the request is paired with a temporary file in req, the answer
 * with a status in resp.
 */
#include "tef/VexoTEFDDisc.h"

TVexoTEFDDisc::TVexoTEFDDisc(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpTefDisc, "TEF_Disc") {
  SetArqReq(CaminhoTEF("C:\\TEF_Disc\\req\\intpos.001"));
  SetArqResp(CaminhoTEF("C:\\TEF_Disc\\resp\\intpos.001"));
  SetArqSTS(CaminhoTEF("C:\\TEF_Disc\\resp\\intpos.sts"));
  SetArqTemp(CaminhoTEF("C:\\TEF_Disc\\req\\intpos.tmp"));
  SetGPExeName(CaminhoTEF("C:\\TEF_Disc\\tef_Disc.exe"));
}
