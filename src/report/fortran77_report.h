// The cross-reference page of a program unit in the FORTRAN 77 reading: every word of
// the unit's FORTRAN 77 table in page order (the names in byte order, then the labels
// in numeric order), each with the numbers of all its references. The table has no
// limit, so nothing is ever left off the page.
#pragma once

#include <string>
#include <string_view>

#include "core/printer_channel.h"
#include "core/run_record.h"
#include "core/step_performer.h"
#include "reading/reading_options.h"
#include "report/cross_reference_report.h"
#include "symbols/fortran77_table.h"

namespace fxref {

class Fortran77Report {
 public:
  static constexpr int NAME_FIELD_WIDTH = CrossReferenceReport::NAME_FIELD_WIDTH;
  static constexpr int ROW_NUMBERS = CrossReferenceReport::ROW_CAPACITY - 1;

  Fortran77Report(const UnitState& unit, const Fortran77Table& table, PrinterChannel& printer,
                  StepPerformer& steps, const ReadingOptions& options)
      : unit_(unit), table_(table), printer_(printer), steps_(steps), options_(options) {}

  // Skipped, printing nothing, when the unit numbered no line; otherwise prints the
  // page (the table in page order) and returns Printed with the printer at the start
  // of a line. Each print step runs through the step performer with its site.
  ReportOutcome print();

 private:
  void printHead();
  void printWord(const Fortran77Table::Word& word);

  const UnitState& unit_;
  const Fortran77Table& table_;
  PrinterChannel& printer_;
  StepPerformer& steps_;
  ReadingOptions options_;
  std::string field_;
};

}  // namespace fxref
