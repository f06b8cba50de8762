# Sourced by window checks on a PostgreSQL database, after checkenv.sh: starts the throwaway test
# server in $tmp/pg (a check without one says it is skipped and ends with 0), stops it at exit
# after killing the processes pg_kill_pids prints (a check redefines it to name the programs it
# started), and exports
# its environment and ODBC settings. Sets pgstate and pgserver.
pgstate=$tmp/pg
pgserver=$(dirname "${BASH_SOURCE[0]}")/../../Shared/database/pgserver.sh
pg_kill_pids() { :; }
timeout -k 10 90 "$pgserver" start "$pgstate" || fail "the PostgreSQL test server did not start"
if [ -f "$pgstate/failed" ]; then
  echo "$check: skipped, no PostgreSQL test server: $(cat "$pgstate/failed")"
  exit 0
fi
# shellcheck disable=SC2046
trap 'kill -KILL $(pg_kill_pids) 2>/dev/null; timeout -k 10 60 "$pgserver" stop "$pgstate" >/dev/null; rm -rf "$tmp"' EXIT
# shellcheck disable=SC1091
. "$pgstate/env"
export ODBCINI=$pgstate/odbc.ini
