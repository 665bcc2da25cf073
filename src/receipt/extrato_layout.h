// The sale receipt laid out as bands: company, title, items, totals, payments,
// observations, delivery address, access key with bar codes and QR code, footer.
#pragma once

#include <string>
#include <vector>

#include "receipt/band_report.h"

namespace tarvik::cfe {
class TCFe;
}

namespace tarvik::receipt {

class TPdvSATExtratoReportClass;

// The fiscal observations printed on the receipt: the Simples Nacional note for such
// an emitter, then each obsFisco as xCampo "-" xTexto.
std::vector<std::string> ObservacoesFisco(const cfe::TCFe& cfe);

// The item line between the item number and its value: the code and the description
// cut or padded to the room of `largura` characters (the "*" that fit, minus 2), then
// the quantity, unit, unit price and approximate tax.
struct TLinhaItem {
  std::string Inicio;  // code, a space, the padded description
  std::string Resto;   // " qty UN X price", and " (tax) " when there is one
  std::string Texto() const { return Inicio + Resto; }
};
TLinhaItem LinhaItem(const cfe::TCFe& cfe, int index, const TPdvSATExtratoReportClass& config,
                     int largura);

// Lays the receipt of `cfe` out into `report` (whose width is the printable width)
// with the settings of `config`. Raises EPdvException for a coupon without a 44-digit
// access key.
void MontarExtrato(const cfe::TCFe& cfe, const TPdvSATExtratoReportClass& config,
                   TBandReport& report);

// Lays out the cancellation receipt: `cancelamento` is the cancellation read as a
// coupon, `cancelado` the coupon it cancels (its QR code is printed when its signature
// is known). Raises EPdvException when either lacks a 44-digit access key.
void MontarExtratoCancelamento(const cfe::TCFe& cancelamento, const cfe::TCFe& cancelado,
                               const TPdvSATExtratoReportClass& config, TBandReport& report);

}  // namespace tarvik::receipt
