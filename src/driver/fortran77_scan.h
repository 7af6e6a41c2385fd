// The scan of a unit in the FORTRAN 77 reading: every line the line reader reads goes
// to the statement analyser, and every reference of every statement it completes goes
// into the unit's FORTRAN 77 table under its statement number (or its file line, when
// the pages give file lines), with its role; at the unit's end the analyser's names
// describe the table's words.
//
// A statement is complete only when the line that begins the next one is read, which
// is before that line is listed: its words are told to the listener then, each with
// the file line it starts on. The words of a statement that the line being read
// completes itself (an END line, a statement before a ";") are told once that line is
// listed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyser/statement_analyser.h"
#include "core/line_kind.h"
#include "core/run_listener.h"
#include "symbols/fortran77_table.h"

namespace fxref {

class Fortran77Scan final : private analyser::AnalysisSink {
 public:
  // lastColumn: of the statement field; fileLines: the pages give each reference's
  // file line in place of its statement number.
  Fortran77Scan(int lastColumn, bool fileLines);

  // The listener to tell each word (the silent one tells nothing), and whether it
  // wants to know where each word stands in its listed line.
  void listen(RunListener& listener, bool places);

  // The unit begins: the table is emptied.
  void beginUnit();
  // A line as read, before it is listed; statement is the number it is listed with
  // (or the number of the statement it follows).
  void line(std::string_view text, LineKind kind, int fileLine, int file, int statement) {
    if (kind == LineKind::Comment) return;
    if (kind == LineKind::Initial) {
      // The statement open is complete by now, unless this line completes it itself.
      if (numbers_.size() > 1) numbers_.erase(numbers_.begin(), numbers_.end() - 1);
      numbers_.push_back({file, fileLine, statement});
    }
    readingFile_ = file;
    readingLine_ = fileLine;
    if (places_) keepLine(text, file, fileLine);
    analyser_.line(text, kind, fileLine, file);
  }
  // The line last given has been listed.
  void listed() {
    readingLine_ = -1;
    if (heldCount_ > 0) tellHeld();
  }
  // The unit has ended (its END line, or the end of the file): the statement open is
  // complete and the table describes the unit's names, in page order.
  void endUnit();

  // The words of the unit's first statement that hold any, up to the name it declares
  // when it names the unit (SUBROUTINE DGESVD), otherwise its first three.
  const std::string& heading() const { return heading_; }

  const Fortran77Table& table() const { return table_; }
  const UnitTable& listenedTable() const { return listened_; }

 private:
  void statement(const analyser::Statement& statement) override;
  void unitEnded(std::span<const analyser::UnitName> names) override;
  // The statement number of the statement whose initial line this is.
  int numberOf(int file, int fileLine) const;
  void tell(const analyser::Reference& reference, int statement, int entry);
  void tellHeld();
  void keepLine(std::string_view text, int file, int fileLine);
  void noteHeading(const analyser::Statement& statement);

  struct Numbered {
    int file;
    int fileLine;
    int number;
  };
  struct Told {
    std::string word;
    int statement;
    int entry;
    WordUse use;
  };
  // A line of the statements not yet complete, as read, for the places of its words.
  struct Kept {
    int file;
    int fileLine;
    std::string text;
  };

  Fortran77Table table_;
  ListenedFortran77Table listened_{table_};
  analyser::StatementAnalyser analyser_;
  bool fileLines_;
  RunListener* listener_ = &SILENT_LISTENER;
  bool telling_ = false;
  bool places_ = false;
  // The initial lines read whose statements may not all have been completed.
  std::vector<Numbered> numbers_;
  // The line being read, not yet listed.
  int readingFile_ = -1;
  int readingLine_ = -1;
  // With places: the lines of the statements not yet complete, the first keptCount_.
  std::vector<Kept> kept_;
  std::size_t keptCount_ = 0;
  std::vector<Told> held_;
  std::size_t heldCount_ = 0;
  std::string heading_;
  bool headingDone_ = false;
};

}  // namespace fxref
