#include "core/step_performer.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/sites.h"
#include "platform/failure_codes.h"

namespace fxref {
namespace {

// Answers each failure with the next answer of its list, and notes the failures.
struct ScriptedHandler : FailureHandler {
  explicit ScriptedHandler(std::vector<Answer> answers) : answers(std::move(answers)) {}
  void arm() override { ++armed; }
  Answer handle(const Failure& failure) override {
    seen.push_back(failure);
    return answers.at(seen.size() - 1);
  }
  std::vector<Answer> answers;
  std::vector<Failure> seen;
  int armed = 0;
};

struct SiteLog : StepObserver {
  void stepBegins(int site) override { sites.push_back(site); }
  std::vector<int> sites;
};

// What became of a step: how it ended (or, abandoned, the reason the unwinding
// carried), and how often it was attempted.
struct Outcome {
  std::optional<StepEnd> end;
  std::optional<StopReason> stopped;
  int attempts = 0;
};

// An outcome in words: "performed after 3 attempts", "stopped (end of input) after 1
// attempt".
std::string describe(const Outcome& outcome) {
  std::string text;
  if (outcome.end == StepEnd::Performed) text = "performed";
  if (outcome.end == StepEnd::AskAgain) text = "asked again";
  if (outcome.stopped == StopReason::ErrorLine) text = "stopped (error)";
  if (outcome.stopped == StopReason::OperatorEnd) text = "stopped (operator end)";
  if (outcome.stopped == StopReason::EndOfInput) text = "stopped (end of input)";
  text += " after " + std::to_string(outcome.attempts);
  return text + (outcome.attempts == 1 ? " attempt" : " attempts");
}

// A step that fails with code the first `failures` times it is attempted.
Outcome perform(StepPerformer& steps, bool mayAskAgain, int failures, int code) {
  Outcome outcome;
  const auto step = [&] {
    if (++outcome.attempts <= failures) {
      if (code == OUT_OF_STRING_SPACE) throw std::bad_alloc();
      throw PlatformFailure{code};
    }
  };
  try {
    if (mayAskAgain) {
      outcome.end = steps.performOrAskAgain(NUMBERED_LINE_SITE, step);
    } else {
      steps.perform(NUMBERED_LINE_SITE, step);
      outcome.end = StepEnd::Performed;
    }
  } catch (const StopRunUnwind& stop) {
    outcome.stopped = stop.reason;
  }
  return outcome;
}

TEST(StepPerformer, ActsOnTheHandlersAnswers) {
  constexpr Answer RETRY{Resolution::RetryStep};
  constexpr Answer ASK_AGAIN{Resolution::AskAgain};
  constexpr Answer OPERATOR_END{Resolution::StopRun, StopReason::OperatorEnd};
  constexpr Answer INPUT_ENDED{Resolution::StopRun, StopReason::EndOfInput};
  struct Row {
    bool mayAskAgain;  // performed with performOrAskAgain
    int failures;
    std::vector<Answer> answers;
    std::string outcome;
  };
  const Row rows[] = {
      {false, 0, {}, "performed after 1 attempt"},
      {false, 2, {RETRY, RETRY}, "performed after 3 attempts"},
      {false, 1, {OPERATOR_END}, "stopped (operator end) after 1 attempt"},
      {false, 2, {RETRY, INPUT_ENDED}, "stopped (end of input) after 2 attempts"},
      {true, 1, {ASK_AGAIN}, "asked again after 1 attempt"},
      {true, 1, {RETRY}, "performed after 2 attempts"},
      {true, 1, {INPUT_ENDED}, "stopped (end of input) after 1 attempt"},
      // No question to go back to: the run stops, for the failure itself.
      {false, 1, {ASK_AGAIN}, "stopped (error) after 1 attempt"},
  };
  for (const Row& row : rows) {
    ScriptedHandler handler(row.answers);
    StepPerformer steps(handler);
    const Outcome outcome = perform(steps, row.mayAskAgain, row.failures, DEVICE_TIMEOUT);
    EXPECT_EQ(describe(outcome), row.outcome);
    ASSERT_EQ(handler.seen.size(), row.answers.size()) << row.outcome;
    for (const Failure& failure : handler.seen) {
      EXPECT_EQ(failure.code, DEVICE_TIMEOUT);
      EXPECT_EQ(failure.site, NUMBERED_LINE_SITE);
    }
  }
}

TEST(StepPerformer, StorageRunningOutIsOutOfStringSpaceAtTheStepsSite) {
  ScriptedHandler handler({Answer(Resolution::RetryStep)});
  StepPerformer steps(handler);
  const Outcome outcome = perform(steps, false, 1, OUT_OF_STRING_SPACE);
  EXPECT_EQ(outcome.end, StepEnd::Performed);
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].code, OUT_OF_STRING_SPACE);
  EXPECT_EQ(handler.seen[0].site, NUMBERED_LINE_SITE);
}

// Before a handler is armed nothing takes failures over: they leave the step.
TEST(StepPerformer, FailuresPassThroughUntilAHandlerIsArmed) {
  StepPerformer steps;
  EXPECT_THROW(perform(steps, false, 1, DEVICE_FAULT), PlatformFailure);
  EXPECT_THROW(perform(steps, true, 1, OUT_OF_STRING_SPACE), std::bad_alloc);

  ScriptedHandler handler({Answer(Resolution::RetryStep)});
  steps.arm(handler);
  EXPECT_EQ(handler.armed, 1);
  EXPECT_EQ(perform(steps, false, 1, DEVICE_FAULT).attempts, 2);
}

// The observer is told once per step, not once per attempt: a repeated step is the
// same step.
TEST(StepPerformer, TheObserverSeesEachStepOnce) {
  ScriptedHandler handler({Resolution::RetryStep, Resolution::RetryStep});
  StepPerformer steps(handler);
  SiteLog log;
  steps.setObserver(&log);
  perform(steps, false, 2, OUT_OF_PAPER);
  steps.perform(REPORT_HEAD_SITE, [] {});
  EXPECT_EQ(log.sites, (std::vector<int>{NUMBERED_LINE_SITE, REPORT_HEAD_SITE}));
}

}  // namespace
}  // namespace fxref
