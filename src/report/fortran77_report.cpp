#include "report/fortran77_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "core/sites.h"

namespace fxref {
namespace {

using analyser::Role;

// The five columns a number takes: right-aligned, or all its digits when it has more.
constexpr std::size_t NUMBER_COLUMNS = 5;

// The class and type that follow a name in the names-only form.
std::string description(const Fortran77Table::Word& word) {
  std::string text(analyser::className(word.nameClass));
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (!word.type.empty()) {
    text += ", ";
    text += word.type;
    if (word.implicitType) text += " (IMPLICIT)";
  }
  return text;
}

template <typename Test>
bool anyReference(const Fortran77Table& table, const Fortran77Table::Word& word, Test test) {
  for (int index = word.first; index >= 0; index = table.reference(index).next) {
    if (test(table.reference(index).role)) return true;
  }
  return false;
}

}  // namespace

char Fortran77Report::mark(Role role) {
  switch (role) {
    case Role::Declared:
      return '$';
    case Role::Initialized:
      return '*';
    case Role::Set:
      return '@';
    case Role::Argument:
      return '&';
    case Role::Called:
      return '>';
    case Role::LabelDefined:
      return ':';
    default:
      return ' ';
  }
}

ReportOutcome Fortran77Report::print(std::string_view heading) {
  if (unit_.lineNumber == 0) return ReportOutcome::Skipped;
  printHead(heading);
  bool labelsBegun = false;
  for (int position = 1; position <= table_.size(); ++position) {
    const Fortran77Table::Word& word = table_.word(position);
    if (options_.namesOnly && !Fortran77Table::isName(word)) continue;
    if (word.label && !labelsBegun) {
      labelsBegun = true;
      steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(" "); });
      steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(LABELS_HEADING); });
    }
    printWord(word);
  }
  if (options_.namesOnly) printNeverUsed();
  return ReportOutcome::Printed;
}

void Fortran77Report::printHead(std::string_view heading) {
  field_.assign(TITLE);
  field_.append(heading);
  steps_.perform(REPORT_HEAD_SITE, [&] { printer_.printLine("\f"); });
  steps_.perform(REPORT_HEAD_SITE, [&] { printer_.printLine(field_); });
  steps_.perform(REPORT_BLANK_LINE_SITE, [&] { printer_.printLine(" "); });
  steps_.perform(REPORT_HEAD_SITE, [&] { printer_.printLine(KEY); });
}

void Fortran77Report::printWord(const Fortran77Table::Word& word) {
  const std::string_view text = table_.text(word);
  steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(" "); });
  // A name of the names-only form stands with its class and type on a line of its own.
  if (options_.namesOnly && !word.label) {
    field_.assign(text);
    field_.resize(std::max(field_.size() + 1, std::size_t{NAME_FIELD_WIDTH}), ' ');
    field_ += description(word);
    steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(field_); });
    if (word.count > 0) printNumbers(word, false);
    return;
  }
  // A name that leaves no blank in its field stands alone, and so does one without
  // numbers.
  if (text.size() >= static_cast<std::size_t>(NAME_FIELD_WIDTH) || word.count == 0) {
    steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(text); });
    if (word.count > 0) printNumbers(word, false);
    return;
  }
  field_.assign(text);
  field_.resize(NAME_FIELD_WIDTH, ' ');
  steps_.perform(REPORT_NAME_SITE, [&] { printer_.printText(field_); });
  printNumbers(word, true);
}

