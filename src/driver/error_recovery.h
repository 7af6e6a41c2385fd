// The single error trap. Every failing console, printer or file operation arrives
// here with its code and the site of its step; the trap talks to the operator and
// decides: perform the step again (a printer fault the operator has repaired), ask
// for the source program again (a failed open), or end the run.
#pragma once

#include <string>
#include <string_view>

#include "driver/step_performer.h"
#include "platform/console.h"

namespace fxref {

// Why the trap answered StopRun.
enum class StopReason { None, OperatorEnd, ErrorLine, EndOfInput };

// Thrown when a failure arrives while the trap is still handling the one before (a
// step of the trap itself, or of the stopRun after an error line): the run ends at
// once, without printing anything more.
struct TrapFailed {
  Failure failure;
};

// The text that belongs to a failure code ("Device Timeout" for 24).
std::string_view failureText(int code);

class ErrorRecovery : public FailureHandler {
 public:
  // programName is read when the missing-program dialogue names the file.
  ErrorRecovery(Console& console, const std::string& programName)
      : console_(console), programName_(programName) {}

  // From now on failures are delivered to handle.
  void arm() { handling = false; }

  // Rule A, a failed open: the missing-program dialogue (naming the program as missing,
  // or as the printer's file for SOURCE_IS_PRINTER_FILE); AskAgain, or StopRun on the
  // reply END. Rule B, a printer fault (25, 27): the operator repairs the printer and
  // strikes a key; RetryStep. Rule C, anything else: the error line with code and
  // site, a reply that is not used, StopRun with handling still set. Throws
  // TrapFailed when a failure arrives while handling is set.
  Resolution handle(const Failure& failure) override;

  bool handling = false;
  StopReason stopReason = StopReason::None;

 private:
  Resolution missingProgram(int code);
  Resolution printerFault();
  Resolution errorLine(const Failure& failure);
  // Runs one of the trap's own console steps; a failure there ends the run at once.
  template <typename Step>
  void trapStep(int site, Step&& step);
  [[noreturn]] void failWhileHandling(const Failure& failure);

  Console& console_;
  const std::string& programName_;
};

}  // namespace fxref
