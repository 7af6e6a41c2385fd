// The program's command line: the options of a run, read from the arguments, or the
// end of the program before any run (help, version, a bad option).
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/exit_status.h"
#include "reading/reading_options.h"

namespace fxref {

inline constexpr std::string_view USAGE =
    "usage: fxref [--printer DEST] [--printer-timeout SECONDS] [READING] [PROGRAM]\n"
    "       fxref [--printer DEST | --output-dir DIR] [-j N] [options] FILE...\n"
    "       fxref [--html DIR] [--json FILE] [--printer DEST] [READING] PROGRAM\n"
    "       fxref --help | --version\n"
    "READING: [--f77 [-I DIR]... [--names] [--numbers statements|lines]] [--columns N]\n";

// Runs at a time into a directory of printer files (-j): from 1 to as many as there are
// descriptors for.
inline constexpr int MAX_JOBS = 1024;

// The printer time-out is kept in whole milliseconds, so a shorter one would be no
// time at all. A year is more than any printer needs, and keeps the deadline (a point
// of the steady clock, counted in nanoseconds) far from the end of its range.
inline constexpr double MIN_TIMEOUT_SECONDS = 0.001;
inline constexpr double MAX_TIMEOUT_SECONDS = 365 * 86400.0;

struct RunOptions {
  std::string printer;  // the destination as given; empty for the default printer file
  std::chrono::milliseconds printerTimeout{30000};
  std::optional<std::string> program;  // the first reply to "PROGRAM TO XREF:"
  ReadingOptions reading;
  // A run over many files instead: two programs or more, or any with --output-dir.
  std::vector<std::string> files;
  std::optional<std::string> outputDirectory;  // --output-dir
  std::optional<int> jobs;                     // -j, --jobs
  // The views: --html DIR, --json FILE (- for standard output).
  std::optional<std::string> html;
  std::optional<std::string> json;

  bool operator==(const RunOptions&) const = default;
};

// The program ends before any run: with this status, after writing the two texts.
struct EarlyExit {
  int status;
  std::string standardOutput;
  std::string standardError;

  bool operator==(const EarlyExit&) const = default;
};

// Reads the arguments (without the program's own name) in order. The first of
// --help and --version ends the program with its text and status 0; the first
// argument that is not understood ends it with a one-line error and the usage on
// standard error, status 64. After "--" every argument is a program. One program is
// the PROGRAM of a run with the dialogue; two or more, or --output-dir, are the files
// of a run over many files. A later --printer, --printer-timeout, --output-dir, -j or
// --columns takes the place of an earlier one; each -I DIR (or -IDIR) adds a
// directory after those before it, and needs --f77. A run with views asks nothing,
// so it needs the PROGRAM or the FILEs; and standard output takes one of the listing
// and the JSON, not both.
std::variant<RunOptions, EarlyExit> parseCommandLine(std::span<const std::string_view> arguments,
                                                     std::string_view version);

}  // namespace fxref
