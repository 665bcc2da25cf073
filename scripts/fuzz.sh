#!/usr/bin/env bash
# Builds every fuzz target of fuzz/ with clang-14 (ASan, UBSan, libFuzzer) in ./build-fuzz
# and runs them one after another, each for TARVIK_FUZZ_SECONDS seconds (default 35: about
# six minutes for the ten targets), from small seeds written here and the official
# samples under TARVIK_DATA_DIR (default ../shared/data) when present. Fails on any crash,
# leak, timeout or undefined behaviour, after running every target; prints one summary
# line per target.
#
#   scripts/fuzz.sh [target...]     only these targets (e.g. ini_file_fuzz)
#   TARVIK_FUZZ_CORPUS=dir          keep each target's corpus in dir/<target> across runs
#                                   (default: a temporary folder, seeds only)
# A failing input is left in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TARVIK_FUZZ_SECONDS:-35}
data=${TARVIK_DATA_DIR:-$(pwd)/../shared/data}

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" -DCMAKE_C_FLAGS="-fno-sanitize-recover=all" >/dev/null

all_targets=()
for source in fuzz/*_fuzz.cc; do all_targets+=("$(basename "$source" .cc)"); done
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
cmake --build build-fuzz -j2 --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- Seeds: one function per target, writing into the folder given.
seed() { printf '%s' "$2" >"$1/seed-$(printf '%s' "$2" | cksum | cut -d' ' -f1)"; }
samples() { # the official coupons
  if [ -d "$data/cfe-samples" ]; then find "$data/cfe-samples" -name '*.xml' -exec cp {} "$1" \;; fi
}
minimal_coupon='<CFe><infCFe Id="CFe35241260892858000130590014453640106945747522" versao="0.08"><ide><cUF>35</cUF><nserieSAT>1</nserieSAT><dEmi>20240101</dEmi><hEmi>120000</hEmi></ide><emit><CNPJ>60892858000130</CNPJ><xNome>Loja</xNome></emit><dest/><det nItem="1"><prod><cProd>1</cProd><xProd>Café</xProd><qCom>1.0000</qCom><vUnCom>1.50</vUnCom><vProd>1.50</vProd><vItem>1.50</vItem></prod></det><total><vCFe>1.50</vCFe></total><pgto><MP><cMP>01</cMP><vMP>2.00</vMP></MP><vTroco>0.50</vTroco></pgto></infCFe></CFe>'

seeds_cfe_reader_fuzz() {
  samples "$1"
  seed "$1" '<CFe><infCFe versao="0.07"><ide><nserieSAT>1</nserieSAT><dEmi>20240101</dEmi></ide><det nItem="1"><prod><vProd>1,5</vProd></prod></det><total/></infCFe></CFe>'
}
seeds_nfe_reader_fuzz() {
  if [ -d "$data/nfe/xsd/samples" ]; then find "$data/nfe/xsd/samples" -name '*.xml' -exec cp {} "$1" \;; fi
  seed "$1" '<nfeProc><NFe><infNFe Id="NFe1"><ide><dhEmi>2026-12-16T10:00:00-03:00</dhEmi></ide><det nItem="1"><prod><vProd>1,5</vProd></prod><imposto><ICMS><ICMS00><CST>00</CST></ICMS00></ICMS></imposto></det><total/><pag><detPag><tPag>03</tPag><card><tpIntegra>2</tpIntegra></card></detPag></pag></infNFe></NFe><protNFe><infProt><cStat>100</cStat></infProt></protNFe></nfeProc>'
}
seeds_xml_tabela_fuzz() { # both readers' seeds: the table and the text search must agree
  seeds_cfe_reader_fuzz "$1"
  seeds_nfe_reader_fuzz "$1"
  seed "$1" "$minimal_coupon"
  seed "$1" '<CFe><!-- c --><infCFe versao="0.08"><ide><CUF> 35 </CUF><![CDATA[x]]></ide><det nItem="1" ><prod a="1"><xProd b="2">A &amp; B</xProd><vItem/></prod></det><det  nItem="2"><prod/></det><total/><pgto><MP x="1"/><MP><vMP>1</vMP></MP></pgto></infCFe><Signature><Reference URI="#x"/><DigestValue>d</DigestValue></Signature></CFe>'
}
seeds_extrato_fuzz() {
  samples "$1"
  seed "$1" "$minimal_coupon"
}
seeds_danfe_fuzz() { # the official sample note and the DANFE's fixture
  if [ -d "$data/nfe/xsd/samples" ]; then cp "$data/nfe/xsd/samples/sample_nfce.xml" "$1/"; fi
  cp tests/fixtures/receipt/nfce-autorizada.xml "$1/"
}
seeds_body_member_fuzz() {
  local body
  for body in '{"codmov": 152}' '{"codmov":"152","empresa":"1"}' '{"codmov":null,"empresa":2}' \
    '{}' '{"codmov":" -3","empresa":[1,{"a":"São"}]}' '{"codmov":4294967296}' '{"codmov":1.5e3}'; do
    seed "$1" "$body"
  done
}
seeds_ini_file_fuzz() {
  cp packaging/DudezeRuduz.ini.example "$1/"
  seed "$1" $'\xEF\xBB\xBF[Banco de Dados]\r\nDatabase="C:\\zel\\Jo\xE3o.fdb"\r\nServer = 127.0.0.1 \r\n\r\n[SAT]\r\nModelo=\'1\'\r\n; Dll=x\r\n'
  seed "$1" $'[Compartilhamentos]\n\\\\SERVIDOR\\ZEL=/srv/zel\nx==y\n[ Sat ]\nDll=""a""\n'
}
seeds_ibpt_tabela_fuzz() {
  local table
  for table in "$data"/ibpt/*.csv; do
    if [ -f "$table" ]; then head -n 40 "$table" >"$1/$(basename "$table")"; fi
  done
  seed "$1" $'codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;vigenciafim;chave;versao;fonte\r\n01012100;;0;"Cavalos ""Ex"" reprodutores";7,85;12,45;18,00;0,00;01/01/2026;31/01/2026;9AB1C3;26.1.E;IBPT/empresometro.com.br\r\n0102;01;0;"Bovinos; vivos";4.20;6.0;0;0;;;;;\r\n\r\n'
  seed "$1" $'\xEF\xBB\xBFcodigo;ex\n1.01;;2;Servi\xC3\xA7o;13,45;15,45;0;2,9;01/01/2026;31/01/2026;A;1;F\n'
}
seeds_caminho_local_fuzz() {
  local path
  for path in '\\SERVIDOR\ZEL\LUDRA\Vendas\AD1.xml' '\\servidor\vendas\loja 1\AD2.xml' \
    '\\CAIXA01\zel\x' '\\Caixa01\Dados\\AD3.xml' '\\OUTRO\ZEL\AD4.xml' 'C:\zel\AD5.xml' \
    '/var/cupons/AD6.xml' '\\SERVIDOR\ZEL\TARVIK\Cupons São Paulo\AD7.xml'; do
    seed "$1" "$path"
  done
}
seeds_sat_resposta_fuzz() {
  local coupon
  seed "$1" '42|10000|Resposta com Sucesso.|0|| 900004019 |ipfix|192.168.0.10|00:0C:41:82:25:E8|255.255.255.0|192.168.0.1|8.8.8.8|8.8.4.4|conectado|Medio|4 GB|1 MB|20241228083257|01.05.00|0.08|000123|000001|000123|20241228083000|20241227120000|20230101|20280101|2'
  seed "$1" '123|06010|1999|Erro não identificado|0000|'
  seed "$1" '7|06000|0000|Emitido|002| Aviso da SEFAZ |QmFzZTY0'
  seed "$1" '5|11000|0000|Sessão encontrada|7|06000|0000|Emitido|||'
  seed "$1" "9|06000|0000|Emitido com sucesso|0000||$(printf '%s' "$minimal_coupon" | base64 -w0)|20240101120000|CFe35241260892858000130590014453640106945747522|1.50||QR"
  seed "$1" "9|07000|0000|Cancelado|0000||$(printf '%s' '<CFeCanc><infCFe Id="CFe35241260892858000130590014453640106945747522" chCanc="CFe35241260892858000130590014453640106945747500"><ide/></infCFe></CFeCanc>' | base64 -w0)|"
  for coupon in "$data"/cfe-samples/*.xml; do
    if [ -f "$coupon" ]; then
      seed "$1" "1|06000|0000|Emitido com sucesso|0000||$(base64 -w0 "$coupon")|20241201120000"
    fi
  done
}

# --- Runs
last() { # the last figure after label $1 in libFuzzer's status lines of log $2
  grep -o "$1 [0-9]*" "$2" | tail -n 1 | cut -d' ' -f2 || true
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$(pwd)/fuzz/lsan.supp:print_suppressions=0
summary=()
failed=0
for target in "${targets[@]}"; do
  if [ -n "${TARVIK_FUZZ_CORPUS:-}" ]; then corpus=$TARVIK_FUZZ_CORPUS/$target; else corpus=$work/$target; fi
  artifacts=build-fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  if declare -F "seeds_$target" >/dev/null; then "seeds_$target" "$corpus"; fi
  case $target in
    cfe_reader_fuzz | extrato_fuzz | sat_resposta_fuzz) max_len=65536 ;;
    ibpt_tabela_fuzz | ini_file_fuzz) max_len=16384 ;;
    *) max_len=4096 ;;
  esac
  log=$work/$target.log
  before=$(find "$artifacts" -type f | wc -l)
  status=0
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 ||
    status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(last cov: "$log")
  ft=$(last ft: "$log")
  corp=$(last corp: "$log")
  crashes=$(($(find "$artifacts" -type f | wc -l) - before))
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 60 "$log"
  fi
  summary+=("fuzz: $target seconds=$seconds execs=${execs:-0} cov=${cov:-0} ft=${ft:-0} corpus=${corp:-0} crashes=$crashes exit=$status")
done
printf '%s\n' "${summary[@]}"
exit "$failed"
