#include "receipt/pdv_dfe_report.h"

#include <algorithm>
#include <filesystem>

#include "platform/executable_path.h"

namespace tarvik::receipt {
namespace {

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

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
  if (path.has_filename() && path.has_extension()) {
    fPathPDF = WithTrailingSlash(path.parent_path().string());
    fNomeDocumento = path.filename().string();
  } else {
    fPathPDF = WithTrailingSlash(value);
  }
}

void TPdvDFeReport::SetNomeDocumento(const std::string& value) {
  std::filesystem::path path(value);
  if (path.has_parent_path()) fPathPDF = WithTrailingSlash(path.parent_path().string());
  std::string name = path.filename().string();
  if (!name.empty() && !path.has_extension()) name += ".pdf";
  fNomeDocumento = name;
}

void TPdvDFeReport::SetNumCopias(int value) {
  if (value >= 0) fNumCopias = value;  // a negative count is refused: the old one stays
}

}  // namespace tarvik::receipt
