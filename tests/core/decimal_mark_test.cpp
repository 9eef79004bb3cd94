#include "core/decimal_mark.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vesk {
namespace {

// Sets an environment variable for one scope, restoring what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DecimalMark, FollowsTheNumericLocaleOrFallsBackToDot) {
  struct Case {
    const char* locale;
    char mark;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", ','},  // generated for the tests
      {"C", '.'},
      {"xx_XX.UTF-8", '.'},  // no such locale
  };
  const ScopedEnv path("LOCPATH", VESK_TEST_LOCPATH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const ScopedEnv all("LC_ALL", c.locale);
    EXPECT_EQ(DecimalMarkFromLocale(), c.mark);
  }
}

}  // namespace
}  // namespace vesk
