// The single error trap. Every failing console, printer or file operation arrives
// here with its code and the site of its step; the trap talks to the operator and
// decides: perform the step again (a printer fault the operator has repaired), ask
// for the source program again (a failed open), or end the run.
#pragma once

#include <string>
#include <string_view>

#include "core/step_performer.h"
#include "platform/console.h"

namespace fxref {

// The text that belongs to a failure code ("Device Timeout" for 24).
std::string_view failureText(int code);

class ErrorRecovery : public FailureHandler {
 public:
  // programName is read when the missing-program dialogue names the file.
  ErrorRecovery(Console& console, const std::string& programName)
      : console_(console), programName_(programName) {}

  // From now on failures are delivered to handle.
  void arm() override { handling_ = false; }

  // Rule A, a failed open: the missing-program dialogue (naming the program as missing,
  // or as the printer's file for SOURCE_IS_PRINTER_FILE); AskAgain, or StopRun on the
  // reply END. Rule B, a printer fault (25, 27): the operator repairs the printer and
  // strikes a key; RetryStep. Rule C, anything else: the error line with code and
  // site, a reply that is not used, StopRun with handling still set. Where the input
  // ends instead of an answer, StopRun for that reason. Throws TrapFailed when a
  // failure arrives while handling is set.
  Answer handle(const Failure& failure) override;

  // Set from the moment the trap takes a failure over until it has resolved it.
  bool handling() const { return handling_; }

 private:
  Answer missingProgram(int code);
  Answer printerFault();
  Answer errorLine(const Failure& failure);
  // Runs one of the trap's own console steps; a failure there ends the run at once.
  template <typename Step>
  void trapStep(int site, Step&& step);
  [[noreturn]] void failWhileHandling(const Failure& failure);

  Console& console_;
  const std::string& programName_;
  bool handling_ = false;
};

}  // namespace fxref
