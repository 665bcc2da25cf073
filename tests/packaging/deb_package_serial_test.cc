// The Debian packages that CPack builds: contents and layout, the systemd unit, and the
// extracted service started as the unit starts it (port 9000).
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "testutil/firebird.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testutil::RunCommand;

// Builds the packages once for every test of the suite.
class DebPackageTest : public testing::Test {
 protected:
  // Runs cpack once for the whole suite, from the binary directory, with a 600 s limit. The
  // heap-held statics are freed in TearDownTestSuite. A failed build is not fatal here; SetUp
  // reports the build output in each test instead.
  static void SetUpTestSuite() {
    packages_ = new testutil::TempDir;
    auto result = RunCommand("/usr/bin/cpack", {"-G", "DEB", "-B", packages_->path()},
                             testutil::binary_dir(), 600s);
    build_output_ = new std::string(result.output);
  }
  static void TearDownTestSuite() {
    delete packages_;
    delete build_output_;
  }

  // Package files are named name_version_amd64.deb, with the version read from any package that
  // was built.
  static fs::path Package(const std::string& name) {
    return *packages_ / (name + "_" + TarvikVersion() + "_amd64.deb");
  }
  static std::string TarvikVersion() {
    // dpkg-deb -f prints the field followed by a newline, so the first line is the version.
    auto result = RunCommand("/usr/bin/dpkg-deb", {"-f", Package0(), "Version"}, ".");
    return result.output.substr(0, result.output.find('\n'));
  }
  // Any package built, to read the version from.
  static fs::path Package0() {
    // Returns an empty path when no .deb exists, and SetUp turns that into a failure that shows
    // the build output.
    for (const auto& entry : fs::directory_iterator(packages_->path()))
      if (entry.path().extension() == ".deb") return entry.path();
    return {};
  }

  // "path" -> "mode" of every file (not folder) in the package.
  static std::map<std::string, std::string> Files(const fs::path& package) {
    // Each line of dpkg-deb --contents is read as six whitespace-separated columns, ending with
    // the path. A mode starting with '-' marks a regular file, so directories and links are left
    // out.
    auto result = RunCommand("/usr/bin/dpkg-deb", {"--contents", package}, ".");
    std::map<std::string, std::string> files;
    std::istringstream lines(result.output);
    std::string mode, owner, size, date, time, path;
    while (lines >> mode >> owner >> size >> date >> time >> path)
      if (mode[0] == '-') files[path] = mode;
    return files;
  }

  static fs::path Extract(const fs::path& package, const fs::path& root) {
    auto result = RunCommand("/usr/bin/dpkg-deb", {"-x", package, root}, ".");
    EXPECT_EQ(result.status, 0) << result.output;
    return root;
  }

  void SetUp() override { ASSERT_FALSE(Package0().empty()) << *build_output_; }

  static testutil::TempDir* packages_;
  static std::string* build_output_;
};

testutil::TempDir* DebPackageTest::packages_ = nullptr;
std::string* DebPackageTest::build_output_ = nullptr;

