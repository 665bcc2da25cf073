/*
 * Checks NetBiosName on fixed host names, and ComputerName against the platform's own name for
 * this machine.
 */
#include "platform/computer_name.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarvik::platform {
namespace {

TEST(NetBiosNameTest, CutsAtTheFirstDotAndAtFifteenCharactersInUpperCase) {
  struct Case {
    const char* host;
    const char* name;
  } cases[] = {
      {"caixa01", "CAIXA01"},
      {"caixa01.loja.example.com", "CAIXA01"},
      {"servidor-da-loja-matriz", "SERVIDOR-DA-LOJ"},
      {"abcdefghijklmno", "ABCDEFGHIJKLMNO"},
      {"pdv.", "PDV"},
      {"", ""},
  };
  // Each failing case prints its host name.
  for (const Case& c : cases) EXPECT_EQ(NetBiosName(c.host), c.name) << c.host;
}

TEST(ComputerNameTest, IsTheHostNameOfThisMachine) {
#ifdef _WIN32
  // Windows sets the NetBIOS name in every process's environment.
  const char* host = std::getenv("COMPUTERNAME");
  ASSERT_NE(host, nullptr);
#else
  char host[HOST_NAME_MAX + 1] = {};
  // On POSIX the expected name comes from gethostname through NetBiosName, as ComputerName
  // computes it.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
#endif
  const std::string name = ComputerName();
  // Beyond the rule, the name must be non-empty and at most 15 characters.
  EXPECT_EQ(name, NetBiosName(host));
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 15u);
}

}  // namespace
}  // namespace tarvik::platform
