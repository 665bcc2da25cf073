// NFeAutorizacao4: one NFC-e per lot, answered synchronously (retEnviNFe 104 + protNFe).
#include <openssl/x509.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "assinatura.h"
#include "autoridade.h"
#include "chave.h"
#include "cripto.h"
#include "tempo.h"
#include "xml.h"

namespace autorizador {
namespace {

// Text that Ambiente 2 requires in the first item's xProd (373 otherwise); the next constant is
// required in dest/xNome when a recipient names one (598 otherwise).
constexpr const char* kTextoHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
constexpr const char* kDestHomologacao =
    "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// The outcome of one check: cStat 0 means it passed and verification goes on; any other value ends
// it.
struct TVeredito {
  int cStat = 0;
  std::string xMotivo;  // blank: Motivo(cStat)
};

// Converts an amount to whole cents so sums compare exactly; llround absorbs binary error, so
// "10.50" gives 1050 even if the product is 1049.999…, and an empty field counts as 0.
long long Centavos(const std::string& valor) {
  return valor.empty() ? 0 : std::llround(std::strtod(valor.c_str(), nullptr) * 100);
}

// Keeps "0" for an all-zero or empty text, so a configured IdToken "000001" matches "1" in the QR
// code.
std::string SemZerosAEsquerda(const std::string& texto) {
  size_t primeiro = texto.find_first_not_of('0');
  return primeiro == std::string::npos ? "0" : texto.substr(primeiro);
}

// The hash may arrive in lower-case hex while it is computed here in upper case.
bool IguaisSemCaixa(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::vector<std::string> Separar(const std::string& texto, char separador) {
  std::vector<std::string> partes;
  std::string parte;
  std::istringstream entrada(texto);
  while (std::getline(entrada, parte, separador)) partes.push_back(parte);
  // std::getline drops a trailing empty field, so it is added back: "a|b|" yields three parts,
  // keeping the part counts the QR checks rely on.
  if (!texto.empty() && texto.back() == separador) partes.emplace_back();
  return partes;
}

// Rebuilds the QR parameters joined by '|', without the hash that follows them.
std::string Juntar(const std::vector<std::string>& partes, size_t quantas) {
  std::string texto;
  for (size_t i = 0; i < quantas; ++i) texto += (i ? "|" : "") + partes[i];
  return texto;
}

// d2i_X509 returns null on bad bytes, and CnpjDoCertificado then gives "".
std::string CnpjDoDer(const std::string& der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, decltype(&X509_free)> certificado(
      d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
  return CnpjDoCertificado(certificado.get());
}

// Sums of the items against the totals, and the payments against vNF.
TVeredito ConferirSomas(const xmlNode* infNFe) {
  const xmlNode* tot = Filho(Filho(infNFe, "total"), "ICMSTot");
  long long vProd = 0;
  // Only items with indTot 1 count toward vProd; a different sum is 564.
  for (const xmlNode* det : Filhos(infNFe, "det"))
    if (Campo(det, "prod/indTot") == "1") vProd += Centavos(Campo(det, "prod/vProd"));
  if (vProd != Centavos(Campo(tot, "vProd"))) return {564, ""};
  auto v = [&](const char* campo) { return Centavos(Campo(tot, campo)); };
  // For example, vProd 100.00, vDesc 10.00 and vFrete 5.00 require a vNF of 95.00, else 610.
  long long vNF = v("vProd") - v("vDesc") - v("vICMSDeson") + v("vST") + v("vFCPST") + v("vFrete") +
                  v("vSeg") + v("vOutro") + v("vII") + v("vIPI") + v("vIPIDevol");
  if (vNF != v("vNF")) return {610, ""};
  const xmlNode* pag = Filho(infNFe, "pag");
  long long pago = 0;
  for (const xmlNode* det : Filhos(pag, "detPag")) pago += Centavos(Campo(det, "vPag"));
  // Payments less change must equal vNF: detPag of 60.00 and 50.00 with vTroco 15.00 settle 95.00;
  // otherwise 869.
  if (pago - Centavos(Campo(pag, "vTroco")) != vNF) return {869, ""};
  return {};
}

// The QR code of version 2 (hash with the CSC) or 3 (online form; the offline signature of
// version 3 is not checked here), and the consultation addresses.
TVeredito ConferirQrCode(const TConfiguracao& c, const xmlNode* nfe, const std::string& chave,
                         const std::string& digestValue) {
  const xmlNode* infNFe = Filho(nfe, "infNFe");
  const xmlNode* supl = Filho(nfe, "infNFeSupl");
  std::string qr = Campo(supl, "qrCode");
  size_t inicio = qr.find("?p=");
  if (inicio == std::string::npos) return {395, ""};
  if (!c.URLQRCode.empty() && qr.substr(0, inicio) != c.URLQRCode) return {395, ""};
  if (!c.URLChave.empty() && Campo(supl, "urlChave") != c.URLChave) return {878, ""};
  auto p = Separar(qr.substr(inicio + 3), '|');
  const std::string tpAmb = Campo(infNFe, "ide/tpAmb");
  const bool offline = Campo(infNFe, "ide/tpEmis") == "9";
  // Every form starts with key, version and tpAmb; version 3 has 3 parts online or 8 offline, and
  // version 2 has 5 online (key|2|tpAmb|IdToken|hash) or 8 offline, adding the day of dhEmi, vNF
  // and the digest's hex before IdToken.
  if (p.size() < 3 || p[0] != chave || p[2] != tpAmb) return {397, ""};
  if (p[1] == "3") return p.size() == (offline ? 8u : 3u) ? TVeredito{} : TVeredito{397, ""};
  if (p[1] != "2" || p.size() != (offline ? 8u : 5u)) return {397, ""};
  if (offline) {
    std::string dhEmi = Campo(infNFe, "ide/dhEmi");
    if (dhEmi.size() < 10 || p[3] != dhEmi.substr(8, 2) ||
        p[4] != Campo(infNFe, "total/ICMSTot/vNF") ||
        !IguaisSemCaixa(p[5], HexMaiusculo(digestValue)))
      return {397, ""};
  }
  auto csc = c.CSC.find(Campo(infNFe, "emit/CNPJ"));
  // IdToken is the next-to-last part and the hash the last in both the five- and eight-part forms.
  const std::string& idToken = p[p.size() - 2];
  if (csc == c.CSC.end() || idToken != SemZerosAEsquerda(csc->second.first)) return {464, ""};
  // SHA-1 over every parameter before the hash, joined by '|', followed directly by the emitter's
  // CSC; a mismatch or a CNPJ without a CSC is 464.
  std::string calculado = Sha1HexMaiusculo(Juntar(p, p.size() - 1) + csc->second.second);
  if (!IguaisSemCaixa(p.back(), calculado)) return {464, ""};
  return {};
}

TVeredito ConferirHora(const TConfiguracao& c, const xmlNode* ide, time_t agora) {
  auto dhEmi = LerDataHora(Campo(ide, "dhEmi"));
  if (!dhEmi) return {225, ""};
  const long long tolerancia = c.ToleranciaMinutos * 60LL;
  // With a 5-minute tolerance (300 s), a dhEmi 301 s ahead of the clock is 703, and an ordinary
  // note more than 300 s old is 704.
  if (*dhEmi - agora > tolerancia) return {703, ""};
  const long long atraso = agora - *dhEmi;
  // Contingency notes (tpEmis 9) may be late by up to ContingenciaHoras instead of the minute
  // tolerance.
  if (Campo(ide, "tpEmis") == "9") {
    if (atraso > c.ContingenciaHoras * 3600LL)
      return {704, "Rejeição: NFC-e em contingência transmitida após o prazo"};
  } else if (atraso > tolerancia) {
    return {704, ""};
  }
  return {};
}

}  // namespace

std::string TAutoridade::Autorizar(const TConfiguracao& c, xmlDoc* doc,
                                   const std::string& cnpjCliente, time_t agora) {
  const std::string servico = "NFeAutorizacao4";
  xmlNode* envi = xmlDocGetRootElement(doc);
  if (Atributo(envi, "versao") != "4.00") return SoCStat(c, servico, 239, Motivo(239), agora);
  TValidacao validacao = esquemas_.Validar("enviNFe", doc);
  if (!validacao.valido) {
    // A schema error inside an NFe element is 225, elsewhere in the lot 215; the first error text
    // is appended to xMotivo.
    int cStat = validacao.erroNaNota ? 225 : 215;
    return SoCStat(c, servico, cStat, Motivo(cStat) + " [" + validacao.erro + "]", agora);
  }
  auto notas = Filhos(envi, "NFe");
  if (Campo(envi, "indSinc") == "1" && notas.size() != 1)
    return SoCStat(c, servico, 452, Motivo(452), agora);
  xmlNode* nfe = notas.front();
  xmlNode* infNFe = Filho(nfe, "infNFe");
  xmlNode* ide = Filho(infNFe, "ide");
  if (Campo(ide, "tpAmb") != std::to_string(c.Ambiente))
    return SoCStat(c, servico, 252, Motivo(252), agora);
  if (Campo(ide, "cUF") != std::to_string(c.UF))
    return SoCStat(c, servico, 226, Motivo(226), agora);

  // The state lock is held through recording, so two requests with the same key or number cannot
  // both pass the duplicate checks and both register.
  std::lock_guard<std::mutex> trava(estado_.Trava());
  const std::string id = Atributo(infNFe, "Id");
  // An Id is "NFe" plus the 44-digit key; any other length leaves the key empty, which cannot
  // match the rebuilt key.
  const std::string chave = id.size() == 47 ? id.substr(3) : "";
  const std::string cnpj = Campo(infNFe, "emit/CNPJ");
  const std::string numero = TEstado::Numero(cnpj, std::atoi(Campo(ide, "mod").c_str()),
                                             std::atoi(Campo(ide, "serie").c_str()),
                                             std::atoll(Campo(ide, "nNF").c_str()));
  TAssinatura assinatura = ConferirAssinatura(doc, infNFe);
  // The checks run in a fixed order and stop at the first failure, so the cStat reported is that
  // of the earliest rule broken.
  auto verificar = [&]() -> TVeredito {
    if (assinatura.cStat) return {assinatura.cStat, ""};
    // The CNPJ root (first eight digits) of both the TLS client certificate and the signing
    // certificate must match the emitter's, otherwise 213.
    if (cnpjCliente.substr(0, 8) != cnpj.substr(0, 8) ||
        CnpjDoDer(assinatura.certificado).substr(0, 8) != cnpj.substr(0, 8))
      return {213, ""};
    std::string semDigito = ChaveSemDigito(infNFe);
    int digito = DigitoVerificador(semDigito);
    if (digito < 0 || Campo(ide, "cDV") != std::to_string(digito)) return {236, ""};
    if (chave != semDigito + std::to_string(digito)) return {502, ""};
    // A key already recorded as 110, 301 or 302 answers 205 with its nProt; any other recorded
    // status answers 204.
    if (auto registrada = estado_.Nota(chave)) {
      if (registrada->cStat == 110 || registrada->cStat == 301 || registrada->cStat == 302)
        return {205, Motivo(205) + " [nProt:" + registrada->nProt + "]"};
      return {204, Motivo(204) + " [nRec:" + registrada->nProt + "]"};
    }
    std::string outra = estado_.ChaveDoNumero(numero);
    if (!outra.empty()) return {539, Motivo(539) + " [chNFe:" + outra + "]"};
    if (estado_.Inutilizado(numero)) return {206, ""};
    if (c.Ambiente == 2) {
      if (Campo(infNFe, "det/prod/xProd") != kTextoHomologacao) return {373, ""};
      const xmlNode* dest = Filho(infNFe, "dest");
      if (dest && Filho(dest, "xNome") && Campo(dest, "xNome") != kDestHomologacao)
        return {598, ""};
    }
    if (TVeredito somas = ConferirSomas(infNFe); somas.cStat) return somas;
    if (TVeredito qr = ConferirQrCode(c, nfe, chave, assinatura.DigestValue); qr.cStat) return qr;
    if (TVeredito hora = ConferirHora(c, ide, agora); hora.cStat) return hora;
    // Denial comes only after every rejection check has passed: 301 for a listed emitter, 302 for
    // a listed recipient CPF or CNPJ.
    if (c.EmitentesIrregulares.count(cnpj)) return {301, ""};
    const xmlNode* dest = Filho(infNFe, "dest");
    std::string consumidor = Campo(dest, "CPF") + Campo(dest, "CNPJ");
    if (!consumidor.empty() && c.DestinatariosIrregulares.count(consumidor)) return {302, ""};
    return {100, ""};
  };
  TVeredito veredito = verificar();
  if (veredito.xMotivo.empty()) veredito.xMotivo = Motivo(veredito.cStat);

  const std::string dhRecbto = HoraLocal(agora);
  // Only 100, 301 and 302 draw a protocol, record the note and occupy its number; a rejected note
  // leaves no trace and its number can be sent again.
  const bool registra = veredito.cStat == 100 || veredito.cStat == 301 || veredito.cStat == 302;
  std::string nProt;
  // The year digits are characters 2-3 of dhRecbto's four-digit year.
  if (registra) nProt = estado_.ProximoProtocolo(c.UF, std::atoi(dhRecbto.substr(2, 2).c_str()));
  // chNFe falls back to 44 zeros when the Id held no key; digVal is omitted when the signature
  // gave no digest.
  std::string protNFe =
      "<protNFe versao=\"4.00\"><infProt>" + Tag("tpAmb", std::to_string(c.Ambiente)) +
      Tag("verAplic", c.VerAplic) + Tag("chNFe", chave.empty() ? std::string(44, '0') : chave) +
      Tag("dhRecbto", dhRecbto) + (registra ? Tag("nProt", nProt) : "") +
      (assinatura.DigestValue.empty() ? "" : Tag("digVal", assinatura.DigestValue)) +
      Tag("cStat", std::to_string(veredito.cStat)) + Tag("xMotivo", veredito.xMotivo) +
      "</infProt></protNFe>";
  if (registra) {
    estado_.GravarNota(chave, {veredito.cStat, nProt, dhRecbto, assinatura.DigestValue},
                       Serializar(doc, nfe), protNFe);
    estado_.OcuparNumero(numero, chave);
  }
  // The envelope is always 104 (lot processed); the note's own outcome is the cStat inside
  // protNFe.
  return "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
         Tag("tpAmb", std::to_string(c.Ambiente)) + Tag("verAplic", c.VerAplic) +
         Tag("cStat", "104") + Tag("xMotivo", Motivo(104)) + Tag("cUF", std::to_string(c.UF)) +
         Tag("dhRecbto", dhRecbto) + protNFe + "</retEnviNFe>";
}

}  // namespace autorizador
