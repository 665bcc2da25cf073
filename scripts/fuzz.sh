#!/usr/bin/env bash
# Builds the CF-e reader fuzz target with clang-14 (ASan, UBSan, libFuzzer) in
# ./build-fuzz and runs it for 60 seconds from the sample coupons. Fails on any
# crash, leak or undefined behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TARVIK_FUZZ_SECONDS:-60}
data=${TARVIK_DATA_DIR:-$(pwd)/../shared/data}

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" -DCMAKE_C_FLAGS="-fno-sanitize-recover=all" >/dev/null
cmake --build build-fuzz -j2 --target cfe_reader_fuzz

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
if [ -d "$data/cfe-samples" ]; then
  find "$data/cfe-samples" -name '*.xml' -exec cp {} "$corpus" \;
fi
printf '<CFe><infCFe versao="0.07"><ide><nserieSAT>1</nserieSAT><dEmi>20240101</dEmi></ide><det nItem="1"><prod><vProd>1,5</vProd></prod></det><total/></infCFe></CFe>' >"$corpus/seed.xml"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
build-fuzz/fuzz/cfe_reader_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/ "$corpus"
