# A MariaDB server of a folder's own, on a local socket and with no network:
# the test command's private back office and the run command's demo back
# office (QUORSYS_RETAGUARDA=1). Sourced by scripts/test and scripts/run.

# inicia_mariadb FOLDER [ligado]: the server of FOLDER (its data in
# FOLDER/mysql, made when missing; root without a password, through the
# socket FOLDER/mysqld.sock, its log FOLDER/mysqld.log, its temporary files
# in FOLDER/tmp: a server that starts clears the "#sql" files of its
# temporary folder, other servers' tables in a shared /tmp), started in the
# background and answering: a server takes connections on its socket before
# it serves them, so it counts as started once it answered a login (a
# ping), however long its start takes on a loaded machine, up to
# MARIADB_LIMITE seconds (120), after which it fails naming what it waited
# for, with the end of the server's log. MYSQL_PID and MYSQL_SOCKET name
# it. With "ligado" the server ends with the shell that started it, however
# that shell ends (the test command's: a run that was killed leaves no
# server); without it, it outlives that shell (the demo back office, which
# the next run uses as it is).
inicia_mariadb() {
  local pasta usuario limite ligado=()
  pasta=$1
  usuario=$(id -un)
  [[ ${2:-} == ligado ]] && ligado=(setpriv --pdeathsig KILL)
  mkdir -p "$pasta/tmp"
  if [[ ! -d $pasta/mysql ]]; then
    mariadb-install-db --no-defaults --datadir="$pasta/mysql" --tmpdir="$pasta/tmp" --user="$usuario" --skip-test-db \
      --auth-root-authentication-method=normal >"$pasta/mysql-install.log" 2>&1 \
      || { cat "$pasta/mysql-install.log" >&2; rm -rf "$pasta/mysql"; return 1; }
  fi
  MYSQL_SOCKET=$pasta/mysqld.sock
  "${ligado[@]}" mariadbd --no-defaults --datadir="$pasta/mysql" --tmpdir="$pasta/tmp" --user="$usuario" \
    --skip-networking --socket="$MYSQL_SOCKET" --pid-file="$pasta/mysqld.pid" --log-error="$pasta/mysqld.log" \
    --innodb-buffer-pool-size=32M >"$pasta/mysqld.out" 2>&1 &
  MYSQL_PID=$!
  limite=$((SECONDS + ${MARIADB_LIMITE:-120}))
  until mariadb-admin --no-defaults --socket="$MYSQL_SOCKET" --user=root ping >/dev/null 2>&1; do
    if ! kill -0 "$MYSQL_PID" 2>/dev/null; then
      echo "inicia_mariadb: o servidor terminou sem responder a um login em $MYSQL_SOCKET; $pasta/mysqld.log:" >&2
      tail -n 40 "$pasta/mysqld.log" >&2
      return 1
    fi
    if ((SECONDS >= limite)); then
      echo "inicia_mariadb: o servidor não respondeu a um login em $MYSQL_SOCKET em ${MARIADB_LIMITE:-120} s;" \
        "$pasta/mysqld.log:" >&2
      tail -n 40 "$pasta/mysqld.log" >&2
      return 1
    fi
    sleep 0.1
  done
}

# para_mariadb: the server inicia_mariadb started, stopped and waited for.
para_mariadb() {
  if [[ -n ${MYSQL_PID:-} ]]; then
    kill "$MYSQL_PID" 2>/dev/null || true
    wait "$MYSQL_PID" 2>/dev/null || true
    MYSQL_PID=""
  fi
}

# inicia_retaguarda_demo TILL_FOLDER: the demo back office of a till folder,
# its server in TILL_FOLDER/retaguarda; the first time, the databases the
# till reads ("retaguarda", the back office, and "f_auto", the fuel
# station's automation) made from the tests' schema (testing/retaguarda.sql,
# testing/posto.sql) with the demo rows (scripts/retaguarda-demo.sql); it
# keeps what the till did to them from one run to the next. Run from the
# repository's folder.
inicia_retaguarda_demo() {
  local pasta=${1%/}/retaguarda
  # Another run of the same till folder (a receipt-only instance beside the
  # fiscal one) started it already: it is shared, and stopped by that run.
  MYSQL_SOCKET=$pasta/mysqld.sock
  MYSQL_PID=""
  if mariadb-admin --no-defaults --socket="$MYSQL_SOCKET" --user=root ping >/dev/null 2>&1; then
    # Or one started by hand, or left by a run that was killed: said, since
    # nothing here stops it.
    echo "retaguarda de demonstração já em execução em $MYSQL_SOCKET: usada como está e não parada ao fim" \
      "(para pará-la: mariadb-admin --socket=$MYSQL_SOCKET -u root shutdown)" >&2
    return 0
  fi
  inicia_mariadb "$pasta" || return 1
  [[ -e $pasta/demo-carregada ]] && return 0
  {
    echo "create database if not exists retaguarda character set utf8mb4; use retaguarda;"
    cat testing/retaguarda.sql
    echo "create database if not exists f_auto character set utf8mb4; use f_auto;"
    cat testing/posto.sql
    cat scripts/retaguarda-demo.sql
  } | mariadb --no-defaults --socket="$MYSQL_SOCKET" --user=root || return 1
  touch "$pasta/demo-carregada"
}
