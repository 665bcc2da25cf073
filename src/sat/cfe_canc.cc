#include "sat/cfe_canc.h"

#include <cstdio>
#include <filesystem>

#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe.h"

namespace tarvik::sat {
namespace {

// The value of attribute `name` in the start tag that begins at `tag`; empty if absent.
std::string Attribute(const std::string& xml, size_t tag, const std::string& name) {
  size_t end = xml.find('>', tag);
  if (end == std::string::npos) return "";
  std::string start = xml.substr(tag, end - tag);
  for (size_t at = start.find(name); at != std::string::npos; at = start.find(name, at + 1)) {
    size_t eq = at + name.size();
    if (at == 0 || start[at - 1] != ' ' || eq + 1 >= start.size() || start[eq] != '=') continue;
    char quote = start[eq + 1];
    size_t close = start.find(quote, eq + 2);
    if ((quote == '"' || quote == '\'') && close != std::string::npos)
      return start.substr(eq + 2, close - eq - 2);
  }
  return "";
}

bool IsKey(const std::string& id) {
  return id.size() == 47 && id.compare(0, 3, "CFe") == 0 && base::IsAllDigits(id.substr(3));
}

std::string Element(const char* name, const std::string& value) {
  return "<" + std::string(name) + ">" + value + "</" + name + ">";
}

}  // namespace

void TCFeCanc::Clear() {
  ID.clear();
  chCanc.clear();
  xml_original_.clear();
}

void TCFeCanc::SetXMLString(const std::string& AValue) {
  size_t tag = AValue.find("<infCFe");
  std::string id = tag == std::string::npos ? "" : Attribute(AValue, tag, "Id");
  if (!IsKey(id)) throw base::EConvertError("CFeCanc sem chave de acesso válida em infCFe");
  ID = id.substr(3);
  chCanc = Attribute(AValue, tag, "chCanc");
  xml_original_ = AValue;
}

std::string TCFeCanc::CNPJ() const { return ID.size() == 44 ? ID.substr(6, 14) : ""; }

bool TCFeCanc::SaveToFile(const std::string& AFileName) const {
  if (xml_original_.empty() && std::filesystem::exists(AFileName)) return true;
  base::WriteFileAtomic(AFileName, xml_original_);
  return true;
}

std::string TCFeCanc::DadosCancelamento(const cfe::TCFe& cfe) {
  std::string dest;
  std::string doc = base::Somente_Numeros(cfe.Dest.CNPJCPF);
  if (doc.size() == 14) dest = Element("CNPJ", doc);
  if (doc.size() == 11) dest = Element("CPF", doc);
  char caixa[16];
  std::snprintf(caixa, sizeof caixa, "%03d", cfe.ide.numeroCaixa);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"CFe" + cfe.infCFe.ID +
         "\"><ide>" + Element("CNPJ", cfe.ide.CNPJ) + Element("signAC", cfe.ide.signAC) +
         Element("numeroCaixa", caixa) + "</ide><emit/><dest>" + dest +
         "</dest><total/></infCFe></CFeCanc>";
}

}  // namespace tarvik::sat
