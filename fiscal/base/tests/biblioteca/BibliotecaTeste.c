/* A shared library no other part of the test program loads, for the
   run-time loading tests. */
const char* VersaoBibliotecaTeste(void) { return "1.0"; }
