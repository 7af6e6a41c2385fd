#include "views/word_spans.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/run_record.h"
#include "scan/words.h"
#include "source/statement_text.h"

namespace fxref {
namespace {

constexpr int CONTINUATION_INDEX = StatementText::LABEL_FIELD_WIDTH - 1;

// What each column the scan reads holds: a byte that can be part of a word (open, not
// a delimiter), an open delimiter, or a closed column (column 6, a string, a word
// found).
enum Column : unsigned char { WordByte, Delimiter, Closed };

constexpr std::array<unsigned char, 256> CLASS_OF = [] {
  std::array<unsigned char, 256> table{};
  for (const char c : DELIMITERS) table[static_cast<unsigned char>(c)] = Delimiter;
  return table;
}();

bool isDelimiter(char c) { return CLASS_OF[static_cast<unsigned char>(c)] == Delimiter; }

// The columns of a line. The column past the last is closed: the end is an edge.
class Columns {
 public:
  explicit Columns(std::string_view text) : text_(text), closed_{} {
    closed_[text.size()] = 1;
    if (static_cast<int>(text.size()) > CONTINUATION_INDEX) closed_[CONTINUATION_INDEX] = 1;
  }
  // i from 0 to the size of the text.
  unsigned char operator[](int i) const {
    return closed_[i] != 0 ? static_cast<unsigned char>(Closed)
                           : CLASS_OF[static_cast<unsigned char>(text_[i])];
  }
  void close(int start, int length) {
    std::fill_n(closed_.begin() + start, length, static_cast<unsigned char>(1));
  }
  bool isClosed(int i) const { return closed_[i] != 0; }

 private:
  std::string_view text_;
  std::array<unsigned char, StatementText::STATEMENT_COLUMNS + 1> closed_;
};

// Closes every pair of quotes (first with second, third with fourth, ...) in open
// columns with what stands between them; an odd last quote stays open.
void closeStrings(std::string_view text, Columns& columns, char quote) {
  if (text.find(quote) == std::string_view::npos) return;
  int opening = -1;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    if (columns.isClosed(i) || text[i] != quote) continue;
    if (opening < 0) {
      opening = i;
      continue;
    }
    columns.close(opening, i + 1 - opening);
    opening = -1;
  }
}

// The word stands at start in open columns and, when whole, with an edge (the start,
// the end, a delimiter or a closed column) on either side.
bool fits(std::string_view text, const Columns& columns, std::string_view word, int start,
          bool whole) {
  const int length = static_cast<int>(word.size());
  if (start + length > static_cast<int>(text.size())) return false;
  for (int i = 0; i < length; ++i) {
    if (text[start + i] != word[i] || columns.isClosed(start + i)) return false;
  }
  return !whole ||
         ((start == 0 || columns[start - 1] != WordByte) && columns[start + length] != WordByte);
}

// The first place from `from` on where word fits; -1 when there is none.
int find(std::string_view text, const Columns& columns, std::string_view word, int from,
         bool whole) {
  for (std::size_t at = text.find(word, static_cast<std::size_t>(from));
       at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (fits(text, columns, word, static_cast<int>(at), whole)) return static_cast<int>(at);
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
  if (words.empty()) return;
  const std::string_view text =
      line.substr(0, std::min<std::size_t>(line.size(), StatementText::STATEMENT_COLUMNS));
  const int size = static_cast<int>(text.size());
  Columns columns(text);
  closeStrings(text, columns, '"');
  closeStrings(text, columns, '\'');

  // A word found is closed only where a later search could meet it. Each word is
  // looked for from the end of the one found before it, which is an edge: only a word
  // that begins with a delimiter can stand right there.
  std::size_t closed = 0;
  auto closeFound = [&] {
    for (; closed < spans.size(); ++closed)
      columns.close(spans[closed].start, spans[closed].length);
  };

  // The dotted operators first, anywhere in open columns. They are rare.
  bool dotted = false;
  int from = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::string_view word = words[w];
    if (!isDottedOperator(word)) continue;
    dotted = true;
    const int at = find(text, columns, word, from, false);
    if (at < 0) continue;
    spans.push_back({at, static_cast<int>(word.size()), static_cast<int>(w)});
    from = at + static_cast<int>(word.size());
    closeFound();
  }
  const std::size_t operators = spans.size();

  // Then the other words, whole.
  from = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::string_view word = words[w];
    const int length = static_cast<int>(word.size());
    if (length == 0 || (dotted && isDottedOperator(word))) continue;
    int at = from;
    if (isDelimiter(word.front())) {
      closeFound();
    } else {
      // Nearly always the word is the first thing from `from` that can begin one;
      // nothing before it can, and its left side is an edge.
      while (at < size && columns[at] != WordByte) ++at;
      int i = 0;
      if (at + length <= size) {
        while (i < length && text[at + i] == word[i] && !columns.isClosed(at + i)) ++i;
      }
      if (i == length && columns[at + length] != WordByte) {
        spans.push_back({at, length, static_cast<int>(w)});
        from = at + length;
        continue;
      }
      ++at;
    }
    at = find(text, columns, word, at, true);
    if (at < 0) continue;
    spans.push_back({at, length, static_cast<int>(w)});
    from = at + length;
  }
  // Each kind is found from left to right.
  if (operators != 0 && operators != spans.size()) {
    std::inplace_merge(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(operators),
                       spans.end(),
                       [](const WordSpan& a, const WordSpan& b) { return a.start < b.start; });
  }
}

}  // namespace fxref
