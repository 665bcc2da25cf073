// Writes the signed coupons the device returns: the sale (CFe) and the
// cancellation (CFeCanc). The infCFe element is written directly in canonical
// form (C14N 1.0), so its SHA-256 is the digest of the enveloped signature.
#pragma once

#include <string>
#include <string_view>

#include "crypto.h"
#include "sale.h"
#include "settings.h"

namespace satemu {

// What the device adds to a document when it issues it.
struct Issue {
  std::string nCFe;  // 6 digits
  std::string cNF;   // 6 digits
  std::string dEmi;  // YYYYMMDD
  std::string hEmi;  // hhmmss
  std::string key;   // 44 digits
  std::string assinaturaQRCODE;
};

// The 44-digit access key: cUF, AAMM, CNPJ, "59", serial, nCFe, cNF and the check digit.
std::string AccessKey(const std::string& cuf, const std::string& dEmi, const std::string& cnpj,
                      const std::string& serial, const std::string& nCFe, const std::string& cNF);

// The text the QR signature covers: key|dEmi hEmi|vCFe|CPF or CNPJ.
std::string QrCodeData(const std::string& key, const std::string& dEmi, const std::string& hEmi,
                       const std::string& vCFe, const std::string& consumer);

std::string WriteSaleInfCFe(const Sale& sale, const Settings& settings, const Issue& issue);

// The cancelled coupon's values the cancellation repeats.
struct CancelledCoupon {
  std::string key, dEmi, hEmi, CNPJ_emit, IE, IM, dest_tag, dest_value, vCFe;
};
std::string WriteCancellationInfCFe(const Cancellation& input, const CancelledCoupon& original,
                                    const Settings& settings, const Issue& issue);

// Wraps an infCFe in its root element with the enveloped XML signature.
std::string SignDocument(std::string_view root, std::string_view infCFe, const std::string& key,
                         const Signer& signer);

// Escaping of C14N 1.0 for text content or attribute values.
std::string Escape(std::string_view text, bool attribute);

}  // namespace satemu
