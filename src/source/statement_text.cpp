#include "source/statement_text.h"

namespace fxref {

void StatementText::prepare() {}

}  // namespace fxref
