#!/usr/bin/env bash
# The run command: installs dependencies, builds, creates a demo ERP database (a local
# file opened by the embedded Firebird engine, no server), writes DudezeRuduz.ini into
# the run folder, wires the SAT emulator (tools/sat-emulator) to the demo company and
# starts the service there in the foreground on port 9000.
#   TARVIK_RUN_DIR   run folder (default: ./run); an existing database or INI is kept
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTARVIK_WERROR=ON >/dev/null
cmake --build build --target tarvik tarvik-tool sat-emulador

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
Modelo=1
Dll=$root/build/tools/sat-emulator/libsat-emulador.so
Empresa=1
Impressao=N
Impressora=
CNPJSoftwareHouse=16716114000172
INI
fi
if [ ! -f "$run_dir/sat-emulador.ini" ]; then
  # The emulated device of the demo company: its activation code and signature are
  # those of the demo database's PARAMETROS row.
  sed -e 's/^CNPJSoftwareHouse=.*/CNPJSoftwareHouse=16716114000172/' \
      -e 's/^AssinaturaAC=.*/AssinaturaAC=SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT/' \
      -e 's/^CodigoAtivacao=.*/CodigoAtivacao=12345678/' \
      -e '/^\[Emitente\]/,/^\[/{s/^CNPJ=.*/CNPJ=61099008000141/;s/^IE=.*/IE=111111110110/}' \
      tools/sat-emulator/sat-emulador.ini >"$run_dir/sat-emulador.ini"
fi
echo "Serviço em $run_dir, porta 9000 (Ctrl+C encerra)"
cd "$run_dir"
exec "$root/build/src/tarvik"
