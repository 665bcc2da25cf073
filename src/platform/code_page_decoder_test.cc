/*
 * Both platforms' decoders are held to the same expectations. A byte the code page leaves
 * undefined stops Decode with `in` on that byte, and decoding goes on after it is skipped. 65001
 * decodes as UTF-8, an unknown number gives no decoder, and UTF-16 in either byte order stops at
 * an odd trailing byte.
 */
#include "platform/code_page_decoder.h"

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

TEST(CodePageDecoder, StopsAtABytesTheCodePageLeavesUndefinedAndGoesOnAfterIt) {
  std::unique_ptr<CodePageDecoder> decoder = CodePageDecoder::ForCodePage(1252);
  ASSERT_TRUE(decoder);
  std::string_view in = "P\xE9 \x80\x81resto";
  std::string out;
  EXPECT_FALSE(decoder->Decode(in, out));
  EXPECT_EQ(out, "Pé €");
  EXPECT_EQ(in, "\x81resto");
  // Skipping the refused byte is up to the caller; the output already appended stays in place.
  in.remove_prefix(1);
  EXPECT_TRUE(decoder->Decode(in, out));
  EXPECT_EQ(out, "Pé €resto");
  EXPECT_TRUE(in.empty());
}

TEST(CodePageDecoder, Utf8IsCodePage65001AndAnUnknownCodePageHasNoDecoder) {
  std::unique_ptr<CodePageDecoder> decoder = CodePageDecoder::ForCodePage(65001);
  ASSERT_TRUE(decoder);
  std::string_view in = "ação";
  std::string out;
  EXPECT_TRUE(decoder->Decode(in, out));
  EXPECT_EQ(out, "ação");
  EXPECT_FALSE(CodePageDecoder::ForCodePage(4242));
}

TEST(CodePageDecoder, Utf16InEitherByteOrderStopsWhereTheTextIsCutShort) {
  std::string out;
  std::string_view little("A\0\xE7\0!", 5);
  EXPECT_FALSE(CodePageDecoder::ForUtf16(true)->Decode(little, out));
  EXPECT_EQ(out, "Aç");
  EXPECT_EQ(little, "!");
  std::string_view big("\0A\0\xE7", 4);
  out.clear();
  EXPECT_TRUE(CodePageDecoder::ForUtf16(false)->Decode(big, out));
  EXPECT_EQ(out, "Aç");
}

}  // namespace
}  // namespace tarvik::platform
