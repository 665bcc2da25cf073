// A TPdvSAT bound to a SAT library through the real binding, logging to a file in
// a fresh folder, with session numbers the test chooses.
#pragma once

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sat/pdv_sat.h"
#include "sat/pdv_sat_erro.h"
#include "testutil/paths.h"

namespace tarvik::sat::testing {

class SatFixture : public ::testing::Test {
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

// The message of the EPdvSATErro that `action` raises; "(no error)" when none.
std::string ErroDe(const std::function<void()>& action);

// True when `action` raises any std::exception.
bool Levanta(const std::function<void()>& action);

}  // namespace tarvik::sat::testing
