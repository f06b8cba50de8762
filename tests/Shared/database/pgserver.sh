#!/usr/bin/env bash
# Starts or stops the throwaway PostgreSQL server of one test run, and writes the private ODBC
# configuration the database tests use.
#   pgserver.sh start <state folder>   -> <state folder>/env (PGTEST_PORT, PGTEST_DIR) and
#                                         <state folder>/odbc.ini, or <state folder>/failed
#   pgserver.sh stop <state folder>
#   pgserver.sh halt <state folder>    -> the server stops (fast: its sessions are ended), its data kept
#   pgserver.sh resume <state folder>  -> the halted server runs again on the same port
# A server that cannot start is not a failure of this script (the tests then skip and say why),
# except under CI=true.
set -u
cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop|halt|resume <state folder>" >&2; exit 2; }

stop_server() {
  if [ -f "$state/env" ]; then
    # shellcheck disable=SC1091
    . "$state/env"
    if [ -n "${PGTEST_DIR:-}" ] && [ -d "$PGTEST_DIR" ]; then
      as_owner "$PGTEST_BIN/pg_ctl" -D "$PGTEST_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
      rm -rf "$PGTEST_DIR"
    fi
  fi
  rm -f "$state/env" "$state/failed"
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

fail() {
  echo "$1" > "$state/failed"
  echo "PostgreSQL test server could not start: $1"
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 0
}

# The server's options: loopback only, socket in the cluster's folder, no durability needed.
server_opts() {  # server_opts <port> <cluster folder>
  echo "-c listen_addresses=127.0.0.1 -c port=$1 -c unix_socket_directories=$2 -c fsync=off" \
    "-c synchronous_commit=off -c full_page_writes=off -c shared_buffers=32MB -c max_connections=200"
}

bindir() {
  local d
  if command -v pg_config >/dev/null 2>&1; then
    d=$(pg_config --bindir 2>/dev/null)
    if [ -x "$d/initdb" ]; then echo "$d"; return; fi
  fi
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$d/initdb" ]; then echo "$d"; return; fi
  done
}

case "$cmd" in
stop)
  PGTEST_BIN=$(bindir)
  stop_server
  exit 0
  ;;
halt|resume)
  [ -f "$state/env" ] || { echo "no running test server in $state" >&2; exit 1; }
  # shellcheck disable=SC1091
  . "$state/env"
  if [ "$cmd" = halt ]; then
    as_owner "$PGTEST_BIN/pg_ctl" -D "$PGTEST_DIR/data" -m fast -w -t 30 stop >/dev/null
  else
    as_owner "$PGTEST_BIN/pg_ctl" -D "$PGTEST_DIR/data" -o "$(server_opts "$PGTEST_PORT" "$PGTEST_DIR")" \
      -l "$PGTEST_DIR/server.log" -w -t 30 start >/dev/null
  fi
  exit $?
  ;;
start)
  mkdir -p "$state"
  PGTEST_BIN=$(bindir)
  stop_server
  [ -n "$PGTEST_BIN" ] || fail "initdb was not found (pg_config --bindir, /usr/lib/postgresql/*/bin)"
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    fail "running as root and there is no postgres user to run the server as"
  fi
  dir=$(mktemp -d /tmp/zdpgtest.XXXXXX) || fail "no temporary folder"
  chmod 700 "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
  if ! as_owner "$PGTEST_BIN/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --no-sync \
       > "$dir/initdb.log" 2>&1; then
    reason=$(tail -n 1 "$dir/initdb.log")
    rm -rf "$dir"
    fail "initdb failed: $reason"
  fi
  # The free port is taken by another process now and then between its choice and the server's
  # bind (tests start loopback servers side by side): a start that fails is tried again on
  # another port.
  started=0
  for attempt in 1 2 3; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    opts=$(server_opts "$port" "$dir")
    if as_owner "$PGTEST_BIN/pg_ctl" -D "$dir/data" -o "$opts" -l "$dir/server.log" -w -t 30 start \
         > /dev/null 2>&1; then
      started=1
      break
    fi
    reason=$(grep -a -E 'FATAL|ERROR' "$dir/server.log" 2>/dev/null | tail -n 3 | tr '\n' ' ')
    echo "PostgreSQL test server did not start (attempt $attempt): $reason"
  done
  if [ "$started" -ne 1 ]; then
    rm -rf "$dir"
    fail "pg_ctl start failed: $reason"
  fi
  {
    echo "PGTEST_DIR=$dir"
    echo "PGTEST_PORT=$port"
    echo "PGTEST_BIN=$PGTEST_BIN"
  } > "$state/env"
  cat > "$state/odbc.ini" <<INI
[zdpg]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=postgres
Username=postgres
UseServerSidePrepare=1

[zdsqlite]
Driver=SQLite3
Database=$state/dsn.sqlite
Timeout=10000
INI
  echo "PostgreSQL test server on port $port ($dir)"
  exit 0
  ;;
*)
  echo "usage: $0 start|stop|halt|resume <state folder>" >&2
  exit 2
  ;;
esac
