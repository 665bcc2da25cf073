// The FTP client against the real FTP server of tests/scripts/ftp-server.sh.
#include "update/ftp_client.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "testutil/ftp.h"
#include "testutil/paths.h"

namespace tarvik::update {
namespace {

using Stage = FtpError::Stage;

// Every byte value, CR LF and lone LF included: an ASCII-mode transfer would alter it.
std::string binary_bytes(size_t size) {
  // The fixed seed 13 gives the same bytes on every run, so a failing transfer can be reproduced.
  std::mt19937 random(13);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  // The four line-end bytes are appended after the random ones, so these sequences are present
  // whatever the random bytes happen to be.
  return bytes + "\r\n\n\r";
}

// Each call opens its own connection and logs in. The pieces are appended in arrival order. The
// default limit of 1 << 30 bytes, 1 GiB, is far above any file these tests serve.
std::string fetch(const testutil::FtpServer& server, const std::string& name,
                  size_t max_bytes = size_t{1} << 30) {
  FtpClient ftp;
  ftp.Connect(server.Host, server.User, server.Password);
  std::string received;
  ftp.Download(
      name, [&](std::string_view piece) { received += piece; }, max_bytes);
  return received;
}

TEST(FtpClient, DownloadsTheFileOfTheLoginFolderUnchanged) {
  TARVIK_REQUIRE_FTP();
  testutil::FtpServer server = *testutil::TestFtp();
  // The names carry an accent and blanks, and the test checks that the client passes them to the
  // server unchanged.
  for (std::string name : {"ftp-client-binário", "ftp client Atualização.exe"}) {
    SCOPED_TRACE(name);
    // 3 << 20 is 3 MiB of random bytes, plus the 4 line-end bytes.
    std::string bytes = binary_bytes(3 << 20);
    testutil::write_file(server.Root / name, bytes);
    // EXPECT_TRUE on == is used instead of EXPECT_EQ so that a failure does not print megabytes of
    // bytes.
    EXPECT_TRUE(fetch(server, name) == bytes);
  }
}

TEST(FtpClient, FailuresSayWhetherConnectingOrDownloadingFailed) {
  TARVIK_REQUIRE_FTP();
  testutil::FtpServer server = *testutil::TestFtp();
  testutil::write_file(server.Root / "ftp-client-pequeno", "0123456789");
  // Copies the working server and applies one change to the copy, so each case differs from a good
  // setup in a single setting.
  auto with = [&](auto change) {
    testutil::FtpServer changed = server;
    change(changed);
    return changed;
  };
  // max_bytes is the download limit. The "file too big" case passes 9 against the 10-byte file,
  // one byte under its size.
  struct Case {
    const char* name;
    testutil::FtpServer server;
    std::string file;
    size_t max_bytes;
    Stage stage;
  } cases[] = {
      {"nothing listens", with([](auto& s) { s.Host = "127.0.0.1:1"; }), "ftp-client-pequeno", 100,
       Stage::kConnect},
      {"wrong password", with([](auto& s) { s.Password += "x"; }), "ftp-client-pequeno", 100,
       Stage::kConnect},
      {"empty host", with([](auto& s) { s.Host = ""; }), "ftp-client-pequeno", 100,
       Stage::kConnect},
      {"path in the host", with([](auto& s) { s.Host += "/outro"; }), "ftp-client-pequeno", 100,
       Stage::kConnect},
      {"user in the host", with([](auto& s) { s.Host = "x@" + s.Host; }), "ftp-client-pequeno", 100,
       Stage::kConnect},
      {"port out of range", with([](auto& s) { s.Host = "127.0.0.1:70000"; }), "ftp-client-pequeno",
       100, Stage::kConnect},
      {"file missing", server, "ftp-client-ausente", 100, Stage::kDownload},
      {"file too big", server, "ftp-client-pequeno", 9, Stage::kDownload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      fetch(c.server, c.file, c.max_bytes);
      ADD_FAILURE() << "no error";
    } catch (const FtpError& error) {
      EXPECT_EQ(error.stage(), c.stage) << error.what();
      // Checked against the real password even in the wrong-password case. There the sent password
      // is the real one plus "x", so echoing it back would also contain the real one.
      EXPECT_EQ(std::string(error.what()).find(server.Password), std::string::npos);
    }
  }
}

TEST(FtpClient, AFailingSinkEndsTheDownload) {
  TARVIK_REQUIRE_FTP();
  testutil::FtpServer server = *testutil::TestFtp();
  testutil::write_file(server.Root / "ftp-client-disco-cheio", binary_bytes(1 << 20));
  FtpClient ftp;
  ftp.Connect(server.Host, server.User, server.Password);
  size_t pieces = 0;
  try {
    ftp.Download(
        "ftp-client-disco-cheio",
        [&](std::string_view) {
          ++pieces;
          // The sink throws on the very first piece it receives.
          throw std::runtime_error("disco cheio");
        },
        size_t{1} << 30);
    ADD_FAILURE() << "no error";
  } catch (const FtpError& error) {
    EXPECT_EQ(error.stage(), Stage::kDownload);
    // The client must rethrow the sink's failure as an FtpError at the download stage, with the
    // sink's message kept as it was.
    EXPECT_STREQ(error.what(), "disco cheio");
  }
  // Exactly one piece shows that the client stopped calling the sink after it threw.
  EXPECT_EQ(pieces, 1u);
}

}  // namespace
}  // namespace tarvik::update
