// The GLOBAL CROSS REFERENCE section: after the last unit's page, the units of the run
// joined, in the printed layout of the cross-reference pages. A form feed, the title
// and a key; then every name the run defines or calls, in byte order, each after a
// blank line: the name in its field, what it is and where each definition stands
// (SUBROUTINE b.f LINE 5, ENTRY OF FCN, DEFINED NOWHERE), and under it the units that
// call it. Then the COMMON blocks, /NAME/ in byte order (// for blank COMMON), each with
// the units that declare it and, where two of them give it different storage, a note
// line that says where and a line for each layout with its units and members. Last,
// the externals defined nowhere and the subroutines, functions and ENTRYs never
// called, as many a line as fit. A unit whose name the run defines more than once (a
// main program without a PROGRAM statement is MAIN__) is named with its file, FCN
// (b.f), and a BLOCK DATA without a name as BLOCK DATA (FILE).
//
// Rows are as wide as the page allows: as many names a row as fit before its last
// column, further rows indented by the name field. A name that fills its field stands
// on a line of its own, and what it is goes on the next, indented.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/printer_channel.h"
#include "core/run_record.h"
#include "core/step_performer.h"
#include "global/global_table.h"
#include "report/cross_reference_report.h"

namespace fxref {

class GlobalReport {
 public:
  static constexpr int NAME_FIELD_WIDTH = CrossReferenceReport::NAME_FIELD_WIDTH;
  static constexpr std::string_view TITLE = " GLOBAL CROSS REFERENCE";
  static constexpr std::string_view KEY =
      " EACH NAME WITH ITS DEFINITIONS AND THE UNITS THAT CALL IT; EACH COMMON BLOCK WITH THE "
      "UNITS THAT DECLARE IT";
  static constexpr std::string_view COMMON_HEADING = " COMMON BLOCKS";
  static constexpr std::string_view UNDEFINED_HEADING = " EXTERNALS DEFINED NOWHERE:";
  static constexpr std::string_view NEVER_CALLED_HEADING = " UNITS NEVER CALLED:";

  // width is the page's: the printer's line width, which no row reaches.
  GlobalReport(const global::GlobalTable& table, PrinterChannel& printer, StepPerformer& steps,
               int width = LISTING_WIDTH)
      : table_(table), printer_(printer), steps_(steps), width_(width) {}

  // Prints the section, each print step through the step performer with its site
  // (the form feed, title and key at REPORT_HEAD_SITE, the blank line under the title
  // at REPORT_BLANK_LINE_SITE, each blank line, name line, heading, note and list line
  // at REPORT_NAME_SITE, each further row of a name at FULL_ROW_NUMBER_SITE), and
  // leaves the printer at the start of a line.
  void print();

 private:
  void printName(const std::string& name);
  void printBlock(const global::GlobalTable::CommonBlock& block);
  // first, then the words gap blanks apart: a row broken before the last column, each
  // further row indented by the name field (the first row at site, the others at
  // FULL_ROW_NUMBER_SITE).
  void printRows(int site, std::string first, const std::vector<std::string>& words,
                 std::size_t gap = 2);
  // A heading and the words, or the heading and NONE.
  void printList(std::string_view heading, const std::vector<std::string>& words);
  void printLine(int site, std::string_view text);
  std::string unitName(std::size_t unit) const;
  std::vector<std::string> unitNames(const std::vector<std::size_t>& units) const;

  const global::GlobalTable& table_;
  PrinterChannel& printer_;
  StepPerformer& steps_;
  int width_;
};

}  // namespace fxref
