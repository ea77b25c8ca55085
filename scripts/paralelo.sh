# Sourced by scripts/test and scripts/sanitize.
# testes_em_paralelo <MB>: how many test programs ctest runs at once. Half
# of the tests' time is spent waiting on other processes, servers and
# deadlines, so twice as many as the cores keep the cores busy; fewer when
# the memory available would not hold that many programs of <MB> each.
testes_em_paralelo() {
  local mb_por_teste=$1 nucleos livre_mb n
  nucleos=$(nproc)
  n=$((2 * nucleos))
  livre_mb=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)
  if [[ -n "$livre_mb" ]] && ((livre_mb / mb_por_teste < n)); then
    n=$((livre_mb / mb_por_teste))
  fi
  ((n < nucleos)) && n=$nucleos
  echo "$n"
}
