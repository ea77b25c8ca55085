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
        "${QUORSYS_LSAN_OPTIONS};GTEST_TOTAL_SHARDS=${partes};GTEST_SHARD_INDEX=${parte}")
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
