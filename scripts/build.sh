#!/usr/bin/env bash
# Configures and builds the project in ./build (Ninja, warnings as errors).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DTARVIK_WERROR=ON "$@" >/dev/null
cmake --build build
