// The document validators over any text, for every kind: they answer with a
// message and never raise; a number they accept holds no control character,
// and its display form is accepted too.
#include "fiscal/base/VexoValidador.h"
#include "fuzz/Propriedade.h"

namespace {

// The kinds whose display form the validator reads back.
bool FormaDeExibicaoValida(TVexoValTipoDocto Tipo) {
  return Tipo == docCPF || Tipo == docCNPJ || Tipo == docCEP || Tipo == docCAEPF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  if (Tamanho < 2) return 0;
  // The first byte picks the kind, the second the state; the rest is the number.
  const auto tipo = static_cast<TVexoValTipoDocto>(Dados[0] % (docCNS + 1));
  static const char* const CUFs[] = {"SP", "GO", "BA", "MG", "PE", "RO", "TO", "SC", "", "sp"};
  const std::string uf = CUFs[Dados[1] % std::size(CUFs)];
  const std::string documento = fuzz::Texto(Dados + 2, Tamanho - 2);

  TVexoValidador v;
  v.TipoDocto = tipo;
  v.Complemento = uf;
  v.AjustarTamanho = Dados[1] & 0x80;
  v.SetDocumento(documento);
  const bool valido = v.Validar();
  fuzz::Exigir(valido == v.MsgErro().empty(), "válido exatamente quando não há mensagem", "", v.MsgErro());
  const std::string formatado = v.Formatar();
  if (!valido || v.DoctoValidado().empty()) return 0;
  for (char c : documento)
    fuzz::Exigir(static_cast<unsigned char>(c) >= 0x20 && c != '\x7F', "um número aceito não tem caractere de controle",
                 "", documento);
  if (FormaDeExibicaoValida(tipo) && !v.AjustarTamanho)
    fuzz::Exigir(ValidarDocumento(tipo, formatado, uf).empty(), "a forma de exibição de um número aceito é aceita",
                 documento, formatado);
  return 0;
}
