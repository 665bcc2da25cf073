#!/usr/bin/env bash
# Cross-builds, static, the libraries the Windows programs link, from Debian's source
# packages (fetched through a private source list: /etc/apt stays untouched).
#
#   scripts/windows-deps.sh x86_64|i686 ...
#
# Each library lands in $TARVIK_WINDOWS_DEPS_CACHE/<triplet>/<name>-<version>/
# (default ~/.cache/tarvik-windows-deps), outside the clone so that every build on the
# machine reuses it; a folder is built once per version. Prints, per architecture, the
# folder to pass to the toolchain (TARVIK_WINDOWS_DEPS) and what it holds.
#
# x86-64 (service, tool, tests): libmicrohttpd, libxml2, curl (Schannel), SQLite,
# SOCI with its Firebird backend (import library of fbclient.dll made from Debian's
# ibase.h), OpenSSL (the SAT emulator's signatures), googletest, and the header-only
# nlohmann-json and cpp-httplib. i686 (the worker needs nothing; the emulator
# library): libxml2 and OpenSSL.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cache=${TARVIK_WINDOWS_DEPS_CACHE:-$HOME/.cache/tarvik-windows-deps}
jobs=${TARVIK_JOBS:-2}
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(x86_64 i686)

log() { printf 'windows-deps: %s\n' "$*" >&2; }

# --- Debian sources, through a private apt configuration -------------------------
apt_dir=$cache/apt
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o Debug::NoLocking=1 -o APT::Sandbox::User=root)

apt_ready() {
  [ -f "$apt_dir/ready" ] && [ -n "$(find "$apt_dir/ready" -mtime -1)" ] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local mirror
  mirror=$(grep -hoE '^URIs:[[:space:]]*\S+' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
    head -1 | awk '{print $2}')
  [ -n "$mirror" ] || mirror=$(grep -hoE '^deb[[:space:]]+\S+' /etc/apt/sources.list 2>/dev/null |
    head -1 | awk '{print $2}')
  echo "deb-src ${mirror:-http://deb.debian.org/debian} bookworm main" >"$apt_dir/sources.list"
  apt-get "${apt_options[@]}" update -qq >/dev/null
  touch "$apt_dir/ready"
}

# The version Debian offers of a source package.
source_version() {
  apt-cache "${apt_options[@]}" showsrc "$1" | awk '/^Version:/ {print $2; exit}'
}

