#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests: its own folder, a Unix socket in a
# short path, no TCP listener, no system service.
#   pg-test-server.sh start <state-dir> [--durable]
#                                         starts it (again, if it was left behind);
#                                         --durable: every commit synced as a shop's
#                                         server syncs it (the benchmarks' figures)
#   pg-test-server.sh stop  <state-dir>   stops it and removes its files
#   pg-test-server.sh crash <state-dir>   stops it at once, as a power cut would,
#                                         keeping its files
#   pg-test-server.sh stop-fast <state-dir>
#                                         stops it as an administrator does (its
#                                         sessions told and ended), keeping its files
#   pg-test-server.sh kill-postmaster <state-dir>
#                                         kills its main process; its sessions end
#                                         as they notice, its files stay
#   pg-test-server.sh pause|resume <state-dir>
#                                         stops and continues every process of it
#                                         (a server that does not answer)
#   pg-test-server.sh restart <state-dir> starts it again on the files it kept
# The server refuses to run as root: as root it runs as the "postgres" user the
# Debian package creates. <state-dir>/socket names the socket's folder.
set -euo pipefail

cmd=${1:?start or stop}
state=${2:?state folder}
durable=0
[ "${3:-}" = "--durable" ] && durable=1
mkdir -p "$state"
state=$(cd "$state" && pwd)

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/pg_ctl" ] || { echo "PostgreSQL server programs not found (Debian package postgresql)" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_server() {
  if [ -f "$state/socket" ]; then
    local dir; dir=$(cat "$state/socket")
    if [ -d "$dir/data" ]; then
      as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    rm -f "$state/socket"
  fi
}

server_dir() { cat "$state/socket"; }
server_pids() {
  local dir; dir=$(server_dir)
  local pm; pm=$(head -n 1 "$dir/data/postmaster.pid")
  echo "$pm" $(pgrep -P "$pm" || true)
}

case "$cmd" in
  stop) stop_server ;;
  crash)
    dir=$(server_dir)
    as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    ;;
  stop-fast)
    dir=$(server_dir)
    as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  kill-postmaster)
    dir=$(server_dir)
    pids=$(server_pids)
    pm=${pids%% *}
    kill -KILL "$pm"
    # Its processes end once they notice; it starts again only after.
    for p in $pids; do
      for _ in $(seq 600); do
        state=$(ps -o stat= -p "$p" 2>/dev/null || true)
        case "$state" in "" | Z*) break ;; esac
        sleep 0.05
      done
    done
    # A main process nobody reaped would pass for a running server: its
    # lock files go.
    case "$(ps -o stat= -p "$pm" 2>/dev/null || true)" in
      Z*) rm -f "$dir/data/postmaster.pid" "$dir"/.s.PGSQL.*.lock ;;
    esac
    ;;
  pause) kill -STOP $(server_pids) ;;
  resume) kill -CONT $(server_pids) ;;
  restart)
    dir=$(server_dir)
    as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    ;;
  start)
    stop_server
    dir=$(mktemp -d /tmp/lvpg.XXXXXX)
    echo "$dir" >"$state/socket"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    chmod 755 "$dir"
    as_server "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # Enough connections for every test program at once, each with its
    # worker connections. Throwaway data: nothing is synced, unless the
    # server stands in for a shop's (benchmarks), whose commits must survive
    # a power cut as the file's do.
    cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
max_connections = 300
shared_buffers = 256MB
CONF
    if [ "$durable" -eq 0 ]; then
      cat >>"$dir/data/postgresql.conf" <<CONF
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
    fi
    # Passwords are checked for the login tests' role; everyone else is
    # trusted on this private socket.
    cat >"$dir/data/pg_hba.conf" <<HBA
local all lv_pw_cashier scram-sha-256
local all all trust
HBA
    as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    echo "$dir"
    ;;
  *) echo "start, stop, crash, stop-fast, kill-postmaster, pause, resume or restart" >&2; exit 2 ;;
esac
