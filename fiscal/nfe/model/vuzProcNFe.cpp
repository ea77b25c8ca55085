#include "fiscal/nfe/model/vuzProcNFe.h"

void TProcNFe::Assign(const TProcNFe& Source) {
  PathNFe = Source.PathNFe;
  PathRetConsReciNFe = Source.PathRetConsReciNFe;
  PathRetConsSitNFe = Source.PathRetConsSitNFe;
  tpAmb = Source.tpAmb;
  verAplic = Source.verAplic;
  chNFe = Source.chNFe;
  dhRecbto = Source.dhRecbto;
  dhRecbtoUTC = Source.dhRecbtoUTC;
  nProt = Source.nProt;
  digVal = Source.digVal;
  cStat = Source.cStat;
  xMotivo = Source.xMotivo;
  Versao = Source.Versao;
  cMsg = Source.cMsg;
  xMsg = Source.xMsg;
  XML_NFe = Source.XML_NFe;
  XML_prot = Source.XML_prot;
}
