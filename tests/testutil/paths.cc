/*
 * Resolves the test trees from paths fixed at build time, reads the environment, and gives each
 * test a private temporary folder plus whole-file read and write helpers.
 */
#include "testutil/paths.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "base/file_util.h"

namespace tarvik::testutil {

std::filesystem::path source_dir() { return TARVIK_SOURCE_DIR; }
std::filesystem::path binary_dir() { return TARVIK_BINARY_DIR; }
std::filesystem::path fixtures_dir() { return source_dir() / "tests" / "fixtures"; }

std::filesystem::path service_binary() { return binary_dir() / "src" / "tarvik"; }
std::filesystem::path tool_binary() { return binary_dir() / "src" / "tarvik-tool"; }

std::filesystem::path data_dir() {
  // A TARVIK_DATA_DIR that is set but empty counts as unset.
  if (const char* dir = std::getenv("TARVIK_DATA_DIR"); dir && *dir) return dir;
  return source_dir().parent_path() / "shared" / "data";
}

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  // Any non-empty value except "false" and "0" means CI, e.g. CI=true or CI=1.
  return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

TempDir::TempDir() {
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name exists, so a clash tries another random name;
  // after 100 clashes it throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tarvik-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) { return base::ReadWholeFile(path); }

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode with truncation: the bytes land as given, CRLF included, replacing any older
  // content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << bytes;
}

}  // namespace tarvik::testutil
