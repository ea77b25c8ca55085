/*
 * Turns a model number into the driver object that talks to that scale. Callers work through the
 * TVexoBALClass interface, so this switch is where a model is tied to its concrete class. A new
 * driver needs its own case here, or its model silently gets the generic class.
 */
#include "devices/VexoBALModelos.h"

// The caller owns the driver. Each call builds a new one, so state learned from replies, such as
// Decimais or Protocolo in TVexoBALToledo, starts again from its defaults.
std::unique_ptr<TVexoBALClass> CriarDriverBAL(TVexoBALModelo AModelo, TVexoBAL* AOwner) {
  switch (AModelo) {
    case balFilizola: return std::make_unique<TVexoBALFilizola>(AOwner);
    case balToledo: return std::make_unique<TVexoBALToledo>(AOwner);
    // Not interchangeable with balToledo2090N: this driver reads the second line of a reply, the
    // other a frame from STX to ETX.
    case balToledo2090: return std::make_unique<TVexoBALToledo2090>(AOwner);
    case balToledo2180: return std::make_unique<TVexoBALToledo2180>(AOwner);
    case balUrano: return std::make_unique<TVexoBALUrano>(AOwner);
    case balLucasTec: return std::make_unique<TVexoBALLucasTec>(AOwner);
    case balMagna: return std::make_unique<TVexoBALMagna>(AOwner);
    case balDigitron: return std::make_unique<TVexoBALDigitron>(AOwner);
    case balMagellan: return std::make_unique<TVexoBALMagellan>(AOwner);
    case balUranoPOP: return std::make_unique<TVexoBALUranoPOP>(AOwner);
    case balLider: return std::make_unique<TVexoBALLider>(AOwner);
    case balRinnert: return std::make_unique<TVexoBALRinnert>(AOwner);
    case balMuller: return std::make_unique<TVexoBALMuller>(AOwner);
    case balSaturno: return std::make_unique<TVexoBALSaturno>(AOwner);
    case balAFTS: return std::make_unique<TVexoBALAFTS>(AOwner);
    // This driver replaces the reading loop and sends no request; balLibratekWT3000IR supplies
    // only a parser.
    case balLibratek: return std::make_unique<TVexoBALLibratek>(AOwner);
    case balMicheletti: return std::make_unique<TVexoBALMicheletti>(AOwner);
    case balAlfa: return std::make_unique<TVexoBALAlfa>(AOwner);
    case balToledo9091_8530_8540: return std::make_unique<TVexoBALToledo9091_8530_8540>(AOwner);
    case balWeightechWT1000: return std::make_unique<TVexoBALWeightechWT1000>(AOwner);
    case balMarelCG62XL: return std::make_unique<TVexoBALMarelCG62XL>(AOwner);
    case balWeightechWT3000_ABS: return std::make_unique<TVexoBALWeightechWT3000_ABS>(AOwner);
    case balToledo2090N: return std::make_unique<TVexoBALToledo2090N>(AOwner);
    case balToledoBCS21: return std::make_unique<TVexoBALToledoBCS21>(AOwner);
    case balPrecision: return std::make_unique<TVexoBALPrecision>(AOwner);
    case balDigitron_UL: return std::make_unique<TVexoBALDigitron_UL>(AOwner);
    case balLibratekWT3000IR: return std::make_unique<TVexoBALLibratekWT3000IR>(AOwner);
    case balToledoTi420: return std::make_unique<TVexoBALToledoTi420>(AOwner);
    case balWeightechWT27R_ETH: return std::make_unique<TVexobalWeightechWT27R_ETH>(AOwner);
    case balCapital: return std::make_unique<TVexoBALCapital>(AOwner);
    case balMarte: return std::make_unique<TVexoBALMarte>(AOwner);
    case balLenkeLK2500: return std::make_unique<TVexoBALLenkeLK2500>(AOwner);
    // A model without a case gets the generic driver, so the result is never null.
    default: return std::make_unique<TVexoBALClass>(AOwner);
  }
}
