/*
 * Parses the raw answer of a SAT command into its fields. It picks out the session number, the
 * return code, an optional four-digit error code, and the return and SEFAZ messages. SetRetornoStr
 * clears all state first, splits the answer on each bar, then reads fields by position. The two
 * helpers supply the lenient number reading and the trimming it needs.
 */
#include "sat/pdv_sat_resposta.h"

#include <cctype>
#include <charconv>

namespace tarvik::sat {

// Skips leading spaces and one plus sign, then needs the whole rest to be an int. "  +42" gives
// 42, while "42 ", "4a", "" and a value beyond int all give 0.
int StrToIntDef0(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  if (begin < text.size() && text[begin] == '+') ++begin;
  int value = 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) return 0;
  return value;
}

// Strips every byte at or below space from both ends, control characters included.
std::string TrimText(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

void TPdvSATResposta::Clear() {
  retorno_lst_.clear();
  mensagem_retorno_.clear();
  mensagem_sefaz_.clear();
  codigo_de_erro_ = numero_sessao_ = codigo_de_retorno_ = codigo_sefaz_ = 0;
  retorno_str_.clear();
}

void TPdvSATResposta::SetRetornoStr(const std::string& answer) {
  Clear();
  retorno_str_ = answer;
  if (!answer.empty()) {
    size_t start = 0;
    for (;;) {
      size_t bar = answer.find('|', start);
      // When bar is npos, bar - start wraps to a huge count, so substr takes the rest. A trailing
      // bar therefore yields a final empty field.
      retorno_lst_.push_back(answer.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  const auto& fields = retorno_lst_;
  if (fields.size() >= 2) {
    numero_sessao_ = StrToIntDef0(fields[0]);
    codigo_de_retorno_ = StrToIntDef0(fields[1]);
  }
  size_t n = 2;
  if (fields.size() >= 3) {
    std::string code = TrimText(fields[2]);
    // Only a field of exactly four digits after trimming counts as the error code, and it shifts
    // the messages one field right. " 1455 " qualifies; "12345" and "12a4" do not.
    bool four_digits = code.size() == 4;
    for (char c : code) four_digits = four_digits && std::isdigit(static_cast<unsigned char>(c));
    if (four_digits) {
      codigo_de_erro_ = StrToIntDef0(code);
      n = 3;
    }
  }
  // The messages need three fields from index n on. "123|08000| msg |  |" has five fields and n =
  // 2, so 5 > 4 and the messages are read. With fewer fields, the whole answer stands as the
  // return message.
  if (fields.size() > n + 2) {
    mensagem_retorno_ = TrimText(fields[n]);
    codigo_sefaz_ = StrToIntDef0(fields[n + 1]);
    mensagem_sefaz_ = TrimText(fields[n + 2]);
  } else {
    mensagem_retorno_ = answer;
  }
}

}  // namespace tarvik::sat
