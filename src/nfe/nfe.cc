/*
 * Derives values from the NF-e model: the access key taken from infNFe's Id, and the ICMS group
 * element name that matches a CST or CSOSN code.
 */
#include "nfe/nfe.h"

#include "base/text.h"

namespace tarvik::nfe {

std::string TinfNFe::Chave() const {
  // The first three characters are compared with "NFe" through SameText and dropped on a match. An
  // Id of three characters or fewer is returned unchanged.
  return Id.size() > 3 && base::SameText(std::string_view(Id).substr(0, 3), "NFe") ? Id.substr(3)
                                                                                   : Id;
}

std::string TICMS::Grupo() const {
  // A non-empty CSOSN decides the group and CST is then ignored. An unlisted code in either field
  // gives an empty name.
  if (!CSOSN.empty()) {
    if (CSOSN == "102" || CSOSN == "103" || CSOSN == "300" || CSOSN == "400") return "ICMSSN102";
    if (CSOSN == "500") return "ICMSSN500";
    return {};
  }
  if (CST == "00") return "ICMS00";
  if (CST == "40" || CST == "41" || CST == "50") return "ICMS40";
  if (CST == "60") return "ICMS60";
  return {};
}

}  // namespace tarvik::nfe
