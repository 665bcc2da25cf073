/*
 * Builds the configuration XML from the network settings and maps the LAN kind to and from its
 * text through one name table. AsXMLString always writes the ETHE interface kind first. It then
 * writes each setting in a fixed order and leaves out any setting whose text is empty.
 */
#include "sat/pdv_sat_rede.h"

#include <cctype>

#include "sat/pdv_sat_enum_text.h"

namespace tarvik::sat {
namespace {

const char* const kTipoLan[] = {"DHCP", "PPPoE", "IPFIX"};

void Element(std::string& xml, const char* name, const std::string& value) {
  if (value.empty()) return;
  xml += "<" + std::string(name) + ">" + value + "</" + name + ">";
}

}  // namespace

// Compares byte by byte after upper-casing each byte, so "dhcp" matches "DHCP" but not "DHCP ".
// Strings of different lengths never match. The cast to unsigned char keeps bytes above 127 valid
// input for toupper.
bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string TipoLanToStr(TTipoLan value) { return EnumToText(value, kTipoLan); }

TTipoLan StrToTipoLan(bool& ok, const std::string& text) {
  return TextToEnum<TTipoLan>(ok, text, kTipoLan);
}

std::string TPdvSATRede::AsXMLString() const {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE</tipoInter>";
  Element(xml, "tipoLan", TipoLanToStr(tipoLan));
  Element(xml, "lanIP", lanIP);
  Element(xml, "lanMask", lanMask);
  Element(xml, "lanGW", lanGW);
  Element(xml, "lanDNS1", lanDNS1);
  Element(xml, "lanDNS2", lanDNS2);
  return xml + "</config>";
}

}  // namespace tarvik::sat
