/*
 * Builds the progress line from the counts and adds the average rate over the elapsed time.
 */
#include "batch/progress_line.h"

#include <cstdio>

namespace fxref {

std::string progressLine(std::size_t done, std::size_t total,
                         std::chrono::duration<double> elapsed) {
  std::string line = "fxref: " + std::to_string(done) + " of " + std::to_string(total) + " files";
  // Also keeps the division from an elapsed time of zero.
  if (elapsed.count() >= 0.1) {
    const double rate = static_cast<double>(done) / elapsed.count();
    char shown[48];
    std::snprintf(shown, sizeof shown, rate < 10 ? ", %.1f files/s" : ", %.0f files/s", rate);
    line += shown;
  }
  return line;
}

}  // namespace fxref
