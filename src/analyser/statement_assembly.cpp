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

// How assembly treats a character outside constants.
enum class CharKind : std::uint8_t { Plain, Blank, Special };

constexpr std::array<CharKind, 256> CHAR_KINDS = [] {
  std::array<CharKind, 256> kinds{};
  kinds[' '] = kinds['\t'] = CharKind::Blank;
  for (const char c : std::string_view("!;'\"()=:0123456789")) {
    kinds[static_cast<unsigned char>(c)] = CharKind::Special;
  }
  return kinds;
}();

constexpr std::array<std::string_view, 9> TYPE_WORDS = {
    "INTEGER", "REAL", "DOUBLEPRECISION", "COMPLEX", "DOUBLECOMPLEX",
    "LOGICAL", "CHARACTER", "BYTE",  "IMPLICIT"};

}  // namespace

void StatementAnalyser::line(std::string_view text, LineKind kind, int fileLine, int file) {
  // A line that begins with "#" is a preprocessor's (#if, #include, # 12 "file"), no
  // statement's and no continuation of one.
  if (kind == LineKind::Comment || (!text.empty() && text[0] == '#')) return;
  const FixedForm form = fixedForm(text);
  if (kind == LineKind::Initial || !open_) {
    if (open_) completeStatement();
    // The label field: digits, blanks between them insignificant.
    std::size_t first = 0;
    while (first < form.label.size() && (form.label[first] == ' ' || form.label[first] == '\t')) {
      ++first;
    }
    beginStatement(kind == LineKind::Initial ? form.label : std::string_view(),
                   first == form.label.size() ? 0 : static_cast<int>(first) + 1);
  }
  lines_.push_back({file, fileLine, static_cast<int>(text.size())});
  const std::size_t field = static_cast<std::size_t>(lastColumn_ - CONTINUATION_COLUMN);
  const bool constantOpen =
      appendField(form.statement.substr(0, std::min(field, form.statement.size())),
                  form.statementOffset + 1);
  if (kind == LineKind::Initial && !constantOpen && unitEndLine()) {
    completeStatement();
  }
}

void StatementAnalyser::finish() {
  if (open_) completeStatement();
  if (unitOpen_) endUnit();
}

