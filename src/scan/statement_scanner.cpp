#include "scan/statement_scanner.h"

namespace fxref {

void StatementScanner::deliver(std::string_view line, bool endsUnit) {
  statement_.assign(line);
  stripper_.startLine();
  scanner_.startLine(endsUnit);
}

template <bool END_BY_FIRST_TOKEN>
ScanOutcome StatementScanner::next() {
  // The keyword of a FORMAT statement was the line's last token.
  if (scanner_.skipStatement()) return ScanOutcome::LineExhausted;
  statement_.prepare();
  return scanner_.next<END_BY_FIRST_TOKEN>();
}

template ScanOutcome StatementScanner::next<true>();
template ScanOutcome StatementScanner::next<false>();

}  // namespace fxref
