// The DANFE NFC-e laid out as bands, in the manual's order: emitter, items, totals and
// payments, consultation by key, consumer, identification and protocol beside the QR
// code, the taxpayer's messages.
#pragma once

namespace tarvik::receipt {

struct TDanfeNFCe;
class TDanfeNFCeLayout;
class TBandReport;

// Lays the DANFE of `danfe` out into `report` (whose width is the printable width) with
// the settings of `config`. Raises EPdvException without a 44-digit key or a QR code.
void MontarDANFE(const TDanfeNFCe& danfe, const TDanfeNFCeLayout& config, TBandReport& report);

}  // namespace tarvik::receipt
