// Where tests find the source tree, the build tree and the shared reference data.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarvik::testutil {

std::filesystem::path source_dir();
std::filesystem::path binary_dir();
std::filesystem::path fixtures_dir();    // tests/fixtures
std::filesystem::path service_binary();  // the built tarvik
std::filesystem::path tool_binary();     // the built tarvik-tool

// The public reference data: $TARVIK_DATA_DIR, else ../shared/data beside the sources.
std::filesystem::path data_dir();

// The value of an environment variable; "" when it is not set.
std::string environment_value(const char* name);

// True when running under CI, where missing data or servers are failures, not skips.
bool in_ci();

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tarvik::testutil

// Skips the test when a needed reference file or server is absent; fails instead under CI.
#define TARVIK_REQUIRE(condition, what)                                          \
  do {                                                                           \
    if (!(condition)) {                                                          \
      if (::tarvik::testutil::in_ci()) FAIL() << "missing under CI: " << (what); \
      GTEST_SKIP() << "skipped, not available: " << (what);                      \
    }                                                                            \
  } while (0)

// Skips (or fails under CI) when a file of the shared reference data is absent.
#define TARVIK_REQUIRE_DATA(relative)                                                  \
  TARVIK_REQUIRE(std::filesystem::exists(::tarvik::testutil::data_dir() / (relative)), \
                 (::tarvik::testutil::data_dir() / (relative)).string())
