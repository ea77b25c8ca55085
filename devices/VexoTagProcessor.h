// The tag language of receipt text: "<n>" switches bold on, "</corte>" cuts
// the paper, digits between "<ean13>" and "</ean13>" print a barcode. The
// engine keeps the registry of known tags with their help texts and splits
// a byte text into plain text, simple tags and blocks, handing each tag to
// a translator; it knows no printer command itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fiscal/base/VexoBase.h"
#include "platform/Classes.h"

class TVexoTag {
public:
  std::string Ajuda() const { return FAjuda; }
  void SetAjuda(const std::string& AValue);
  bool EhBloco = false;
  // Lower case with its brackets ("<ean13>", "</corte>").
  const std::string& Nome() const { return FNome; }
  // "n" becomes "<n>", "</CORTE>" "</corte>".
  void SetNome(const std::string& AValue);
  int Sequencia = 0;
  int Tamanho() const { return static_cast<int>(FNome.size()); }

private:
  std::string FAjuda;
  std::string FNome;
};

class TVexoTags : public TVexoObjectList<TVexoTag> {
public:
  TVexoTag* Objects(int Index) const { return Items(Index); }
  TVexoTag* New();
  int Add(TVexoTag* ATag);
  // The first tag of that name (lower-cased, otherwise exact); null when none.
  TVexoTag* AcharTag(const std::string& NomeTag) const;
};

// A translator of a simple tag fills the bytes; of a block, receives the
// decoded content and the bytes (the raw content at first) and may replace
// them.
using TVexoTraduzirTag = std::function<void(const std::string& ATag, AnsiString& TagTraduzida)>;
using TVexoTraduzirTagBloco =
    std::function<void(const std::string& ATag, const AnsiString& ConteudoBloco, AnsiString& BlocoTraduzido)>;
using TVexoAdicionarBlocoResposta = std::function<void(const AnsiString& ABloco)>;

class TVexoTagProcessor {
public:
  void AddTags(const std::vector<std::string>& ArrayTags, const std::vector<std::string>& ArrayHelpTags,
               bool TagBloco);
  AnsiString DecodificarTagsFormatacao(const AnsiString& AString);
  AnsiString TraduzirTag(const std::string& ATag);
  AnsiString TraduzirTagBloco(const std::string& ATag, const AnsiString& ConteudoBloco);
  // One line per tag: its name, and with the help " - Bloco" for blocks
  // then " - " and the help text.
  void RetornarTags(TStringList& AStringList, bool IncluiAjuda = true);

  TVexoTags& Tags() { return FTags; }
  // Known tags are removed (blocks keep their raw content) instead of translated.
  bool IgnorarTags = false;
  // When false the text passes untouched.
  bool TraduzirTags = true;
  TVexoAdicionarBlocoResposta OnAdicionarBlocoResposta;
  TVexoTraduzirTag OnTraduzirTag;
  TVexoTraduzirTagBloco OnTraduzirTagBloco;

private:
  TVexoTags FTags;
  int FChamada = 0;
};
