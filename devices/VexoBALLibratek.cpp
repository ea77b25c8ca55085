/*
 * Listens to the scale until a reply gives a positive weight or the time runs out. LePeso repeats
 * LeSerial, which reads one reply, has InterpretarRepostaPeso parse it and logs both. The parser
 * leaves the weight text in FTextoPeso for the closing log line, and UltimoPesoLido carries the
 * result back to the loop.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALLibratek::TVexoBALLibratek(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Libratek";
  FPedido.clear();
  // PosFim is used as a length: the weight is characters 7 to 15, sign included.
  PosIni = 7;
  PosFim = 9;
}

std::string TVexoBALLibratek::SeparadorFechamento() const { return " , Resposta: "; }

double TVexoBALLibratek::LePeso(int MillisecTimeOut) {
  UltimoPesoLido = 0;
  UltimaResposta.clear();
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(MillisecTimeOut, 0));
  while (UltimoPesoLido <= 0 && GetTickCount64() < prazo) {
    const uint64_t agora = GetTickCount64();
    LeSerial(static_cast<int>(prazo - agora));
  }
  return UltimoPesoLido;
}

void TVexoBALLibratek::LeSerial(int MillisecTimeOut) {
  UltimoPesoLido = 0;
  UltimaResposta.clear();
  // Cleared so that a failed read does not log the text of the reply before it.
  FTextoPeso.clear();
  try {
    UltimaResposta = FDevice.LeString(MillisecTimeOut);
    GravaLog("- " + Hora() + " RX <- " + UltimaResposta, true);
    UltimoPesoLido = InterpretarRepostaPeso(UltimaResposta);
  } catch (const std::exception&) {
    // Also reached when an "ST" reply holds no readable number, since the parser lets that
    // exception through.
    UltimoPesoLido = cPesoErroLeitura;
  }
  GravarFechamento(FTextoPeso);
}

// "ST" stable, "OL" overload (negative with "-" as seventh character), "US"
// unstable; the weight from PosIni, PosFim characters long.
double TVexoBALLibratek::InterpretarRepostaPeso(const AnsiString& aResposta) {
  FTextoPeso = TrocarSeparadores(Trim(Copia(aResposta, PosIni, PosFim)));
  const std::string estado = Copia(aResposta, 1, 2);
  if (estado == "ST") return LerDecimal(FTextoPeso);
  if (estado == "OL") return Copia(aResposta, 7, 1) == "-" ? cPesoNegativo : cPesoSobrecarga;
  if (estado == "US") return cPesoInstavel;
  return 0;
}
