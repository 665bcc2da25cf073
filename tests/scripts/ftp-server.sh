#!/usr/bin/env bash
# Starts or stops a private FTP server (pyftpdlib) on loopback with one account whose
# login folder the tests fill with the files to fetch.
#   ftp-server.sh start ENV_FILE   starts it and appends TARVIK_FTP_HOST (address:port),
#                                  TARVIK_FTP_USER, TARVIK_FTP_PASSWORD and
#                                  TARVIK_FTP_ROOT (the login folder) to ENV_FILE
#   ftp-server.sh stop             stops it and removes its files
# Checkouts side by side get instances of their own (state folder and port).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=server-common.sh
. "$here/server-common.sh"
id=$(printf '%s' "$here" | cksum | cut -d' ' -f1)
state=/tmp/tarvik-ftp-$id
port=${TARVIK_FTP_PORT:-$((2121 + id % 200))}
user=atualizador
# Characters that would break a URL built from the login, and an accent.
password='s3nh@:c/ é'

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

start() {
  local env_file=$1
  /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null ||
    { echo "python3-pyftpdlib is not installed" >&2; exit 1; }
  [ -f "$state/ftpd.pid" ] && stop
  rm -rf "$state"
  mkdir -p "$state/root"
  # In a detached session, so that its pid is ours to stop.
  setsid /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -d "$state/root" \
    -u "$user" -P "$password" </dev/null >>"$state/ftpd.log" 2>&1 &
  echo $! >"$state/ftpd.pid"
  for _ in $(seq 1 100); do listening && break; sleep 0.1; done
  listening || { echo "FTP server did not start on port $port" >&2; cat "$state/ftpd.log" >&2; exit 1; }
  {
    echo "export TARVIK_FTP_HOST=127.0.0.1:$port"
    echo "export TARVIK_FTP_USER=$user"
    echo "export TARVIK_FTP_PASSWORD=$(printf '%q' "$password")"
    echo "export TARVIK_FTP_ROOT=$state/root"
  } >>"$env_file"
}

stop() {
  stop_pid_file "$state/ftpd.pid"
  rm -rf "$state"
}

dispatch "$@"
