#include "core/code_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vesk {
namespace {

TEST(CodePageTest, BytesAsUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"ASCII", "T#001,1", "T#001,1"},
      {"euro sign", "\x80", "\xE2\x82\xAC"},
      {"em dash", "\x97", "\xE2\x80\x94"},
      {"degree sign (Latin-1)",
       "\xB0"
       "C",
       "\xC2\xB0"
       "C"},
      {"last byte", "\xFF", "\xC3\xBF"},
      // The five undefined bytes are the C1 controls of the same number, not U+FFFD.
      {"undefined bytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"zero byte", std::string(1, '\0'), std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8);
  }
}

// Every byte has a character of its own, so the text turns back into the log's bytes.
TEST(CodePageTest, NoTwoBytesShareACharacter) {
  std::set<char16_t> seen;
  for (int b = 0; b < 256; ++b) seen.insert(Windows1252Char(static_cast<char>(b)));
  EXPECT_EQ(seen.size(), 256u);
}

}  // namespace
}  // namespace vesk
