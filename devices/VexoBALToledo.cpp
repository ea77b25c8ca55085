/*
 * Recognises which Toledo protocol a reply uses from where its terminators stand, counted from the
 * last STX, and cuts the weight out accordingly. The layouts are tried from the most specific to
 * the loosest, and the one found is kept in Protocolo, which SeparadorFechamento puts in the log.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"

TVexoBALToledo::TVexoBALToledo(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "Toledo"; }

std::string TVexoBALToledo::SeparadorFechamento() const { return " - Protocolo: " + Protocolo + " - Resposta: "; }

double TVexoBALToledo::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  const int a = PosUltimo("\x02", aResposta);
  const auto em = [&](int Posicao, char C) { return Copia(aResposta, Posicao, 1) == std::string(1, C); };
  std::string texto;
  if (Copia(aResposta, a + 1, 2) == "02" && em(a + 60, '\x03')) {
    texto = Trim(Copia(aResposta, a + 6, 6));
    // Sixty characters from the STX, which leaves out the ETX at a + 60.
    UltimaResposta = Copia(aResposta, a, 60);
    Protocolo = "Protocolo Eth";
  } else if (em(a + 21, '\r')) {
    texto = Trim(Copia(aResposta, a + 2, 6));
    // Decimais stays at 100 for later replies, whatever their protocol.
    if (aResposta.size() >= 9 && TestBit(static_cast<uint8_t>(aResposta[8]), 3)) Decimais = 100;
    Protocolo = "Protocolo A";
  } else if (const int etx = Pos("\x03", aResposta, a + 1); etx > 0) {
    texto = Trim(Copia(aResposta, a + 1, etx - a - 1));
    Protocolo = "Protocolo B";
  } else {
    const int cr = Pos("\r", aResposta, a + 1);
    texto = Copia(aResposta, a + 1, cr > 0 ? cr - a - 1 : static_cast<int>(aResposta.size()));
    texto = Trim(FastStringReplace(texto, "kg", ""));
    // Without a CR, Protocolo keeps the value from an earlier reply.
    if (cr > 0) Protocolo = "Protocolo C";
  }
  try {
    return Converter(TrocarSeparadores(texto), Decimais);
  } catch (const EConvertError&) {
    return Letras(texto, 0);
  }
}
