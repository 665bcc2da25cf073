/*
 * Checks FilesOfExecutable on a bare name, an ".exe" name, and a path with a blank, non-ASCII
 * folder and several dots, where only the last extension counts.
 */
#include "update/update_files.h"

#include <gtest/gtest.h>

namespace tarvik::update {
namespace {

TEST(UpdateFiles, PreviousNameHasTwoBeforeTheExtension) {
  struct Case {
    const char* executable;
    const char* previous;
    const char* remote;
  } cases[] = {
      {"/opt/tarvik/bin/tarvik", "/opt/tarvik/bin/tarvik2", "tarvik"},
      {"/zel/TARVIK/Tarvik.exe", "/zel/TARVIK/Tarvik2.exe", "Tarvik.exe"},
      {"/a b/Instalação/tarvik.v1.bin", "/a b/Instalação/tarvik.v12.bin", "tarvik.v1.bin"},
  };
  for (const Case& c : cases) {
    // Names the failing case in each failure's output.
    SCOPED_TRACE(c.executable);
    UpdateFiles files = FilesOfExecutable(c.executable);
    EXPECT_EQ(files.Executable, c.executable);
    EXPECT_EQ(files.Previous, c.previous);
    EXPECT_EQ(files.RemoteName, c.remote);
  }
}

}  // namespace
}  // namespace tarvik::update
