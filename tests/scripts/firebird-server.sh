#!/usr/bin/env bash
# Starts or stops a real Firebird 3 server on loopback for the tests.
#   firebird-server.sh start ENV_FILE   starts it, creates a fresh ERP database and
#                                       writes TARVIK_FB_* variables to ENV_FILE
#   firebird-server.sh stop             stops the server if start launched it
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
state=/tmp/tarvik-firebird
port=${TARVIK_FB_PORT:-3050}

password() {
  # shellcheck disable=SC1091
  . /etc/firebird/3.0/SYSDBA.password
  echo "$ISC_PASSWORD"
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

start() {
  local env_file=$1
  mkdir -p "$state"
  if ! listening; then
    install -d -o firebird -g firebird /run/firebird3.0
    su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever -pidfile $state/fbguard.pid" \
      || su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever"
    for _ in $(seq 1 100); do listening && break; sleep 0.1; done
    listening || { echo "Firebird server did not start on port $port" >&2; exit 1; }
    touch "$state/started-here"
  fi
  local db_dir=$state/db
  install -d -o firebird -g firebird "$db_dir"
  # A fresh database per start, so runs that share the server do not meet.
  local db
  db=$db_dir/erp-$(date +%s%N).fdb
  local pw
  pw=$(password)
  "$here/../../scripts/create-erp-db.sh" "127.0.0.1/$port:$db" SYSDBA "$pw"
  cat >"$env_file" <<VARS
export TARVIK_FB_HOST=127.0.0.1
export TARVIK_FB_PORT=$port
export TARVIK_FB_DATABASE=$db
export TARVIK_FB_USER=SYSDBA
export TARVIK_FB_PASSWORD=$pw
VARS
}

stop() {
  [ -f "$state/started-here" ] || return 0
  if [ -f "$state/fbguard.pid" ]; then
    kill "$(cat "$state/fbguard.pid")" 2>/dev/null || true
  else
    pkill -x fbguard 2>/dev/null || true
  fi
  for _ in $(seq 1 50); do listening || break; sleep 0.1; done
  pkill -x firebird 2>/dev/null || true
  rm -rf "$state"
}

case "${1:-}" in
  start) start "${2:?env file}" ;;
  stop) stop ;;
  *) echo "usage: $0 start ENV_FILE | stop" >&2; exit 2 ;;
esac
