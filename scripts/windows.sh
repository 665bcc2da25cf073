#!/usr/bin/env bash
# The Windows build in one command: the dependencies (scripts/windows-deps.sh, cached
# outside the clone), the x86-64 cross-build in build-windows/x86_64 (service, tool,
# tests, emulator), the i686 one in build-windows/i686 (SAT worker, emulator), and
# build-windows/tarvik-windows.zip. Extra arguments go to both CMake configurations.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
cache=${TARVIK_WINDOWS_DEPS_CACHE:-$HOME/.cache/tarvik-windows-deps}
export TARVIK_WINDOWS_DEPS_CACHE=$cache

timed() {
  local what=$1 started=$SECONDS
  shift
  "$@"
  echo "windows: $what in $((SECONDS - started)) s" >&2
}

timed "dependencies" scripts/windows-deps.sh x86_64 i686

# -O2: as fast here as -O3 and quicker to build. ccache, when the machine has it.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
build() {
  local arch=$1
  shift
  # --fresh: a library rebuilt into a new folder is found again.
  cmake --fresh -S . -B "$out/$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_WERROR=ON \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch-w64-mingw32.cmake" \
    -DTARVIK_WINDOWS_DEPS="$cache/$arch-w64-mingw32" "$@" >/dev/null
  cmake --build "$out/$arch"
}
timed "x86-64 build" build x86_64 "$@"
timed "i686 build" build i686 -DTARVIK_SAT_WORKER_ONLY=ON "$@"

# The package: the service and the tool (x86-64), the worker (i686: it loads the
# vendors' 32-bit libraries), the emulator for both, the example INI.
stage=$out/pacote
rm -rf "$stage" "$out/tarvik-windows.zip"
mkdir -p "$stage/emulador/x64" "$stage/emulador/x86"
strip=x86_64-w64-mingw32-strip
cp "$out/x86_64/src/tarvik.exe" "$out/x86_64/src/tarvik-tool.exe" "$stage/"
$strip "$stage/tarvik.exe" "$stage/tarvik-tool.exe"
cp "$out/i686/src/tarvik-sat-worker.exe" "$stage/"
i686-w64-mingw32-strip "$stage/tarvik-sat-worker.exe"
cp "$out/x86_64/tools/sat-emulator/sat-emulador.dll" "$stage/emulador/x64/"
cp "$out/i686/tools/sat-emulator/sat-emulador.dll" "$stage/emulador/x86/"
$strip "$stage/emulador/x64/sat-emulador.dll"
i686-w64-mingw32-strip "$stage/emulador/x86/sat-emulador.dll"
cp tools/sat-emulator/sat-emulador.ini "$stage/emulador/sat-emulador.ini.example"
cp packaging/DudezeRuduz.ini.example "$stage/"
(cd "$stage" && zip -qr "$out/tarvik-windows.zip" .)
echo "windows: $out/tarvik-windows.zip"
