#!/usr/bin/env bash
# Makes the test PKI of the NFC-e tests in DIR (kept when already there); CNPJ (default
# 12345678000195) is the A1's:
#   ac.pem ac.key                a test CA
#   servidor.pem servidor.key    the stand-in authority's TLS certificate (127.0.0.1, localhost)
#   a1.pfx                       the company's A1 (e-CNPJ CNPJ), password in a1.senha;
#   a1.pem a1.key                the same certificate and key in PEM
#   a1-legado.pfx                the same, encrypted the old way (RC2/3DES), as older A1 files are
#   outro.pfx                    an A1 of another CNPJ (98765432000198), same password
#   estranho.pfx                 an A1 signed by a CA the authority does not know
set -euo pipefail
dir=${1:?usage: certificados-nfce.sh DIR [CNPJ]}
cnpj=${2:-12345678000195}
mkdir -p "$dir"
cd "$dir"
[ -f estranho.pfx ] && exit 0
senha='Teste 1234'
printf '%s' "$senha" >a1.senha
days=3650
subj_base='/C=BR/O=ICP-Brasil Teste/OU=Tarvik'

openssl req -x509 -newkey rsa:2048 -nodes -keyout ac.key -out ac.pem -days $days \
  -subj "$subj_base/CN=AC Tarvik Teste" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null

# cert NAME CN [EXT...]: a key and a certificate signed by the test CA.
cert() {
  local name=$1 cn=$2 ca=${3:-ac}
  shift 3 || true
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" \
    -subj "$subj_base/CN=$cn" 2>/dev/null
  openssl x509 -req -in "$name.csr" -CA "$ca.pem" -CAkey "$ca.key" -CAcreateserial \
    -out "$name.pem" -days $days -extfile <(printf '%s\n' "$@") 2>/dev/null
  rm -f "$name.csr"
}

cert servidor localhost ac "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  "extendedKeyUsage=serverAuth" "keyUsage=critical,digitalSignature,keyEncipherment"
client_ext=("extendedKeyUsage=clientAuth,emailProtection"
  "keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment")
cert a1 "EMPRESA TESTE LTDA:$cnpj" ac "${client_ext[@]}"
cert outro "OUTRA EMPRESA LTDA:98765432000198" ac "${client_ext[@]}"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ac-estranha.key -out ac-estranha.pem \
  -days $days -subj "$subj_base/CN=AC Estranha" -addext basicConstraints=critical,CA:TRUE 2>/dev/null
cert estranho "EMPRESA TESTE LTDA:12345678000195" ac-estranha "${client_ext[@]}"

pfx() {
  openssl pkcs12 -export -inkey "$1.key" -in "$1.pem" -certfile "$3.pem" -out "$2" \
    -passout "pass:$senha" "${@:4}"
}
pfx a1 a1.pfx ac
pfx a1 a1-legado.pfx ac -legacy
pfx outro outro.pfx ac
pfx estranho estranho.pfx ac-estranha
