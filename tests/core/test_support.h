#pragma once

#include <gtest/gtest.h>

#include "core/program_data.h"

namespace vesk {

// Starts every test from the program's start-up state.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgram(); }
  void TearDown() override { ResetProgram(); }
};

// The same, run once with each decimal mark.
class DecimalMarkTest : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    ResetProgram();
    Program().decimalMark = GetParam();
  }
  void TearDown() override { ResetProgram(); }
  // `text` with its "." written as the mark under test.
  static std::string Regional(std::string text) {
    for (char& c : text) {
      if (c == '.') c = GetParam();
    }
    return text;
  }
};

}  // namespace vesk
