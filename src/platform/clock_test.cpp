/*
 * Runs SystemClock with SOURCE_DATE_EPOCH set to good and bad values, one per loop pass; good ones
 * must give an exact UTC text, bad ones the present year.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

namespace fxref {
namespace {

// Sets SOURCE_DATE_EPOCH for the life of the object and then puts back what was there.
class SourceDateEpoch {
 public:
  explicit SourceDateEpoch(const char* value) {
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = ::getenv(NAME)) saved_ = old;
    ::setenv(NAME, value, 1);
  }
  ~SourceDateEpoch() {
    if (saved_) {
      ::setenv(NAME, saved_->c_str(), 1);
    } else {
      ::unsetenv(NAME);
    }
  }

 private:
  static constexpr const char* NAME = "SOURCE_DATE_EPOCH";
  // Empty when the variable was not set, which differs from set to an empty string.
  std::optional<std::string> saved_;
};

std::string shown(const ClockReading& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", r.month, r.day, r.year, r.hour,
                r.minute, r.second);
  return text;
}

TEST(SystemClock, SourceDateEpochFixesTheMomentInUtc) {
  struct Row {
    const char* epoch;
    const char* shown;
  };
  const Row rows[] = {
      {"0", "01-01-1970 00:00:00"},
      {"1710407130", "03-14-2024 09:05:30"},
      {"951825599", "02-29-2000 11:59:59"},
  };
  for (const Row& row : rows) {
    SourceDateEpoch epoch(row.epoch);
    EXPECT_EQ(shown(SystemClock().now()), row.shown) << row.epoch;
  }
}

TEST(SystemClock, AValueThatIsNotANumberOfSecondsIsIgnored) {
  // The empty value is never parsed, "12abc" stops at the a, "-5" parses but is below zero, and
  // "soon" has no digits.
  for (const char* value : {"", "12abc", "-5", "soon"}) {
    SourceDateEpoch epoch(value);
    EXPECT_GE(SystemClock().now().year, 2024) << "[" << value << "]";  // the clock, not 1970
  }
}

}  // namespace
}  // namespace fxref
