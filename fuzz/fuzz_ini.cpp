// The INI class over any text: read, written out and read again, it writes
// the same lines and holds the same values.
#include "fuzz/Propriedade.h"
#include "platform/IniFiles.h"

namespace {

// Every section with its key=value lines, as the INI answers them.
std::string Valores(const TMemIniFile& Ini) {
  std::string valores;
  TStringList secoes, linhas;
  Ini.ReadSections(secoes);
  for (int i = 0; i < secoes.Count(); ++i) {
    valores += "[" + secoes[i] + "]\n";
    Ini.ReadSectionValues(secoes[i], linhas);
    valores += linhas.Text();
  }
  return valores;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  TStringList entrada;
  entrada.SetText(fuzz::Texto(Dados, Tamanho));
  TMemIniFile ini;
  ini.SetStrings(entrada);
  TStringList escrita;
  ini.GetStrings(escrita);

  TMemIniFile relida;
  relida.SetStrings(escrita);
  TStringList reescrita;
  relida.GetStrings(reescrita);
  fuzz::Exigir(reescrita.Text() == escrita.Text(), "ler, escrever, ler e escrever dá as mesmas linhas", escrita.Text(),
               reescrita.Text());
  fuzz::Exigir(Valores(relida) == Valores(ini), "os valores relidos são os lidos", Valores(ini), Valores(relida));
  return 0;
}
