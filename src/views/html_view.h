// The hyperlinked view: DIR/index.html names the program and lists its units (name,
// file lines, number of names), each linking to the unit's page. A unit's page holds
// its listing, every line with its file line and statement number and every word
// taken from it a link to the word's row in the unit's table, and then that table:
// every name whole, each reference a link back to the first line of its statement.
//
// Plain HTML and CSS in each file, nothing fetched from elsewhere; a small script adds
// a filter box, and every page works without it. Pages are written as the run goes:
// a unit's page is complete when the unit ends. The index is written last, when the run
// has ended, and says at its top when the listing is incomplete; an index that an
// earlier run left is removed when the run begins, so that it never stands over the
// pages of this one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_kind.h"
#include "views/documents.h"
#include "views/text_forms.h"
#include "views/unit_record.h"

namespace fxref {

// Where a word taken from a listed line stands in it, and its entry in the unit's
// table (negative when it was not recorded).
struct WordSpan {
  int start;  // offset in the line
  int length;
  int entry;
};

// A listed line with the words taken from it, as the listing shows it.
struct ListedLine {
  std::string_view text;
  LineKind kind;
  int statement;
  int fileLine;
  // The line's number in the file an INCLUDE line named, which it was read from; 0 for
  // a line of the program itself.
  int includedLine;
  // The words that stand together in the line, in ascending order of start.
  const std::vector<WordSpan>& spans;
  // The words may stand in the line otherwise than the table holds them (folded).
  bool folded;
};

class HtmlView {
 public:
  // topIndex, when not empty, is the address of the index of a run over many files,
  // to which the program's index links.
  explicit HtmlView(DocumentPlace& place, std::string topIndex = "")
      : place_(place), topIndex_(std::move(topIndex)) {}

  // The run begins: an earlier index is removed. fortran77: the run reads the FORTRAN
  // 77 way, and each unit's table marks what each use does (as the printed page does,
  // with its key), leads from each name to its declaration, and can be narrowed to
  // the unit's names and labels.
  void begin(std::string_view programName, bool fortran77 = false);
  // A line of the unit under way; the unit's page begins with its first line.
  void line(const ListedLine& line, UnitRecord& unit);
  // A notice listed in the unit under way, after its lines so far.
  void notice(std::string_view text, UnitRecord& unit);
  // The unit has ended: its page ends with its table (when it got one) and the index
  // gains its row.
  void unitEnds(UnitRecord& unit);
  // The run has ended; unit, when not null, is the unit it ended in, which gets its
  // page and row without a table. incomplete, when not empty, says why the listing is
  // not whole ("the run was ended by signal 15 before the end of the program"), at
  // the top of the index. Writes the index.
  void finish(UnitRecord* unit, std::string_view incomplete = {});

  // The note at the top of an index whose listing is not whole.
  static std::string incompleteNote(std::string_view why);

  // The name of the page of the unit with that number.
  static std::string pageName(int number);
  // The start of a page of that title (escaped here), up to its body, with the style
  // every page carries; and the end of a page, with the filter of its table of class "f".
  static std::string pageStart(std::string_view title);
  static std::string pageEnd();

  // The index's rows kept in memory at most, in bytes; the rest wait in a scratch file.
  static constexpr std::size_t ROWS_KEPT = 64 * 1024;

 private:
  void beginPage(UnitRecord& unit);
  void writeTop(UnitRecord& unit);
  void writeTable(UnitRecord& unit);
  void fortran77Row(UnitRecord& unit, const UnitRecord::Name& name);
  void endPage(UnitRecord& unit, std::string_view note);
  void indexRow(UnitRecord& unit);
  std::string displayTitle(UnitRecord& unit);

  DocumentPlace& place_;
  std::string topIndex_;
  std::string program_;
  bool fortran77_ = false;
  // The index's rows so far: it is written when the run has ended. Past ROWS_KEPT bytes
  // they go to a scratch file without a name (rowsSpilled_), so that what is kept does
  // not grow with the number of units; kept here when no scratch file can be had.
  void spillRows();
  TextBuffer indexRows_;
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, CloseFile> rowsSpilled_;
  bool spillFailed_ = false;
  std::unique_ptr<Document> page_;
  bool topWritten_ = false;
  bool statementZeroShown_ = false;
  // The lines of a page whose title is not settled yet, and the text being built.
  TextBuffer held_;
  TextBuffer text_;
};

}  // namespace fxref
