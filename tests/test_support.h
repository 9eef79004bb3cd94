#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/session.h"

namespace vesk {

// A test with a decoder session of its own, in its start-up state.
class SessionTest : public ::testing::Test {
 protected:
  DecoderSession session;
};

// The same, run once with each decimal mark (see BothMarks).
class DecimalMarkTest : public ::testing::TestWithParam<char> {
 protected:
  DecimalMarkTest() { session.decimalMark = GetParam(); }

  // The mark under test.
  static char Mark() { return GetParam(); }
  // `text` with its "." written as the mark under test.
  static std::string Regional(std::string text) {
    for (char& c : text) {
      if (c == '.') c = GetParam();
    }
    return text;
  }

  DecoderSession session;
};

// The two decimal marks a DecimalMarkTest runs with, and their names in the test list:
//   INSTANTIATE_TEST_SUITE_P(BothMarks, SomeTest, BothMarks(), MarkName);
inline auto BothMarks() { return ::testing::Values('.', ','); }
inline std::string MarkName(const ::testing::TestParamInfo<char>& info) {
  return info.param == '.' ? "Dot" : "Comma";
}

}  // namespace vesk
