// The progress of a run over many files, as one line on a terminal: how many files are
// done, of how many, and the rate so far.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace fxref {

// "fxref: 1200 of 2000 files, 850 files/s"; the rate once a tenth of a second has
// passed, with one decimal below 10 files a second.
std::string progressLine(std::size_t done, std::size_t total,
                         std::chrono::duration<double> elapsed);

}  // namespace fxref
