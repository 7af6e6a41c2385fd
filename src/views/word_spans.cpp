#include "views/word_spans.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "reading/fortran77_rules.h"
#include "scan/words.h"
#include "source/statement_text.h"

namespace fxref {
namespace {

constexpr int CONTINUATION_INDEX = CONTINUATION_COLUMN - 1;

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

// The columns of a line, as the search reads them.
class Columns {
 public:
  explicit Columns(ScannedColumns& scanned) : scanned_(scanned), text_(scanned.text()) {}
  // i from 0 to the size of the text.
  unsigned char operator[](int i) const {
    return scanned_.isClosed(i) ? static_cast<unsigned char>(Closed)
                                : CLASS_OF[static_cast<unsigned char>(text_[i])];
  }
  void close(int start, int length) { scanned_.close(start, length); }
  bool isClosed(int i) const { return scanned_.isClosed(i); }

 private:
  ScannedColumns& scanned_;
  std::string_view text_;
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

void ScannedColumns::read(std::string_view line, int lastColumn) {
  text_ = line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(lastColumn)));
  closed_.assign(text_.size() + 1, 0);
  closed_[text_.size()] = 1;
  if (static_cast<int>(text_.size()) > CONTINUATION_INDEX) closed_[CONTINUATION_INDEX] = 1;
  Columns columns(*this);
  closeStrings(text_, columns, '"');
  closeStrings(text_, columns, '\'');
}

void ScannedColumns::trace(std::string_view listed, std::string_view read,
                           std::string_view scanText, const std::vector<int>& origins) {
  // The column each byte read is listed in.
  columnOf_.resize(read.size());
  int column = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    columnOf_[i] = column;
    column = Fortran77Rules::listedAfter(column, read[i]);
  }
  folded_.assign(listed);
  text_ = folded_;
  closed_.assign(folded_.size() + 1, 1);
  for (std::size_t k = 0; k < origins.size() && k < scanText.size(); ++k) {
    if (origins[k] < 0) continue;
    const auto at = static_cast<std::size_t>(columnOf_[static_cast<std::size_t>(origins[k])]);
    if (at >= folded_.size()) continue;
    folded_[at] = scanText[k];
    closed_[at] = 0;
  }
}

void ScannedColumns::close(int start, int length) {
  std::fill_n(closed_.begin() + start, length, static_cast<unsigned char>(1));
}

void locateWords(std::string_view line, const std::vector<std::string_view>& words,
                 std::vector<WordSpan>& spans, int lastColumn) {
  spans.clear();
  if (words.empty()) return;
  ScannedColumns columns;
  columns.read(line, lastColumn);
  locateWords(columns, words, spans);
}

void locateWords(ScannedColumns& scanned, const std::vector<std::string_view>& words,
                 std::vector<WordSpan>& spans) {
  spans.clear();
  if (words.empty()) return;
  const std::string_view text = scanned.text();
  const int size = static_cast<int>(text.size());
  Columns columns(scanned);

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
