#!/usr/bin/env bash
# The run command: a small installation that issues coupons end to end. It installs the
# dependencies, builds, lays out an installation under the run folder as a shop's is
# laid out, creates a demo ERP database (a local file opened by the embedded Firebird
# engine, no server), wires the SAT emulator to the demo company, starts a private CUPS
# whose PDF printer is the default destination (its PDFs land in <run>/pdf), and runs
# the service there in the foreground. Ctrl+C ends both.
#   TARVIK_RUN_DIR   run folder (default: ./run); an existing database or INI is kept
#   TARVIK_RUN_PORT  the service's port (default 9000), written to the INI's
#                    [Servidor] Porta on every run
#
# The service runs with FIREBIRD=<run>/firebird (scripts/firebird-compartilhado.sh), so
# its embedded engine shares the database file with any other process given the same
# FIREBIRD (isql-fb, tarvik-tool) instead of holding it alone.
#
#   <run>/erp.fdb                  the demo database
#   <run>/firebird/                the Firebird settings that share it
#   <run>/zel/TARVIK/tarvik        the service, with DudezeRuduz.ini and IBPTax/ beside it
#   <run>/zel/TARVIK/Vendas/       the coupons the device returned
#   <run>/zel/TARVIK/Cancelamentos/ the cancellations it returned (made on the first)
#   <run>/zel/LUDRA/Vendas         the share the ERP records (\\THIS-COMPUTER\ZEL\LUDRA\Vendas)
#   <run>/pdf/                     the receipts the printer received
#   <run>/nfce/                    the NFC-e stand-in authority: its INI, test PKI (the demo
#                                  company's A1) and state; it runs on 127.0.0.1:9443 while
#                                  the service does, when the reference data's schemas are
#                                  there (TARVIK_DATA_DIR, default ../shared/data)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTARVIK_WERROR=ON >/dev/null
cmake --build build --target tarvik tarvik-sat-worker tarvik-tool sat-emulador autorizador-nfce

run_dir=$(mkdir -p "${TARVIK_RUN_DIR:-run}" && cd "${TARVIK_RUN_DIR:-run}" && pwd)
install_dir=$run_dir/zel/TARVIK
mkdir -p "$install_dir/IBPTax" "$install_dir/Vendas" "$run_dir/zel/LUDRA" "$run_dir/pdf"
cp build/src/tarvik build/src/tarvik-sat-worker build/src/tarvik-tool "$install_dir/"
[ -e "$run_dir/zel/LUDRA/Vendas" ] || ln -s ../TARVIK/Vendas "$run_dir/zel/LUDRA/Vendas"
[ -f "$install_dir/IBPTax/IBPTax.csv" ] || cp tests/fixtures/ibpt_vendas.csv "$install_dir/IBPTax/IBPTax.csv"

firebird_dir=$run_dir/firebird
scripts/firebird-compartilhado.sh "$firebird_dir"
export FIREBIRD=$firebird_dir

database=$run_dir/erp.fdb
if [ ! -f "$database" ]; then
  # Made aside and moved in whole: a failed creation leaves no database to keep.
  rm -f "$database.nova"
  scripts/create-erp-db.sh "$database.nova"
  mv "$database.nova" "$database"
fi
# The NFC-e stand-in authority for the demo company (CNPJ 61099008000141): [Sat] Modelo=65
# in the INI issues NFC-e through it.
nfce_dir=$run_dir/nfce
csc=0123456789ABCDEF0123456789ABCDEF0123
tests/scripts/certificados-nfce.sh "$nfce_dir/pki" 61099008000141
if [ ! -f "$nfce_dir/autorizador-nfce.ini" ]; then
  sed -e "s|^Certificado=.*|Certificado=$nfce_dir/pki/servidor.pem|" \
      -e "s|^Chave=.*|Chave=$nfce_dir/pki/servidor.key|" \
      -e "s|^AC=.*|AC=$nfce_dir/pki/ac.pem|" \
      -e "s|^PastaEstado=.*|PastaEstado=$nfce_dir/estado|" \
      -e "s|^Esquemas=.*|Esquemas=${TARVIK_DATA_DIR:-$root/../shared/data}/nfe/xsd/derived|" \
      -e "s|^12345678000195=.*|61099008000141=000001\|$csc|" \
      tools/autorizador-nfce/autorizador-nfce.ini >"$nfce_dir/autorizador-nfce.ini"
