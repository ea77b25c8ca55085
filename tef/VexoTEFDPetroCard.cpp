/*
 * Gives the text-file base class PetroCard's four exchange paths and its program, each path passed
 * through CaminhoTEF.
 */
#include "tef/VexoTEFDPetroCard.h"

TVexoTEFDPetroCard::TVexoTEFDPetroCard(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpPetrocard, "PetroCard") {
  SetArqReq(CaminhoTEF("C:\\CardTech\\req\\intpos.001"));
  SetArqResp(CaminhoTEF("C:\\CardTech\\resp\\intpos.001"));
  SetArqSTS(CaminhoTEF("C:\\CardTech\\resp\\intpos.sts"));
  SetArqTemp(CaminhoTEF("C:\\CardTech\\req\\intpos.tmp"));
  SetGPExeName(CaminhoTEF("C:\\CardTech\\sac.exe"));
}
