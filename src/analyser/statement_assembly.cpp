// Statement assembly: the lines of a statement joined into its significant characters.
#include <algorithm>
#include <array>

#include "analyser/analyser_text.h"
#include "analyser/statement_analyser.h"

namespace fxref::analyser {
namespace {

constexpr int LABEL_COLUMNS = 5;
constexpr int CONTINUATION_COLUMN = 6;

// A line in fixed form: its label field, its continuation mark and its statement
// field with the offset of its first character. In DEC tab format the statement
// begins after the tab (and after the continuation digit that may follow it).
struct FixedForm {
  std::string_view label;
  std::string_view statement;
  int statementOffset;
};

FixedForm fixedForm(std::string_view line) {
  const std::size_t limit = std::min<std::size_t>(line.size(), CONTINUATION_COLUMN);
  for (std::size_t i = 0; i < limit; ++i) {
    if (line[i] == '\t') {
      std::size_t from = i + 1;
      if (from < line.size() && line[from] >= '1' && line[from] <= '9') ++from;
      return {line.substr(0, i), line.substr(std::min(from, line.size())), static_cast<int>(from)};
    }
    if (line[i] != ' ' && !isDigit(line[i])) break;
  }
  if (line.size() <= static_cast<std::size_t>(CONTINUATION_COLUMN)) {
    return {line.substr(0, std::min<std::size_t>(line.size(), LABEL_COLUMNS)), {},
            CONTINUATION_COLUMN};
  }
  return {line.substr(0, LABEL_COLUMNS), line.substr(CONTINUATION_COLUMN), CONTINUATION_COLUMN};
}

constexpr std::array<std::string_view, 9> TYPE_WORDS = {
    "INTEGER", "REAL", "DOUBLEPRECISION", "COMPLEX", "DOUBLECOMPLEX",
    "LOGICAL", "CHARACTER", "BYTE",  "IMPLICIT"};

}  // namespace

void StatementAnalyser::line(std::string_view text, LineKind kind, int fileLine, int file) {
  if (kind == LineKind::Comment) return;
  const FixedForm form = fixedForm(text);
  if (kind == LineKind::Initial || !open_) {
    if (open_) completeStatement();
    // The label field: digits, blanks between them insignificant.
    std::size_t first = form.label.find_first_not_of(" \t");
    beginStatement(kind == LineKind::Initial ? form.label : std::string_view(),
                   first == std::string_view::npos ? 0 : static_cast<int>(first) + 1);
  }
  lines_.push_back({file, fileLine, static_cast<int>(text.size())});
  const std::size_t field = static_cast<std::size_t>(lastColumn_ - CONTINUATION_COLUMN);
  appendField(form.statement.substr(0, std::min(field, form.statement.size())),
              form.statementOffset + 1);
  if (kind == LineKind::Initial && quote_ == 0 && hollerithLeft_ == 0 && unitEndLine()) {
    completeStatement();
  }
}

void StatementAnalyser::finish() {
  if (open_) completeStatement();
  if (unitOpen_) endUnit();
}

void StatementAnalyser::beginStatement(std::string_view label, int labelColumn) {
  open_ = true;
  text_.clear();
  origins_.clear();
  quoted_.clear();
  lines_.clear();
  quote_ = 0;
  hollerithLeft_ = 0;
  label_ = -1;
  labelText_.clear();
  labelColumn_ = labelColumn;
  labelLength_ = 0;
  bool digits = true;
  int last = 0;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == ' ' || c == '\t') continue;
    if (!isDigit(c)) digits = false;
    // Leading zeros go: 0010 is label 10.
    if (!(c == '0' && labelText_.empty() && digits)) labelText_ += c;
    last = static_cast<int>(i) + 1;
  }
  labelLength_ = last == 0 ? 0 : last - labelColumn + 1;
  if (last == 0) return;
  if (!digits) {
    // Not a label: its text stays a word of the statement, of no known kind.
    labelText_.erase(std::remove_if(labelText_.begin(), labelText_.end(),
                                    [](char c) { return c == ' ' || c == '\t'; }),
                     labelText_.end());
    label_ = -2;
    return;
  }
  if (labelText_.empty()) labelText_.push_back('0');
  label_ = 0;
  for (const char c : labelText_) label_ = label_ * 10 + (c - '0');
}

// Whether digits at `at` (blanks between them allowed) followed by H open a Hollerith
// constant: they must stand where a constant may begin, after a character that ends no
// name or number, and not as the length after the type word of a type statement
// (REAL*8 HX, CHARACTER*4 HNAME).
bool StatementAnalyser::hollerithAhead(std::string_view field, std::size_t at,
                                       std::size_t& digitsEnd, int& count) const {
  if (used_ == 0) return false;
  const char before = text_[used_ - 1];
  if (isNameCharacter(before) || quoted_[used_ - 1] != 0) return false;
  if (before == '.' && used_ >= 2 && isDigit(text_[used_ - 2])) return false;
  if (before == '*' && afterTypeLength()) return false;
  long n = 0;
  std::size_t i = at;
  for (; i < field.size() && (isDigit(field[i]) || field[i] == ' ' || field[i] == '\t'); ++i) {
    if (isDigit(field[i]) && n < 100000) n = n * 10 + (field[i] - '0');
  }
  if (i >= field.size() || (field[i] != 'H' && field[i] != 'h') || n == 0) return false;
  digitsEnd = i;
  count = static_cast<int>(n);
  return true;
}

