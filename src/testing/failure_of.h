// The failure code that an operation of the platform throws, for tests.
#pragma once

#include "platform/failure_codes.h"

namespace fxref::test_support {

// The code of the PlatformFailure that operation throws, or 0 when it succeeds.
template <typename Operation>
int failureOf(Operation&& operation) {
  try {
    operation();
  } catch (const PlatformFailure& failure) {
    return failure.code;
  }
  return 0;
}

}  // namespace fxref::test_support
