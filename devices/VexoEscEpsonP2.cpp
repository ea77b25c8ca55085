/*
 * Sets up the model in its constructor alone: it fills the Cmd table with fixed byte sequences and
 * lists the tags this printer cannot take, leaving all other behaviour to the base class.
 */
#include "devices/VexoEscEpsonP2.h"

#include "fiscal/base/VexoConsts.h"

TVexoEscEpsonP2::TVexoEscEpsonP2(TVexoPosPrinter* AOwner) : TVexoPosPrinterClass(AOwner) {
  ModeloStr = "EscEpsonP2";
  Cmd.Zera = Bytes({0x1B, 0x40, 0x0F});
  Cmd.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
  Cmd.EspacoEntreLinhas = Bytes({0x1B, 0x30});
  // Normal text uses the same byte as font B and LigaCondensado, so it prints condensed. Zera ends
  // with that byte too, which puts a freshly reset printer back in this state.
  Cmd.FonteNormal = Bytes({0x0F});
  Cmd.FonteA = Bytes({0x12});
  Cmd.FonteB = Bytes({0x0F});
  Cmd.LigaNegrito = Bytes({0x1B, 0x47});
  Cmd.DesligaNegrito = Bytes({0x1B, 0x48});
  Cmd.LigaExpandido = Bytes({0x1B, 0x57, 0x31});
  Cmd.DesligaExpandido = Bytes({0x1B, 0x57, 0x30});
  Cmd.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
  Cmd.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
  Cmd.LigaItalico = Bytes({0x1B, 0x34});
  Cmd.DesligaItalico = Bytes({0x1B, 0x35});
  Cmd.LigaCondensado = Bytes({0x0F});
  Cmd.DesligaCondensado = Bytes({0x12});
  for (const std::string& tag : cTAGS_BARRAS) TagsNaoSuportadas.Add(tag);
  for (const std::string& tag : cTAGS_ALINHAMENTO) TagsNaoSuportadas.Add(tag);
  for (const char* tag : {"<in>", "</in>", "</corte_parcial>", "</corte_total>", "<logo_imprimir>", "</abre_gaveta>",
                          "<abre_gaveta>", "</beep>", "<mp>"})
    TagsNaoSuportadas.Add(tag);
}
