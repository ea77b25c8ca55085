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
foreach(linha IN LISTS linhas)
  if(NOT linha MATCHES "^([^ ]+)\\.( +#.*)?$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(NOT suite MATCHES "(^|/)DISABLED_")
    add_test("${ALVO}:${suite}" "${PROGRAMA}" "--gtest_filter=${suite}.*")
    set_tests_properties("${ALVO}:${suite}" PROPERTIES WORKING_DIRECTORY "${PASTA}" LABELS "${ROTULO}" TIMEOUT 900)
  endif()
endforeach()
