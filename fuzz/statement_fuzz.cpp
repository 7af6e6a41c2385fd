// One statement line through the statement scanner, the way the run scans it: next
// until the line is used up or a FORMAT statement is skipped.
//
// Checked on every call, against a copy of the text prepared and stripped on its own:
// what preparation promises (empty or one final blank, no two adjacent blanks, at
// most one quote of each kind); that a token is never empty and never holds a
// delimiter; that a dotted operator is taken out whole and unseen, and that once no
// operator is found none turns up later in the line; that every other token is the
// text before the first delimiter after the delimiters at the front; the END and
// FORMAT tests; and that the line is used up in a bounded number of calls.
//
// Input: byte 0 tells what the scanner did before the line, which must make no
// difference: bit 0, it left a line after a dotted operator and one word; bit 1, it
// scanned a line that begins with END to the skip of a FORMAT statement. The rest
// is the line as the line reader delivers it (cut at 255 characters).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_record.h"
#include "core/step_performer.h"
#include "fuzz_check.h"
#include "no_failure_expected.h"
#include "scan/operator_stripper.h"
#include "scan/statement_scanner.h"
#include "scan/token_scanner.h"
#include "scan/words.h"
#include "source/statement_text.h"
#include "testing/scripted_console.h"

namespace {

using namespace fxref;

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

  ScriptedConsole console;
  NoFailureExpected handler;
  StepPerformer steps(handler);
  StatementScanner scanner(console, steps);

  if ((data[0] & 1) != 0) {
    scanner.deliver("      X.AND.Y = 1");
    FUZZ_CHECK(scanner.next() == ScanOutcome::Identifier && scanner.token() == ".AND.");
    FUZZ_CHECK(scanner.next() == ScanOutcome::Identifier && scanner.token() == "X");
  }
  if ((data[0] & 2) != 0) {
    scanner.deliver("      END FORMAT(1)");
    while (scanner.next() == ScanOutcome::Identifier) {
    }
    FUZZ_CHECK(scanner.statementSkipped());
  }

  // What the line reader hands on: at least six characters, column 6 blanked.
  if (line.size() < 6) line.append(6, ' ');
  line[5] = ' ';
  scanner.deliver(line);

  std::string firstToken;
  int delivered = 0;
  bool operatorsDone = false;
  for (int pass = 1;; ++pass) {
    // A pass takes at least two characters off the text (a token and its delimiter, or
    // an operator less the blank it leaves) or ends the line, and the prepared text
    // holds at most 73.
    FUZZ_CHECK(pass <= 40);
    // What the scanner's next finds, worked out on a copy: the text prepared, and what
    // strip would take out of it.
    StatementText probe;
    if (pass == 1) {
      probe.assign(line);
    } else {
      probe.assignRest(scanner.text());
    }
    probe.prepare();
    const std::string before(probe.text());
    checkPrepared(before);
    if (pass == 1) FUZZ_CHECK(before.size() <= ReadingOptions::DEFAULT_LAST_COLUMN + 1);
    OperatorStripper probeStripper(probe);
    const std::string dotted(probeStripper.strip());
    if (operatorsDone) FUZZ_CHECK(dotted.empty());
    if (dotted.empty()) operatorsDone = true;

    const int writesBefore = console.calls(ScriptedConsole::Operation::Write);
    const ScanOutcome outcome = scanner.next();
    const std::string_view after = scanner.text();
    FUZZ_CHECK(after.empty() || after.back() == ' ');
    FUZZ_CHECK(!scanner.statementSkipped() || outcome == ScanOutcome::Identifier);

    if (outcome != ScanOutcome::Identifier) {
      // Nothing but delimiters was left, and they cut only empty tokens.
      FUZZ_CHECK(dotted.empty());
      FUZZ_CHECK(std::all_of(before.begin(), before.end(), isDelimiter));
      FUZZ_CHECK(after.empty());
      FUZZ_CHECK((outcome == ScanOutcome::UnitComplete) == (firstToken == "END"));
      FUZZ_CHECK(console.calls(ScriptedConsole::Operation::Write) == writesBefore);
      FUZZ_CHECK(scanner.next() == outcome);
      break;
    }

    const std::string_view token = scanner.token();
    ++delivered;
    FUZZ_CHECK(!token.empty());
    FUZZ_CHECK(std::none_of(token.begin(), token.end(), isDelimiter));
    FUZZ_CHECK(scanner.tokenCount() == delivered);
    if (delivered == 1) firstToken = token;

    if (!dotted.empty()) {
      // The operator, taken out whole and replaced by one blank; not shown.
      FUZZ_CHECK(token == dotted);
      FUZZ_CHECK(isOperatorToken(token));
      FUZZ_CHECK(after == probe.text());
      FUZZ_CHECK(after.size() + token.size() == before.size() + 1);
      FUZZ_CHECK(console.calls(ScriptedConsole::Operation::Write) == writesBefore);
      FUZZ_CHECK(!scanner.statementSkipped());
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
      FUZZ_CHECK(scanner.statementSkipped() == skips);
    }
    if (scanner.statementSkipped()) {
      // The rest of the line gives nothing, and the unit does not end with it.
      FUZZ_CHECK(scanner.next() == ScanOutcome::LineExhausted);
      break;
    }
  }
  return 0;
}
