// Owning list, check digits, Base64 and file helpers.
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/cnpj_cpf.h"
#include "base/code_page.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/object_list.h"
#include "testutil/paths.h"

namespace tarvik::base {
namespace {

// Counts live instances through its constructor and destructor, so the tests can see exactly when
// the list frees an item. The default value of 7 marks a freshly made item.
struct Counted {
  static inline int alive = 0;
  int value = 7;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};

TEST(ObjectList, OwnsItsItems) {
  {
    TPdvObjectList<Counted> list;
    list.New().value = 1;
    list.Add().value = 2;
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1].value, 2);
    EXPECT_EQ(Counted::alive, 2);
    // make_unique raises alive to 3, and assigning over slot 0 frees the old item, bringing it
    // back to 2. The value 7 shows that the slot now holds the new item.
    list.SetItems(0, std::make_unique<Counted>());
    EXPECT_EQ(list[0].value, 7);
    EXPECT_EQ(Counted::alive, 2);
    // After the delete, one item remains at index 0, so index 1 is out of range and Items throws.
    list.Delete(0);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_THROW(list.Items(1), std::out_of_range);
    list.Clear();
    EXPECT_EQ(Counted::alive, 0);
    // This item is left in the list on purpose: leaving the scope destroys the list, which must
    // free it and bring alive back to zero.
    list.New();
  }
  EXPECT_EQ(Counted::alive, 0);
}

// Each size is run with the high byte at every position in turn, so a high byte in a leftover tail
// is checked as well as one inside a full block.
TEST(CodePage, IsAsciiFindsAHighByteAnywhere) {
  // Every place in texts that span the four-word, one-word and byte loops.
  for (size_t size : {1u, 7u, 8u, 31u, 32u, 33u, 70u}) {
    std::string text(size, 'a');
    EXPECT_TRUE(IsAscii(text)) << size;
    for (size_t at = 0; at < size; ++at) {
      std::string high = text;
      // '\xC3' has the high bit set, so a text holding it at any position is not ASCII.
      high[at] = '\xC3';
      EXPECT_FALSE(IsAscii(high)) << size << " at " << at;
    }
  }
  EXPECT_TRUE(IsAscii(""));
}

// A changed check digit, a run of one repeated digit, punctuation and a missing digit are each
// rejected. Only the bare digit string validates.
TEST(CnpjCpf, CheckDigits) {
  EXPECT_TRUE(IsValidCnpj("60892858000130"));
  EXPECT_FALSE(IsValidCnpj("60892858000131"));
  EXPECT_FALSE(IsValidCnpj("00000000000000"));
  EXPECT_FALSE(IsValidCnpj("60.892.858/0001-30"));
  EXPECT_TRUE(IsValidCpf("52998224725"));
  EXPECT_FALSE(IsValidCpf("52998224724"));
  EXPECT_FALSE(IsValidCpf("11111111111"));
  EXPECT_FALSE(IsValidCpf("5299822472"));
}

TEST(Base64, EncodesAndDecodes) {
  EXPECT_EQ(Base64Encode(""), "");
  // "ab" is two bytes, so one "=" pads the last group of four. "abc" fills the group and needs no
  // pad.
  EXPECT_EQ(Base64Encode("ab"), "YWI=");
  EXPECT_EQ(Base64Encode("abc"), "YWJj");
  EXPECT_EQ(Base64Decode("YWI="), "ab");
  // A CR LF inside the text is skipped while decoding.
  EXPECT_EQ(Base64Decode("YW\r\nJj"), "abc");
  EXPECT_EQ(Base64Decode("YQ=="), "a");
  // A length that is not a multiple of four, a "=" before the end and a character outside the
  // alphabet each give nullopt rather than partial bytes.
  EXPECT_EQ(Base64Decode("YWJ"), std::nullopt);
  EXPECT_EQ(Base64Decode("Y=Jj"), std::nullopt);
  EXPECT_EQ(Base64Decode("YW!j"), std::nullopt);
  // The explicit length keeps the leading NUL. Zero and high-bit bytes must survive the round
  // trip.
  std::string binary("\0\xff\x80", 3);
  EXPECT_EQ(Base64Decode(Base64Encode(binary)), binary);
}

TEST(FileUtil, WritesAtomicallyAndReadsBack) {
  // The display form differs only in what it flushes: the same whole-file replacement.
  for (auto write : {&WriteFileAtomic, &WriteFileForDisplay}) {
    testutil::TempDir dir;
    auto path = dir / "a.xml";
    // The embedded NUL checks that the whole byte count is written and read back, not just a C
    // string.
    write(path, std::string("x\0y", 3));
    EXPECT_EQ(ReadWholeFile(path), std::string("x\0y", 3));
    // Writing over an existing file replaces its content rather than appending to it.
    write(path, "second");
    EXPECT_EQ(ReadWholeFile(path), "second");
    EXPECT_EQ(ReadFileBytes(path).View(), "second");
    // The folder holds exactly one entry, so neither write leaves a temporary file beside the
    // target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_THROW(ReadWholeFile(dir / "missing"), EFileError);
    EXPECT_THROW(ReadFileBytes(dir / "missing"), EFileError);
    EXPECT_THROW(write(dir / "no-folder" / "a.xml", "x"), EFileError);
  }
}

}  // namespace
}  // namespace tarvik::base
