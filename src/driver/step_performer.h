// The step performer: every step that can fail runs through perform(), which hands a
// failure, with the step's site number, to the error trap and acts on its answer.
// A step only prints or reads; counters change before it, outside the callable, so
// performing a step again never advances a counter twice.
#pragma once

#include <utility>

#include "platform/failure_codes.h"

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

class StepPerformer {
 public:
  explicit StepPerformer(FailureHandler& handler) : handler_(handler) {}

  // Runs step(); after a failure it runs it again from its beginning for as long as
  // the handler answers RetryStep.
  template <typename Step>
  void perform(int site, Step&& step) {
    for (;;) {
      try {
        step();
        return;
      } catch (const PlatformFailure& failure) {
        switch (handler_.handle(Failure{failure.code, site})) {
          case Resolution::RetryStep:
            continue;
          case Resolution::AskAgain:
            throw AskAgainUnwind{};
          case Resolution::StopRun:
            throw StopRunUnwind{};
        }
      }
    }
  }

 private:
  FailureHandler& handler_;
};

}  // namespace fxref
