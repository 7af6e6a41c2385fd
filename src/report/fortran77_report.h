// The cross-reference page of a program unit in the FORTRAN 77 reading: every word of
// the unit's FORTRAN 77 table in page order (the names in byte order, then the labels
// in numeric order under their own heading, apart from the integer constants of the
// same digits), each with the numbers of all its references. The table has no limit,
// so nothing is ever left off the page.
//
// The title names the unit by the words of its first statement, and a key under it
// tells the marks. Each number is followed by one mark saying what that use does:
// $ declared, * initialized, @ set, & argument, > called, : label defined, a blank
// otherwise. Rows are as wide as the page allows: as many numbers a row as fit before
// its last column. A name is printed whole: one that fills its field stands on a line
// of its own and its numbers begin on the next line, indented by the field.
//
// In the names-only form (--names) the page holds only the unit's own names and
// labels, not its keywords, constants or operators; each name stands on its own line
// with its class and type, its numbers under it; the page ends with the names that are
// declared and never used and the labels that are defined and never referenced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/printer_channel.h"
#include "core/run_record.h"
#include "core/step_performer.h"
#include "reading/reading_options.h"
#include "report/cross_reference_report.h"
#include "symbols/fortran77_table.h"

namespace fxref {

class Fortran77Report {
 public:
  // The columns of the name field: a name and at least one blank.
  static constexpr int NAME_FIELD_WIDTH = CrossReferenceReport::NAME_FIELD_WIDTH;
  static constexpr std::string_view TITLE = " CROSS REFERENCE LISTING  ";
  static constexpr std::string_view KEY =
      " $ DECLARED  * INITIALIZED  @ SET  & ARGUMENT  > CALLED  : LABEL DEFINED";
  static constexpr std::string_view LABELS_HEADING = " LABELS";
  static constexpr std::string_view UNUSED_NAMES_HEADING = " NAMES DECLARED AND NEVER USED:";
  static constexpr std::string_view UNUSED_LABELS_HEADING = " LABELS DEFINED AND NEVER REFERENCED:";

  // width is the page's: the printer's line width, which no row reaches.
  Fortran77Report(const UnitState& unit, const Fortran77Table& table, PrinterChannel& printer,
                  StepPerformer& steps, const ReadingOptions& options, int width = LISTING_WIDTH)
      : unit_(unit),
        table_(table),
        printer_(printer),
        steps_(steps),
        options_(options),
        width_(width) {}

  // Skipped, printing nothing, when the unit numbered no line; otherwise prints the
  // page (the table in page order) under the title followed by heading, the words of
  // the unit's first statement, and returns Printed with the printer at the start of
  // a line. Each print step runs through the step performer with its site.
  ReportOutcome print(std::string_view heading);

  // The mark printed after a reference's number.
  static char mark(analyser::Role role);

 private:
  void printHead(std::string_view heading);
  void printWord(const Fortran77Table::Word& word);
  // The word's numbers from the current column, the first row in the line of the
  // name field when inNameLine, ending the last row's line.
  void printNumbers(const Fortran77Table::Word& word, bool inNameLine);
  // A row of numbers (after the indent when indented), ending its line; the last of a
  // word's rows when last.
  void printRow(std::string_view row, bool indented, bool last);
  void printNeverUsed();
  // A heading and the words that pass, as many a line as fit.
  template <typename Passes>
  void printList(std::string_view heading, Passes passes);

  const UnitState& unit_;
  const Fortran77Table& table_;
  PrinterChannel& printer_;
  StepPerformer& steps_;
  ReadingOptions options_;
  int width_;
  std::string field_;
  // The row of numbers being built.
  std::vector<char> row_;
};

}  // namespace fxref
