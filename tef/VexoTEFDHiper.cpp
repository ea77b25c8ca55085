/*
 * Sets paths under C:\HiperTEF; the exchange files are spelled IntPos, capitals that count
 * wherever the file system is case-sensitive.
 */
#include "tef/VexoTEFDHiper.h"

TVexoTEFDHiper::TVexoTEFDHiper(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpHiperTef, "HiperTEF") {
  SetArqReq(CaminhoTEF("C:\\HiperTEF\\req\\IntPos.001"));
  SetArqResp(CaminhoTEF("C:\\HiperTEF\\resp\\IntPos.001"));
  SetArqSTS(CaminhoTEF("C:\\HiperTEF\\resp\\IntPos.sts"));
  SetArqTemp(CaminhoTEF("c:\\HiperTEF\\req\\IntPos.tmp"));
  SetGPExeName(CaminhoTEF("C:\\HiperTEF\\HiperTEF.exe"));
}
