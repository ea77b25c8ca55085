# Writes SAIDA, a C++ source holding every file of PASTA as a named resource
# (the file name without extension, upper-cased), listed by the function
# FUNCAO (fiscal/base/VexoRecursos.h). Run at build time through
# quorsys_resources: cmake -DPASTA=<folder> -DSAIDA=<file.cpp> -DFUNCAO=<name> -P Recursos.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB arquivos LIST_DIRECTORIES false "${PASTA}/*")
list(SORT arquivos)
set(dados "")
set(tabela "")
set(nomes "")
set(indice 0)
foreach(arquivo IN LISTS arquivos)
  get_filename_component(nome "${arquivo}" NAME_WE)
  string(TOUPPER "${nome}" nome)
  if(NOT nome MATCHES "^[A-Z0-9_]+$")
    message(FATAL_ERROR "resource name must be letters, digits and _: ${arquivo}")
  endif()
  if(nome IN_LIST nomes)
    message(FATAL_ERROR "two resources named ${nome}")
  endif()
  list(APPEND nomes "${nome}")
  file(SIZE "${arquivo}" tamanho)
  file(READ "${arquivo}" hex HEX)
  # 32 bytes a line, then a zero byte so that no array is ever empty.
  string(REGEX REPLACE "(................................................................)" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND dados "const unsigned char Recurso${indice}[] = {\n${bytes}0x00};\n\n")
  string(APPEND tabela "    {\"${nome}\", Recurso${indice}, ${tamanho}},\n")
  math(EXPR indice "${indice} + 1")
endforeach()
if(indice EQUAL 0)
  message(FATAL_ERROR "no resource in ${PASTA}")
endif()
set(conteudo "// Generated at build time from ${PASTA}: do not edit.
#include \"fiscal/base/VexoRecursos.h\"

namespace {

${dados}const TRecursoEmbutido Recursos[] = {
${tabela}};

}  // namespace

std::span<const TRecursoEmbutido> ${FUNCAO}() { return Recursos; }
")
file(WRITE "${SAIDA}" "${conteudo}")
