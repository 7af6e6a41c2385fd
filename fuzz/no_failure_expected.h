// The failure handler of fuzz targets whose steps must never fail: a failure is a
// crash, so that libFuzzer keeps the input.
#pragma once

#include "core/step_performer.h"
#include "fuzz_check.h"

struct NoFailureExpected : fxref::FailureHandler {
  fxref::Answer handle(const fxref::Failure&) override {
    FUZZ_CHECK(false && "a step failed");
    return fxref::Resolution::StopRun;
  }
};
