#include "scan/operator_stripper.h"

namespace fxref {

std::string_view OperatorStripper::strip() { return {}; }

}  // namespace fxref
