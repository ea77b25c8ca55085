# A MariaDB server of a folder's own, on a local socket and with no network:
# the test command's private back office and the run command's demo back
# office (QUORSYS_RETAGUARDA=1). Sourced by scripts/test and scripts/run.

# inicia_mariadb FOLDER: the server of FOLDER (its data in FOLDER/mysql,
# made when missing; root without a password, through the socket
# FOLDER/mysqld.sock, its log FOLDER/mysqld.log, its temporary files in
# FOLDER/tmp: a server that starts clears the "#sql" files of its temporary
# folder, other servers' tables in a shared /tmp), started in the background
# and answering; MYSQL_PID and MYSQL_SOCKET name it.
inicia_mariadb() {
  local pasta usuario
  pasta=$1
  usuario=$(id -un)
  mkdir -p "$pasta/tmp"
  if [[ ! -d $pasta/mysql ]]; then
    mariadb-install-db --no-defaults --datadir="$pasta/mysql" --tmpdir="$pasta/tmp" --user="$usuario" --skip-test-db \
      --auth-root-authentication-method=normal >"$pasta/mysql-install.log" 2>&1 \
      || { cat "$pasta/mysql-install.log" >&2; rm -rf "$pasta/mysql"; return 1; }
  fi
  MYSQL_SOCKET=$pasta/mysqld.sock
  mariadbd --no-defaults --datadir="$pasta/mysql" --tmpdir="$pasta/tmp" --user="$usuario" --skip-networking \
    --socket="$MYSQL_SOCKET" --pid-file="$pasta/mysqld.pid" --log-error="$pasta/mysqld.log" \
    --innodb-buffer-pool-size=32M >"$pasta/mysqld.out" 2>&1 &
  MYSQL_PID=$!
  for _ in $(seq 1 300); do
    mariadb-admin --no-defaults --socket="$MYSQL_SOCKET" --user=root ping >/dev/null 2>&1 && return 0
    kill -0 "$MYSQL_PID" 2>/dev/null || { cat "$pasta/mysqld.log" >&2; return 1; }
    sleep 0.1
  done
  mariadb-admin --no-defaults --socket="$MYSQL_SOCKET" --user=root ping >/dev/null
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
