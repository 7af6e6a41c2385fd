#include "report/cross_reference_report.h"

#include <algorithm>

#include "core/sites.h"

namespace fxref {

ReportOutcome CrossReferenceReport::print() {
  if (unit_.lineNumber == 0) return ReportOutcome::Skipped;
  printHead();
  // Not cleared between rows or names: only the positions filled for a row are printed.
  RowNumbers rowNumbers{};
  for (int position = 1; position <= unit_.symbolCount; ++position) {
    printName(position, rowNumbers);
  }
  if (unit_.notRecordedCount != 0) printNotRecordedNotice();
  return ReportOutcome::Printed;
}

void CrossReferenceReport::printHead() {
  steps_.perform(REPORT_HEAD_SITE, [&] { printer_.printLine("\f"); });
  steps_.perform(REPORT_HEAD_SITE, [&] { printer_.printLine(TITLE); });
  steps_.perform(REPORT_BLANK_LINE_SITE, [&] { printer_.printLine(" "); });
  steps_.perform(REPORT_BLANK_LINE_SITE, [&] { printer_.printLine(" "); });
}

void CrossReferenceReport::printName(int position, RowNumbers& rowNumbers) {
  // The name left-aligned in its field, cut to the field's width or padded with blanks.
  std::array<char, NAME_FIELD_WIDTH> field;
  field.fill(' ');
  const std::string_view name = table_.name(position);
  std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
  const std::string_view fieldText(field.data(), field.size());

  steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(" "); });
  steps_.perform(REPORT_NAME_SITE, [&] { printer_.printText(fieldText); });
  printRows(pool_.chain(table_.head(position)), rowNumbers);
}

void CrossReferenceReport::printRows(const ReferenceChain& chain, RowNumbers& rowNumbers) {
  bool firstRowDone = false;
  // Positions 1 to filled of the row hold numbers. The row is full when its nineteenth
  // position is filled: it prints eighteen, and the nineteenth opens the next row.
  int filled = 0;
  const auto printFullRow = [&] {
    beginRow(firstRowDone, FULL_ROW_INDENT_SITE);
    printWithCommas(rowNumbers, ROW_CAPACITY - 1, FULL_ROW_NUMBER_SITE);
    steps_.perform(FULL_ROW_END_SITE, [&] { printer_.printLine(" "); });
    rowNumbers[0] = rowNumbers[ROW_CAPACITY - 1];
    filled = 1;
  };
  for (const int number : chain) {
    if (filled == ROW_CAPACITY) printFullRow();
    rowNumbers[filled++] = number;
  }
  if (filled == ROW_CAPACITY) printFullRow();
  // The last row, whose final number goes without a comma. A chain without any number
  // shows 0.
  beginRow(firstRowDone, LAST_ROW_INDENT_SITE);
  printWithCommas(rowNumbers, std::max(filled - 1, 0), LAST_ROW_NUMBER_SITE);
  const int finalNumber = filled == 0 ? 0 : rowNumbers[filled - 1];
  steps_.perform(FINAL_NUMBER_SITE, [&] { printer_.printNumberLine(finalNumber); });
}

void CrossReferenceReport::beginRow(bool& firstRowDone, int indentSite) {
  // The first row goes on in the line of the name field.
  if (!firstRowDone) {
    firstRowDone = true;
    return;
  }
  steps_.perform(indentSite, [&] { printer_.printBlanks(NAME_FIELD_WIDTH); });
}

void CrossReferenceReport::printWithCommas(const RowNumbers& rowNumbers, int count, int site) {
  for (int i = 0; i < count; ++i) {
    const int number = rowNumbers[i];
    steps_.perform(site, [&] { printer_.printNumber(number); });
    steps_.perform(site, [&] { printer_.printText(","); });
  }
}

void CrossReferenceReport::printNotRecordedNotice() {
  const int count = unit_.notRecordedCount;
  steps_.perform(NOT_RECORDED_NOTICE_SITE, [&] { printer_.printLine(" "); });
  steps_.perform(NOT_RECORDED_NOTICE_SITE, [&] {
    printer_.printText(NOT_RECORDED_NOTICE);
    printer_.printNumberLine(count);
  });
}

}  // namespace fxref