fi
if [ ! -f "$install_dir/DudezeRuduz.ini" ]; then
  # Server blank: the embedded engine opens the file; it checks no password.
  # Impressora blank: the CUPS default destination, the PDF printer.
  cat >"$install_dir/DudezeRuduz.ini" <<INI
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

[Extrato]
Site=www.example.com.br
Sistema=Tarvik - CF-e-SAT

[NFCe]
Ambiente=2
Serie=1
NumeroInicial=1
IdCSC=000001
CSC=$csc
Certificado=$nfce_dir/pki/a1.pfx
SenhaCertificado=$(cat "$nfce_dir/pki/a1.senha")
ACAutoridade=$nfce_dir/pki/ac.pem
URLAutorizacao=https://localhost:9443/ws/NFeAutorizacao4.asmx
URLConsulta=https://localhost:9443/ws/NFeConsultaProtocolo4.asmx
URLStatus=https://localhost:9443/ws/NFeStatusServico4.asmx
URLEvento=https://localhost:9443/ws/NFeRecepcaoEvento4.asmx
URLInutilizacao=https://localhost:9443/ws/NFeInutilizacao4.asmx
INI
fi
# [Servidor] Porta set to the port asked for, the section added when missing.
port=${TARVIK_RUN_PORT:-9000}
awk -v port="$port" '
  /^\[/ { servidor = tolower($0) ~ /^\[servidor\]/ }
  servidor && tolower($0) ~ /^porta[ \t]*=/ { next }
  { print }
  servidor && /^\[/ { print "Porta=" port; escrita = 1 }
  END { if (!escrita) printf "\n[Servidor]\nPorta=%s\n", port }
' "$install_dir/DudezeRuduz.ini" >"$install_dir/DudezeRuduz.ini.tmp"
mv "$install_dir/DudezeRuduz.ini.tmp" "$install_dir/DudezeRuduz.ini"
if [ ! -f "$run_dir/sat-emulador.ini" ]; then
  # The emulated device of the demo company: its activation code and signature are
  # those of the demo database's PARAMETROS row.
  sed -e 's/^CNPJSoftwareHouse=.*/CNPJSoftwareHouse=16716114000172/' \
      -e 's/^AssinaturaAC=.*/AssinaturaAC=SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT/' \
      -e 's/^CodigoAtivacao=.*/CodigoAtivacao=12345678/' \
      -e '/^\[Emitente\]/,/^\[/{s/^CNPJ=.*/CNPJ=61099008000141/;s/^IE=.*/IE=111111110110/}' \
      tools/sat-emulator/sat-emulador.ini >"$run_dir/sat-emulador.ini"
fi
export SAT_EMULADOR_CONFIG=$run_dir/sat-emulador.ini

env_file=$(mktemp)
export TARVIK_CUPS_INSTANCE=run TARVIK_CUPS_PDF_OUT=$run_dir/pdf
autorizador_pid=
stop_printer() {
  [ -z "$autorizador_pid" ] || kill "$autorizador_pid" 2>/dev/null || true
  "$root/tests/scripts/cups-server.sh" stop || true
  rm -f "$env_file"
}
trap stop_printer EXIT
tests/scripts/cups-server.sh start "$env_file"
# shellcheck disable=SC1090
. "$env_file"

if [ -d "${TARVIK_DATA_DIR:-$root/../shared/data}/nfe/xsd/derived" ]; then
  build/tools/autorizador-nfce/autorizador-nfce --ini "$nfce_dir/autorizador-nfce.ini" &
  autorizador_pid=$!
else
  echo "Sem os esquemas da NF-e (TARVIK_DATA_DIR): o autorizador NFC-e de teste não inicia."
fi

echo "Serviço em $install_dir, porta $port (Ctrl+C encerra)"
cd "$install_dir"
./tarvik
