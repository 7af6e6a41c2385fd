// A run that asks nothing: a console that nobody watches, and a failure handler whose
// first failure ends the run, told at the end in one sentence.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/step_performer.h"
#include "platform/console.h"

namespace fxref {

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

// What a sentence about a failure says besides its code: in place of the code's text
// and the system's reason, what is said of the file itself (when not empty: "holds no
// text", as in "NULS.FOR holds no text"); and what the run's output holds now (kept:
// "nothing was listed"), when not empty.
struct FailureWords {
  std::string ofTheFile;
  std::string kept;
};

// The sentence for a failure that ended a run ("covar.f: File not found: No such file
// or directory; nothing was listed (error 53 at site 1810)"; a printer's failure names
// the printer; the system's reason only when the failure has one).
std::string failureSentence(std::string_view fileName, std::string_view printerName,
                            const Failure& failure, const std::optional<Failure>& whileStopping,
                            const FailureWords& words = {});

}  // namespace fxref
