/*
 * Sets the paths under C:\FwTEF, where the answer folder is rsp rather than resp and the program
 * has its own bin.
 */
#include "tef/VexoTEFDFoxWin.h"

TVexoTEFDFoxWin::TVexoTEFDFoxWin(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpFoxWin, "FwTEF") {
  SetArqReq(CaminhoTEF("C:\\FwTEF\\req\\intpos.001"));
  SetArqResp(CaminhoTEF("C:\\FwTEF\\rsp\\intpos.001"));
  SetArqSTS(CaminhoTEF("C:\\FwTEF\\rsp\\intpos.sts"));
  SetArqTemp(CaminhoTEF("C:\\FwTEF\\req\\intpos.tmp"));
  SetGPExeName(CaminhoTEF("C:\\FwTEF\\bin\\FwTEF.exe"));
}
