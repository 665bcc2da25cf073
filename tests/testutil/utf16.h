// UTF-16 text files as Windows tools write them ("Unicode" in Notepad).
#pragma once

#include <string>

namespace tarvik::testutil {

// The UTF-16 bytes of UTF-8 text, after their byte-order mark.
std::string Utf16(const std::string& utf8, bool big_endian);

}  // namespace tarvik::testutil
