#include "devices/VexoBALModelos.h"

// Sixteen characters, the weight in characters 8 to 14.
TVexoBALWeightechWT3000_ABS::TVexoBALWeightechWT3000_ABS(TVexoComponent* AOwner) : TVexoBALWeightechWT1000(AOwner) {
  FModeloStr = "Weightech WT3000_ABS";
  FTamanho = 16;
  FInicioPeso = 8;
}
