// The step performer: every step that can fail runs through perform(), which hands a
// failure, with the step's site number, to the handler of failures and acts on its
// answer. A step only prints or reads; counters change before it, outside the
// callable, so performing a step again never advances a counter twice.
#pragma once

#include <new>
#include <utility>

#include "platform/failure_codes.h"
#include "platform/interrupt.h"

namespace fxref {

struct Failure {
  int code;
  int site;
  int error = 0;  // the system's error number behind it (PlatformFailure::error)
};

enum class Resolution { RetryStep, AskAgain, StopRun };

// Why a run is stopped.
enum class StopReason {
  ErrorLine,    // a failure ended the run
  OperatorEnd,  // the operator answered END
  EndOfInput,   // the operator's input ended where an answer was awaited
};

// A handler's answer to a failure: what becomes of the step, and with StopRun why the
// run stops. A handler that gives no reason stops the run for the failure itself.
struct Answer {
  constexpr Answer(Resolution resolution, StopReason stopReason = StopReason::ErrorLine)
      : resolution(resolution), stopReason(stopReason) {}

  Resolution resolution;
  StopReason stopReason;

  bool operator==(const Answer&) const = default;
};

// Decides what becomes of a failure. The error trap is one, which asks the operator;
// a run that must ask nothing is given another.
class FailureHandler {
 public:
  virtual ~FailureHandler() = default;
  // At the start of every run, before its first step.
  virtual void arm() {}
  // RetryStep performs the step again from its beginning. AskAgain sends the operator
  // back to the question before the step, and is an answer only where there is one
  // (StepPerformer::performOrAskAgain); anywhere else it stops the run. StopRun
  // abandons the step and ends the run through stopRun. A handler that cannot take
  // the failure over throws TrapFailed.
  virtual Answer handle(const Failure& failure) = 0;
};

// Thrown by a handler that cannot take a failure over (the trap failed while it was
// handling the failure before): the run ends at once, without printing anything more.
struct TrapFailed {
  Failure failure;
};

// Thrown by perform() to abandon the current step when the handler stops the run; only
// the run driver catches it, and goes on to stopRun.
struct StopRunUnwind {
  StopReason reason;
};

// How a step that may send the operator back to its question ended.
enum class StepEnd { Performed, AskAgain };

// Told of every step before it is performed; lets tests aim faults at a site.
class StepObserver {
 public:
  virtual ~StepObserver() = default;
  virtual void stepBegins(int site) = 0;
};

class StepPerformer {
 public:
  // Unarmed: a failure leaves the step as it came until a handler is armed.
  StepPerformer() = default;
  explicit StepPerformer(FailureHandler& handler) : handler_(&handler) {}

  // From now on failures go to handler, which is armed first.
  void arm(FailureHandler& handler) {
    handler.arm();
    handler_ = &handler;
  }

  void setObserver(StepObserver* observer) { observer_ = observer; }

  // Runs step(); after a failure it runs it again from its beginning for as long as
  // the handler answers RetryStep, and abandons it by StopRunUnwind when the handler
  // stops the run. Working storage running out in a step is the failure "Out of
  // string space" of that step. A terminating signal that has arrived ends the run
  // before the next step (RunInterrupted).
  template <typename Step>
  void perform(int site, Step&& step) {
    static_cast<void>(performStep(site, step, false));
  }

  // The same for a step that a new answer to the question before it can put right
  // (the open of the source program): AskAgain when the handler sends the operator
  // back to that question.
  template <typename Step>
  [[nodiscard]] StepEnd performOrAskAgain(int site, Step&& step) {
    return performStep(site, step, true);
  }

 private:
  template <typename Step>
  StepEnd performStep(int site, Step& step, bool mayAskAgain) {
    throwIfInterrupted();
    if (observer_ != nullptr) [[unlikely]]
      observer_->stepBegins(site);
    for (;;) {
      int code;
      int error = 0;
      try {
        step();
        return StepEnd::Performed;
      } catch (const PlatformFailure& failure) {
        if (handler_ == nullptr) throw;
        code = failure.code;
        error = failure.error;
      } catch (const std::bad_alloc&) {
        if (handler_ == nullptr) throw;
        code = OUT_OF_STRING_SPACE;
      }
      const Answer answer = handler_->handle(Failure{code, site, error});
      switch (answer.resolution) {
        case Resolution::RetryStep:
          continue;
        case Resolution::AskAgain:
          if (mayAskAgain) return StepEnd::AskAgain;
          break;  // no question to go back to
        case Resolution::StopRun:
          break;
      }
      throw StopRunUnwind{answer.stopReason};
    }
  }

  FailureHandler* handler_ = nullptr;
  StepObserver* observer_ = nullptr;
};

}  // namespace fxref
