// The tag reader over any text: groups and typed fields are cut out without
// reading outside the text, and a value read, written by the typed writer
// and read again is written the same (dates before 1900 included); the
// elements read in turn are those found by their numbers.
#include <exception>

#include "fiscal/dfe/vuzGerador.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "fuzz/Propriedade.h"

namespace {

constexpr TvuzTipoCampo CTipos[] = {tcStr, tcEsp, tcInt, tcInt64, tcDat, tcDatHor, tcHor, tcDatCFe,
                                    tcHorCFe, tcDatVcto, tcDatHorCFe, tcDe2, tcDe3, tcDe4, tcDe6, tcDe10};
// The kinds the writer writes in the form the reader reads.
constexpr TvuzTipoCampo CIdaEVolta[] = {tcInt, tcDat, tcDatHor, tcHor, tcDe2, tcDe4};

TvuzValor Valor(TvuzTipoCampo Tipo, const TvuzValor& Lido) {
  switch (Tipo) {
    case tcDat: case tcDatHor: case tcHor: return TvuzValor::DataHora(Lido.AsDateTime());
    default: return Lido;
  }
}

std::string Escrever(TvuzTipoCampo Tipo, const TvuzValor& Valor) {
  TGerador g;
  g.wCampo(Tipo, "X01", "v", 0, 99, 1, Valor);
  return "<a>" + g.ArquivoFormatoXML + "</a>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  if (Tamanho < 2) return 0;
  // The first byte picks the kind, the second the item; the rest is the XML.
  const TvuzTipoCampo tipo = CTipos[Dados[0] % std::size(CTipos)];
  const int item = Dados[1] % 4 + 1;
  TLeitor leitor;
  leitor.Arquivo = fuzz::Texto(Dados + 2, Tamanho - 2);
  try {
    if (!leitor.rExtrai(1, "a", "", item).empty()) {
      leitor.rExtrai(2, "b");
      leitor.rAtributo("Id", "b");
      leitor.rCampo(tipo, "v", "c");
    }
    leitor.Grupo = leitor.Arquivo;
    leitor.rCampoCNPJCPF("");
  } catch (const std::exception&) {
  }

  // Every element in turn is the one rExtrai finds by its number (the first
  // ones: finding each by number costs a pass of its own).
  TLeitor cada, porItem;
  cada.Arquivo = porItem.Arquivo = leitor.Arquivo;
  cada.rExtraiCada(1, "a", "", [&](int i) {
    if (i <= 32)
      fuzz::Exigir(cada.Grupo == porItem.rExtrai(1, "a", "", i), "cada elemento é o do seu número",
                   porItem.Grupo, cada.Grupo);
  });

  for (TvuzTipoCampo t : CIdaEVolta) {
    leitor.Grupo = leitor.Arquivo;
    TvuzValor lido;
    try {
      lido = leitor.rCampo(t, "v");
    } catch (const std::exception&) {
      continue;
    }
    const std::string primeira = Escrever(t, Valor(t, lido));
    TLeitor releitura;
    releitura.Arquivo = releitura.Grupo = primeira;
    const std::string segunda = Escrever(t, Valor(t, releitura.rCampo(t, "v")));
    fuzz::Exigir(primeira == segunda, "ler, escrever, ler e escrever dá o mesmo texto", primeira, segunda);
  }
  return 0;
}
