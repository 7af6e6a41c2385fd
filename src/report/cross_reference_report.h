// The cross-reference page of a program unit: every name in table order with the
// statement numbers of its occurrences, eighteen to a row.
#pragma once

#include <array>

#include "driver/run_record.h"
#include "driver/step_performer.h"
#include "platform/printer_channel.h"
#include "symbols/reference_pool.h"
#include "symbols/symbol_table.h"

namespace fxref {

enum class ReportOutcome { Skipped, Printed };

class CrossReferenceReport {
 public:
  static constexpr int NAME_FIELD_WIDTH = 14;
  static constexpr int ROW_CAPACITY = 19;

  CrossReferenceReport(const UnitState& unit, const SymbolTable& table, const ReferencePool& pool,
                       PrinterChannel& printer, StepPerformer& steps)
      : unit_(unit), table_(table), pool_(pool), printer_(printer), steps_(steps) {}

  // Skipped, printing nothing, when the unit numbered no line; otherwise prints the
  // page and returns Printed with the printer at the start of a line. Each print step
  // runs through the step performer with its site, so a repeated step leaves the
  // page exactly where it stood.
  ReportOutcome print();

 private:
  const UnitState& unit_;
  const SymbolTable& table_;
  const ReferencePool& pool_;
  PrinterChannel& printer_;
  StepPerformer& steps_;
};

}  // namespace fxref
