/*
 * Compares the progress line with the expected text on both sides of its two thresholds, the
 * elapsed time and the rate.
 */
#include "batch/progress_line.h"

#include <gtest/gtest.h>

namespace fxref {
namespace {

TEST(ProgressLineTest, SaysHowManyOfHowManyAndTheRate) {
  using Seconds = std::chrono::duration<double>;
  // 0.05 s is too early for a rate; 5 files in 2 s give 2.5, and 1200 in 1.5 s give 800 without
  // decimals.
  const struct {
    std::size_t done, total;
    double seconds;
    const char* line;
  } rows[] = {
      {0, 2000, 0.0, "fxref: 0 of 2000 files"},
      {3, 2000, 0.05, "fxref: 3 of 2000 files"},
      {0, 2000, 0.5, "fxref: 0 of 2000 files, 0.0 files/s"},
      {5, 7, 2.0, "fxref: 5 of 7 files, 2.5 files/s"},
      {1200, 2000, 1.5, "fxref: 1200 of 2000 files, 800 files/s"},
      {2000, 2000, 0.25, "fxref: 2000 of 2000 files, 8000 files/s"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(progressLine(row.done, row.total, Seconds(row.seconds)), row.line);
  }
}

}  // namespace
}  // namespace fxref
