/*
 * Builds and reads the device's "|"-separated answers. Answer writes the session as six digits and
 * the code as five, then appends fields. The other builders choose the fields for each form:
 * short, coded with a validation code, busy, or unknown error. SplitFields, JoinFields and
 * ReturnCode work back on finished answer text. ToWindows1252 converts UTF-8 text to single bytes,
 * and no state is kept between calls.
 */
#include "answer.h"

#include <cstdio>
#include <cstdlib>

#include "messages.h"

namespace satemu {
namespace {

// An int in these formats needs at most 11 characters, which fits the 32-byte buffer.
std::string Number(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Unknown errors in families 6, 7 and 13 use the coded form with a 0000 validation field; all
// other families use the short form.
bool HasValidationField(int family) { return family == 6 || family == 7 || family == 13; }

}  // namespace

std::string Answer(int session, int code, std::initializer_list<std::string> fields) {
  // Session 42 and code 6000 give "000042|06000".
  std::string answer = Number("%06d", session) + "|" + Number("%05d", code);
  for (const std::string& f : fields) answer += "|" + f;
  return answer;
}

std::string ShortAnswer(int session, int code) {
  return Answer(session, code, {ReturnMessage(code), "", ""});
}

std::string CodedAnswer(int session, int code, int validation_code, const std::string& message) {
  return Answer(session, code, {Number("%04d", validation_code), message, "", ""});
}

std::string BusyAnswer(int session, int family) {
  // The family selects the thousands: family 6 gives code 6098.
  int code = family * 1000 + 98;
  return CodedAnswer(session, code, 0, ReturnMessage(code));
}

std::string UnknownErrorAnswer(int session, int family, std::string message) {
  // A free text (a path, a library's message) must not add fields.
  for (char& c : message) {
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  }
  int code = family * 1000 + 99;
  // Family 6 gives "000042|06099|0000|message||"; family 4 gives "000042|04099|message||".
  if (HasValidationField(family)) return CodedAnswer(session, code, 0, message);
  return Answer(session, code, {message, "", ""});
}

// Empty fields are kept: "a||" yields "a", "" and "". Text with no bar, including "", yields one
// field. On the last field, bar is npos, so substr takes the rest of the text.
std::vector<std::string> SplitFields(const std::string& answer) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t bar = answer.find('|', start);
    fields.push_back(answer.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string answer;
  // Joining the output of SplitFields gives back the same text.
  for (size_t i = 0; i < fields.size(); ++i) answer += (i ? "|" : "") + fields[i];
  return answer;
}

int ReturnCode(const std::string& answer) {
  std::vector<std::string> fields = SplitFields(answer);
  // atoi reads "06000" as 6000 and gives 0 for text that is not numeric.
  return fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
}

// The lead byte sets the sequence length and its own payload bits, and each following byte adds
// its low six bits. Neither the continuation bytes nor the shortest encoding is checked.
std::string ToWindows1252(const std::string& utf8) {
  static const struct {
    unsigned code_point;
    unsigned char byte;
  } kSpecials[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x2026, 0x85}, {0x2018, 0x91}, {0x2019, 0x92},
                   {0x201C, 0x93}, {0x201D, 0x94}, {0x2013, 0x96}, {0x2014, 0x97}};
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned cp = c;
    size_t length = 1;
    if (c >= 0xF0) {
      length = 4;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      length = 2;
      cp = c & 0x1F;
    }
    // A sequence cut off at the end of the text ends the conversion, so its bytes are dropped.
    if (i + length > utf8.size()) break;
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += length;
    // Code points below 0x80 and from 0xA0 to 0xFF have the same byte in Windows-1252: "ç" (C3 A7,
    // U+00E7) becomes 0xE7. Others are looked up in kSpecials, where U+20AC becomes 0x80, or
    // become '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char replacement = '?';
    for (const auto& s : kSpecials) {
      if (s.code_point == cp) replacement = static_cast<char>(s.byte);
    }
    out += replacement;
  }
  return out;
}

}  // namespace satemu
