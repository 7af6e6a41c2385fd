// The failures that a scripted fake of the platform is told to have, and the count of
// each of its operations' calls.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/failure_codes.h"

namespace fxref {

// Operation: the fake's enum of operations, numbered from 0 to OPERATIONS - 1.
template <typename Operation, std::size_t OPERATIONS>
class ScriptedFaults {
 public:
  // The nth call (counted from 1) of the operation throws PlatformFailure{code}.
  void failOn(Operation operation, int nth, int code) { faults_.push_back({operation, nth, code}); }
  int calls(Operation operation) const { return calls_[static_cast<std::size_t>(operation)]; }
  // A call of the operation: counted, and failed when it is to fail.
  void count(Operation operation) {
    const int n = ++calls_[static_cast<std::size_t>(operation)];
    for (const Fault& fault : faults_) {
      if (fault.operation == operation && fault.nth == n) throw PlatformFailure{fault.code};
    }
  }

 private:
  struct Fault {
    Operation operation;
    int nth;
    int code;
  };
  std::vector<Fault> faults_;
  std::array<int, OPERATIONS> calls_{};
};

}  // namespace fxref
