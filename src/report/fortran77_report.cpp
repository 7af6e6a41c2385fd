#include "report/fortran77_report.h"

#include "core/sites.h"

namespace fxref {

ReportOutcome Fortran77Report::print() {
  if (unit_.lineNumber == 0) return ReportOutcome::Skipped;
  printHead();
  for (int position = 1; position <= table_.size(); ++position) {
    printWord(table_.word(position));
  }
  return ReportOutcome::Printed;
}

void Fortran77Report::printHead() {
  steps_.perform(REPORT_HEAD_SITE, [&] { printer_.printLine("\f"); });
  steps_.perform(REPORT_HEAD_SITE, [&] { printer_.printLine(CrossReferenceReport::TITLE); });
  steps_.perform(REPORT_BLANK_LINE_SITE, [&] { printer_.printLine(" "); });
  steps_.perform(REPORT_BLANK_LINE_SITE, [&] { printer_.printLine(" "); });
}

void Fortran77Report::printWord(const Fortran77Table::Word& word) {
  field_.assign(table_.text(word).substr(0, NAME_FIELD_WIDTH));
  field_.resize(NAME_FIELD_WIDTH, ' ');
  steps_.perform(REPORT_NAME_SITE, [&] { printer_.printLine(" "); });
  steps_.perform(REPORT_NAME_SITE, [&] { printer_.printText(field_); });
  int inRow = 0;
  int left = word.count;
  for (int index = word.first; index >= 0; index = table_.reference(index).next) {
    const int number = table_.reference(index).number;
    --left;
    if (inRow == ROW_NUMBERS) {
      steps_.perform(FULL_ROW_END_SITE, [&] { printer_.printLine(" "); });
      steps_.perform(FULL_ROW_INDENT_SITE, [&] { printer_.printBlanks(NAME_FIELD_WIDTH); });
      inRow = 0;
    }
    ++inRow;
    if (left == 0) {
      steps_.perform(FINAL_NUMBER_SITE, [&] { printer_.printNumberLine(number); });
    } else {
      steps_.perform(FULL_ROW_NUMBER_SITE, [&] { printer_.printNumber(number); });
      steps_.perform(FULL_ROW_NUMBER_SITE, [&] { printer_.printText(","); });
    }
  }
  if (word.count == 0) steps_.perform(FINAL_NUMBER_SITE, [&] { printer_.printNumberLine(0); });
}

}  // namespace fxref
