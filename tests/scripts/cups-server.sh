#!/usr/bin/env bash
# Starts or stops a private CUPS server on loopback with one cups-pdf printer, the
# default destination, that writes every job as a PDF file into a folder.
#   cups-server.sh start ENV_FILE   starts it and appends CUPS_SERVER, TARVIK_CUPS_PRINTER
#                                   and TARVIK_CUPS_PDF_DIR to ENV_FILE
#   cups-server.sh stop             stops it and removes its files
# The instance has its own configuration and spool under $state and its own port, so a
# system CUPS, if any, is left alone; checkouts side by side get instances of their own.
#   TARVIK_CUPS_INSTANCE   a name for a second instance of the same checkout (the run command's)
#   TARVIK_CUPS_PDF_OUT    folder for the printer's PDFs (default: under $state)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=server-common.sh
. "$here/server-common.sh"
id=$(printf '%s%s' "$here" "${TARVIK_CUPS_INSTANCE:-}" | cksum | cut -d' ' -f1)
state=/tmp/tarvik-cups-$id
port=${TARVIK_CUPS_PORT:-$((6631 + id % 200))}
printer=TarvikPDF
# cups-pdf reads its settings from /etc/cups only: a named file of its own, removed by stop.
pdf_conf=/etc/cups/cups-pdf-tarvik-$id.conf
server=127.0.0.1:$port

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

start() {
  local env_file=$1
  [ -x /usr/sbin/cupsd ] && [ -x /usr/lib/cups/backend/cups-pdf ] ||
    { echo "cups and printer-driver-cups-pdf are not installed" >&2; exit 1; }
  if [ -f "$state/cupsd.pid" ] && kill -0 "$(cat "$state/cupsd.pid")" 2>/dev/null; then
    stop
  fi
  rm -rf "$state"
  mkdir -p "$state"/{conf,spool/tmp,cache,log,run,pdf,cups-pdf-spool}
  local pdf_dir=${TARVIK_CUPS_PDF_OUT:-$state/pdf}
  mkdir -p "$pdf_dir"
  chmod 1777 "$pdf_dir"
  cat >"$state/conf/cupsd.conf" <<CONF
Listen $server
DefaultAuthType None
Browsing Off
LogLevel warn
WebInterface No
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$state/conf/cups-files.conf" <<CONF
ServerRoot $state/conf
RequestRoot $state/spool
TempDir $state/spool/tmp
CacheDir $state/cache
StateDir $state/run
AccessLog $state/log/access_log
ErrorLog $state/log/error_log
PageLog $state/log/page_log
SystemGroup root
FileDevice No
CONF
  cat >"$pdf_conf" <<CONF
Out $pdf_dir
AnonDirName $pdf_dir
Spool $state/cups-pdf-spool
Log $state/log
Grp root
UserUMask 0000
CONF
  # In the foreground of a detached shell, so that its pid is ours to stop.
  setsid /usr/sbin/cupsd -f -c "$state/conf/cupsd.conf" -s "$state/conf/cups-files.conf" \
    </dev/null >>"$state/log/cupsd.out" 2>&1 &
  echo $! >"$state/cupsd.pid"
  for _ in $(seq 1 100); do listening && break; sleep 0.1; done
  listening || { echo "CUPS did not start on $server" >&2; cat "$state/log/error_log" >&2 || true; exit 1; }
  /usr/sbin/lpadmin -h "$server" -p "$printer" -E -v "cups-pdf:/tarvik-$id" \
    -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  /usr/sbin/lpadmin -h "$server" -d "$printer"
  cat >>"$env_file" <<VARS
export CUPS_SERVER=$server
export TARVIK_CUPS_PRINTER=$printer
export TARVIK_CUPS_PDF_DIR=$pdf_dir
VARS
}

stop() {
  stop_pid_file "$state/cupsd.pid"
  rm -f "$pdf_conf"
  rm -rf "$state"
}

dispatch "$@"
