#!/usr/bin/env bash
# Starts or stops a real SMTP server (aiosmtpd) on loopback for the tests, with three
# listeners: plain with AUTH, STARTTLS and implicit TLS (smtp-server.py).
#   smtp-server.sh start ENV_FILE   makes a test certificate, starts the server and
#                                   appends the TARVIK_SMTP_* variables to ENV_FILE
#   smtp-server.sh stop             stops it and removes its files
# Received messages land in $TARVIK_SMTP_DIR/messages; ports are chosen by the system,
# so checkouts side by side get servers of their own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=server-common.sh
. "$here/server-common.sh"
id=$(printf '%s' "$here" | cksum | cut -d' ' -f1)
state=/tmp/tarvik-smtp-$id
password=senha-de-teste

start() {
  local env_file=$1
  /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null ||
    { echo "python3-aiosmtpd is not installed" >&2; exit 1; }
  [ -f "$state/server.pid" ] && stop
  rm -rf "$state"
  mkdir -p "$state/out"
  # A self-signed certificate for localhost and 127.0.0.1, trusted by nobody but the
  # tests that name it.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$state/key.pem" -out "$state/cert.pem" 2>/dev/null
  setsid /usr/bin/python3 "$here/smtp-server.py" "$state/out" "$state/cert.pem" \
    "$state/key.pem" "$password" "$state/ports" </dev/null >>"$state/server.log" 2>&1 &
  echo $! >"$state/server.pid"
  for _ in $(seq 1 100); do [ -f "$state/ports" ] && break; sleep 0.1; done
  [ -f "$state/ports" ] || { echo "SMTP server did not start" >&2; cat "$state/server.log" >&2; exit 1; }
  local plain starttls tls
  read -r plain starttls tls <"$state/ports"
  cat >>"$env_file" <<VARS
export TARVIK_SMTP_HOST=127.0.0.1
export TARVIK_SMTP_PORT_PLAIN=${plain#plain=}
export TARVIK_SMTP_PORT_STARTTLS=${starttls#starttls=}
export TARVIK_SMTP_PORT_TLS=${tls#tls=}
export TARVIK_SMTP_PASSWORD=$password
export TARVIK_SMTP_CERT=$state/cert.pem
export TARVIK_SMTP_DIR=$state/out
VARS
}

stop() {
  stop_pid_file "$state/server.pid"
  rm -rf "$state"
}

dispatch "$@"
