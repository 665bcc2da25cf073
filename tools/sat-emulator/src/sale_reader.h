// Reads the sale input and the cancellation input from parsed XML. Only picks the
// fields out; the rules decide what is missing or wrong.
#pragma once

#include "sale.h"
#include "xml_document.h"

namespace satemu {

// False when the root is not CFe/infCFe.
bool ReadSale(const XmlDocument& document, Sale* sale);
// False when the root is not CFeCanc/infCFe.
bool ReadCancellation(const XmlDocument& document, Cancellation* cancellation);

}  // namespace satemu
