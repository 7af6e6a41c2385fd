#include "scan/token_scanner.h"

namespace fxref {

ScanOutcome TokenScanner::next() {
  unit_.needLine = true;
  return unit_.unitEnded ? ScanOutcome::UnitComplete : ScanOutcome::LineExhausted;
}

void TokenScanner::accept() {}

}  // namespace fxref
