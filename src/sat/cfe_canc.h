// The cancellation coupon as far as this system needs it: the XML the device
// returned, its access key and the key of the sale it cancels.
#pragma once

#include <string>

namespace tarvik::cfe {
class TCFe;
}

namespace tarvik::sat {

class TCFeCanc {
 public:
  std::string ID;      // 44-digit access key of the cancellation, without "CFe"
  std::string chCanc;  // the cancelled sale's key, with "CFe"

  void Clear();

  // Keeps `AValue` byte for byte and reads both keys from its infCFe element; raises
  // base::EConvertError when it holds no infCFe with an Id of "CFe" + 44 digits.
  void SetXMLString(const std::string& AValue);
  const std::string& XMLOriginal() const { return xml_original_; }

  // The issuer CNPJ, as the access key carries it (empty without a key).
  std::string CNPJ() const;

  // The cancellation read as a coupon (its own key, number, date and time, series and
  // QR code signature; the emitter, consumer and total of the coupon it cancels).
  void ComoCupom(cfe::TCFe& cfe) const;
  // The cancelled coupon as far as the cancellation tells it: its key, the date and
  // time of its issue, number and series (from the key), emitter, consumer and total.
  // It carries no QR code signature: the coupon's own file does.
  void CupomCancelado(cfe::TCFe& cfe) const;

  // Writes XMLOriginal to the file in one piece (an existing file is replaced;
  // nothing is written when there is no XML).
  bool SaveToFile(const std::string& AFileName) const;

  // The sale input that cancels `cfe`, the coupon last issued.
  static std::string DadosCancelamento(const cfe::TCFe& cfe);

 private:
  std::string xml_original_;
};

}  // namespace tarvik::sat
