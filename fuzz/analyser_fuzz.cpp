// Lines through the FORTRAN 77 statement analyser, classified as the FORTRAN 77
// reading classifies them.
//
// Checked: no crash; every reference lies in its line (column and length inside the
// line as read, a word never empty); no character of any line is in two words; and on
// every plain line (an initial line with no continuation line after it, holding only
// printable characters and no "!", which could start a comment, and not beginning with
// "#", a preprocessor's line), every letter and digit of the statement field belongs to
// exactly one word and no other character to more than one: inside a character or
// Hollerith constant too, which is one word.
//
// Input: byte 0 chooses the last column (7 to 255); the rest is lines ended by LF,
// padded to six characters as the line reader pads them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/statement_analyser.h"
#include "fuzz_check.h"
#include "reading/fortran77_rules.h"

namespace {

using namespace fxref;
using namespace fxref::analyser;

struct Coverage : AnalysisSink {
  const std::vector<std::string>* lines = nullptr;
  // For each line, for each column: how many words hold the character there.
  std::vector<std::vector<int>> count;

  void statement(const Statement& statement) override {
    for (const Reference& r : statement.references) {
      FUZZ_CHECK(!r.word.empty());
      FUZZ_CHECK(r.fileLine >= 1 && r.fileLine <= static_cast<int>(lines->size()));
      const std::string& line = (*lines)[static_cast<std::size_t>(r.fileLine - 1)];
      FUZZ_CHECK(r.column >= 1 && r.length >= 1);
      FUZZ_CHECK(r.column + r.length - 1 <= static_cast<int>(line.size()));
      for (int c = r.column; c < r.column + r.length; ++c) {
        if (line[static_cast<std::size_t>(c - 1)] != ' ') {
          ++count[static_cast<std::size_t>(r.fileLine - 1)][static_cast<std::size_t>(c - 1)];
        }
      }
    }
  }
  void unitEnded(std::span<const UnitName> names) override {
    for (const UnitName& name : names) FUZZ_CHECK(!name.name.empty());
  }
};

bool isPlain(std::string_view line) {
  for (const char c : line) {
    if (c < ' ' || c > '~' || c == '!') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int lastColumn = 7 + data[0] % 249;
  std::vector<std::string> lines;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.size() < 6) line.resize(6, ' ');
    lines.push_back(std::move(line));
  }
  Fortran77Rules rules(lastColumn);
  std::vector<LineKind> kinds;
  for (const std::string& line : lines) kinds.push_back(rules.classify(line));

  Coverage coverage;
  coverage.lines = &lines;
  for (const std::string& line : lines) coverage.count.emplace_back(line.size(), 0);
  StatementAnalyser analyser(coverage, lastColumn);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    analyser.line(lines[i], kinds[i], static_cast<int>(i) + 1, 0);
  }
  analyser.finish();

  // On every line, no character is in two words.
  for (const std::vector<int>& counts : coverage.count) {
    for (const int count : counts) FUZZ_CHECK(count <= 1);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line that begins with "#" is a preprocessor's, which holds no words.
    if (kinds[i] != LineKind::Initial || !isPlain(lines[i]) || lines[i][0] == '#') {
      continue;
    }
    std::size_t next = i + 1;
    while (next < lines.size() && kinds[next] == LineKind::Comment) ++next;
    if (next < lines.size() && kinds[next] == LineKind::Continuation) continue;
    const std::string& line = lines[i];
    const std::size_t last = std::min<std::size_t>(line.size(), static_cast<std::size_t>(lastColumn));
    for (std::size_t c = 6; c < last; ++c) {
      const char ch = line[c];
      if (ch == ' ') continue;
      const bool alphanumeric = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                                (ch >= '0' && ch <= '9');
      if (alphanumeric) {
        FUZZ_CHECK(coverage.count[i][c] == 1);
      } else {
        FUZZ_CHECK(coverage.count[i][c] <= 1);
      }
    }
  }
  return 0;
}
