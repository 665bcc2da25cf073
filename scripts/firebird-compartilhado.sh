#!/usr/bin/env bash
# Lays out a Firebird root folder under which the embedded engine shares database
# files: with FIREBIRD=ROOT a process opens a file that another such process has open,
# instead of one of them holding it alone (ServerMode = SuperClassic).
#   firebird-compartilhado.sh ROOT   made anew; the installed Firebird 3 is left alone
# Its files are links to the installed root's, but for firebird.conf and a copy of the
# character set module: the engine takes no character set from a module whose real
# path lies outside its root.
set -euo pipefail
root=${1:?usage: firebird-compartilhado.sh ROOT}
installed=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/firebird/3.0
[ ! -e "$root" ] || [ -f "$root/firebird.conf" ] ||
  { echo "$root exists and is no Firebird root" >&2; exit 1; }
rm -rf "$root"
cp -rs "$installed/." "$root"
cp --remove-destination "$installed/intl/libfbintl.so" "$root/intl/"
rm "$root/firebird.conf"
echo 'ServerMode = SuperClassic' >"$root/firebird.conf"
