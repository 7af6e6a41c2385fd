// One statement line through preparation, operator removal and the token scanner, run
// the way the run driver runs them: prepare, then next, then prepare again before
// every further token, until the line is used up or a FORMAT statement is skipped.
//
// Checked on every pass: what preparation promises (empty or one final blank, no two
// adjacent blanks, at most one quote of each kind); that a token is never empty and
// never holds a delimiter; that a dotted operator is taken out whole and unseen, and
// that once no operator is found none turns up later in the line; that every other
// token is the text before the first delimiter after the delimiters at the front;
// the END and FORMAT tests; and that the line is used up in a bounded number of calls.
//
// Input: byte 0 bit 0 is the hasDot left by an earlier line; the rest is the line as
// the line reader delivers it (cut at 255 characters).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run_record.h"
#include "driver/step_performer.h"
#include "fuzz_check.h"
#include "platform/scripted_console.h"
#include "scan/operator_stripper.h"
#include "scan/token_scanner.h"
#include "source/statement_text.h"

namespace {

using namespace fxref;

// The echo of a token is the only step here, and the scripted console never fails
// unless told to.
struct NoFailureExpected : FailureHandler {
  Answer handle(const Failure&) override {
    FUZZ_CHECK(false && "a step failed");
    return Resolution::StopRun;
  }
};

bool isDelimiter(char c) {
  return std::find(DELIMITERS.begin(), DELIMITERS.end(), c) != DELIMITERS.end();
}

bool isOperatorToken(std::string_view token) {
  if (token.size() < 3 || token.front() != '.' || token.back() != '.') return false;
  const std::string_view word = token.substr(1, token.size() - 2);
  return std::find(OPERATOR_WORDS.begin(), OPERATOR_WORDS.end(), word) != OPERATOR_WORDS.end();
}

void checkPrepared(std::string_view text) {
  FUZZ_CHECK(text.empty() || text.back() == ' ');
  FUZZ_CHECK(text.find("  ") == std::string_view::npos);
  FUZZ_CHECK(std::count(text.begin(), text.end(), '"') <= 1);
  FUZZ_CHECK(std::count(text.begin(), text.end(), '\'') <= 1);
}

// Position (from 1) of the first c in text, or the scanner's mark for an absent one.
int firstPosition(std::string_view text, char c) {
  const std::size_t at = text.find(c);
  return at == std::string_view::npos ? TokenScanner::DELIMITER_ABSENT : static_cast<int>(at) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string line(reinterpret_cast<const char*>(data + 1), std::min<std::size_t>(size - 1, 255));

  UnitState unit;
  unit.hasDot = (data[0] & 1) != 0;
  StatementText statement(unit);
  OperatorStripper stripper(statement, unit);
  ScriptedConsole console;
  NoFailureExpected handler;
  StepPerformer steps(handler);
  TokenScanner scanner(statement, unit, stripper, console, steps);

  // What the line reader hands on: at least six characters, column 6 blanked, and the
  // per-line state set back.
  if (line.size() < 6) line.append(6, ' ');
  line[5] = ' ';
  statement.assign(line);
  unit.needLine = true;
  unit.tokenCount = 0;
  unit.unitEnded = false;
  unit.skipStatement = false;

  std::string firstToken;
  int delivered = 0;
  bool operatorsDone = false;
  for (int pass = 1;; ++pass) {
    // A pass takes at least two characters off the text (a token and its delimiter, or
    // an operator less the blank it leaves) or ends the line, and the prepared text
    // holds at most 73.
    FUZZ_CHECK(pass <= 40);
    const bool fresh = unit.needLine;
    statement.prepare();
    checkPrepared(statement.text());
    if (fresh) FUZZ_CHECK(statement.text().size() <= StatementText::STATEMENT_COLUMNS + 1);

    // Ask a copy what strip would take out of this text.
    UnitState probeUnit = unit;
    StatementText probe(probeUnit);
    probe.assign(statement.text());
    OperatorStripper probeStripper(probe, probeUnit);
    const std::string dotted(probeStripper.strip());
    if (operatorsDone) FUZZ_CHECK(dotted.empty());
    if (dotted.empty()) operatorsDone = true;

    const std::string before(statement.text());
    const int writesBefore = console.calls(ScriptedConsole::Operation::Write);
    const ScanOutcome outcome = scanner.next();
    const std::string_view after = statement.text();
    FUZZ_CHECK(after.empty() || after.back() == ' ');
    FUZZ_CHECK(!unit.skipStatement || outcome == ScanOutcome::Identifier);

    if (outcome != ScanOutcome::Identifier) {
      // Nothing but delimiters was left, and they cut only empty tokens.
      FUZZ_CHECK(dotted.empty());
      FUZZ_CHECK(std::all_of(before.begin(), before.end(), isDelimiter));
      FUZZ_CHECK(after.empty());
      FUZZ_CHECK(unit.needLine);
      FUZZ_CHECK((outcome == ScanOutcome::UnitComplete) == (firstToken == "END"));
      FUZZ_CHECK(console.calls(ScriptedConsole::Operation::Write) == writesBefore);
      break;
    }

    const std::string_view token = scanner.token;
    ++delivered;
    FUZZ_CHECK(!token.empty());
    FUZZ_CHECK(std::none_of(token.begin(), token.end(), isDelimiter));
    FUZZ_CHECK(unit.tokenCount == delivered);
    FUZZ_CHECK(!unit.needLine);
    if (delivered == 1) firstToken = token;
    FUZZ_CHECK(unit.unitEnded == (firstToken == "END"));

    if (!dotted.empty()) {
      // The operator, taken out whole and replaced by one blank; not shown.
      FUZZ_CHECK(token == dotted);
      FUZZ_CHECK(isOperatorToken(token));
      FUZZ_CHECK(after == probe.text());
      FUZZ_CHECK(after.size() + token.size() == before.size() + 1);
      FUZZ_CHECK(console.calls(ScriptedConsole::Operation::Write) == writesBefore);
      FUZZ_CHECK(!unit.skipStatement);
    } else {
      // Delimiters at the front cut empty tokens, which are dropped; the token is what
      // stands before the next delimiter, which goes with it.
      std::size_t start = 0;
      while (start < before.size() && isDelimiter(before[start])) ++start;
      const std::string_view cutFrom = std::string_view(before).substr(start);
      FUZZ_CHECK(cutFrom.substr(0, token.size()) == token);
      FUZZ_CHECK(cutFrom.size() > token.size() && isDelimiter(cutFrom[token.size()]));
      FUZZ_CHECK(after == cutFrom.substr(token.size() + 1));
      // Shown as two items: four blanks and the token.
      FUZZ_CHECK(console.calls(ScriptedConsole::Operation::Write) == writesBefore + 2);
      const bool formatKeyword = token == "FORMAT" || token == "format";
      const bool skips =
          formatKeyword && firstPosition(cutFrom, '=') >= firstPosition(cutFrom, '(');
      FUZZ_CHECK(unit.skipStatement == skips);
    }
    // The driver drops the rest of a skipped statement's line.
    if (unit.skipStatement) break;
  }
  return 0;
}
