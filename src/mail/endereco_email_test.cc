/*
 * Runs EnderecoEmailValido over a table of addresses with their expected verdicts. Plain mailboxes
 * pass. CR/LF header injection, comma, semicolon and space lists, angle brackets, quotes,
 * comments, backslash, tab, leading or doubled dots, non-ASCII bytes and DEL all fail.
 */
#include "mail/endereco_email.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::mail {
namespace {

TEST(EnderecoEmailTest, OneBareMailboxOnly) {
  const struct {
    std::string address;
    bool valid;
  } cases[] = {
      {"cliente@example.com", true},
      {"nome.sobrenome+loja@mail.example.com.br", true},
      {"o'brien@example.com", true},
      {"", false},
      {"cliente", false},
      {"@example.com", false},
      {"cliente@", false},
      {"a@b@example.com", false},
      {"cliente@example.com\r\nBcc: outro@example.com", false},
      {"cliente@example.com\nBcc: outro@example.com", false},
      {"cliente@example.com\r", false},
      {"cliente@example.com,outro@example.com", false},
      {"cliente@example.com;outro@example.com", false},
      {"cliente@example.com outro@example.com", false},
      {"Cliente <cliente@example.com>", false},
      {"<cliente@example.com>", false},
      {"\"a b\"@example.com", false},
      {"cliente@example.com (outro@example.com)", false},
      {"cliente\\@example.com", false},
      {"cliente@example.com\t", false},
      {".cliente@example.com", false},
      {"cli..ente@example.com", false},
      {"cliente@example..com", false},
      {"jo\xC3\xA3o@example.com", false},
      {"cliente@example.com\x7f", false},
      {std::string(64, 'a') + "@example.com", true},
      {std::string(65, 'a') + "@example.com", false},
      {"a@" + std::string(252, 'b'), true},
      {"a@" + std::string(253, 'b'), false},
  };
  // The address is printed in quotes, so a failing case shows which row it was.
  for (const auto& c : cases)
    EXPECT_EQ(EnderecoEmailValido(c.address), c.valid) << '"' << c.address << '"';
}

}  // namespace
}  // namespace tarvik::mail
