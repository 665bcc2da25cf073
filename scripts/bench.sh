#!/usr/bin/env bash
# Builds in release mode and runs every benchmark, with the Firebird server the
# service benchmarks talk to and the SMTP server of the mail benchmark; then prints the
# table of the ratios the benchmarks measured beside their references (their lines
# "razão|what|measured|goal").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF >/dev/null
cmake --build build-bench
env_file=$(mktemp)
output=$(mktemp)
trap 'tests/scripts/firebird-server.sh stop || true; tests/scripts/smtp-server.sh stop || true
  rm -f "$env_file" "$output"' EXIT
tests/scripts/firebird-server.sh start "$env_file"
tests/scripts/smtp-server.sh start "$env_file"
# shellcheck disable=SC1090
. "$env_file"
for bench in build-bench/bench/*_bench build-bench/tools/*/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@" | tee -a "$output"
done
echo
echo "== razões (medidas nesta execução; a máquina pode estar carregada)"
{
  echo "medida|medido|meta"
  sed -n 's/^razão|//p' "$output"
} | awk -F'|' '{ printf "%-72s %-16s %s\n", $1, $2, $3 }'
