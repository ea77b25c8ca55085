# A graph for the check of cmake/CamadasDeTeste.cmake: the fake `testing`
# links `alta`, above `baixa`, whose test program links it; `test_alta`
# links `alta` itself and is fine.
set(PROGRAMAS test_baixa test_alta)
set(NOSSAS baixa alta)
set(FALSAS testing)
set(LIGA_test_baixa baixa testing)
set(LIGA_test_alta alta testing)
set(LIGA_baixa)
set(LIGA_alta baixa)
set(LIGA_testing alta)
