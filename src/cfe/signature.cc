// TSignature: the device's enveloped XML signature of the coupon.
#include "base/text.h"
#include "cfe/cfe.h"
#include "cfe/gerador.h"

namespace tarvik::cfe {
namespace {

// Standard XML Signature algorithm identifiers, written into the Algorithm attributes below; kC14N
// also goes into the generator's ignore list in the constructor.
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
// SAT devices sign with RSA-SHA256 over a SHA-256 digest.
constexpr const char* kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

std::string algorithm(const char* element, const char* uri) {
  return std::string(element) + " Algorithm=\"" + uri + "\"/";
}

}  // namespace

TSignature::TSignature() : gerador_(std::make_unique<TGerador>()) {
  // A list of tag texts, each between two "|" marks; only the Transform carrying kC14N is listed,
  // so the enveloped Transform's text is not in it.
  gerador_->IgnorarTagIdentacao =
      std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"") + kC14N +
      "\"|/Transforms|/Reference|";
}
// Defaulted here, where gerador.h is included, so that the unique_ptr can destroy the TGerador.
TSignature::~TSignature() = default;

// Copies the four values only; each object keeps its own generator and that generator's options.
void TSignature::Assign(const TSignature& source) {
  URI = source.URI;
  DigestValue = source.DigestValue;
  SignatureValue = source.SignatureValue;
  X509Certificate = source.X509Certificate;
}

void TSignature::Clear() {
  URI.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

// True only when the generator's alert list is empty after the last write; every opening group
// below is matched by its "/" closing, in reverse order of opening.
bool TSignature::GerarXML() {
  // A fresh output, alert list and group path on every call; the options stay.
  TGerador& g = *gerador_;
  g.Reiniciar();
  g.Opcoes.NivelIdentacao = 0;
  g.Opcoes.TagVaziaNoFormatoResumido = false;

  // The algorithm groups are the same in every signature: built once.
  static const std::string kCanonicalizacao = algorithm("CanonicalizationMethod", kC14N);
  static const std::string kMetodo = algorithm("SignatureMethod", kRsaSha256);
  static const std::string kEnvelopada = algorithm("Transform", kEnveloped);
  static const std::string kCanonica = algorithm("Transform", kC14N);
  static const std::string kResumo = algorithm("DigestMethod", kSha256);

  g.wGrupo("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"", "XS01");
  g.wGrupo("SignedInfo", "XS02");
  g.wGrupo(kCanonicalizacao, "XS03", false);
  g.wGrupo(kMetodo, "XS05", false);
  // URI goes in as given, between double quotes; nothing here escapes it.
  g.wGrupo("Reference URI=\"" + URI + "\"", "XS07");
  g.wGrupo("Transforms", "XS10");
  g.wGrupo(kEnvelopada, "SX12", false);
  g.wGrupo(kCanonica, "SX12", false);
  g.wGrupo("/Transforms");
  g.wGrupo(kResumo, "XS15", false);
  g.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
  g.wGrupo("/Reference");
  g.wGrupo("/SignedInfo");
  g.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", false);
  g.wGrupo("KeyInfo", "XS19");
  g.wGrupo("X509Data", "XS20");
  g.wCampo(tcStr, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate", false);
  g.wGrupo("/X509Data");
  g.wGrupo("/KeyInfo");
  g.wGrupo("/Signature");
  return g.ListaDeAlertas.empty();
}

}  // namespace tarvik::cfe
