#include "reading/fortran77_rules.h"

#include <algorithm>
#include <array>

namespace fxref {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// What a name may be made of once folded (the dollar sign is a common extension).
bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '$';
}
bool isName(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isNameCharacter);
}

// A line in fixed form: its label field, its continuation mark and its statement
// field, which begins in column 7 or, in DEC tab format, after the tab (and after the
// mark that may follow it).
struct FixedForm {
  std::string_view label;
  char mark;
  std::string_view statement;
};

FixedForm fixedForm(std::string_view line) {
  const std::size_t limit = std::min<std::size_t>(line.size(), CONTINUATION_COLUMN);
  for (std::size_t i = 0; i < limit; ++i) {
    if (line[i] == '\t') {
      std::string_view after = line.substr(i + 1);
      char mark = ' ';
      if (!after.empty() && after[0] >= '1' && after[0] <= '9') {
        mark = after[0];
        after.remove_prefix(1);
      }
      return {line.substr(0, i), mark, after};
    }
    // Only a label may stand before the tab of tab format.
    if (line[i] != ' ' && !isDigit(line[i])) break;
  }
  return {line.substr(0, LABEL_COLUMNS),
          line[CONTINUATION_COLUMN - 1],
          line.substr(CONTINUATION_COLUMN)};
}

// The keywords an END statement may name, blanks left out.
constexpr std::array<std::string_view, 4> UNIT_KINDS = {"PROGRAM", "SUBROUTINE", "FUNCTION",
                                                        "BLOCKDATA"};
// What may follow INTERFACE (and END INTERFACE): nothing, a generic name, or one of
// these with its parenthesis.
constexpr std::array<std::string_view, 4> GENERIC_SPECS = {"OPERATOR(", "ASSIGNMENT(", "READ(",
                                                           "WRITE("};

bool isGenericSpec(std::string_view rest) {
  if (isName(rest)) return true;
  return std::any_of(GENERIC_SPECS.begin(), GENERIC_SPECS.end(),
                     [&](std::string_view generic) { return rest.starts_with(generic); });
}

bool endsProgramUnit(std::string_view squeezed) {
  if (!squeezed.starts_with("END")) return false;
  const std::string_view rest = squeezed.substr(3);
  if (rest.empty()) return true;
  return std::any_of(UNIT_KINDS.begin(), UNIT_KINDS.end(), [&](std::string_view kind) {
    return rest.starts_with(kind) && isName(rest.substr(kind.size()));
  });
}

bool opensInterface(std::string_view squeezed) {
  if (squeezed.starts_with("ABSTRACT")) squeezed.remove_prefix(8);
  return squeezed.starts_with("INTERFACE") && isGenericSpec(squeezed.substr(9));
}

bool closesInterface(std::string_view squeezed) {
  return squeezed.starts_with("ENDINTERFACE") && isGenericSpec(squeezed.substr(12));
}

}  // namespace

std::string_view Fortran77Rules::listed(std::string_view line) {
  if (line.find('\t') == std::string_view::npos) return line;
  listed_.clear();
  for (const char c : line) {
    if (c == '\t') {
      const int size = static_cast<int>(listed_.size());
      listed_.append(static_cast<std::size_t>(listedAfter(size, c) - size), ' ');
    } else {
      listed_ += c;
    }
  }
  return listed_;
}

LineKind Fortran77Rules::classify(std::string_view line) const {
  switch (line[0]) {
    case 'C':
    case 'c':
    case '*':
    case '!':
    case 'D':
    case 'd':
      return LineKind::Comment;
    default:
      break;
  }
  const FixedForm form = fixedForm(line);
  // The first character that is not blank, outside column 6.
  char first = 0;
  for (const char c : form.label) {
    if (!isBlank(c)) {
      first = c;
      break;
    }
  }
  const std::size_t field = static_cast<std::size_t>(lastColumn_ - CONTINUATION_COLUMN);
  if (first == 0) {
    const std::string_view statement = form.statement.substr(0, field);
    const auto nonBlank = std::find_if_not(statement.begin(), statement.end(), isBlank);
    if (nonBlank != statement.end()) first = *nonBlank;
  }
  if (first == '!') return LineKind::Comment;
  // Blank up to the last column: label, mark and statement.
  if (first == 0 && isBlank(form.mark)) return LineKind::Comment;
  return form.mark != '0' && !isBlank(form.mark) ? LineKind::Continuation : LineKind::Initial;
}