void Fortran77Report::printNumbers(const Fortran77Table::Word& word, bool inNameLine) {
  // Each row is built whole and printed as one operation: a page is mostly numbers.
  // A row stays below the width; an entry takes at most 12 bytes, and a store of the
  // number field 8.
  const std::size_t capacity = static_cast<std::size_t>(std::max(width_, NAME_FIELD_WIDTH)) + 16;
  if (row_.size() < capacity) row_.resize(capacity);
  char* const row = row_.data();
  bool indented = !inNameLine;
  std::fill_n(row, NAME_FIELD_WIDTH, ' ');
  // The row is row[0, end): its indent, when it has one, then its numbers.
  std::size_t end = indented ? NAME_FIELD_WIDTH : 0;
  int column = NAME_FIELD_WIDTH;
  // The field of the number before: a word's references often share a statement.
  int fieldNumber = -1;
  char field[8];
  for (int index = word.first; index >= 0; index = table_.reference(index).next) {
    const Fortran77Table::Reference& reference = table_.reference(index);
    const int number = reference.number;
    const bool fits = number >= 0 && number < 100000;
    char digits[12];
    std::size_t digitCount = 0;
    if (fits) {
      if (number != fieldNumber) {
        fieldNumber = number;
        std::fill_n(field, sizeof field, ' ');
        int left = number;
        std::size_t at = NUMBER_COLUMNS;
        do {
          field[--at] = static_cast<char>('0' + left % 10);
          left /= 10;
        } while (left > 0);
      }
    } else {
      digitCount = static_cast<std::size_t>(
          std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    }
    const std::size_t size = fits ? NUMBER_COLUMNS + 1 : digitCount + 1;
    // The row ends before the printer's last column, which would end the line itself.
    if (column > NAME_FIELD_WIDTH && column + static_cast<int>(size) >= width_) {
      printRow({row, end}, indented, false);
      indented = true;
      std::fill_n(row, NAME_FIELD_WIDTH, ' ');
      end = NAME_FIELD_WIDTH;
      column = NAME_FIELD_WIDTH;
    }
    if (fits) {
      std::memcpy(row + end, field, sizeof field);
    } else {
      std::memcpy(row + end, digits, digitCount);
    }
    row[end + size - 1] = mark(reference.role);
    end += size;
    column += static_cast<int>(size);
  }
  printRow({row, end}, indented, true);
}

void Fortran77Report::printRow(std::string_view row, bool indented, bool last) {
  const int endSite = last ? FINAL_NUMBER_SITE : FULL_ROW_END_SITE;
  if (static_cast<int>(row.size()) < printer_.width() - printer_.column()) {
    if (last) {
      steps_.perform(endSite, [&] { printer_.printLine(row); });
    } else {
      steps_.perform(FULL_ROW_NUMBER_SITE, [&] { printer_.printText(row); });
      steps_.perform(endSite, [&] { printer_.lineEnd(); });
    }
    return;
  }
  // A row wider than what the printer has left of its line: its indent and each of
  // its numbers on their own, as the printer breaks them. An entry is its blanks, its
  // digits and its mark, which is never a digit.
  std::size_t at = 0;
  if (indented) {
    steps_.perform(FULL_ROW_INDENT_SITE, [&] { printer_.printBlanks(NAME_FIELD_WIDTH); });
    at = NAME_FIELD_WIDTH;
  }
  while (at < row.size()) {
    std::size_t to = at;
    while (row[to] == ' ') ++to;
    while (to < row.size() && row[to] >= '0' && row[to] <= '9') ++to;
    const std::string_view entry = row.substr(at, to + 1 - at);
    steps_.perform(FULL_ROW_NUMBER_SITE, [&] { printer_.printText(entry); });
    at = to + 1;
  }
  steps_.perform(endSite, [&] { printer_.lineEnd(); });
}

void Fortran77Report::printNeverUsed() {
  // The unit's own name and its COMMON blocks are declared to be named, not to be used.
  printList(UNUSED_NAMES_HEADING, [&](const Fortran77Table::Word& word) {
    using analyser::NameClass;
    const NameClass kind = word.nameClass;
    if (kind == NameClass::Program || kind == NameClass::Subroutine ||
        kind == NameClass::Function || kind == NameClass::BlockData || kind == NameClass::Entry ||
        kind == NameClass::CommonBlock) {
      return false;
    }
    return !word.label && word.count > 0 && !anyReference(table_, word, [](Role role) {
      return role != Role::Declared && role != Role::Initialized;
    });
  });
  printList(UNUSED_LABELS_HEADING, [&](const Fortran77Table::Word& word) {
    return word.label &&
           anyReference(table_, word, [](Role role) { return role == Role::LabelDefined; }) &&
           !anyReference(table_, word, [](Role role) { return role == Role::LabelReferenced; });
  });
}

template <typename Passes>
void Fortran77Report::printList(std::string_view heading, Passes passes) {
  steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(" "); });
  field_.assign(heading);
  bool any = false;
  for (int position = 1; position <= table_.size(); ++position) {
    const Fortran77Table::Word& word = table_.word(position);
    if (!Fortran77Table::isName(word) || !passes(word)) continue;
    if (!any) {
      any = true;
      steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(field_); });
      field_.clear();
    }
    // The words of a line go two blanks apart, as many as fit before the last column.
    const std::string_view text = table_.text(word);
    const std::size_t gap = field_.empty() ? 1 : 2;
    if (!field_.empty() && field_.size() + gap + text.size() >= static_cast<std::size_t>(width_)) {
      steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(field_); });
      field_.clear();
    }
    field_.append(field_.empty() ? 1 : 2, ' ');
    field_.append(text);
  }
  if (!any) field_ += " NONE";
  steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(field_); });
}

}  // namespace fxref