# Unpacks source package $1 (version $2) into $3, Debian's patches applied.
unpack_source() {
  local name=$1 version=$2 target=$3 download=$cache/src/$1-$2
  if [ ! -f "$download/done" ]; then
    rm -rf "$download" && mkdir -p "$download"
    (cd "$download" && apt-get "${apt_options[@]}" source --download-only -qq "$name=$version" >/dev/null)
    touch "$download/done"
  fi
  rm -rf "$target"
  local dsc
  dsc=$(ls "$download"/*.dsc 2>/dev/null | head -1 || true)
  if [ -n "$dsc" ] && dpkg-source --no-check -x "$dsc" "$target" >/dev/null 2>&1; then
    return
  fi
  # Only the original tarball: enough to build.
  mkdir -p "$target"
  tar -xf "$(ls "$download"/*.orig.tar.* | head -1)" -C "$target" --strip-components=1
}

# --- One library ------------------------------------------------------------------
# build_library TRIPLET NAME VERSION FUNCTION: runs FUNCTION in a fresh source tree with
# $prefix set, unless the prefix of that version is already complete.
build_library() {
  local triplet=$1 name=$2 version=$3 function=$4
  prefix=$cache/$triplet/$name-${version//[:~]/_}
  if [ -f "$prefix/.built" ]; then
    built+=("$triplet $name $version (cached)")
    return
  fi
  log "building $name $version for $triplet"
  local started=$SECONDS
  work=$cache/work/$triplet/$name
  rm -rf "$prefix" "$work" && mkdir -p "$prefix" "$(dirname "$work")"
  # Older versions of the same library leave the folder the toolchain globs.
  rm -rf "$cache/$triplet/$name"-*
  mkdir -p "$prefix"
  # In its own shell (errexit holds there, and its cd stays there).
  ("$function" "$triplet" "$version") >"$cache/work/$triplet-$name.log" 2>&1 &
  wait $! || {
    tail -40 "$cache/work/$triplet-$name.log" >&2
    log "$name failed for $triplet (log: $cache/work/$triplet-$name.log)"
    exit 1
  }
  touch "$prefix/.built"
  rm -rf "$work"
  built+=("$triplet $name $version (built in $((SECONDS - started)) s)")
}

# Debian's patches leave Makefile.am newer than Makefile.in, which would call for
# automake: the shipped generated files are made newer than their sources.
settle_autotools() {
  touch aclocal.m4 2>/dev/null || true
  sleep 1
  find . \( -name Makefile.in -o -name configure -o -name config.h.in \) -exec touch {} +
}

autotools_env() {
  export CC=$1-gcc-posix CXX=$1-g++-posix AR=$1-ar RANLIB=$1-ranlib
  export CFLAGS="-O2" CPPFLAGS="" LDFLAGS=""
}

build_openssl() {
  local triplet=$1 target=mingw64 options=()
  # The 32-bit assembler is written position-independent for ELF (GOT relocations),
  # which a PE object cannot hold: plain C there.
  [ "$triplet" = i686-w64-mingw32 ] && target=mingw options=(no-asm)
  unpack_source openssl "$2" "$work"
  cd "$work"
  ./Configure "$target" --cross-compile-prefix="$triplet-" --prefix="$prefix" --libdir=lib \
    no-shared no-tests no-engine no-module "${options[@]}"
  make -j"$jobs" build_libs
  make install_dev
}

build_libxml2() {
  unpack_source libxml2 "$2" "$work"
  cd "$work"
  autotools_env "$1"
  settle_autotools
  ./configure --host="$1" --prefix="$prefix" --enable-static --disable-shared \
    --without-python --without-lzma --without-zlib --without-iconv --without-icu \
    --without-http --without-ftp --without-debug --without-modules
  make -j"$jobs" libxml2.la
  make install-libLTLIBRARIES install-pkgconfigDATA
  make -C include install
}

build_libmicrohttpd() {
  unpack_source libmicrohttpd "$2" "$work"
  cd "$work"
  settle_autotools
  autotools_env "$1"
  ./configure --host="$1" --prefix="$prefix" --enable-static --disable-shared \
    --disable-https --disable-doc --disable-examples --disable-curl --without-gnutls
  make -j"$jobs" -C src/microhttpd
  make -C src/microhttpd install
  make -C src/include install
}

build_curl() {
  unpack_source curl "$2" "$work"
  cd "$work"
  autotools_env "$1"
  settle_autotools
  ./configure --host="$1" --prefix="$prefix" --enable-static --disable-shared \
    --with-schannel --without-openssl --without-gnutls --without-zlib --without-brotli \
    --without-zstd --without-libpsl --without-libidn2 --without-nghttp2 --without-librtmp \
    --without-libssh2 --disable-ldap --disable-ldaps --disable-manual --disable-docs
  make -j"$jobs" -C lib
  make -C lib install
  make -C include install
}

build_sqlite3() {
  unpack_source sqlite3 "$2" "$work"
  cd "$work"
  # The cross configure picks the Unix file layer: the amalgamation is made natively
  # and compiled with mingw.
  mkdir native && (cd native && ../configure >/dev/null && make sqlite3.c)
  mkdir -p "$prefix/include" "$prefix/lib"
  "$1-gcc-posix" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c native/sqlite3.c -o sqlite3.o
  "$1-ar" rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp native/sqlite3.h native/sqlite3ext.h "$prefix/include/"
}

# fbclient.dll's import library: the names ibase.h exports (Debian's header knows
# _WIN32). The customer's own fbclient.dll is loaded at run time, on the first call
# (a delay-load library: the programs start without one).
build_fbclient() {
  local triplet=$1
  mkdir -p "$prefix/include" "$prefix/lib"
  cp /usr/include/ibase.h "$prefix/include/"
  [ -f /usr/include/iberror.h ] && cp /usr/include/iberror.h "$prefix/include/"
  {
    echo "LIBRARY fbclient.dll"
    echo "EXPORTS"
    grep -oE 'ISC_EXPORT(_VARARG)?[[:space:]]+[A-Za-z_][A-Za-z_0-9]*[[:space:]]*\(' /usr/include/ibase.h |
      sed -E 's/ISC_EXPORT(_VARARG)?[[:space:]]*//; s/[[:space:]]*\($//' | sort -u
  } >"$prefix/fbclient.def"
  "$triplet-dlltool" -d "$prefix/fbclient.def" -y "$prefix/lib/libfbclient.dll.a"
}

build_soci() {
  local triplet=$1 fbclient
  fbclient=$(ls -d "$cache/$triplet"/fbclient-*)
  unpack_source soci "$2" "$work"
  cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/$triplet.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSOCI_SHARED=OFF -DSOCI_STATIC=ON -DSOCI_TESTS=OFF \
    -DSOCI_CXX11=ON -DWITH_BOOST=OFF -DWITH_FIREBIRD=ON -DWITH_SQLITE3=OFF \
    -DWITH_POSTGRESQL=OFF -DWITH_MYSQL=OFF -DWITH_ODBC=OFF -DWITH_ORACLE=OFF -DWITH_DB2=OFF \
    -DFIREBIRD_INCLUDE_DIR="$fbclient/include" \
    -DFIREBIRD_LIBRARIES="$fbclient/lib/libfbclient.dll.a"
  cmake --build "$work/build" -j"$jobs"
  cmake --install "$work/build"
}

build_googletest() {
  cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/$1.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF
  cmake --build "$work" -j"$jobs"
  cmake --install "$work"
}

# Header-only libraries: their headers alone, away from /usr/include.
build_headers() {
  mkdir -p "$prefix/include"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp /usr/include/httplib.h "$prefix/include/"
}

installed_version() { dpkg-query -W -f='${Version}' "$1"; }

built=()
apt_ready
for arch in "${archs[@]}"; do
  case $arch in
    x86_64) triplet=x86_64-w64-mingw32 ;;
    i686) triplet=i686-w64-mingw32 ;;
    *) log "unknown architecture $arch (x86_64 or i686)" && exit 2 ;;
  esac
  build_library $triplet openssl "$(source_version openssl)" build_openssl
  build_library $triplet libxml2 "$(source_version libxml2)" build_libxml2
  if [ $arch = x86_64 ]; then
    build_library $triplet libmicrohttpd "$(source_version libmicrohttpd)" build_libmicrohttpd
    build_library $triplet curl "$(source_version curl)" build_curl
    build_library $triplet sqlite3 "$(source_version sqlite3)" build_sqlite3
    # -3: the variadic entry points (isc_start_transaction) too, delay-loaded.
    build_library $triplet fbclient "$(installed_version firebird-dev)-3" build_fbclient
    build_library $triplet soci "$(source_version soci)" build_soci
    build_library $triplet googletest "$(installed_version googletest)" build_googletest
    build_library $triplet headers \
      "json$(installed_version nlohmann-json3-dev)-httplib$(installed_version libcpp-httplib-dev)" \
      build_headers
  fi
  echo "TARVIK_WINDOWS_DEPS($arch)=$cache/$triplet"
done
printf '  %s\n' "${built[@]}"
