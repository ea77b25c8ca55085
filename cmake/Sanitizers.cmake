# The sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer (any
# finding ends the program) over the libraries that read outside input
# (fiscal documents, the tax authority's and the devices' answers, INI and
# compressed files, typed numbers and dates, other programs' window
# properties) and their tests, and the
# platform's database layer, whose Firebird back end must stay reachable
# with the dynamic type check on (its tests take seconds); no Qt code and no
# application.
# The fiscal libraries that do not exist yet are taken as soon as their
# folder has a CMakeLists.txt. With clang the code is also instrumented for
# libFuzzer and the fuzz targets of fuzz/ are built.
set(QUORSYS_SANITIZE_FOLDERS
  platform
  platform/db
  platform/desktop
  fiscal/base
  fiscal/dfe
  fiscal/nfe/model
  fiscal/nfe
  tef
  sat
  devices
  testing
)

# Optimised lightly, with line tables for the reports' stack traces.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only")
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1")
endif()
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
  list(APPEND QUORSYS_SANITIZE_FOLDERS fuzz)
endif()

# Leaks reported inside third-party libraries' caches are suppressed by the
# commented list in this file; every test runs with it.
set(QUORSYS_LSAN_OPTIONS "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
