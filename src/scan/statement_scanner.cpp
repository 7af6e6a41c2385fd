/*
 * Passes a new line to the text, the stripper and the token scanner, then yields its tokens one by
 * one, preparing the text before each.
 */
#include "scan/statement_scanner.h"

namespace fxref {

template <bool TRACED>
void StatementScanner::deliver(std::string_view line, bool endsUnit) {
  statement_.assign<TRACED>(line);
  // Otherwise a stripper that finished the previous line would find no operators here.
  stripper_.startLine();
  scanner_.startLine(endsUnit);
}

template <bool END_BY_FIRST_TOKEN, bool TRACED>
ScanOutcome StatementScanner::next() {
  // The keyword of a FORMAT statement was the line's last token.
  if (scanner_.skipStatement()) return ScanOutcome::LineExhausted;
  statement_.prepare<TRACED>();
  return scanner_.next<END_BY_FIRST_TOKEN, TRACED>();
}

// The templates are defined here, so other sources can link only these combinations.
template void StatementScanner::deliver<false>(std::string_view, bool);
template void StatementScanner::deliver<true>(std::string_view, bool);
template ScanOutcome StatementScanner::next<true, false>();
template ScanOutcome StatementScanner::next<false, false>();
template ScanOutcome StatementScanner::next<true, true>();
template ScanOutcome StatementScanner::next<false, true>();

}  // namespace fxref
