// The ANSI code page of the system: Windows-1252 (Brazilian Windows). Text in memory
// is UTF-8; these are the only conversions between the two.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::base {

// Every byte is a character: the five bytes Windows-1252 leaves undefined
// (0x81 0x8D 0x8F 0x90 0x9D) become U+0081 ... as Windows maps them.
std::string AnsiToUtf8(std::string_view ansi);

// Characters the code page lacks become "?"; invalid UTF-8 bytes are taken as
// Windows-1252 bytes.
std::string Utf8ToAnsi(std::string_view utf8);

// UTF-16 bytes (without byte-order mark) as UTF-8; invalid units become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool little_endian);

// True when every byte is below 0x80.
bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

// Length of the well-formed UTF-8 sequence at the start of `text` (its code point goes
// to `code`); 0 when the text is empty or does not start with one: a stray
// continuation byte, a lead byte without its continuation bytes, an overlong form or
// a surrogate.
size_t Utf8SequenceLength(std::string_view text, unsigned& code);

// UTF-8 when valid, otherwise decoded as Windows-1252.
std::string DecodeUtf8OrAnsi(std::string_view bytes);

// The text of a file that begins with a byte-order mark, as UTF-8: UTF-16 after FF FE
// or FE FF, DecodeUtf8OrAnsi after EF BB BF; nullopt when there is no mark.
std::optional<std::string> DecodeAfterByteOrderMark(std::string_view bytes);

// Passes text through the code page and back: characters it lacks become "?".
std::string ThroughAnsi(std::string_view utf8);

}  // namespace tarvik::base
