// vuzLeitor: the tag-scanning reader of fiscal XML. It builds no tree: groups
// are cut out of the text by searching their start and end tags, level by
// level, and typed field values are read from the current group by searching
// the field's tags. Its limits are part of its contract, for every reader of
// the system relies on them: no namespaces, no element nested in one of its
// own name, the first occurrence wins unless an item number says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/dfe/vuzGerador.h"

// A text searched as XML, many times and from later and later positions:
// what lies inside a CDATA section is text, never found. The sections are
// followed from the text's start, as XML reads them, once, and only as far
// as the searches have gone, so that any number of searches of the text
// cost one pass over it.
class TTextoXML {
public:
  explicit TTextoXML(std::string_view Texto) : FTexto(Texto) {}
  std::string_view Texto() const { return FTexto; }
  // 0-based position of Agulha from Inicio on, npos when none: the reader's
  // substring search, fast on markup (where "<" is everywhere). SemCaixa:
  // ASCII case ignored (Agulha in upper case).
  size_t Posicao(std::string_view Agulha, size_t Inicio = 0);
  size_t PosicaoSemCaixa(std::string_view Agulha, size_t Inicio = 0);
  // Its first Tamanho characters, with the sections already found.
  TTextoXML Inicio(size_t Tamanho) const;
  // Pos when it lies outside every section; else the end of the one that
  // holds it (just after its "]]>"), npos when that one never ends.
  size_t ForaDeCDATA(size_t Pos);

private:
  struct TSecao {
    size_t Conteudo;  // just after its "<![CDATA["
    size_t Fim;       // just after its "]]>"; npos: up to the end
  };
  template <bool SemCaixa>
  size_t Procurar(std::string_view Agulha, size_t Inicio);

  std::string_view FTexto;
  std::vector<TSecao> FSecoes;  // in the text's order
  size_t FSeguinte = 0;         // from where the next section is looked for; npos: no more
};

// TTextoXML(Texto).Posicao(Agulha, Inicio), for a text searched once.
size_t PosicaoNoTexto(std::string_view Texto, std::string_view Agulha, size_t Inicio = 0);

// A start tag "<" + Nome whose first attribute is Atributo, as any program
// may write it: XML whitespace after the name and around the "=", either
// quote. Inicio is npos when there is none; FimAtributo is the position
// just after the value's closing quote.
struct TTagComAtributo {
  size_t Inicio = std::string_view::npos;
  size_t FimAtributo = 0;
  std::string_view Valor;
};
TTagComAtributo ProcurarTagComAtributo(TTextoXML& Texto, std::string_view Nome, std::string_view Atributo,
                                       size_t Inicio = 0);
TTagComAtributo ProcurarTagComAtributo(std::string_view Texto, std::string_view Nome, std::string_view Atributo,
                                       size_t Inicio = 0);

class TLeitor {
public:
  std::string Arquivo;  // the whole XML text
  std::string Grupo;    // the current group: what rCampo and rAtributo search
  // Decimal kinds read as digit strings with implied decimals.
  bool FloatIsIntString = false;

  TLeitor();

  // Arquivo := the file's lines, each followed by CR LF; raises the file
  // error when it cannot be read. The stream form takes the text as it is.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  bool CarregarArquivo(std::istream& Stream);

