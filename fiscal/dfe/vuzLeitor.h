// vuzLeitor: the tag-scanning reader of fiscal XML. It builds no tree: groups
// are cut out of the text by searching their start and end tags, level by
// level, and typed field values are read from the current group by searching
// the field's tags. Its limits are part of its contract, for every reader of
// the system relies on them: no namespaces, no element nested in one of its
// own name, the first occurrence wins unless an item number says otherwise.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/dfe/vuzGerador.h"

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
  std::string rExtrai(int nivel, const std::string& TagInicio, const std::string& TagFim = "", int item = 1);
  // The typed value of the first element TAG of Grupo (tag case ignored); a
  // stop tag hides the elements after it. Dates and times that are present
  // but malformed raise EConvertError; tcBoolStr, tcStrOrig and tcNumStr
  // raise Exception.
  TvuzValor rCampo(TvuzTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada = "");
  // A date-time field as rCampo(tcDatHor) reads it, with the UTC offset it
  // was written with ("-03:00"; "Z"; empty when it has none), so that writing
  // the document again reproduces it (TGerador::GetUTC).
  TDateTime rCampoDataHoraUTC(const std::string& TAG, std::string& UTC, const std::string& TAGparada = "");
  // The CNPJ text, or the CPF text when the CNPJ is blank.
  std::string rCampoCNPJCPF(const std::string& TAGparada = "");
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
  // The trimmed text of field TAG (upper-cased into TAGMaiusculo).
  std::string ConteudoCampo(const std::string& TAG, const std::string& TAGparada, std::string& TAGMaiusculo);
  // The first position (0-based) in Grupo of "<" + Token + ">" for each
  // token (upper case), ASCII case ignored; npos when none.
  struct TBuscaTag {
    std::string_view Token;
    size_t Posicao = std::string::npos;
  };
  void ProcurarTags(TBuscaTag* Buscas, size_t Quantas);
  std::string& Nivel(int Indice);

  std::vector<std::string> FNivel;  // entry 0 unused: level 0 is Arquivo itself
  std::vector<std::string> FGroup;

  // The tags of Grupo. The first fields read from a group are searched in
  // one pass each; after a few the group is indexed: each text between a "<"
  // and the next ">" (ASCII case ignored) with the position of its first
  // "<", in an open-addressing table. Both serve while Grupo holds the text
  // they were taken from.
  struct TTag {
    uint64_t Hash;
    uint32_t Posicao;  // of the "<"
    uint32_t Tamanho;  // UINT32_MAX: free slot
  };
  void IndexarGrupo();
  std::string FGrupoIndexado;
  std::vector<TTag> FTags;
  bool FIndexado = false;
  int FLeituras = 0;  // fields read from the text counted below
  const char* FGrupoContado = nullptr;
  size_t FTamanhoContado = 0;
};