void StatementAnalyser::beginStatement(std::string_view label, int labelColumn) {
  open_ = true;
  size_ = 0;
  parentheses_.clear();
  firstEquals_ = std::string::npos;
  doubleColon_ = false;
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

void StatementAnalyser::makeRoom(std::size_t size) {
  if (size <= text_.size()) return;
  size = std::max(size, 2 * text_.size());
  text_.resize(size);
  origins_.resize(size);
  quoted_.resize(size);
  matching_.resize(size);
}

bool StatementAnalyser::appendField(std::string_view field, int firstColumn) {
  const std::size_t fieldSize = static_cast<std::size_t>(lastColumn_ - CONTINUATION_COLUMN);
  // The line gives at most its field and the blanks up to the last column.
  std::size_t size = size_;
  makeRoom(size + field.size() + fieldSize);
  char* text = text_.data();
  Origin* origins = origins_.data();
  std::uint8_t* quoted = quoted_.data();
  std::int32_t* matching = matching_.data();
  std::int32_t lineIndex = static_cast<std::int32_t>(lines_.size() - 1);
  // Kept in locals while the characters are stored (a store of a char may alias them).
  char quote = quote_;
  int hollerithLeft = hollerithLeft_;
  const auto pushQuoted = [&](char c, std::size_t i) {
    text[size] = c;
    origins[size] = {lineIndex, static_cast<std::int32_t>(firstColumn + static_cast<int>(i))};
    quoted[size] = 1;
    ++size;
  };
  const auto push = [&](char c, std::size_t i) {
    text[size] = c;
    origins[size] = {lineIndex, static_cast<std::int32_t>(firstColumn + static_cast<int>(i))};
    quoted[size] = 0;
    ++size;
  };
  // Each parenthesis finds its partner as it comes, so that a parse can step over a
  // group at once; the first "=" outside them and a "::" are noted for the parse.
  const auto pushSpecial = [&](char c, std::size_t i) {
    if (c == '(') {
      matching[size] = -1;
      parentheses_.push_back(static_cast<std::int32_t>(size));
    } else if (c == ')' && !parentheses_.empty()) {
      matching[parentheses_.back()] = static_cast<std::int32_t>(size);
      parentheses_.pop_back();
    } else if (c == '=' && parentheses_.empty() && firstEquals_ == std::string::npos) {
      firstEquals_ = size;
    } else if (c == ':' && size > 0 && text[size - 1] == ':' && quoted[size - 1] == 0) {
      doubleColon_ = true;
    }
    push(c, i);
  };
  const std::size_t n = field.size();
  std::size_t i = 0;
  while (i < n) {
    if (hollerithLeft > 0) {
      const std::size_t end = std::min(n, i + static_cast<std::size_t>(hollerithLeft));
      hollerithLeft -= static_cast<int>(end - i);
      for (; i < end; ++i) pushQuoted(field[i], i);
      continue;
    }
    if (quote != 0) {
      // Up to the closing quote; a doubled quote stands for one and goes on.
      for (; i < n; ++i) {
        const char c = field[i];
        pushQuoted(c, i);
        if (c != quote) continue;
        if (i + 1 < n && field[i + 1] == quote) {
          ++i;
          pushQuoted(c, i);
        } else {
          quote = 0;
          ++i;
          break;
        }
      }
      continue;
    }
    // Outside constants: the run of plain characters, blanks left out, up to the next
    // character that needs a look.
    // In locals of its own, which the stores of characters cannot alias, so that they
    // stay in registers: nearly every character of a statement passes here.
    char c = 0;
    {
      std::size_t out = size;
      char* const to = text;
      Origin* const from = origins;
      std::uint8_t* const inConstant = quoted;
      const std::int32_t line = lineIndex;
      const std::int32_t column = firstColumn;
      const char* const in = field.data();
      // A blank is stored too, and then overwritten: blanks and the others alternate
      // too irregularly for a branch on them to be foreseen.
      for (; i < n; ++i) {
        c = in[i];
        const CharKind kind = CHAR_KINDS[static_cast<unsigned char>(c)];
        if (kind == CharKind::Special) break;
        to[out] = upper(c);
        from[out] = {line, column + static_cast<std::int32_t>(i)};
        inConstant[out] = 0;
        out += kind == CharKind::Plain ? 1 : 0;
      }
      size = out;
    }
    if (i == n) break;
    if (c == '!') break;  // the rest of the line is a comment
    if (c == ';') {
      // The statements of one line: the next begins here, without a label.
      const Place place = lines_.back();
      size_ = size;
      quote_ = 0;
      hollerithLeft_ = 0;
      completeStatement();
      beginStatement({}, 0);
      lines_.push_back(place);
      lineIndex = 0;
      size = 0;
      makeRoom(field.size() + fieldSize);
      text = text_.data();
      origins = origins_.data();
      quoted = quoted_.data();
      matching = matching_.data();
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      used_ = size;
      if (!recordSeparator()) {
        quote = c;
        pushQuoted(c, i);
        ++i;
        continue;
      }
    } else if (isDigit(c) && size > 0 && !isNameCharacter(text[size - 1])) {
      used_ = size;
      std::size_t digitsEnd = 0;
      int count = 0;
      if (hollerithAhead(field, i, digitsEnd, count)) {
        for (; i <= digitsEnd; ++i) {
          if (field[i] != ' ' && field[i] != '\t') pushQuoted(upper(field[i]), i);
        }
        hollerithLeft = count;
        continue;
      }
    }
    pushSpecial(c, i);
    ++i;
  }
  // A constant that goes on into the next line holds the blanks up to the last column.
  if (i == field.size() && (quote != 0 || hollerithLeft > 0)) {
    for (; i < fieldSize && (quote != 0 || hollerithLeft > 0); ++i) {
      pushQuoted(' ', i);
      if (hollerithLeft > 0) --hollerithLeft;
    }
  }
  quote_ = quote;
  hollerithLeft_ = hollerithLeft;
  size_ = size;
  return quote != 0 || hollerithLeft > 0;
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
  if (interfaceDepth_ > 0 || !text().starts_with("END")) return false;
  if (std::any_of(quoted_.begin(), quoted_.begin() + static_cast<std::ptrdiff_t>(size_),
                  [](std::uint8_t q) { return q != 0; })) {
    return false;
  }
  std::string_view rest = text().substr(3);
  for (const std::string_view unit : {std::string_view("PROGRAM"), std::string_view("SUBROUTINE"),
                                      std::string_view("FUNCTION"), std::string_view("BLOCKDATA")}) {
    if (rest.starts_with(unit)) {
      rest.remove_prefix(unit.size());
      break;
    }
  }
  return std::all_of(rest.begin(), rest.end(), isNameCharacter) &&
         (rest.empty() || size_ > 3 + rest.size());
}

}  // namespace fxref::analyser
