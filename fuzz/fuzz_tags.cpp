// The receipt printers' tag language over any text:
// - with no tag registered the text comes back with only its tags
//   lower-cased, and decoding it again changes nothing;
// - with tags registered, the pieces handed to the collector make up the
//   result; with translation off the text passes untouched;
// - on the ESC/POS printer with its whole tag set, a text without "<" is
//   sent as it is, and any other either translates or raises its error.
#include <exception>
#include <string>

#include "devices/VexoPosPrinter.h"
#include "devices/VexoTagProcessor.h"
#include "fuzz/Propriedade.h"
#include "platform/SysUtils.h"

namespace {

TVexoPosPrinter& Impressora() {
  static TVexoPosPrinter* impressora = [] {
    auto* p = new TVexoPosPrinter;
    p->SetModelo(ppEscPosEpson);
    return p;
  }();
  return *impressora;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  const std::string texto = fuzz::Texto(Dados, Tamanho);

  TVexoTagProcessor vazio;
  const std::string puro = vazio.DecodificarTagsFormatacao(texto);
  fuzz::Exigir(puro.size() == texto.size() && LowerCase(puro) == LowerCase(texto),
               "sem tags registradas só as tags mudam, para minúsculas", texto, puro);
  fuzz::Exigir(vazio.DecodificarTagsFormatacao(puro) == puro, "decodificar de novo não muda nada", puro,
               vazio.DecodificarTagsFormatacao(puro));

  TVexoTagProcessor tags;
  tags.AddTags({"<n>", "</n>", "<c>", "</corte>"}, {}, false);
  tags.AddTags({"<ean13>", "<b1>", "<ignorar_tags>"}, {}, true);
  tags.OnTraduzirTag = [](const std::string& Tag, AnsiString& Traduzida) { Traduzida = "[" + Tag + "]"; };
  tags.OnTraduzirTagBloco = [](const std::string& Tag, const AnsiString& Conteudo, AnsiString& Traduzido) {
    Traduzido = "{" + Tag + Conteudo + "}";
  };
  std::string pedacos;
  tags.OnAdicionarBlocoResposta = [&](const AnsiString& Pedaco) { pedacos += Pedaco; };
  const std::string traduzido = tags.DecodificarTagsFormatacao(texto);
  fuzz::Exigir(pedacos == traduzido, "os pedaços formam o resultado", traduzido, pedacos);
  tags.TraduzirTags = false;
  fuzz::Exigir(tags.DecodificarTagsFormatacao(texto) == texto, "sem tradução o texto passa igual", texto,
               tags.DecodificarTagsFormatacao(texto));

  if (texto.find('<') == std::string::npos)
    fuzz::Exigir(Impressora().DecodificarTagsFormatacao(texto) == texto, "um texto sem tags vai como está", texto,
                 Impressora().DecodificarTagsFormatacao(texto));
  else
    try {
      Impressora().DecodificarTagsFormatacao(texto);
    } catch (const std::exception&) {  // an image that is no monochrome BMP or no file, a QR code too big
    }
  return 0;
}
