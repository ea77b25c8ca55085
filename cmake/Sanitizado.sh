#!/usr/bin/env bash
# A test program of the sanitizer build. LeakSanitizer's leak check at exit
# stops the program's threads with a tracer of its own, and that tracer
# sometimes crashes ("Tracer caught signal 11") after every test passed:
# a fault of the leak checker, not a finding. Only then is the program run
# once more; a finding or a failed test ends the run as it is.
set -uo pipefail
saida=$(mktemp)
trap 'rm -f "$saida"' EXIT
"$@" 2>&1 | tee "$saida"
rc=${PIPESTATUS[0]}
if [[ $rc != 0 ]] && grep -q "^Tracer caught signal" "$saida" &&
  ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|\[  FAILED  \]" "$saida"; then
  echo "O verificador de vazamentos falhou ao terminar; o programa roda outra vez."
  "$@"
  rc=$?
fi
exit "$rc"
