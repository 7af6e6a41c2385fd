// A stand-in for the error trap in tests, and a handler that asks nothing: notes every
// failure it is handed and answers with the resolution it is told to give.
#pragma once

#include <vector>

#include "core/step_performer.h"

namespace fxref::test_support {

class RecordingHandler : public FailureHandler {
 public:
  explicit RecordingHandler(Resolution answer) : answer(answer) {}
  Answer handle(const Failure& failure) override {
    seen.push_back(failure);
    return answer;
  }
  std::vector<Failure> seen;
  Resolution answer;
};

}  // namespace fxref::test_support
