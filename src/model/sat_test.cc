/*
 * Tests two static helpers of TSat: Somente_Numeros on punctuated, digitless, empty and non-ASCII
 * input, and SysComputerName against the platform's computer name.
 */
#include "model/sat.h"

#include <gtest/gtest.h>

#include "platform/computer_name.h"

namespace tarvik::model {
namespace {

TEST(TSatTest, SomenteNumerosKeepsTheDigitsInOrder) {
  EXPECT_EQ(TSat::Somente_Numeros("12.34/5-6"), "123456");
  EXPECT_EQ(TSat::Somente_Numeros("61.099.008/0001-41"), "61099008000141");
  EXPECT_EQ(TSat::Somente_Numeros("IE: isento"), "");
  EXPECT_EQ(TSat::Somente_Numeros(""), "");
  EXPECT_EQ(TSat::Somente_Numeros("²3½4"), "34");  // only the ASCII digits
}

// A NetBIOS name holds at most 15 characters and no domain part, hence no dot.
TEST(TSatTest, SysComputerNameIsTheNetBiosName) {
  const std::string name = TSat::SysComputerName();
  EXPECT_EQ(name, platform::ComputerName());
  EXPECT_LE(name.size(), 15u);
  EXPECT_EQ(name.find('.'), std::string::npos);
}

}  // namespace
}  // namespace tarvik::model
