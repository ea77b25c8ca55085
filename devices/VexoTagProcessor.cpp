/*
 * Splits receipt text into plain pieces, simple tags and blocks, and joins their translations into
 * one byte string. Tags are looked up in a registry filled beforehand through AddTags, and the
 * actual bytes come from the translator callbacks. Block content is decoded by a recursive call
 * before its own translator runs, and a shared depth counter ensures that only the outermost call
 * reports finished pieces.
 */
#include "devices/VexoTagProcessor.h"

#include "fiscal/base/VexoUtil.h"

void TVexoTag::SetAjuda(const std::string& AValue) { FAjuda = VexoStr(AValue); }

void TVexoTag::SetNome(const std::string& AValue) {
  std::string nome = LowerCase(Trim(AValue));
  // The empty test must come first, as it guards the access to the first character; a blank name
  // ends up as "<>".
  if (nome.empty() || nome[0] != '<') nome = "<" + nome;
  if (!EndsStr(">", nome)) nome += ">";
  FNome = nome;
}

TVexoTag* TVexoTags::New() {
  auto* tag = new TVexoTag();
  Add(tag);
  return tag;
}

int TVexoTags::Add(TVexoTag* ATag) {
  const int indice = TVexoObjectList<TVexoTag>::Add(ATag);
  // Taken after the insertion, so numbering starts at 1.
  ATag->Sequencia = Count();
  return indice;
}

TVexoTag* TVexoTags::AcharTag(const std::string& NomeTag) const {
  const std::string nome = LowerCase(NomeTag);
  for (TVexoTag* tag : *this)
    if (tag->Nome() == nome) return tag;
  return nullptr;
}

void TVexoTagProcessor::AddTags(const std::vector<std::string>& ArrayTags,
                                const std::vector<std::string>& ArrayHelpTags, bool TagBloco) {
  for (size_t i = 0; i < ArrayTags.size(); ++i) {
    TVexoTag* tag = FTags.New();
    tag->SetNome(ArrayTags[i]);
    // The help list may be shorter than the tag list; the remaining tags keep an empty help text.
    if (i < ArrayHelpTags.size()) tag->SetAjuda(ArrayHelpTags[i]);
    tag->EhBloco = TagBloco;
  }
}

AnsiString TVexoTagProcessor::DecodificarTagsFormatacao(const AnsiString& AString) {
  if (!TraduzirTags) return AString;
  // The depth goes back whatever happens, a translator's exception included.
  struct TProfundidade {
    int& Chamada;
    explicit TProfundidade(int& C) : Chamada(++C) {}
    ~TProfundidade() { --Chamada; }
  } profundidade(FChamada);

  AnsiString resultado;
  const auto adicionar = [&](const AnsiString& Pedaco) {
    if (Pedaco.empty()) return;
    resultado += Pedaco;
    // Nested calls stay silent because their result is part of a block that the outer call reports
    // whole.
    if (FChamada <= 1 && OnAdicionarBlocoResposta) OnAdicionarBlocoResposta(Pedaco);
  };
  int processado = 0;  // the text is handled up to this (1-based) position
  std::string tag;
  int posTag = 0;
  AcharProximaTag(AString, processado + 1, tag, posTag);
  while (posTag > 0) {
    int tamanho = static_cast<int>(tag.size());
    // Positions are 1-based: in "a<n>b" the tag is at 2, so one character is copied from offset 0,
    // and processado then becomes 2 + 3 - 1 = 4, the offset of "b".
    adicionar(AString.substr(static_cast<size_t>(processado), static_cast<size_t>(posTag - processado - 1)));
    AnsiString traducao;
    const TVexoTag* registrada = FTags.AcharTag(tag);
    if (!registrada) {
      // Unknown tags stay in the text as written.
      traducao = tag;
    } else if (!registrada->EhBloco) {
      traducao = TraduzirTag(tag);
    } else {
      const std::string fechamento = "</" + tag.substr(1);
      std::string seguinte;
      int posSeguinte = posTag;
      int tamanhoSeguinte = tamanho;
      // Stops at the first matching closing tag, so blocks of the same name do not nest. Without
      // one, only the opening tag is dropped and the text after it is decoded as usual.
      do {
        AcharProximaTag(AString, posSeguinte + tamanhoSeguinte, seguinte, posSeguinte);
        tamanhoSeguinte = static_cast<int>(seguinte.size());
      } while (posSeguinte > 0 && seguinte != fechamento);
      if (posSeguinte > 0) {
        const size_t inicio = static_cast<size_t>(posTag - 1 + tamanho);
        traducao = TraduzirTagBloco(tag, AString.substr(inicio, static_cast<size_t>(posSeguinte - 1) - inicio));
        // The length now spans the whole block: "<x>12</x>" gives 6 - 1 + 4 = 9.
        tamanho = posSeguinte - posTag + tamanhoSeguinte;
      }
    }
    adicionar(traducao);
    processado = posTag + tamanho - 1;
    AcharProximaTag(AString, processado + 1, tag, posTag);
  }
  adicionar(AString.substr(static_cast<size_t>(processado)));
  return resultado;
}

AnsiString TVexoTagProcessor::TraduzirTag(const std::string& ATag) {
  AnsiString traduzida;
  if (!ATag.empty() && !IgnorarTags && OnTraduzirTag) OnTraduzirTag(ATag, traduzida);
  return traduzida;
}

AnsiString TVexoTagProcessor::TraduzirTagBloco(const std::string& ATag, const AnsiString& ConteudoBloco) {
  // The raw content is the result when tags are ignored, inside "<ignorar_tags>", or when no block
  // translator is set.
  AnsiString traduzido = ConteudoBloco;
  if (!ATag.empty() && !IgnorarTags && ATag != "<ignorar_tags>") {
    const AnsiString decodificado = DecodificarTagsFormatacao(ConteudoBloco);
    if (OnTraduzirTagBloco) OnTraduzirTagBloco(ATag, decodificado, traduzido);
  }
  return traduzido;
}

void TVexoTagProcessor::RetornarTags(TStringList& AStringList, bool IncluiAjuda) {
  AStringList.Clear();
  for (const TVexoTag* tag : FTags) {
    std::string linha = tag->Nome();
    if (IncluiAjuda) linha += std::string(tag->EhBloco ? " - Bloco" : "") + " - " + tag->Ajuda();
    AStringList.Add(linha);
  }
}
