// A run over many files: every program named on the command line is listed as a run of
// its own, through the run driver, asking the operator nothing.
//
// Onto one printer the runs follow one another in the order given, so that the printer
// holds what the runs alone would print, one after the other. Into a directory of
// printer files (see printer_files.h) each run is a child process of its own, and
// `jobs` of them run at a time. A file that cannot be opened, or a printer failure,
// ends that file's run with a sentence on standard error, and the others go on. The
// exit status is the gravest of the files' statuses (file_run.h: the highest, but an
// incomplete listing only above a complete one); a terminating signal ends the whole run
// with 128 + its number.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "reading/reading_options.h"

namespace fxref {

struct ManyFiles {
  std::vector<std::string> programs;     // as named on the command line
  std::string printer;                   // the destination when there is no directory
  std::optional<std::string> directory;  // the directory of printer files
  int jobs = 1;                          // runs at a time into the directory
  std::chrono::milliseconds timeout{30000};
  bool showProgress = false;  // standard error is a terminal: the progress line is painted
  ReadingOptions reading;     // how every file is read
};

// Status 64 before anything is listed when two programs would share a printer file or
// one is the printer's file.
inline constexpr int MANY_FILES_REFUSED = 64;

// Lists the programs; returns the exit status.
int listManyFiles(const ManyFiles& run);

}  // namespace fxref
