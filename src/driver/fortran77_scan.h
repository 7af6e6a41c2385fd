// The scan of a unit in the FORTRAN 77 reading: every line the line reader reads goes
// to the statement analyser, and every reference of every statement it completes goes
// into the unit's FORTRAN 77 table under its statement number (or its file line, when
// the pages give file lines), with its role; at the unit's end the analyser's names
// describe the table's words.
//
// A statement is complete only when the line that begins the next one is read, which
// is before that line is listed: its words are told to the listener then, while its
// own last line is still the line listed last. The words of a statement that the line
// being read completes itself (an END line, a statement before a ";") are told once
// that line is listed.
#pragma once

#include <deque>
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
  void line(std::string_view text, LineKind kind, int fileLine, int file, int statement);
  // The line last given has been listed.
  void listed();
  // The unit has ended (its END line, or the end of the file): the statement open is
  // complete and the table describes the unit's names, in page order.
  void endUnit();

  const Fortran77Table& table() const { return table_; }
  const UnitTable& listenedTable() const { return listened_; }

 private:
  void statement(const analyser::Statement& statement) override;
  void unitEnded(std::span<const analyser::UnitName> names) override;
  // The statement number of the statement whose initial line this is.
  int numberOf(int file, int fileLine);
  void tell(const analyser::Reference& reference, int number, int entry);

  struct Numbered {
    int file;
    int fileLine;
    int number;
  };
  struct Told {
    std::string word;
    int number;
    int entry;
    WordPlace place;
  };

  Fortran77Table table_;
  ListenedFortran77Table listened_{table_};
  analyser::StatementAnalyser analyser_;
  bool fileLines_;
  RunListener* listener_ = &SILENT_LISTENER;
  bool telling_ = false;
  bool places_ = false;
  // The initial lines read whose statements have not all been completed.
  std::deque<Numbered> numbers_;
  // The line being read, not yet listed, and the one read before it (with places).
  int readingFile_ = -1;
  int readingLine_ = -1;
  std::string previous_;
  int previousFile_ = -1;
  int previousLine_ = -1;
  std::string current_;
  std::vector<Told> held_;
  std::size_t heldCount_ = 0;
};

}  // namespace fxref
