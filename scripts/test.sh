#!/usr/bin/env bash
# The test command: installs dependencies, builds, fuzzes every parser, starts the
# real servers the tests talk to (on loopback: Firebird, CUPS, FTP), runs every test
# through CTest (the packaging tests build the .deb packages) and stops the servers.
# Then the Windows stage (scripts/test-windows.sh: cross-builds, tests under wine): on in
# CI and with TARVIK_WINDOWS=1, off with TARVIK_WINDOWS=0 or outside CI.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/check-platform.sh

servers=tests/scripts
env_file=$(mktemp)
windows_log=$(mktemp)
windows_deps=
cleanup() {
  if [ -n "$windows_deps" ]; then kill -- "-$windows_deps" 2>/dev/null || true; fi
  "$servers/firebird-server.sh" stop || true
  "$servers/cups-server.sh" stop || true
  "$servers/smtp-server.sh" stop || true
  "$servers/ftp-server.sh" stop || true
  rm -f "$env_file" "$windows_log"
}
trap cleanup EXIT

# The Windows libraries build beside the fuzzing (one process) and the tests (mostly
# waiting), at the lowest priority, in their own process group.
windows=${TARVIK_WINDOWS:-${CI:+1}}
if [ "$windows" = 0 ]; then windows=; fi
if [ -n "$windows" ]; then
  setsid scripts/test-windows.sh --dependencias >"$windows_log" 2>&1 &
  windows_deps=$!
fi
scripts/fuzz.sh

"$servers/firebird-server.sh" start "$env_file"
"$servers/cups-server.sh" start "$env_file"
"$servers/smtp-server.sh" start "$env_file"
"$servers/ftp-server.sh" start "$env_file"
# shellcheck disable=SC1090
. "$env_file"

ctest --test-dir build --output-on-failure -j2

if [ -n "$windows" ]; then
  status=0
  wait "$windows_deps" || status=$?
  windows_deps=
  cat "$windows_log" >&2
  [ $status = 0 ] || { echo "test: the Windows libraries did not build" >&2 && exit 1; }
  scripts/test-windows.sh
fi
