// The device's answers: "|"-separated fields, the session number first and the
// five-digit return code second.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace satemu {

// session|code|field|field...
std::string Answer(int session, int code, std::initializer_list<std::string> fields);

// session|code|message|| (the short form of most commands).
std::string ShortAnswer(int session, int code);
// session|code|CCCC|message|| (sale and cancellation families, validation code or 0000).
std::string CodedAnswer(int session, int code, int validation_code, const std::string& message);
// session|x098|0000|SAT em processamento. Tente novamente.||
std::string BusyAnswer(int session, int family);
// The family's unknown-error answer (x099), with a message ("|" and line breaks blanked).
std::string UnknownErrorAnswer(int session, int family, std::string message);

std::vector<std::string> SplitFields(const std::string& answer);
std::string JoinFields(const std::vector<std::string>& fields);
// The return code of an answer (field 1), 0 when absent.
int ReturnCode(const std::string& answer);

// UTF-8 to Windows-1252; characters outside it become '?'.
std::string ToWindows1252(const std::string& utf8);

}  // namespace satemu
