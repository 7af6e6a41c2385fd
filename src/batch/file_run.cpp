/*
 * Runs one file through a driver of its own with nobody to answer, and turns the way the run ended
 * into a status and a sentence. The failure handler both decides what a failure does and remembers
 * it: the run is given the handler, and the sentence is built afterwards from the one or two
 * failures it kept. Only a normal end leaves the problem text empty.
 */
#include "batch/file_run.h"

#include <memory>

#include "driver/error_recovery.h"
#include "driver/run_driver.h"
#include "platform/failure_codes.h"

namespace fxref {
namespace {

bool isPrinterFailure(int code) {
  return code == DEVICE_TIMEOUT || code == DEVICE_FAULT || code == OUT_OF_PAPER ||
         code == DEVICE_UNAVAILABLE;
}

std::string described(const Failure& failure) {
  return std::string(failureText(failure.code)) + " (error " + std::to_string(failure.code) +
         " at site " + std::to_string(failure.site) + ")";
}

}  // namespace

Answer UnattendedFailures::handle(const Failure& failure) {
  // A failure already kept means the run is stopping. The new one is stored before the throw, so
  // that the sentence can still tell it.
  if (first_) {
    second_ = failure;
    throw TrapFailed{failure};
  }
  first_ = failure;
  return Resolution::StopRun;
}

FileRunResult listOneFile(const std::string& fileName, PrinterChannel& printer, SourceFile& source,
                          Clock& clock, std::string_view printerName, const ReadingOptions& reading,
                          IncludeFiles::MakeSource makeIncluded, RunListener& listener) {
  UnwatchedConsole console;
  UnattendedFailures failures;
  // The driver's tables are large: made for the run, not on the stack.
  auto driver = std::make_unique<RunDriver>(console, printer, source, clock, std::nullopt, reading,
                                            std::move(makeIncluded));
  driver->nameFirstFile(fileName);
  driver->listen(listener);
  const RunEnd end = driver->run(failures);
  FileRunResult result;
  if (end == RunEnd::Normal) return result;
  if (end == RunEnd::ListingIncomplete) {
    // Nobody watches the console: the listing's notices say which files were left out.
    return {FILE_LISTING_INCOMPLETE,
            fileName + ": an INCLUDE file was left out; its listing tells which and why"};
  }
  result.status = end == RunEnd::TrapFailed ? FILE_STOP_FAILED : FILE_STOPPED;
  // The handler may have kept nothing, and an empty optional must not be dereferenced.
  if (failures.first()) {
    result.problem =
        failureSentence(fileName, printerName, *failures.first(), failures.whileStopping());
  } else {
    result.problem = fileName + ": the run stopped";
  }
  return result;
}

std::string failureSentence(std::string_view fileName, std::string_view printerName,
                            const Failure& failure, const std::optional<Failure>& whileStopping) {
  std::string sentence(fileName);
  sentence += ": ";
  // The first failure alone decides whether the printer is named: error 53, then 25 while
  // stopping, gives a sentence without the printer's name.
  if (isPrinterFailure(failure.code)) {
    sentence += "printer ";
    sentence += printerName;
    sentence += ": ";
  }
  sentence += described(failure);
  if (whileStopping) sentence += ", then " + described(*whileStopping) + " while stopping";
  return sentence;
}

}  // namespace fxref
