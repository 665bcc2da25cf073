#!/usr/bin/env bash
# The test command: installs dependencies, builds, fuzzes every parser, starts the
# real servers the tests talk to (on loopback: Firebird, CUPS, FTP), runs every test
# through CTest (the packaging tests build the .deb packages) and stops the servers.
# TARVIK_WINDOWS=1 adds the Windows stage (scripts/test-windows.sh: cross-builds, tests
# under wine), not yet run through end to end and so not part of the default run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/check-platform.sh
scripts/fuzz.sh

servers=tests/scripts
env_file=$(mktemp)
cleanup() {
  "$servers/firebird-server.sh" stop || true
  "$servers/cups-server.sh" stop || true
  "$servers/smtp-server.sh" stop || true
  "$servers/ftp-server.sh" stop || true
  rm -f "$env_file"
}
trap cleanup EXIT
"$servers/firebird-server.sh" start "$env_file"
"$servers/cups-server.sh" start "$env_file"
"$servers/smtp-server.sh" start "$env_file"
"$servers/ftp-server.sh" start "$env_file"
# shellcheck disable=SC1090
. "$env_file"

ctest --test-dir build --output-on-failure -j2

if [ -n "${TARVIK_WINDOWS:-}" ]; then
  scripts/test-windows.sh
fi
