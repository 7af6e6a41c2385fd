#include "driver/error_recovery.h"

#include <string>

#include "core/sites.h"
#include "driver/read_reply.h"

namespace fxref {
namespace {

// A number as the trap shows it: the place of the sign (a blank), the digits, a blank.
std::string shownNumber(int number) {
  std::string shown(1, ' ');
  shown += std::to_string(number);
  shown += ' ';
  return shown;
}

}  // namespace

std::string_view failureText(int code) {
  switch (code) {
    case OUT_OF_STRING_SPACE:
      return "Out of string space";
    case DEVICE_TIMEOUT:
      return "Device Timeout";
    case DEVICE_FAULT:
      return "Device Fault";
    case OUT_OF_PAPER:
      return "Out of Paper";
    case BAD_FILE_NUMBER:
      return "Bad file number";
    case FILE_NOT_FOUND:
      return "File not found";
    case DEVICE_UNAVAILABLE:
      return "Device Unavailable";
    case DISK_WRITE_PROTECT:
      return "Disk Write Protect";
    case DISK_NOT_READY:
      return "Disk not Ready";
    case DISK_MEDIA_ERROR:
      return "Disk Media Error";
    case SOURCE_IS_PRINTER_FILE:
      return "Program is the printer file";
    default:
      return "Unprintable error";
  }
}

Answer ErrorRecovery::handle(const Failure& failure) {
  if (handling_) failWhileHandling(failure);
  handling_ = true;
  if (failure.site == SOURCE_OPEN_SITE) return missingProgram(failure.code);
  if (failure.code == DEVICE_FAULT || failure.code == OUT_OF_PAPER) return printerFault();
  return errorLine(failure);
}

Answer ErrorRecovery::missingProgram(int code) {
  std::optional<std::string> reply;
  trapStep(MISSING_PROGRAM_SITE, [&] {
    console_.clearScreen();
    console_.write("PROGRAM ");
    console_.write(programName_);
    // Every failed open is the missing program, but the printer's own file is refused
    // by this program, not missing: the operator is told so.
    console_.write(code == SOURCE_IS_PRINTER_FILE ? " IS THE PRINTER FILE " : " DOES NOT EXIST ");
    console_.lineEnd();
    reply = readReply(console_, "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':");
  });
  handling_ = false;
  if (!reply) return {Resolution::StopRun, StopReason::EndOfInput};
  if (*reply == "END") return {Resolution::StopRun, StopReason::OperatorEnd};
  return {Resolution::AskAgain};
}

Answer ErrorRecovery::printerFault() {
  bool struck = false;
  trapStep(PRINTER_DIALOGUE_SITE, [&] {
    console_.clearScreen();
    console_.write("FIX THE PRINTER AND STRIKE A KEY WHEN READY ");
    struck = console_.waitKey();
    if (struck) console_.clearScreen();
  });
  if (!struck) {
    // Nobody is left to repair the printer: the run ends, and handling stays set as
    // after an error line.
    return {Resolution::StopRun, StopReason::EndOfInput};
  }
  handling_ = false;
  return {Resolution::RetryStep};
}

Answer ErrorRecovery::errorLine(const Failure& failure) {
  std::optional<std::string> reply;
  trapStep(ERROR_LINE_SITE, [&] {
    console_.clearScreen();
    console_.write("ERROR=");
    console_.write(shownNumber(failure.code));
    console_.write(" ON LINE NUMBER=");
    console_.write(shownNumber(failure.site));
    console_.lineEnd();
    reply = readReply(console_, "HIT 'ENTER' TO CONTINUE ");
  });
  return {Resolution::StopRun, reply ? StopReason::ErrorLine : StopReason::EndOfInput};
}

template <typename Step>
void ErrorRecovery::trapStep(int site, Step&& step) {
  try {
    step();
  } catch (const PlatformFailure& failure) {
    failWhileHandling(Failure{failure.code, site});
  } catch (const std::bad_alloc&) {
    failWhileHandling(Failure{OUT_OF_STRING_SPACE, site});
  }
}

void ErrorRecovery::failWhileHandling(const Failure& failure) {
  try {
    console_.lineEnd();
    console_.write(failureText(failure.code));
    console_.write(" in line ");
    console_.write(std::to_string(failure.site));
    console_.lineEnd();
  } catch (const PlatformFailure&) {
    // The console itself is what fails: nothing more can be shown.
  }
  throw TrapFailed{failure};
}

}  // namespace fxref
