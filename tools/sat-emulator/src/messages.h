// The texts of the device's answers: return codes and sale-validation codes.
#pragma once

#include <string>

namespace satemu {

// Message of a return code (6000, 6010, 8000...); the family's text for unknown codes.
std::string ReturnMessage(int code);

// Official message of a validation code (1004...1999), "(N)" replaced by the item
// number when one is given; the text of 1999 for unknown codes.
std::string ValidationMessage(int code, int item = 0);

bool IsAlert(int validation_code);  // 1005 and 1234 do not stop an issue

}  // namespace satemu
