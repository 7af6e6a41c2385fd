#include "report/fortran77_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>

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
  if (!inNameLine) {
    steps_.perform(FULL_ROW_INDENT_SITE, [&] { printer_.printBlanks(NAME_FIELD_WIDTH); });
  }
  int column = NAME_FIELD_WIDTH;
  char entry[16];
  for (int index = word.first; index >= 0; index = table_.reference(index).next) {
    const Fortran77Table::Reference& reference = table_.reference(index);
    char digits[12];
    const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, reference.number).ptr;
    const std::size_t digitCount = static_cast<std::size_t>(digitsEnd - digits);
    const std::size_t pad = digitCount < NUMBER_COLUMNS ? NUMBER_COLUMNS - digitCount : 0;
    std::fill_n(entry, pad, ' ');
    std::copy(static_cast<const char*>(digits), digitsEnd, entry + pad);
    entry[pad + digitCount] = mark(reference.role);
    const std::string_view entryText(entry, pad + digitCount + 1);
    // The row ends before the printer's last column, which would end the line itself.
    if (column > NAME_FIELD_WIDTH && column + static_cast<int>(entryText.size()) >= width_) {
      steps_.perform(FULL_ROW_END_SITE, [&] { printer_.lineEnd(); });
      steps_.perform(FULL_ROW_INDENT_SITE, [&] { printer_.printBlanks(NAME_FIELD_WIDTH); });
      column = NAME_FIELD_WIDTH;
    }
    steps_.perform(FULL_ROW_NUMBER_SITE, [&] { printer_.printText(entryText); });
    column += static_cast<int>(entryText.size());
  }
  steps_.perform(FINAL_NUMBER_SITE, [&] { printer_.lineEnd(); });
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
