// An e-mail message composed as the bytes that go after DATA (MIME, CRLF lines).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::mail {

struct TMensagem {
  std::string From;             // sender address
  std::string FromName;         // sender name, UTF-8; encoded in the header when not ASCII
  std::vector<std::string> To;  // header recipients (blind copies never appear here)
  std::string Subject;          // UTF-8
  std::string Body;             // UTF-8
  bool IsHTML = false;
  std::vector<std::filesystem::path> Anexos;  // attached under their file names
};

// The message with Date and Message-ID, the body as the first part and each attachment
// in base64 with the content type of its extension. A file that cannot be read raises
// EFileError naming it.
std::string ComporMensagem(const TMensagem& mensagem);

}  // namespace tarvik::mail
