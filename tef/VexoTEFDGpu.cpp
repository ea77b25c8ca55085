/*
 * Sets paths under C:\TEF_GPU, with requests written in req, answers and status read from resp,
 * and GPU.exe beside both folders.
 */
#include "tef/VexoTEFDGpu.h"

TVexoTEFDGpu::TVexoTEFDGpu(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpTefGpu, "TEF_GPU") {
  SetArqReq(CaminhoTEF("C:\\TEF_GPU\\req\\intpos.001"));
  SetArqResp(CaminhoTEF("C:\\TEF_GPU\\resp\\intpos.001"));
  SetArqSTS(CaminhoTEF("C:\\TEF_GPU\\resp\\intpos.sts"));
  SetArqTemp(CaminhoTEF("C:\\TEF_GPU\\req\\intpos.tmp"));
  SetGPExeName(CaminhoTEF("C:\\TEF_GPU\\GPU.exe"));
}
