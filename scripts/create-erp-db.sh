#!/usr/bin/env bash
# Creates an ERP database with the test schema and seed data.
#   create-erp-db.sh DATABASE [USER [PASSWORD]]
# DATABASE is a local file (opened by the embedded engine) or host/port:/path on a server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
db=${1:?usage: create-erp-db.sh DATABASE [USER [PASSWORD]]}
user=${2:-SYSDBA}
password=${3:-masterkey}

# The fixtures are UTF-8 text; the database and isql speak Windows-1252. The script goes
# through a file: isql drops the bytes above 127 of a script read from standard input.
script=$(mktemp)
trap 'rm -f "$script"' EXIT
{
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$db' USER '$user' PASSWORD '$password' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
  iconv -f UTF-8 -t WINDOWS-1252 "$root/tests/fixtures/erp_schema.sql"
  iconv -f UTF-8 -t WINDOWS-1252 "$root/tests/fixtures/erp_seed.sql"
  echo "COMMIT;"
} >"$script"
isql-fb -q -b -ch WIN1252 -i "$script" >/dev/null
