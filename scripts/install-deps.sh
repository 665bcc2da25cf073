#!/usr/bin/env bash
# Installs every Debian package the project, its tests and its benchmarks need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # libraries
  libmicrohttpd-dev nlohmann-json3-dev
  libsoci-dev libboost-dev firebird-dev libfbclient2
  libcurl4-openssl-dev libssl-dev libxml2-dev libxml2-utils
  libqrencode-dev libzint-dev libcairo2-dev libpango1.0-dev fonts-liberation
  libjpeg-dev libcups2-dev libgmime-3.0-dev libsqlite3-dev
  # Firebird: server for tests, embedded engine and isql-fb for local databases
  firebird3.0-server firebird3.0-server-core firebird3.0-utils
  # tests and benchmarks
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev clang-14 libclang-rt-14-dev
  cups cups-client cups-bsd printer-driver-cups-pdf
  python3 python3-aiosmtpd python3-pyftpdlib openssl
  zbar-tools poppler-utils curl xmlsec1 wrk
  # packaging: dpkg-shlibdeps for the .deb dependencies, systemd-analyze for the unit
  dpkg-dev systemd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
# Services must not start while installing: tests start their own on loopback.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod +x "$policy" && own_policy=1
fi
trap '[ $own_policy -eq 1 ] && rm -f "$policy"' EXIT
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
