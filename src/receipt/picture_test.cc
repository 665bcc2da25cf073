/*
 * Decodes the logo fixture and checks its size and two sample pixels. Then it feeds input that
 * must be refused and checks that the decoded picture survives each refusal.
 */
#include "receipt/picture.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "testutil/paths.h"

namespace tarvik::receipt {
namespace {

TEST(TPictureTest, DecodesTheLogoFixture) {
  TPicture picture;
  picture.LoadFromFile((testutil::fixtures_dir() / "receipt/logo.jpg").string());
  EXPECT_EQ(picture.Width(), 308);
  EXPECT_EQ(picture.Height(), 200);
  // Three bytes per pixel with no row padding: 308 × 200 × 3 bytes.
  ASSERT_EQ(picture.Pixels().size(), 308u * 200u * 3u);
  // Top left corner is white, the circle above its text blue.
  EXPECT_GT(picture.Pixels()[0], 240);
  // The pixel at row 40, column 100: its first byte is red and the one at +2 is blue.
  const std::size_t blue = (40 * 308 + 100) * 3;
  EXPECT_LT(picture.Pixels()[blue], 80);
  EXPECT_GT(picture.Pixels()[blue + 2], 120);
}

TEST(TPictureTest, RefusesWhatIsNotAJpegAndKeepsThePicture) {
  TPicture picture;
  picture.LoadFromFile((testutil::fixtures_dir() / "receipt/logo.jpg").string());
  const std::string jpeg = testutil::read_file(testutil::fixtures_dir() / "receipt/logo.jpg");
  // The empty, PNG and GIF inputs fail the FF D8 check. The truncated JPEG and the zero-filled one
  // pass it and fail inside libjpeg.
  const std::string cases[] = {
      "", "\x89PNG\r\n\x1a\n....", "GIF89a", jpeg.substr(0, 200),  // cut inside the header
      std::string("\xFF\xD8\xFF\xE0") + std::string(100, '\0'),
  };
  for (const std::string& bytes : cases) {
    EXPECT_THROW(picture.LoadFromJpeg(bytes), base::EPdvException) << bytes.size();
    EXPECT_EQ(picture.Width(), 308);
  }
  // A missing file fails while being read, before decoding, so any std::exception is accepted.
  EXPECT_THROW(picture.LoadFromFile("/nonexistent/logo.jpg"), std::exception);
}

}  // namespace
}  // namespace tarvik::receipt
