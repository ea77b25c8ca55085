# cmake -DGRAFO=<graph> -P CamadasDeTeste.cmake: fails, naming each leak and
# the way it comes, when a test program gets through the fakes of testing/
# (FALSAS) a library of ours (NOSSAS) that the program's own links do not
# bring. The graph (written by quorsys_test_layers, cmake/Quorsys.cmake)
# holds PROGRAMAS, NOSSAS, FALSAS and, for each target, LIGA_<target>: a
# test program's own links, a library's link interface.
cmake_minimum_required(VERSION 3.25)
include(${GRAFO})

# Every target reached from the roots, each with the way it was reached
# (CAMINHO_<target>: "a -> b -> target").
macro(alcanca resultado)
  set(${resultado})
  set(fila ${ARGN})
  foreach(raiz IN LISTS fila)
    set(CAMINHO_${raiz} ${raiz})
  endforeach()
  while(fila)
    list(POP_FRONT fila alvo)
    if(NOT alvo IN_LIST ${resultado})
      list(APPEND ${resultado} ${alvo})
      foreach(ligado IN LISTS LIGA_${alvo})
        if(NOT ligado IN_LIST ${resultado} AND NOT ligado IN_LIST fila)
          set(CAMINHO_${ligado} "${CAMINHO_${alvo}} -> ${ligado}")
          list(APPEND fila ${ligado})
        endif()
      endforeach()
    endif()
  endwhile()
endmacro()

set(vazamentos)
foreach(programa IN LISTS PROGRAMAS)
  set(proprias)
  set(falsas)
  foreach(ligado IN LISTS LIGA_${programa})
    if(ligado IN_LIST FALSAS)
      list(APPEND falsas ${ligado})
    else()
      list(APPEND proprias ${ligado})
    endif()
  endforeach()
  alcanca(dele ${proprias})
  alcanca(pelas_falsas ${falsas})
  foreach(alvo IN LISTS pelas_falsas)
    if(alvo IN_LIST NOSSAS AND NOT alvo IN_LIST dele)
      string(APPEND vazamentos "\n  ${programa} gets ${alvo} through testing/ (${CAMINHO_${alvo}})")
    endif()
  endforeach()
endforeach()
if(vazamentos)
  message(FATAL_ERROR "Libraries of ours that test programs link only through the fakes, above their own:"
                      "${vazamentos}\nA fake that stands on a higher layer is a library apart, linked by the test programs of that\n"
                      "layer and above (as testing/nfe/ and testing/usb/).")
endif()
list(LENGTH PROGRAMAS n)
message(STATUS "${n} test programs: the fakes bring none a library above its own links")
