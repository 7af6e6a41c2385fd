// The cross-reference page of a program unit: every name in table order with the
// statement numbers of its occurrences, eighteen to a row.
//
// A row that holds a nineteenth number is full: it prints eighteen numbers, each with
// its comma, and carries the nineteenth to the front of the next row. The last row of a
// name ends with its final number and no comma. Further rows of a name are indented by
// the width of the name field, so that all its numbers stand in the same columns.
#pragma once

#include <array>
#include <string_view>

#include "core/printer_channel.h"
#include "core/run_record.h"
#include "core/step_performer.h"
#include "symbols/reference_pool.h"
#include "symbols/symbol_table.h"

namespace fxref {

enum class ReportOutcome { Skipped, Printed };

class CrossReferenceReport {
 public:
  static constexpr int NAME_FIELD_WIDTH = 14;
  static constexpr int ROW_CAPACITY = 19;
  static constexpr std::string_view TITLE = " CROSS REFERENCE LISTING ";
  static constexpr std::string_view NOT_RECORDED_NOTICE = " REFERENCES NOT RECORDED, TABLE FULL:";

  CrossReferenceReport(const UnitState& unit, const SymbolTable& table, const ReferencePool& pool,
                       PrinterChannel& printer, StepPerformer& steps)
      : unit_(unit), table_(table), pool_(pool), printer_(printer), steps_(steps) {}

  // Skipped, printing nothing, when the unit numbered no line; otherwise prints the
  // page and returns Printed with the printer at the start of a line. When the unit
  // could not record everything, the page ends with a line giving the count. Each print
  // step runs through the step performer with its site, so a repeated step leaves the
  // page exactly where it stood; a resolution other than a retry unwinds out of print.
  // Changes no shared state.
  ReportOutcome print();

 private:
  using RowNumbers = std::array<int, ROW_CAPACITY>;

  void printHead();
  void printName(int position, RowNumbers& rowNumbers);
  // The rows of a name's chain, the first in the name's line.
  void printRows(const ReferenceChain& chain, RowNumbers& rowNumbers);
  void beginRow(bool& firstRowDone, int indentSite);
  void printWithCommas(const RowNumbers& rowNumbers, int count, int site);
  void printNotRecordedNotice();

  const UnitState& unit_;
  const SymbolTable& table_;
  const ReferencePool& pool_;
  PrinterChannel& printer_;
  StepPerformer& steps_;
};

}  // namespace fxref
