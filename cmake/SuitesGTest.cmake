# Read by ctest before it runs (quorsys_tests): one test per GoogleTest suite
# of PROGRAMA, named <ALVO>:<suite> and running that suite's cases in one
# process (gtest_filter). A suite costs one program start instead of one per
# case, which is most of the time of the short cases. The suites are listed
# by the program itself each time ctest starts, so a new suite needs no cmake
# run. A suite of disabled cases only is left out, as the program leaves it.
if(NOT EXISTS "${PROGRAMA}")
  # Not built: a test that fails and says so.
  add_test("${ALVO}_NAO_COMPILADO" "${ALVO}_NAO_COMPILADO")
  return()
endif()
execute_process(COMMAND "${PROGRAMA}" --gtest_list_tests
  WORKING_DIRECTORY "${PASTA}" OUTPUT_VARIABLE lista RESULT_VARIABLE resultado ERROR_VARIABLE erros TIMEOUT 60)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "${PROGRAMA} --gtest_list_tests: ${resultado}\n${lista}${erros}")
endif()
# A suite's line is its name and a dot (a typed suite adds "  # TypeParam = ...");
# its cases follow, indented, and are dropped here (a parameter's text may
# hold any character).
string(REGEX REPLACE "\n [^\n]*" "" lista "${lista}")
string(REPLACE "\n" ";" linhas "${lista}")
# The suites that take longest start first: ctest starts the tests of a
# fresh build (no times of an earlier run) in the order they were added,
# which leaves the longest of the last programs to run alone at the end on
# cores the others have left. Seconds each took on a quiet two-core CI run
# (those over 20 s), ctest's COST.
set(segundos
  "test_sale:Passos/FalhasImportacao=184"
  "test_sale:Parado/RetaguardaForaDoAr=150"
  "test_sale:Morto/RetaguardaForaDoAr=150"
  "test_sale:Tipos/Importacoes=99"
  "test_sale:CaixasConcorrentes=79"
  "test_backoffice:ContasReceberProxy=58"
  "test_app:Servidores/CaixaParado=55"
  "test_app:Casos/ServidorReiniciado=49"
  "test_sale:Tipos/RetaguardaParada=49"
  "test_sale:Instantes/FalhasRetaguarda=40"
  "test_app:Retaguardas/CaixaUnico=47"
  "test_sale:Acertos/ConciliacaoPendente=45"
  "test_sale:ReciboNaImpressora=41"
  "test_sale:PortaOuFila/TeclasReais_=41"
  "test_sale:Tipos/CozinhaParada=38"
  "test_sale:Tipos/RetaguardaMorta=37"
  "test_sale:Tipos/PreparadaDesfeita=35"
  "test_sale:Firebird/PreparadaDesfeita=34"
  "test_sale:Retaguardas/Orcamentos=31"
  "test_app:AtualizadorTest=31"
  "test_sale:Tipos/ImportacaoCortada=30"
  "test_sale:Tipos/DevolucaoParada=29"
  "test_app:Casos/CaixaQueCaiu=28"
  "test_app:CamadaTEF=26"
  "test_sale:ReciboNaPorta/1=25"
  "test_sale:ReciboNaPorta/0=25"
  "test_sale:Passos/FalhasNaFila=24"
  "test_platform_db:Servidores/ServidorParado=24"
  "test_app:FormAtualizadorTest=22"
  "test_sale:Listas/ListaMuda=22"
  "test_sale:FirebirdSemCaminho/PreparadaSemCaixa=21"
  "test_sale:PassoLimitado=20"
  "test_tef:ClienteBanese=20"
)
foreach(linha IN LISTS linhas)
  if(NOT linha MATCHES "^([^ ]+)\\.( +#.*)?$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(NOT suite MATCHES "(^|/)DISABLED_")
    add_test("${ALVO}:${suite}" "${PROGRAMA}" "--gtest_filter=${suite}.*")
    set_tests_properties("${ALVO}:${suite}" PROPERTIES WORKING_DIRECTORY "${PASTA}" LABELS "${ROTULO}" TIMEOUT 900)
    foreach(custo IN LISTS segundos)
      if(custo MATCHES "^(.*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL "${ALVO}:${suite}")
        set_tests_properties("${ALVO}:${suite}" PROPERTIES COST ${CMAKE_MATCH_2})
      endif()
    endforeach()
  endif()
endforeach()
