/*
 * Sets the exchange paths under C:\TEF_DIAL; TVexoTEFDPayGo::Inicializar can switch to these same
 * paths, so keep the two lists equal.
 */
#include "tef/VexoTEFDDial.h"

TVexoTEFDDial::TVexoTEFDDial(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpTefDial, "TEF_DIAL") {
  SetArqReq(CaminhoTEF("C:\\TEF_DIAL\\req\\intpos.001"));
  SetArqResp(CaminhoTEF("C:\\TEF_DIAL\\resp\\intpos.001"));
  SetArqSTS(CaminhoTEF("C:\\TEF_DIAL\\resp\\intpos.sts"));
  SetArqTemp(CaminhoTEF("C:\\TEF_DIAL\\req\\intpos.tmp"));
  SetGPExeName(CaminhoTEF("C:\\TEF_DIAL\\tef_dial.exe"));
}
