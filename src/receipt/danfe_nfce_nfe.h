// The DANFE NFC-e of a note of the document model, and telling an NF-e file from a
// coupon file.
#pragma once

#include <string>
#include <string_view>

#include "receipt/danfe_nfce.h"

namespace tarvik::nfe {
class TNFe;
}

namespace tarvik::receipt {

// Whether the document's root element is `NFe` or `nfeProc` (any namespace prefix),
// after a byte-order mark, the XML declaration, comments and blanks.
bool EhDocumentoNFe(std::string_view xml);

// What the DANFE prints of `nfe`. The protocol only from an answer that authorized the
// note (cStat 100, or 150 out of time). Raises EPdvException for a model other than 65.
TDanfeNFCe DanfeNFCe(const nfe::TNFe& nfe);

// The DANFE of the NFe or nfeProc text `xml` (see nfe::LerNFe and DanfeNFCe).
TDanfeNFCe LerDanfeNFCe(const std::string& xml);

}  // namespace tarvik::receipt
