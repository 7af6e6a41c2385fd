// A run over many files: every program named on the command line is listed as a run of
// its own, through the run driver, asking the operator nothing.
//
// Onto one printer the runs follow one another in the order given, so that the printer
// holds what the runs alone would print, one after the other. Into a directory of
// printer files (see printer_files.h) each run is a child process of its own, and
// `jobs` of them run at a time. A file that cannot be opened, or a printer failure,
// ends that file's run with a sentence on standard error, and the others go on. The
// exit status is the gravest of the files' statuses (driver/exit_status.h: the highest,
// but an incomplete listing only above a complete one); a terminating signal ends the
// whole run with 128 + its number. Each file's run is a ProgramRun; the machine is
// reached only through the one given.
//
// With views (makeListener), each file's run has views of its own, made in the process
// that lists the file: never before a fork, so that no process forks while threads of
// views exist. Each file gets a folder of its own below the views' directory, named
// as its printer file would be; programs that would share a folder are refused as
// those that would share a printer file are.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/file_of_many.h"
#include "platform/machine.h"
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
  std::optional<std::string> json;  // --json FILE, which must be none of the others
  // The directory of the files' views' folders (FileOfMany::folder), if any.
  std::optional<std::string> viewsDirectory;
  // Makes the listener of a file's run (its views), when set; a file whose name the
  // reply rule refuses has none.
  MakeFileListener makeListener;
  // Called, when set, once the run is accepted and before the first file's run (and
  // before any fork); false ends the run at once with EXIT_OUTPUT_LOST (the views
  // cannot be written, as it has said).
  std::function<bool()> begins;
  // Told, in this process, of each file's end as it comes (with a directory not in
  // the order given); a file whose run a terminating signal kept from beginning is
  // never told.
  std::function<void(const FileEnd&)> fileEnded;
};

// Lists the programs on the machine; returns the exit status: EXIT_USAGE before anything
// is listed when two programs would share a printer file or a folder of views, or an
// output would write over a program or another output (refusal).
int listManyFiles(Machine& machine, const ManyFiles& run);

}  // namespace fxref
