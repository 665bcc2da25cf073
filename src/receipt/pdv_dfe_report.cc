/*
 * Holds the base report settings: decimal places kept within their ranges, quantity formatting,
 * copy count and the PDF folder and file name. SetPathPDF and SetNomeDocumento both write
 * fPathPDF, so whichever runs last decides the folder. PathPDF falls back to a "pdf/" folder
 * beside the executable only while fPathPDF is empty. FormatarQuantidade hands non-whole or forced
 * quantities to CasasDecimais, which uses either a fixed number of places or the mask, as Formato
 * says.
 */
#include "receipt/pdv_dfe_report.h"

#include <algorithm>
#include <filesystem>

#include "base/number_format.h"
#include "platform/executable_path.h"

namespace tarvik::receipt {
namespace {

// An empty folder stays empty, so PathPDF keeps falling back to the executable's folder;
// "/srv/out" becomes "/srv/out/".
std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A mask such as ",0.00": a leading "," asks for thousands separators, the zeros after
// the "." are the decimal places.
std::string FormatWithMask(base::Currency value, const std::string& mask) {
  // A "," anywhere in the mask turns separators on. The places are the run of "0" right after the
  // first ".": ",0.00" gives separators and 2 places; "0.0" gives no separators and 1 place; a
  // mask without "." gives 0 places.
  const bool thousands = mask.find(',') != std::string::npos;
  const auto point = mask.find('.');
  int decimals = 0;
  if (point != std::string::npos)
    while (point + 1 + decimals < mask.size() && mask[point + 1 + decimals] == '0') ++decimals;
  // Capped at 4 places, the same limit SetqCom keeps.
  return base::FormatBR(value, std::min(decimals, 4), thousands);
}

}  // namespace

std::string TCasasDecimais::FormatarqCom(base::Currency value) const {
  if (Formato == TDetFormato::tdetMascara) return FormatWithMask(value, MaskqCom);
  return base::FormatBR(value, fqCom);
}

void TCasasDecimais::SetqCom(int value) { fqCom = std::clamp(value, 0, 4); }
void TCasasDecimais::SetvUnCom(int value) { fvUnCom = std::clamp(value, 0, 10); }
void TCasasDecimais::SetAliquota(int value) { fAliquota = std::clamp(value, 0, 4); }

TPdvDFeReport::TPdvDFeReport() : Sistema("Tarvik - CF-e-SAT") {}

TPdvDFeReport::~TPdvDFeReport() = default;

std::string TPdvDFeReport::PathPDF() const {
  if (!fPathPDF.empty()) return fPathPDF;
  return (platform::ExecutablePath().parent_path() / "pdf").string() + "/";
}

void TPdvDFeReport::SetPathPDF(const std::string& value) {
  std::filesystem::path path(value);
  // "/srv/out/cupom.pdf" splits into "/srv/out/" and "cupom.pdf". "/srv/out" has a file name but
  // no extension, so all of it becomes the folder. "/srv/out/" has no file name at all.
  if (path.has_filename() && path.has_extension()) {
    fPathPDF = WithTrailingSlash(path.parent_path().string());
    fNomeDocumento = path.filename().string();
  } else {
    fPathPDF = WithTrailingSlash(value);
  }
}

void TPdvDFeReport::SetNomeDocumento(const std::string& value) {
  std::filesystem::path path(value);
  // "/srv/vendas/extrato" moves "/srv/vendas/" into fPathPDF and leaves "extrato", which becomes
  // "extrato.pdf"; a bare name leaves the folder as it was.
  if (path.has_parent_path()) fPathPDF = WithTrailingSlash(path.parent_path().string());
  std::string name = path.filename().string();
  if (!name.empty() && !path.has_extension()) name += ".pdf";
  fNomeDocumento = name;
}

std::string TPdvDFeReport::FormatarQuantidade(base::Currency quantidade,
                                              bool forcar_decimais) const {
  // A quantity is whole when its raw fixed-point value divides evenly by the scale: 2 is whole and
  // prints "2", while 1.5 is not and goes to the quantity places.
  const bool whole = quantidade.raw() % base::Currency::kScale == 0;
  if (whole && !forcar_decimais) return base::FormatDecimal(quantidade, 0);
  return CasasDecimais.FormatarqCom(quantidade);
}

void TPdvDFeReport::SetNumCopias(int value) {
  if (value >= 0) fNumCopias = value;  // a negative count is refused: the old one stays
}

}  // namespace tarvik::receipt
