#!/usr/bin/env bash
# The Windows stage of the test command, runnable alone: installs the cross compilers
# and wine, builds both architectures (scripts/windows.sh), then
#   - runs the x86-64 unit tests and the SAT layer tests under wine64 through CTest;
#   - checks with objdump that the i686 worker imports system DLLs only and that the
#     emulator library (both architectures) exports the SAT's sixteen plain names;
#   - starts the service under wine and expects GET /Sat/ConexaoBD to answer 500 with
#     its reason (there is no Firebird client under wine);
#   - compares `tarvik-tool ler` under wine with the Linux build's (build/, when built).
# TARVIK_WINDOWS_PORT (default 9104) is the service's port.
#
#   scripts/test-windows.sh --dependencias   only the compilers, wine and the libraries,
#                                            at the lowest priority (the test command runs
#                                            it beside the Linux stage's fuzzing and tests)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
port=${TARVIK_WINDOWS_PORT:-9104}
data=${TARVIK_DATA_DIR:-$root/../shared/data}

fail() {
  echo "test-windows: $*" >&2
  exit 1
}

# --- Compilers and wine -------------------------------------------------------------
packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
  tcl zip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ "${1:-}" = --dependencias ]; then
  exec nice -n 19 scripts/windows-deps.sh x86_64 i686
fi
scripts/windows.sh

# --- Wine: one prefix, one server for the whole stage -------------------------------
export WINEPREFIX=${TARVIK_WINEPREFIX:-$HOME/.wine-tarvik} WINEDEBUG=-all
export WINELOADER=/usr/lib/wine/wine64 WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w # the server wineboot started must end before the persistent one
fi
"$wineserver" -p
"$wine" cmd /c exit >/dev/null 2>&1
service_pid=
finish() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
}
trap finish EXIT

# --- Tests under wine64 ---------------------------------------------------------------
ctest --test-dir "$out/x86_64" --output-on-failure -j2

# --- What the binaries link and export --------------------------------------------------
system_dlls='^(KERNEL32|msvcrt|ADVAPI32|USER32|WS2_32|bcrypt|CRYPT32|SECUR32|WINSPOOL\.DRV|ntdll|ole32|SHELL32|api-ms-win-[a-z0-9-]+)(\.dll)?$'
worker=$out/i686/src/tarvik-sat-worker.exe
mapfile -t imports < <(i686-w64-mingw32-objdump -p "$worker" | awk '/DLL Name:/ {print $3}')
[ ${#imports[@]} -gt 0 ] || fail "no imports read from $worker"
for dll in "${imports[@]}"; do
  [[ $dll =~ $system_dlls ]] || fail "the i686 worker imports $dll, not a system DLL"
done
i686-w64-mingw32-objdump -f "$worker" | grep -q 'pei-i386' || fail "$worker is not 32-bit"

mapfile -t commands < <(grep -oE '^[[:space:]]*X\(([A-Za-z]+),' src/sat/comandos.h | grep -oE '[A-Za-z]+' | grep -v '^X$')
[ ${#commands[@]} -eq 16 ] || fail "src/sat/comandos.h names ${#commands[@]} commands, not 16"
for arch in x86_64 i686; do
  dll=$out/$arch/tools/sat-emulator/sat-emulador.dll
  exports=$($arch-w64-mingw32-objdump -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && NF==0 {on=0} on {print $NF}')
  for name in "${commands[@]}"; do
    grep -qx "$name" <<<"$exports" || fail "$arch sat-emulador.dll does not export $name"
  done
done
echo "test-windows: the i686 worker imports ${imports[*]}; both emulator libraries export the 16 names"

# --- The service under wine ---------------------------------------------------------------
work=$(mktemp -d)
trap 'finish; rm -rf "$work"' EXIT
cp "$out/x86_64/src/tarvik.exe" "$out/x86_64/src/tarvik-sat-worker.exe" "$work/"
printf '[Servidor]\r\nPorta=%s\r\n[Banco]\r\nBanco=127.0.0.1:/nao/existe.fdb\r\n' "$port" >"$work/DudezeRuduz.ini"
(cd "$work" && exec "$wine" ./tarvik.exe --console </dev/null >"$work/saida.txt" 2>&1) &
service_pid=$!
answer=
for _ in $(seq 1 120); do
  if answer=$(curl -s -o "$work/resposta.txt" -w '%{http_code}' "http://127.0.0.1:$port/Sat/ConexaoBD"); then
    [ "$answer" != 000 ] && break
  fi
  sleep 0.5
done
[ "$answer" = 500 ] || fail "GET /Sat/ConexaoBD answered '$answer' (500 expected): $(cat "$work/resposta.txt" "$work/saida.txt" 2>/dev/null)"
[ -s "$work/resposta.txt" ] || fail "GET /Sat/ConexaoBD answered 500 without a reason"
echo "test-windows: GET /Sat/ConexaoBD under wine: 500 $(head -c 200 "$work/resposta.txt")"

# --- The tool reads a coupon as the Linux build does ---------------------------------------
coupon=$(ls "$data"/cfe-samples/*.xml 2>/dev/null | head -1 || true)
if [ -n "$coupon" ] && [ -x build/src/tarvik-tool ]; then
  cp "$coupon" "$work/CUPOM.xml"
  build/src/tarvik-tool ler "$work/CUPOM.xml" >"$work/linux.json"
  (cd "$work" && "$wine" "$out/x86_64/src/tarvik-tool.exe" ler CUPOM.xml) | tr -d '\r' >"$work/windows.json"
  cmp -s "$work/linux.json" "$work/windows.json" ||
    fail "tarvik-tool ler differs between Linux and Windows: $(diff "$work/linux.json" "$work/windows.json" | head -20)"
  echo "test-windows: tarvik-tool ler prints the same JSON under wine"
elif [ -n "${CI:-}" ]; then
  fail "no coupon in $data/cfe-samples or no Linux build to compare tarvik-tool ler with"
fi
echo "test-windows: green"