bool StatementAnalyser::afterTypeLength() const {
  const std::string_view before(text_.data(), used_ - 1);
  return std::find(TYPE_WORDS.begin(), TYPE_WORDS.end(), before) != TYPE_WORDS.end();
}

void StatementAnalyser::appendField(std::string_view field, int firstColumn) {
  const std::size_t fieldSize = static_cast<std::size_t>(lastColumn_ - CONTINUATION_COLUMN);
  // The line gives at most its field and the blanks up to the last column: room for
  // them is made once, and what is not used is given back at the end.
  std::size_t size = text_.size();
  const std::size_t room = size + field.size() + fieldSize;
  text_.resize(room);
  origins_.resize(room);
  quoted_.resize(room);
  std::int32_t lineIndex = static_cast<std::int32_t>(lines_.size() - 1);
  const auto push = [&](char c, std::size_t i, bool quoted) {
    text_[size] = c;
    origins_[size] = {lineIndex, static_cast<std::int32_t>(firstColumn + static_cast<int>(i))};
    quoted_[size] = quoted ? 1 : 0;
    ++size;
  };
  const auto trim = [&] {
    text_.resize(size);
    origins_.resize(size);
    quoted_.resize(size);
  };
  std::size_t i = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (hollerithLeft_ > 0) {
      push(c, i, true);
      --hollerithLeft_;
      continue;
    }
    if (quote_ != 0) {
      push(c, i, true);
      if (c == quote_) {
        if (i + 1 < field.size() && field[i + 1] == quote_) {
          ++i;
          push(c, i, true);
        } else {
          quote_ = 0;
        }
      }
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    if (c == '!') break;  // the rest of the line is a comment
    if (c == ';') {
      // The statements of one line: the next begins here, without a label.
      const Place place = lines_.back();
      trim();
      completeStatement();
      beginStatement({}, 0);
      lines_.push_back(place);
      lineIndex = 0;
      size = 0;
      const std::size_t left = field.size() + fieldSize;
      text_.resize(left);
      origins_.resize(left);
      quoted_.resize(left);
      continue;
    }
    used_ = size;
    if ((c == '\'' || c == '"') && !recordSeparator()) {
      quote_ = c;
      push(c, i, true);
      continue;
    }
    if (isDigit(c)) {
      std::size_t digitsEnd = 0;
      int count = 0;
      if (hollerithAhead(field, i, digitsEnd, count)) {
        for (; i <= digitsEnd; ++i) {
          if (field[i] != ' ' && field[i] != '\t') push(upper(field[i]), i, true);
        }
        --i;
        hollerithLeft_ = count;
        continue;
      }
    }
    push(upper(c), i, false);
  }
  // A constant that goes on into the next line holds the blanks up to the last column.
  if (i == field.size() && (quote_ != 0 || hollerithLeft_ > 0)) {
    for (; i < fieldSize && (quote_ != 0 || hollerithLeft_ > 0); ++i) {
      push(' ', i, true);
      if (hollerithLeft_ > 0) --hollerithLeft_;
    }
  }
  trim();
}

bool StatementAnalyser::recordSeparator() const {
  // READ (1'N), WRITE (U'R), FIND (1'N): the DEC direct-access record.
  for (const std::string_view start : {std::string_view("READ("), std::string_view("WRITE("),
                                       std::string_view("FIND(")}) {
    const std::string_view text(text_.data(), used_);
    if (text.size() > start.size() && text.starts_with(start) &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start.size()), text.end(),
                    isNameCharacter)) {
      return true;
    }
  }
  return false;
}

bool StatementAnalyser::unitEndLine() const {
  if (interfaceDepth_ > 0 || !std::string_view(text_).starts_with("END")) return false;
  if (std::any_of(quoted_.begin(), quoted_.end(), [](std::uint8_t q) { return q != 0; })) {
    return false;
  }
  std::string_view rest = std::string_view(text_).substr(3);
  for (const std::string_view unit : {std::string_view("PROGRAM"), std::string_view("SUBROUTINE"),
                                      std::string_view("FUNCTION"), std::string_view("BLOCKDATA")}) {
    if (rest.starts_with(unit)) {
      rest.remove_prefix(unit.size());
      break;
    }
  }
  return std::all_of(rest.begin(), rest.end(), isNameCharacter) &&
         (rest.empty() || text_.size() > 3 + rest.size());
}

}  // namespace fxref::analyser
