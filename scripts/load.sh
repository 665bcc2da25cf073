#!/usr/bin/env bash
# Load and soak of the real service binary (bench/load): builds ./build as the test
# command does, starts the Firebird server on loopback and runs the mixed load with wrk
# (arguments go to it, e.g. --segundos 60) and the 2,000-issue soak. Prints their tables;
# fails when a request failed, a sale was not recorded exactly once, or the soak's
# threads or descriptors grew.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
env_file=$(mktemp)
trap 'tests/scripts/firebird-server.sh stop || true; rm -f "$env_file"' EXIT
tests/scripts/firebird-server.sh start "$env_file"
# shellcheck disable=SC1090
. "$env_file"
ulimit -n "$(ulimit -Hn)"
echo "== load"
build/bench/carga "$@"
echo "== soak"
build/bench/resistencia
