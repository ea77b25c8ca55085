# quorsys_library(<target> [LIBS ...]): the static library of one subsystem
# folder, made of every .cpp directly in the folder (a folder of headers only
# is an interface library). The repository root is the include root, so
# headers are included as "fiscal/base/VexoUtil.h".
function(quorsys_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    set(scope PUBLIC)
    add_library(${target} STATIC ${sources})
  else()
    set(scope INTERFACE)
    add_library(${target} INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} ${scope} ${ARG_LIBS})
  if(sources)
    quorsys_cabecalhos_qt(${target})
    file(RELATIVE_PATH pasta ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(QUORSYS_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND pasta IN_LIST QUORSYS_FUZZ_FOLDERS)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endif()
endfunction()

# quorsys_cabecalhos_qt(<target>): in the sanitizer build, the precompiled
# Qt headers of the folders that list them (cmake/Sanitizers.cmake).
function(quorsys_cabecalhos_qt target)
  file(RELATIVE_PATH pasta ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(QUORSYS_SANITIZE AND pasta IN_LIST QUORSYS_SANITIZE_PCH_FOLDERS)
    target_precompile_headers(${target} PRIVATE ${QUORSYS_SANITIZE_PCH})
  endif()
endfunction()

# The shared folder of the tests (official schemas, public data): the
# QUORSYS_SHARED_DIR given to cmake or the environment, else "shared" beside
# the source tree or beside one of its parents (a git worktree sits deeper).
if(NOT QUORSYS_SHARED_DIR)
  if(DEFINED ENV{QUORSYS_SHARED_DIR})
    set(QUORSYS_SHARED_DIR $ENV{QUORSYS_SHARED_DIR})
  else()
    set(QUORSYS_SHARED_DIR ${PROJECT_SOURCE_DIR}/../shared)
    get_filename_component(dir ${PROJECT_SOURCE_DIR} DIRECTORY)
    while(NOT EXISTS ${dir}/shared/schemas AND NOT dir STREQUAL "/")
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    if(EXISTS ${dir}/shared/schemas)
      set(QUORSYS_SHARED_DIR ${dir}/shared)
    endif()
  endif()
endif()

# quorsys_test_code(<target>): code that only tests run (the tests and the
# fakes of testing/) is optimised lightly, and not at all under the
# sanitizers: it compiles in half the time, and the code under test keeps
# the optimisation of its library.
function(quorsys_test_code target)
  if(QUORSYS_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# quorsys_tests(<target> <label> [LIBS ...]): one GoogleTest program of the
# folder's tests/*.cpp, each suite registered with CTest under the label.
function(quorsys_tests target label)
  if(NOT QUORSYS_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH pasta ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(QUORSYS_SANITIZE AND pasta IN_LIST QUORSYS_SANITIZE_SEM_TESTES)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_property(GLOBAL APPEND PROPERTY QUORSYS_TEST_PROGRAMS ${target})
  quorsys_test_code(${target})
  quorsys_cabecalhos_qt(${target})
  target_compile_definitions(${target} PRIVATE
    QUORSYS_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUORSYS_SHARED_DIR="${QUORSYS_SHARED_DIR}"
    QUORSYS_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  if(QUORSYS_SANITIZE)
    # Under the sanitizers a process costs far more to start than most tests
    # take: the program runs all its tests in one process (cmake/Sanitizado.sh),
    # or the longest ones in a few parts (GoogleTest's shards, see
    # cmake/Sanitizers.cmake) that ctest runs side by side.
    set(partes 1)
    if(QUORSYS_SANITIZE_PARTES_${target})
      set(partes ${QUORSYS_SANITIZE_PARTES_${target}})
    endif()
    math(EXPR ultima "${partes} - 1")
    foreach(parte RANGE ${ultima})
      set(nome ${target})
      if(partes GREATER 1)
        set(nome ${target}.${parte})
      endif()
      add_test(NAME ${nome} COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/Sanitizado.sh $<TARGET_FILE:${target}>
               --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${nome} PROPERTIES LABELS ${label} TIMEOUT 1800 ENVIRONMENT
        "${QUORSYS_SANITIZER_OPTIONS};GTEST_TOTAL_SHARDS=${partes};GTEST_SHARD_INDEX=${parte}")
      if(QUORSYS_SANITIZE_SEGUNDOS_${target})
        set_tests_properties(${nome} PROPERTIES COST ${QUORSYS_SANITIZE_SEGUNDOS_${target}})
      endif()
    endforeach()
    return()
  endif()
  # One CTest test per GoogleTest suite (cmake/SuitesGTest.cmake), listed when
  # ctest starts.
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${suites} CONTENT
    "set(ALVO ${target})
set(PROGRAMA \"$<TARGET_FILE:${target}>\")
set(PASTA \"${CMAKE_CURRENT_BINARY_DIR}\")
set(ROTULO ${label})
include(\"${PROJECT_SOURCE_DIR}/cmake/SuitesGTest.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites})
endfunction()

# quorsys_resources(<target> <folder> <function>): every file of the folder
# (beside the CMakeLists.txt) compiled into the target as a named resource,
# listed by <function> (see fiscal/base/VexoRecursos.h).
function(quorsys_resources target folder function)
  file(GLOB recursos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*)
  set(recursos_cpp ${CMAKE_CURRENT_BINARY_DIR}/${function}Dados.cpp)
  add_custom_command(OUTPUT ${recursos_cpp}
    COMMAND ${CMAKE_COMMAND} -DPASTA=${CMAKE_CURRENT_SOURCE_DIR}/${folder} -DSAIDA=${recursos_cpp}
            -DFUNCAO=${function} -P ${PROJECT_SOURCE_DIR}/cmake/Recursos.cmake
    DEPENDS ${recursos} ${PROJECT_SOURCE_DIR}/cmake/Recursos.cmake
    COMMENT "Recursos de ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE ${recursos_cpp})
endfunction()

# quorsys_unity_apart(<file>...): files of the calling folder whose
# file-local names (or headers) clash with another file's of the same target
# are compiled on their own in a unity build (QUORSYS_UNITY).
function(quorsys_unity_apart)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# quorsys_test_layers(): once every folder is in, the check that the fakes
# of testing/ bring no test program a library of ours that the program does
# not link by itself: a folder's tests link its library and the fakes, so
# a fake standing on a higher layer would let a call from the folder up to
# that layer link. The link graph of our targets (each library's link
# interface, each test program's own links) is written for the script
# cmake/CamadasDeTeste.cmake, which CTest runs (testing:CamadasDosTestes),
# and which is shown to fail on a graph with such a leak.
function(quorsys_test_layers)
  if(NOT QUORSYS_TESTS)
    return()
  endif()
  get_property(programs GLOBAL PROPERTY QUORSYS_TEST_PROGRAMS)
  set(ours)
  set(fakes)
  set(folders ${PROJECT_SOURCE_DIR})
  set(testing_folder ${PROJECT_SOURCE_DIR}/testing)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "LIBRARY$")
        cmake_path(IS_PREFIX testing_folder ${folder} fake)
        if(fake)
          list(APPEND fakes ${target})
        else()
          list(APPEND ours ${target})
        endif()
      endif()
    endforeach()
  endwhile()
  set(graph "set(PROGRAMAS ${programs})\nset(NOSSAS ${ours})\nset(FALSAS ${fakes})\n")
  foreach(target IN LISTS programs ours fakes)
    if(target IN_LIST programs)
      get_target_property(links ${target} LINK_LIBRARIES)
    else()
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    endif()
    # A static library's private links reach its users' link line too.
    string(REGEX REPLACE "\\$<LINK_ONLY:([^>]*)>" "\\1" links "${links}")
    set(kept)
    foreach(link IN LISTS links)
      if(link IN_LIST ours OR link IN_LIST fakes)
        list(APPEND kept ${link})
      endif()
    endforeach()
    string(APPEND graph "set(LIGA_${target} ${kept})\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/camadas_dos_testes.cmake "${graph}")
  add_test(NAME testing:CamadasDosTestes
           COMMAND ${CMAKE_COMMAND} -DGRAFO=${PROJECT_BINARY_DIR}/camadas_dos_testes.cmake
                   -P ${PROJECT_SOURCE_DIR}/cmake/CamadasDeTeste.cmake)
  # The check itself, on a graph whose fake links a layer above the folder
  # of the program that links it: it must name the leak.
  add_test(NAME testing:CamadasDosTestesAcusaVazamento
           COMMAND ${CMAKE_COMMAND} -DGRAFO=${PROJECT_SOURCE_DIR}/cmake/camadas_com_vazamento.cmake
                   -P ${PROJECT_SOURCE_DIR}/cmake/CamadasDeTeste.cmake)
  set_tests_properties(testing:CamadasDosTestes testing:CamadasDosTestesAcusaVazamento PROPERTIES LABELS testing)
  set_tests_properties(testing:CamadasDosTestesAcusaVazamento PROPERTIES
    PASS_REGULAR_EXPRESSION "test_baixa gets alta through testing/ \\(testing -> alta\\)")
endfunction()
