// The SOCI connect string of a Firebird attachment.
#pragma once

#include <string>

namespace tarvik::model {

// "service=... user=... password=... charset=...", each value carried whole. SOCI's
// Firebird backend ends a value at the next blank, or, when the value opens with a
// double quote, at the next double quote, and knows no escape; a value that holds a
// double quote together with a blank, or that begins with one, has no form there and
// raises EDatabaseError naming the parameter (never the value), so that no configured
// text can end a value early and add parameters of its own.
std::string FirebirdConnectString(const std::string& service, const std::string& user,
                                  const std::string& password, const std::string& charset);

}  // namespace tarvik::model
