#!/usr/bin/env bash
# Starts or stops the throwaway MariaDB server of one test run (never the packaged service).
#   mariadbserver.sh start <state folder>   -> <state folder>/env (MARIADBTEST_SOCKET,
#                                              MARIADBTEST_PORT, MARIADBTEST_DIR), or
#                                              <state folder>/failed with the reason
#   mariadbserver.sh stop <state folder>
# A server that cannot start is not a failure of this script (the tests then skip and say why),
# except under CI=true.
set -u
cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop <state folder>" >&2; exit 2; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u mysql -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  if [ -f "$state/env" ]; then
    # shellcheck disable=SC1091
    . "$state/env"
    if [ -n "${MARIADBTEST_DIR:-}" ] && [ -d "$MARIADBTEST_DIR" ]; then
      as_owner mariadb-admin --no-defaults --socket="$MARIADBTEST_DIR/sock" -u root shutdown >/dev/null 2>&1 || true
      if [ -f "$MARIADBTEST_DIR/pid" ]; then
        pid=$(cat "$MARIADBTEST_DIR/pid" 2>/dev/null)
        for _ in $(seq 1 100); do
          [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
          sleep 0.1
        done
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
      fi
      rm -rf "$MARIADBTEST_DIR"
    fi
  fi
  rm -f "$state/env" "$state/failed"
}

fail() {
  echo "$1" > "$state/failed"
  echo "MariaDB test server could not start: $1"
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 0
}

case "$cmd" in
stop)
  stop_server
  exit 0
  ;;
start)
  mkdir -p "$state"
  stop_server
  for tool in mariadbd mariadb-install-db mariadb-admin mariadb; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || fail "$tool was not found (package mariadb-server)"
  done
  server=$(command -v mariadbd || echo /usr/sbin/mariadbd)
  if [ "$(id -u)" -eq 0 ] && ! id mysql >/dev/null 2>&1; then
    fail "running as root and there is no mysql user to run the server as"
  fi
  dir=$(mktemp -d /tmp/zdmariadbtest.XXXXXX) || fail "no temporary folder"
  chmod 700 "$dir"
  # A temporary folder of its own: the server names its temporary files by its process id, which
  # a server started at the same moment in another process namespace may share over /tmp (the
  # set-up then aborts on the other's file).
  mkdir "$dir/tmp"
  if [ "$(id -u)" -eq 0 ]; then chown mysql "$dir" "$dir/tmp"; fi
  if ! as_owner mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --auth-root-authentication-method=normal \
       --skip-test-db > "$dir/install.log" 2>&1; then
    reason=$(tail -n 1 "$dir/install.log")
    rm -rf "$dir"
    fail "mariadb-install-db failed: $reason"
  fi
  # The free port is taken by another process now and then between its choice and the server's
  # bind (tests start loopback servers side by side): a server that ends before it answers is
  # started again on another port.
  ready=0
  reason=
  for attempt in 1 2 3; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    as_owner "$server" --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$dir/sock" --pid-file="$dir/pid" \
      --bind-address=127.0.0.1 --port="$port" --character-set-server=latin1 > "$dir/server.log" 2>&1 < /dev/null &
    launched=$!
    for _ in $(seq 1 300); do
      if as_owner mariadb-admin --no-defaults --socket="$dir/sock" -u root ping >/dev/null 2>&1; then ready=1; break; fi
      kill -0 "$launched" 2>/dev/null || break
      sleep 0.1
    done
    [ "$ready" -eq 1 ] && break
    # The server's errors, not only its last line ("Aborting").
    reason=$(grep -a 'ERROR' "$dir/server.log" 2>/dev/null | tail -n 3 | tr '\n' ' ')
    kill -0 "$launched" 2>/dev/null && break
    echo "MariaDB test server ended before it answered (attempt $attempt): $reason"
  done
  {
    echo "MARIADBTEST_DIR=$dir"
    echo "MARIADBTEST_SOCKET=$dir/sock"
    echo "MARIADBTEST_PORT=$port"
  } > "$state/env"
  if [ "$ready" -ne 1 ]; then
    stop_server
    fail "the server did not answer within 30 s: $reason"
  fi
  echo "MariaDB test server on port $port ($dir)"
  exit 0
  ;;
*)
  echo "usage: $0 start|stop <state folder>" >&2
  exit 2
  ;;
esac