void Fortran77Rules::prepareLine(std::string_view line, LineKind kind) {
  const FixedForm form = fixedForm(line);
  const bool continuation = kind == LineKind::Continuation;
  makeScanText(form.label, form.statement, continuation);
  endsUnit_ = false;
  isInclude_ = false;
  if (continuation) return;
  squeeze();
  if (interfaceDepth_ > 0) {
    if (closesInterface(squeezed_)) --interfaceDepth_;
  } else {
    endsUnit_ = endsProgramUnit(squeezed_);
  }
  if (opensInterface(squeezed_)) ++interfaceDepth_;
  // A unit ends with its END statement, so no block of it can still be open after it.
  if (endsUnit_) interfaceDepth_ = 0;
  isInclude_ = readInclude();
}

void Fortran77Rules::prepare(std::string_view line, LineKind kind) { prepareLine(line, kind); }

void Fortran77Rules::prepareEnds(std::string_view line, LineKind kind) {
  endsUnit_ = false;
  isInclude_ = false;
  // A continuation line neither ends a unit nor is an INCLUDE line.
  if (kind != LineKind::Initial) return;
  const std::string_view statement = fixedForm(line).statement.substr(
      0, static_cast<std::size_t>(lastColumn_ - CONTINUATION_COLUMN));
  // The statement's first two letters, blanks left out: END ..., END INTERFACE,
  // INTERFACE, INCLUDE and ABSTRACT INTERFACE begin with EN, IN or AB.
  char first = 0;
  for (const char c : statement) {
    if (c == ' ' || c == '\t') continue;
    if (first == 0) {
      first = upper(c);
      if (first != 'E' && first != 'I' && first != 'A') return;
      continue;
    }
    const char second = upper(c);
    if ((first == 'A' && second == 'B') || (first != 'A' && second == 'N')) {
      prepareLine(line, kind);
    }
    return;
  }
}

void Fortran77Rules::makeScanText(std::string_view label, std::string_view statement,
                                  bool continuation) {
  scan_.clear();
  const auto fillLabel = [&] { scan_.resize(CONTINUATION_COLUMN, ' '); };
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '!') {
      // The rest of the line is a comment: no statement at all.
      fillLabel();
      if (!continuation) openQuote_ = 0;
      return;
    }
    scan_ += c == '\t' ? ' ' : upper(c);
  }
  fillLabel();

  // A statement begins outside any character constant; a continuation line goes on
  // where its statement's last line left off.
  char quote = continuation ? openQuote_ : 0;
  // Where the constant that is open now began in scan_; npos when it began on an
  // earlier line, and its part on this line is left out as it is read.
  std::size_t openedAt = std::string::npos;
  statement = statement.substr(0, static_cast<std::size_t>(lastColumn_ - CONTINUATION_COLUMN));
  for (std::size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (quote != 0) {
      // A doubled quote is one quote inside the constant.
      const bool doubled = c == quote && i + 1 < statement.size() && statement[i + 1] == quote;
      if (c == quote && !doubled) quote = 0;
      if (openedAt != std::string::npos) {
        scan_ += c;
        if (doubled) scan_ += c;
      }
      if (doubled) ++i;
      continue;
    }
    if (c == '!') break;
    if (c == '\'' || c == '"') {
      quote = c;
      openedAt = scan_.size();
      scan_ += c;
    } else {
      scan_ += c == '\t' ? ' ' : upper(c);
    }
  }
  // A constant still open runs on into the next line: its part here goes.
  if (quote != 0 && openedAt != std::string::npos) {
    scan_.resize(openedAt);
  }
  openQuote_ = quote;
}

void Fortran77Rules::squeeze() {
  squeezed_.clear();
  for (std::size_t i = CONTINUATION_COLUMN; i < scan_.size(); ++i) {
    if (scan_[i] != ' ') squeezed_ += scan_[i];
  }
}

bool Fortran77Rules::readInclude() {
  if (!squeezed_.starts_with("INCLUDE")) return false;
  // The keyword, its letters perhaps spread out by blanks, then one character constant
  // and nothing else.
  std::size_t at = CONTINUATION_COLUMN;
  for (const char letter : std::string_view("INCLUDE")) {
    while (scan_[at] == ' ') ++at;
    if (scan_[at] != letter) return false;
    ++at;
  }
  while (at < scan_.size() && scan_[at] == ' ') ++at;
  if (at == scan_.size() || (scan_[at] != '\'' && scan_[at] != '"')) return false;
  const char quote = scan_[at++];
  includeName_.clear();
  for (;; ++at) {
    // A constant left open has been cut off: there is no closing quote to find.
    if (at == scan_.size()) return false;
    if (scan_[at] != quote) {
      includeName_ += scan_[at];
    } else if (at + 1 < scan_.size() && scan_[at + 1] == quote) {
      includeName_ += quote;
      ++at;
    } else {
      break;
    }
  }
  for (++at; at < scan_.size(); ++at) {
    if (scan_[at] != ' ') return false;
  }
  return true;
}

}  // namespace fxref
