// V&SPague frames over any received text: the frame written back (escapes
// made bytes, as it goes on the wire) and read again holds the same lines;
// a value set on a request comes back from its wire text byte for byte; the
// frame's log shows no card number in clear; and the answer's keys mapped
// onto a response give no more instalments than its lists hold.
#include <string>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fuzz/Propriedade.h"
#include "platform/CodePages.h"
#include "tef/VexoTEFDVeSPague.h"
#include "tef/VexoTEFPayGoComum.h"

namespace {

// A line break inside a value is read as LF, whatever CR came before it.
std::string QuebrasEmLF(const std::string& Texto) {
  std::string r;
  for (size_t i = 0; i < Texto.size(); ++i) {
    size_t fim = i;
    while (fim < Texto.size() && Texto[fim] == '\r') ++fim;
    if (fim > i && fim < Texto.size() && Texto[fim] == '\n') i = fim;
    r += Texto[i];
  }
  return r;
}

// A run of 13 to 19 digits that masking would change is a card number in clear.
bool TemCartao(const std::string& Texto) { return MascararCartoesNoTexto(Texto) != Texto; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  const std::string fio = fuzz::Texto(Dados, Tamanho);
  TVexoTEFDVeSPagueCmd quadro;
  quadro.SetFrameEnvio(fio);
  TVexoTEFDVeSPagueCmd relido;
  relido.SetFrameEnvio(StringToBinaryString(quadro.FrameEnvio()));
  fuzz::Exigir(relido.Params().Text() == quadro.Params().Text(), "escrito e lido de novo, o quadro tem as mesmas linhas",
               quadro.Params().Text(), relido.Params().Text());

  fuzz::Exigir(!TemCartao(StringToBinaryString(quadro.Registro())), "o registro não mostra cartão", "",
               quadro.Registro());

  // The input as a value of a request: sent and read, it is the same text.
  const std::string texto = AnsiToNativeString(fio);
  TVexoTEFDVeSPagueCmd pedido;
  pedido.AddParamString("valor", texto);
  TVexoTEFDVeSPagueCmd recebido;
  recebido.SetFrameEnvio(StringToBinaryString(pedido.FrameEnvio()));
  const std::string lido = recebido.GetParamString("valor");
  // Blanks around a value are not kept, a line break is LF, and a value
  // cannot hold a quote that ends its line.
  if (texto == Trim(texto) && texto.find('"') == std::string::npos && AnsiToNativeString(Utf8ToAnsi(texto)) == texto)
    fuzz::Exigir(lido == QuebrasEmLF(texto), "um valor enviado volta igual", texto, lido);

  TVexoTEFDRespVeSPague resposta;
  for (int i = 0; i < quadro.Params().Count(); ++i) {
    const std::string nome = quadro.Params().Names(i);
    if (!nome.empty()) resposta.GravaInformacao(nome, quadro.GetParamString(nome));
  }
  resposta.ConteudoToProperty();
  fuzz::Exigir(static_cast<size_t>(resposta.Parcelas.Count()) <= Tamanho, "não mais parcelas do que as listas têm",
               std::to_string(Tamanho), std::to_string(resposta.Parcelas.Count()));
  return 0;
}
