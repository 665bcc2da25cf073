/*
 * Tests TJsonBody through its public methods: integers read from numbers and numeric strings,
 * defaults for absent or null members, text for strings and other values, the errors raised for
 * values and bodies that cannot be read, and the nesting limit. The loops wrap each case in
 * SCOPED_TRACE so that a failure names the body that caused it.
 */
#include "service/body_member.h"

#include <gtest/gtest.h>

namespace tarvik::service {
namespace {

TEST(TJsonBody, IntegerMembers) {
  // Each body is read with default 0, so null, {} and the differently cased "CODMOV" all expect 0.
  struct Case {
    const char* body;
    int32_t expected;
  } cases[] = {
      {R"({"codmov": 152})", 152},     {R"({"codmov": "152"})", 152},
      {R"({"codmov": null})", 0},      {R"({})", 0},
      {R"({"codmov": "-3"})", -3},     {R"({"CODMOV": 5})", 0},  // names are exact
      {R"({"codmov": 2147483647})", 2147483647}, {R"({"codmov": -2147483648})", INT32_MIN},
      {R"({"codmov": "+5"})", 5},      {R"({"codmov": " 7"})", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(TJsonBody(c.body).Integer("codmov", 0), c.expected);
  }
}

TEST(TJsonBody, TextMembers) {
  EXPECT_EQ(TJsonBody(R"({"empresa": "2"})").Text("empresa", "1"), "2");
  EXPECT_EQ(TJsonBody(R"({"empresa": 2})").Text("empresa", "1"), "2");
  EXPECT_EQ(TJsonBody(R"({"empresa": null})").Text("empresa", "1"), "1");
  EXPECT_EQ(TJsonBody(R"({"empresa": "São"})").Text("empresa", "1"), "São");
}

TEST(TJsonBody, ValuesThatDoNotConvertRaise) {
  // Every body must throw with the member's name in the message. 4294967296 is 2^32, past int32_t;
  // 9223372036854775808 is 2^63, one past the int64_t maximum, so it parses as unsigned.
  for (const char* body : {R"({"codmov": "abc"})", R"({"codmov": 1.5})", R"({"codmov": true})",
                           R"({"codmov": "12x"})", R"({"codmov": 4294967296})",
                           R"({"codmov": [1]})",
                           // Found by fuzzing: two signs read as one, and 2^64 - 1 as -1.
                           R"({"codmov": "+-5"})", R"({"codmov": 18446744073709551615})",
                           R"({"codmov": 9223372036854775808})"}) {
    SCOPED_TRACE(body);
    try {
      TJsonBody(body).Integer("codmov", 0);
      // Reached only if Integer returned instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const EBodyError& error) {
      EXPECT_NE(std::string(error.what()).find("codmov"), std::string::npos);
    }
  }
}

TEST(TJsonBody, BodiesThatAreNotJsonObjectsRaise) {
  // Empty text, form encoding, a truncated object, an array and a bare number each fail either the
  // parse or the object check.
  for (const char* body : {"", "codmov=152", "{\"codmov\": 1", "[1]", "152"}) {
    SCOPED_TRACE(body);
    EXPECT_THROW(TJsonBody{body}, EBodyError);
  }
}

// Writing a deeply nested member back as text overflowed the stack (found by fuzzing
// the member lookup with bodies up to the server's 1 MiB); such bodies are refused.
TEST(TJsonBody, DeeplyNestedBodiesRaise) {
  // Builds an object whose "empresa" member is `levels` opening brackets followed by as many
  // closing ones.
  auto nested = [](size_t levels) {
    return R"({"codmov": 1, "empresa": )" + std::string(levels, '[') + std::string(levels, ']') +
           "}";
  };
  // Sixty-four levels are accepted, and Text writes them back unchanged because non-strings are
  // dumped.
  EXPECT_EQ(TJsonBody(nested(64)).Text("empresa", ""),
            std::string(64, '[') + std::string(64, ']'));
  // 65 is the first depth refused; 400000 levels make 800000 bracket bytes, still under the 1 MiB
  // named above.
  for (size_t levels : {65, 400000}) {
    SCOPED_TRACE(levels);
    try {
      TJsonBody body(nested(levels));
      // Prints the size of what was accepted so that the failure shows how much got through.
      ADD_FAILURE() << "accepted: " << body.Text("empresa", "").size();
    } catch (const EBodyError& error) {
      EXPECT_STREQ(error.what(), "Corpo da requisição com mais de 64 níveis de aninhamento");
    }
  }
}

}  // namespace
}  // namespace tarvik::service
