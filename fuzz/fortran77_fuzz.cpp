// Lines through the FORTRAN 77 reading's rules, one after another as the line reader
// hands them, and the text each gives the scanner through the statement scanner, as
// the run scans it.
//
// Checked for every line: the listing keeps every byte but the tabs, which become
// blanks to a tab stop of 8; the text for the scanner has a label field and a blank
// column 6 and ends by the last column; only an initial line ends a unit or names an
// INCLUDE file, and an INCLUDE line's text begins with INCLUDE, blanks left out; a
// line in the old forms only (no tab, quote, "!" or lower case, and no other comment
// mark in column 1 than C or c) gives the scanner what the default reading gives it
// (and goes on no character constant of the line before); the scan of the text ends in
// a bounded number of tokens and completes the unit exactly on an END statement.
//
// Input: byte 0 chooses the last column (7 to 255); the rest is lines ended by LF,
// each cut at 255 characters and padded to six as the line reader pads them.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/step_performer.h"
#include "fuzz_check.h"
#include "no_failure_expected.h"
#include "reading/default_reading.h"
#include "reading/fortran77_rules.h"
#include "scan/statement_scanner.h"
#include "testing/scripted_console.h"

namespace {

using namespace fxref;

void checkListed(std::string_view line, std::string_view listed) {
  std::size_t at = 0;
  for (const char c : line) {
    if (c != '\t') {
      FUZZ_CHECK(at < listed.size() && listed[at] == c);
      ++at;
      continue;
    }
    const std::size_t stop = (at / Fortran77Rules::TAB_STOP + 1) * Fortran77Rules::TAB_STOP;
    for (; at < stop; ++at) FUZZ_CHECK(at < listed.size() && listed[at] == ' ');
  }
  FUZZ_CHECK(at == listed.size());
}

bool isOldForm(std::string_view line) {
  if (line[0] != 'C' && line[0] != 'c' && !std::isdigit(static_cast<unsigned char>(line[0])) &&
      line[0] != ' ') {
    return false;
  }
  return std::none_of(line.begin(), line.end(), [](char c) {
    return c == '\t' || c == '\'' || c == '"' || c == '!' || (c >= 'a' && c <= 'z');
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int lastColumn = 7 + data[0] % 249;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  Fortran77Rules rules(lastColumn);
  ScriptedConsole console;
  NoFailureExpected handler;
  StepPerformer steps(handler);
  StatementScanner scanner(console, steps, lastColumn);
  std::string line;
  std::string byDefault;
  // No line scanned so far could leave a character constant open.
  bool oldFormsSoFar = true;
  for (int lines = 0; !input.empty() && lines < 64; ++lines) {
    const std::size_t end = input.find('\n');
    line.assign(input.substr(0, std::min<std::size_t>(end, 255)));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (line.size() < 6) line.append(6, ' ');

    checkListed(line, rules.listed(line));
    const LineKind kind = rules.classify(line);
    if (kind == LineKind::Comment) continue;
    rules.prepare(line, kind);
    const std::string_view text = rules.scanText();
    FUZZ_CHECK(text.size() >= 6);
    FUZZ_CHECK(text.size() <= static_cast<std::size_t>(std::max(6, lastColumn)));
    FUZZ_CHECK(text[CONTINUATION_COLUMN - 1] == ' ');
    FUZZ_CHECK(text.substr(0, 5).find('\t') == std::string_view::npos);
    if (kind != LineKind::Initial) {
      FUZZ_CHECK(!rules.endsUnit());
      FUZZ_CHECK(!rules.includeName());
    }
    if (rules.includeName()) {
      std::string squeezed;
      for (const char c : text.substr(6)) {
        if (c != ' ') squeezed += c;
      }
      FUZZ_CHECK(squeezed.starts_with("INCLUDE"));
    }
    // A continuation line may go on with a character constant of the line before.
    const bool oldForm = isOldForm(line);
    if (oldForm && DefaultReading::classify(line) == kind &&
        (kind == LineKind::Initial || oldFormsSoFar)) {
      byDefault = line;
      const std::string_view handedOn = DefaultReading::handOn(byDefault, kind);
      FUZZ_CHECK(text == handedOn.substr(0, std::min<std::size_t>(handedOn.size(), lastColumn)));
    }

    oldFormsSoFar = (oldFormsSoFar || kind == LineKind::Initial) && oldForm;

    scanner.deliver(text, rules.endsUnit());
    int tokens = 0;
    ScanOutcome outcome;
    while ((outcome = scanner.next<false>()) == ScanOutcome::Identifier) {
      FUZZ_CHECK(!scanner.token().empty());
      FUZZ_CHECK(++tokens <= 256);
    }
    FUZZ_CHECK((outcome == ScanOutcome::UnitComplete) == rules.endsUnit());
  }
  return 0;
}
