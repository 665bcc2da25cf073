/*
 * An unset variable gives nullopt, an empty one an empty string, and a set one its value; set and
 * unset through POSIX calls.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvik::platform {
namespace {

TEST(EnvironmentVariable, IsTheValueSetAndNothingWhenUnset) {
  constexpr char kName[] = "TARVIK_TESTE_AMBIENTE";
  ::unsetenv(kName);
  EXPECT_EQ(EnvironmentVariable(kName), std::nullopt);
  ::setenv(kName, "", 1);
  EXPECT_EQ(EnvironmentVariable(kName), "");
  ::setenv(kName, "systemd", 1);
  EXPECT_EQ(EnvironmentVariable(kName), "systemd");
  ::unsetenv(kName);
}

}  // namespace
}  // namespace tarvik::platform