  // The item-th element TagInicio ... </TagFim> (TagFim empty: TagInicio)
  // inside the group last cut at level nivel - 1 (level 0: Arquivo); it
  // becomes the group of level nivel (1 to 10) and Grupo. Empty when absent,
  // the level then keeping what it had.
  std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {}, int item = 1);
  // Each element rExtrai finds with item 1, 2, 3 ... in turn, until one is
  // missing: Ler runs for each, with it as the group of level nivel and
  // Grupo, and gets its item number; the count is returned. Each search
  // starts where the one before ended (reading them all is one pass over
  // the text), and an element with no "</" + TagFim + ">" after it is the
  // last one.
  int rExtraiCada(int nivel, std::string_view TagInicio, std::string_view TagFim,
                  const std::function<void(int item)>& Ler);
  // The typed value of the first element TAG of Grupo (tag case ignored); a
  // stop tag hides the elements after it. Dates and times that are present
  // but malformed raise EConvertError; tcBoolStr, tcStrOrig and tcNumStr
  // raise Exception.
  TvuzValor rCampo(TvuzTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = {});
  // A date-time field as rCampo(tcDatHor) reads it, with the UTC offset it
  // was written with ("-03:00"; "Z"; empty when it has none), so that writing
  // the document again reproduces it (TGerador::GetUTC).
  TDateTime rCampoDataHoraUTC(std::string_view TAG, std::string& UTC, std::string_view TAGparada = {});
  // A status code (cStat): the number its digits write, whitespace around
  // them aside; 0, no code, for any other text, so that a damaged code is
  // never taken for the code its digits alone would make.
  int rCodigo(std::string_view TAG, std::string_view TAGparada = {});
  // The CNPJ text, or the CPF text when the CNPJ is blank.
  std::string rCampoCNPJCPF(std::string_view TAGparada = {});
  // The text of an attribute of Grupo ("Id" or "Id="), searched after Tag
  // when Tag is given; empty when absent. Never raises.
  TvuzValor rAtributo(const std::string& Atributo, const std::string& Tag = "");
  // 1-based position of the last occurrence of SubStr in S; 0 when none.
  int PosLast(std::string_view SubStr, std::string_view S) const;

  void GroupStore();
  // Grupo := the group last stored (taken off when ARemoveLast), or
  // Arquivo when none is stored.
  void GroupRestore(bool ARemoveLast = true);

private:
  // The tags of a text: for each "<" that a ">" follows, the text between
  // them (its token, ASCII case ignored) with the position of the first "<"
  // of each token, in an open-addressing table. Built for a text searched
  // many times, it keeps a copy to know when the text changed.
  class TIndiceTags {
  public:
    void Indexar(std::string_view Texto);
    bool Serve(std::string_view Texto) const { return FMontado && Texto == FTexto; }
    // Position of the first "<" of a token (upper case), npos when none.
    size_t Primeira(std::string_view Token) const;

  private:
    struct TTag {
      uint32_t Assinatura;  // of the token: its size, first and last characters
      uint32_t Posicao;     // of the "<"
      uint32_t Fecha;       // position of the ">"; 0: a free slot
    };
    // The slot where the search for a signature starts.
    size_t Inicio(uint32_t Assinatura) const;
    std::string_view Token(const TTag& Tag) const;
    void Inserir(const TTag& Nova);
    void Crescer();

    std::string FTexto;
    std::vector<TTag> FTags;  // a power of two of slots, at most half of them taken
    int FBits = 0;            // log2 of the slots
    size_t FOcupadas = 0;
    bool FMontado = false;
  };

  // Reads of the text held in one place, counted to decide when to index
  // it; a new text in the same place and of the same size only gets indexed
  // sooner.
  struct TContagem {
    const char* Dados = nullptr;
    size_t Tamanho = 0;
    int Leituras = 0;
    int Contar(std::string_view Texto);
  };

  // Whether the fields of Grupo are found through its index: once it has
  // been read from a few times; counts this read.
  bool GrupoIndexado();
  // The first position (0-based) in Texto, which is Grupo, of "<" + Token +
  // ">", ASCII case ignored (Token in upper case); npos when none.
  size_t ProcurarTag(TTextoXML& Texto, std::string_view Token, bool Indexado);
  // The first position (0-based) in Texto, which is Grupo, before Ate, of
  // "<" + TAG followed by XML whitespace, ASCII case ignored; npos when none.
  size_t AberturaComEspaco(TTextoXML& Texto, std::string_view TAG, size_t Ate);
  // The trimmed text of field TAG, within Grupo.
  std::string_view ConteudoCampo(std::string_view TAG, std::string_view TAGparada);
  // The group of rExtrai within the text of the level above, or nothing.
  bool CortarGrupo(TTextoXML& Acima, std::string_view TagInicio, std::string_view TagFim, int item,
                   std::string_view& Resultado);
  std::string& Nivel(int Indice);
  // A group found: trailing blanks off, it becomes level nivel and Grupo.
  std::string& Guardar(int nivel, std::string_view Grupo);

  std::vector<std::string> FNivel;  // entry 0 unused: level 0 is Arquivo itself
  std::vector<std::string> FGroup;

  // The fields of a group are searched in one pass each for the first reads,
  // then through its index.
  TIndiceTags FTagsGrupo;
  TContagem FLeiturasGrupo;
  // Room for the tags searched, kept from search to search.
  std::string FFechamento, FParada, FBusca;
};
