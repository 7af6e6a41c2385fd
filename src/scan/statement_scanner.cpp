#include "scan/statement_scanner.h"

namespace fxref {

void StatementScanner::deliver(std::string_view line) {
  statement_.assign(line);
  stripper_.startLine();
  scanner_.startLine();
}

ScanOutcome StatementScanner::next() {
  // The keyword of a FORMAT statement was the line's last token.
  if (scanner_.skipStatement()) return ScanOutcome::LineExhausted;
  statement_.prepare();
  return scanner_.next();
}

}  // namespace fxref
