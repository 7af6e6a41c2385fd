// The step performer: every step that can fail runs through perform(), which hands a
// failure, with the step's site number, to the error trap and acts on its answer.
// A step only prints or reads; counters change before it, outside the callable, so
// performing a step again never advances a counter twice.
#pragma once

#include <new>
#include <utility>

#include "platform/failure_codes.h"
#include "platform/interrupt.h"

namespace fxref {

struct Failure {
  int code;
  int site;
};

enum class Resolution { RetryStep, AskAgain, StopRun };

// Decides what becomes of a failure (the error trap implements it).
class FailureHandler {
 public:
  virtual ~FailureHandler() = default;
  virtual Resolution handle(const Failure& failure) = 0;
};

// Thrown by perform() to abandon the current step: back to the dialogue that asks
// for the source program, or on to stopRun. Only the run driver catches them.
struct AskAgainUnwind {};
struct StopRunUnwind {};

// Told of every step before it is performed; lets tests aim faults at a site.
class StepObserver {
 public:
  virtual ~StepObserver() = default;
  virtual void stepBegins(int site) = 0;
};

class StepPerformer {
 public:
  explicit StepPerformer(FailureHandler& handler) : handler_(handler) {}

  void setObserver(StepObserver* observer) { observer_ = observer; }

  // Runs step(); after a failure it runs it again from its beginning for as long as
  // the handler answers RetryStep. Working storage running out in a step is the
  // failure "Out of string space" of that step. A terminating signal that has arrived
  // ends the run before the next step (RunInterrupted).
  template <typename Step>
  void perform(int site, Step&& step) {
    throwIfInterrupted();
    if (observer_ != nullptr) [[unlikely]]
      observer_->stepBegins(site);
    for (;;) {
      int code;
      try {
        step();
        return;
      } catch (const PlatformFailure& failure) {
        code = failure.code;
      } catch (const std::bad_alloc&) {
        code = OUT_OF_STRING_SPACE;
      }
      switch (handler_.handle(Failure{code, site})) {
        case Resolution::RetryStep:
          continue;
        case Resolution::AskAgain:
          throw AskAgainUnwind{};
        case Resolution::StopRun:
          throw StopRunUnwind{};
      }
    }
  }

 private:
  FailureHandler& handler_;
  StepObserver* observer_ = nullptr;
};

}  // namespace fxref
