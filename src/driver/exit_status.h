// The exit statuses of fxref, for a run of one program and for a run over many files,
// and which of two is the graver.
#pragma once

#include "driver/run_driver.h"

namespace fxref {

inline constexpr int EXIT_LISTED = 0;         // the program listed to its end
inline constexpr int EXIT_OPERATOR_STOP = 1;  // the operator answered END
inline constexpr int EXIT_STOPPED = 2;        // a failure ended the run, or the input ended
inline constexpr int EXIT_TRAP_FAILED = 3;    // the error trap, or the console it talks on, failed
// The run ended, but not all of its printed output (or of its views) was delivered.
inline constexpr int EXIT_OUTPUT_LOST = 4;
// The run ended, but the listing is incomplete: a file that an INCLUDE line names could
// not be read.
inline constexpr int EXIT_LISTING_INCOMPLETE = 5;
// A bad command line, or a run refused before anything was written (its listing would
// write over a program, two programs would share a printer file, ...).
inline constexpr int EXIT_USAGE = 64;
// A terminating signal ended the run: 128 + its number.
inline constexpr int EXIT_SIGNALLED = 128;

// The exit status after a run that ended so.
constexpr int exitStatus(RunEnd end) {
  switch (end) {
    case RunEnd::Normal:
      return EXIT_LISTED;
    case RunEnd::ListingIncomplete:
      return EXIT_LISTING_INCOMPLETE;
    case RunEnd::OperatorStop:
      return EXIT_OPERATOR_STOP;
    case RunEnd::ErrorStop:
    case RunEnd::InputEnded:
      return EXIT_STOPPED;
    case RunEnd::TrapFailed:
      break;
  }
  return EXIT_TRAP_FAILED;
}

// The graver of two statuses, the one a run over many files ends with: the higher, but
// an incomplete listing is graver than a listed file only, since it was listed to its
// end.
constexpr int graverStatus(int a, int b) {
  const auto gravity = [](int status) {
    return status == EXIT_LISTING_INCOMPLETE ? 2 * EXIT_LISTED + 1 : 2 * status;
  };
  return gravity(a) >= gravity(b) ? a : b;
}

// The status of a run of one program whose output did not all arrive: one that listed
// its program to its end says so with EXIT_OUTPUT_LOST; one that stopped keeps the
// status that says why it stopped. (A file of many counts as graverStatus with
// EXIT_OUTPUT_LOST has it.)
constexpr int withOutputLost(int status) {
  return status == EXIT_LISTED || status == EXIT_LISTING_INCOMPLETE ? EXIT_OUTPUT_LOST : status;
}

}  // namespace fxref
