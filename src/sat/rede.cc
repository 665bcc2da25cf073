/*
 * Maps the LAN kind to and from its text through one name table. It writes the network settings as
 * the configuration XML, with the fixed ETHE interface kind first and every empty setting left
 * out.
 */
#include "sat/rede.h"

#include "sat/enum_text.h"

namespace tarvik::sat {
namespace {

const char* const kTipoLan[] = {"DHCP", "PPPoE", "IPFIX"};

void Element(std::string& xml, const char* name, const std::string& value) {
  // An empty value writes nothing, so unset addresses produce no empty tags.
  if (value.empty()) return;
  xml += "<" + std::string(name) + ">" + value + "</" + name + ">";
}

}  // namespace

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
