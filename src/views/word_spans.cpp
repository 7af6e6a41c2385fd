#include "views/word_spans.h"

#include <algorithm>
#include <array>

#include "core/run_record.h"
#include "scan/words.h"
#include "source/statement_text.h"

namespace fxref {
namespace {

constexpr int CONTINUATION_INDEX = StatementText::LABEL_FIELD_WIDTH - 1;

enum Mark : unsigned char { Open, Blocked, Taken };

using Marks = std::array<unsigned char, StatementText::STATEMENT_COLUMNS>;

constexpr std::array<bool, 256> IS_DELIMITER = [] {
  std::array<bool, 256> table{};
  for (const char c : DELIMITERS) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool isDelimiter(char c) { return IS_DELIMITER[static_cast<unsigned char>(c)]; }

// Blocks every pair of quotes (first with second, third with fourth, ...) with what
// stands between them; an odd last quote stays open.
void blockStrings(std::string_view text, Marks& marks, char quote) {
  if (text.find(quote) == std::string_view::npos) return;
  int opening = -1;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    if (marks[i] != Open || text[i] != quote) continue;
    if (opening < 0) {
      opening = i;
      continue;
    }
    std::fill(marks.begin() + opening, marks.begin() + i + 1, Blocked);
    opening = -1;
  }
}

bool allOpen(const Marks& marks, int start, int length) {
  return std::all_of(marks.begin() + start, marks.begin() + start + length,
                     [](unsigned char m) { return m == Open; });
}

bool isEdge(std::string_view text, const Marks& marks, int at) {
  return at < 0 || at >= static_cast<int>(text.size()) || marks[at] != Open ||
         isDelimiter(text[at]);
}

// The first place from `from` on where word stands in open columns (and, when whole,
// with an edge on either side); -1 when there is none.
int find(std::string_view text, const Marks& marks, std::string_view word, int from, bool whole) {
  if (word.empty()) return -1;
  const int length = static_cast<int>(word.size());
  auto fits = [&](int start) {
    return allOpen(marks, start, length) &&
           (!whole || (isEdge(text, marks, start - 1) && isEdge(text, marks, start + length)));
  };
  // Nearly always the word is the next thing in the line after the delimiters.
  int next = from;
  while (next < static_cast<int>(text.size()) && marks[next] == Open && isDelimiter(text[next])) {
    ++next;
  }
  if (text.compare(next, word.size(), word) == 0 && fits(next)) return next;
  for (std::size_t at = text.find(word, from); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    if (fits(static_cast<int>(at))) return static_cast<int>(at);
  }
  return -1;
}

}  // namespace

bool isOperatorWord(std::string_view word) {
  return std::find(OPERATOR_WORDS.begin(), OPERATOR_WORDS.end(), word) != OPERATOR_WORDS.end();
}

void locateWords(std::string_view line, const std::vector<std::string_view>& words,
                 std::vector<WordSpan>& spans) {
  spans.clear();
  const std::string_view text = line.substr(0, std::min<std::size_t>(line.size(), Marks().size()));
  Marks marks{};
  if (static_cast<int>(text.size()) > CONTINUATION_INDEX) marks[CONTINUATION_INDEX] = Blocked;
  blockStrings(text, marks, '"');
  blockStrings(text, marks, '\'');

  auto take = [&](int start, std::size_t word) {
    const int length = static_cast<int>(words[word].size());
    std::fill(marks.begin() + start, marks.begin() + start + length, Taken);
    spans.push_back({start, length, static_cast<int>(word)});
    return start + length;
  };
  int from = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (!isDottedOperator(words[w])) continue;
    const int at = find(text, marks, words[w], from, false);
    if (at >= 0) from = take(at, w);
  }
  from = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (isDottedOperator(words[w])) continue;
    const int at = find(text, marks, words[w], from, true);
    if (at >= 0) from = take(at, w);
  }
  std::sort(spans.begin(), spans.end(),
            [](const WordSpan& a, const WordSpan& b) { return a.start < b.start; });
}

}  // namespace fxref
