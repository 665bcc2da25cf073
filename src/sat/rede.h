// The device's network settings: filled by the status command, written as the
// configuration XML when the network command gets no data of its own.
#pragma once

#include <string>

namespace tarvik::sat {

enum class TTipoLan { lanDHCP, lanPPPoE, lanIPFIX };

std::string TipoLanToStr(TTipoLan value);
// Case-insensitive; an unknown text gives lanDHCP and ok = false.
TTipoLan StrToTipoLan(bool& ok, const std::string& text);

struct TPdvSATRede {
  TTipoLan tipoLan = TTipoLan::lanDHCP;
  std::string lanIP;
  std::string lanMask;
  std::string lanGW;
  std::string lanDNS1;
  std::string lanDNS2;

  void Clear() { *this = TPdvSATRede(); }
  // "<config>...</config>" as ConfigurarInterfaceDeRede takes it.
  std::string AsXMLString() const;
};

}  // namespace tarvik::sat
