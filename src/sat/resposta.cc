/*
 * Splits a SAT answer on each bar and reads the shared fields by position. Session and return code
 * come first, then an optional four-digit error code, then the return message, SEFAZ code and
 * SEFAZ message. Clear resets everything, so a new answer never keeps values from the last one.
 */
#include "sat/resposta.h"

#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::sat {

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
      // A final npos makes the count wrap, so substr takes the rest of the answer, possibly empty.
      retorno_lst_.push_back(answer.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  const auto& fields = retorno_lst_;
  if (fields.size() >= 2) {
    numero_sessao_ = base::StrToIntDef(fields[0], 0);
    codigo_de_retorno_ = base::StrToIntDef(fields[1], 0);
  }
  size_t n = 2;
  if (fields.size() >= 3) {
    std::string code = base::Trim(fields[2]);
    // "1999" moves the messages to fields 3 to 5.
    if (code.size() == 4 && base::IsAllDigits(code)) {
      codigo_de_erro_ = base::StrToIntDef(code, 0);
      n = 3;
    }
  }
  if (fields.size() > n + 2) {
    mensagem_retorno_ = base::Trim(fields[n]);
    codigo_sefaz_ = base::StrToIntDef(fields[n + 1], 0);
    mensagem_sefaz_ = base::Trim(fields[n + 2]);
  } else {
    // There are too few fields to hold the messages, so the raw answer becomes the return message.
    mensagem_retorno_ = answer;
  }
}

}  // namespace tarvik::sat
