// One file of a run over many files: a run of its own through the run driver, onto the
// printer it is given, that asks nothing. A failure ends that file's run: the run stops
// as after an error line, and what failed is told in one sentence.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/printer_channel.h"
#include "core/run_listener.h"
#include "core/step_performer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/source_file.h"
#include "reading/include_files.h"
#include "reading/reading_options.h"

namespace fxref {

// Exit statuses of a file's run, as those of a run of the program (the highest of
// them is the status of the run over many files).
inline constexpr int FILE_LISTED = 0;
inline constexpr int FILE_STOPPED = 2;      // a failure ended its run
inline constexpr int FILE_STOP_FAILED = 3;  // and ending the run failed too
inline constexpr int FILE_OUTPUT_LOST = 4;  // listed, but not all of it reached the printer
// Listed, but a file that an INCLUDE line names was left out (the FORTRAN 77 reading).
inline constexpr int FILE_LISTING_INCOMPLETE = 5;

// The graver of two statuses, the one the whole run ends with: the higher, but an
// incomplete listing is graver than a listed file only, since it was listed to its end.
inline int graverStatus(int a, int b) {
  const auto gravity = [](int status) {
    return status == FILE_LISTING_INCOMPLETE ? 2 * FILE_LISTED + 1 : 2 * status;
  };
  return gravity(a) >= gravity(b) ? a : b;
}

// The failures of a run that asks nothing: the first ends the run (StopRun); one that
// arrives while the run stops ends it at once (TrapFailed), as the error trap does with
// a failure while it handles one.
class UnattendedFailures : public FailureHandler {
 public:
  Answer handle(const Failure& failure) override;

  const std::optional<Failure>& first() const { return first_; }
  const std::optional<Failure>& whileStopping() const { return second_; }

 private:
  std::optional<Failure> first_;
  std::optional<Failure> second_;
};

// A console that nobody watches: it shows nothing, and nobody answers.
class UnwatchedConsole : public Console {
 public:
  void clearScreen() override {}
  void moveCursor(int, int) override {}
  void write(std::string_view) override {}
  void echo(std::string_view) override {}
  void echoPair(std::string_view, std::string_view) override {}
  void lineEnd() override {}
  std::optional<std::string> readLine() override { return std::nullopt; }
  bool waitKey() override { return false; }
};

struct FileRunResult {
  int status = FILE_LISTED;
  // Why the run did not list the file to its end ("covar.f: File not found (error 53 at
  // site 1810)"); empty when it did.
  std::string problem;
};

// Lists the file named fileName (opened as it stands) as a run of its own onto printer,
// read as reading says; makeIncluded makes the source files of its INCLUDE files, and
// listener follows the run (the file's views). printerName names the printer in a
// sentence about a printer failure. A terminating
// signal, or a printer pipe whose reader has gone, ends the whole run: RunInterrupted
// goes through.
FileRunResult listOneFile(const std::string& fileName, PrinterChannel& printer, SourceFile& source,
                          Clock& clock, std::string_view printerName,
                          const ReadingOptions& reading = {},
                          IncludeFiles::MakeSource makeIncluded = {},
                          RunListener& listener = SILENT_LISTENER);

// The sentence for a failure of the file's run.
std::string failureSentence(std::string_view fileName, std::string_view printerName,
                            const Failure& failure, const std::optional<Failure>& whileStopping);

}  // namespace fxref
