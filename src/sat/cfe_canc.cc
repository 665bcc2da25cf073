/*
 * Keeps a SAT cancellation coupon's XML and reads it with plain string searches rather than an XML
 * parser. From it come the cancellation key (the infCFe Id), the cancelled sale's key (chCanc),
 * and that sale's issue date and time (dEmi and hEmi placed before ide). SetXMLString must come
 * first; ComoCupom and CupomCancelado then hand the kept XML to cfe::TCFe and overwrite the fields
 * that the keys decide. DadosCancelamento builds, in the other direction, the input XML that
 * cancels a sale.
 */
#include "sat/cfe_canc.h"

#include <cstdio>
#include <filesystem>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe.h"

namespace tarvik::sat {
namespace {

// The value of attribute `name` in the start tag that begins at `tag`; empty if absent.
std::string Attribute(const std::string& xml, size_t tag, const std::string& name) {
  // Only the start tag up to its first '>' is searched. A match counts only when a space precedes
  // it and '=' and a quote follow at once; for `<infCFe Id="CFe1" chCanc='CFe2'>`, "Id" gives
  // CFe1, while "xId=" or "Id =" are passed over.
  size_t end = xml.find('>', tag);
  if (end == std::string::npos) return "";
  std::string start = xml.substr(tag, end - tag);
  for (size_t at = start.find(name); at != std::string::npos; at = start.find(name, at + 1)) {
    size_t eq = at + name.size();
    // The eq + 1 bound keeps start[eq + 1] inside the tag.
    if (at == 0 || start[at - 1] != ' ' || eq + 1 >= start.size() || start[eq] != '=') continue;
    char quote = start[eq + 1];
    size_t close = start.find(quote, eq + 2);
    if ((quote == '"' || quote == '\'') && close != std::string::npos)
      return start.substr(eq + 2, close - eq - 2);
  }
  return "";
}

// 47 characters are "CFe" followed by the 44 digits of the access key.
bool IsKey(const std::string& id) {
  return id.size() == 47 && id.compare(0, 3, "CFe") == 0 && base::IsAllDigits(id.substr(3));
}

std::string Element(const char* name, const std::string& value) {
  return "<" + std::string(name) + ">" + value + "</" + name + ">";
}

// The digits of element `name` between `from` and `to`; empty when absent.
std::string Digits(const std::string& xml, size_t from, size_t to, const std::string& name) {
  const std::string open = "<" + name + ">";
  size_t start = xml.find(open, from);
  // Only the first such element after `from` counts, and only when it starts before `to`.
  if (start == std::string::npos || start >= to) return "";
  start += open.size();
  size_t end = xml.find('<', start);
  std::string value = xml.substr(start, end == std::string::npos ? 0 : end - start);
  // Any non-digit in the text, a space included, gives an empty result.
  return base::IsAllDigits(value) ? value : "";
}

int Number(const std::string& digits, size_t at, size_t count) {
  // A key that is too short, such as the empty key of an invalid chCanc, yields 0 for every field.
  return digits.size() >= at + count ? std::stoi(digits.substr(at, count)) : 0;
}

}  // namespace

void TCFeCanc::Clear() {
  ID.clear();
  chCanc.clear();
  xml_original_.clear();
}

void TCFeCanc::SetXMLString(const std::string& AValue) {
  size_t tag = AValue.find("<infCFe");
  // With no infCFe the id stays empty, fails IsKey and leads to the throw.
  std::string id = tag == std::string::npos ? "" : Attribute(AValue, tag, "Id");
  if (!IsKey(id)) throw base::EConvertError("CFeCanc sem chave de acesso válida em infCFe");
  // The throw comes before any field is assigned, so on bad input ID, chCanc and the kept XML keep
  // their old values.
  ID = id.substr(3);
  chCanc = Attribute(AValue, tag, "chCanc");
  xml_original_ = AValue;
}

// The first 6 digits are cUF(2) and AAMM(4), so the CNPJ starts at position 6.
std::string TCFeCanc::CNPJ() const { return ID.size() == 44 ? ID.substr(6, 14) : ""; }

void TCFeCanc::ComoCupom(cfe::TCFe& cfe) const {
  cfe.SetXMLString(xml_original_);
  cfe.infCFe.ID = ID;  // a reader may take the first Id it meets
}

void TCFeCanc::CupomCancelado(cfe::TCFe& cfe) const {
  ComoCupom(cfe);
  const std::string chave = IsKey(chCanc) ? chCanc.substr(3) : "";
  cfe.infCFe.ID = chave;
  // Key: cUF(2) AAMM(4) CNPJ(14) mod(2) nserieSAT(9) nCFe(6) cNF(6) cDV(1).
  cfe.ide.nserieSAT = Number(chave, 22, 9);
  cfe.ide.nCFe = Number(chave, 31, 6);
  cfe.ide.cNF = Number(chave, 37, 6);
  cfe.ide.assinaturaQRCODE.clear();
  // The cancelled coupon's date and time come first in infCFe, before ide.
  const size_t inicio = xml_original_.find("<infCFe");
  // The search for ide starts at infCFe; when ide is missing, npos leaves the range open to the
  // end of the XML.
  const size_t ide = xml_original_.find("<ide", inicio == std::string::npos ? 0 : inicio);
  const std::string data = Digits(xml_original_, inicio, ide, "dEmi");
  const std::string hora = Digits(xml_original_, inicio, ide, "hEmi");
  // Both start at 0, so a missing or wrongly sized dEmi or hEmi adds nothing; for example,
  // 20241228 is split into 2024, 12, 28 and 083257 into 8, 32, 57.
  base::TDateTime dia = 0, momento = 0;
  if (data.size() == 8)
    base::TryEncodeDate(Number(data, 0, 4), Number(data, 4, 2), Number(data, 6, 2), dia);
  if (hora.size() == 6)
    base::TryEncodeTime(Number(hora, 0, 2), Number(hora, 2, 2), Number(hora, 4, 2), 0, momento);
  cfe.ide.SetDataHoraEmissao(dia + momento);
}

bool TCFeCanc::SaveToFile(const std::string& AFileName) const {
  // With no XML, a file that already exists is left untouched, while a missing file is created
  // empty; the result is true either way.
  if (xml_original_.empty() && std::filesystem::exists(AFileName)) return true;
  base::WriteFileAtomic(AFileName, xml_original_);
  return true;
}

std::string TCFeCanc::DadosCancelamento(const cfe::TCFe& cfe) {
  std::string dest;
  // Only the digits count: 14 make a CNPJ, 11 a CPF, and any other count leaves dest empty.
  std::string doc = base::Somente_Numeros(cfe.Dest.CNPJCPF);
  if (doc.size() == 14) dest = Element("CNPJ", doc);
  if (doc.size() == 11) dest = Element("CPF", doc);
  char caixa[16];
  // The cash-register number is zero-padded to three digits, so 7 becomes "007"; larger numbers
  // print wider, and 16 bytes hold any int.
  std::snprintf(caixa, sizeof caixa, "%03d", cfe.ide.numeroCaixa);
  // infCFe.ID holds the key without its prefix, so "CFe" is written before it to form chCanc.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"CFe" + cfe.infCFe.ID +
         "\"><ide>" + Element("CNPJ", cfe.ide.CNPJ) + Element("signAC", cfe.ide.signAC) +
         Element("numeroCaixa", caixa) + "</ide><emit/><dest>" + dest +
         "</dest><total/></infCFe></CFeCanc>";
}

}  // namespace tarvik::sat
