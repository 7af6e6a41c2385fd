#include "report/cross_reference_report.h"

#include <algorithm>
#include <cstring>

#include "driver/sites.h"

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
  steps_.perform(SITE_REPORT_HEAD, [&] { printer_.printLine("\f"); });
  steps_.perform(SITE_REPORT_HEAD, [&] { printer_.printLine(TITLE); });
  steps_.perform(SITE_REPORT_BLANK_LINE, [&] { printer_.printLine(" "); });
  steps_.perform(SITE_REPORT_BLANK_LINE, [&] { printer_.printLine(" "); });
}

void CrossReferenceReport::printName(int position, RowNumbers& rowNumbers) {
  // The name left-aligned in its field, cut to the field's width or padded with blanks.
  std::array<char, NAME_FIELD_WIDTH> field;
  field.fill(' ');
  const std::string_view name = table_.name(position);
  std::memcpy(field.data(), name.data(), std::min<std::size_t>(name.size(), field.size()));
  const std::string_view fieldText(field.data(), field.size());

  steps_.perform(SITE_REPORT_NAME, [&] { printer_.printLine(" "); });
  steps_.perform(SITE_REPORT_NAME, [&] { printer_.printText(fieldText); });
  printRows(table_.head(position), rowNumbers);
}

void CrossReferenceReport::printRows(int head, RowNumbers& rowNumbers) {
  bool firstRowDone = false;
  ChainCursor cursor{head, 0};
  for (;;) {
    // After a full row its nineteenth number opens the next one.
    int from = 1;
    if (cursor.slot != 0) {
      rowNumbers[0] = rowNumbers[ROW_CAPACITY - 1];
      from = 2;
    }
    const int end = fillRow(cursor, rowNumbers, from);
    if (end > ROW_CAPACITY) {
      beginRow(firstRowDone, SITE_FULL_ROW_INDENT);
      printWithCommas(rowNumbers, ROW_CAPACITY - 1, SITE_FULL_ROW_NUMBER);
      steps_.perform(SITE_FULL_ROW_END, [&] { printer_.printLine(" "); });
      continue;
    }
    // The last row holds positions 1 to end - 1; a chain without any number shows 0.
    beginRow(firstRowDone, SITE_LAST_ROW_INDENT);
    printWithCommas(rowNumbers, std::max(end - 2, 0), SITE_LAST_ROW_NUMBER);
    const int finalNumber = end == 1 ? 0 : rowNumbers[end - 2];
    steps_.perform(SITE_FINAL_NUMBER, [&] { printer_.printNumberLine(finalNumber); });
    return;
  }
}

int CrossReferenceReport::fillRow(ChainCursor& cursor, RowNumbers& rowNumbers, int from) const {
  int position = from;
  for (; position <= ROW_CAPACITY; ++position) {
    if (++cursor.slot > SLOTS_PER_BLOCK) {
      cursor.slot = 1;
      cursor.block = pool_.nextBlock[cursor.block];
      if (cursor.block == 0) break;
    }
    const int number = pool_.slots[cursor.block][cursor.slot - 1];
    // The first empty slot ends the chain.
    if (number == 0) break;
    rowNumbers[position - 1] = number;
  }
  return position;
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
  steps_.perform(SITE_NOT_RECORDED_NOTICE, [&] { printer_.printLine(" "); });
  steps_.perform(SITE_NOT_RECORDED_NOTICE, [&] {
    printer_.printText(NOT_RECORDED_NOTICE);
    printer_.printNumberLine(count);
  });
}

}  // namespace fxref
