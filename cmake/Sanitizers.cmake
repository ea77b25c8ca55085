# The sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer (any
# finding ends the program) over the libraries that read outside input
# (fiscal documents, the tax authority's and the devices' answers, INI and
# compressed files, typed numbers and dates, other programs' window
# properties) and their tests, and the
# platform's database layer, whose Firebird back end must stay reachable
# with the dynamic type check on (its tests take seconds). The benchmarks
# are left out.
# With QUORSYS_SANITIZE_TELAS also the Qt test programs of the application,
# the sale and the back office, which drive the real forms over all of it
# (each in one process): they take nearly half the pass's build and
# nine tenths of its tests, which CI's two cores cannot spend, so they run
# there only in the plain pass, and under the sanitizers when asked
# (scripts/sanitize, README).
# The fiscal libraries that do not exist yet are taken as soon as their
# folder has a CMakeLists.txt. With clang the code is also instrumented for
# libFuzzer and the fuzz targets of fuzz/ are built.
option(QUORSYS_SANITIZE_TELAS "In the sanitizer build, also the Qt programs of the application, the sale and the back office" OFF)
set(QUORSYS_SANITIZE_FOLDERS
  platform
  platform/db
  platform/desktop
  fiscal/base
  fiscal/dfe
  fiscal/nfe/model
  fiscal/nfe
  report
  fiscal/nfe/danfe
  tef
  tef/telas
  sat
  sat/extrato
  devices
  testing
  app
  sale
  backoffice
)
# The Qt folders (the screens' libraries serve only those programs here).
if(NOT QUORSYS_SANITIZE_TELAS)
  list(REMOVE_ITEM QUORSYS_SANITIZE_FOLDERS report fiscal/nfe/danfe tef/telas sat/extrato app sale backoffice)
endif()

# The Qt screens' code spends most of its compile time parsing Qt's
# headers: in these folders each library and test program parses them once
# (a precompiled header) instead of once per source file.
set(QUORSYS_SANITIZE_PCH_FOLDERS report fiscal/nfe/danfe tef/telas sat/extrato app app/main sale backoffice)
set(QUORSYS_SANITIZE_PCH
  <string> <vector> <map> <memory> <functional> <optional>
  <QApplication> <QDialog> <QWidget> <QLabel> <QLineEdit> <QPushButton> <QComboBox> <QTableWidget>
  <QHeaderView> <QHBoxLayout> <QVBoxLayout> <QKeyEvent> <QTimer>)
# ccache keeps the compiles that use a precompiled header only when the
# header carries no time stamp (and the differences of the top-level
# CMakeLists.txt's launcher are allowed).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
# Their own tests (the report engine's, the receipts', the TEF screens') stay
# in the plain run: here these folders serve the programs above.
set(QUORSYS_SANITIZE_SEM_TESTES report fiscal/nfe/danfe tef/telas sat/extrato)

# The longest test programs run in parts, so that two cores share them
# (test_sale alone takes a third of the pass): QUORSYS_SANITIZE_PARTES_<program>.
set(QUORSYS_SANITIZE_PARTES_test_sale 6)
set(QUORSYS_SANITIZE_PARTES_test_app 2)
# And they start first: ctest, with no times of an earlier run (a fresh
# clone), starts the tests in the order they were added, which puts these,
# of the last folders, at the end, where the last of them run alone on cores
# the others have left. Seconds a part took on the last CI run:
# QUORSYS_SANITIZE_SEGUNDOS_<program>, ctest's COST.
set(QUORSYS_SANITIZE_SEGUNDOS_test_sale 600)
set(QUORSYS_SANITIZE_SEGUNDOS_test_backoffice 374)
set(QUORSYS_SANITIZE_SEGUNDOS_test_app 300)

# Optimised lightly, with line tables for the reports' stack traces.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only")
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1")
endif()
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
# Test programs of this size, built as position-independent executables,
# apply about a million relocations at every start, and the tests start
# many processes: here they are linked position-dependent.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)

# The fuzz targets' coverage instrumentation goes only into the libraries
# they link (cmake/Quorsys.cmake): on the screens and the tests it would only
# cost compile and run time.
set(QUORSYS_FUZZ_FOLDERS platform fiscal/base fiscal/dfe fiscal/nfe/model fiscal/nfe sat tef devices)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND QUORSYS_SANITIZE_FOLDERS fuzz)
endif()

# Leaks reported inside third-party libraries' caches are suppressed by the
# commented list in this file; every test runs with it.
set(QUORSYS_SANITIZER_OPTIONS "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
# An abort (an exception no one caught: "terminate called after throwing")
# is reported with the stack where it fell, as a sanitizer's finding is; the
# programs the tests start inherit it.
string(APPEND QUORSYS_SANITIZER_OPTIONS ";ASAN_OPTIONS=handle_abort=1")
