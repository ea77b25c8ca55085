// The scale frames of every model over any reply: the reading is a finite
// number; a weight (any value but "no weight" and the status codes) comes
// only from a reply that holds the digits it was read from, never from a
// frame without them; and the same reply read again gives the same reading.
//
// The first byte picks the model (past the last one: the generic parser,
// with the next two bytes as its field's start and length); the rest is the
// reply.
#include <cmath>
#include <exception>
#include <string>

#include "devices/VexoBAL.h"
#include "fuzz/Propriedade.h"

namespace {

constexpr int CModelos = 34;  // balNenhum .. balLenkeLK2500

bool Codigo(double Peso) { return Peso == 0 || Peso == -1 || Peso == -2 || Peso == -9 || Peso == -10; }

bool TemDigito(const std::string& Resposta, bool DigitosAltos) {
  for (const char c : Resposta) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (DigitosAltos && b >= 0xB0 && b <= 0xB9)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  if (Tamanho < 3) return 0;
  const int escolha = Dados[0] % (CModelos + 1);
  TVexoBAL balanca;
  if (escolha < CModelos) {
    balanca.SetModelo(static_cast<TVexoBALModelo>(escolha));
  } else {
    balanca.SetModelo(balGenerica);
    balanca.SetPosIni(Dados[1] % 32);
    balanca.SetPosFim(Dados[2] % 32);
  }
  const std::string resposta = fuzz::Texto(Dados + 3, Tamanho - 3);
  // A parser may raise: the reading then is a read error, as the read makes it.
  const auto ler = [&] {
    try {
      return balanca.InterpretarRepostaPeso(resposta);
    } catch (const std::exception&) {
      return -9.0;
    }
  };
  const double peso = ler();
  const std::string modelo = balanca.ModeloStr();
  fuzz::Exigir(std::isfinite(peso), "a leitura é um número", modelo, std::to_string(peso));
  if (!Codigo(peso))
    fuzz::Exigir(TemDigito(resposta, escolha == balSaturno), "um peso só de uma resposta com os seus dígitos", modelo,
                 std::to_string(peso));
  const double denovo = ler();
  fuzz::Exigir(denovo == peso || (std::isnan(denovo) && std::isnan(peso)), "a mesma resposta dá a mesma leitura",
               std::to_string(peso), std::to_string(denovo));
  return 0;
}
