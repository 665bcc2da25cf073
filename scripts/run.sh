#!/usr/bin/env bash
# The run command: installs dependencies, builds, creates a demo ERP database (a local
# file opened by the embedded Firebird engine, no server), writes DudezeRuduz.ini into
# the run folder and starts the service there in the foreground on port 9000.
#   TARVIK_RUN_DIR   run folder (default: ./run); an existing database or INI is kept
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTARVIK_WERROR=ON >/dev/null
cmake --build build --target tarvik tarvik-tool

run_dir=$(mkdir -p "${TARVIK_RUN_DIR:-run}" && cd "${TARVIK_RUN_DIR:-run}" && pwd)
database=$run_dir/erp.fdb
[ -f "$database" ] || scripts/create-erp-db.sh "$database"
if [ ! -f "$run_dir/DudezeRuduz.ini" ]; then
  # Server blank: the embedded engine opens the file; it checks no password.
  cat >"$run_dir/DudezeRuduz.ini" <<INI
[Banco de Dados]
DriverID=FB
Server=
Port=
Database=$database
User_name=SYSDBA
Password=

[Sat]
Empresa=1
Impressao=N
Impressora=
INI
fi
echo "Serviço em $run_dir, porta 9000 (Ctrl+C encerra)"
cd "$run_dir"
exec "$root/build/src/tarvik"
