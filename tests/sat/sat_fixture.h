// A TPdvSAT bound to a SAT library through the real binding, logging to a file in
// a fresh folder, with session numbers the test chooses. The parameter chooses the
// driver: true runs the library in the worker process, false in this one; every
// suite is instantiated for both (INSTANTIATE_SAT_SUITE).
#pragma once

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sat/erro.h"
#include "sat/pdv_sat.h"
#include "testutil/paths.h"

namespace tarvik::sat::testing {

class SatFixture : public ::testing::TestWithParam<bool> {
 protected:
  // `library`: path of the SAT library to load.
  explicit SatFixture(const char* library);
  ~SatFixture() override;

  // Session numbers handed out in order; once used up, the drawn numbers stand.
  std::deque<int> sessoes;
  // How many session numbers were drawn.
  int sorteios = 0;

  // The log's lines, decoded from the ANSI code page, without their date-time
  // prefix (which every line must carry).
  std::vector<std::string> LogLines() const;

  testutil::TempDir dir;
  std::string log_path;
  TPdvSAT sat;
};

// "Interno" or "Processo", the test name's suffix for the driver.
std::string NomeDoDriver(const ::testing::TestParamInfo<bool>& info);

#define INSTANTIATE_SAT_SUITE(suite) \
  INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Bool(), ::tarvik::sat::testing::NomeDoDriver)

// The message of the EPdvSATErro that `action` raises; "(no error)" when none.
std::string ErroDe(const std::function<void()>& action);

// True when `action` raises any std::exception.
bool Levanta(const std::function<void()>& action);

}  // namespace tarvik::sat::testing