// The value of `key` in the unit's [Service] section ("" when absent).
std::string unit_value(const std::string& unit, const std::string& key) {
  // Every header line resets the flag, so only keys under [Service] count, and the first match
  // wins. For example, "Restart=always" gives "always", while the same key in [Unit] is ignored.
  std::istringstream lines(unit);
  std::string line;
  bool service = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '[') service = line == "[Service]";
    if (service && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

TEST_F(DebPackageTest, ServiceAndEmulatorPackagesHoldTheInstallationLayout) {
  // The exact set of files with their modes, so any extra or missing file fails the comparison.
  std::map<std::string, std::string> service = {
      {"./opt/tarvik/bin/tarvik", "-rwxr-xr-x"},
      {"./opt/tarvik/bin/tarvik-tool", "-rwxr-xr-x"},
      {"./opt/tarvik/bin/tarvik-sat-worker", "-rwxr-xr-x"},
      {"./opt/tarvik/run/DudezeRuduz.ini.example", "-rw-r--r--"},
      {"./lib/systemd/system/tarvik.service", "-rw-r--r--"},
  };
  EXPECT_EQ(Files(Package("tarvik")), service);
  std::map<std::string, std::string> emulator = {
      {"./opt/tarvik/lib/libsat-emulador.so", "-rw-r--r--"},
      {"./opt/tarvik/lib/sat-emulador.ini.example", "-rw-r--r--"},
  };
  EXPECT_EQ(Files(Package("tarvik-sat-emulador")), emulator);

  // Checks the Depends field and the maintainer scripts that dpkg-deb -I lists.
  auto depends = RunCommand("/usr/bin/dpkg-deb", {"-f", Package("tarvik"), "Depends"}, ".");
  EXPECT_NE(depends.output.find("libfbclient2"), std::string::npos) << depends.output;
  EXPECT_NE(depends.output.find("fonts-liberation"), std::string::npos) << depends.output;
  auto scripts = RunCommand("/usr/bin/dpkg-deb", {"-I", Package("tarvik")}, ".");
  for (const char* script : {"postinst", "prerm", "postrm"})
    EXPECT_NE(scripts.output.find(script), std::string::npos) << scripts.output;
}

TEST_F(DebPackageTest, UnitVerifiesAndLeavesTheRestartToSystemd) {
  testutil::TempDir root;
  Extract(Package("tarvik"), root.path());
  std::string unit = testutil::read_file(root / "lib/systemd/system/tarvik.service");
  EXPECT_EQ(unit_value(unit, "ExecStart"), "/opt/tarvik/bin/tarvik");
  EXPECT_EQ(unit_value(unit, "WorkingDirectory"), "/opt/tarvik/run");
  EXPECT_EQ(unit_value(unit, "Environment"), "TARVIK_SUPERVISOR=systemd");
  EXPECT_EQ(unit_value(unit, "Restart"), "always");
  if (!fs::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "no systemd-analyze here";
  // Verified with its paths inside the extracted tree, where its executable exists.
  std::string local = unit, inside = (root / "opt/tarvik").string();
  for (size_t at = 0; (at = local.find("/opt/tarvik", at)) != std::string::npos;
       at += inside.size())
    local.replace(at, 11, inside);
  testutil::write_file(root / "tarvik.service", local);
  auto verify =
      RunCommand("/usr/bin/systemd-analyze", {"verify", root / "tarvik.service"}, root.path());
  EXPECT_EQ(verify.status, 0) << verify.output;
  // verify must also print nothing, so a warning fails the test as well.
  EXPECT_EQ(verify.output, "");
}

TEST_F(DebPackageTest, ExtractedServiceStartsAsTheUnitStartsIt) {
  TARVIK_REQUIRE_FIREBIRD();
  testutil::TempDir root;
  Extract(Package("tarvik"), root.path());
  std::string unit = testutil::read_file(root / "lib/systemd/system/tarvik.service");
  // The unit's paths are absolute. Dropping the leading '/' makes them relative to the extracted
  // root.
  fs::path working = root / unit_value(unit, "WorkingDirectory").substr(1);
  fs::path executable = root / unit_value(unit, "ExecStart").substr(1);
  // The packaged example, with the test database first (the first key wins).
  testutil::write_file(working / "DudezeRuduz.ini",
                       testutil::TestFirebird()->IniSection() +
                           testutil::read_file(working / "DudezeRuduz.ini.example"));
  // The service runs with the unit's Environment line, and its stderr is merged so that a failure
  // can print its output.
  testutil::ChildProcess service(executable, {}, working, testutil::StandardError::kMerged,
                                 {unit_value(unit, "Environment")});
  service.CloseInput();  // StandardInput=null
  httplib::Client client("127.0.0.1", 9000);
  // Polls up to 100 times with 50 ms pauses, about 5 s in all, until the service answers on port
  // 9000.
  for (int attempt = 0; attempt < 100 && !client.Get("/Sat/ConexaoBD"); ++attempt)
    std::this_thread::sleep_for(50ms);
  auto result = client.Get("/Sat/ConexaoBD");
  ASSERT_TRUE(result) << service.ReadOutput(0ms);
  EXPECT_EQ(result->status, 201);
  EXPECT_EQ(result->body, R"({"Status":"Conectado"})");
}

}  // namespace
}  // namespace tarvik
